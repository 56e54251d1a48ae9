// A curve relative to a reference curve, for through-normalisation.
#pragma once

#include <span>
#include <vector>

#include "analysis/filter_figures.h"

namespace analysis {

// The reference level at `mhz`, interpolated linearly between the reference points around it (given in frequency
// order, equal frequencies allowed); outside the reference's span its nearest end level holds. `reference` must
// not be empty.
double ReferenceLevelAt(std::span<const Point> reference, double mhz);

// Each point's level minus the reference level at its frequency; the frequencies stay. Without a reference the
// points come back unchanged.
std::vector<Point> DifferenceToReference(std::span<const Point> points, std::span<const Point> reference);

}  // namespace analysis
