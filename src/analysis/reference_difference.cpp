// Placing a frequency in the reference curve, its interpolated level and the level difference to it.
#include "analysis/reference_difference.h"

#include <algorithm>

namespace analysis {

namespace {

// The place of mhz given `after`, the first reference point beyond it: the measured points around it bound it.
std::optional<ReferencePlace> PlaceBefore(std::span<const Point> reference, std::span<const Point>::iterator after,
                                          double mhz) {
  auto below = after;
  while (below != reference.begin() && (below - 1)->missing) --below;
  if (below == reference.begin()) return std::nullopt;
  const Point& low = *(below - 1);
  if (low.mhz == mhz) return ReferencePlace{&low, &low, 0};
  auto above = after;
  while (above != reference.end() && above->missing) ++above;
  if (above == reference.end()) return std::nullopt;
  return ReferencePlace{&low, &*above, (mhz - low.mhz) / (above->mhz - low.mhz)};
}

}  // namespace

std::optional<ReferencePlace> PlaceInReference(std::span<const Point> reference, double mhz) {
  const auto after = std::upper_bound(reference.begin(), reference.end(), mhz,
                                      [](double f, const Point& p) { return f < p.mhz; });
  return PlaceBefore(reference, after, mhz);
}

std::optional<ReferencePlace> ReferenceWalk::Place(double mhz) {
  while (after_ < reference_.size() && !(mhz < reference_[after_].mhz)) ++after_;
  return PlaceBefore(reference_, reference_.begin() + static_cast<std::ptrdiff_t>(after_), mhz);
}

std::optional<double> ReferenceLevelAt(std::span<const Point> reference, double mhz) {
  const auto place = PlaceInReference(reference, mhz);
  if (!place) return std::nullopt;
  return place->below->db + place->fraction * (place->above->db - place->below->db);
}

std::vector<Point> DifferenceToReference(std::span<const Point> points, std::span<const Point> reference) {
  if (reference.empty()) return {points.begin(), points.end()};
  std::vector<Point> difference;
  difference.reserve(points.size());
  for (const Point& point : points) {
    const auto level = ReferenceLevelAt(reference, point.mhz);
    if (level) difference.push_back({point.mhz, point.db - *level, point.missing});
  }
  return difference;
}

}  // namespace analysis
