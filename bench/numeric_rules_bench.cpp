// The numeric rules per point: point frequency, kHz value and level, portable arithmetic against x87 long double.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "sweep/numeric_rules.h"
#include "x87_numeric_reference.h"

using namespace test_support;

namespace {

constexpr std::int32_t kPoints = 14901;  // 1 to 150 MHz in steps of 0.01
constexpr int kRuns = 31;

// The operands come from memory the compiler cannot see through, as the range does in a sweep.
volatile double gFmin = 1;
volatile double gFstep = 0.01;
volatile std::uint64_t gSink = 0;

template <class Work>
bench::Summary NanosecondsPerPoint(Work work) {
  std::vector<double> samples;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = bench::Clock::now();
    gSink = gSink + work();
    samples.push_back(bench::Microseconds(bench::Clock::now() - start) * 1000 / kPoints);
  }
  return bench::Summarise(samples);
}

template <class PointFrequency, class KhzValue, class LevelFromValue>
void Measure(const char* name, PointFrequency pointFrequency, KhzValue khzValue, LevelFromValue levelFromValue) {
  const double fmin = gFmin;
  const double fstep = gFstep;
  std::vector<double> frequencies(kPoints);
  for (std::int32_t i = 0; i < kPoints; ++i) frequencies[i] = pointFrequency(i, fmin, fstep);
  const auto frequency = NanosecondsPerPoint([&] {
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < kPoints; ++i) sum += static_cast<std::uint64_t>(pointFrequency(i, fmin, fstep));
    return sum;
  });
  const auto khz = NanosecondsPerPoint([&] {
    std::uint64_t sum = 0;
    for (double f : frequencies) sum += static_cast<std::uint64_t>(khzValue(f));
    return sum;
  });
  const auto level = NanosecondsPerPoint([&] {
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < kPoints; ++i) sum += static_cast<std::uint64_t>(levelFromValue(i & 0xFFFF) * 1000);
    return sum;
  });
  std::printf("%-28s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", name, frequency.median, frequency.p99, khz.median, khz.p99,
              level.median, level.p99);
}

}  // namespace

int main() {
  std::printf("ns per point over %d points (1 to 150 MHz step 0.01), %d runs: median and p99\n", kPoints, kRuns);
  std::printf("%-28s %17s %17s %17s\n", "", "point frequency", "kHz value", "level");
  Measure("portable (Extended)", sweep::numeric_rules::PointFrequency, sweep::numeric_rules::KhzValue,
          sweep::numeric_rules::LevelFromValue);
#ifdef QUENRIK_X87_REFERENCE
  Measure("x87 long double", x87_reference::PointFrequency, x87_reference::KhzValue, x87_reference::LevelFromValue);
#endif
  const auto settle = bench::SettleDelayMicroseconds(5);
  std::printf("for scale: one settle count %.0f us, the wire %.0f us a point\n", settle.median,
              bench::kWireSecondsPerPoint * 1e6);
  return 0;
}
