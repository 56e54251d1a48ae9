// Disk faults under the console front end's --save: a missing folder, a folder without write rights and a full
// disk (a file-size limit) each end the program with the message naming the file and exit code 1, after the
// measured points were printed, and leave the earlier file byte-identical; a FIFO whose reader stopped taking data
// ends it after the stall limit in the same way.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "privileges.h"
#include "simulator_process.h"
#include "stalled_fifo.h"
#include "temp_folder.h"

using namespace test_support;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

struct SaveFault {
  const char* name;
  const char* target;      // inside the scratch folder
  bool overwrites;         // the target is the earlier file
  fs::perms folderRights;  // of the folder holding the earlier file
  std::function<bool()> inChild;
  const char* reason;  // the message after "Can't save '<file>': "
};

void PrintTo(const SaveFault& row, std::ostream* out) { *out << row.name; }

class ConsoleSaveFault : public ::testing::TestWithParam<SaveFault> {};

TEST_P(ConsoleSaveFault, ReportsItExitsWithOneAndKeepsTheEarlierFile) {
  const SaveFault& row = GetParam();
  SimulatorProcess sim({"--model", "flat"});
  TempFolder scratch;
  const fs::path folder = fs::path(scratch.Path()) / "measurements";
  fs::create_directory(folder);
  // A two-point measurement saved before, byte for byte what must survive.
  const fs::path earlier = folder / "earlier.dbf";
  {
    ChildProcess first(QUENRIK_SWEEP, {"--port", sim.DevicePath(), "--timeout", "2000", "--save", earlier.string()},
                       {{"XDG_CONFIG_HOME", scratch.Path()}, {"HOME", scratch.Path()}});
    ASSERT_EQ(first.WaitForExit(20s), 0) << testing::PrintToString(first.ErrTexts());
  }
  const std::string earlierBytes = ReadWholeFile(earlier);
  ASSERT_EQ(earlierBytes.size(), 97u + 2 * 25u);
  fs::permissions(folder, row.folderRights);

  // 202 points: a file of 5,147 bytes, beyond the file-size limit.
  const fs::path target = fs::path(scratch.Path()) / row.target;
  ChildProcess console(QUENRIK_SWEEP,
                       {"--port", sim.DevicePath(), "--fmin", "10.6", "--fmax", "10.8", "--fstep", "0.001", "--timeout",
                        "2000", "--save", target.string()},
                       {{"XDG_CONFIG_HOME", scratch.Path()}, {"HOME", scratch.Path()}}, row.inChild);
  const std::optional<int> exit = console.WaitForExit(30s);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

  EXPECT_EQ(exit, 1);
  std::vector<std::string> messages{"Can't save '" + target.string() + "': " + row.reason};
  // The console answers Yes to the overwrite question: the file was named on the command line.
  if (row.overwrites) messages.insert(messages.begin(), "File already exists - overwrite?");
  EXPECT_EQ(console.ErrTexts(), messages);
  EXPECT_EQ(console.Out().size(), 202u) << "the sweep is measured and shown before the save";
  EXPECT_EQ(ReadWholeFile(earlier), earlierBytes);
  EXPECT_EQ(FileNames(folder), std::set<std::string>{"earlier.dbf"});
  EXPECT_FALSE(fs::exists(fs::path(scratch.Path()) / "missing"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleSaveFault,
    ::testing::Values(
        SaveFault{
            "folder missing", "missing/new.dbf", false, fs::perms(0755), {}, "no file can be created in its folder"},
        // A new name: an existing writable file in such a folder is written in place (see the
        // safe write's tests).
        SaveFault{"folder read-only", "measurements/new.dbf", false, fs::perms(0555), DropRootRights,
                  "no file can be created in its folder"},
        SaveFault{"disk full", "measurements/earlier.dbf", true, fs::perms(0755), [] { return LimitFileSize(4096); },
                  "writing the file failed (is the disk full?)"}),
    [](const ::testing::TestParamInfo<SaveFault>& info) {
      std::string name;
      for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The console passes no keepGoing: the save's own limit of 10 s without progress ends a --save into a FIFO whose reader
// stopped taking data, instead of a wait for ever.
TEST(ConsoleSaveIntoAStalledFifo, EndsAfterTheStallLimitWithTheMessageAndExitOne) {
  SimulatorProcess sim({"--model", "flat"});
  TempFolder scratch;
  StalledFifo fifo(scratch.File("measurement.fifo"));
  ChildProcess console(QUENRIK_SWEEP,
                       {"--port", sim.DevicePath(), "--fmin", "10.6", "--fmax", "10.8", "--fstep", "0.001", "--timeout",
                        "2000", "--save", fifo.Path()},
                       {{"XDG_CONFIG_HOME", scratch.Path()}, {"HOME", scratch.Path()}});
  EXPECT_EQ(console.WaitForExit(30s), 1);
  const auto took = console.Ended() - console.Started();
  EXPECT_GE(took, 10s);
  EXPECT_LT(took, 15s);
  EXPECT_EQ(console.ErrTexts(), std::vector<std::string>{"Can't save '" + fifo.Path() +
                                                         "': the reader stopped taking data (nothing taken for 10 s)"});
  EXPECT_EQ(console.Out().size(), 202u) << "the sweep is measured and shown before the save";
  EXPECT_TRUE(fs::is_fifo(fifo.Path()));
}

}  // namespace
