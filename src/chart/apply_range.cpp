// ApplyRange and its start-up variant.
#include "chart/apply_range.h"

#include <algorithm>

#include "sweep/number_text.h"

namespace chart {

namespace {

constexpr double kFrequencyAxisOpenMaximum = 150000000;

void ParseRangeFields(const RangeTexts& texts, char separator, sweep::RangeSettings& range) {
  range.Fmin = sweep::number_text::ParseFloat(texts.fmin, separator);
  range.Fmax = sweep::number_text::ParseFloat(texts.fmax, separator);
  range.Fstep = sweep::number_text::ParseFloat(texts.fstep, separator);
  range.MinDb = sweep::number_text::ParseFloat(texts.mindb, separator);
  range.MaxDb = sweep::number_text::ParseFloat(texts.maxdb, separator);
}

}  // namespace

void ApplyRange(const RangeTexts& texts, char separator, sweep::RangeSettings& range, ChartModel& chart) {
  ParseRangeFields(texts, separator, range);
  if (range.MaxDb > range.MinDb) {
    chart.SetAxisMinimum(ChartAxisId::LeftAxis, range.MinDb);
    chart.SetAxisMaximum(ChartAxisId::LeftAxis, range.MaxDb);
  }
  if (range.Fmax > range.Fmin) {
    chart.SetAxisMinimum(ChartAxisId::BottomAxis, 0);
    chart.SetAxisMaximum(ChartAxisId::BottomAxis, kFrequencyAxisOpenMaximum);
    chart.SetAxisMinimum(ChartAxisId::BottomAxis, range.Fmin);
    chart.SetAxisMaximum(ChartAxisId::BottomAxis, range.Fmax);
  }
}

void WidenThenSet(ChartModel& chart, ChartAxisId id, double minimum, double maximum) {
  chart.SetAxisMaximum(id, std::max(chart.Axis(id).Maximum(), maximum));
  chart.SetAxisMinimum(id, minimum);
  chart.SetAxisMaximum(id, maximum);
}

void ApplyRangeAtStartUp(const RangeTexts& texts, char separator, sweep::RangeSettings& range, ChartModel& chart) {
  ParseRangeFields(texts, separator, range);
  if (range.MaxDb > range.MinDb) WidenThenSet(chart, ChartAxisId::LeftAxis, range.MinDb, range.MaxDb);
  if (range.Fmax > range.Fmin) WidenThenSet(chart, ChartAxisId::BottomAxis, range.Fmin, range.Fmax);
}

}  // namespace chart
