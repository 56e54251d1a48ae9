// The CSV form of measured curves, shared by the console front end and any export: header and rows, the fixed-decimal
// number text both use, and the reader that takes the export back.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/curve_points.h"

namespace analysis {

inline constexpr const char* kCsvHeader = "sweep,frequency_mhz,level_db";
inline constexpr const char* kCsvReferenceColumn = "reference_db";

// `value` with exactly `decimals` decimals and a full stop whatever the locale; a value that rounds to zero has
// no minus sign. Nothing gives "not_reached".
std::string FixedText(std::optional<double> value, int decimals);

// "sweep,frequency,level": frequency and level with three decimals.
std::string CsvRow(int sweep, const Point& point);

// The whole CSV text of one curve: the header and a row of sweep 1 per point, each line ended by "\n"; a missing
// point's level cell is empty. With a reference (any order), a fourth column "reference_db" holds the reference level
// at each point's frequency (see ReferenceLevelAt), empty outside the reference's span; the level column stays the
// measured level.
std::string CurveCsvText(std::span<const Point> points, std::span<const Point> reference);

// A curve read back from CSV text.
struct CsvCurve {
  std::vector<Point> points;     // the rows of the file's last sweep, in file order; an empty level is a missing point
  std::vector<Point> reference;  // the reference_db cells that hold a level, at their rows' frequencies
  // Whole dB (kWholeDbLevels) when every level is a whole number, as in a converted measurement file; otherwise the
  // live levels (kLiveLevels). The same rule for the reference column.
  LevelResolution resolution;
  LevelResolution referenceResolution;
};

// Reads CSV text as CurveCsvText and the console write it (header, then sweep, frequency, level and an optional
// reference column; a "\r" before a line's end and blank lines are allowed). A malformed text throws
// common::AppError naming the line and what is wrong with it.
CsvCurve ReadCurveCsv(std::string_view text);

}  // namespace analysis
