// Reading a reference curve from a measurement file or a CSV export.
#include "storage/reference_file.h"

#include <string_view>

#include "analysis/curve_csv.h"
#include "common/app_error.h"
#include "storage/measurement_commands.h"
#include "storage/measurement_file.h"
#include "storage/measurement_format.h"
#include "sweep/numeric_rules.h"

namespace storage {

namespace {

// A CSV export of the longest sweep is under a megabyte; more than this is no reference.
constexpr std::size_t kLargestReferenceFile = 16 * 1024 * 1024;

}  // namespace

ReferenceCurve ReadReferenceFile(const std::string& path) {
  const auto bytes = measurement_file::ReadStart(path, kLargestReferenceFile);
  if (!bytes) throw common::AppError("'" + path + "' can't be read as a reference: the file does not exist");
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (text.starts_with(analysis::kCsvHeader)) {
    try {
      analysis::CsvCurve curve = analysis::ReadCurveCsv(text);
      return {std::move(curve.points), curve.resolution};
    } catch (const common::AppError& error) {
      throw common::AppError("'" + path + "' can't be read as a reference: " + error.what());
    }
  }
  const measurement_format::MeasurementSlots file = measurement_format::ReadMeasurement(*bytes);
  if (file.problem != measurement_format::ReadProblem::None) throw common::AppError(RefusedFileMessage(path, file));
  ReferenceCurve curve{{}, analysis::kWholeDbLevels};
  // The last slot only names the end of the range, as Load draws it.
  for (std::size_t i = 0; i + 1 < file.points.size(); ++i)
    curve.points.push_back({sweep::numeric_rules::MegahertzFromKhz(file.points[i].khz), double(file.points[i].level)});
  if (curve.points.empty()) throw common::AppError("'" + path + "' holds no point to serve as a reference");
  return curve;
}

}  // namespace storage
