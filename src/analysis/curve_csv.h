// The CSV form of measured curves, shared by the console front end and any export: header and rows, and the
// fixed-decimal number text both use.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "analysis/filter_figures.h"

namespace analysis {

inline constexpr const char* kCsvHeader = "sweep,frequency_mhz,level_db";

// `value` with exactly `decimals` decimals and a full stop whatever the locale; a value that rounds to zero has
// no minus sign. Nothing gives "not_reached".
std::string FixedText(std::optional<double> value, int decimals);

// "sweep,frequency,level": frequency and level with three decimals.
std::string CsvRow(int sweep, const Point& point);

// The whole CSV text of one curve: the header and a row of sweep 1 per point, each line ended by "\n". With a
// reference (points in frequency order), a fourth column "reference_db" holds the reference level at each point's
// frequency (see ReferenceLevelAt); the level column stays the measured level.
std::string CurveCsvText(std::span<const Point> points, std::span<const Point> reference);

}  // namespace analysis
