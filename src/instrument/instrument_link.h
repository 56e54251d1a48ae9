// The serial connection to the instrument: opening the port by name, one frame out and one level reply in per point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "instrument/serial_port.h"
#include "sweep/measuring_instrument.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_view.h"

namespace instrument {

// The devices the port names of the Options menu stand for.
using PortDevices = std::map<std::string, std::string>;
// The program's own: "COM1" and "COM2" are the first two serial ports of the machine.
PortDevices SystemPortDevices();
// The device a port name stands for: a name `devices` holds maps to its device, any other name is a path.
std::string DevicePathForPort(const std::string& portName, const PortDevices& devices = SystemPortDevices());
// The detail shown with "Can't open serial port" for the device that did not open; none when empty.
using PortTroubleDetail = std::function<std::string(const std::string& devicePath)>;

class InstrumentLink : public sweep::MeasuringInstrument {
 public:
  static constexpr int kReadTimeoutMs = 10000;

  InstrumentLink(SerialPort& port, sweep::SweepState& state, sweep::SweepView& view, int readTimeoutMs = kReadTimeoutMs,
                 PortDevices devices = SystemPortDevices(), PortTroubleDetail troubleDetail = {});

  // Opens and configures the port PortName names; a failure shows "Can't open serial port" with the trouble
  // detail of its device and leaves the link without a connection, on which every read times out at once.
  void OpenSerialPort();
  // Options > COM1 and Options > COM2.
  void COM11Click();
  void COM21Click();
  // What both menu items do for their port: close, take the name, show it in status panel 1, open.
  void ChoosePort(const std::string& portName);
  // Closes the connection; no effect when none is open.
  void ClosePort();

  void SendFrequency(double megahertz) override;
  // Searches for the start marker for at most the read time-out in all, then reads the five reply bytes.
  double ReadLevel() override;
  bool Connected() const override;
  // PortName, as the status panel and the Options menu show it to the user.
  std::string LineName() const override;

  std::string PortName = "COM1";

 private:
  // Reads up to `count` bytes into the start of the receive buffer, waiting at most `timeoutMs`; without
  // connection nothing comes, at once.
  void ReadIntoBuffer(std::size_t count, int timeoutMs);

  SerialPort& port_;
  sweep::SweepState& state_;
  sweep::SweepView& view_;
  int readTimeoutMs_;
  PortDevices devices_;
  PortTroubleDetail troubleDetail_;
  // Bytes 0 to 4 take the reply, byte 5 stays 0. It lives as long as the link: a short read parses what
  // earlier replies left in the bytes it did not fill.
  std::array<std::uint8_t, 6> receive_{};
};

}  // namespace instrument
