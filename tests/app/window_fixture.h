// The real main window on a private settings folder, for window tests: opening, closing, finding controls, runs.
#pragma once

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "ui/about_form.h"
#include "ui/main_window.h"

namespace test_support {

// A settings folder and a window built on it; the window is torn down (settings written) before the folder goes.
struct WindowFixture {
  TempFolder folder;
  std::unique_ptr<ui::TForm1> form;
  std::unique_ptr<ui::TAboutForm> about;
  // The serial ports the window finds: none of the machine's, only those a test puts here.
  std::vector<instrument::SerialPortEntry> ports;

  std::string SettingsPath() const { return folder.File("quenrik.ini"); }

  void WriteSettings(const std::string& port, const std::string& range = "fmin=10.6\nfmax=10.8\nfreqstep=0.01\n") {
    std::ofstream(SettingsPath()) << "[Settings]\ndirectory=" << folder.Path().string() << "\nport=" << port
                                  << "\n[Range]\n"
                                  << range;
  }

  // COM1 and COM2 stand for paths in the test's folder that do not exist, never for a serial line of the machine, and
  // the ports listed are the test's own. A test may open a window of its own kind that watches what the window is told.
  template <typename Form = ui::TForm1>
  Form& Open(int readTimeoutMs = 300) {
    ui::FormConfig config;
    config.settingsPath = SettingsPath();
    config.readTimeoutMs = readTimeoutMs;
    config.portDevices = {{"COM1", folder.File("no-com1")}, {"COM2", folder.File("no-com2")}};
    config.serialPorts = [this] { return ports; };
    auto window = std::make_unique<Form>(config);
    Form& opened = *window;
    form = std::move(window);
    about = std::make_unique<ui::TAboutForm>(form.get());
    form->SetAboutForm(about.get());
    form->show();
    return opened;
  }

  void Close() {
    about.reset();
    form.reset();
  }

  template <typename T>
  T* Find(const char* name) const {
    return form->findChild<T*>(name);
  }
  QString Text(const char* edit) const { return Find<QLineEdit>(edit)->text(); }
  QString Status(int panel) const { return Find<QLabel>(panel == 0 ? "StatusPanel0" : "StatusPanel1")->text(); }
  // The whole port name, as status panel 1's tooltip holds it; the panel shows its end when it does not fit.
  QString PortName() const { return Find<QLabel>("StatusPanel1")->toolTip(); }

  // Enabled states of btnLoad, btnSave, btnPrint, Load1, Save1, Print1 as six letters (E or -).
  QString FileCommands() const {
    QString states;
    for (const char* name : {"btnLoad", "btnSave", "btnPrint"})
      states += Find<QPushButton>(name)->isEnabled() ? 'E' : '-';
    for (const char* name : {"Load1", "Save1", "Print1"}) states += Find<QAction>(name)->isEnabled() ? 'E' : '-';
    return states;
  }

  // Clicks Start from the event loop and runs `during` between points until it returns true. Two timers: Qt does
  // not fire a timer again while its own handler (here the whole run) is still running.
  void RunUntil(std::function<bool()> during) {
    QTimer script;
    script.setInterval(5);
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (during()) script.stop();
    });
    bool ended = false;
    QTimer::singleShot(0, [&] {
      script.start();
      Find<QPushButton>("btnStart")->click();  // returns when the run has ended
      script.stop();
      ended = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
  }
};

// Runs the Qt Test class `Test` in an application of its own. The file dialogs and Qt look for their settings under
// XDG_CONFIG_HOME: a private one, whoever runs the test and however it is started.
template <typename Test>
int RunWindowTest(int argc, char** argv) {
  TempFolder configHome;
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome.Path().string()));
  QApplication application(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace test_support
