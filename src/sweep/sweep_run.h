// The sweep run behind Start, Stop and Reset: point after point, sweep after sweep, until Stop.
#pragma once

#include <optional>
#include <string>

#include "sweep/measurement_receiver.h"
#include "sweep/measuring_instrument.h"
#include "sweep/range_settings.h"
#include "sweep/sweep_state.h"
#include "sweep/sweep_view.h"

namespace sweep {

class SweepRun {
 public:
  // Points on an open port that time out one after the other before the run ends by itself.
  static constexpr int kTimedOutPointsToGiveUp = 3;

  // The run measures through `instrument`, shows through `view` and tells `chart` what it measured.
  SweepRun(RangeSettings& range, SweepState& state, MeasuringInstrument& instrument, SweepView& view,
           MeasurementReceiver& chart);

  // Start: runs sweeps until Stop and returns when the run has ended. Ignored while a run is in progress.
  void btnRunClick();
  // Stop: the sweep in progress still goes on to its last point (unless its points time out).
  void btnStopClick();
  // Reset: empties the chart only.
  void btnResetClick();

  // Stop that also ends the sweep in progress after the current point (the program is asked to end); no effect
  // when no run is in progress.
  void EndAfterThisPoint();

  bool InProgress() const { return inProgress_; }

 private:
  void RefuseUnmeasurableFields() const;
  std::int32_t CountPointsOrEndRun();
  void MeasureSweep();

  RangeSettings& range_;
  SweepState& state_;
  MeasuringInstrument& instrument_;
  SweepView& view_;
  MeasurementReceiver& chart_;
  bool inProgress_ = false;
  bool endAfterPoint_ = false;
  int timedOutInARow_ = 0;
};

// The highest frequency the instrument sweeps, in MHz.
inline constexpr double kInstrumentMaxMhz = 150;

// One level read as the run makes it: the instrument searches for the reply; a search that times out sets TimedOut
// and, once the window has handled what is queued (a Stop or close made during the point), shows "Time out" with
// TimeOutDetail for state.CurrentFrequency as its detail; then the reply's digits are read, also after a time-out.
double ReadLevel(MeasuringInstrument& instrument, SweepState& state, SweepView& view);

// What a timed-out point waited for: "No reply at 10.600 MHz within 10.0 s.", or with `waitedMs` 0 (a link without
// connection gives up at once) "No reply at 10.600 MHz: the port is not open."
std::string TimeOutDetail(double megahertz, int waitedMs);

// The message that ends a run whose instrument on `lineName` did not answer kTimedOutPointsToGiveUp points in a row.
std::string NoAnswerMessage(const std::string& lineName);
// The message for a range that gives no point or more points than the level table holds; a count beyond what an
// int32 holds is said as "more than 2,147,483,647".
std::string UnmeasurableRangeMessage(double fmin, double fmax, double fstep);
// A range whose Fmin or Fmax lies outside what the instrument sweeps (below 0 or above kInstrumentMaxMhz): the
// message naming each such field, its value (written with `separator`) and the limit, and saying that the fields are
// in MHz, since a range typed in kHz is the usual cause. Nothing for a range within.
std::optional<std::string> BeyondInstrumentMessage(double fmin, double fmax, char separator);

}  // namespace sweep
