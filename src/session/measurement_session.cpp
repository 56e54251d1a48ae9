// The measurement session: start-up from the settings file, the commands, the chart's data and tools, and shut-down
// in order.
#include "session/measurement_session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chart/apply_range.h"
#include "storage/settings_file.h"
#include "storage/title_text.h"
#include "sweep/number_text.h"

namespace session {

namespace {

chart::RangeTexts RangeFieldTexts(const sweep::SweepView& view) {
  using sweep::EditField;
  return {view.FieldText(EditField::edFmin), view.FieldText(EditField::edFmax), view.FieldText(EditField::edFstep),
          view.FieldText(EditField::edMindb), view.FieldText(EditField::edMaxdb)};
}

}  // namespace

MeasurementSession::MeasurementSession(std::unique_ptr<instrument::SerialPort> port, sweep::SweepView& view,
                                       SessionConfig config)
    : config_(std::move(config)),
      view_(view),
      port_(std::move(port)),
      link_(*port_, config_.readTimeoutMs, config_.portDevices),
      run_(range_, state_, link_, view, *this),
      files_(state_, view, *this) {}

std::string MeasurementSession::ReadStoredSettings(char separator) {
  const storage::StoredSettings stored = storage::ReadSettings(config_.settingsPath, separator);
  measurementFolder_ = stored.Directory;
  link_.SetPortName(stored.PortName);
  range_ = stored.Range;
  storedTitle_ = stored.Title;
  state_.Running = false;
  state_.TimedOut = false;
  return storage::title_text::ForDisplay(stored.Title);
}

void MeasurementSession::OpenPortAndApplyRange() {
  OpenSerialPort();
  ApplyRangeBy(chart::ApplyRangeAtStartUp);
}

void MeasurementSession::WriteSettingsAndClosePort(const std::string& shownTitle, char separator) {
  try {
    const std::string title = storage::title_text::ForStorage(storedTitle_, shownTitle);
    // A level axis fitted to the difference is the tool's, not the user's: the user's scale is what is kept.
    sweep::RangeSettings range = range_;
    if (userLevelScale_ && range.MinDb == -userLevelScale_->span && range.MaxDb == userLevelScale_->span) {
      range.MinDb = userLevelScale_->minDb;
      range.MaxDb = userLevelScale_->maxDb;
    }
    storage::WriteSettings(config_.settingsPath, {measurementFolder_, title, link_.PortName(), range}, separator);
  } catch (...) {
    link_.ClosePort();
    throw;
  }
  link_.ClosePort();
}

void MeasurementSession::OpenSerialPort() {
  if (link_.OpenSerialPort()) return;
  // Looked at at once, while the program that holds the device still has it.
  const std::string device = link_.DevicePath();
  view_.ShowMessageBox("Can't open serial port", "Error", sweep::MessageStyle::Error,
                       config_.portTroubleDetail ? config_.portTroubleDetail(device) : std::string());
}

void MeasurementSession::ChoosePort(const std::string& portName) {
  link_.ClosePort();
  link_.SetPortName(portName);
  view_.SetStatusText(1, portName);
  OpenSerialPort();
}

void MeasurementSession::Start(BeyondInstrument beyond) {
  if (run_.InProgress()) return run_.btnRunClick();
  // Asked before anything changes or is sent: a range typed in kHz would otherwise be swept at once.
  if (beyond == BeyondInstrument::Ask) {
    if (const auto message = RangeBeyondInstrument()) {
      const sweep::MessageResult answer = view_.ShowMessageBox(*message, "Warning", sweep::MessageStyle::Question,
                                                               "Sweep this range all the same?");
      if (answer != sweep::MessageResult::Yes) return;
    }
  }
  if (!link_.Connected()) OpenSerialPort();
  tools_.SetLevelResolution(analysis::kLiveLevels);
  run_.btnRunClick();
  // A zoom made during the run's last sweep.
  ApplyPendingZoom();
}

std::optional<std::string> MeasurementSession::RangeBeyondInstrument() const {
  const char separator = view_.DecimalSeparator();
  const auto fmin = sweep::number_text::TryParseFloat(view_.FieldText(sweep::EditField::edFmin), separator);
  const auto fmax = sweep::number_text::TryParseFloat(view_.FieldText(sweep::EditField::edFmax), separator);
  if (!fmin || !fmax) return std::nullopt;
  return sweep::BeyondInstrumentMessage(*fmin, *fmax, separator);
}

void MeasurementSession::ClearPlot() {
  chart_.ClearPlot();
  tools_.Cleared();
  view_.PointsChanged(sweep::PointsChange::Cleared);
}

void MeasurementSession::AddPoint(double frequency, double level, bool timedOut) {
  lastPoint_ = {frequency, level, timedOut};
  chart_.AddPoint(frequency, level, timedOut);
  tools_.PointAdded();
  view_.PointsChanged(sweep::PointsChange::Added);
}

void MeasurementSession::CurveComplete(sweep::CurveSource source) {
  if (source == sweep::CurveSource::File) {
    // A file is no sweep of a run: the average and the max hold start again from it.
    tools_.SetLevelResolution(analysis::kWholeDbLevels);
    tools_.RestartDisplay();
  }
  tools_.CurveComplete();
  view_.PointsChanged(sweep::PointsChange::CurveComplete);
  // The sweep has ended: the next one takes a zoom made during it.
  if (run_.InProgress()) ApplyPendingZoom();
}

void MeasurementSession::ApplyRange() {
  // Whatever the fields hold now is applied, a zoom's texts included.
  zoomPending_ = false;
  ApplyRangeBy(chart::ApplyRange);
}

void MeasurementSession::ApplyRangeBy(RangeRule rule) {
  // The axes changed before an error stay changed, so the view follows in either case.
  try {
    rule(RangeFieldTexts(view_), view_.DecimalSeparator(), range_, chart_);
  } catch (...) {
    view_.RangeChanged();
    throw;
  }
  view_.RangeChanged();
}

// Only what can be done now is offered. Files are written while no run is in progress, as Save is.
ChartToolOffer MeasurementSession::OfferedTools(bool cursorInPlotArea) const {
  const bool points = !chart_.Points().empty();
  const bool idle = !run_.InProgress();
  const bool reference = !tools_.Reference().empty();
  ChartToolOffer offer;
  offer.addMarker = cursorInPlotArea && tools_.Markers().size() < chart::ChartTools::kMostMarkers;
  offer.removeMarkers = !tools_.Markers().empty();
  offer.keepReference = !CurveToKeep().points.empty();
  offer.clearReference = reference;
  offer.showDifference = reference;
  offer.exportCsv = points && idle;
  offer.savePicture = idle;
  offer.undoZoom = tools_.CanUndoZoom();
  offer.restartDisplay = tools_.Display() != chart::DisplayMode::Measured;
  return offer;
}

// During a run the last whole sweep is kept, not the one still being drawn.
storage::ReferenceCurve MeasurementSession::CurveToKeep() const {
  storage::ReferenceCurve curve{{}, tools_.Resolution()};
  if (run_.InProgress()) {
    curve = {tools_.WholeCurveOrPoints(), tools_.LastWholeResolution()};
    std::erase_if(curve.points, [](const analysis::Point& point) { return point.missing; });
  } else {
    curve.points = tools_.DisplayedPoints();
  }
  return curve;
}

void MeasurementSession::KeepReference() {
  storage::ReferenceCurve curve = CurveToKeep();
  tools_.KeepAsReference(std::move(curve.points), curve.resolution);
}

void MeasurementSession::LoadReference(const std::string& path) {
  storage::ReferenceCurve curve = storage::ReadReferenceFile(path);
  tools_.KeepAsReference(analysis::SortedByFrequency(curve.points), curve.resolution);
}

void MeasurementSession::ClearReference() {
  tools_.ClearReference();
  if (userLevelScale_) RestoreLevelAxis();
}

void MeasurementSession::SetShowDifference(bool on) {
  tools_.SetShowDifference(on);
  if (tools_.ShowDifference() && !userLevelScale_) FitLevelAxisToDifference();
  else if (!tools_.ShowDifference() && userLevelScale_) RestoreLevelAxis();
}

namespace {

// The smallest of 1, 2, 5, 10, 20, 50, ... dB that holds a difference of `largest` dB with a little room.
double TidyLevelSpan(double largest) {
  const double wanted = std::max(largest * 1.05, 1.0);
  for (double decade = 1;; decade *= 10)
    for (const double step : {1.0, 2.0, 5.0})
      if (step * decade >= wanted || !std::isfinite(step * decade)) return step * decade;
}

}  // namespace

void MeasurementSession::FitLevelAxisToDifference() {
  double largest = 0;
  for (const analysis::Point& point : tools_.WholeCurveOrPoints()) {
    if (point.missing) continue;
    if (const auto shown = tools_.ShownLevel(point.mhz, point.db)) largest = std::max(largest, std::abs(*shown));
  }
  const double span = TidyLevelSpan(largest);
  userLevelScale_ = LevelScale{view_.FieldText(sweep::EditField::edMindb), view_.FieldText(sweep::EditField::edMaxdb),
                               range_.MinDb, range_.MaxDb, span};
  const char separator = view_.DecimalSeparator();
  view_.SetFieldText(sweep::EditField::edMindb, sweep::number_text::FormatGeneral(-span, separator));
  view_.SetFieldText(sweep::EditField::edMaxdb, sweep::number_text::FormatGeneral(span, separator));
  ApplyRangeBy(chart::ApplyRangeAtStartUp);
}

void MeasurementSession::RestoreLevelAxis() {
  const LevelScale scale = *userLevelScale_;
  userLevelScale_.reset();
  // Values the user typed meanwhile are the user's own now.
  if (range_.MinDb != -scale.span || range_.MaxDb != scale.span) return;
  view_.SetFieldText(sweep::EditField::edMindb, scale.minText);
  view_.SetFieldText(sweep::EditField::edMaxdb, scale.maxText);
  ApplyRangeBy(chart::ApplyRangeAtStartUp);
}

void MeasurementSession::ZoomTo(double fromMhz, double toMhz) {
  tools_.PushZoom({view_.FieldText(sweep::EditField::edFmin), view_.FieldText(sweep::EditField::edFmax)});
  ShowRangeTexts(chart::ZoomFieldTexts(fromMhz, toMhz, view_.DecimalSeparator()));
}

void MeasurementSession::UndoZoom() {
  if (const auto texts = tools_.PopZoom()) ShowRangeTexts(*texts);
}

void MeasurementSession::ShowRangeTexts(const std::pair<std::string, std::string>& texts) {
  view_.SetFieldText(sweep::EditField::edFmin, texts.first);
  view_.SetFieldText(sweep::EditField::edFmax, texts.second);
  // The sweep in progress reads the range at every point: applied now, it would go on over the new range.
  if (run_.InProgress()) {
    zoomPending_ = true;
    return;
  }
  ApplyRange();
}

void MeasurementSession::ApplyPendingZoom() {
  if (!zoomPending_) return;
  try {
    ApplyRange();
  } catch (...) {
    if (run_.InProgress()) run_.btnStopClick();
    throw;
  }
}

}  // namespace session
