// Interpolation of the reference curve and the level difference to it.
#include "analysis/reference_difference.h"

#include <algorithm>

namespace analysis {

double ReferenceLevelAt(std::span<const Point> reference, double mhz) {
  // The first reference point beyond mhz: the one before it is at or below mhz, so the two frequencies differ.
  const auto after = std::upper_bound(reference.begin(), reference.end(), mhz,
                                      [](double f, const Point& p) { return f < p.mhz; });
  if (after == reference.begin()) return reference.front().db;
  if (after == reference.end()) return reference.back().db;
  const Point& low = *(after - 1);
  const Point& high = *after;
  return low.db + (mhz - low.mhz) * (high.db - low.db) / (high.mhz - low.mhz);
}

std::vector<Point> DifferenceToReference(std::span<const Point> points, std::span<const Point> reference) {
  std::vector<Point> difference(points.begin(), points.end());
  if (reference.empty()) return difference;
  for (Point& point : difference) point.db -= ReferenceLevelAt(reference, point.mhz);
  return difference;
}

}  // namespace analysis
