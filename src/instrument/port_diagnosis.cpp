// Port diagnosis from the file system, the lock folder and /proc, and its texts.
#include "instrument/port_diagnosis.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace instrument {

namespace fs = std::filesystem;

namespace {

// The process's own name from /proc/<pid>/comm (at most 15 characters), without the line end; empty when unknown.
std::string ProcessName(const fs::path& processFolder) {
  std::ifstream comm(processFolder / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::string ProgramName(const std::string& name) { return name.empty() ? "a program" : name; }

// Programs other than this one and `exceptPid` with a descriptor on `device`; processes of other users are not
// visible unless this is root.
std::vector<std::string> ProcessesHolding(const fs::path& device, long exceptPid) {
  std::vector<std::string> holders;
  const std::string self = std::to_string(getpid());
  const std::string except = std::to_string(exceptPid);
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self || pid == except)
      continue;
    std::error_code fdError;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == device) {
        holders.push_back(ProgramName(ProcessName(process.path())) + " (process " + pid + ")");
        break;
      }
    }
  }
  return holders;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

// Whether `number` lies in a field of /proc/tty/drivers: "4", or a range "64-95".
bool InNumberField(unsigned number, const std::string& field) {
  unsigned first = 0;
  unsigned last = 0;
  const char* const end = field.data() + field.size();
  auto [next, error] = std::from_chars(field.data(), end, first);
  if (error != std::errc()) return false;
  last = first;
  if (next != end && *next == '-' && std::from_chars(next + 1, end, last).ec != std::errc()) return false;
  return first <= number && number <= last;
}

// Whether a character device is a terminal (a serial port, a pseudo-terminal, a console), from the kernel's table of
// terminal drivers, without opening it: an open raises a real port's modem lines, which resets some instruments.
// Without the table the device is taken to be one.
bool IsTerminalDevice(dev_t device) {
  std::ifstream drivers("/proc/tty/drivers");
  if (!drivers) return true;
  std::string line;
  while (std::getline(drivers, line)) {
    std::istringstream fields(line);
    std::string name, node, majors, minors;
    if ((fields >> name >> node >> majors >> minors) && InNumberField(major(device), majors) &&
        InNumberField(minor(device), minors))
      return true;
  }
  return false;
}

// What a path that is no serial device is instead; empty for a terminal device.
std::string NotSerialKind(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISREG(status.st_mode)) return "a file";
  if (S_ISFIFO(status.st_mode)) return "a pipe";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  if (S_ISBLK(status.st_mode)) return "a disk device";
  if (S_ISCHR(status.st_mode) && !IsTerminalDevice(status.st_rdev)) return "a device that is not a terminal";
  return "";
}

