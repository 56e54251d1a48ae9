// Filter figures and the reference difference on small curves whose answers are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/filter_figures.h"
#include "analysis/reference_difference.h"

namespace {

using analysis::Point;

constexpr double kNot = std::numeric_limits<double>::quiet_NaN();  // "not reached" in the tables below
constexpr double kLow3 = 10.0 + 0.77 / 7.8;                        // -3 dB between (10.0, -80) and (10.1, -2)

// A triangle 200 dB/MHz steep each side of 0 dB at 10.5 MHz, sampled every 0.1 MHz from 10.0 to 11.0.
std::vector<Point> Triangle() {
  std::vector<Point> points;
  for (int i = 0; i <= 10; ++i) {
    const double mhz = 10.0 + 0.1 * i;
    points.push_back({mhz, -200.0 * std::abs(mhz - 10.5)});
  }
  return points;
}

struct FigureRow {
  const char* name;
  std::vector<Point> points;
  double peakMhz, peakDb;
  double low3, high3, low60, high60;
  double q3, shape;
};

void PrintTo(const FigureRow& row, std::ostream* out) { *out << row.name; }

void ExpectFigure(std::optional<double> actual, double expected, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_FALSE(actual) << what << " should not be reached, is " << *actual;
  } else {
    ASSERT_TRUE(actual) << what;
    EXPECT_NEAR(*actual, expected, 1e-9) << what;
  }
}

class FilterFiguresTable : public ::testing::TestWithParam<FigureRow> {};

TEST_P(FilterFiguresTable, PeakCrossingsAndRatios) {
  const FigureRow& row = GetParam();
  const analysis::FilterFigures figures = analysis::AnalyseResponse(row.points);
  ExpectFigure(figures.peakMhz, row.peakMhz, "peak MHz");
  ExpectFigure(figures.peakDb, row.peakDb, "peak dB");
  const analysis::Band& band3 = figures.bands[0];
  const analysis::Band& band60 = figures.bands[3];
  EXPECT_EQ(band3.depthDb, 3);
  EXPECT_EQ(band60.depthDb, 60);
  ExpectFigure(band3.lowMhz, row.low3, "-3 dB low");
  ExpectFigure(band3.highMhz, row.high3, "-3 dB high");
  ExpectFigure(band60.lowMhz, row.low60, "-60 dB low");
  ExpectFigure(band60.highMhz, row.high60, "-60 dB high");
  // Every figure that needs a missing crossing is missing too; the ones there follow from the crossings.
  for (const analysis::Band& band : figures.bands) {
    EXPECT_EQ(band.widthKhz.has_value(), band.lowMhz && band.highMhz) << band.depthDb;
    EXPECT_EQ(band.centreMhz.has_value(), band.lowMhz && band.highMhz) << band.depthDb;
    if (band.widthKhz) {
      EXPECT_NEAR(*band.widthKhz, (*band.highMhz - *band.lowMhz) * 1000, 1e-9);
      EXPECT_NEAR(*band.centreMhz, (*band.highMhz + *band.lowMhz) / 2, 1e-9);
    }
  }
  ExpectFigure(figures.q3, row.q3, "Q");
  ExpectFigure(figures.shape606, row.shape, "shape factor");
}

