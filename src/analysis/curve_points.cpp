// The bounds of a reading's true level and the sort of a curve by frequency.
#include "analysis/curve_points.h"

#include <algorithm>

namespace analysis {

LevelBounds BoundsOfReading(double db, LevelResolution resolution) {
  const double step = resolution.stepDb;
  if (step <= 0) return {db, db};
  if (resolution.rounding == LevelRounding::Nearest) return {db - step / 2, db + step / 2};
  if (db < 0) return {db - step, db};
  if (db > 0) return {db, db + step};
  return {-step, step};
}

std::vector<Point> SortedByFrequency(std::span<const Point> points) {
  std::vector<Point> sorted(points.begin(), points.end());
  const auto byFrequency = [](const Point& a, const Point& b) { return a.mhz < b.mhz; };
  if (std::is_sorted(sorted.begin(), sorted.end(), byFrequency)) return sorted;
  const auto rising = [](const Point& a, const Point& b) { return a.mhz <= b.mhz; };
  // Strictly falling: reversing keeps every frequency's single point, so the order stays stable.
  if (std::adjacent_find(sorted.begin(), sorted.end(), rising) == sorted.end()) {
    std::reverse(sorted.begin(), sorted.end());
    return sorted;
  }
  std::stable_sort(sorted.begin(), sorted.end(), byFrequency);
  return sorted;
}

}  // namespace analysis
