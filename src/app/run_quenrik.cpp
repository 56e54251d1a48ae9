// The window program's run: application, end signals, windows, the file to load, event loop.
#include "app/run_quenrik.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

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
  const WindowCommandLine commandLine = ReadWindowCommandLine(argc, argv);
  if (commandLine.exitStatus) return *commandLine.exitStatus;
  QApplication application(argc, argv);
  SetApplicationIcon();
  QApplication::setApplicationName(ui::ApplicationTitle(QString::fromLocal8Bit(argv[0])));
  if (options.applicationReady) options.applicationReady();

  // At logout or shutdown the program ends as a close does: the run after its point, the settings written. The
  // handlers are in place before the window is built, since building it may show a box ("Can't open serial port");
  // such a box closes by itself, and the program ends once the window is built, its settings written.
  std::unique_ptr<ui::TForm1> form;
  bool endedDuringStartUp = false;
  ui::EndSignals endSignals([&form, &endedDuringStartUp] {
    if (form) {
      form->CloseOnRequest();
      return;
    }
    endedDuringStartUp = true;
    if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
  });
  try {
    ui::FormConfig config;
    config.settingsPath = storage::SettingsFilePath();
    form = std::make_unique<ui::TForm1>(config);
  } catch (const std::exception& error) {
    if (!endedDuringStartUp) ui::ShowErrorDisplay(error);
    return 1;
  }
  // Ended while it was built: the window writes its settings as it goes, on return.
  if (endedDuringStartUp) return 0;
  // Destroyed before the main window, which writes the settings as it goes.
  auto aboutForm = std::make_unique<ui::TAboutForm>(form.get());
  form->SetAboutForm(aboutForm.get());
  if (options.windowBuilt) options.windowBuilt();
  form->showMaximized();
  // The file of the command line is loaded from the event loop, as a click on Load would be.
  if (!commandLine.file.empty())
    QTimer::singleShot(0, form.get(), [&form, &commandLine] { form->LoadFileAtStartUp(commandLine.file); });
  const int result = QApplication::exec();
  aboutForm.reset();
  form.reset();
  return result;
}

}  // namespace app
