// A reference curve read from a file: a measurement file (.dbf) or the program's own CSV export.
#pragma once

#include <string>
#include <vector>

#include "analysis/curve_points.h"

namespace storage {

struct ReferenceCurve {
  std::vector<analysis::Point> points;   // in the file's order; a CSV row without a level is a missing point
  analysis::LevelResolution resolution;  // whole dB for a measurement file; as the CSV's levels show for a CSV file
};

// Reads the file at path (UTF-8): a text that begins with the CSV header is read as the CSV export (its last sweep,
// levels to 0.001 dB); anything else as a measurement file, whose C slots give C - 1 points as Load draws them.
// Throws common::AppError naming the file when it cannot be read or is neither.
ReferenceCurve ReadReferenceFile(const std::string& path);

}  // namespace storage
