// The real window, offscreen, with the simulated instrument behind a pseudo-terminal.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>
#include <qpa/qplatformwindow.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QPointingDevice>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "simulator_process.h"
#include "temp_folder.h"
#include "window_fixture.h"
#include "instrument/qt_serial_port.h"
#include "modal_answerer.h"
#include "privileges.h"
#include "storage/measurement_format.h"
#include "ui/about_form.h"
#include "ui/chart_view.h"
#include "ui/end_signals.h"
#include "ui/error_display.h"
#include "ui/main_window.h"

using namespace test_support;

namespace {

// The caption a window system makes of a window title, as the platform plugins make it.
struct WindowSystemTitle : QPlatformWindow {
  using QPlatformWindow::formatWindowTitle;
};

// Input as the window system delivers it: queued from another thread (as an input device's reader thread
// queues it), taken by whatever event loop runs next, and dropped there if a modal box blocks the window.
class QueuedInput {
 public:
  explicit QueuedInput(QWidget& window) : window_(*window.windowHandle()) {
    // The mouse the events come from is made here, in the thread that owns the application.
    QPointingDevice::primaryPointingDevice();
  }
  ~QueuedInput() {
    if (thread_.joinable()) thread_.join();
  }

  // A left click on `widget`, `delayMs` from now.
  void ClickLater(QWidget& widget, int delayMs) {
    const QPointF local = widget.mapTo(widget.window(), QPointF(widget.rect().center()));
    const QPointF global = widget.mapToGlobal(QPointF(widget.rect().center()));
    Later(delayMs, [this, local, global] {
      QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          &window_, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
      QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          &window_, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    });
  }
  // A click on the window's close button, `delayMs` from now.
  void CloseLater(int delayMs) {
    Later(delayMs,
          [this] { QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(&window_); });
  }

 private:
  void Later(int delayMs, std::function<void()> queue) {
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([delayMs, queue = std::move(queue)] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      queue();
    });
  }

  QWindow& window_;
  std::thread thread_;
};

// A window on an instrument that answers the first point and then falls silent; each box stays up 300 ms, as a
// person reads it. The line is paced, so the first point lasts long enough for a script to run after it.
struct SilentAfterFirstPoint {
  SilentAfterFirstPoint() : form(Open()), input(form) {}

  // Runs the sweep and calls `queue` right after the first point, so that what it queues arrives while the second
  // point waits on the silent instrument; gives the number of frames sent by then.
  std::size_t QueueAfterFirstPoint(const std::function<void()>& queue) {
    std::size_t framesWhenQueued = 0;
    w.RunUntil([&] {
      queue();
      framesWhenQueued = sim.LoggedFrames().size();
      return true;
    });
    return framesWhenQueued;
  }

  ModalAnswerer answerer;
  SimulatorProcess sim{
      std::vector<std::string>{"--model", "flat", "--fault", "silent", "--fault-after", "1", "--baud", "9600"}};
  WindowFixture w;
  ui::TForm1& form;
  QueuedInput input;

 private:
  ui::TForm1& Open() {
    answerer.ReadEachBoxFor(300);
    w.WriteSettings(sim.DevicePath());
    return w.Open(1500);
  }
};

// The Options menu, opened as a click on it opens it (its ports are listed as it opens), and closed again.
struct PortMenu {
  QString Ticked() const {
    for (QAction* action : menu->actions())
      if (action->isChecked()) return action->objectName() == "PortItem1" ? action->data().toString() : action->text();
    return {};
  }
  // Each listed port as "name = item text".
  QStringList Listed() const {
    QStringList listed;
    for (QAction* action : menu->actions())
      if (action->objectName() == "PortItem1") listed << action->data().toString() + " = " + action->text();
    return listed;
  }
  QAction* Item(const std::string& portName) const {
    for (QAction* action : menu->actions())
      if (action->objectName() == "PortItem1" && action->data().toString() == QString::fromStdString(portName))
        return action;
    return nullptr;
  }

  explicit PortMenu(const WindowFixture& w) : menu(w.Find<QMenu>("Options1")) { Open(); }
  void Open() {
    menu->popup(QPoint(0, 0));
    QTRY_VERIFY(menu->isVisible());
  }
  // Chooses an item as a click does: the menu closes, then the item is triggered.
  void Choose(QAction* item) {
    QVERIFY(item);
    menu->hide();
    item->trigger();
  }

  QMenu* menu;
};

// Processor time (user and system) this process has used, in milliseconds.
long ProcessorMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void FirstStartWithoutSettings();
  void StartThenStopEnablesTheFileCommands();
  void LoadRightAfterStartUpLeavesSaveDisabled();
  void QuitDuringARunEndsAfterTheSweep();
  void ACloseFromOutsideDuringARunEndsItAfterThePoint();
  void AboutDuringARunPausesTheSweep();
  void MissingPortIsReportedAndTheWindowOpens();
  void ErrorDisplayCaptionAndFullStop();
  void UnwritableSettingsAtExitAreReportedAndThePortCloses();
  void ASettingsFileThatIsAFifoNeverHoldsUpStartOrExit();
  void StoredRangeTheAxesWouldRefuseStillStarts();
  void StopClickedDuringATimedOutPointIsTaken();
  void CloseDuringATimedOutPointIsTaken();
  void FailingLinesEndTheRunByThemselves_data();
  void FailingLinesEndTheRunByThemselves();
  void VanishedDeviceWhileIdleClosesTheLineAndUsesNoProcessor();
  void StartReopensAPortLostToAHangUp();
  void EndSignalDuringARunEndsItAfterThePointAndWritesTheSettings();
  void ProgramEndsOnSigtermWithStatusZeroAndTheSettingsWritten();
  void EndSignalDuringTheStartUpBoxEndsWithStatusZeroAndTheSettingsWritten();
  void AFileOnTheCommandLineIsLoadedOnceTheWindowIsUp();
  void LoadFileAtStartUpLoadsAsLoadDoes();
  void LoadOfAMissingNameSaysFileDoesNotExist();
  void TheOpenDialogSelectsTheOfferedNameAndLeavesNoPopup();
  void QuitPendingThenAnErrorIsShownBeforeTheWindowCloses();
  void AboutBoxHasABlankCaptionAndTheWindowsFont();
  void FileDialogsWriteNoQtSettingsFile();
  void ANonUtf8TitleIsShownAsWindows1250AndWrittenBackAsBytes();
  void PortTroubleShowsTheDeviceTheReasonAndTheRemedy_data();
  void PortTroubleShowsTheDeviceTheReasonAndTheRemedy();
  void APortNameWiderThanItsPanelShowsItsEndAndTheWholeNameAsTooltip();
  void ThePortMenuListsThePortsPresentAndTheTickFollowsTheChoice();
  void OtherDeviceOpensAPathTypedByHand();
  void ARangeBeyondTheInstrumentIsAskedAboutAndNoSendsNothing();
  void TheChartFollowsADarkApplicationPalette();
};

