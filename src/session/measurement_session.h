// One measurement session: the range, the sweep state, the chart's model and tools, the instrument link and its
// port, the sweep run, the file commands, the measurement folder, and the settings read at start-up and written at
// the end. It is the one receiver of measured data and of the range; the view only shows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filter_figures.h"
#include "chart/apply_range.h"
#include "chart/chart_model.h"
#include "chart/chart_tools.h"
#include "instrument/instrument_link.h"
#include "instrument/serial_port.h"
#include "storage/measurement_commands.h"
#include "storage/reference_file.h"
#include "sweep/measurement_receiver.h"
#include "sweep/range_settings.h"
#include "sweep/sweep_run.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_view.h"

namespace session {

// Where the settings live, how long a read waits, the devices behind COM1 and COM2.
struct SessionConfig {
  std::string settingsPath;
  int readTimeoutMs = instrument::InstrumentLink::kReadTimeoutMs;
  instrument::PortDevices portDevices = instrument::SystemPortDevices();
  instrument::PortTroubleDetail portTroubleDetail{};  // why a port did not open, shown with the message
};

// The chart tools that can act now, as the chart's context menu offers them.
struct ChartToolOffer {
  bool addMarker = false;
  bool removeMarkers = false;
  bool keepReference = false;
  bool clearReference = false;
  bool showDifference = false;
  bool exportCsv = false;
  bool savePicture = false;
  bool undoZoom = false;
  bool restartDisplay = false;
};

// The point the session received last, as the run or a load gave it.
struct ReceivedPoint {
  double mhz = 0;
  double db = 0;
  bool timedOut = false;
};

// What Start does with range fields beyond what the instrument sweeps (sweep::BeyondInstrumentMessage).
enum class BeyondInstrument {
  Ask,    // the view asks; No leaves everything as it was and sends nothing
  Sweep,  // the front end has decided already (quenrik-sweep --beyond-range)
};

// Everything a front end measures with, behind one SweepView; the front end owns it and shows what it asks.
class MeasurementSession : public sweep::MeasurementReceiver {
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
  // The end of a front end that keeps no settings: the port is closed.
  void ClosePort() { link_.ClosePort(); }

  // Opens the port PortName names; a failure shows "Can't open serial port" with why, and the link carries on
  // without a connection.
  void OpenSerialPort();
  // The Options menu's ports (COM1, COM2, a port listed, another device): closes the port, takes the name, shows it
  // in status panel 1, opens it.
  void ChoosePort(const std::string& portName);
  // The port to open next, without opening it.
  void SetPortName(const std::string& portName) { link_.SetPortName(portName); }

  // Start: range fields beyond the instrument are asked about first (see BeyondInstrument). A port lost to a hang-up
  // or never opened is tried again, so plugging the adapter back in and pressing Start works; a failure is shown once
  // and the run goes on without connection. Returns when the run ends.
  void Start(BeyondInstrument beyond = BeyondInstrument::Ask);
  // The message for range fields beyond what the instrument sweeps; nothing when they lie within it, or when they do
  // not parse (Start reports those).
  std::optional<std::string> RangeBeyondInstrument() const;
  void Stop() { run_.btnStopClick(); }
  void Reset() { run_.btnResetClick(); }
  // Save; `keepGoing` is asked while the write waits for a slow reader (see storage::safe_write).
  void Save(const storage::safe_write::KeepGoing& keepGoing = {}) { files_.btnSaveClick(keepGoing); }
  void Load() { files_.btnLoadClick(); }
  // Load of a file named without the dialog (the window's command line).
  void LoadFile(const std::string& path) { files_.LoadFile(path); }
  // The program is asked to end: a run ends after its current point.
  void EndAfterThisPoint() { run_.EndAfterThisPoint(); }
  bool RunInProgress() const { return run_.InProgress(); }

  // What the run and the file commands tell; the model and tools follow and the view gets its notice.
  void ClearPlot() override;
  void AddPoint(double frequency, double level, bool timedOut) override;
  void CurveComplete(sweep::CurveSource source) override;
  // The range fields into the range, then the axes; the view is told also when it fails part-way.
  void ApplyRange() override;
  // The chart title follows the measurement name.
  void SetTitleFromName(const std::string& name) { chart_.SetTitleFromName(name); }

