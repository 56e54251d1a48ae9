// Files written by Save, read by an independent dBase reader (python3's dbfread): both columns must come back intact.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_sweep_view.h"
#include "measurement_test_support.h"
#include "storage/measurement_commands.h"

using namespace test_support;

namespace {

using namespace std::chrono_literals;

// The Debian package serves the system interpreter, which a python3 earlier on PATH may hide.
std::string PythonWithDbfread() {
  for (const std::string python : {"python3", "/usr/bin/python3"}) {
    if (RunProgram(python, {"-c", "import dbfread"}, {}, 60s).exitCode == 0) return python;
  }
  return {};
}

struct Sweep {
  double fmin, fmax, fstep;
};

class MeasurementFileInDbfread : public ::testing::TestWithParam<Sweep> {};

TEST_P(MeasurementFileInDbfread, ReadsEveryRecordsFrequencyAndLevel) {
  const std::string python = PythonWithDbfread();
  if (python.empty()) GTEST_SKIP() << "python3 with dbfread is not installed (scripts/install-deps.sh installs it)";
  TempFolder folder;
  sweep::RangeSettings range;
  sweep::SweepState state;
  FakeSweepView view{range};
  storage::MeasurementCommands commands{state, view, view};
  const std::int32_t count = MeasuredSweep(state, GetParam().fmin, GetParam().fmax, GetParam().fstep);
  view.chosenFile = folder.File("sweep.dbf");
  commands.btnSaveClick();

  std::string expected = "field FREQ N 12\nfield AMPL N 12\n";
  for (std::int32_t i = 0; i < count; ++i) {
    expected += std::to_string(state.KhzTable[i]) + " " + std::to_string(state.LevelTable[i]) + "\n";
  }
  const ProcessResult dump = RunProgram(python, {QUENRIK_DBF_DUMP_SCRIPT, *view.chosenFile}, {}, 60s);
  EXPECT_EQ(dump.out + dump.err, expected);
}

// 14 and more points give count bytes that differ from a binary record count; the reader must cope.
INSTANTIATE_TEST_SUITE_P(Table, MeasurementFileInDbfread,
                         ::testing::Values(Sweep{10.695, 10.705, 0.1}, Sweep{1, 15, 1}, Sweep{-2, 297, 1},
                                           Sweep{1, 150, 0.01}));

}  // namespace
