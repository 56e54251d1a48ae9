// The relaying thread with its time stamps, the pairing of frames and replies, and the bare client.
#include "line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "instrument/frames.h"

namespace bench {

namespace {

// Writes everything, waiting while the pseudo-terminal is full; gives up when the other end has gone.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd wait{fd, POLLOUT, 0};
    if (poll(&wait, 1, 100) < 0) return;
  }
}

}  // namespace

LineRelay::LineRelay(const std::string& instrumentDevice) {
  program_.HoldSlaveRaw();
  program_.MakeMasterNonBlocking();
  instrument_ = open(instrumentDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (instrument_ < 0) throw std::runtime_error("cannot open " + instrumentDevice);
  pty::MakeRaw(instrument_);
  timeline_.frameStarts.reserve(1 << 16);
  timeline_.replyEnds.reserve(1 << 16);
  thread_ = std::thread([this] { Relay(); });
}

LineRelay::~LineRelay() {
  Finish();
  if (instrument_ >= 0) close(instrument_);
}

LineTimeline LineRelay::Finish() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return timeline_;
}

void LineRelay::Relay() {
  std::size_t fromProgram = 0, fromInstrument = 0;
  std::uint8_t buffer[512];
  while (!stop_) {
    pollfd fds[2] = {{program_.MasterFd(), POLLIN, 0}, {instrument_, POLLIN, 0}};
    if (poll(fds, 2, 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const auto now = Clock::now();
      const ssize_t got = read(program_.MasterFd(), buffer, sizeof buffer);
      if (got > 0) {
        for (ssize_t i = 0; i < got; ++i, ++fromProgram)
          if (fromProgram % kFrameBytes == 0) timeline_.frameStarts.push_back(now);
        WriteAll(instrument_, buffer, static_cast<std::size_t>(got));
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t got = read(instrument_, buffer, sizeof buffer);
      if (got > 0) {
        // Stamped before the write: the program may run as soon as the bytes are in, before this thread again.
        const auto now = Clock::now();
        for (ssize_t i = 0; i < got; ++i, ++fromInstrument)
          if (fromInstrument % kReplyBytes == kReplyBytes - 1) timeline_.replyEnds.push_back(now);
        WriteAll(program_.MasterFd(), buffer, static_cast<std::size_t>(got));
      }
    }
  }
}

std::vector<double> TurnaroundMicroseconds(const LineTimeline& timeline) {
  std::vector<double> gaps;
  for (std::size_t i = 0; i < timeline.replyEnds.size() && i + 1 < timeline.frameStarts.size(); ++i)
    gaps.push_back(Microseconds(timeline.frameStarts[i + 1] - timeline.replyEnds[i]));
  return gaps;
}

double PointsPerSecond(const LineTimeline& timeline) {
  const auto& starts = timeline.frameStarts;
  if (starts.size() < 2) return 0;
  return static_cast<double>(starts.size() - 1) / std::chrono::duration<double>(starts.back() - starts.front()).count();
}

bool SweepBareClient(const std::string& device, int points) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  pty::MakeRaw(fd);
  bool ok = true;
  for (int i = 0; i < points && ok; ++i) {
    const std::vector<std::uint8_t> frame = instrument::frames::SetFrequencyFrame(10 + 0.001 * i);
    WriteAll(fd, frame.data(), frame.size());
    std::size_t got = 0;
    while (got < kReplyBytes && ok) {
      pollfd wait{fd, POLLIN, 0};
      std::uint8_t reply[kReplyBytes];
      ok = poll(&wait, 1, 1000) > 0;
      const ssize_t n = ok ? read(fd, reply, kReplyBytes - got) : -1;
      ok = n > 0;
      if (ok) got += static_cast<std::size_t>(n);
    }
  }
  close(fd);
  return ok;
}

}  // namespace bench
