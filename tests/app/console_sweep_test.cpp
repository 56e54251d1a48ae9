// quenrik-sweep against quenrik-sim over a pseudo-terminal: the frames sent, the lines printed, the exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <sstream>

#include "child_process.h"
#include "simulator_process.h"
#include "storage/measurement_format.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

struct Console {
  TempFolder config;  // an empty settings folder: the defaults apply and nothing of the user's is read

  ChildProcess::Options Options() const {
    return {.environment = {{"XDG_CONFIG_HOME", config.Path()}, {"HOME", config.Path()}}};
  }
  ProcessResult Run(const std::vector<std::string>& arguments, std::chrono::seconds limit = std::chrono::seconds(60)) {
    return RunProgram(QUENRIK_SWEEP, arguments, Options(), limit);
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Frame(int khz) {
  char text[16];
  std::snprintf(text, sizeof text, "%09d", khz);
  return text;
}

}  // namespace

struct SentRow {
  const char* fmin;
  const char* fmax;
  const char* fstep;
  std::size_t points;
  std::vector<int> firstKhz;
  std::vector<int> lastKhz;
};

void PrintTo(const SentRow& row, std::ostream* out) { *out << row.fmin << " to " << row.fmax << " step " << row.fstep; }

class ConsoleWorkedCounts : public ::testing::TestWithParam<SentRow> {};

TEST_P(ConsoleWorkedCounts, SendsThePointsOfOneSweep) {
  const SentRow& row = GetParam();
  SimulatorProcess sim({"--model", "flat"});
  Console console;
  // The 14,901-point row takes about a minute in a sanitizer build.
  const ProcessResult result = console.Run(
      {"--port", sim.DevicePath(), "--fmin", row.fmin, "--fmax", row.fmax, "--fstep", row.fstep, "--timeout", "2000"},
      std::chrono::seconds(180));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Lines(result.out).size(), row.points);
  const std::vector<std::string> frames = sim.LoggedFrames();
  ASSERT_EQ(frames.size(), row.points);
  for (std::size_t i = 0; i < row.firstKhz.size(); ++i) EXPECT_EQ(frames[i], Frame(row.firstKhz[i])) << i;
  for (std::size_t i = 0; i < row.lastKhz.size(); ++i)
    EXPECT_EQ(frames[frames.size() - row.lastKhz.size() + i], Frame(row.lastKhz[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleWorkedCounts,
                         ::testing::Values(SentRow{"10.695", "10.705", "0.1", 2, {10695, 10705}, {}},
                                           SentRow{"10.6", "10.8", "0.1", 4, {10600, 10700, 10800, 10800}, {}},
                                           SentRow{"10.6", "10.7", "0.1", 2, {10600, 10700}, {}},
                                           SentRow{"10.6", "10.8", "0.001", 202, {10600, 10601}, {10799, 10800, 10800}},
                                           SentRow{"10", "20", "1", 12, {10000, 11000}, {20000, 20000}},
                                           SentRow{"10", "20", "0.3", 35, {10000, 10300}, {19900, 20000}},
                                           SentRow{"0.1", "0.3", "0.1", 3, {100, 200, 300}, {}},
                                           SentRow{"1", "150", "0.01", 14901, {1000, 1010}, {149990, 150000}},
                                           SentRow{"5", "5", "1", 2, {5000, 5000}, {}},
                                           SentRow{"10.705", "10.695", "0.1", 1, {10695}, {}}));

TEST(Console, DefaultRangeAndPointTexts) {
  SimulatorProcess sim({"--model", "flat", "--level", "0"});
  Console console;
  const ProcessResult result = console.Run({"--port", sim.DevicePath(), "--timeout", "2000"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"     10.695\t 0.0", "     10.705\t 0.0"}));
}

TEST(Console, SweepsOptionMeasuresWholeSweeps) {
  SimulatorProcess sim({"--model", "flat"});
  Console console;
  const ProcessResult result = console.Run({"--port", sim.DevicePath(), "--fmin", "10", "--fmax", "11", "--fstep",
                                            "0.25", "--sweeps", "3", "--timeout", "2000"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // 6 points a sweep, a blank line between sweeps.
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[13], "");
  EXPECT_EQ(lines[14], "     10.000\t 0.0");
}

TEST(Console, CsvHasAHeaderAndNumbersTheSweeps) {
  SimulatorProcess sim({"--model", "flat", "--level", "-12.25"});
  Console console;
  // --option=value and --option value both work.
  const ProcessResult result = console.Run({"--port=" + sim.DevicePath(), "--fmin=10", "--fmax", "10.5", "--fstep",
                                            "0.25", "--sweeps=2", "--timeout", "2000", "--format", "csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "sweep,frequency_mhz,level_db");
  EXPECT_EQ(lines[1], "1,10.000,-12.261");
  EXPECT_EQ(lines[3], "1,10.500,-12.261");
  EXPECT_EQ(lines[4], "1,10.500,-12.261");
  EXPECT_EQ(lines[5], "2,10.000,-12.261");
}

TEST(Console, HelpAndVersionGoToStandardOutput) {
  Console console;
  const ProcessResult help = console.Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.err.empty());
  for (const char* part : {"--port", "--format", "--analyse", "--list-ports", "--beyond-range", "130 interrupted"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const ProcessResult version = console.Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quenrik-sweep 1.0\n");
}

TEST(Console, ErrorsAndUsage) {
  // Every row names its port: without one the program would open COM1, a serial line of the machine.
  SimulatorProcess sim({"--model", "flat"});
  const std::string port = sim.DevicePath();
  Console console;
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  } rows[] = {
      {{"--port", port, "--fmin", "abc"}, 2, "quenrik-sweep: --fmin: 'abc' is not a valid floating point value\n"},
      {{"--port", port, "--fstep=12,5"}, 2, "quenrik-sweep: --fstep: '12,5' is not a valid floating point value\n"},
      {{"--port", port, "--fmin", "10.8", "--fmax", "10.6"}, 1, ""},  // no point: refused with a message
      {{"--port", "/dev/quenrik-no-such-port"},
       1,
       "Can't open serial port\nDevice tried: /dev/quenrik-no-such-port\nReason: no such device."},
      {{"--port", port, "--bogus", "1"}, 2, "quenrik-sweep: Unknown option 'bogus'.\n"},
      {{"--port", port, "--fmin"}, 2, "quenrik-sweep: Missing value after '--fmin'.\n"},
      {{"--port", port, "--sweeps", "0"}, 2, "quenrik-sweep: --sweeps: '0' is not a whole number above 0\n"},
      {{"--port", port, "--format", "xml"}, 2, "quenrik-sweep: --format: 'xml' is neither text nor csv\n"},
      {{"--port", port, "--fmin", "10", "--fmin", "11"}, 2, ""},
      {{"--load", "x.dbf", "--save", "y.dbf"}, 2, ""},
      // A range typed in kHz, from the command line or the settings file, is refused before the port is opened.
      {{"--port", port, "--fmax", "10800"},
       2,
       "quenrik-sweep: Fmax is 10800 MHz, beyond the instrument's 150 MHz: the range fields are in MHz. Give "
       "--beyond-range to sweep it all the same.\nTry 'quenrik-sweep --help' for more information.\n"},
      {{"--port", port, "--fmin", "-0.1"}, 2, "quenrik-sweep: Fmin is -0.1 MHz, below 0 MHz: "},
  };
  for (const auto& row : rows) {
    const ProcessResult result = console.Run(row.arguments, std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, row.exitCode) << row.arguments[0] << " " << result.err;
    // The first lines as given; usage errors end with a pointer to --help.
    if (!row.err.empty()) {
      EXPECT_EQ(result.err.substr(0, row.err.size()), row.err);
    }
    EXPECT_FALSE(result.err.empty());
  }
  EXPECT_TRUE(sim.LoggedFrames().empty());
}

TEST(Console, BeyondRangeSweepsARangeBeyondTheInstrument) {
  SimulatorProcess sim({"--model", "flat"});
  Console console;
  const ProcessResult result = console.Run({"--port", sim.DevicePath(), "--fmin", "149.9", "--fmax", "150.1", "--fstep",
                                            "0.1", "--timeout", "2000", "--beyond-range"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(sim.LoggedFrames(), (std::vector<std::string>{Frame(149900), Frame(150000), Frame(150100)}));
}

TEST(Console, SilentInstrumentEndsTheStoppedSweepAfterItsTimedOutPoint) {
  SimulatorProcess sim({"--fault", "silent"});
  Console console;
  const ProcessResult result = console.Run(
      {"--port", sim.DevicePath(), "--fmin", "10.6", "--fmax", "10.8", "--fstep", "0.001", "--timeout", "200"},
      std::chrono::seconds(20));
  EXPECT_EQ(result.exitCode, 3);  // the run finished, but a point timed out
  // Stop is pressed during the first sweep; its first point timed out, so the sweep ends there, not 202 boxes later.
  // The point's line says it timed out, where and after how long, instead of the stand-in level.
  EXPECT_EQ(Lines(result.err), (std::vector<std::string>{"Time out", "No reply at 10.600 MHz within 0.2 s."}));
  EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"# timeout at 10.600 MHz after 0.2 s"}));
}

TEST(Console, ATimedOutPointHasAnEmptyLevelInCsv) {
  SimulatorProcess sim({"--model", "flat", "--level", "-12.25", "--fault", "silent", "--fault-after", "1"});
  Console console;
  const ProcessResult result = console.Run({"--port", sim.DevicePath(), "--fmin", "10.6", "--fmax", "10.8", "--fstep",
                                            "0.001", "--timeout", "200", "--format", "csv"},
                                           std::chrono::seconds(20));
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{"sweep,frequency_mhz,level_db", "1,10.600,-12.261", "1,10.601,"}));
  EXPECT_EQ(Lines(result.err), (std::vector<std::string>{"Time out", "No reply at 10.601 MHz within 0.2 s."}));
}

TEST(Console, SaveThenLoadPrintsTheMeasuredSweep) {
  SimulatorProcess sim({"--model", "flat", "--level", "-12.2"});
  Console console;
  const std::string file = console.config.File("run.dbf");
  const ProcessResult saved = console.Run({"--port", sim.DevicePath(), "--fmin", "10.695", "--fmax", "10.705",
                                           "--fstep", "0.1", "--save", file, "--timeout", "2000"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  EXPECT_EQ(std::filesystem::file_size(file), 97u + 2 * 25u);

  const ProcessResult loaded = console.Run({"--load", file});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  // The measured frequencies come back, the last one where it was measured; levels in whole dB.
  EXPECT_EQ(Lines(loaded.out),
            (std::vector<std::string>{"# fmin=10.695", "# fmax=10.705", "     10.695\t-12.0", "     10.705\t-12.0"}));

  // Converted to CSV: the file is sweep 1, and nothing but the header and the points is written.
  const ProcessResult csv = console.Run({"--load", file, "--format", "csv"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(Lines(csv.out),
            (std::vector<std::string>{"sweep,frequency_mhz,level_db", "1,10.695,-12.000", "1,10.705,-12.000"}));

  const ProcessResult missing = console.Run({"--load", console.config.File("none.dbf")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "File does not exist\n");
}

// Whole-dB levels every kHz from 10.000 to 10.040 MHz: -10 dB at 10.019 to 10.021, one dB lower every two points
// outward (the curve whose figures tests/analysis works out by hand). The file's levels are whole dB, so the -3 dB
// crossings lie in the middle of the runs reading -13; a file whose records fall in frequency gives the same figures.
TEST(Console, AnalysesALoadedFile) {
  Console console;
  std::vector<storage::measurement_format::MeasuredPoint> points;
  for (int i = 0; i <= 40; ++i) points.push_back({10000 + i, -10 - std::abs(i - 20) / 2});
  const std::string file = console.config.File("staircase.dbf");
  WriteBytes(file, storage::measurement_format::WriteMeasurement(points));
  std::reverse(points.begin(), points.end());
  const std::string descending = console.config.File("descending.dbf");
  WriteBytes(descending, storage::measurement_format::WriteMeasurement(points));

  const ProcessResult result = console.Run({"--load", file, "--analyse"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> lines = Lines(result.out);
  for (const char* line :
       {"type=bandpass", "peak_mhz=10.020000", "peak_db=-10.0", "peak_db_uncertainty=1.0", "bw3_low_mhz=10.013500",
        "bw3_high_mhz=10.026500", "bw3_khz=13.000", "bw3_khz_uncertainty=3.000", "center3_mhz=10.019998",
        "bw20_khz=not_reached", "q3=770.77", "missing_points=0", "flags="})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

  const ProcessResult reversed = console.Run({"--load", descending, "--analyse"});
  ASSERT_EQ(reversed.exitCode, 0) << reversed.err;
  EXPECT_EQ(reversed.out, result.out);
}

TEST(Console, AnalysesTheLastCompleteSweepOfARun) {
  SimulatorProcess sim({"--model", "flat", "--level", "-3"});
  Console console;
  const ProcessResult result = console.Run({"--port", sim.DevicePath(), "--fmin", "10", "--fmax", "10.5", "--fstep",
                                            "0.25", "--sweeps", "2", "--timeout", "2000", "--analyse"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A flat line: the peak is the middle of its flat top, and no level falls 3 dB below it.
  const std::vector<std::string> lines = Lines(result.out);
  for (const char* line :
       {"type=bandpass", "peak_mhz=10.250000", "bw3_low_mhz=not_reached", "shape_60_6=not_reached", "missing_points=0"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// A sweep cut short saves only the points it measured: the file holds exactly those and loads back as them.
class ConsoleCutShortSave : public ::testing::TestWithParam<const char*> {};

TEST_P(ConsoleCutShortSave, SavesOnlyTheMeasuredPoints) {
  SimulatorProcess sim({"--model", "flat", "--level", "-12.2", "--fault", GetParam(), "--fault-after", "3"});
  Console console;
  const std::string file = console.config.File("cut.dbf");
  const ProcessResult saved = console.Run({"--port", sim.DevicePath(), "--fmin", "10.6", "--fmax", "10.8", "--fstep",
                                           "0.001", "--save", file, "--timeout", "300"},
                                          std::chrono::seconds(30));
  ASSERT_EQ(saved.exitCode, 3) << saved.err;
  // Within the read time-out for the silent line; the line that hung up is closed by then, and the detail says so.
  const std::vector<std::string> err = Lines(saved.err);
  ASSERT_EQ(err.size(), 2u) << saved.err;
  EXPECT_EQ(err[0], "Time out");
  EXPECT_EQ(err[1], GetParam() == std::string("silent") ? "No reply at 10.603 MHz within 0.3 s."
                                                        : "No reply at 10.603 MHz: the port is not open.");
  EXPECT_EQ(std::filesystem::file_size(file), 97u + 4 * 25u);

  const ProcessResult loaded = console.Run({"--load", file});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  EXPECT_EQ(Lines(loaded.out),
            (std::vector<std::string>{"# fmin=10.6", "# fmax=10.603", "     10.600\t-12.0", "     10.601\t-12.0",
                                      "     10.602\t-12.0", "     10.603\t-107.0"}));
}

// A silent instrument after three points (the run was already stopped), and a line that hangs up there.
INSTANTIATE_TEST_SUITE_P(Faults, ConsoleCutShortSave, ::testing::Values("silent", "hangup"));

// How a run is ended from outside, and the exit status that says so.
struct EndRow {
  const char* name;
  int signal;  // 0: the reader of standard output goes away
  int status;
};

void PrintTo(const EndRow& row, std::ostream* out) { *out << row.name; }

class ConsoleEndedFromOutside : public ::testing::TestWithParam<EndRow> {};

// The point in progress ends, and the sweep cut short there is saved: exactly the points sent, each where it was
// measured.
TEST_P(ConsoleEndedFromOutside, SavesExactlyThePointsMeasured) {
  const EndRow& row = GetParam();
  SimulatorProcess sim({"--model", "flat", "--level", "-12.2", "--baud", "38400"});
  Console console;
  const std::string file = console.config.File("ended.dbf");
  const std::vector<std::string> arguments{"--port",  sim.DevicePath(), "--fmin",   "10.6", "--fmax", "10.8",
                                           "--fstep", "0.001",          "--sweeps", "3",    "--save", file};
  int status = -1;
  if (row.signal == 0) {
    // As `quenrik-sweep ... | head -1` runs it: the reader leaves after the first line.
    std::vector<std::string> shell{"-c", "\"$0\" \"$@\" | head -1 >/dev/null; exit \"${PIPESTATUS[0]}\"",
                                   QUENRIK_SWEEP};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    status = RunProgram("bash", shell, console.Options(), std::chrono::seconds(60)).exitCode;
  } else {
    ChildProcess run(QUENRIK_SWEEP, arguments, console.Options());
    ASSERT_TRUE(run.WaitForLines(20, std::chrono::seconds(10)));
    run.Signal(row.signal);
    status = run.WaitForExit(std::chrono::seconds(30)).value_or(-1);
  }
  EXPECT_EQ(status, row.status);
  const std::vector<std::string> frames = sim.LoggedFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.size(), 202u);  // ended in the first sweep, not at its end
  const auto saved = storage::measurement_format::ReadMeasurement(ReadBytes(file));
  ASSERT_EQ(saved.recordCount - 1, static_cast<std::int32_t>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(Frame(saved.points[i].khz), frames[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Ends, ConsoleEndedFromOutside,
                         ::testing::Values(EndRow{"sigterm", SIGTERM, 128 + SIGTERM},
                                           EndRow{"sighup", SIGHUP, 128 + SIGHUP},
                                           EndRow{"reader_gone", 0, 128 + SIGPIPE}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The key=value lines of --analyse.
std::map<std::string, std::string> Figures(const std::string& out) {
  std::map<std::string, std::string> figures;
  for (const std::string& line : Lines(out)) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) figures[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return figures;
}

}  // namespace

// The live levels of a sweep and the whole dB its file keeps give figures that agree within what each states: the
// true figure lies in both intervals.
TEST(Console, ASweepsFiguresAndThoseOfItsSavedFileAgreeWithinTheirUncertainties) {
  SimulatorProcess sim({"--seed", "5"});
  Console console;
  const std::string file = console.config.File("filter.dbf");
  const ProcessResult live = console.Run({"--port", sim.DevicePath(), "--fmin", "10.3", "--fmax", "11.1", "--fstep",
                                          "0.002", "--save", file, "--analyse"});
  ASSERT_EQ(live.exitCode, 0) << live.err;
  const ProcessResult loaded = console.Run({"--load", file, "--analyse"});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  const auto a = Figures(live.out);
  const auto b = Figures(loaded.out);
  int compared = 0;
  for (const auto& [key, value] : a) {
    const std::string uncertainty = key + "_uncertainty";
    if (!a.count(uncertainty) || !b.count(key) || value == "not_reached" || b.at(key) == "not_reached") continue;
    SCOPED_TRACE(key + ": live " + value + " +- " + a.at(uncertainty) + ", loaded " + b.at(key) + " +- " +
                 b.at(uncertainty));
    const double apart = std::abs(std::stod(value) - std::stod(b.at(key)));
    EXPECT_LE(apart, std::stod(a.at(uncertainty)) + std::stod(b.at(uncertainty)) + 1e-9);
    ++compared;
  }
  for (const char* key : {"bw3_khz", "center3_mhz", "q3", "bw20_khz", "ripple_db"})
    EXPECT_NE(a.at(key), "not_reached") << key;
  EXPECT_GE(compared, 16);  // the peak, the -3, -6 and -20 dB bands, Q and the ripple
}