// A table laid out by hand.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Curves, FilterFiguresTable,
    ::testing::Values(
        // -3 dB is 15 kHz from the peak, -6 dB 30 kHz, -60 dB 300 kHz: Q = 10.5 / 0.03, shape = 600 / 60.
        FigureRow{"triangle", Triangle(), 10.5, 0, 10.485, 10.515, 10.2, 10.8, 350, 10},
        // The first of the equal highest points is the peak; the crossings lie on the steep flanks.
        FigureRow{"flat top",
                  {{1, -40}, {2, -40}, {3, 0}, {4, 0}, {5, 0}, {6, -40}, {7, -40}},
                  3, 0, 2.925, 5.075, kNot, kNot, 4.0 / 2.15, kNot},
        FigureRow{"peak at the lower edge",
                  {{1, 0}, {2, -10}, {3, -30}, {4, -70}},
                  1, 0, kNot, 1.3, kNot, 3.75, kNot, kNot},
        FigureRow{"peak at the upper edge",
                  {{1, -70}, {2, -30}, {3, -10}, {4, 0}},
                  4, 0, 3.7, kNot, 1.25, kNot, kNot, kNot},
        // Ten dB deep only: -3 and -6 dB are reached, -20 and -60 dB are not, nor the shape factor.
        FigureRow{"shallow", {{1, -10}, {2, 0}, {3, -10}}, 2, 0, 1.7, 2.3, kNot, kNot, 2.0 / 0.6, kNot},
        // A clamped last point repeats the highest frequency: the crossing towards it lies on that frequency.
        FigureRow{"clamped duplicate after the peak",
                  {{10.0, -80}, {10.1, -2}, {10.2, 0}, {10.2, -80}},
                  10.2, 0, kLow3, 10.2, 10.0 + 2.0 / 78.0, 10.2, (kLow3 + 10.2) / 2 / (10.2 - kLow3),
                  (10.2 - (10.0 + 2.0 / 78.0)) / (10.2 - (10.0 + 0.74 / 7.8))},
        FigureRow{"clamped duplicate as the peak",
                  {{10.0, -30}, {10.1, -10}, {10.2, -5}, {10.2, 0}},
                  10.2, 0, 10.2, kNot, kNot, kNot, kNot, kNot},
        // All at one frequency: a band of no width, so no ratio, and no division by zero.
        FigureRow{"one frequency", {{5, -70}, {5, 0}, {5, -70}}, 5, 0, 5, 5, 5, 5, kNot, kNot},
        FigureRow{"no points", {}, kNot, kNot, kNot, kNot, kNot, kNot, kNot, kNot}));
// clang-format on

TEST(FilterFigureLines, KeysInOrderWithTheirDecimals) {
  // A table laid out by hand.
  // clang-format off
  const std::vector<std::string> expected{
      "peak_mhz=10.500000",     "peak_db=0.0",
      "bw3_low_mhz=10.485000",  "bw3_high_mhz=10.515000",  "bw3_khz=30.000",  "center3_mhz=10.500000",
      "bw6_low_mhz=10.470000",  "bw6_high_mhz=10.530000",  "bw6_khz=60.000",  "center6_mhz=10.500000",
      "bw20_low_mhz=10.400000", "bw20_high_mhz=10.600000", "bw20_khz=200.000", "center20_mhz=10.500000",
      "bw60_low_mhz=10.200000", "bw60_high_mhz=10.800000", "bw60_khz=600.000", "center60_mhz=10.500000",
      "q3=350.00",              "shape_60_6=10.00"};
  // clang-format on
  EXPECT_EQ(analysis::FigureLines(analysis::AnalyseResponse(Triangle())), expected);

  const std::vector<Point> edge{{1, -0.04}, {2, -10.05}};
  const std::vector<std::string> lines = analysis::FigureLines(analysis::AnalyseResponse(edge));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "peak_mhz=1.000000");
  EXPECT_EQ(lines[2], "bw3_low_mhz=not_reached");
  EXPECT_EQ(lines[3], "bw3_high_mhz=1.299700");
  EXPECT_EQ(lines[4], "bw3_khz=not_reached");
  EXPECT_EQ(lines[18], "q3=not_reached");
  EXPECT_EQ(lines[19], "shape_60_6=not_reached");
}

TEST(ReferenceDifference, LevelMinusTheReferenceInterpolatedAtEachFrequency) {
  // The reference ends in a clamped duplicate point; outside its span its end levels hold.
  const std::vector<Point> reference{{1.0, -10}, {2.0, -20}, {3.0, -40}, {3.0, -50}};
  const struct {
    double mhz, db, expected;
  } rows[] = {
      {1.0, -10, 0},   // on a reference point
      {1.5, -10, 5},   // halfway between -10 and -20
      {2.25, -20, 5},  // a quarter of the way from -20 to -40
      {3.0, -50, 0},   // on the duplicate frequency: the last of its points
      {0.5, -10, 0},   // below the span: the first level
      {3.5, -45, 5},   // above the span: the last level
  };
  std::vector<Point> points;
  for (const auto& row : rows) points.push_back({row.mhz, row.db});
  const std::vector<Point> difference = analysis::DifferenceToReference(points, reference);
  ASSERT_EQ(difference.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_DOUBLE_EQ(difference[i].mhz, rows[i].mhz) << i;
    EXPECT_NEAR(difference[i].db, rows[i].expected, 1e-12) << "at " << rows[i].mhz;
  }
  const std::vector<Point> unchanged = analysis::DifferenceToReference(points, {});
  EXPECT_DOUBLE_EQ(unchanged[2].db, -20);
}

}  // namespace
