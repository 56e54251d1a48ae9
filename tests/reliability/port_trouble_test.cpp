// "Can't open serial port" with its reason, on the simulator's pseudo-terminals: a missing device, a folder and a
// device that are no serial port, a device this user may not open, a device another program holds or has locked, a
// lock file left by a program that is gone; and --list-ports.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "privileges.h"
#include "simulator_process.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

enum class Trouble { Missing, Folder, NotATerminal, NoPermission, Held, Locked, StaleLock };

struct TroubleRow {
  const char* name;
  Trouble trouble;
  std::vector<std::string> reasonLines;  // expected from the third line of standard error on, each a line's start
};

void PrintTo(const TroubleRow& row, std::ostream* out) { *out << row.name; }

// The lock file of a device in the lock folder QSerialPort uses (/var/lock, which is /run/lock on Debian), as
// QSerialPort names it; removed with this.
class LockFile {
 public:
  explicit LockFile(const std::string& device) {
    std::string name = device.substr(5);  // "pts/3"
    for (char& c : name) c = c == '/' ? '_' : c;
    path_ = (fs::canonical("/var/lock") / ("LCK.." + name)).string();
  }
  ~LockFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class PortTrouble : public ::testing::TestWithParam<TroubleRow> {};

TEST_P(PortTrouble, NamesTheDeviceTheReasonAndTheRemedy) {
  const TroubleRow& row = GetParam();
  // "nobody" meets the device's permission bits, and cannot remove root's lock file from the sticky lock folder.
  const bool asNobody = row.trouble == Trouble::NoPermission || row.trouble == Trouble::StaleLock;
  if (asNobody && geteuid() != 0) {
    GTEST_SKIP() << "the simulator's device and the lock file belong to this user; only root can start a user "
                    "without rights";
  }
  const bool locks = row.trouble == Trouble::Locked || row.trouble == Trouble::StaleLock;
  if (locks && access("/var/lock", W_OK) != 0) GTEST_SKIP() << "this user may not write lock files in /var/lock";
  TempFolder config;
  // Readable by the user without rights, so that only the device refuses it.
  fs::permissions(config.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::string program = QUENRIK_SWEEP;
  if (asNobody) {
    fs::create_directory(config.File("bin"));
    const std::optional<std::string> copy = CopyForAnyUser(QUENRIK_SWEEP, config.File("bin"));
    if (!copy) GTEST_SKIP() << "no folder open to other users for a copy of quenrik-sweep: " << config.Path();
    program = *copy;
  }
  const std::map<std::string, std::string> environment{{"XDG_CONFIG_HOME", config.Path()}, {"HOME", config.Path()}};
  SimulatorProcess sim({"--model", "echo"});
  std::unique_ptr<ChildProcess> holder;
  if (row.trouble == Trouble::Held) {
    holder = std::make_unique<ChildProcess>(
        QUENRIK_SWEEP, std::vector<std::string>{"--port", sim.DevicePath(), "--sweeps", "1000000"}, environment);
    ASSERT_TRUE(holder->WaitForLines(1, 5s)) << "the holding console measured nothing";
  }
  // A lock file as QSerialPort writes it (process number, then program name): this test's own, a program that runs
  // but has not opened the device, or that of a program that is gone.
  std::unique_ptr<LockFile> lock;
  std::string lockOwner;
  if (locks) {
    lock = std::make_unique<LockFile>(sim.DevicePath());
    const long pid = row.trouble == Trouble::Locked ? getpid() : ProcessNumberOfNoProcess();
    const std::string program = row.trouble == Trouble::Locked ? fs::read_symlink("/proc/self/exe").filename().string()
                                                               : "minicom";
    WriteWholeFile(lock->Path(), std::to_string(pid) + "\n" + program + "\n");
    lockOwner = program + " (process " + std::to_string(pid);
  }
  // Only the lock file keeps "nobody" out.
  if (row.trouble == Trouble::StaleLock) fs::permissions(sim.DevicePath(), fs::perms(0666));
  std::string device = sim.DevicePath();
  if (row.trouble == Trouble::Missing) device = config.File("ttyUSB9");
  if (row.trouble == Trouble::Folder) device = config.Path().string();
  if (row.trouble == Trouble::NotATerminal) device = "/dev/null";
  ChildProcess console(program, {"--port", device, "--timeout", "500"}, environment,
                       asNobody ? std::function<bool()>(BecomeNobody) : std::function<bool()>());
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
  // The lock file is named, with its owner; a stale one with the command that removes it (root's, hence sudo).
  if (row.trouble == Trouble::Locked) {
    EXPECT_NE(err[2].find(": " + lockOwner + ", lock file " + lock->Path() + ")"), std::string::npos) << err[2];
  }
  if (row.trouble == Trouble::StaleLock) {
    EXPECT_EQ(err[2], "Reason: the port is locked by a stale lock file, " + lock->Path() + ", left by " + lockOwner +
                          "), which no longer runs. Remove it with");
    EXPECT_EQ(err[3], "  sudo rm " + lock->Path());
  }
  // Then the ports present and how to choose one: with --port, or in the settings file named by its path.
  EXPECT_EQ(err[2 + row.reasonLines.size()].rfind("Serial ports on this machine:", 0), 0u);
  EXPECT_EQ(err.back().rfind("Choose it with --port", 0), 0u) << err.back();
  EXPECT_NE(err.back().find(" " + config.File("quenrik.ini") + " "), std::string::npos) << err.back();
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
                      TroubleRow{"folder", Trouble::Folder, {"Reason: not a serial device: this is a folder."}},
                      TroubleRow{"not_a_terminal",
                                 Trouble::NotATerminal,
                                 {"Reason: not a serial device: this is a device that is not a terminal."}},
                      TroubleRow{"no_permission",
                                 Trouble::NoPermission,
                                 {"Reason: permission denied. Serial devices may be used by the members of the group ",
                                  "  sudo usermod -aG ", "then log out and in again."}},
                      TroubleRow{"held", Trouble::Held, {"Reason: the port is held by another program: "}},
                      TroubleRow{"locked", Trouble::Locked, {"Reason: the port is held by another program: "}},
                      TroubleRow{"stale_lock",
                                 Trouble::StaleLock,
                                 {"Reason: the port is locked by a stale lock file, ", "  sudo rm ",
                                  "then open the port again."}}),
    [](const ::testing::TestParamInfo<TroubleRow>& info) { return std::string(info.param.name); });

TEST(ListPorts, ListsThePortsAndHowToChooseOne) {
  TempFolder config;
  const ProcessResult result = RunProgram(
      QUENRIK_SWEEP, {"--list-ports"}, {.environment = {{"XDG_CONFIG_HOME", config.Path()}, {"HOME", config.Path()}}},
      10s);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.rfind("Serial ports on this machine:", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("\nChoose it with --port"), std::string::npos) << result.out;
}

}  // namespace