void MainWindowTest::FirstStartWithoutSettings() {
  ModalAnswerer answerer;
  WindowFixture w;
  ui::TForm1& form = w.Open();
  QCOMPARE(form.windowTitle(), QString("Quenrik"));
  QCOMPARE(form.objectName(), QString("Form1"));
  QCOMPARE(w.Text("edJmeno"), QString("mereni1"));
  QCOMPARE(QString::fromStdString(form.Session().Chart().TitleLine0()), QString(16, ' ') + "mereni1");
  const QStringList fields{w.Text("edFmin"), w.Text("edFmax"), w.Text("edFstep"), w.Text("edMindb"), w.Text("edMaxdb")};
  QCOMPARE(fields, (QStringList{"10.695", "10.705", "0.1", "-90", "5"}));
  QCOMPARE(w.Text("edFreq"), QString());
  QCOMPARE(w.Text("edAdc"), QString("0"));
  QCOMPARE(w.Status(0), QString());
  QCOMPARE(w.Status(1), QString("COM1"));
  QCOMPARE(w.FileCommands(), QString("E-EE-E"));
  for (const char* name : {"Chart1", "Panel1", "Panel3", "StatusBar1", "MainMenu1", "SaveDialog1", "OpenDialog1"})
    QVERIFY2(form.findChild<QObject*>(name), name);
  QCOMPARE(w.Find<QWidget>("Panel1")->width(), 184);

  w.Close();
  QCOMPARE(ReadWholeFile(w.SettingsPath()),
           std::string("[Settings]\ndirectory=Quenrik_mereni\ntitle=mereni1\nport=COM1\n\n[Range]\nfmin=10.695\n"
                       "fmax=10.705\nfreqstep=0.1\nmindb=-90\nmaxdb=5\n"));
}

void MainWindowTest::StartThenStopEnablesTheFileCommands() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat", "--level", "-3"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  w.Open();
  QString duringRun, statusDuringRun;
  w.RunUntil([&] {
    if (w.Text("edFreq").isEmpty()) return false;
    duringRun = w.FileCommands();
    statusDuringRun = w.Status(0);
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QCOMPARE(duringRun, QString("------"));
  QCOMPARE(statusDuringRun, QString("running"));
  QCOMPARE(w.FileCommands(), QString("EEEEEE"));
  QCOMPARE(w.Status(0), QString());
  // The stopped sweep ran to its end: 10.6 to 10.8 in 0.01 steps is 22 points.
  QCOMPARE(static_cast<int>(sim.LoggedFrames().size()), 22);
  QCOMPARE(static_cast<int>(w.form->Session().Chart().Points().size()), 22);
  QCOMPARE(w.Text("edAdc"), QString("-3.0"));
  QVERIFY(answerer.Boxes().empty());
}

void MainWindowTest::LoadRightAfterStartUpLeavesSaveDisabled() {
  ModalAnswerer answerer;
  WindowFixture w;
  const std::string file = w.folder.File("loaded.dbf");
  const std::vector<storage::measurement_format::MeasuredPoint> points{{10600, -40}, {10700, -6}, {10800, -41}};
  const storage::measurement_format::Bytes bytes = storage::measurement_format::WriteMeasurement(points);
  WriteBytes(file, bytes);
  w.WriteSettings("/dev/null", "fmin=1\nfmax=2\nfreqstep=0.5\n");
  w.Open();
  answerer.AnswerFileDialog(QString::fromStdString(file));
  w.Find<QPushButton>("btnLoad")->click();
  QCOMPARE(answerer.Texts(), QStringList{"Can't open serial port"});
  QCOMPARE(w.Text("edFmin"), QString("10.6"));
  QCOMPARE(w.Text("edFmax"), QString("10.8"));
  QCOMPARE(static_cast<int>(w.form->Session().Chart().Points().size()), 3);
  QCOMPARE(w.FileCommands(), QString("E-EE-E"));
}

// Quit during a run stops it: the sweep in progress goes on to its last point, the status panel says the window
// closes then, and it does.
void MainWindowTest::QuitDuringARunEndsAfterTheSweep() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  ui::TForm1& form = w.Open();
  int phase = 0;
  bool visibleAfterQuit = false;
  QString statusAfterQuit, statusAfterStop;
  w.RunUntil([&] {
    if (phase == 0 && !w.Text("edFreq").isEmpty()) {
      w.Find<QAction>("Quit1")->trigger();
      statusAfterQuit = w.Status(0);
      phase = 1;
      return false;
    }
    if (phase == 1) {
      visibleAfterQuit = form.isVisible();
      // Stop pressed as well changes nothing: the status still says what will happen.
      w.Find<QPushButton>("btnStop")->click();
      statusAfterStop = w.Status(0);
      return true;
    }
    return false;
  });
  QVERIFY(visibleAfterQuit);
  QCOMPARE(statusAfterQuit, QString("Closing after this sweep"));
  QCOMPARE(statusAfterStop, QString("Closing after this sweep"));
  QVERIFY(!form.isVisible());
  QCOMPARE(static_cast<int>(sim.LoggedFrames().size()), 22);
  w.Close();
  QVERIFY(ReadWholeFile(w.SettingsPath()).find("port=" + sim.DevicePath()) != std::string::npos);
}

// A close asked for from outside (SIGTERM, SIGHUP) ends the run after its current point, and the status says so.
void MainWindowTest::ACloseFromOutsideDuringARunEndsItAfterThePoint() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  ui::TForm1& form = w.Open();
  QString status;
  std::size_t framesWhenAsked = 0;
  w.RunUntil([&] {
    if (w.Text("edFreq").isEmpty()) return false;
    framesWhenAsked = sim.LoggedFrames().size();
    form.CloseOnRequest();
    status = w.Status(0);
    return true;
  });
  QCOMPARE(status, QString("Closing after this point"));
  QVERIFY(!form.isVisible());
  QCOMPARE(sim.LoggedFrames().size(), framesWhenAsked);
  QVERIFY2(framesWhenAsked < 22, "asked with points of the sweep left");
}

