// A curve relative to a reference curve, for through-normalisation: only where the reference was measured.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "analysis/curve_points.h"

namespace analysis {

// Where a frequency falls in a reference (points in frequency order): the measured reference points at or below and
// at or above it, and the fraction of the way from the first to the second. Missing reference points are skipped;
// on a frequency held by several points, the last of them is taken.
struct ReferencePlace {
  const Point* below = nullptr;
  const Point* above = nullptr;
  double fraction = 0;
};

// Nothing outside the reference's span (its first to its last measured point): no level is made up beyond it.
std::optional<ReferencePlace> PlaceInReference(std::span<const Point> reference, double mhz);

// The same places for frequencies that come in rising order, found in one pass over the reference.
class ReferenceWalk {
 public:
  explicit ReferenceWalk(std::span<const Point> reference) : reference_(reference) {}
  std::optional<ReferencePlace> Place(double mhz);

 private:
  std::span<const Point> reference_;
  std::size_t after_ = 0;  // the first reference point beyond the last frequency placed
};

// The reference level at `mhz`, interpolated linearly between the measured reference points around it (given in
// frequency order, see SortedByFrequency); nothing outside the reference's span.
std::optional<double> ReferenceLevelAt(std::span<const Point> reference, double mhz);

// The points inside the reference's span, each level minus the reference level at its frequency (frequencies and
// missing marks stay); points outside the span are left out. Without a reference the points come back unchanged.
std::vector<Point> DifferenceToReference(std::span<const Point> points, std::span<const Point> reference);

}  // namespace analysis
