// The window on small screens, under Xvfb with a window manager: maximised and restored, the frequency axis and the
// status bar are on the screen; a screenshot of each is kept under artefacts/.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>

#include "modal_answerer.h"
#include "simulator_process.h"
#include "temp_folder.h"
#include "ui/chart_view.h"
#include "ui/main_window.h"

using namespace test_support;

class WindowScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void MaximisedAndRestoredShowTheFrequencyAxisAndTheStatusBar();

 private:
  // The widget lies wholly on the screen, as a person sees it; `what` names it in a failure.
  static void VerifyOnScreen(const QWidget& widget, const QRect& screen, const char* what, const char* state);
  static void SaveScreenshot(const QString& state);
};

void WindowScreenTest::initTestCase() {
  if (QGuiApplication::platformName() != "xcb") QSKIP("needs an X display with a window manager (under_xvfb.sh)");
}

void WindowScreenTest::VerifyOnScreen(const QWidget& widget, const QRect& screen, const char* what, const char* state) {
  const QRect global(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  const QString message = QString("%1 (%2): %3,%4 %5x%6 on a screen of %7x%8")
                              .arg(what, state)
                              .arg(global.x())
                              .arg(global.y())
                              .arg(global.width())
                              .arg(global.height())
                              .arg(screen.width())
                              .arg(screen.height());
  qInfo("%s", qPrintable(message));
  QVERIFY2(widget.isVisible(), qPrintable(message));
  QVERIFY2(screen.contains(global), qPrintable(message));
}

void WindowScreenTest::SaveScreenshot(const QString& state) {
  QApplication::processEvents();
  QTest::qWait(200);
  const QString name = qEnvironmentVariable("QUENRIK_SCREEN_NAME", "screen");
  QDir().mkpath(QUENRIK_ARTEFACT_DIR);
  const QString path = QString(QUENRIK_ARTEFACT_DIR) + "/" + name + "-" + state + ".png";
  QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
  qInfo("screenshot: %s", qPrintable(path));
}

void WindowScreenTest::MaximisedAndRestoredShowTheFrequencyAxisAndTheStatusBar() {
  ModalAnswerer answerer;
  SimulatorProcess sim({"--model", "bandpass"});
  TempFolder folder;
  const std::string settings = folder.File("quenrik.ini");
  std::ofstream(settings) << "[Settings]\ndirectory=" << folder.Path() << "\ntitle=IF filter\nport=" << sim.DevicePath()
                          << "\n[Range]\nfmin=10.5\nfmax=10.9\nfreqstep=0.002\nmindb=-90\nmaxdb=5\n";
  ui::FormConfig config;
  config.settingsPath = settings;
  config.portDevices = {{"COM1", folder.File("no-com1")}, {"COM2", folder.File("no-com2")}};
  auto form = std::make_unique<ui::TForm1>(config);
  const QRect screen = form->screen()->geometry();
  const QRect freeArea = form->screen()->availableGeometry();
  qInfo("screen %dx%d (free %dx%d), scale %s", screen.width(), screen.height(), freeArea.width(), freeArea.height(),
        qPrintable(qEnvironmentVariable("QT_SCALE_FACTOR", "1")));

  // As the program starts: maximised; then one sweep, so the chart shows a curve.
  form->showMaximized();
  QTRY_VERIFY_WITH_TIMEOUT(form->isMaximized() && form->frameGeometry().width() >= freeArea.width() - 2, 10000);
  bool ended = false;
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [&] { form->findChild<QPushButton*>("btnStop")->click(); });
    form->findChild<QPushButton*>("btnStart")->click();  // returns when the run has ended
    ended = true;
  });
  QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
  QVERIFY(answerer.Boxes().empty());
  QVERIFY(form->Session().Chart().Points().size() > 200);

  const QWidget& chart = *form->findChild<QWidget*>("Chart1");
  const QWidget& statusBar = *form->findChild<QWidget*>("StatusBar1");
  const QWidget& portPanel = *form->findChild<QLabel*>("StatusPanel1");
  VerifyOnScreen(chart, screen, "chart with its frequency axis", "maximised");
  VerifyOnScreen(statusBar, screen, "status bar", "maximised");
  VerifyOnScreen(portPanel, screen, "status panel 1", "maximised");
  SaveScreenshot("maximised");

  form->showNormal();
  QTRY_VERIFY_WITH_TIMEOUT(!form->isMaximized() && form->frameGeometry().width() < freeArea.width() - 2, 10000);
  QTest::qWait(300);
  const QRect frame = form->frameGeometry();
  qInfo("restored: frame %d,%d %dx%d", frame.x(), frame.y(), frame.width(), frame.height());
  QVERIFY2(screen.contains(frame), "the restored window with its frame lies on the screen");
  VerifyOnScreen(chart, screen, "chart with its frequency axis", "restored");
  VerifyOnScreen(statusBar, screen, "status bar", "restored");
  SaveScreenshot("restored");
  form.reset();
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  WindowScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_screen_test.moc"
