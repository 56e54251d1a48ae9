// The Options menu's port items: the name each chooses, its text, the ports left to COM1 and COM2, the port in use.
#include "instrument/port_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

const std::string kById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

// The ports of a machine with two serial lines behind COM1 and COM2, an adapter with a stable name and one without.
const std::vector<instrument::SerialPortEntry> kPorts{
    {"/dev/ttyS0", "", "", "", {}},
    {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A50285BI", {kById, kById + "-second"}},
    {"/dev/ttyACM0", "", "Arduino", "", {}},
    {"/dev/ttyS1", "", "", "", {}},
};
const instrument::PortDevices kFixed{{"COM1", "/dev/ttyS0"}, {"COM2", "/dev/ttyS1"}};

Items Shown(const std::string& portInUse) {
  Items items;
  for (const auto& entry : instrument::PortMenuEntries(kPorts, kFixed, portInUse))
    items.emplace_back(entry.portName, entry.label);
  return items;
}

}  // namespace

TEST(PortMenu, ListsEachPortByItsStableNameAndKeepsTheNameInUse) {
  const Items byStableName{{kById, kById + " (/dev/ttyUSB0, FT232R USB UART, made by FTDI)"},
                           {"/dev/ttyACM0", "/dev/ttyACM0 (made by Arduino)"}};
  // COM1 and COM2 have items of their own; their devices are not listed again.
  EXPECT_EQ(Shown("COM1"), byStableName);
  EXPECT_EQ(Shown(kById), byStableName);
  // The adapter chosen by its device, or by its second stable name, keeps that name: port= stays as the user chose.
  EXPECT_EQ(Shown("/dev/ttyUSB0"), (Items{{"/dev/ttyUSB0", "/dev/ttyUSB0 (FT232R USB UART, made by FTDI)"},
                                          {"/dev/ttyACM0", "/dev/ttyACM0 (made by Arduino)"}}));
  EXPECT_EQ(Shown(kById + "-second").front().first, kById + "-second");
}

TEST(PortMenu, APortInUseThatIsNotListedComesFirst) {
  // A pseudo-terminal typed by hand, an adapter unplugged, a fixed device named by its path.
  for (const std::string& portInUse :
       {std::string("/dev/pts/3"), std::string("/dev/ttyUSB7"), std::string("/dev/ttyS1")}) {
    const Items items = Shown(portInUse);
    ASSERT_EQ(items.size(), 3u) << portInUse;
    EXPECT_EQ(items[0], std::make_pair(portInUse, portInUse));
    EXPECT_EQ(items[1].first, kById);
  }
  EXPECT_TRUE(instrument::PortMenuEntries({}, kFixed, "COM2").empty());
}
