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

InstrumentLink::InstrumentLink(SerialPort& port, sweep::SweepState& state, sweep::SweepView& view, int readTimeoutMs,
                               PortDevices devices, PortTroubleDetail troubleDetail)
    : port_(port),
      state_(state),
      view_(view),
      readTimeoutMs_(readTimeoutMs),
      devices_(std::move(devices)),
      troubleDetail_(std::move(troubleDetail)) {}

void InstrumentLink::OpenSerialPort() {
  // A second open of a port already held would fail and leave the old connection dangling.
  ClosePort();
  const std::string device = DevicePathForPort(PortName, devices_);
  if (!port_.Open(device)) {
    // Looked at at once, while the program that holds the device still has it.
    view_.ShowMessageBox("Can't open serial port", "Error", sweep::MessageStyle::Error,
                         troubleDetail_ ? troubleDetail_(device) : std::string());
    return;
  }
  port_.ApplyLineSettings(LineSettings{});
}

void InstrumentLink::COM11Click() { ChoosePort("COM1"); }

void InstrumentLink::COM21Click() { ChoosePort("COM2"); }

void InstrumentLink::ChoosePort(const std::string& portName) {
  ClosePort();
  PortName = portName;
  view_.SetStatusText(1, PortName);
  OpenSerialPort();
}

void InstrumentLink::ClosePort() {
  if (port_.IsOpen()) port_.Close();
}

void InstrumentLink::SendFrequency(double megahertz) {
  const std::vector<std::uint8_t> frame = frames::SetFrequencyFrame(megahertz);
  if (port_.IsOpen()) port_.Write(frame.data(), frame.size());
}

double InstrumentLink::ReadLevel() {
  using Clock = std::chrono::steady_clock;
  // The whole search shares one read time-out: a line that never stops sending other bytes cannot hold it longer.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
  state_.TimedOut = false;
  do {
    receive_[0] = 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    ReadIntoBuffer(1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    // Nothing within the time-out and a NUL byte look the same: byte 0 stays 0. A byte that is not a start marker
    // once the time-out has passed ends the search the same way.
    const bool searchOver = receive_[0] == 0 || (!frames::IsStartMarker(receive_[0]) && Clock::now() >= deadline);
    if (searchOver) {
      state_.TimedOut = true;
      // A Stop or close the user made during this point is taken now: inside the box's own loop the main window
      // is blocked and the click would be thrown away.
      view_.ProcessPendingEvents();
      view_.ShowMessageBox("Time out", "ERROR", sweep::MessageStyle::Warning);
    }
  } while (!frames::IsStartMarker(receive_[0]) && !state_.TimedOut);

  receive_[0] = 0;
  ReadIntoBuffer(5, readTimeoutMs_);
  for (std::size_t i = 0; i < 4; ++i) receive_[i] &= 0x7F;
  return sweep::numeric_rules::LevelFromValue(frames::ReplyValue(std::span<const std::uint8_t>(receive_)));
}

bool InstrumentLink::Connected() const { return port_.IsOpen(); }

std::string InstrumentLink::LineName() const { return PortName; }

void InstrumentLink::ReadIntoBuffer(std::size_t count, int timeoutMs) {
  if (port_.IsOpen()) port_.Read(receive_.data(), count, timeoutMs);
}

}  // namespace instrument
