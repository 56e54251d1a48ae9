// The program's start-up, run by the program's own RunQuenrik with a probe: prints when the application object, the
// main window and the window's first paint were done (steady clock, nanoseconds), then quits.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "app/run_quenrik.h"

namespace {

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Notes the first paint that reaches the chart; the zero timer fires once that whole paint pass, flush included,
// is over.
class FirstPaintProbe : public QObject {
 public:
  long long painted = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && watched->objectName() == "Chart1") {
      seen_ = true;
      QTimer::singleShot(0, [this] {
        painted = Now();
        QCoreApplication::quit();
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  long long applicationReady = 0;
  long long windowBuilt = 0;
  FirstPaintProbe probe;
  app::RunOptions options;
  options.applicationReady = [&] {
    applicationReady = Now();
    QCoreApplication::instance()->installEventFilter(&probe);
  };
  options.windowBuilt = [&] { windowBuilt = Now(); };
  const int result = app::RunQuenrik(argc, argv, options);
  if (result == 0) std::printf("%lld %lld %lld\n", applicationReady, windowBuilt, probe.painted);
  return result;
}