void MainWindowTest::AboutDuringARunPausesTheSweep() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  w.Open();
  std::size_t framesWhenOpened = 0;
  QElapsedTimer aboutUp;
  bool pausedWhileUp = true;
  answerer.WhileAboutIsUp([&] {
    if (!aboutUp.isValid()) {
      aboutUp.start();
      framesWhenOpened = sim.LoggedFrames().size();
    }
    pausedWhileUp = pausedWhileUp && sim.LoggedFrames().size() == framesWhenOpened;
    return aboutUp.elapsed() > 300;
  });
  bool aboutShown = false;
  w.RunUntil([&] {
    if (!aboutShown && !w.Text("edFreq").isEmpty()) {
      aboutShown = true;
      w.Find<QAction>("About1")->trigger();  // modal: returns when the box is closed
      w.Find<QPushButton>("btnStop")->click();
      return true;
    }
    return false;
  });
  QVERIFY(aboutUp.isValid());
  QVERIFY(pausedWhileUp);
  QCOMPARE(static_cast<int>(sim.LoggedFrames().size()), 22);  // the sweep went on after the box closed
}

void MainWindowTest::MissingPortIsReportedAndTheWindowOpens() {
  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/quenrik-no-such-port");
  ui::TForm1& form = w.Open();
  QCOMPARE(answerer.Boxes().size(), std::size_t{1});
  QCOMPARE(answerer.Boxes()[0].text, QString("Can't open serial port"));
  QCOMPARE(answerer.Boxes()[0].caption, QString("Error"));
  QVERIFY(form.isVisible());
  QCOMPARE(w.PortName(), QString("/dev/quenrik-no-such-port"));
  // Start on the dead link tries the port once more, then one point times out at once and the run ends as Stop does.
  w.RunUntil([] { return true; });
  QCOMPARE(answerer.Texts(), (QStringList{"Can't open serial port", "Can't open serial port", "Time out"}));
  QCOMPARE(answerer.Boxes().back().detail, QString("No reply at 10.600 MHz: the port is not open."));
  QCOMPARE(w.FileCommands(), QString("EEEEEE"));
}

void MainWindowTest::ErrorDisplayCaptionAndFullStop() {
  QCOMPARE(ui::ApplicationTitle("/usr/bin/quenrik"), QString("Quenrik"));
  QCOMPARE(ui::ApplicationTitle("SWEEP.X86_64"), QString("Sweep"));
  QCOMPARE(ui::ErrorDisplayText("Time out"), QString("Time out."));
  QCOMPARE(ui::ErrorDisplayText("Done."), QString("Done."));
  QCOMPARE(ui::ErrorDisplayText("Really!"), QString("Really!"));
  QCOMPARE(ui::ErrorDisplayText(""), QString(""));

  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/null");
  w.Open();
  QApplication::setApplicationName("Quenrik");
  w.Find<QLineEdit>("edFmax")->setText("abc");
  w.Find<QPushButton>("btnStart")->click();  // the error ends the handler and is shown; nothing escapes
  QCOMPARE(answerer.Boxes().back().caption, QString("Quenrik"));
  QCOMPARE(answerer.Boxes().back().text, QString("'abc' is not a valid floating point value."));
}

// A FIFO where the settings file should be: the window starts at once with the defaults, and at exit the FIFO is
// refused, not written or replaced.
void MainWindowTest::ASettingsFileThatIsAFifoNeverHoldsUpStartOrExit() {
  ModalAnswerer answerer;
  WindowFixture w;
  QVERIFY(mkfifo(w.SettingsPath().c_str(), 0600) == 0);
  QElapsedTimer startUp;
  startUp.start();
  w.Open();
  QVERIFY2(startUp.elapsed() < 1000, qPrintable(QString::number(startUp.elapsed()) + " ms to start"));
  QCOMPARE(w.PortName(), QString("COM1"));
  QCOMPARE(w.Text("edFmin"), QString("10.695"));
  QCOMPARE(w.Text("edJmeno"), QString("mereni1"));
  w.Close();
  QCOMPARE(answerer.Texts(), (QStringList{"Can't open serial port", "Unable to write to quenrik.ini."}));
  QVERIFY(std::filesystem::is_fifo(w.SettingsPath()));
}

void MainWindowTest::UnwritableSettingsAtExitAreReportedAndThePortCloses() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  const std::string before = ReadWholeFile(w.SettingsPath());
  w.Open();
  QVERIFY(w.form->Session().Link().Connected());
  w.Find<QLineEdit>("edJmeno")->setText("changed");
  // An immutable file in an immutable folder refuses every write, also to root, which ignores permission bits.
  const auto chattr = [&](const char* flag) {
    return RunProgram("chattr", {flag, w.SettingsPath(), w.folder.Path().string()}, {}, std::chrono::seconds(10))
        .exitCode;
  };
  if (chattr("+i") != 0) QSKIP("chattr +i is not available on this file system");
  w.Close();
  chattr("-i");
  QCOMPARE(answerer.Texts(), (QStringList{"Unable to write to quenrik.ini."}));
  QCOMPARE(ReadWholeFile(w.SettingsPath()), before);
  // The port was closed all the same: the simulator's line opens again at once.
  instrument::QtSerialPort again;
  QVERIFY(again.Open(sim.DevicePath()));
}

void MainWindowTest::StoredRangeTheAxesWouldRefuseStillStarts() {
  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/null", "fmin=10\nfmax=20\nfreqstep=1\nmindb=10\nmaxdb=20\n");
  ui::TForm1& form = w.Open();
  QCOMPARE(answerer.Texts(), QStringList{"Can't open serial port"});
  QCOMPARE(form.Session().Chart().LeftAxis().Minimum(), 10.0);
  QCOMPARE(form.Session().Chart().LeftAxis().Maximum(), 20.0);
}

void MainWindowTest::StopClickedDuringATimedOutPointIsTaken() {
  SilentAfterFirstPoint t;
  QPushButton& stop = *t.w.Find<QPushButton>("btnStop");
  // The queued click reaches the button: while idle, Stop brings Save back.
  t.input.ClickLater(stop, 0);
  QTRY_COMPARE(t.w.FileCommands(), QString("EEEEEE"));
  QCOMPARE(t.QueueAfterFirstPoint([&] { t.input.ClickLater(stop, 400); }), std::size_t{1});
  // Taken at the end of that point: the sweep had a time-out, so the run ended there.
  QCOMPARE(static_cast<int>(t.sim.LoggedFrames().size()), 2);
  QCOMPARE(t.answerer.Texts(), QStringList{"Time out"});
  QCOMPARE(t.w.FileCommands(), QString("EEEEEE"));
  QCOMPARE(t.form.Session().State().PointCount, 2);
}

