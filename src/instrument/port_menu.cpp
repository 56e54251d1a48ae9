// The Options menu's port items from the ports present, the fixed names and the port in use.
#include "instrument/port_menu.h"

#include <algorithm>

namespace instrument {

namespace {

// Where the label names the device beside the name chosen, and what the system knows of it.
std::string Label(const std::string& portName, const SerialPortEntry& port) {
  std::vector<std::string> known;
  if (portName != port.device) known.push_back(port.device);
  if (!port.description.empty()) known.push_back(port.description);
  if (!port.manufacturer.empty()) known.push_back("made by " + port.manufacturer);
  if (known.empty()) return portName;
  std::string label = portName + " (";
  for (std::size_t i = 0; i < known.size(); ++i) label += (i == 0 ? "" : ", ") + known[i];
  return label + ")";
}

}  // namespace

std::vector<PortMenuEntry> PortMenuEntries(const std::vector<SerialPortEntry>& ports, const PortDevices& fixedNames,
                                           const std::string& portInUse) {
  std::vector<PortMenuEntry> entries;
  bool inUseListed = fixedNames.contains(portInUse);
  for (const SerialPortEntry& port : ports) {
    const bool fixed = std::any_of(fixedNames.begin(), fixedNames.end(),
                                   [&](const auto& name) { return name.second == port.device; });
    if (fixed) continue;
    const bool inUse = portInUse == port.device ||
                       std::find(port.stableNames.begin(), port.stableNames.end(), portInUse) != port.stableNames.end();
    const std::string name = inUse ? portInUse : port.stableNames.empty() ? port.device : port.stableNames.front();
    inUseListed = inUseListed || inUse;
    entries.push_back({name, Label(name, port)});
  }
  if (!inUseListed && !portInUse.empty()) entries.insert(entries.begin(), {portInUse, portInUse});
  return entries;
}

}  // namespace instrument
