// SIGTERM and SIGHUP turned into a call on the event loop, so the program can end as a close does.
#pragma once

#include <QObject>

#include <functional>
#include <signal.h>

class QSocketNotifier;

namespace ui {

class EndSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers; `onSignal` runs from the event loop after signals arrived (once for
  // several that arrived together). One instance at a time.
  explicit EndSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  // Puts back the handlers that were there before.
  ~EndSignals() override;

  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  void Drain();

  std::function<void()> onSignal_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previousTerm_ {};
  struct sigaction previousHup_ {};
};

}  // namespace ui