  // The chart tools. What the context menu offers, with the cursor inside the plot area or not.
  ChartToolOffer OfferedTools(bool cursorInPlotArea) const;
  // The curve "Keep as reference" takes: the curve on screen as displayed, or during a run the last whole sweep; its
  // timed-out points left out.
  storage::ReferenceCurve CurveToKeep() const;
  // A marker near mhz: on the last whole curve's nearest measured frequency, or on the sweep's step.
  void AddMarker(double mhz) { tools_.AddMarker(mhz, range_.Fmin, range_.Fstep); }
  void RemoveMarkers() { tools_.RemoveMarkers(); }
  void KeepReference();
  // A reference from a measurement file or a CSV export; a file that cannot be read raises AppError and the
  // reference stays as it was.
  void LoadReference(const std::string& path);
  void ClearReference();
  // The difference to the reference: switched on, the level axis is fitted to it (a tidy span, e.g. -2 to 2 dB) and
  // the dB fields show it; switched off, the user's Min dB and Max dB come back unless they were changed meanwhile.
  void SetShowDifference(bool on);
  void SetAnalysisShown(bool on) { tools_.SetAnalysisShown(on); }
  void SetFilterType(std::optional<analysis::FilterType> type) { tools_.SetFilterType(type); }
  void SetDisplay(chart::DisplayMode mode, int averaged) { tools_.SetDisplay(mode, averaged); }
  void RestartDisplay() { tools_.RestartDisplay(); }
  void SetFaintTraceShown(bool on) { tools_.SetFaintTraceShown(on); }
  void SetReadoutShown(bool on) { tools_.SetReadoutShown(on); }
  // The cursor over the plot at a frequency, or away from it.
  void SetReadoutAt(std::optional<double> mhz) { tools_.SetReadoutAt(mhz); }
  // A drag across the chart: edFmin and edFmax take the span's ends, rounded to whole kHz, and the range is applied
  // as leaving the fields applies it; during a run, when the sweep in progress has ended, so that sweep keeps its
  // range. The texts before it can be put back with UndoZoom, which takes effect the same way.
  void ZoomTo(double fromMhz, double toMhz);
  void UndoZoom();
  // A zoom made during the run waits for the end of the sweep in progress.
  bool ZoomPending() const { return zoomPending_; }

  const sweep::RangeSettings& Range() const { return range_; }
  const sweep::SweepState& State() const { return state_; }
  const instrument::InstrumentLink& Link() const { return link_; }
  const chart::ChartModel& Chart() const { return chart_; }
  const chart::ChartTools& Tools() const { return tools_; }
  const std::string& MeasurementFolder() const { return measurementFolder_; }
  const ReceivedPoint& LastPoint() const { return lastPoint_; }

 private:
  // Puts two texts into edFmin and edFmax and applies the range, at once or when the sweep in progress ends.
  void ShowRangeTexts(const std::pair<std::string, std::string>& texts);
  // Applies a zoom that waited for the end of a sweep; a failure ends the run as Stop does before it is raised.
  void ApplyPendingZoom();
  // The level axis fitted to the difference, and the user's own scale back.
  void FitLevelAxisToDifference();
  void RestoreLevelAxis();
  // The five range fields applied by `rule` (chart::ApplyRange, or chart::ApplyRangeAtStartUp, which widens each axis
  // first, for start-up and the program's own rescale, which the axes must never refuse); the view is told also when
  // it fails part-way.
  using RangeRule = void (*)(const chart::RangeTexts&, char, sweep::RangeSettings&, chart::ChartModel&);
  void ApplyRangeBy(RangeRule rule);

  SessionConfig config_;
  sweep::SweepView& view_;
  sweep::RangeSettings range_;
  sweep::SweepState state_;
  chart::ChartModel chart_;
  chart::ChartTools tools_{chart_};
  std::unique_ptr<instrument::SerialPort> port_;
  instrument::InstrumentLink link_;
  sweep::SweepRun run_;
  storage::MeasurementCommands files_;
  std::string measurementFolder_;
  std::string storedTitle_;  // the title's bytes as read at start-up
  ReceivedPoint lastPoint_;
  bool zoomPending_ = false;
  // While the level axis is fitted to the difference: the user's own dB fields and levels, and the fitted span.
  struct LevelScale {
    std::string minText, maxText;
    double minDb = 0, maxDb = 0;
    double span = 0;
  };
  std::optional<LevelScale> userLevelScale_;
};

}  // namespace session
