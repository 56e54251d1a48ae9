// Start-up to the first painted main window: starts the probe (quenrik's start-up with a paint probe) ten times
// with settings of its own and reports each phase from the process start.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "child_process.h"
#include "pseudo_terminal.h"
#include "temp_folder.h"

using namespace test_support;

namespace {

constexpr int kRuns = 10;

long long Nanoseconds(ChildProcess::Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// Runs the probe; returns its three time stamps, or nothing when it failed.
std::vector<long long> RunProbe() {
  ChildProcess probe(QUENRIK_STARTUP_PROBE, {}, ChildProcess::Options{});
  const std::optional<int> exit = probe.WaitForExit(std::chrono::minutes(1));
  const long long started = Nanoseconds(probe.Started());
  std::istringstream fields(probe.OutBytes());
  long long application = 0, window = 0, painted = 0;
  if (exit != 0 || !(fields >> application >> window >> painted)) return {};
  return {application - started, window - started, painted - started};
}

}  // namespace

int main() {
  TempFolder folder;
  bench::PrepareDisplay(folder.Path());
  pty::PseudoTerminal port;
  bench::WriteSettings(folder.Path(), port.DevicePath(), {"1", "150", "0.01"});
  setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);

  std::vector<double> application, window, painted;
  for (int run = 0; run < kRuns; ++run) {
    const std::vector<long long> stamps = RunProbe();
    if (stamps.empty()) {
      std::fprintf(stderr, "the start-up probe failed\n");
      return 1;
    }
    application.push_back(stamps[0] / 1e6);
    window.push_back(stamps[1] / 1e6);
    painted.push_back(stamps[2] / 1e6);
  }
  std::printf("start-up, %d runs, ms from the process start (platform %s)\n", kRuns,
              std::getenv("DISPLAY") ? "xcb" : "offscreen");
  std::printf("%-32s %8s %8s\n", "", "median", "max");
  const auto row = [](const char* what, const std::vector<double>& samples) {
    const bench::Summary summary = bench::Summarise(samples);
    std::printf("%-32s %8.1f %8.1f\n", what, summary.median, summary.max);
  };
  row("application object ready", application);
  row("main window built", window);
  row("first paint of the main window", painted);
  return 0;
}
