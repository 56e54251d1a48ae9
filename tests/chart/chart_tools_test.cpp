// The chart's alignment tools: nearest points, zoom texts, markers and readout at their frequencies during a run,
// missing points, the reference's span, the faint trace, the display choices and the figures with their change.
#include "chart/chart_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using chart::ChartPoint;
using chart::ChartTools;

struct Level {
  double mhz;
  double db;
  bool timedOut = false;
};

// A sweep of 10.0 to 10.4 MHz in steps of 0.1 with a peak at 10.2, shifted by `offset` dB.
std::vector<Level> Sweep(double offset) {
  return {{10.0, -40 + offset}, {10.1, -10 + offset}, {10.2, 0 + offset}, {10.3, -10 + offset}, {10.4, -40 + offset}};
}

// A chart model and its tools, fed as the session feeds them.
struct Chart {
  chart::ChartModel model;
  ChartTools tools{model};

  // A sweep point by point: cleared, then each of the first `upTo` points added; whole when all came.
  void Run(const std::vector<Level>& sweep, std::size_t upTo) {
    model.ClearPlot();
    tools.Cleared();
    for (std::size_t i = 0; i < upTo; ++i) {
      model.AddPoint(sweep[i].mhz, sweep[i].db, sweep[i].timedOut);
      tools.PointAdded();
    }
    if (upTo == sweep.size()) tools.CurveComplete();
  }
  void Run(const std::vector<Level>& sweep) { Run(sweep, sweep.size()); }
};

}  // namespace

TEST(NearestPoint, FindsTheNearestFrequencyAndTheFirstOfEquals) {
  std::vector<ChartPoint> curve;
  for (const auto& [mhz, db] : std::vector<std::pair<double, double>>{{1, 0}, {2, 1}, {2, 2}, {4, 3}})
    curve.push_back({mhz, db, chart::kPointGreen, {}});
  struct Row {
    double mhz;
    std::size_t index;
  };
  for (const Row& row : {Row{0, 0}, Row{1.4, 0}, Row{1.6, 1}, Row{2, 1}, Row{3, 1}, Row{3.1, 3}, Row{9, 3}}) {
    SCOPED_TRACE(row.mhz);
    EXPECT_EQ(chart::NearestPoint(curve, row.mhz), row.index);
  }
  EXPECT_FALSE(chart::NearestPoint({}, 1));
}

TEST(ZoomFieldTexts, TakesTheEndsInOrderRoundedToWholeKhz) {
  EXPECT_EQ(chart::ZoomFieldTexts(10.6994, 10.7006, '.'), (std::pair<std::string, std::string>{"10.699", "10.701"}));
  EXPECT_EQ(chart::ZoomFieldTexts(10.7006, 10.6994, '.'), (std::pair<std::string, std::string>{"10.699", "10.701"}));
  EXPECT_EQ(chart::ZoomFieldTexts(0.12345, 149.9999, ','), (std::pair<std::string, std::string>{"0,123", "150"}));
  // Beyond the 32-bit kHz values an end keeps its own value.
  EXPECT_EQ(chart::ZoomFieldTexts(1000.0004, 3e6, '.'), (std::pair<std::string, std::string>{"1000", "3000000"}));
}