void MainWindowTest::CloseDuringATimedOutPointIsTaken() {
  SilentAfterFirstPoint t;
  QCOMPARE(t.QueueAfterFirstPoint([&] { t.input.CloseLater(400); }), std::size_t{1});
  // The close was taken before the box and stopped the run: a sweep with a time-out ends after that point, and the
  // window then closed.
  QVERIFY(!t.form.isVisible());
  QCOMPARE(static_cast<int>(t.sim.LoggedFrames().size()), 2);
  QCOMPARE(t.answerer.Texts(), QStringList{"Time out"});
}

void MainWindowTest::FailingLinesEndTheRunByThemselves_data() {
  QTest::addColumn<QStringList>("fault");
  QTest::newRow("silent") << QStringList{"--fault", "silent"};
  QTest::newRow("nul before every reply") << QStringList{"--fault", "nul"};
  QTest::newRow("talking device") << QStringList{"--fault", "talk", "--baud", "38400"};
}

void MainWindowTest::FailingLinesEndTheRunByThemselves() {
  QFETCH(QStringList, fault);
  ModalAnswerer answerer;
  std::vector<std::string> options{"--model", "flat", "--fault-after", "2"};
  for (const QString& word : fault) options.push_back(word.toStdString());
  SimulatorProcess sim(options);
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  w.Open();
  QElapsedTimer run;
  run.start();
  w.RunUntil([] { return true; });  // the user never presses Stop; every box is dismissed
  qInfo("run ended by itself after %lld ms", static_cast<long long>(run.elapsed()));
  // Each failing point waits at most two read time-outs of 300 ms.
  QVERIFY2(run.elapsed() < 8000, qPrintable(QString::number(run.elapsed())));
  QCOMPARE(static_cast<int>(sim.LoggedFrames().size()), 5);
  const QString noAnswer =
      QString::fromStdString("No answer from " + sim.DevicePath() + " for 3 points in a row: the run is stopped.");
  QCOMPARE(answerer.Texts(), (QStringList{"Time out", "Time out", "Time out", noAnswer}));
  QCOMPARE(answerer.Boxes().back().caption, QString("Error"));
  // Each "Time out" says which point got no reply, within the read time-out.
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(answerer.Boxes()[i].caption, QString("ERROR"));
    QCOMPARE(answerer.Boxes()[i].icon, static_cast<int>(QMessageBox::Warning));
    QCOMPARE(answerer.Boxes()[i].detail, QString("No reply at 10.6%1 MHz within 0.3 s.").arg(20 + 10 * i));
  }
  QCOMPARE(w.FileCommands(), QString("EEEEEE"));
  QCOMPARE(w.Status(0), QString());
  QCOMPARE(w.form->Session().State().PointCount, 5);
}

void MainWindowTest::VanishedDeviceWhileIdleClosesTheLineAndUsesNoProcessor() {
  ModalAnswerer answerer;
  auto sim = std::make_unique<SimulatorProcess>(std::vector<std::string>{"--model", "flat"});
  const std::string device = sim->DevicePath();
  WindowFixture w;
  w.WriteSettings(device);
  ui::TForm1& form = w.Open();
  QVERIFY(form.Session().Link().Connected());
  sim.reset();  // the other end hangs up, as when the adapter is pulled
  QTRY_VERIFY_WITH_TIMEOUT(!form.Session().Link().Connected(), 2000);
  const long before = ProcessorMilliseconds();
  QTest::qWait(1000);
  const long used = ProcessorMilliseconds() - before;
  qInfo("processor time over 1 s idle after the hang-up: %ld ms", used);
  // A loop on the dead line would use the whole second.
  QVERIFY2(used < 300, qPrintable(QString::number(used) + " ms of processor time in 1 s idle"));
  QCOMPARE(w.PortName(), QString::fromStdString(device));
  QVERIFY(answerer.Boxes().empty());
}

