// QSerialPortInfo's port list turned into the core's entries, and the detail text built from it.
#include "instrument/qt_port_list.h"

#include <QSerialPortInfo>

#include "instrument/instrument_link.h"

namespace instrument {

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

std::string CantOpenPortDetail(const std::string& portName) {
  return PortTroubleText(DiagnosePort(DevicePathForPort(portName))) + PortListText(SerialPortsPresent());
}

}  // namespace instrument