// A marker put during a run sits at the whole curve's frequency nearest the click, not at the end of the half-drawn
// sweep, and never moves; it reads the running sweep once the sweep has passed it, the whole curve before that.
TEST(ChartTools, MarkersKeepTheirFrequencyAndReadTheRunningSweepOnceItHasPassed) {
  Chart c;
  EXPECT_TRUE(c.tools.AddMarker(10.234, 10.0, 0.1));  // no whole curve yet: on the sweep's step
  EXPECT_DOUBLE_EQ(c.tools.Markers()[0].mhz, 10.2);
  EXPECT_FALSE(c.tools.Markers()[0].reading.db);
  c.tools.RemoveMarkers();

  c.Run(Sweep(0));
  const auto second = Sweep(-5);
  c.Run(second, 2);  // the running sweep has reached 10.1
  ASSERT_TRUE(c.tools.AddMarker(10.33, 0, 0));
  EXPECT_EQ(c.tools.Markers()[0].mhz, 10.3);
  EXPECT_EQ(c.tools.Markers()[0].reading.db, -10.0);  // the whole curve's, not yet measured again
  const auto before = c.tools.OverlayRevision();
  c.model.AddPoint(10.2, -5);
  c.tools.PointAdded();
  c.model.AddPoint(10.3, -15);
  c.tools.PointAdded();
  EXPECT_EQ(c.tools.Markers()[0].mhz, 10.3);
  EXPECT_EQ(c.tools.Markers()[0].reading.db, -15.0);
  EXPECT_GT(c.tools.OverlayRevision(), before);

  // A whole curve that does not reach the marker (a zoomed range) leaves it where it is, without a level.
  c.Run({{10.0, -1}, {10.1, -2}});
  EXPECT_EQ(c.tools.Markers()[0].mhz, 10.3);
  EXPECT_FALSE(c.tools.Markers()[0].reading.db);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.tools.AddMarker(10.0, 0, 0));
  EXPECT_FALSE(c.tools.AddMarker(10.1, 0, 0));
  EXPECT_EQ(c.tools.Markers().size(), ChartTools::kMostMarkers);
}

TEST(ChartTools, TheReadoutReadsTheRunningSweepWhereItHasMeasuredAndTheWholeCurveElsewhere) {
  Chart c;
  c.Run(Sweep(0));
  c.Run(Sweep(-5), 2);
  c.tools.SetReadoutAt(10.33);
  ASSERT_TRUE(c.tools.ReadoutReading());
  EXPECT_EQ(c.tools.ReadoutReading()->mhz, 10.3);
  EXPECT_EQ(c.tools.ReadoutReading()->db, -10.0);
  c.tools.SetReadoutAt(10.07);
  EXPECT_EQ(c.tools.ReadoutReading()->mhz, 10.1);
  EXPECT_EQ(c.tools.ReadoutReading()->db, -15.0);
  c.tools.SetReadoutAt(std::nullopt);
  EXPECT_FALSE(c.tools.ReadoutReading());
  c.tools.SetReadoutShown(false);
  c.tools.SetReadoutAt(10.0);
  EXPECT_FALSE(c.tools.ReadoutReading());
}

// A timed-out point keeps its place on the chart but is measured by nothing: the markers, the readout, the figures
// and Keep as reference skip it, and the figures count it.
TEST(ChartTools, ATimedOutPointIsMissingForEverythingDerivedFromTheCurve) {
  Chart c;
  c.Run(Sweep(0));
  ASSERT_TRUE(c.tools.AddMarker(10.2, 0, 0));
  c.tools.SetAnalysisShown(true);
  std::vector<Level> lost = Sweep(0);
  lost[2] = {10.2, -107.909, true};
  c.Run(lost, 3);
  EXPECT_EQ(c.tools.Markers()[0].reading.db, 0.0);  // the whole curve's level, not the stand-in
  c.tools.SetReadoutAt(10.2);
  EXPECT_EQ(c.tools.ReadoutReading()->db, 0.0);
  c.Run(lost);
  EXPECT_EQ(c.tools.Figures()->missingPoints, 1);
  EXPECT_EQ(analysis::ValueOf(c.tools.Figures()->peakDb), -10.0);  // the peak was the lost point
  EXPECT_FALSE(c.tools.Markers()[0].reading.db);
  ASSERT_EQ(c.model.Points().size(), 5u);  // the chart keeps what it drew
  EXPECT_EQ(c.model.Points()[2].Y, -107.909);
  const auto kept = c.tools.DisplayedPoints();
  EXPECT_EQ(kept.size(), 4u);
  c.tools.KeepAsReference(c.tools.WholeCurveOrPoints(), analysis::kLiveLevels);
  EXPECT_EQ(c.tools.Reference().size(), 4u);
}

