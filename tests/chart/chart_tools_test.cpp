// The chart's alignment tools: nearest points, zoom texts, markers across sweeps, readout, reference and figures.
#include "chart/chart_tools.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using chart::ChartPoint;
using chart::ChartTools;

std::vector<ChartPoint> Curve(std::vector<std::pair<double, double>> points) {
  std::vector<ChartPoint> curve;
  for (const auto& [mhz, db] : points) curve.push_back({mhz, db, chart::kPointGreen, {}});
  return curve;
}

// A sweep of 10.0 to 10.4 MHz in steps of 0.1 with a peak at 10.2, shifted by `offset` dB.
std::vector<ChartPoint> Sweep(double offset) {
  return Curve(
      {{10.0, -40 + offset}, {10.1, -10 + offset}, {10.2, 0 + offset}, {10.3, -10 + offset}, {10.4, -40 + offset}});
}

// The chart's model with a curve put in it at once, as a load leaves it.
void Fill(chart::ChartModel& chart, const std::vector<ChartPoint>& curve) {
  chart.ClearPlot();
  for (const ChartPoint& point : curve) chart.AddPoint(point.X, point.Y);
}

// Feeds a sweep point by point as a run does: cleared, then each point added.
void RunSweep(ChartTools& tools, chart::ChartModel& chart, const std::vector<ChartPoint>& sweep, std::size_t upTo) {
  chart.ClearPlot();
  tools.PointsChanged();
  for (std::size_t i = 0; i < upTo; ++i) {
    chart.AddPoint(sweep[i].X, sweep[i].Y);
    tools.PointsChanged();
  }
  if (upTo == sweep.size()) tools.CurveComplete();
}

}  // namespace

TEST(NearestPoint, FindsTheNearestFrequencyAndTheFirstOfEquals) {
  const auto curve = Curve({{1, 0}, {2, 1}, {2, 2}, {4, 3}});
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

TEST(ChartTools, MarkersSitOnTheNearestPointAndStopAtFour) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  EXPECT_FALSE(tools.AddMarker(10.2));
  Fill(chart, Sweep(0));
  EXPECT_TRUE(tools.AddMarker(10.17));
  ASSERT_EQ(tools.Markers().size(), 1u);
  EXPECT_EQ(tools.Markers()[0].mhz, 10.2);
  EXPECT_EQ(tools.Markers()[0].db, 0.0);
  for (double mhz : {10.0, 10.1, 10.3}) EXPECT_TRUE(tools.AddMarker(mhz));
  EXPECT_FALSE(tools.AddMarker(10.4));
  EXPECT_EQ(tools.Markers().size(), ChartTools::kMostMarkers);
  tools.RemoveMarkers();
  EXPECT_TRUE(tools.Markers().empty());
}

// While tuning, a marker shows the last level measured at its frequency: it keeps the previous sweep's level until
// the new sweep gets there, then takes the new one at once.
TEST(ChartTools, AMarkerReadsEachSweepAsSoonAsItsPointIsMeasured) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  RunSweep(tools, chart, Sweep(0), 5);
  ASSERT_TRUE(tools.AddMarker(10.3));

  const auto second = Sweep(-5);
  RunSweep(tools, chart, second, 3);  // up to 10.2: not there yet
  EXPECT_EQ(tools.Markers()[0].db, -10.0);
  const auto before = tools.OverlayRevision();
  chart.AddPoint(second[3].X, second[3].Y);
  tools.PointsChanged();
  EXPECT_EQ(tools.Markers()[0].db, -15.0);
  EXPECT_GT(tools.OverlayRevision(), before);

  // A whole curve that does not reach the marker (a zoomed range, a loaded file) leaves it without a level.
  Fill(chart, Curve({{10.0, -1}, {10.1, -2}}));
  tools.CurveComplete();
  EXPECT_FALSE(tools.Markers()[0].db);
}