// The name of the lock file of a device, as QSerialPort and the UUCP convention make it: the path without "/dev/",
// every further "/" made "_" ("/dev/ttyUSB0" gives "LCK..ttyUSB0", "/dev/pts/3" gives "LCK..pts_3").
std::string LockFileName(const std::string& devicePath) {
  std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
  std::replace(name.begin(), name.end(), '/', '_');
  return "LCK.." + name;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// The lock file's owner: a process number as text (with its program's name on the next line in QSerialPort's),
// or, in the oldest form, as four binary bytes. A process number now used by a program of another name is not the
// owner's any more.
PortLock ReadLock(const fs::path& path) {
  PortLock lock;
  lock.path = path.string();
  struct stat status {};
  lock.othersFile = stat(lock.path.c_str(), &status) == 0 && geteuid() != 0 && status.st_uid != geteuid();
  std::ifstream file(path, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const bool binary = content.size() == 4 && content.find_first_not_of(" 0123456789\n") != std::string::npos;
  if (binary) {
    std::int32_t pid = 0;
    std::memcpy(&pid, content.data(), sizeof pid);
    lock.pid = pid;
  } else {
    std::istringstream lines(content);
    std::string pidLine;
    std::getline(lines, pidLine);
    pidLine = Trimmed(pidLine);
    if (std::from_chars(pidLine.data(), pidLine.data() + pidLine.size(), lock.pid).ec != std::errc()) lock.pid = 0;
    std::getline(lines, lock.program);
    lock.program = Trimmed(lock.program);
  }
  if (lock.pid <= 0) {
    lock.pid = 0;
    return lock;
  }
  lock.running = kill(static_cast<pid_t>(lock.pid), 0) == 0 || errno == EPERM;
  if (!lock.running) return lock;
  const std::string runningName = ProcessName(fs::path("/proc") / std::to_string(lock.pid));
  if (lock.program.empty()) {
    lock.program = runningName;
  } else if (!runningName.empty() && lock.program.substr(0, runningName.size()) != runningName) {
    lock.running = false;
  }
  return lock;
}

// The first lock file in `lockFolders` under the device's name as given or as its real path (a /dev/serial/by-id
// link is locked by other programs under the name of the device it leads to).
std::optional<PortLock> FindLock(const std::string& devicePath, const std::vector<std::string>& lockFolders) {
  std::vector<std::string> names{LockFileName(devicePath)};
  std::error_code error;
  const fs::path real = fs::canonical(devicePath, error);
  if (!error && LockFileName(real.string()) != names.front()) names.push_back(LockFileName(real.string()));
  for (const std::string& folder : lockFolders) {
    // /var/lock leads to /run/lock: the lock file is named by its real folder.
    const fs::path realFolder = fs::canonical(folder, error);
    if (error) continue;
    for (const std::string& name : names) {
      if (fs::is_regular_file(realFolder / name, error)) return ReadLock(realFolder / name);
    }
  }
  return std::nullopt;
}

// "minicom (process 1234)", with `more` inside the brackets after the number.
std::string Owner(const PortLock& lock, const std::string& more = "") {
  return ProgramName(lock.program) + " (process " + std::to_string(lock.pid) + more + ")";
}

}  // namespace

PortDiagnosis DiagnosePort(const std::string& devicePath, const std::vector<std::string>& lockFolders) {
  PortDiagnosis diagnosis;
  diagnosis.device = devicePath;
  struct stat status {};
  if (stat(devicePath.c_str(), &status) != 0) {
    diagnosis.trouble = (errno == ENOENT || errno == ENOTDIR) ? PortTrouble::Missing : PortTrouble::Other;
    return diagnosis;
  }
  diagnosis.kind = NotSerialKind(status);
  if (!diagnosis.kind.empty()) {
    diagnosis.trouble = PortTrouble::NotSerial;
    return diagnosis;
  }
  if (access(devicePath.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
    diagnosis.trouble = PortTrouble::NoPermission;
    const group* owner = getgrgid(status.st_gid);
    // Serial adapters belong to "dialout"; a device owned by root alone takes the same remedy.
    diagnosis.group = owner && status.st_gid != 0 ? owner->gr_name : "dialout";
    return diagnosis;
  }
  // A lock file whose owner is gone keeps the port from opening whoever else has the device open: it is the reason.
  diagnosis.lock = FindLock(devicePath, lockFolders);
  if (diagnosis.lock && !diagnosis.lock->running) {
    diagnosis.trouble = PortTrouble::StaleLock;
    return diagnosis;
  }
  std::error_code error;
  const fs::path device = fs::canonical(devicePath, error);
  diagnosis.holders = ProcessesHolding(error ? fs::path(devicePath) : device, diagnosis.lock ? diagnosis.lock->pid : 0);
  if (diagnosis.lock)
    diagnosis.holders.insert(diagnosis.holders.begin(), Owner(*diagnosis.lock, ", lock file " + diagnosis.lock->path));
  if (!diagnosis.holders.empty()) diagnosis.trouble = PortTrouble::Held;
  return diagnosis;
}

std::vector<std::string> StableNames(const std::string& devicePath, const std::string& byIdFolder) {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path device = fs::canonical(devicePath, error);
  if (error) return names;
  for (const fs::directory_entry& link : fs::directory_iterator(byIdFolder, error)) {
    std::error_code linkError;
    if (fs::canonical(link.path(), linkError) == device && !linkError) names.push_back(link.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string PortTroubleText(const PortDiagnosis& diagnosis) {
  std::string text = "Device tried: " + diagnosis.device + "\n";
  switch (diagnosis.trouble) {
    case PortTrouble::Missing:
      text += "Reason: no such device. The adapter may be unplugged, or the port has another name here.\n";
      break;
    case PortTrouble::NotSerial:
      text += "Reason: not a serial device: this is " + diagnosis.kind +
              ". The instrument's port is a terminal device such as /dev/ttyUSB0.\n";
      break;
    case PortTrouble::NoPermission:
      text += "Reason: permission denied. Serial devices may be used by the members of the group \"" + diagnosis.group +
              "\". Join it with\n  sudo usermod -aG " + diagnosis.group + " $USER\nthen log out and in again.\n";
      break;
    case PortTrouble::StaleLock: {
      const PortLock& lock = *diagnosis.lock;
      text += "Reason: the port is locked by a stale lock file, " + lock.path + ", left by " +
              (lock.pid == 0 ? std::string("a program it does not name") : Owner(lock) + ", which no longer runs") +
              ". Remove it with\n  " + (lock.othersFile ? "sudo " : "") + "rm " + lock.path +
              "\nthen open the port again.\n";
      break;
    }
    case PortTrouble::Held:
      text += "Reason: the port is held by another program: " + Joined(diagnosis.holders, ", ") +
              ". End that program or choose another port.\n";
      break;
    case PortTrouble::Other:
      text += "Reason: the system refused to open it; a program of another user may hold it.\n";
      break;
  }
  return text;
}

std::string PortListText(const std::vector<SerialPortEntry>& ports, const PortAdvice& advice) {
  std::string text = ports.empty() ? "Serial ports on this machine: none found.\n" : "Serial ports on this machine:\n";
  for (const SerialPortEntry& port : ports) {
    std::vector<std::string> known;
    if (!port.description.empty()) known.push_back(port.description);
    if (!port.manufacturer.empty()) known.push_back("made by " + port.manufacturer);
    if (!port.serialNumber.empty()) known.push_back("serial number " + port.serialNumber);
    text += "  " + port.device + (known.empty() ? "" : "  " + Joined(known, ", ")) + "\n";
    for (const std::string& name : port.stableNames) text += "    also " + name + " (stays the same when replugged)\n";
  }
  // The window writes the settings file as it ends, so an edit made while it runs would be lost.
  const std::string file = "set port= in the [Settings] section of " + advice.settingsPath;
  const std::string closed = " while the Quenrik window is closed (it writes that file as it ends).\n";
  if (advice.frontEnd == PortAdvice::FrontEnd::Window) {
    text += "Choose it in the Options menu, or " + file + ", e.g. port=/dev/ttyUSB0," + closed;
  } else {
    text += "Choose it with --port, e.g. --port /dev/ttyUSB0, or " + file + closed;
  }
  return text;
}

}  // namespace instrument
