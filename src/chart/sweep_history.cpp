// Keeping whole sweeps, and the average and max hold made of them.
#include "chart/sweep_history.h"

#include <algorithm>
#include <utility>

namespace chart {

namespace {

bool SameFrequencies(const std::vector<analysis::Point>& a, const std::vector<analysis::Point>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const analysis::Point& x, const analysis::Point& y) { return x.mhz == y.mhz; });
}

}  // namespace

void SweepHistory::SetMode(DisplayMode mode, int averaged) {
  mode_ = mode;
  averaged_ = std::clamp(averaged, 1, kMostAveraged);
  Recompute();
}

void SweepHistory::Add(std::vector<analysis::Point> sweep) {
  if (!kept_.empty() && !SameFrequencies(kept_.back(), sweep)) Restart();
  if (maxHold_.empty()) {
    maxHold_ = sweep;
  } else {
    for (std::size_t i = 0; i < sweep.size(); ++i) {
      if (sweep[i].missing) continue;
      if (maxHold_[i].missing || sweep[i].db > maxHold_[i].db) maxHold_[i] = sweep[i];
    }
  }
  kept_.push_back(std::move(sweep));
  if (kept_.size() > static_cast<std::size_t>(kMostAveraged)) kept_.pop_front();
  Recompute();
}

void SweepHistory::Restart() {
  kept_.clear();
  maxHold_.clear();
  Recompute();
}

namespace {

// The sum and count of the measured levels of the last `sweeps` kept sweeps at each point.
void SumLast(const std::deque<std::vector<analysis::Point>>& kept, std::size_t sweeps, std::vector<double>& sum,
             std::vector<int>& count) {
  const std::size_t n = kept.back().size();
  sum.assign(n, 0);
  count.assign(n, 0);
  for (std::size_t k = kept.size() - sweeps; k < kept.size(); ++k) {
    for (std::size_t i = 0; i < n; ++i) {
      if (kept[k][i].missing) continue;
      sum[i] += kept[k][i].db;
      ++count[i];
    }
  }
}

}  // namespace

void SweepHistory::Recompute() {
  displayed_.clear();
  runningSum_.clear();
  runningCount_.clear();
  if (kept_.empty()) return;
  switch (mode_) {
    case DisplayMode::Measured: displayed_ = kept_.back(); break;
    case DisplayMode::MaxHold: displayed_ = maxHold_; break;
    case DisplayMode::Average: {
      const std::size_t sweeps = static_cast<std::size_t>(averaged_);
      std::vector<double> sum;
      std::vector<int> count;
      SumLast(kept_, std::min(kept_.size(), sweeps), sum, count);
      displayed_ = kept_.back();
      for (std::size_t i = 0; i < displayed_.size(); ++i) {
        displayed_[i].missing = count[i] == 0;
        if (count[i] > 0) displayed_[i].db = sum[i] / count[i];
      }
      // A running sweep is the newest of the N: it is averaged with the last N - 1 kept ones.
      SumLast(kept_, std::min(kept_.size(), sweeps - 1), runningSum_, runningCount_);
      break;
    }
  }
}

double SweepHistory::RunningLevel(std::size_t i, double mhz, double db, bool timedOut) const {
  switch (mode_) {
    case DisplayMode::Measured: return db;
    case DisplayMode::MaxHold: {
      if (i >= maxHold_.size() || maxHold_[i].mhz != mhz || maxHold_[i].missing) return db;
      return timedOut ? maxHold_[i].db : std::max(maxHold_[i].db, db);
    }
    case DisplayMode::Average: {
      if (i >= runningSum_.size() || kept_.back()[i].mhz != mhz || runningCount_[i] == 0) return db;
      if (timedOut) return runningSum_[i] / runningCount_[i];
      return (runningSum_[i] + db) / (runningCount_[i] + 1);
    }
  }
  return db;
}

}  // namespace chart
