// The serial connection to the instrument: opening the port by name, one frame out and one level reply in per point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "instrument/serial_port.h"
#include "sweep/measuring_instrument.h"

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

  explicit InstrumentLink(SerialPort& port, int readTimeoutMs = kReadTimeoutMs,
                          PortDevices devices = SystemPortDevices());

  // The port as the user named it: "COM1", "COM2" or a device path. Takes effect at the next open.
  const std::string& PortName() const { return portName_; }
  void SetPortName(std::string portName) { portName_ = std::move(portName); }
  // The device PortName stands for.
  std::string DevicePath() const { return DevicePathForPort(portName_, devices_); }

  // Opens and configures the device of PortName, closing an open connection first. False when it did not open: the
  // link is then without a connection, on which every read times out at once.
  bool OpenSerialPort();
  // Closes the connection; no effect when none is open.
  void ClosePort();

  void SendFrequency(double megahertz) override;
  // Searches for the start marker for at most the read time-out in all.
  bool AwaitReply() override;
  // Reads the five reply bytes (waiting at most the read time-out) and parses the level.
  double ReadReplyLevel() override;
  bool Connected() const override;
  // The read time-out the link was made with while it is connected, 0 without a connection.
  int ReadTimeoutMs() const override;
  // PortName, as the status panel and the Options menu show it to the user.
  std::string LineName() const override;

 private:
  // Reads up to `count` bytes into the start of the receive buffer, waiting at most `timeoutMs`; without
  // connection nothing comes, at once.
  void ReadIntoBuffer(std::size_t count, int timeoutMs);

  SerialPort& port_;
  int readTimeoutMs_;
  PortDevices devices_;
  std::string portName_ = "COM1";
  // Bytes 0 to 4 take the reply, byte 5 stays 0. It lives as long as the link: a short read parses what
  // earlier replies left in the bytes it did not fill.
  std::array<std::uint8_t, 6> receive_{};
};

}  // namespace instrument
