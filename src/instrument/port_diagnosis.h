// Why a serial device did not open and which serial ports the machine has, in plain words for the user.
#pragma once

#include <string>
#include <vector>

namespace instrument {

// A serial port of this machine as the system describes it.
struct SerialPortEntry {
  std::string device;       // "/dev/ttyUSB0"
  std::string description;  // "FT232R USB UART"; any of these three may be empty
  std::string manufacturer;
  std::string serialNumber;
  std::vector<std::string> stableNames;  // links under /dev/serial/by-id that name this device
};

enum class PortTrouble {
  Missing,       // no device at that path
  NoPermission,  // the device is there, but this user may not read and write it
  Held,          // another program has it open
  Other,         // none of these could be seen
};

struct PortDiagnosis {
  std::string device;
  PortTrouble trouble = PortTrouble::Other;
  std::string group;                 // NoPermission: the group that owns the device
  std::vector<std::string> holders;  // Held: "name (process N)" of each program that has the device open
};

// Looks at the device the way the user would: does it exist, may this user open it, which processes (by /proc)
// have it open.
PortDiagnosis DiagnosePort(const std::string& devicePath);

// The links in `byIdFolder` that lead to `devicePath`.
std::vector<std::string> StableNames(const std::string& devicePath,
                                     const std::string& byIdFolder = "/dev/serial/by-id");

// The reason in plain words with its remedy, one sentence a line.
std::string PortTroubleText(const PortDiagnosis& diagnosis);

// The ports present, one a line with what is known of it, and how to choose one.
std::string PortListText(const std::vector<SerialPortEntry>& ports);

}  // namespace instrument
