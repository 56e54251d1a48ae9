// The interface the sweep run measures through: one frame out and one level reply in per point.
#pragma once

#include <string>

namespace sweep {

class MeasuringInstrument {
 public:
  virtual ~MeasuringInstrument() = default;
  virtual void SendFrequency(double megahertz) = 0;
  // Waits for one level reply; sets SweepState::TimedOut when none came.
  virtual double ReadLevel() = 0;
  // False when the last attempt to open the port failed: every read then times out at once.
  virtual bool Connected() const = 0;
  // The port as the user knows it, for messages about the line.
  virtual std::string LineName() const = 0;
};

}  // namespace sweep
