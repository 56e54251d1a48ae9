// "Can't open serial port" with its reason, on the simulator's pseudo-terminals: a missing device, a device this
// user may not open, and a device another program holds; and --list-ports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "privileges.h"
#include "simulator_process.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

using namespace std::chrono_literals;

enum class Trouble { Missing, NoPermission, Held };

struct TroubleRow {
  const char* name;
  Trouble trouble;
  std::vector<std::string> reasonLines;  // expected from the third line of standard error on, each a line's start
};

void PrintTo(const TroubleRow& row, std::ostream* out) { *out << row.name; }

class PortTrouble : public ::testing::TestWithParam<TroubleRow> {};

TEST_P(PortTrouble, NamesTheDeviceTheReasonAndTheRemedy) {
  const TroubleRow& row = GetParam();
  if (row.trouble == Trouble::NoPermission && geteuid() != 0) {
    GTEST_SKIP() << "the simulator's device belongs to this user; only root can start a user without rights";
  }
  TempFolder config;
  // Readable by the user without rights, so that only the device refuses it.
  std::filesystem::permissions(config.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
  const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", config.Path()}, {"HOME", config.Path()}};
  SimulatorProcess sim({"--model", "echo"});
  std::unique_ptr<ChildProcess> holder;
  if (row.trouble == Trouble::Held) {
    holder = std::make_unique<ChildProcess>(
        QUENRIK_SWEEP, std::vector<std::string>{"--port", sim.DevicePath(), "--sweeps", "1000000"}, environment);
    ASSERT_TRUE(holder->WaitForLines(1, 5s)) << "the holding console measured nothing";
  }
  const std::string device = row.trouble == Trouble::Missing ? config.File("ttyUSB9") : sim.DevicePath();
  ChildProcess console(
      QUENRIK_SWEEP, {"--port", device, "--timeout", "500"}, environment,
      row.trouble == Trouble::NoPermission ? std::function<bool()>(BecomeNobody) : std::function<bool()>());
  EXPECT_EQ(console.WaitForExit(10s), 1);
  const std::vector<std::string> err = console.ErrTexts();
  ASSERT_GE(err.size(), 2 + row.reasonLines.size() + 2) << testing::PrintToString(err);
  EXPECT_EQ(err[0], "Can't open serial port");
  EXPECT_EQ(err[1], "Device tried: " + device);
  for (std::size_t i = 0; i < row.reasonLines.size(); ++i) {
    EXPECT_EQ(err[2 + i].rfind(row.reasonLines[i], 0), 0u) << testing::PrintToString(err);
  }
  // The simulator keeps its own end's device open too: the holder is named among the programs.
  if (row.trouble == Trouble::Held) {
    EXPECT_NE(err[2].find("quenrik-sweep (process "), std::string::npos) << err[2];
  }
  // Then the ports present and how to choose one.
  EXPECT_EQ(err[2 + row.reasonLines.size()].rfind("Serial ports on this machine:", 0), 0u);
  EXPECT_EQ(err.back().rfind("Choose one with the port= key", 0), 0u) << err.back();
  EXPECT_TRUE(console.OutTexts().empty());
  if (holder) {
    holder->Interrupt();
    EXPECT_EQ(holder->WaitForExit(5s), 130);
  }
}

// The group named is the device's own ("tty" for a pseudo-terminal on most systems, "dialout" for a USB adapter).
INSTANTIATE_TEST_SUITE_P(
    Reasons, PortTrouble,
    ::testing::Values(TroubleRow{"missing", Trouble::Missing, {"Reason: no such device."}},
                      TroubleRow{"no_permission",
                                 Trouble::NoPermission,
                                 {"Reason: permission denied. Serial devices may be used by the members of the group ",
                                  "  sudo usermod -aG ", "then log out and in again."}},
                      TroubleRow{"held", Trouble::Held, {"Reason: the port is held by another program: "}}),
    [](const ::testing::TestParamInfo<TroubleRow>& info) { return std::string(info.param.name); });

TEST(ListPorts, ListsThePortsAndHowToChooseOne) {
  TempFolder config;
  const ProcessResult result = RunProgram(
      QUENRIK_SWEEP, {"--list-ports"}, {.environment = {{"XDG_CONFIG_HOME", config.Path()}, {"HOME", config.Path()}}},
      10s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Serial ports on this machine:", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\nChoose one with the port= key"), std::string::npos) << result.out;
}

}  // namespace
