// The points of a measured curve, how finely their levels were read, and the one sort by frequency.
#pragma once

#include <span>
#include <vector>

namespace analysis {

// One measured point of a curve. A missing point (its reading timed out) keeps whatever stand-in level it was given;
// every analysis skips it.
struct Point {
  double mhz = 0;
  double db = 0;
  bool missing = false;
};

// How a reading was rounded from the true level.
enum class LevelRounding {
  Nearest,     // the true level lies within half a step of the reading
  TowardZero,  // the reading is the true level truncated toward zero to whole steps
};

// How finely the levels of a curve were read: a step of 0 means exact levels.
struct LevelResolution {
  double stepDb = 0;
  LevelRounding rounding = LevelRounding::Nearest;
};

// A live sweep: (v - 1769) x 0.061 dB for a 16-bit value v, so levels come in 0.061 dB steps.
inline constexpr LevelResolution kLiveLevels{0.061, LevelRounding::Nearest};
// The level table and every measurement file: whole dB truncated toward zero, so a reading d < 0 means a true level
// in (d - 1, d], d > 0 in [d, d + 1) and 0 in (-1, 1).
inline constexpr LevelResolution kWholeDbLevels{1, LevelRounding::TowardZero};
inline constexpr LevelResolution kExactLevels{};

// The bounds of the true level behind a reading (open ends are given as their limit).
struct LevelBounds {
  double lo = 0;
  double hi = 0;
};
LevelBounds BoundsOfReading(double db, LevelResolution resolution);

// The points in frequency order; points of equal frequency keep their order. A curve already in order, or in strictly
// falling order (a descending sweep or file), costs one pass.
std::vector<Point> SortedByFrequency(std::span<const Point> points);

}  // namespace analysis
