// Fixed-decimal number text, CSV rows and the CSV text of a curve.
#include "analysis/curve_csv.h"

#include <charconv>

#include "analysis/reference_difference.h"

namespace analysis {

std::string FixedText(std::optional<double> value, int decimals) {
  if (!value) return "not_reached";
  char text[400];  // room for the largest double in fixed form
  const auto [end, error] = std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "not_reached";
  std::string fixed(text, end);
  // A level just below zero that rounds to zero reads 0.0, not -0.0.
  if (fixed.front() == '-' && fixed.find_first_not_of("-0.") == std::string::npos) fixed.erase(0, 1);
  return fixed;
}

std::string CsvRow(int sweep, const Point& point) {
  return std::to_string(sweep) + "," + FixedText(point.mhz, 3) + "," + FixedText(point.db, 3);
}

std::string CurveCsvText(std::span<const Point> points, std::span<const Point> reference) {
  std::string text = kCsvHeader;
  if (!reference.empty()) text += ",reference_db";
  text += '\n';
  for (const Point& point : points) {
    text += CsvRow(1, point);
    if (!reference.empty()) text += "," + FixedText(ReferenceLevelAt(reference, point.mhz), 3);
    text += '\n';
  }
  return text;
}

}  // namespace analysis