void MainWindowTest::StartReopensAPortLostToAHangUp() {
  ModalAnswerer answerer;
  WindowFixture w;
  const std::string link = w.folder.File("port");
  // The line hangs up at the fourth frame and comes back as a new device behind the same link.
  SimulatorProcess sim({"--model", "flat", "--fault", "hangup", "--fault-after", "3", "--link", link});
  w.WriteSettings(link);
  ui::TForm1& form = w.Open();
  w.RunUntil([] { return false; });  // ends by itself: the hang-up leaves no connection
  QCOMPARE(answerer.Texts(), QStringList{"Time out"});
  QVERIFY(!form.Session().Link().Connected());
  QCOMPARE(form.Session().State().PointCount, 4);  // the sweep holds the points it measured
  w.RunUntil([&] {
    if (w.Text("edFreq").isEmpty()) return false;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QVERIFY(form.Session().Link().Connected());
  QCOMPARE(answerer.Texts(), QStringList{"Time out"});
  QCOMPARE(form.Session().State().PointCount, 22);
  QCOMPARE(w.PortName(), QString::fromStdString(link));
}

void MainWindowTest::EndSignalDuringARunEndsItAfterThePointAndWritesTheSettings() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  ui::TForm1& form = w.Open();
  ui::EndSignals endSignals([&form] { form.CloseOnRequest(); });
  w.Find<QLineEdit>("edJmeno")->setText("typed before logout");
  bool sent = false;
  std::size_t framesWhenSent = 0;
  w.RunUntil([&] {
    if (!sent && !w.Text("edFreq").isEmpty()) {
      sent = true;
      framesWhenSent = sim.LoggedFrames().size();
      kill(getpid(), SIGTERM);
    }
    return false;
  });
  QVERIFY(!form.isVisible());
  // Taken between two points at the latest after the next one, not at the end of the 22-point sweep. Counted from
  // the point the signal came after: under load the script may first run a point or two after the first.
  QVERIFY2(framesWhenSent < 20, "the signal came with points of the sweep left");
  QVERIFY2(sim.LoggedFrames().size() <= framesWhenSent + 2,
           (std::to_string(framesWhenSent) + " then " + std::to_string(sim.LoggedFrames().size())).c_str());
  QCOMPARE(form.Session().State().PointCount, static_cast<std::int32_t>(sim.LoggedFrames().size()));
  QVERIFY(answerer.Boxes().empty());
  w.Close();
  QVERIFY(ReadWholeFile(w.SettingsPath()).find("title=typed before logout") != std::string::npos);
}

void MainWindowTest::ProgramEndsOnSigtermWithStatusZeroAndTheSettingsWritten() {
  SimulatorProcess sim({"--model", "flat"});
  TempFolder home;
  const std::string config = home.File("config");
  std::filesystem::create_directories(config);
  // Written as a person might: the program writes it back in its own form.
  std::ofstream(config + "/quenrik.ini") << "[Settings]\ntitle=from the file\nport=" << sim.DevicePath()
                                         << "\n[Range]\nfmin=10.60\nfmax=10.8\nfreqstep=0.01\n";
  // Waits until the program holds the port (start-up done), then sends SIGTERM and reports the exit status.
  const std::string script =
      "\"$1\" & pid=$!; i=0; while ! ls -l /proc/$pid/fd 2>/dev/null | grep -q -- \"$2\"; do "
      "i=$((i+1)); [ $i -gt 200 ] && break; sleep 0.05; done; sleep 0.5; kill -TERM $pid; wait $pid; echo exit=$?";
  const ProcessResult result = RunProgram(
      "/bin/sh", {"-c", script, "sh", QUENRIK_WINDOW, sim.DevicePath()},
      {.environment = {{"HOME", home.Path()}, {"XDG_CONFIG_HOME", config}, {"QT_QPA_PLATFORM", "offscreen"}}},
      std::chrono::seconds(60));
  QCOMPARE(QString::fromStdString(result.out), QString("exit=0\n"));
  const std::string written = ReadWholeFile(config + "/quenrik.ini");
  QVERIFY2(written.find("title=from the file\n") != std::string::npos, written.c_str());
  QVERIFY2(written.find("fmin=10.6\n") != std::string::npos, written.c_str());
  // The port was closed: it opens again at once.
  instrument::QtSerialPort again;
  QVERIFY(again.Open(sim.DevicePath()));
}

// The program as a user starts it, without a display but with Qt's options naming one (an unread -platform would
// end it at once on the missing X display): the settings name a port that is missing, so "Can't open serial port" is
// up while the window is built. SIGTERM then closes the box, and the program ends with status 0, settings written.
void MainWindowTest::EndSignalDuringTheStartUpBoxEndsWithStatusZeroAndTheSettingsWritten() {
  TempFolder home;
  std::ofstream(home.File("quenrik.ini")) << "[Settings]\ntitle=from the file\nport=" << home.File("ttyUSB9") << "\n";
  ChildProcess window(QUENRIK_WINDOW,
                      {"-platform", "offscreen", "-style", "fusion", "-reverse", "-qwindowtitle", "Quenrik test"},
                      {{"HOME", home.Path()},
                       {"XDG_CONFIG_HOME", home.Path()},
                       {"QT_QPA_PLATFORM", "xcb"},
                       {"DISPLAY", ""},
                       {"WAYLAND_DISPLAY", ""}});
  QVERIFY(window.WaitUntilHandling(SIGTERM, std::chrono::seconds(20)));
  // Time for the box to come up; a signal that came before it closes it all the same.
  QTest::qWait(500);
  window.Signal(SIGTERM);
  QCOMPARE(window.WaitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  const std::string written = ReadWholeFile(home.File("quenrik.ini"));
  // Written back in the program's own form, with the keys the file lacked.
  QVERIFY2(written.find("title=from the file\n") != std::string::npos, written.c_str());
  QVERIFY2(written.find("\n[Range]\nfmin=") != std::string::npos, written.c_str());
}

// quenrik FILE, as the desktop entry starts it: the file's range and points are the window's once it is up, as the
// settings written at the end show.
void MainWindowTest::AFileOnTheCommandLineIsLoadedOnceTheWindowIsUp() {
  SimulatorProcess sim({"--model", "flat"});
  TempFolder home;
  std::ofstream(home.File("quenrik.ini"))
      << "[Settings]\nport=" << sim.DevicePath() << "\n[Range]\nfmin=1\nfmax=2\nfreqstep=0.5\n";
  const std::string file = home.File("filter 1.dbf");
  WriteBytes(file, storage::measurement_format::WriteMeasurement(
                       std::vector<storage::measurement_format::MeasuredPoint>{{10600, -40}, {10800, -41}}));
  ChildProcess window(QUENRIK_WINDOW, {file},
                      {{"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path()}, {"QT_QPA_PLATFORM", "offscreen"}});
  QVERIFY(window.WaitUntilHandling(SIGTERM, std::chrono::seconds(20)));
  QTest::qWait(1000);
  window.Signal(SIGTERM);
  QCOMPARE(window.WaitForExit(std::chrono::seconds(20)), std::optional<int>(0));
  const std::string written = ReadWholeFile(home.File("quenrik.ini"));
  QVERIFY2(written.find("fmin=10.6\nfmax=10.8\n") != std::string::npos, written.c_str());
}

void MainWindowTest::LoadFileAtStartUpLoadsAsLoadDoes() {
  ModalAnswerer answerer;
  WindowFixture w;
  const std::string file = w.folder.File("loaded.dbf");
  WriteBytes(file,
             storage::measurement_format::WriteMeasurement(
                 std::vector<storage::measurement_format::MeasuredPoint>{{10600, -40}, {10700, -6}, {10800, -41}}));
  w.WriteSettings("/dev/null", "fmin=1\nfmax=2\nfreqstep=0.5\n");
  w.Open();
  w.form->LoadFileAtStartUp(file);
  // No dialog: only the start-up box of the missing port was shown.
  QCOMPARE(answerer.Texts(), QStringList{"Can't open serial port"});
  QCOMPARE(w.Text("edFmin"), QString("10.6"));
  QCOMPARE(w.Text("edFmax"), QString("10.8"));
  QCOMPARE(static_cast<int>(w.form->Session().Chart().Points().size()), 3);
  QCOMPARE(w.FileCommands(), QString("E-EE-E"));
  // A missing file and a folder show Load's own box and change nothing; the next Load asks its dialog again.
  for (const std::string& refused : {w.folder.File("missing.dbf"), w.folder.Path().string()}) {
    w.form->LoadFileAtStartUp(refused);
    QCOMPARE(answerer.Boxes().back().text, QString("File does not exist"));
    QCOMPARE(answerer.Boxes().back().caption, QString("Error"));
    QCOMPARE(static_cast<int>(w.form->Session().Chart().Points().size()), 3);
  }
  answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("missing.dbf")));
  w.Find<QPushButton>("btnLoad")->click();
  QCOMPARE(answerer.Boxes().size(), std::size_t{4});
}

void MainWindowTest::LoadOfAMissingNameSaysFileDoesNotExist() {
  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/null");
  w.Open();
  const std::size_t before = answerer.Boxes().size();
  answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("no-such-measurement.dbf")));
  w.Find<QPushButton>("btnLoad")->click();
  QCOMPARE(answerer.Boxes().size(), before + 1);
  QCOMPARE(answerer.Boxes().back().caption, QString("Error"));
  QCOMPARE(answerer.Boxes().back().text, QString("File does not exist"));
  QCOMPARE(answerer.Boxes().back().icon, static_cast<int>(QMessageBox::Warning));
}

void MainWindowTest::TheOpenDialogSelectsTheOfferedNameAndLeavesNoPopup() {
  ModalAnswerer answerer;
  WindowFixture w;
  const std::string file = w.folder.File("loaded.dbf");
  const storage::measurement_format::Bytes bytes = storage::measurement_format::WriteMeasurement(
      std::vector<storage::measurement_format::MeasuredPoint>{{10600, -40}, {10800, -41}});
  WriteBytes(file, bytes);
  w.WriteSettings("/dev/null");
  w.Open();
  QStringList offered, selected;
  QAbstractItemView* popup = nullptr;
  bool popupWasUp = false;
  answerer.WhenShown([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return;
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    offered << edit->text();
    selected << edit->selectedText();
    if (popup) return;
    // The user types the start of a name and the completion offers the file.
    popup = edit->completer()->popup();
    edit->completer()->setCompletionPrefix("load");
    popupWasUp = QTest::qWaitFor(
        [&] {
          edit->completer()->complete();
          return popup->isVisible();
        },
        3000);
  });
  answerer.AnswerFileDialog(QString::fromStdString(file));
  w.Find<QPushButton>("btnLoad")->click();
  QVERIFY(popupWasUp);
  QVERIFY(!popup->isVisible());
  answerer.AnswerFileDialog(QString::fromStdString(file));
  w.Find<QPushButton>("btnLoad")->click();
  QCOMPARE(offered.size(), 2);
  QVERIFY(!offered[1].isEmpty());
  QCOMPARE(selected[1], offered[1]);
}

void MainWindowTest::QuitPendingThenAnErrorIsShownBeforeTheWindowCloses() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath());
  ui::TForm1& form = w.Open();
  std::vector<bool> windowShownWithBox;
  answerer.WhenShown([&](QWidget* modal) {
    if (qobject_cast<QMessageBox*>(modal)) windowShownWithBox.push_back(form.isVisible());
  });
  bool quitAsked = false;
  w.RunUntil([&] {
    if (w.Text("edFreq").isEmpty()) return false;
    w.Find<QAction>("Quit1")->trigger();
    quitAsked = !form.isHidden();
    // A zoom made during the sweep applies the range fields when the sweep ends; a level field left half-typed
    // makes that fail, and the error ends the run.
    w.Find<QLineEdit>("edMindb")->setText("abc");
    emit w.Find<ui::ChartView>("Chart1")->ZoomDragged(10.65, 10.75);
    return true;
  });
  QVERIFY(quitAsked);
  QCOMPARE(answerer.Texts(), QStringList{"'abc' is not a valid floating point value."});
  QCOMPARE(windowShownWithBox, std::vector<bool>{true});
  QVERIFY(!form.isVisible());
}

