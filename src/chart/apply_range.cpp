// ApplyRange and its start-up variant.
#include "chart/apply_range.h"

#include <algorithm>

#include "sweep/number_text.h"

namespace chart {

namespace {

constexpr double kFrequencyAxisOpenMaximum = 150000000;

void ParseRangeFields(const sweep::SweepView& fields, sweep::RangeSettings& range) {
  const char separator = fields.DecimalSeparator();
  range.Fmin = sweep::number_text::ParseFloat(fields.FieldText(sweep::EditField::edFmin), separator);
  range.Fmax = sweep::number_text::ParseFloat(fields.FieldText(sweep::EditField::edFmax), separator);
  range.Fstep = sweep::number_text::ParseFloat(fields.FieldText(sweep::EditField::edFstep), separator);
  range.MinDb = sweep::number_text::ParseFloat(fields.FieldText(sweep::EditField::edMindb), separator);
  range.MaxDb = sweep::number_text::ParseFloat(fields.FieldText(sweep::EditField::edMaxdb), separator);
}

}  // namespace

void ApplyRange(const sweep::SweepView& fields, sweep::RangeSettings& range, ChartModel& chart) {
  ParseRangeFields(fields, range);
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

void ApplyRangeAtStartUp(const sweep::SweepView& fields, sweep::RangeSettings& range, ChartModel& chart) {
  ParseRangeFields(fields, range);
  if (range.MaxDb > range.MinDb) WidenThenSet(chart, ChartAxisId::LeftAxis, range.MinDb, range.MaxDb);
  if (range.Fmax > range.Fmin) WidenThenSet(chart, ChartAxisId::BottomAxis, range.Fmin, range.Fmax);
}

}  // namespace chart