TEST(ChartTools, TheReadoutFollowsTheCursorAndNewPoints) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  Fill(chart, Curve({{10.0, -40}, {10.1, -10}}));
  tools.SetReadoutAt(10.26);
  ASSERT_TRUE(tools.ReadoutPoint());
  EXPECT_EQ(tools.ReadoutPoint()->mhz, 10.1);
  chart.AddPoint(10.2, -3);
  const auto before = tools.OverlayRevision();
  tools.PointsChanged();
  EXPECT_EQ(tools.ReadoutPoint()->mhz, 10.2);
  EXPECT_GT(tools.OverlayRevision(), before);
  tools.SetReadoutAt(std::nullopt);
  EXPECT_FALSE(tools.ReadoutPoint());

  tools.SetReadoutShown(false);
  tools.SetReadoutAt(10.0);
  EXPECT_FALSE(tools.ReadoutPoint());
}

TEST(ChartTools, TheDifferenceNeedsAReferenceAndRedrawsTheCurve) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  tools.SetShowDifference(true);
  EXPECT_FALSE(tools.ShowDifference());
  EXPECT_EQ(tools.ShownLevel(10.2, -7), -7);
  EXPECT_TRUE(tools.Subtracted().empty());

  const auto revision = tools.CurveRevision();
  tools.KeepAsReference({{10.0, -2}, {10.4, -6}});
  EXPECT_TRUE(tools.ShowDifference());
  EXPECT_GT(tools.CurveRevision(), revision);
  EXPECT_NEAR(tools.ShownLevel(10.2, -7), -3, 1e-9);  // -7 - (-4)
  EXPECT_EQ(tools.Subtracted().size(), 2u);
  tools.SetShowDifference(false);
  EXPECT_EQ(tools.ShownLevel(10.2, -7), -7);
  tools.SetShowDifference(true);
  tools.ClearReference();
  EXPECT_FALSE(tools.ShowDifference());
}

// The figures come from the last whole curve, as shown: a sweep in progress does not change them.
TEST(ChartTools, FiguresAreOfTheLastWholeCurveAsShown) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  tools.SetAnalysisShown(true);
  ASSERT_TRUE(tools.Figures());
  EXPECT_FALSE(tools.Figures()->peakDb);

  RunSweep(tools, chart, Sweep(0), 5);
  EXPECT_EQ(analysis::ValueOf(tools.Figures()->peakMhz), 10.2);
  RunSweep(tools, chart, Sweep(-20), 2);
  EXPECT_EQ(analysis::ValueOf(tools.Figures()->peakDb), 0.0);
  EXPECT_EQ(tools.WholeCurveOrPoints().size(), 5u);

  // Relative to a reference that is the same curve 20 dB down, the whole curve is flat at +20 dB.
  tools.KeepAsReference(chart::AnalysisPoints(Sweep(-20)));
  tools.SetShowDifference(true);
  EXPECT_DOUBLE_EQ(tools.Figures()->peakDb->value, 20);
  EXPECT_EQ(analysis::ValueOf(tools.Figures()->peakMhz), 10.2);  // the middle of the flat top
  EXPECT_FALSE(tools.Figures()->bands[0].widthKhz);

  tools.SetAnalysisShown(false);
  EXPECT_FALSE(tools.Figures());
}

TEST(ChartTools, ZoomsAreUndoneLatestFirst) {
  chart::ChartModel chart;
  ChartTools tools{chart};
  EXPECT_FALSE(tools.CanUndoZoom());
  tools.PushZoom({"10.6", "10.8"});
  tools.PushZoom({"10.65", "10.75"});
  EXPECT_EQ(tools.PopZoom(), (std::pair<std::string, std::string>{"10.65", "10.75"}));
  EXPECT_EQ(tools.PopZoom(), (std::pair<std::string, std::string>{"10.6", "10.8"}));
  EXPECT_FALSE(tools.PopZoom());
}