void MainWindowTest::AboutBoxHasABlankCaptionAndTheWindowsFont() {
  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/null");
  ui::TForm1& form = w.Open();
  QApplication::setApplicationName("Quenrik");
  // What a window system shows as the caption (xcb and others fill an empty title with the application's name).
  const QString caption = WindowSystemTitle::formatWindowTitle(w.about->windowTitle(), QString::fromUtf8(" \u2014 "));
  QVERIFY2(caption.trimmed().isEmpty(), qPrintable(caption));
  QCOMPARE(w.about->font(), form.font());
  QCOMPARE(w.about->findChild<QLabel*>("Label2")->font(), form.font());
}

void MainWindowTest::FileDialogsWriteNoQtSettingsFile() {
  // main() gives this program a private configuration folder, so nothing of the user's is removed here.
  const QString qtSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             "/QtProject.conf";
  QFile::remove(qtSettings);
  {
    ModalAnswerer answerer;
    WindowFixture w;
    const std::string file = w.folder.File("kept.dbf");
    const storage::measurement_format::Bytes bytes = storage::measurement_format::WriteMeasurement(
        std::vector<storage::measurement_format::MeasuredPoint>{{10600, -40}, {10800, -41}});
    WriteBytes(file, bytes);
    w.WriteSettings("/dev/null");
    w.Open();
    answerer.AnswerFileDialog(QString::fromStdString(file));
    w.Find<QPushButton>("btnLoad")->click();
    QCOMPARE(static_cast<int>(w.form->Session().Chart().Points().size()), 2);
    w.Close();
  }
  QVERIFY(!QFile::exists(qtSettings));
}

void MainWindowTest::ANonUtf8TitleIsShownAsWindows1250AndWrittenBackAsBytes() {
  ModalAnswerer answerer;
  WindowFixture w;
  std::ofstream(w.SettingsPath(), std::ios::binary) << "[Settings]\ntitle=m\xec\xf8"
                                                       "en\xed"
                                                       "\nport=/dev/null\n";
  w.Open();
  QCOMPARE(w.Text("edJmeno"), QString::fromUtf8("m\u011b\u0159en\u00ed"));
  w.Close();
  QVERIFY(ReadWholeFile(w.SettingsPath())
              .find("title=m\xec\xf8"
                    "en\xed"
                    "\n") != std::string::npos);
  // An edited name is written as the user sees it, in UTF-8.
  w.Open();
  w.Find<QLineEdit>("edJmeno")->setText(QString::fromUtf8("m\u011b\u0159en\u00ed 2"));
  w.Close();
  QVERIFY(ReadWholeFile(w.SettingsPath()).find("title=m\u011b\u0159en\u00ed 2\n") != std::string::npos);
}

