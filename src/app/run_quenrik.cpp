// The window program's run: application, windows, end signals, event loop.
#include "app/run_quenrik.h"

#include <QApplication>

#include <memory>

#include "app/app_icon.h"
#include "app/window_command_line.h"
#include "storage/qt_settings_location.h"
#include "ui/about_form.h"
#include "ui/end_signals.h"
#include "ui/error_display.h"
#include "ui/main_window.h"

namespace app {

int RunQuenrik(int argc, char** argv, const RunOptions& options) {
  if (const std::optional<int> status = AnswerWindowCommandLine(argc, argv)) return *status;
  QApplication application(argc, argv);
  SetApplicationIcon();
  QApplication::setApplicationName(ui::ApplicationTitle(QString::fromLocal8Bit(argv[0])));
  if (options.applicationReady) options.applicationReady();

  std::unique_ptr<ui::TForm1> form;
  try {
    ui::FormConfig config;
    config.settingsPath = storage::SettingsFilePath();
    form = std::make_unique<ui::TForm1>(config);
  } catch (const std::exception& error) {
    ui::ShowErrorDisplay(error);
    return 1;
  }
  // Destroyed before the main window, which writes the settings as it goes.
  auto aboutForm = std::make_unique<ui::TAboutForm>(form.get());
  form->SetAboutForm(aboutForm.get());
  // At logout or shutdown the program ends as a close does: the run after its point, the settings written.
  ui::EndSignals endSignals([&form] { form->CloseOnRequest(); });
  if (options.windowBuilt) options.windowBuilt();
  form->showMaximized();
  const int result = QApplication::exec();
  aboutForm.reset();
  form.reset();
  return result;
}

}  // namespace app
