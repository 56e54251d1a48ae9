// QSerialPortInfo's port list turned into the core's entries, and the detail text built from it.
#include "instrument/qt_port_list.h"

#include <QSerialPortInfo>

#include <utility>

#include "storage/qt_settings_location.h"

namespace instrument {

namespace {

PortAdvice ConsoleAdvice() { return {PortAdvice::FrontEnd::Console, storage::SettingsFilePath()}; }

}  // namespace

std::vector<SerialPortEntry> SerialPortsPresent() {
  std::vector<SerialPortEntry> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    SerialPortEntry entry{info.systemLocation().toStdString(),
                          info.description().toStdString(),
                          info.manufacturer().toStdString(),
                          info.serialNumber().toStdString(),
                          {}};
    entry.stableNames = StableNames(entry.device);
    ports.push_back(std::move(entry));
  }
  return ports;
}

PortTroubleDetail CantOpenPortDetailFor(PortAdvice advice, PortLister listPorts) {
  return [advice = std::move(advice), listPorts = std::move(listPorts)](const std::string& portName) {
    return PortTroubleText(DiagnosePort(DevicePathForPort(portName))) + PortListText(listPorts(), advice);
  };
}

std::string CantOpenPortDetail(const std::string& portName) { return CantOpenPortDetailFor(ConsoleAdvice())(portName); }

std::string PortListText(const std::vector<SerialPortEntry>& ports) { return PortListText(ports, ConsoleAdvice()); }

}  // namespace instrument
