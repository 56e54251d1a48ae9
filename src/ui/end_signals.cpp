// The self-pipe behind EndSignals: the handler only writes one byte, the event loop does the rest.
#include "ui/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace ui {

namespace {

// Written by the handler, read by the event loop; the handler may only make async-signal-safe calls.
volatile sig_atomic_t signalPipeWriteEnd = -1;

void WriteSignalByte(int) {
  const int savedErrno = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up: losing this byte loses nothing.
  [[maybe_unused]] const ssize_t written = write(signalPipeWriteEnd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalPipeWriteEnd = pipe_[1];
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::Drain);
  struct sigaction action {};
  action.sa_handler = WriteSignalByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGHUP, &action, &previousHup_);
}

EndSignals::~EndSignals() {
  if (pipe_[0] < 0) return;
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGHUP, &previousHup_, nullptr);
  signalPipeWriteEnd = -1;
  delete notifier_;
  close(pipe_[0]);
  close(pipe_[1]);
}

void EndSignals::Drain() {
  char bytes[64];
  bool received = false;
  while (read(pipe_[0], bytes, sizeof bytes) > 0) received = true;
  if (received) onSignal_();
}

}  // namespace ui
