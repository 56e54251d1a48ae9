// Port diagnosis from the file system and /proc, and its texts.
#include "instrument/port_diagnosis.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <system_error>

namespace instrument {

namespace fs = std::filesystem;

namespace {

// The process's own name from /proc/<pid>/comm, without the line end.
std::string ProcessName(const fs::path& processFolder) {
  std::ifstream comm(processFolder / "comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "a program" : name;
}

// Programs other than this one with a descriptor on `device`; processes of other users are not visible unless
// this is root.
std::vector<std::string> ProcessesHolding(const fs::path& device) {
  std::vector<std::string> holders;
  const std::string self = std::to_string(getpid());
  std::error_code error;
  for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    std::error_code fdError;
    for (const fs::directory_entry& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == device) {
        holders.push_back(ProcessName(process.path()) + " (process " + pid + ")");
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

}  // namespace

PortDiagnosis DiagnosePort(const std::string& devicePath) {
  PortDiagnosis diagnosis;
  diagnosis.device = devicePath;
  struct stat status {};
  if (stat(devicePath.c_str(), &status) != 0) {
    diagnosis.trouble = (errno == ENOENT || errno == ENOTDIR) ? PortTrouble::Missing : PortTrouble::Other;
    return diagnosis;
  }
  if (access(devicePath.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
    diagnosis.trouble = PortTrouble::NoPermission;
    const group* owner = getgrgid(status.st_gid);
    // Serial adapters belong to "dialout"; a device owned by root alone takes the same remedy.
    diagnosis.group = owner && status.st_gid != 0 ? owner->gr_name : "dialout";
    return diagnosis;
  }
  std::error_code error;
  const fs::path device = fs::canonical(devicePath, error);
  diagnosis.holders = ProcessesHolding(error ? fs::path(devicePath) : device);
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
    case PortTrouble::NoPermission:
      text += "Reason: permission denied. Serial devices may be used by the members of the group \"" + diagnosis.group +
              "\". Join it with\n  sudo usermod -aG " + diagnosis.group + " $USER\nthen log out and in again.\n";
      break;
    case PortTrouble::Held:
      text += "Reason: the port is held by another program: " + Joined(diagnosis.holders, ", ") +
              ". End that program or choose another port.\n";
      break;
    case PortTrouble::Other:
      text += "Reason: the system refused to open it; it may be held by a program of another user, or not be a "
              "serial device.\n";
      break;
  }
  return text;
}

std::string PortListText(const std::vector<SerialPortEntry>& ports) {
  std::string text = ports.empty() ? "Serial ports on this machine: none found.\n" : "Serial ports on this machine:\n";
  for (const SerialPortEntry& port : ports) {
    std::vector<std::string> known;
    if (!port.description.empty()) known.push_back(port.description);
    if (!port.manufacturer.empty()) known.push_back("made by " + port.manufacturer);
    if (!port.serialNumber.empty()) known.push_back("serial number " + port.serialNumber);
    text += "  " + port.device + (known.empty() ? "" : "  " + Joined(known, ", ")) + "\n";
    for (const std::string& name : port.stableNames) text += "    also " + name + " (stays the same when replugged)\n";
  }
  text += "Choose one with the port= key in the [Settings] section of quenrik.ini, e.g. port=/dev/ttyUSB0 "
          "(quenrik-sweep also takes --port).\n";
  return text;
}

}  // namespace instrument