// Outside the reference's own span there is no reference: no difference is drawn there, the markers and the
// readout say so, and the figures use the overlap and flag it.
TEST(ChartTools, OutsideTheReferencesSpanThereIsNoReference) {
  Chart c;
  c.Run(Sweep(0));
  c.tools.SetAnalysisShown(true);
  ASSERT_TRUE(c.tools.AddMarker(10.0, 0, 0));
  ASSERT_TRUE(c.tools.AddMarker(10.2, 0, 0));
  const auto revision = c.tools.CurveRevision();
  c.tools.KeepAsReference({{10.1, -12}, {10.3, -12}}, analysis::kLiveLevels);
  c.tools.SetShowDifference(true);
  EXPECT_GT(c.tools.CurveRevision(), revision);
  EXPECT_FALSE(c.tools.ShownLevel(10.0, -40));
  EXPECT_EQ(c.tools.ShownLevel(10.2, 0), 12.0);
  EXPECT_TRUE(c.tools.Markers()[0].reading.noReference);
  EXPECT_FALSE(c.tools.Markers()[0].reading.db);
  EXPECT_EQ(c.tools.Markers()[1].reading.db, 12.0);
  EXPECT_TRUE(c.tools.Figures()->referencePartial);
  EXPECT_TRUE(c.tools.FaintTrace()[0].missing);
  EXPECT_FALSE(c.tools.FaintTrace()[2].missing);
  c.tools.ClearReference();
  EXPECT_FALSE(c.tools.ShowDifference());
  EXPECT_EQ(c.tools.ShownLevel(10.0, -40), -40.0);
}

// The faint trace shows the last whole curve beyond the running sweep, and nothing when no sweep is running.
TEST(ChartTools, TheFaintTraceShowsTheLastWholeSweepBeyondTheRunningOne) {
  Chart c;
  c.Run(Sweep(0), 2);
  EXPECT_FALSE(c.tools.FaintTraceFrom());  // no whole curve yet
  c.Run(Sweep(0));
  EXPECT_FALSE(c.tools.FaintTraceFrom());  // the whole curve is on the chart
  EXPECT_EQ(c.tools.FaintTrace().size(), 5u);
  c.model.ClearPlot();
  c.tools.Cleared();
  EXPECT_EQ(c.tools.FaintTraceFrom(), -std::numeric_limits<double>::infinity());
  c.model.AddPoint(10.0, -30);
  c.tools.PointAdded();
  c.model.AddPoint(10.1, -5);
  c.tools.PointAdded();
  EXPECT_EQ(c.tools.FaintTraceFrom(), 10.1);
  c.tools.SetFaintTraceShown(false);
  EXPECT_FALSE(c.tools.FaintTraceFrom());
}

// The average and the max hold are what the chart, the markers and the figures show; the chart's points stay the
// measured ones.
TEST(ChartTools, TheDisplayChoicesShowTheAverageOrTheMaxHoldOfTheWholeSweeps) {
  Chart c;
  c.tools.SetAnalysisShown(true);
  ASSERT_TRUE(c.tools.AddMarker(10.2, 10.0, 0.1));
  c.tools.SetDisplay(chart::DisplayMode::Average, 4);
  for (const double offset : {0.0, -1.0, -2.0, -5.0}) c.Run(Sweep(offset));
  EXPECT_EQ(c.tools.DisplayLabel(), "avg 4");
  EXPECT_EQ(c.tools.Markers()[0].reading.db, -2.0);
  EXPECT_EQ(analysis::ValueOf(c.tools.Figures()->peakDb), -2.0);
  EXPECT_EQ(c.tools.DisplayedLevel(2), -2.0);
  EXPECT_EQ(c.model.Points()[2].Y, -5.0);
  // The running sweep is the newest of the four: averaged with the last three.
  c.Run(Sweep(-9), 3);
  EXPECT_EQ(c.tools.DisplayedLevel(2), (-1.0 - 2.0 - 5.0 - 9.0) / 4);
  EXPECT_EQ(c.tools.Markers()[0].reading.db, (-1.0 - 2.0 - 5.0 - 9.0) / 4);

  c.tools.SetDisplay(chart::DisplayMode::MaxHold, 4);
  EXPECT_EQ(c.tools.DisplayLabel(), "max hold");
  EXPECT_EQ(c.tools.DisplayedLevel(2), 0.0);
  EXPECT_EQ(c.tools.WholeCurveOrPoints()[1].db, -10.0);
  c.tools.RestartDisplay();
  c.Run(Sweep(-3));
  EXPECT_EQ(c.tools.WholeCurveOrPoints()[2].db, -3.0);
  c.tools.SetDisplay(chart::DisplayMode::Measured, 4);
  EXPECT_EQ(c.tools.DisplayLabel(), "");
}

