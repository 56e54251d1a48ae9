// The serial ports of this machine from QSerialPortInfo, and the detail text of a port that did not open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "instrument/instrument_link.h"
#include "instrument/port_diagnosis.h"

namespace instrument {

// Every serial port QSerialPortInfo finds, with its /dev/serial/by-id names.
std::vector<SerialPortEntry> SerialPortsPresent();
// Where a front end takes the ports present from: SerialPortsPresent, or in a test ports of its own.
using PortLister = std::function<std::vector<SerialPortEntry>()>;

// The detail for "Can't open serial port" in a front end: the device tried (a port name as the settings hold it, or
// the device path itself), the reason and its remedy, the ports `listPorts` gives and how to choose one there.
PortTroubleDetail CantOpenPortDetailFor(PortAdvice advice, PortLister listPorts = SerialPortsPresent);

// quenrik-sweep's detail and port list: the advice names --port and the settings file storage::SettingsFilePath().
std::string CantOpenPortDetail(const std::string& portName);
std::string PortListText(const std::vector<SerialPortEntry>& ports);

}  // namespace instrument
