// The measurement session: start-up from the settings file, the commands, and shut-down in order.
#include "session/measurement_session.h"

#include <utility>

#include "storage/settings_file.h"
#include "storage/title_text.h"
#include "chart/apply_range.h"

namespace session {

MeasurementSession::MeasurementSession(std::unique_ptr<instrument::SerialPort> port, sweep::SweepView& view,
                                       SessionConfig config)
    : config_(std::move(config)),
      view_(view),
      port_(std::move(port)),
      link_(*port_, state_, view, config_.readTimeoutMs, config_.portDevices, config_.portTroubleDetail),
      run_(range_, state_, link_, view),
      files_(state_, view) {}

std::string MeasurementSession::ReadStoredSettings(char separator) {
  const storage::StoredSettings stored = storage::ReadSettings(config_.settingsPath, separator);
  measurementFolder_ = stored.Directory;
  link_.PortName = stored.PortName;
  range_ = stored.Range;
  storedTitle_ = stored.Title;
  state_.Running = false;
  state_.TimedOut = false;
  return storage::title_text::ForDisplay(stored.Title);
}

void MeasurementSession::OpenPortAndApplyRange() {
  link_.OpenSerialPort();
  chart::ApplyRangeAtStartUp(view_, range_, chart_);
}

void MeasurementSession::WriteSettingsAndClosePort(const std::string& shownTitle, char separator) {
  try {
    const std::string title = storage::title_text::ForStorage(storedTitle_, shownTitle);
    storage::WriteSettings(config_.settingsPath, {measurementFolder_, title, link_.PortName, range_}, separator);
  } catch (...) {
    link_.ClosePort();
    throw;
  }
  link_.ClosePort();
}

void MeasurementSession::Start() {
  if (!run_.InProgress() && !link_.Connected()) link_.OpenSerialPort();
  run_.btnRunClick();
}

void MeasurementSession::ApplyRange() { chart::ApplyRange(view_, range_, chart_); }

void MeasurementSession::AddPoint(double frequency, double level) {
  chart_.AddPoint(frequency, level);
  tools_.PointsChanged(chart_.Points());
}

void MeasurementSession::ClearPlot() {
  chart_.ClearPlot();
  tools_.PointsChanged(chart_.Points());
}

void MeasurementSession::CurveComplete() { tools_.CurveComplete(chart_.Points()); }

}  // namespace session
