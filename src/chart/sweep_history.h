// The whole sweeps a display choice keeps: the running average over N sweeps and the max hold, and the curve each
// shows.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "analysis/curve_points.h"

namespace chart {

// What the chart shows of the sweeps: each as measured, the running average of the last N, or the highest level
// each point has reached.
enum class DisplayMode { Measured, Average, MaxHold };

class SweepHistory {
 public:
  // The sweep counts the average offers.
  static constexpr int kAverageCounts[] = {2, 4, 8, 16};
  static constexpr int kMostAveraged = 16;

  // The display choice; the kept sweeps stay, so a change of N or of the choice shows at once.
  void SetMode(DisplayMode mode, int averaged);
  DisplayMode Mode() const { return mode_; }
  int Averaged() const { return averaged_; }

  // A whole sweep, in frequency order with its missing points marked. A sweep whose frequencies differ from the kept
  // ones (the range changed) starts the average and the max hold again.
  void Add(std::vector<analysis::Point> sweep);
  // Forgets every kept sweep: the average and the max hold start again.
  void Restart();

  // The whole curve as displayed: the last sweep; the mean of the last N sweeps, each point over those that measured
  // it; or the highest level measured at each point since the start. A point no kept sweep measured stays missing.
  // Empty while no sweep is kept.
  const std::vector<analysis::Point>& Displayed() const { return displayed_; }

  // The level shown for point i of the running sweep, at `mhz` with the measured `db`: averaged with the last N - 1
  // kept sweeps, or held above their highest, where the kept sweeps have a point i at that frequency; as measured
  // otherwise. A timed-out point takes the kept sweeps' level alone where they have one.
  double RunningLevel(std::size_t i, double mhz, double db, bool timedOut) const;

 private:
  void Recompute();

  DisplayMode mode_ = DisplayMode::Measured;
  int averaged_ = 4;
  std::deque<std::vector<analysis::Point>> kept_;  // the latest last, at most kMostAveraged
  std::vector<analysis::Point> maxHold_;           // every sweep since the start
  std::vector<analysis::Point> displayed_;
  // For the running sweep: the sum and count of the last N - 1 kept sweeps' measured levels at each point.
  std::vector<double> runningSum_;
  std::vector<int> runningCount_;
};

}  // namespace chart