void MainWindowTest::PortTroubleShowsTheDeviceTheReasonAndTheRemedy_data() {
  QTest::addColumn<QString>("trouble");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing"
                           << "Reason: no such device.";
  QTest::newRow("no permission") << "no permission"
                                 << "Reason: permission denied. Serial devices may be used by the members of the group";
  QTest::newRow("held") << "held"
                        << "Reason: the port is held by another program: ";
}

// The box keeps its text, caption and style; below the message, seen without a further click, it names the device
// tried, the reason with its remedy, the ports present and how to choose one.
void MainWindowTest::PortTroubleShowsTheDeviceTheReasonAndTheRemedy() {
  QFETCH(QString, trouble);
  QFETCH(QString, reason);
  if (trouble == "no permission" && geteuid() != 0)
    QSKIP("the simulator's device belongs to this user; only root can become a user without rights");
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "echo"});
  WindowFixture w;
  // Readable by the user without rights, so that only the device refuses it.
  namespace fs = std::filesystem;
  fs::permissions(w.folder.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::unique_ptr<ChildProcess> holder;
  if (trouble == "held") {
    holder = std::make_unique<ChildProcess>(
        QUENRIK_SWEEP, std::vector<std::string>{"--port", sim.DevicePath(), "--sweeps", "1000000"},
        std::map<std::string, std::string>{{"HOME", w.folder.Path()}, {"XDG_CONFIG_HOME", w.folder.Path()}});
    QVERIFY2(holder->WaitForLines(1, std::chrono::seconds(5)), "the holding program measured nothing");
  }
  const std::string device = trouble == "missing" ? w.folder.File("ttyUSB9") : sim.DevicePath();
  w.WriteSettings(device);
  // The detail is on the box as it comes up, and can be selected for copying.
  bool detailShownSelectable = false;
  answerer.WhenShown([&](QWidget* modal) {
    auto* const shown = qobject_cast<QMessageBox*>(modal);
    if (!shown) return;
    for (const QLabel* label : shown->findChildren<QLabel*>()) {
      if (label->text() == shown->informativeText() && label->isVisible() &&
          (label->textInteractionFlags() & Qt::TextSelectableByMouse))
        detailShownSelectable = true;
    }
  });
  {
    const WithoutRootRights userWithoutRights(trouble == "no permission");
    if (trouble == "no permission") QVERIFY(userWithoutRights.Active());
    w.Open();
  }
  QCOMPARE(answerer.Boxes().size(), std::size_t{1});
  const ModalAnswerer::Shown& box = answerer.Boxes()[0];
  QVERIFY(detailShownSelectable);
  QCOMPARE(box.text, QString("Can't open serial port"));
  QCOMPARE(box.caption, QString("Error"));
  QCOMPARE(box.icon, static_cast<int>(QMessageBox::Critical));
  const QStringList lines = box.detail.split('\n');
  QVERIFY2(lines.size() >= 4, qPrintable(box.detail));
  QCOMPARE(lines[0], "Device tried: " + QString::fromStdString(device));
  QVERIFY2(lines[1].startsWith(reason), qPrintable(box.detail));
  if (trouble == "no permission") {
    QVERIFY2(box.detail.contains("\n  sudo usermod -aG ") && box.detail.contains("\nthen log out and in again."),
             qPrintable(box.detail));
  }
  if (trouble == "held") QVERIFY2(lines[1].contains("quenrik-sweep (process "), qPrintable(lines[1]));
  QVERIFY2(box.detail.contains("\nSerial ports on this machine:"), qPrintable(box.detail));
  // The port is chosen in the Options menu first; the settings file is named by its whole path.
  QVERIFY2(lines.last().startsWith("Choose it in the Options menu, or set port= in the [Settings] section of " +
                                   QString::fromStdString(w.SettingsPath()) +
                                   ", e.g. port=/dev/ttyUSB0, while the "
                                   "Quenrik window is closed"),
           qPrintable(box.detail));
  if (holder) {
    holder->Interrupt();
    QCOMPARE(holder->WaitForExit(std::chrono::seconds(5)), std::optional<int>(130));
  }
}

