// Save and Load through the view: file dialogs, the overwrite question, status texts, range fields and chart.
#include "storage/measurement_commands.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "storage/measurement_file.h"
#include "storage/safe_write.h"
#include "common/app_error.h"
#include "sweep/number_text.h"
#include "sweep/numeric_rules.h"

namespace storage {

using measurement_format::MeasuredPoint;
using measurement_format::MeasurementSlots;
using measurement_format::ReadProblem;

std::string RefusedFileMessage(const std::string& path, const MeasurementSlots& file) {
  const std::string name = "'" + path + "'";
  switch (file.problem) {
    case ReadProblem::None: break;
    case ReadProblem::TooShort: return name + " is not a measurement file: it is shorter than the 97-byte header";
    case ReadProblem::CountBelowOne:
      return name + " is not a measurement file: its record count is " + std::to_string(file.recordCount);
    case ReadProblem::CountTooLarge:
      return name + " claims " + std::to_string(file.recordCount - 1) + " points; a measurement holds at most " +
             std::to_string(sweep::kLevelTableSize);
    case ReadProblem::NoFirstPoint: return name + " has no readable first point";
  }
  return {};
}

MeasurementCommands::MeasurementCommands(sweep::SweepState& state, sweep::SweepView& view,
                                         sweep::MeasurementReceiver& chart)
    : state_(state), view_(view), chart_(chart) {}

void MeasurementCommands::btnSaveClick(const safe_write::KeepGoing& keepGoing) {
  const auto path = view_.ChooseFile(sweep::FileKind::Save, view_.FieldText(sweep::EditField::edJmeno));
  if (!path) return;
  if (measurement_file::FileExists(*path) &&
      view_.ShowMessageBox("File already exists - overwrite?", "Warning", sweep::MessageStyle::Question) !=
          sweep::MessageResult::Yes) {
    return;
  }
  view_.SetStatusText(0, "Saving");
  view_.RepaintNow();
  // The run never leaves PointCount outside the table; the clamp keeps the tables' bounds whatever it holds.
  const auto count = static_cast<std::size_t>(std::clamp(state_.PointCount, 0, sweep::kLevelTableSize));
  std::vector<MeasuredPoint> points(count);
  for (std::size_t i = 0; i < count; ++i) points[i] = {state_.KhzTable[i], state_.LevelTable[i]};
  const measurement_format::Bytes bytes = measurement_format::WriteMeasurement(points);
  const auto failure = safe_write::SaveFile(
      *path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {.keepGoing = keepGoing});
  view_.SetStatusText(0, "");
  if (failure) throw common::AppError(*failure);
}

void MeasurementCommands::btnLoadClick() {
  const auto path = view_.ChooseFile(sweep::FileKind::Open, "");
  if (path) LoadFile(*path);
}

void MeasurementCommands::LoadFile(const std::string& path) {
  view_.SetStatusText(0, "Loading");
  view_.RepaintNow();
  const auto bytes = measurement_file::ReadStart(path, measurement_format::kLargestUsefulFile);
  if (!bytes) {
    view_.ShowMessageBox("File does not exist", "Error", sweep::MessageStyle::Warning);
    view_.SetStatusText(0, "");
    return;
  }
  const MeasurementSlots file = measurement_format::ReadMeasurement(*bytes);
  if (file.problem != ReadProblem::None) {
    view_.ShowMessageBox(RefusedFileMessage(path, file), "Error", sweep::MessageStyle::Warning);
    view_.SetStatusText(0, "");
    return;
  }
  Store(file);
  chart_.ClearPlot();
  // An error in ApplyRange ends the command here: the plot stays empty and the status keeps "Loading".
  Show(file);
  chart_.CurveComplete(sweep::CurveSource::File);
  view_.SetStatusText(0, "");
}

// The file's points become the last sweep: a Save writes them back, and a sweep still finishing ends at once.
void MeasurementCommands::Store(const MeasurementSlots& file) {
  const std::size_t stored = std::min(file.points.size(), static_cast<std::size_t>(sweep::kLevelTableSize));
  for (std::size_t i = 0; i < stored; ++i) {
    state_.KhzTable[i] = file.points[i].khz;
    state_.LevelTable[i] = file.points[i].level;
  }
  state_.PointCount = file.recordCount - 1;
  state_.SweepAbandoned = true;
}

// A file with no readable slot (a count of 1 and no record) leaves the range fields' texts as they are.
void MeasurementCommands::Show(const MeasurementSlots& file) {
  if (!file.points.empty()) {
    const char separator = view_.DecimalSeparator();
    const auto text = [separator](const MeasuredPoint& slot) {
      return sweep::number_text::FormatGeneral(sweep::numeric_rules::MegahertzFromKhz(slot.khz), separator);
    };
    view_.SetFieldText(sweep::EditField::edFmin, text(file.points.front()));
    view_.SetFieldText(sweep::EditField::edFmax, text(file.points.back()));
  }
  chart_.ApplyRange();
  // The last slot only names the end of the range: C slots draw C - 1 points.
  for (std::size_t i = 0; i + 1 < file.points.size(); ++i) {
    state_.CurrentLevel = file.points[i].level;
    chart_.AddPoint(sweep::numeric_rules::MegahertzFromKhz(file.points[i].khz), state_.CurrentLevel, false);
  }
}

}  // namespace storage
