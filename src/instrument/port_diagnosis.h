// Why a serial device did not open and which serial ports the machine has, in plain words for the user.
#pragma once

#include <optional>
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
  NotSerial,     // a folder, a file or a device that is not a terminal
  NoPermission,  // the device is there, but this user may not read and write it
  StaleLock,     // a lock file names a process that no longer runs
  Held,          // another program has it open, or its lock file
  Other,         // none of these could be seen
};

// A lock file "LCK..<name>" that serial programs (and QSerialPort) leave in the lock folder while they use a port:
// the owner's process number as text on the first line, QSerialPort's with the program's name on the second.
struct PortLock {
  std::string path;     // "/run/lock/LCK..ttyUSB0"
  long pid = 0;         // 0 when the file names no process
  std::string program;  // the owner's name, from the file or the running process; may be empty
  bool running = false;
  bool othersFile = false;  // it belongs to another user: removing it takes sudo
};

struct PortDiagnosis {
  std::string device;
  PortTrouble trouble = PortTrouble::Other;
  std::string kind;                  // NotSerial: what the path is instead ("a folder", "a file", ...)
  std::string group;                 // NoPermission: the group that owns the device
  std::optional<PortLock> lock;      // StaleLock, and Held when a running program's lock file was found
  std::vector<std::string> holders;  // Held: "name (process N)" of each program that has the device open
};

// Looks at the device the way the user would: does it exist, is it a terminal device, may this user open it, does a
// lock file in `lockFolders` name it, which processes (by /proc) have it open. The lock folders are those serial
// programs use; QSerialPort writes to /var/lock, which leads to /run/lock on Debian.
PortDiagnosis DiagnosePort(const std::string& devicePath,
                           const std::vector<std::string>& lockFolders = {"/var/lock", "/run/lock"});

// The links in `byIdFolder` that lead to `devicePath`.
std::vector<std::string> StableNames(const std::string& devicePath,
                                     const std::string& byIdFolder = "/dev/serial/by-id");

// The reason in plain words with its remedy, one sentence a line.
std::string PortTroubleText(const PortDiagnosis& diagnosis);

// Where the user of a front end chooses the port, for the advice under the port list: the window's Options menu or
// quenrik-sweep's --port, then the settings file by its full path.
struct PortAdvice {
  enum class FrontEnd { Window, Console };
  FrontEnd frontEnd = FrontEnd::Window;
  std::string settingsPath;  // "/home/ann/.config/quenrik.ini"
};

// The ports present, one a line with what is known of it, and how to choose one.
std::string PortListText(const std::vector<SerialPortEntry>& ports, const PortAdvice& advice);

}  // namespace instrument
