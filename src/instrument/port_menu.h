// The ports the window's Options menu lists below COM1 and COM2: which name each item chooses, and its text.
#pragma once

#include <string>
#include <vector>

#include "instrument/instrument_link.h"
#include "instrument/port_diagnosis.h"

namespace instrument {

struct PortMenuEntry {
  std::string portName;  // what choosing the item makes PortName, and the settings file's port= keeps
  std::string label;     // the name, then what is known of the device: "/dev/ttyUSB0 (FT232R USB UART, made by FTDI)"
};

// One item a port present, in the order given. An item chooses the port's first /dev/serial/by-id name, which stays
// the same when the adapter is replugged, or its device where it has none; when `portInUse` is the device or one of
// its names, the item chooses that name, so the port in use keeps the name it was chosen by. A device that a fixed
// name of `fixedNames` (COM1, COM2) stands for is left to that name's own item. A `portInUse` that is neither a fixed
// name nor one of the ports present (a device typed by hand, an adapter unplugged) comes first, so the port in use
// always has its item.
std::vector<PortMenuEntry> PortMenuEntries(const std::vector<SerialPortEntry>& ports, const PortDevices& fixedNames,
                                           const std::string& portInUse);

}  // namespace instrument
