// The instrument link: port opening and switching, the set-frequency write and the level reply search.
#include "instrument/instrument_link.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "instrument/frames.h"
#include "sweep/numeric_rules.h"

namespace instrument {

PortDevices SystemPortDevices() { return {{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}}; }

std::string DevicePathForPort(const std::string& portName, const PortDevices& devices) {
  const auto found = devices.find(portName);
  return found == devices.end() ? portName : found->second;
}

InstrumentLink::InstrumentLink(SerialPort& port, int readTimeoutMs, PortDevices devices)
    : port_(port), readTimeoutMs_(readTimeoutMs), devices_(std::move(devices)) {}

bool InstrumentLink::OpenSerialPort() {
  // A second open of a port already held would fail and leave the old connection dangling.
  ClosePort();
  if (!port_.Open(DevicePath())) return false;
  port_.ApplyLineSettings(LineSettings{});
  return true;
}

void InstrumentLink::ClosePort() {
  if (port_.IsOpen()) port_.Close();
}

void InstrumentLink::SendFrequency(double megahertz) {
  const std::vector<std::uint8_t> frame = frames::SetFrequencyFrame(megahertz);
  if (port_.IsOpen()) port_.Write(frame.data(), frame.size());
}

bool InstrumentLink::AwaitReply() {
  using Clock = std::chrono::steady_clock;
  // The whole search shares one read time-out: a line that never stops sending other bytes cannot hold it longer.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
  for (;;) {
    receive_[0] = 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    ReadIntoBuffer(1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (frames::IsStartMarker(receive_[0])) return true;
    // Nothing within the time-out and a NUL byte look the same: byte 0 stays 0. A byte that is not a start marker
    // once the time-out has passed ends the search the same way.
    if (receive_[0] == 0 || Clock::now() >= deadline) return false;
  }
}

double InstrumentLink::ReadReplyLevel() {
  receive_[0] = 0;
  ReadIntoBuffer(5, readTimeoutMs_);
  for (std::size_t i = 0; i < 4; ++i) receive_[i] &= 0x7F;
  return sweep::numeric_rules::LevelFromValue(frames::ReplyValue(std::span<const std::uint8_t>(receive_)));
}

bool InstrumentLink::Connected() const { return port_.IsOpen(); }

int InstrumentLink::ReadTimeoutMs() const { return Connected() ? readTimeoutMs_ : 0; }

std::string InstrumentLink::LineName() const { return portName_; }

void InstrumentLink::ReadIntoBuffer(std::size_t count, int timeoutMs) {
  if (port_.IsOpen()) port_.Read(receive_.data(), count, timeoutMs);
}

}  // namespace instrument