// A whole sweep is shown as the display choice makes it, which is what it showed while it came in: the curve is drawn
// anew (CurveRevision) only where a level changes, as when a new range starts the kept sweeps again.
TEST(ChartTools, AWholeSweepIsDrawnAnewOnlyWhereTheDisplayChoiceShowsItOtherwise) {
  Chart c;
  std::vector<Level> lost = Sweep(-7);
  lost[1] = {10.1, -107.909, true};
  for (const chart::DisplayMode mode : {chart::DisplayMode::Average, chart::DisplayMode::MaxHold}) {
    c.tools.SetDisplay(mode, 4);
    c.Run(Sweep(0));
    c.Run(Sweep(-3));
    for (const auto& sweep : {Sweep(-5), lost, Sweep(4)}) {
      c.Run(sweep, sweep.size() - 1);
      c.model.AddPoint(sweep.back().mhz, sweep.back().db);
      c.tools.PointAdded();
      std::vector<std::optional<double>> shown;
      for (std::size_t i = 0; i < sweep.size(); ++i) shown.push_back(c.tools.DisplayedLevel(i));
      const auto revision = c.tools.CurveRevision();
      c.tools.CurveComplete();
      EXPECT_EQ(c.tools.CurveRevision(), revision);
      for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(c.tools.DisplayedLevel(i), shown[i]) << i;
    }
  }
  const auto revision = c.tools.CurveRevision();
  c.Run({{10.0, -40}, {10.2, 0}, {10.4, -40}});
  EXPECT_GT(c.tools.CurveRevision(), revision);
}

// The figures of each whole curve come with those of the one before, for the change a trimmer makes; a change of
// what is analysed starts them afresh.
TEST(ChartTools, FiguresAreOfTheLastWholeCurveWithThoseBeforeIt) {
  Chart c;
  c.tools.SetAnalysisShown(true);
  ASSERT_TRUE(c.tools.Figures());
  EXPECT_FALSE(c.tools.Figures()->peakDb);
  c.Run(Sweep(0));
  EXPECT_EQ(analysis::ValueOf(c.tools.Figures()->peakMhz), 10.2);
  EXPECT_FALSE(c.tools.PreviousFigures() && c.tools.PreviousFigures()->peakDb);
  c.Run(Sweep(-20), 2);  // a sweep in progress changes nothing
  EXPECT_EQ(analysis::ValueOf(c.tools.Figures()->peakDb), 0.0);
  c.Run(Sweep(-3));
  EXPECT_EQ(analysis::ValueOf(c.tools.Figures()->peakDb), -3.0);
  ASSERT_TRUE(c.tools.PreviousFigures());
  EXPECT_EQ(analysis::ValueOf(c.tools.PreviousFigures()->peakDb), 0.0);

  c.tools.SetFilterType(analysis::FilterType::Lowpass);
  EXPECT_EQ(c.tools.Figures()->type, analysis::FilterType::Lowpass);
  EXPECT_FALSE(c.tools.PreviousFigures());

  // Relative to a reference that is the same curve 20 dB down, the whole curve is flat at +20 dB.
  c.tools.SetFilterType(std::nullopt);
  std::vector<analysis::Point> reference;
  for (const Level& level : Sweep(-23)) reference.push_back({level.mhz, level.db});
  c.tools.KeepAsReference(reference, analysis::kLiveLevels);
  c.tools.SetShowDifference(true);
  EXPECT_DOUBLE_EQ(c.tools.Figures()->peakDb->value, 20);
  EXPECT_FALSE(c.tools.Figures()->bands[0].widthKhz);
  c.tools.SetAnalysisShown(false);
  EXPECT_FALSE(c.tools.Figures());
}

TEST(ChartTools, ZoomsAreUndoneLatestFirst) {
  Chart c;
  EXPECT_FALSE(c.tools.CanUndoZoom());
  c.tools.PushZoom({"10.6", "10.8"});
  c.tools.PushZoom({"10.65", "10.75"});
  EXPECT_EQ(c.tools.PopZoom(), (std::pair<std::string, std::string>{"10.65", "10.75"}));
  EXPECT_EQ(c.tools.PopZoom(), (std::pair<std::string, std::string>{"10.6", "10.8"}));
  EXPECT_FALSE(c.tools.PopZoom());
}
