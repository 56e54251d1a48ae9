// What the sweep run and the file commands tell about the chart: the plot cleared, a point, a whole curve, the range.
#pragma once

namespace sweep {

// Where a whole curve came from.
enum class CurveSource { Sweep, File };

// The one receiver of measured data and of the range (the measurement session): it keeps the chart's model and
// tools and gives the view its notice.
class MeasurementReceiver {
 public:
  virtual ~MeasurementReceiver() = default;

  // Removes every point from the chart; the axes, the title and the range stay.
  virtual void ClearPlot() = 0;
  // One point, frequency in MHz and level in dB, in the chart's frequency order (equal frequencies keep their
  // order of arrival). `timedOut`: no reply came for it, and its level is the stand-in the read gave.
  virtual void AddPoint(double frequency, double level, bool timedOut) = 0;
  // The chart now holds a whole curve: a sweep measured every point of its range (its levels as read, in 0.061 dB
  // steps), or a file was loaded (whole dB).
  virtual void CurveComplete(CurveSource source) = 0;
  // Parses the five range fields into the range and sets the axes; a failure raises AppError (what was done before
  // it stays done).
  virtual void ApplyRange() = 0;
};

}  // namespace sweep
