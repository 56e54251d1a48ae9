// The serial ports of this machine from QSerialPortInfo, and the detail text of a port that did not open.
#pragma once

#include <string>
#include <vector>

#include "instrument/port_diagnosis.h"

namespace instrument {

// Every serial port QSerialPortInfo finds, with its /dev/serial/by-id names.
std::vector<SerialPortEntry> SerialPortsPresent();

// The detail for "Can't open serial port": the device tried for `portName` (a port name as the settings hold it,
// or the device path itself), the reason and its remedy, the ports present and how to choose one.
std::string CantOpenPortDetail(const std::string& portName);

}  // namespace instrument
