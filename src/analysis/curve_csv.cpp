// Fixed-decimal number text, CSV rows, the CSV text of a curve and its reader.
#include "analysis/curve_csv.h"

#include <charconv>
#include <cmath>

#include "analysis/reference_difference.h"
#include "common/app_error.h"

namespace analysis {

namespace {

// The fields of a line split at commas, each without surrounding blanks.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t comma = line.find(',');
    std::string_view field = line.substr(0, comma);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    fields.push_back(field);
    if (comma == std::string_view::npos) return fields;
    line.remove_prefix(comma + 1);
  }
}

[[noreturn]] void Malformed(int line, const std::string& what) {
  throw common::AppError("CSV line " + std::to_string(line) + ": " + what);
}

double Number(std::string_view field, int line, const char* what) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
    Malformed(line, std::string(what) + " '" + std::string(field) + "' is not a number");
  return value;
}

LevelResolution ResolutionOf(const std::vector<Point>& points) {
  for (const Point& point : points)
    if (!point.missing && point.db != std::trunc(point.db)) return kLiveLevels;
  return kWholeDbLevels;
}

}  // namespace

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
  return std::to_string(sweep) + "," + FixedText(point.mhz, 3) + "," + (point.missing ? "" : FixedText(point.db, 3));
}

std::string CurveCsvText(std::span<const Point> points, std::span<const Point> reference) {
  const std::vector<Point> sortedReference = SortedByFrequency(reference);
  std::string text = kCsvHeader;
  if (!reference.empty()) text += std::string(",") + kCsvReferenceColumn;
  text += '\n';
  for (const Point& point : points) {
    text += CsvRow(1, point);
    if (!reference.empty()) {
      const auto level = ReferenceLevelAt(sortedReference, point.mhz);
      text += ',';
      if (level) text += FixedText(*level, 3);
    }
    text += '\n';
  }
  return text;
}

CsvCurve ReadCurveCsv(std::string_view text) {
  CsvCurve curve;
  int lineNumber = 0;
  bool header = false;
  bool withReference = false;
  long lastSweep = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = Fields(line);
    if (!header) {
      const std::string expected = std::string(kCsvHeader) + "," + kCsvReferenceColumn;
      std::string given;
      for (std::string_view field : fields) {
        if (!given.empty()) given += ',';
        given += field;
      }
      withReference = given == expected;
      if (given != kCsvHeader && !withReference)
        Malformed(lineNumber, "the header is not '" + std::string(kCsvHeader) + "' (with an optional '," +
                                  kCsvReferenceColumn + "')");
      header = true;
      continue;
    }
    const std::size_t columns = withReference ? 4 : 3;
    if (fields.size() != columns)
      Malformed(lineNumber, std::to_string(columns) + " fields expected, " + std::to_string(fields.size()) + " found");
    long sweep = 0;
    const auto [sweepEnd, sweepError] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), sweep);
    if (fields[0].empty() || sweepError != std::errc() || sweepEnd != fields[0].data() + fields[0].size() || sweep < 1)
      Malformed(lineNumber, "sweep '" + std::string(fields[0]) + "' is not a whole number above 0");
    if (sweep != lastSweep) {
      curve.points.clear();
      curve.reference.clear();
      lastSweep = sweep;
    }
    const double mhz = Number(fields[1], lineNumber, "frequency");
    if (fields[2].empty()) curve.points.push_back({mhz, 0, true});
    else curve.points.push_back({mhz, Number(fields[2], lineNumber, "level"), false});
    if (withReference && !fields[3].empty())
      curve.reference.push_back({mhz, Number(fields[3], lineNumber, "reference level"), false});
  }
  if (!header) throw common::AppError("The CSV text is empty: it has no header line");
  if (curve.points.empty()) throw common::AppError("The CSV text holds no points");
  curve.resolution = ResolutionOf(curve.points);
  curve.referenceResolution = ResolutionOf(curve.reference);
  return curve;
}

}  // namespace analysis
