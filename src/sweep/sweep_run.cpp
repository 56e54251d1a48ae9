// Start, Stop and Reset, and the sweep loop they drive.
#include "sweep/sweep_run.h"

#include <utility>

#include "common/app_error.h"
#include "sweep/number_text.h"
#include "sweep/numeric_rules.h"
#include "sweep/point_text.h"
#include "sweep/settle_delay.h"

namespace sweep {

namespace {

bool Measurable(std::int32_t pointCount) { return pointCount >= 1 && pointCount <= kLevelTableSize; }

// Clears the in-progress mark however the run ends, the error display included.
class InProgressMark {
 public:
  explicit InProgressMark(bool& mark) : mark_(mark) { mark_ = true; }
  ~InProgressMark() { mark_ = false; }
  InProgressMark(const InProgressMark&) = delete;
  InProgressMark& operator=(const InProgressMark&) = delete;

 private:
  bool& mark_;
};

}  // namespace

std::string UnmeasurableRangeMessage(double fmin, double fmax, double fstep) {
  const std::int32_t pointCount = numeric_rules::PointCount(fmin, fmax, fstep);
  if (pointCount < 1) return "The range gives no point to measure: check Fmin, Fmax and Fstep";
  // PointCount stops at 2,147,483,647: a (positive) quotient of 2^31 or more, or an infinite one, gives more.
  const numeric_rules::Extended quotient = numeric_rules::PointCountQuotient(fmin, fmax, fstep);
  const bool beyondCount = quotient.IsInfinity() || quotient.Exponent() >= 31;
  const std::string count = beyondCount ? "more than 2,147,483,647" : std::to_string(pointCount);
  return "The range gives " + count + " points; a sweep holds at most " + std::to_string(kLevelTableSize);
}

std::optional<std::string> BeyondInstrumentMessage(double fmin, double fmax, char separator) {
  const auto value = [separator](const char* field, double mhz) {
    return std::string(field) + " is " + number_text::FormatGeneral(mhz, separator) + " MHz";
  };
  // Each limit names the fields beyond it together: "Fmin is 10600 MHz and Fmax is 10800 MHz, beyond ...".
  std::string below, above;
  for (const auto& [field, mhz] : {std::pair{"Fmin", fmin}, std::pair{"Fmax", fmax}}) {
    std::string& clause = mhz < 0 ? below : above;
    if (mhz >= 0 && mhz <= kInstrumentMaxMhz) continue;
    clause += (clause.empty() ? "" : " and ") + value(field, mhz);
  }
  if (below.empty() && above.empty()) return std::nullopt;
  if (!below.empty()) below += ", below 0 MHz";
  if (!above.empty())
    above += ", beyond the instrument's " + number_text::FormatGeneral(kInstrumentMaxMhz, separator) + " MHz";
  const std::string clauses = below.empty() ? above : above.empty() ? below : below + ", and " + above;
  return clauses + ": the range fields are in MHz.";
}

SweepRun::SweepRun(RangeSettings& range, SweepState& state, MeasuringInstrument& instrument, SweepView& view,
                   MeasurementReceiver& chart)
    : range_(range), state_(state), instrument_(instrument), view_(view), chart_(chart) {}

double ReadLevel(MeasuringInstrument& instrument, SweepState& state, SweepView& view) {
  state.TimedOut = false;
  if (!instrument.AwaitReply()) {
    state.TimedOut = true;
    // Asked at once: a hang-up during the wait has closed the link, and the detail then says so.
    const std::string detail = TimeOutDetail(state.CurrentFrequency, instrument.ReadTimeoutMs());
    // A Stop or close the user made during this point is taken now: inside the box's own loop the main window is
    // blocked and the click would be thrown away.
    view.ProcessPendingEvents();
    view.ShowMessageBox("Time out", "ERROR", MessageStyle::Warning, detail);
  }
  return instrument.ReadReplyLevel();
}

std::string TimeOutDetail(double megahertz, int waitedMs) {
  const std::string point = "No reply at " + MegahertzText(megahertz) + " MHz";
  if (waitedMs <= 0) return point + ": the port is not open.";
  return point + " within " + SecondsText(waitedMs) + " s.";
}

void SweepRun::btnRunClick() {
  // A second run nested in the first one's event handling would resume the first with a foreign point count.
  if (inProgress_) return;
  InProgressMark mark(inProgress_);
  RefuseUnmeasurableFields();
  state_.TimedOut = false;
  state_.Running = true;
  timedOutInARow_ = 0;
  endAfterPoint_ = false;
  chart_.ClearPlot();
  chart_.ApplyRange();
  view_.EnableButtons(false);
  view_.SetStatusText(0, "running");
  do {
    MeasureSweep();
  } while (state_.Running);
}

void SweepRun::btnStopClick() {
  state_.Running = false;
  view_.EnableButtons(true);
  view_.SetStatusText(0, "");
}

void SweepRun::btnResetClick() { chart_.ClearPlot(); }

void SweepRun::EndAfterThisPoint() {
  if (!inProgress_) return;
  if (state_.Running) btnStopClick();
  endAfterPoint_ = true;
}

std::string NoAnswerMessage(const std::string& lineName) {
  return "No answer from " + lineName + " for " + std::to_string(SweepRun::kTimedOutPointsToGiveUp) +
         " points in a row: the run is stopped.";
}

// Refuses, before anything changes, a range that would spin without a point or overrun the level table. Texts that
// do not parse are left to ApplyRange, which reports them.
void SweepRun::RefuseUnmeasurableFields() const {
  const char separator = view_.DecimalSeparator();
  const auto fmin = number_text::TryParseFloat(view_.FieldText(EditField::edFmin), separator);
  const auto fmax = number_text::TryParseFloat(view_.FieldText(EditField::edFmax), separator);
  const auto fstep = number_text::TryParseFloat(view_.FieldText(EditField::edFstep), separator);
  if (!fmin || !fmax || !fstep) return;
  if (*fstep == 0 && *fmax != *fmin) return;  // the division error is raised by the sweep itself
  const std::int32_t count = numeric_rules::PointCount(*fmin, *fmax, *fstep);
  if (!Measurable(count)) throw common::AppError(UnmeasurableRangeMessage(*fmin, *fmax, *fstep));
}

std::int32_t SweepRun::CountPointsOrEndRun() {
  if (range_.Fstep == 0 && range_.Fmax != range_.Fmin) throw common::AppError("Floating point division by zero");
  const std::int32_t count = numeric_rules::PointCount(range_.Fmin, range_.Fmax, range_.Fstep);
  if (!Measurable(count)) {
    // The range was changed during the run; end it as Stop would and say why.
    btnStopClick();
    throw common::AppError(UnmeasurableRangeMessage(range_.Fmin, range_.Fmax, range_.Fstep));
  }
  return count;
}

void SweepRun::MeasureSweep() {
  chart_.ClearPlot();
  state_.SweepAbandoned = false;
  state_.PointCount = CountPointsOrEndRun();
  bool sweepTimedOut = false;
  // PointCount is read afresh before every point: a load during the sweep's finishing ends it.
  for (std::int32_t i = 0; i < state_.PointCount && i < kLevelTableSize && !state_.SweepAbandoned; ++i) {
    double frequency = numeric_rules::PointFrequency(i, range_.Fmin, range_.Fstep);
    if (frequency > range_.Fmax) frequency = range_.Fmax;
    state_.CurrentFrequency = frequency;
    instrument_.SendFrequency(frequency);
    SettleDelay();
    state_.CurrentLevel = ReadLevel(instrument_, state_, view_);
    // A load taken while the time-out was handled holds the tables now; this point must not overwrite them.
    if (state_.SweepAbandoned) return;
    sweepTimedOut = sweepTimedOut || state_.TimedOut;
    timedOutInARow_ = state_.TimedOut ? timedOutInARow_ + 1 : 0;
    state_.LevelTable[i] = numeric_rules::WholeDb(state_.CurrentLevel);
    state_.KhzTable[i] = numeric_rules::KhzValue(frequency);
    view_.ShowPointValues(FrequencyText(frequency), LevelText(state_.CurrentLevel));
    chart_.AddPoint(frequency, state_.CurrentLevel, state_.TimedOut);
    view_.ProcessPendingEvents();
    if (state_.SweepAbandoned) return;
    // A sweep cut short holds only the points it measured, so a save never writes points of another range.
    const auto cutShort = [&] { state_.PointCount = i + 1; };
    // Without a connection every point would raise another "Time out" box and Stop could never be reached.
    if (state_.TimedOut && !instrument_.Connected()) {
      if (state_.Running) btnStopClick();
      return cutShort();
    }
    // An instrument that keeps failing ends the run by itself, with one message instead of a box per point. A run
    // the user has already stopped ends here anyway, without it.
    if (timedOutInARow_ >= kTimedOutPointsToGiveUp && state_.Running) {
      btnStopClick();
      cutShort();
      view_.ShowMessageBox(NoAnswerMessage(instrument_.LineName()), "Error", MessageStyle::Error);
      return;
    }
    if (endAfterPoint_) return cutShort();
    // Points that time out take two read time-outs each: a Stop ends such a sweep after the current point.
    if (sweepTimedOut && !state_.Running) return cutShort();
  }
  if (!state_.SweepAbandoned) chart_.CurveComplete(CurveSource::Sweep);
}

}  // namespace sweep