void MainWindowTest::APortNameWiderThanItsPanelShowsItsEndAndTheWholeNameAsTooltip() {
  ModalAnswerer answerer;
  WindowFixture w;
  const std::string usb = w.folder.File("ttyUSB0");
  const std::string byId = w.folder.File("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  for (const std::string& name : {usb, byId}) {
    w.WriteSettings(name);
    w.Open();
    QLabel& panel = *w.Find<QLabel>("StatusPanel1");
    QCOMPARE(panel.width(), 50);
    const QString shown = panel.text();
    QVERIFY2(shown.startsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(QString::fromStdString(name).endsWith(shown.mid(1)), qPrintable(shown));
    QVERIFY2(shown.size() >= 5, qPrintable(shown));
    QVERIFY(panel.fontMetrics().horizontalAdvance(shown) <= panel.contentsRect().width());
    QCOMPARE(panel.toolTip(), QString::fromStdString(name));
    // A name that fits is shown whole, by the Options menu too.
    w.Find<QAction>("COM21")->trigger();
    QCOMPARE(w.Status(1), QString("COM2"));
    QCOMPARE(w.PortName(), QString("COM2"));
    w.Close();
  }
}

// The ports present are listed below COM1 and COM2, by their stable name; the one chosen is opened, ticked, and
// written to the settings file at the end. Rescan lists a port that came since.
void MainWindowTest::ThePortMenuListsThePortsPresentAndTheTickFollowsTheChoice() {
  ModalAnswerer answerer;
  // The simulator's link stands for a /dev/serial/by-id name: a stable name that leads to the device.
  SimulatorProcess sim({"--model", "flat"}, {.link = true});
  WindowFixture w;
  w.ports = {{sim.DevicePath(), "Quenrik simulator", "Quenrik", "", {sim.LinkPath()}}};
  w.WriteSettings("COM1");
  ui::TForm1& form = w.Open();
  QCOMPARE(answerer.Texts(), QStringList{"Can't open serial port"});
  const QString link = QString::fromStdString(sim.LinkPath());
  {
    PortMenu menu(w);
    QCOMPARE(menu.Listed(), QStringList{link + " = " + link + " (" + QString::fromStdString(sim.DevicePath()) +
                                        ", Quenrik simulator, made by Quenrik)"});
    QCOMPARE(menu.Ticked(), QString("COM1"));
    menu.Choose(menu.Item(sim.LinkPath()));
  }
  QVERIFY(form.Session().Link().Connected());
  QCOMPARE(w.PortName(), link);
  QCOMPARE(answerer.Texts(), QStringList{"Can't open serial port"});
  {
    PortMenu menu(w);
    QCOMPARE(menu.Ticked(), link);
    QVERIFY(!w.Find<QAction>("COM11")->isChecked());
    // An adapter plugged in while the menu is open: Rescan lists it and opens the menu again.
    w.ports.push_back({w.folder.File("ttyUSB3"), "FT232R USB UART", "FTDI", "", {}});
    menu.Choose(w.Find<QAction>("Rescan1"));
    QTRY_VERIFY(menu.menu->isVisible());
    QCOMPARE(menu.Listed().size(), 2);
    QVERIFY(menu.Item(w.folder.File("ttyUSB3")));
    QCOMPARE(menu.Ticked(), link);
    // COM2 takes the tick back, as its item always did.
    menu.Choose(w.Find<QAction>("COM21"));
    menu.Open();
    QCOMPARE(menu.Ticked(), QString("COM2"));
    menu.Choose(menu.Item(sim.LinkPath()));
  }
  QVERIFY(form.Session().Link().Connected());
  w.Close();
  // The stable name is what the settings keep, not the device it led to.
  QVERIFY2(ReadWholeFile(w.SettingsPath()).find("\nport=" + sim.LinkPath() + "\n") != std::string::npos,
           ReadWholeFile(w.SettingsPath()).c_str());
}

// Other device... takes any path; it is opened as a listed port is, and a path that does not open gives the usual box
// with its detail.
void MainWindowTest::OtherDeviceOpensAPathTypedByHand() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings("COM2");
  ui::TForm1& form = w.Open();
  QStringList offered;
  answerer.WhenShown([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QInputDialog*>(modal)) offered << dialog->textValue();
  });
  answerer.AnswerTextDialog(QString::fromStdString(sim.DevicePath()));
  w.Find<QAction>("OtherDevice1")->trigger();
  QVERIFY(form.Session().Link().Connected());
  QCOMPARE(w.PortName(), QString::fromStdString(sim.DevicePath()));
  {
    // Not among the ports present, it has an item of its own, ticked.
    PortMenu menu(w);
    QCOMPARE(menu.Listed(), QStringList{QString::fromStdString(sim.DevicePath() + " = " + sim.DevicePath())});
    QCOMPARE(menu.Ticked(), QString::fromStdString(sim.DevicePath()));
    menu.menu->hide();
  }
  const std::size_t boxesBefore = answerer.Boxes().size();
  const std::string missing = w.folder.File("ttyUSB9");
  answerer.AnswerTextDialog(QString::fromStdString(missing));
  w.Find<QAction>("OtherDevice1")->trigger();
  QCOMPARE(answerer.Boxes().size(), boxesBefore + 1);
  QCOMPARE(answerer.Boxes().back().text, QString("Can't open serial port"));
  QVERIFY2(answerer.Boxes().back().detail.startsWith(
               QString::fromStdString("Device tried: " + missing + "\nReason: no such device.")),
           qPrintable(answerer.Boxes().back().detail));
  QVERIFY(!form.Session().Link().Connected());
  QCOMPARE(w.PortName(), QString::fromStdString(missing));
  // Cancelled, nothing changes.
  w.Find<QAction>("OtherDevice1")->trigger();
  QCOMPARE(w.PortName(), QString::fromStdString(missing));
  // A fixed name offers the start of a path; a path in use is offered to be edited.
  QCOMPARE(offered, (QStringList{"/dev/", QString::fromStdString(sim.DevicePath()), QString::fromStdString(missing)}));
  w.Close();
  QVERIFY(ReadWholeFile(w.SettingsPath()).find("\nport=" + missing + "\n") != std::string::npos);
}

// A range typed in kHz is asked about at Start; No goes back to the fields and sends nothing, Yes sweeps it.
void MainWindowTest::ARangeBeyondTheInstrumentIsAskedAboutAndNoSendsNothing() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "flat"});
  WindowFixture w;
  w.WriteSettings(sim.DevicePath(), "fmin=10600\nfmax=10800\nfreqstep=100\n");
  w.Open();
  answerer.AnswerQuestions(false);
  w.Find<QPushButton>("btnStart")->click();
  QCOMPARE(answerer.Boxes().size(), std::size_t{1});
  const ModalAnswerer::Shown& question = answerer.Boxes()[0];
  QCOMPARE(question.text, QString("Fmin is 10600 MHz and Fmax is 10800 MHz, beyond the instrument's 150 MHz: the "
                                  "range fields are in MHz."));
  QCOMPARE(question.caption, QString("Warning"));
  QCOMPARE(question.icon, static_cast<int>(QMessageBox::Question));
  QCOMPARE(question.detail, QString("Sweep this range all the same?"));
  QTest::qWait(300);
  QVERIFY(sim.LoggedFrames().empty());
  QCOMPARE(w.Status(0), QString());
  QCOMPARE(w.FileCommands(), QString("E-EE-E"));

  answerer.AnswerQuestions(true);
  w.RunUntil([&] {
    if (w.form->Session().Chart().Points().empty()) return false;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  // Whole sweeps of the range as typed, however many passed before Stop was taken.
  const std::vector<std::string> frames = sim.LoggedFrames();
  QVERIFY(!frames.empty() && frames.size() % 4 == 0);
  QCOMPARE(std::vector<std::string>(frames.begin(), frames.begin() + 4),
           (std::vector<std::string>{"010600000", "010700000", "010800000", "010800000"}));
}

// The chart's axes take the palette's text colour when a dark theme is set after the window is up.
void MainWindowTest::TheChartFollowsADarkApplicationPalette() {
  ModalAnswerer answerer;
  WindowFixture w;
  w.WriteSettings("/dev/null");
  w.Open();
  const ui::ChartView& chart = *w.Find<ui::ChartView>("Chart1");
  QCOMPARE(chart.xAxis->basePen().color(), QApplication::palette().color(QPalette::WindowText));
  const QPalette before = QApplication::palette();
  QApplication::setPalette(QPalette(QColor(53, 53, 53)));
  QApplication::processEvents();
  const QColor text = chart.xAxis->basePen().color();
  const QColor background = chart.palette().color(QPalette::Button);
  QApplication::setPalette(before);
  QApplication::processEvents();
  QCOMPARE(text, QColor(Qt::white));
  QCOMPARE(background, QColor(53, 53, 53));
}

int main(int argc, char** argv) { return RunWindowTest<MainWindowTest>(argc, argv); }

#include "main_window_test.moc"
