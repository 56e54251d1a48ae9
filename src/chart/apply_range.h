// ApplyRange: the five range field texts into RangeSettings, then the level and frequency axes.
#pragma once

#include <string>

#include "sweep/range_settings.h"
#include "chart/chart_model.h"

namespace chart {

// The texts of edFmin, edFmax, edFstep, edMindb and edMaxdb.
struct RangeTexts {
  std::string fmin, fmax, fstep, mindb, maxdb;
};

// Parses fmin, fmax, fstep, mindb, maxdb in this order with the decimal separator, storing each value as soon as it
// converts; then sets the level axis (if MaxDb > MinDb) and the frequency axis, opened to 0..150,000,000 first
// (if Fmax > Fmin). The first conversion error or refused axis change ends it; what was done before stays.
void ApplyRange(const RangeTexts& texts, char separator, sweep::RangeSettings& range, ChartModel& chart);

// The ApplyRange of start-up: the same parsing, but each axis is first widened to take the new range, so a
// stored range is never refused there and the program always starts with the axes showing it.
void ApplyRangeAtStartUp(const RangeTexts& texts, char separator, sweep::RangeSettings& range, ChartModel& chart);

// Sets an axis to minimum..maximum whatever it showed before: the maximum is first raised (never below the current
// one), so neither change is refused.
void WidenThenSet(ChartModel& chart, ChartAxisId id, double minimum, double maximum);

}  // namespace chart
