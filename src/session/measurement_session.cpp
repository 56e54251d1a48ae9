// The measurement session: start-up from the settings file, the commands, the chart's data and tools, and shut-down
// in order.
#include "session/measurement_session.h"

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
  try {
    chart::ApplyRangeAtStartUp(RangeFieldTexts(view_), view_.DecimalSeparator(), range_, chart_);
  } catch (...) {
    view_.RangeChanged();
    throw;
  }
  view_.RangeChanged();
}

void MeasurementSession::WriteSettingsAndClosePort(const std::string& shownTitle, char separator) {
  try {
    const std::string title = storage::title_text::ForStorage(storedTitle_, shownTitle);
    storage::WriteSettings(config_.settingsPath, {measurementFolder_, title, link_.PortName(), range_}, separator);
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
  tools_.PointsChanged();
  view_.PointsChanged(sweep::PointsChange::Cleared);
}

void MeasurementSession::AddPoint(double frequency, double level, bool timedOut) {
  lastPoint_ = {frequency, level, timedOut};
  chart_.AddPoint(frequency, level, timedOut);
  tools_.PointsChanged();
  view_.PointsChanged(sweep::PointsChange::Added);
}

void MeasurementSession::CurveComplete() {
  tools_.CurveComplete();
  view_.PointsChanged(sweep::PointsChange::CurveComplete);
  // The sweep has ended: the next one takes a zoom made during it.
  if (run_.InProgress()) ApplyPendingZoom();
}

void MeasurementSession::ApplyRange() {
  // Whatever the fields hold now is applied, a zoom's texts included.
  zoomPending_ = false;
  // The axes changed before an error stay changed, so the view follows in either case.
  try {
    chart::ApplyRange(RangeFieldTexts(view_), view_.DecimalSeparator(), range_, chart_);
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
  offer.addMarker = points && cursorInPlotArea && tools_.Markers().size() < chart::ChartTools::kMostMarkers;
  offer.removeMarkers = !tools_.Markers().empty();
  offer.keepReference = !CurveToKeep().empty();
  offer.clearReference = reference;
  offer.showDifference = reference;
  offer.exportCsv = points && idle;
  offer.savePicture = idle;
  offer.undoZoom = tools_.CanUndoZoom();
  return offer;
}

// During a run the last whole sweep is kept, not the one still being drawn.
std::vector<analysis::Point> MeasurementSession::CurveToKeep() const {
  return run_.InProgress() ? tools_.WholeCurveOrPoints() : chart::AnalysisPoints(chart_.Points());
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
