// The filter figures of one whole sweep of 20,000 points, computed once at the sweep's end: the sweep's three-pole
// 10.7 MHz filter (the simulator's) read live and as whole dB, in falling order, with missing points, against a
// reference, and an eight-pole Chebyshev with its ripple; against the limit of 2 ms a sweep.
#include <cstdio>
#include <vector>

#include "analysis/filter_figures.h"
#include "bench_support.h"
#include "filter_responses.h"

using namespace test_support;

namespace {

constexpr int kPoints = 20000;
constexpr int kRuns = 101;
constexpr double kLimitMs = 2;

volatile double gSink = 0;

// 20,000 points from 9.7 to 11.7 MHz (a step of 0.1 kHz) of `response`.
std::vector<analysis::Point> Sweep(const Response& response, Reading reading) {
  std::vector<analysis::Point> points = SampleResponse(response, 9.7, 9.7 + (kPoints - 1) * 0.0001, 0.0001, reading);
  points.resize(kPoints);
  return points;
}

void Measure(const char* name, const std::vector<analysis::Point>& points, analysis::LevelResolution resolution,
             const analysis::AnalysisOptions& options = {}) {
  std::vector<double> samples;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = bench::Clock::now();
    const analysis::FilterFigures figures = analysis::AnalyseResponse(points, resolution, options);
    samples.push_back(bench::Microseconds(bench::Clock::now() - start) / 1000);
    gSink = gSink + (figures.bands[0].widthKhz ? figures.bands[0].widthKhz->value : 0);
  }
  const bench::Summary summary = bench::Summarise(samples);
  std::printf("%-44s %8.3f %8.3f %8.3f   %5.2f\n", name, summary.median, summary.p99, summary.max,
              summary.median / kLimitMs);
}

}  // namespace

int main() {
  const Response filter = BandpassResponse(Prototype::Butterworth, 3, 0, 10.7, 0.230, -6);
  const std::vector<analysis::Point> live = Sweep(filter, Reading::Live);
  const std::vector<analysis::Point> wholeDb = Sweep(filter, Reading::WholeDb);
  const std::vector<analysis::Point> falling(live.rbegin(), live.rend());
  std::vector<analysis::Point> missing = live;
  for (std::size_t i = 0; i < missing.size(); i += 97) missing[i] = {missing[i].mhz, -107.909, true};
  const std::vector<analysis::Point> reference = Sweep([](double) { return 3.0; }, Reading::Live);
  const Response chebyshev = BandpassResponse(Prototype::Chebyshev, 8, 3.5, 10.7, 0.232, -6);
  const std::vector<analysis::Point> ripple = Sweep(chebyshev, Reading::Live);

  std::printf("AnalyseResponse over %d points, %d runs, milliseconds; ratio of the median to the %.0f ms limit\n",
              kPoints, kRuns, kLimitMs);
  std::printf("%-44s %8s %8s %8s   %5s\n", "", "median", "p99", "max", "ratio");
  Measure("three-pole band-pass, live levels", live, analysis::kLiveLevels);
  Measure("three-pole band-pass, whole dB", wholeDb, analysis::kWholeDbLevels);
  Measure("three-pole band-pass, falling order", falling, analysis::kLiveLevels);
  Measure("three-pole band-pass, 207 points missing", missing, analysis::kLiveLevels);
  analysis::AnalysisOptions relative;
  relative.reference = reference;
  relative.referenceResolution = analysis::kLiveLevels;
  Measure("three-pole band-pass, against a reference", live, analysis::kLiveLevels, relative);
  Measure("eight-pole Chebyshev, 3.5 dB ripple", ripple, analysis::kLiveLevels);
  analysis::AnalysisOptions notch;
  notch.type = analysis::FilterType::Bandstop;
  Measure("three-pole band-pass forced band-stop", live, analysis::kLiveLevels, notch);
  return 0;
}
