// Sweeps at the wire rate: quenrik-sim --baud 38400 behind a timing tap, swept through the console front end and
// through the real main window at 1920 x 1080, for each sweep size: points per second, the share of the wire limit
// and the program's own time per point, all from the same run.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "child_process.h"
#include "line_relay.h"
#include "simulator_process.h"
#include "sweep/numeric_rules.h"
#include "temp_folder.h"
#include "ui/main_window.h"

using namespace test_support;

namespace {

// One sweep the benchmark can run: `points` is the count that main checks against
// sweep::numeric_rules::PointCount of the three range texts, which are handed on unchanged to the
// console program or the settings file.
struct SweepSize {
  int points;
  const char* fmin;
  const char* fmax;
  const char* fstep;
};

// The only point counts --sizes accepts; main rejects any other count before it starts anything.
constexpr SweepSize kSizes[] = {
    {2, "10.695", "10.705", "0.1"}, {202, "10.6", "10.8", "0.001"},         {2001, "10", "29.995", "0.01"},
    {14901, "1", "150", "0.01"},    {20000, "50.005", "149.9975", "0.005"},
};

// Both front ends run by default; --console turns off the window rows and --window turns off the
// console rows.
struct Options {
  bool quick = false;
  bool console = true;
  bool window = true;
  std::vector<int> sizes;
};

// Returns nullopt on any unknown argument, including --sizes given as the last argument with no
// list after it, and on a list item followed by anything but a comma or the end, as in "2;202".
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--console") {
      options.window = false;
    } else if (arg == "--window") {
      options.console = false;
    } else if (arg == "--sizes" && i + 1 < argc) {
      for (const char* part = argv[++i]; *part;) {
        int size = 0;
        // On a failed parse from_chars leaves `part` where it was and `size` at 0, so "2,,202"
        // pushes a 0 that main later reports as having no range.
        part = std::from_chars(part, part + std::strlen(part), size).ptr;
        options.sizes.push_back(size);
        if (*part == ',') ++part;
        else if (*part) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  // With no --sizes, --quick keeps the three smallest sizes and a full run takes all five.
  if (options.sizes.empty()) {
    options.sizes = options.quick ? std::vector<int>{2, 202, 2001} : std::vector<int>{2, 202, 2001, 14901, 20000};
  }
  return options;
}

// Unparsable text yields 0; the result is used only for main's PointCount check.
double Number(const char* text) {
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// Small sweeps repeat, as a run does until Stop, so every size is measured over enough points.
int SweepsFor(int points, bool quick) {
  // Rounds up so each size gives at least `enough` points: for 202 points in a full run, (2000 +
  // 201) / 202 = 10 sweeps, or 2020 points; 2001 points or more take a single sweep.
  const int enough = quick ? 400 : 2000;
  return points >= enough ? 1 : (enough + points - 1) / points;
}

// The window as the program builds it; it counts the sweeps the run starts and clicks Stop during the last one, and
// notes when each point reached the view (ShowPointValues) and when its ProcessPendingEvents returned.
class BenchForm : public ui::TForm1 {
 public:
  // `sweeps` is the number of sweeps after which the form clicks Stop; the run itself is not told
  // the count.
  BenchForm(const ui::FormConfig& config, int sweeps) : ui::TForm1(config), sweeps_(sweeps) {}

  void PointsChanged(sweep::PointsChange change) override {
    ui::TForm1::PointsChanged(change);
    // The run clears once before its first sweep and once at the start of every sweep.
    if (change == sweep::PointsChange::Cleared && ++clears_ == sweeps_ + 1)
      QMetaObject::invokeMethod(findChild<QPushButton*>("btnStop"), "click", Qt::QueuedConnection);
  }
  // The time is taken before the base call so that the view share includes the window's drawing of
  // this point.
  void ShowPointValues(const std::string& freqText, const std::string& levelText) override {
    shown_.push_back(bench::Clock::now());
    ui::TForm1::ShowPointValues(freqText, levelText);
  }
  // The time is taken after the base call, marking where the program's window work ends and the
  // writing of the next frame begins.
  void ProcessPendingEvents() override {
    ui::TForm1::ProcessPendingEvents();
    processed_.push_back(bench::Clock::now());
  }
  const std::vector<bench::Clock::time_point>& Shown() const { return shown_; }
  const std::vector<bench::Clock::time_point>& Processed() const { return processed_; }

 private:
  int sweeps_;
  int clears_ = 0;
  std::vector<bench::Clock::time_point> shown_;
  std::vector<bench::Clock::time_point> processed_;
};

// `timeline` comes from the relay and `cpuSeconds` from the front end; `ok` reports whether the
// front end itself finished as expected.
struct Result {
  bench::LineTimeline timeline;
  double cpuSeconds = 0;
  // Window only, per point: reply in -> ShowPointValues, ShowPointValues -> end of ProcessPendingEvents, and that
  // end -> the next frame's first byte.
  std::vector<double> read, view, send;
  bool ok = false;
};

// Runs the console program with its configuration under the temporary folder, its output discarded
// and a one-hour limit. Only exit status and processor time come back, so read, view and send stay
// empty and print as dashes.
Result SweepConsole(const SweepSize& size, int sweeps, const std::string& device, const std::string& folder) {
  ChildProcess::Options options;
  options.environment = {{"XDG_CONFIG_HOME", folder}};
  options.discardOutput = true;
  const ProcessResult run = RunProgram(QUENRIK_SWEEP,
                                       {"--port", device, "--fmin", size.fmin, "--fmax", size.fmax, "--fstep",
                                        size.fstep, "--sweeps", std::to_string(sweeps)},
                                       options, std::chrono::hours(1));
  Result result;
  result.ok = run.exitCode == 0;
  result.cpuSeconds = run.cpuSeconds;
  return result;
}

struct WindowRun {
  std::vector<bench::Clock::time_point> shown, processed;
  double cpuSeconds = 0;
  bench::ResidentMemory memory;  // with the window still showing the last sweep
  bool ok = false;
};

// Start is clicked from a zero-delay timer, so the event loop is running when the run begins.
// Processor time is that of this thread alone, between the click and its return.
WindowRun SweepWindow(const SweepSize& size, int sweeps, const std::string& device, const std::string& folder) {
  ui::FormConfig config;
  config.settingsPath = bench::WriteSettings(folder, device, {size.fmin, size.fmax, size.fstep});
  BenchForm form(config, sweeps);
  bench::ShowMaximised(form);
  WindowRun run;
  QTimer::singleShot(0, &form, [&] {
    const double cpuBefore = bench::ThreadCpuSeconds();
    form.findChild<QPushButton*>("btnStart")->click();  // returns when the run has ended
    run.cpuSeconds = bench::ThreadCpuSeconds() - cpuBefore;
    QCoreApplication::quit();
  });
  QCoreApplication::exec();
  run.shown = form.Shown();
  run.processed = form.Processed();
  // The run counts as complete only when the chart holds exactly the size's point count, even
  // though several sweeps were run.
  run.ok = static_cast<int>(form.Session().Chart().Points().size()) == size.points;
  // Read before `form` is destroyed, so the window's memory is still counted.
  run.memory = bench::ReadResidentMemory();
  return run;
}

// Pairs the i-th ShowPointValues and ProcessPendingEvents with the relay's i-th reply end,
// stopping at the shortest list. The last point gets no send time because no frame follows it.
void SplitWindowTimes(const WindowRun& run, Result& result) {
  const auto& timeline = result.timeline;
  for (std::size_t i = 0; i < run.shown.size() && i < run.processed.size() && i < timeline.replyEnds.size(); ++i) {
    result.read.push_back(bench::Microseconds(run.shown[i] - timeline.replyEnds[i]));
    result.view.push_back(bench::Microseconds(run.processed[i] - run.shown[i]));
    if (i + 1 < timeline.frameStarts.size())
      result.send.push_back(bench::Microseconds(timeline.frameStarts[i + 1] - run.processed[i]));
  }
}

void PrintHeader() {
  std::printf("%-7s %6s %6s %8s %7s | %8s %8s | %7s | %6s %6s %6s\n", "front", "points", "sweeps", "points/s",
              "of wire", "own med", "own p99", "cpu/pt", "read", "view", "send");
  std::printf("%-7s %6s %6s %8s %7s | %8s %8s | %7s | %6s %6s %6s\n", "", "", "", "", "", "(us)", "(us)", "(us)",
              "(us)", "(us)", "(us)");
}

void PrintRow(const char* front, const SweepSize& size, int sweeps, const Result& result) {
  // Every sweep should put one frame on the wire per point: 202 points times 10 sweeps expects
  // 2020 frame starts.
  const std::size_t expected = static_cast<std::size_t>(size.points) * static_cast<std::size_t>(sweeps);
  const std::size_t measured = result.timeline.frameStarts.size();
  const double rate = bench::PointsPerSecond(result.timeline);
  const bench::Summary own = bench::Summarise(bench::TurnaroundMicroseconds(result.timeline));
  std::printf("%-7s %6d %6d %8.1f %6.1f%% | %8.1f %8.1f |", front, size.points, sweeps, rate,
              100 * rate / bench::kWirePointsPerSecond, own.median, own.p99);
  // Microseconds per point: 0.5 s over 2020 frames gives about 247.5 us. The bare row and failed
  // runs have no processor time and show a dash.
  if (result.cpuSeconds > 0) std::printf(" %7.1f |", 1e6 * result.cpuSeconds / static_cast<double>(measured));
  else std::printf(" %7s |", "-");
  if (!result.view.empty()) {
    std::printf(" %6.1f %6.1f %6.1f", bench::Summarise(result.read).median, bench::Summarise(result.view).median,
                bench::Summarise(result.send).median);
  } else {
    std::printf(" %6s %6s %6s", "-", "-", "-");
  }
  // A shortfall is noted either when the front end reported failure or when the relay saw a frame
  // count other than points times sweeps.
  if (!result.ok || measured != expected) std::printf("  (%zu of %zu points)", measured, expected);
  std::printf("\n");
  // Whether the cost grows with the points already shown: the own time's median in each tenth of one long sweep.
  const std::vector<double> gaps = bench::TurnaroundMicroseconds(result.timeline);
  // Only single sweeps with at least 2000 turnarounds are split. For 2000 gaps, tenth 3 covers
  // gaps 600 to 799, and integer division keeps the ten slices contiguous for any size.
  if (sweeps == 1 && gaps.size() >= 2000) {
    std::printf("%41s own med by tenth of the sweep:", "");
    for (std::size_t tenth = 0; tenth < 10; ++tenth) {
      const auto from = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() * tenth / 10);
      const auto to = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() * (tenth + 1) / 10);
      std::printf(" %.0f", bench::Summarise(std::vector<double>(from, to)).median);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

// Returns nullptr for a count not listed in kSizes.
const SweepSize* FindSize(int points) {
  for (const SweepSize& size : kSizes)
    if (size.points == points) return &size;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: wire_bench [--quick] [--console | --window] [--sizes N,N,...]\n");
    return 2;
  }
  // Every requested size is checked before the display, application or simulator start, so a bad
  // list costs nothing and exits with 2.
  for (const int points : options->sizes) {
    const SweepSize* size = FindSize(points);
    if (!size ||
        sweep::numeric_rules::PointCount(Number(size->fmin), Number(size->fmax), Number(size->fstep)) != points) {
      std::fprintf(stderr, "no range for a sweep of %d points\n", points);
      return 2;
    }
  }
  // One folder serves the display set-up, the window's settings file and the console's
  // configuration home for every row.
  TempFolder folder;
  bench::PrepareDisplay(folder.Path());
  QApplication application(argc, argv);

  const bench::Summary settle = bench::SettleDelayMicroseconds(200);
  std::printf("wire limit: %.0f bytes x 10 bits / %.0f baud = %.2f ms per point, %.1f points/s\n",
              bench::kWireBytesPerPoint, bench::kBaud, 1000 * bench::kWireSecondsPerPoint, bench::kWirePointsPerSecond);
  std::printf("settle count (500,000 additions): median %.1f us, p99 %.1f us (runs while the frame is on the wire)\n",
              settle.median, settle.p99);
  std::printf("window: platform %s, maximised on a %d x %d screen\n\n", qPrintable(QGuiApplication::platformName()),
              bench::kScreenWidth, bench::kScreenHeight);
  std::printf("own    = the reply's last byte handed to the program -> the first byte of its next frame\n");
  std::printf("cpu/pt = the program's processor time per point, settle count included\n");
  std::printf("read, view, send (window, medians) = own split at ShowPointValues and at the end of\n"
              "         ProcessPendingEvents: reading the reply, the window's work, writing the next frame\n");
  std::printf("bare   = a client that sends the next frame as soon as a reply is in: the floor of this set-up\n\n");
  PrintHeader();

  // Processor load is measured from here until BusyProcessors is read at the end, so it covers
  // every row.
  const bench::MachineLoad load;
  {
    const int points = options->quick ? 400 : 2000;
    // Each row gets a new simulator and relay, so its timeline holds only that row's frames.
    SimulatorProcess sim({"--baud", "38400", "--model", "bandpass"}, {.frameLog = false});
    bench::LineRelay relay(sim.DevicePath());
    Result result;
    result.ok = bench::SweepBareClient(relay.ProgramDevice(), points);
    result.timeline = relay.Finish();
    // The range texts are empty because the bare client takes only a point count; with no
    // processor time and no window times, those columns print dashes.
    PrintRow("bare", {points, "", "", ""}, 1, result);
  }

  std::optional<bench::ResidentMemory> windowMemory;
  // All console rows run first, then all window rows.
  for (const bool window : {false, true}) {
    if (window ? !options->window : !options->console) continue;
    for (const int points : options->sizes) {
      // main has already checked every size in the list, so the lookup finds each one.
      const SweepSize& size = *FindSize(points);
      const int sweeps = SweepsFor(size.points, options->quick);
      SimulatorProcess sim({"--baud", "38400", "--model", "bandpass"}, {.frameLog = false});
      bench::LineRelay relay(sim.DevicePath());
      Result result;
      if (window) {
        const WindowRun run = SweepWindow(size, sweeps, relay.ProgramDevice(), folder.Path());
        // The relay is finished only after the window run has returned, so its timeline holds
        // every frame of that run.
        result.timeline = relay.Finish();
        result.ok = run.ok;
        result.cpuSeconds = run.cpuSeconds;
        SplitWindowTimes(run, result);
        // Only the 20,000-point window's memory is kept, to be printed after the table.
        if (size.points == 20000) windowMemory = run.memory;
      } else {
        result = SweepConsole(size, sweeps, relay.ProgramDevice(), folder.Path());
        result.timeline = relay.Finish();
      }
      PrintRow(window ? "window" : "console", size, sweeps, result);
    }
  }
  std::printf("\nthe machine kept %.2f of its %ld processors busy on average during the sweeps; this benchmark\n"
              "alone (with Xvfb) keeps about 0.3 busy: more means other work shared the processors\n",
              load.BusyProcessors(), sysconf(_SC_NPROCESSORS_ONLN));
  if (windowMemory) {
    std::printf("resident memory of the window showing its 20,000-point sweep: %.1f MB (peak %.1f MB)\n",
                windowMemory->nowKb / 1024.0, windowMemory->peakKb / 1024.0);
  }
  return 0;
}
