// One measurement session: the range, the sweep state, the chart's model and tools, the instrument link and its
// port, the sweep run, the file commands, the measurement folder, and the settings read at start-up and written at
// the end.
#pragma once

#include <memory>
#include <string>

#include "instrument/instrument_link.h"
#include "instrument/serial_port.h"
#include "storage/measurement_commands.h"
#include "sweep/range_settings.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_view.h"
#include "chart/chart_model.h"
#include "chart/chart_tools.h"

namespace session {

// Where the settings live, how long a read waits, the devices behind COM1 and COM2.
struct SessionConfig {
  std::string settingsPath;
  int readTimeoutMs = instrument::InstrumentLink::kReadTimeoutMs;
  instrument::PortDevices portDevices = instrument::SystemPortDevices();
  instrument::PortTroubleDetail portTroubleDetail{};  // why a port did not open, shown with the message
};

// Everything a front end measures with, behind one SweepView; the front end owns it and shows what it asks.
class MeasurementSession {
 public:
  MeasurementSession(std::unique_ptr<instrument::SerialPort> port, sweep::SweepView& view, SessionConfig config);
  MeasurementSession(const MeasurementSession&) = delete;
  MeasurementSession& operator=(const MeasurementSession&) = delete;

  // Start-up, first half: reads the settings file into the range, the port name and the measurement folder, and
  // clears the run's flags. Gives the title to show in edJmeno.
  std::string ReadStoredSettings(char separator);
  // Start-up, second half, once the view shows the range fields: opens the port and applies the stored range,
  // widening the axes so that a stored range is never refused.
  void OpenPortAndApplyRange();
  // Shut-down: writes the settings with the title as shown, then closes the port, also when the write fails; the
  // write's error is thrown after the close.
  void WriteSettingsAndClosePort(const std::string& shownTitle, char separator);

  // Start: a port lost to a hang-up or never opened is tried again first, so plugging the adapter back in and
  // pressing Start works; a failure is shown once and the run goes on without connection. Returns when the run ends.
  void Start();
  void Stop() { run_.btnStopClick(); }
  void Reset() { run_.btnResetClick(); }
  void Save() { files_.btnSaveClick(); }
  void Load() { files_.btnLoadClick(); }
  void UseCom1() { link_.COM11Click(); }
  void UseCom2() { link_.COM21Click(); }
  void OpenSerialPort() { link_.OpenSerialPort(); }
  // The program is asked to end: a run ends after its current point.
  void EndAfterThisPoint() { run_.EndAfterThisPoint(); }
  bool RunInProgress() const { return run_.InProgress(); }

  // The view's ApplyRange: the range fields into the range, then the axes.
  void ApplyRange();
  // The view's chart operations: the chart changes and its tools follow.
  void AddPoint(double frequency, double level);
  void ClearPlot();
  void CurveComplete();

  const sweep::RangeSettings& Range() const { return range_; }
  const sweep::SweepState& State() const { return state_; }
  const instrument::InstrumentLink& Link() const { return link_; }
  const chart::ChartModel& Chart() const { return chart_; }
  chart::ChartModel& Chart() { return chart_; }
  const chart::ChartTools& Tools() const { return tools_; }
  chart::ChartTools& Tools() { return tools_; }
  const std::string& MeasurementFolder() const { return measurementFolder_; }

 private:
  SessionConfig config_;
  sweep::SweepView& view_;
  sweep::RangeSettings range_;
  sweep::SweepState state_;
  chart::ChartModel chart_;
  chart::ChartTools tools_;
  std::unique_ptr<instrument::SerialPort> port_;
  instrument::InstrumentLink link_;
  sweep::SweepRun run_;
  storage::MeasurementCommands files_;
  std::string measurementFolder_;
  std::string storedTitle_;  // the title's bytes as read at start-up
};

}  // namespace session
