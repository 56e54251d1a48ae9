// Filter figures on small curves whose answers are worked out by hand: the top plateau, the crossing inside a run
// of whole-dB readings, ripple inside the pass band, a spurious response beyond the -60 dB line, the filter type,
// points in any order, missing points, a reference, and the key=value and table texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/figure_text.h"
#include "analysis/filter_figures.h"
#include "common/app_error.h"
#include "filter_responses.h"

using namespace test_support;

namespace {

using analysis::FilterType;
using analysis::Point;

// Points every `stepMhz` from `fromMhz`, one per level.
std::vector<Point> Curve(double fromMhz, double stepMhz, const std::vector<double>& levels) {
  std::vector<Point> points;
  for (std::size_t i = 0; i < levels.size(); ++i) points.push_back({fromMhz + stepMhz * i, levels[i]});
  return points;
}

// Whole-dB readings every kHz from 10.000 to 10.040 MHz: -10 dB at 10.019 to 10.021, one dB lower every two points
// outward, -20 dB at the ends.
std::vector<Point> Staircase() {
  std::vector<double> levels;
  for (int i = 0; i <= 40; ++i) levels.push_back(-10 - std::abs(i - 20) / 2);
  return Curve(10.0, 0.001, levels);
}

void ExpectFigure(const std::optional<analysis::Figure>& figure, double value, double uncertainty, const char* what) {
  ASSERT_TRUE(figure) << what;
  EXPECT_NEAR(figure->value, value, 1e-9) << what;
  EXPECT_NEAR(figure->uncertainty, uncertainty, 1e-9) << what;
}

std::string Line(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "(no " + key + ")";
}

// A whole-dB reading d < 0 stands for (d - 1, d]: the top reads -10, so the peak lies in (-11, -10] and the -3 dB
// line in (-14, -13]. The points reading -13 (10.026, 10.027) are where the curve may cross it; the crossing lies
// after the last point surely above (10.025, reading -12) and before the first surely below (10.028, reading -14):
// 10.0265 +- 0.0015 MHz. The top plateau is every point within a dB of the highest (10.017 to 10.023).
TEST(FilterFigures, WholeDbCrossingsLieInTheMiddleOfTheRunThatBracketsTheLine) {
  const analysis::FilterFigures figures = analysis::AnalyseResponse(Staircase(), analysis::kWholeDbLevels);
  EXPECT_EQ(figures.type, FilterType::Bandpass);
  ExpectFigure(figures.peakMhz, 10.020, 0.004, "peak");
  ExpectFigure(figures.peakDb, -10, 1, "peak level");
  const analysis::Band& band3 = figures.bands[0];
  ExpectFigure(band3.lowMhz, 10.0135, 0.0015, "-3 dB low");
  ExpectFigure(band3.highMhz, 10.0265, 0.0015, "-3 dB high");
  ExpectFigure(band3.widthKhz, 13, 3, "-3 dB width");
  ASSERT_TRUE(band3.centreMhz);
  EXPECT_NEAR(band3.centreMhz->value, std::sqrt(10.0135 * 10.0265), 1e-12);
  EXPECT_NEAR(band3.centreMhz->uncertainty, std::sqrt(10.015 * 10.028) - std::sqrt(10.0135 * 10.0265), 1e-9);
  EXPECT_FALSE(band3.widthKhz->coarse);
  // The -6 dB line lies in (-17, -16]: the runs reading -16 and their neighbours, 10.006 to 10.009 and 10.031 to
  // 10.034.
  ExpectFigure(figures.bands[1].widthKhz, 25, 3, "-6 dB width");
  // The same curve read live (0.061 dB steps) is known more closely.
  const analysis::FilterFigures live = analysis::AnalyseResponse(Staircase(), analysis::kLiveLevels);
  EXPECT_LT(live.bands[0].widthKhz->uncertainty, band3.widthKhz->uncertainty / 1.5);
  // -20 and -60 dB are not reached: the curve ends at -20 dB.
  EXPECT_FALSE(figures.bands[2].lowMhz);
  EXPECT_FALSE(figures.bands[3].widthKhz);
  EXPECT_FALSE(figures.shape606);
  EXPECT_FALSE(figures.coarseStep);
}

// Exact levels, 10 kHz apart: a flat top of three points, a dip to -5 dB, a shoulder at -1 dB, steep skirts.
std::vector<Point> DipInTheBand(double dipDb) {
  return Curve(10.0, 0.01, {-60, -40, -20, -2, 0, 0, 0, dipDb, dipDb, dipDb, -1, -2, -20, -40, -60});
}

// A dip that stays above the line minus the band's depth (-6 dB for the -3 dB band) is ripple inside the band: the
// band runs to its outer edges. A deeper one ends the band.
TEST(FilterFigures, ADipInsideThePassBandIsRippleNotAnEdge) {
  const analysis::FilterFigures figures = analysis::AnalyseResponse(DipInTheBand(-5), analysis::kExactLevels);
  ExpectFigure(figures.peakMhz, 10.05, 0.02, "peak: the middle of the flat top");
  // The outer crossings lie in 18 dB segments, which say nothing of where within them: the middle, coarse.
  ExpectFigure(figures.bands[0].lowMhz, 10.025, 0.005, "-3 dB low");
  ExpectFigure(figures.bands[0].highMhz, 10.115, 0.005, "-3 dB high");
  EXPECT_TRUE(figures.bands[0].highMhz->coarse);
  EXPECT_NEAR(*figures.bands[0].highMhz->resolvingStepKhz, 10 * 3.0 / 18, 1e-9);
  // Every figure is resolved by the finest step any needs: the -60 dB skirt falls 20 dB in a step.
  EXPECT_TRUE(figures.coarseStep);
  ASSERT_TRUE(figures.resolvingStepKhz);
  EXPECT_NEAR(*figures.resolvingStepKhz, 10 * 3.0 / 20, 1e-9);
  // The ripple is the dip's depth below the lower of the humps around it: the -1 dB shoulder.
  ExpectFigure(figures.rippleDb, 4, 0, "ripple");

  const analysis::FilterFigures deep = analysis::AnalyseResponse(DipInTheBand(-7), analysis::kExactLevels);
  ASSERT_TRUE(deep.bands[0].highMhz);
  EXPECT_LT(deep.bands[0].highMhz->value, 10.07);
  // Without a dip the ripple is 0.
  const auto flat = analysis::AnalyseResponse(Curve(10.0, 0.01, {-40, -2, 0, -1, -40}), analysis::kExactLevels);
  // Without a dip the ripple is 0; a valley as deep as the top may hide between samples (a quarter of the 2 dB drop
  // beside it) would not show.
  ExpectFigure(flat.rippleDb, 0, 0.5, "no ripple");
}

// A filter without ripple, read live with the detector's noise (the simulator's ±0.2 dB): noise makes dips on the
// skirts, but measured below the lower of the humps around them they are as deep as the noise, not as deep as the
// skirt has fallen from the top (which read 2.5 dB of ripple).
TEST(FilterFigures, NoiseOnTheSkirtsIsNoPassBandRipple) {
  const Response response = BandpassResponse(Prototype::Butterworth, 3, 0, 10.7, 0.23, -6);
  std::mt19937 random(5);
  std::vector<Point> points;
  for (int khz = 10500; khz <= 10900; ++khz) {
    const double noise = (2.0 * random() / std::mt19937::max() - 1) * 0.2;
    points.push_back({khz / 1000.0, Read(response(khz / 1000.0) + noise, test_support::Reading::Live)});
  }
  const analysis::FilterFigures figures = analysis::AnalyseResponse(points, analysis::kLiveLevels);
  ASSERT_TRUE(figures.rippleDb);
  EXPECT_LT(figures.rippleDb->value, 0.5);
}

// The -20 and -60 dB bands end where the level stays below their line: a spurious response that comes back above
// -60 dB counts, one below it does not. A sweep that ends above the -3 dB line does not reach that edge: a high-pass,
// or, forced, a band-pass without its upper edge.
TEST(FilterFigures, AttenuationBandsEndWhereTheLevelStaysBelowTheLine) {
  const std::vector<double> levels{-80, -70, -50, -10, 0, -10, -50, -70, -80, -55, -80, -90};
  const auto figures = analysis::AnalyseResponse(Curve(10.0, 0.1, levels), analysis::kExactLevels);
  ASSERT_TRUE(figures.bands[3].highMhz);
  EXPECT_GT(figures.bands[3].highMhz->value, 10.9);  // beyond the response at 10.9
  EXPECT_LT(figures.bands[2].highMhz->value, 10.6);  // -20 dB: the spurious response stays below
  const auto quiet = analysis::AnalyseResponse(Curve(10.0, 0.1, {-80, -70, -50, -10, 0, -10, -50, -70, -80, -65}),
                                               analysis::kExactLevels);
  EXPECT_LT(quiet.bands[3].highMhz->value, 10.7);

  const auto cut = analysis::AnalyseResponse(Curve(10.0, 0.1, {-40, -10, 0, -1, -2}), analysis::kExactLevels);
  EXPECT_EQ(cut.type, FilterType::Highpass);
  const auto forced = analysis::AnalyseResponse(Curve(10.0, 0.1, {-40, -10, 0, -1, -2}), analysis::kExactLevels,
                                                {FilterType::Bandpass, {}, analysis::kExactLevels});
  EXPECT_TRUE(forced.bands[0].lowMhz);
  EXPECT_FALSE(forced.bands[0].highMhz);
  EXPECT_FALSE(forced.bands[0].widthKhz);
}

// Low-pass, high-pass and band-stop are told from the curve, and each can be forced.
TEST(FilterFigures, TheTypeIsToldFromTheCurveOrForced) {
  const struct {
    const char* name;
    std::vector<double> levels;
    FilterType type;
  } curves[] = {
      {"band-pass", {-60, -20, 0, -20, -60}, FilterType::Bandpass},
      {"low-pass", {0, 0, -1, -20, -60}, FilterType::Lowpass},
      {"high-pass", {-60, -20, -1, 0, 0}, FilterType::Highpass},
      {"band-stop", {0, -1, -40, -1, 0}, FilterType::Bandstop},
      {"flat", {-3, -3, -3, -3, -3}, FilterType::Bandpass},
  };
  for (const auto& curve : curves) {
    SCOPED_TRACE(curve.name);
    const auto points = Curve(10.0, 0.1, curve.levels);
    EXPECT_EQ(analysis::AnalyseResponse(points, analysis::kExactLevels).type, curve.type);
    for (FilterType forced : {FilterType::Bandpass, FilterType::Lowpass, FilterType::Highpass, FilterType::Bandstop}) {
      const auto figures = analysis::AnalyseResponse(points, analysis::kExactLevels, {forced, {}, {}});
      EXPECT_EQ(figures.type, forced);
      EXPECT_EQ(figures.notch.has_value(), forced == FilterType::Bandstop);
      EXPECT_FALSE(forced == FilterType::Lowpass && figures.bands[0].lowMhz);
      EXPECT_FALSE(forced == FilterType::Highpass && figures.bands[0].highMhz);
    }
  }
  const auto low = analysis::AnalyseResponse(Curve(10.0, 0.1, {0, 0, -1, -20, -60}), analysis::kExactLevels);
  const std::vector<std::string> lines = analysis::FigureLines(low);
  EXPECT_EQ(Line(lines, "type"), "lowpass");
  EXPECT_EQ(Line(lines, "cutoff3_mhz"), Line(lines, "bw3_high_mhz"));
  EXPECT_EQ(Line(lines, "bw3_low_mhz"), "not_reached");
  EXPECT_EQ(Line(lines, "bw3_khz"), "not_reached");

  for (const char* name : {"bandpass", "lowpass", "highpass", "bandstop"})
    EXPECT_EQ(analysis::FilterTypeName(analysis::ParseFilterType(name)), name);
  EXPECT_THROW(analysis::ParseFilterType("notch"), common::AppError);
  EXPECT_THROW(analysis::ParseFilterType("Bandpass"), common::AppError);
}

// A notch 40 dB below shoulders at 0 dB, exact levels every 10 kHz: -3 dB lies a third of the way from the -1 dB
// points to the -10 dB points.
TEST(FilterFigures, ABandStopReportsItsNotchDepthAndWidth) {
  const auto points = Curve(10.0, 0.01, {0, 0, -1, -10, -40, -10, -1, 0, 0});
  const analysis::FilterFigures figures = analysis::AnalyseResponse(points, analysis::kExactLevels);
  ASSERT_EQ(figures.type, FilterType::Bandstop);
  ASSERT_TRUE(figures.notch);
  EXPECT_NEAR(figures.notch->mhz.value, 10.04, 1e-12);
  EXPECT_TRUE(figures.notch->mhz.coarse);  // 30 dB between neighbouring points: the bottom is not resolved
  EXPECT_NEAR(figures.notch->depthDb.value, 40, 1e-12);
  ASSERT_TRUE(figures.notch->bw3Khz);
  const double edge = 0.01 * 2.0 / 9.0;  // from the -1 dB point to the -3 dB line
  EXPECT_NEAR(figures.notch->bw3Khz->value, (0.04 - 2 * edge) * 1000, figures.notch->bw3Khz->uncertainty);
  const std::vector<std::string> lines = analysis::FigureLines(figures);
  EXPECT_EQ(Line(lines, "type"), "bandstop");
  EXPECT_EQ(Line(lines, "notch_mhz"), "10.040000");
  EXPECT_EQ(Line(lines, "notch_depth_db"), "40.0");
  EXPECT_EQ(Line(lines, "bw3_khz"), "not_reached");
}

// The analysis sorts the points itself: a descending sweep or file gives the figures of the ascending one.
TEST(FilterFigures, PointsInAnyOrderGiveTheSameFigures) {
  const Response response = BandpassResponse(Prototype::Chebyshev, 4, 1, 10.7, 0.2, -6);
  std::vector<Point> points = SampleResponse(response, 10.3, 11.1, 0.002, Reading::WholeDb);
  const auto ascending = analysis::FigureLines(analysis::AnalyseResponse(points, analysis::kWholeDbLevels));
  std::reverse(points.begin(), points.end());
  EXPECT_EQ(analysis::FigureLines(analysis::AnalyseResponse(points, analysis::kWholeDbLevels)), ascending);
  std::rotate(points.begin(), points.begin() + 100, points.end());
  EXPECT_EQ(analysis::FigureLines(analysis::AnalyseResponse(points, analysis::kWholeDbLevels)), ascending);
  EXPECT_EQ(Line(ascending, "bw3_khz").front(), '2');  // about 200 kHz, not a negative width

  // Equal frequencies keep their order; a strictly falling curve is turned round.
  const std::vector<Point> equal{{2, -1}, {1, -2}, {2, -3}, {1, -4}};
  const std::vector<Point> sorted = analysis::SortedByFrequency(equal);
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0].db, -2);
  EXPECT_EQ(sorted[1].db, -4);
  EXPECT_EQ(sorted[2].db, -1);
  EXPECT_EQ(sorted[3].db, -3);
}

// A point that timed out keeps a stand-in level; marked missing it is skipped: the figures are those of the curve
// without it, and it is counted.
TEST(FilterFigures, AMissingPointChangesNothingButTheCount) {
  const Response response = BandpassResponse(Prototype::Butterworth, 3, 0, 10.7, 0.030, -6);
  const std::vector<Point> whole = SampleResponse(response, 10.6, 10.8, 0.001, Reading::Live);
  for (std::size_t lost : {std::size_t{100}, std::size_t{115}, std::size_t{0}}) {
    SCOPED_TRACE(lost);
    std::vector<Point> marked = whole;
    marked[lost] = {whole[lost].mhz, -107.909, true};
    std::vector<Point> without = whole;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(lost));
    const analysis::FilterFigures figures = analysis::AnalyseResponse(marked, analysis::kLiveLevels);
    EXPECT_EQ(figures.missingPoints, 1);
    std::vector<std::string> lines = analysis::FigureLines(figures);
    std::vector<std::string> expected =
        analysis::FigureLines(analysis::AnalyseResponse(without, analysis::kLiveLevels));
    EXPECT_EQ(Line(lines, "missing_points"), "1");
    EXPECT_EQ(Line(expected, "missing_points"), "0");
    std::erase_if(lines, [](const std::string& line) { return line.rfind("missing_points=", 0) == 0; });
    std::erase_if(expected, [](const std::string& line) { return line.rfind("missing_points=", 0) == 0; });
    EXPECT_EQ(lines, expected);
    const auto table = analysis::FigureTable(figures);
    EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                            [](const analysis::FigureRow& row) { return row.value == "1 point missing"; }));
  }
}

// With a reference every figure is relative to it; where the curve reaches beyond the reference only the overlap is
// analysed, and the figures say so.
TEST(FilterFigures, AReferenceMakesTheFiguresRelativeOverTheOverlap) {
  const Response filter = BandpassResponse(Prototype::Butterworth, 3, 0, 10.7, 0.230, -6);
  const std::vector<Point> curve = SampleResponse(filter, 9.5, 12, 0.005, Reading::Live);
  const std::vector<Point> flat = SampleResponse([](double) { return 4.0; }, 9.5, 12, 0.1, Reading::Live);
  analysis::AnalysisOptions options;
  options.reference = flat;
  options.referenceResolution = analysis::kLiveLevels;
  const analysis::FilterFigures relative = analysis::AnalyseResponse(curve, analysis::kLiveLevels, options);
  const analysis::FilterFigures absolute = analysis::AnalyseResponse(curve, analysis::kLiveLevels);
  EXPECT_FALSE(relative.referencePartial);
  ASSERT_TRUE(relative.insertionLossDb);
  EXPECT_NEAR(relative.insertionLossDb->value, 10, 0.01);
  EXPECT_NEAR(relative.peakDb->value, absolute.peakDb->value - Read(4, Reading::Live), 1e-9);
  EXPECT_NEAR(relative.bands[0].widthKhz->value, absolute.bands[0].widthKhz->value,
              relative.bands[0].widthKhz->uncertainty + absolute.bands[0].widthKhz->uncertainty);
  EXPECT_EQ(Line(analysis::FigureLines(relative), "flags"), "");
  EXPECT_EQ(Line(analysis::FigureLines(relative), "insertion_loss_db"), "10.0");
  EXPECT_EQ(Line(analysis::FigureLines(absolute), "insertion_loss_db"), "(no insertion_loss_db)");

  // A reference kept over 10.6 to 10.8 MHz: the -3 dB band lies inside, the -60 dB band does not.
  const std::vector<Point> narrow = SampleResponse([](double) { return 4.0; }, 10.5, 10.9, 0.1, Reading::Live);
  options.reference = narrow;
  const analysis::FilterFigures partial = analysis::AnalyseResponse(curve, analysis::kLiveLevels, options);
  EXPECT_TRUE(partial.referencePartial);
  EXPECT_NEAR(partial.bands[0].widthKhz->value, absolute.bands[0].widthKhz->value,
              partial.bands[0].widthKhz->uncertainty + absolute.bands[0].widthKhz->uncertainty);
  EXPECT_FALSE(partial.bands[3].widthKhz);
  EXPECT_EQ(Line(analysis::FigureLines(partial), "flags"), "reference_partial");

  // No overlap at all: nothing to analyse.
  const std::vector<Point> elsewhere{{20, 0}, {21, 0}};
  options.reference = elsewhere;
  const analysis::FilterFigures none = analysis::AnalyseResponse(curve, analysis::kLiveLevels, options);
  EXPECT_TRUE(none.referencePartial);
  EXPECT_FALSE(none.peakMhz);
}

// The key=value lines: today's keys with their units and decimals, each figure followed by its uncertainty, then
// the new keys; uncertainties are rounded up.
TEST(FigureLines, KeysInOrderWithTheirDecimalsAndUncertainties) {
  // A table laid out by hand.
  // clang-format off
  const std::vector<std::string> expected{
      "type=bandpass",
      "peak_mhz=10.020000",       "peak_mhz_uncertainty=0.004000",
      "peak_db=-10.0",            "peak_db_uncertainty=1.0",
      "bw3_low_mhz=10.013500",    "bw3_low_mhz_uncertainty=0.001500",
      "bw3_high_mhz=10.026500",   "bw3_high_mhz_uncertainty=0.001500",
      "bw3_khz=13.000",           "bw3_khz_uncertainty=3.000",
      "center3_mhz=10.019998",    "center3_mhz_uncertainty=0.001501",
      "bw6_low_mhz=10.007500",    "bw6_low_mhz_uncertainty=0.001500",
      "bw6_high_mhz=10.032500",   "bw6_high_mhz_uncertainty=0.001500",
      "bw6_khz=25.000",           "bw6_khz_uncertainty=3.000",
      "center6_mhz=10.019992",    "center6_mhz_uncertainty=0.001501",
      "bw20_low_mhz=not_reached", "bw20_low_mhz_uncertainty=not_reached",
      "bw20_high_mhz=not_reached", "bw20_high_mhz_uncertainty=not_reached",
      "bw20_khz=not_reached",     "bw20_khz_uncertainty=not_reached",
      "center20_mhz=not_reached", "center20_mhz_uncertainty=not_reached",
      "bw60_low_mhz=not_reached", "bw60_low_mhz_uncertainty=not_reached",
      "bw60_high_mhz=not_reached", "bw60_high_mhz_uncertainty=not_reached",
      "bw60_khz=not_reached",     "bw60_khz_uncertainty=not_reached",
      "center60_mhz=not_reached", "center60_mhz_uncertainty=not_reached",
      "q3=770.77",                "q3_uncertainty=231.39",
      "shape_60_6=not_reached",   "shape_60_6_uncertainty=not_reached",
      "ripple_db=0.0",            "ripple_db_uncertainty=2.0",
      "missing_points=0",
      "flags="};
  // clang-format on
  EXPECT_EQ(analysis::FigureLines(analysis::AnalyseResponse(Staircase(), analysis::kWholeDbLevels)), expected);

  // A coarse figure: the flag and the step that resolves every figure end the lines.
  const std::vector<std::string> coarse =
      analysis::FigureLines(analysis::AnalyseResponse(DipInTheBand(-5), analysis::kExactLevels));
  EXPECT_EQ(coarse[coarse.size() - 2], "flags=coarse_step");
  EXPECT_EQ(coarse.back(), "resolving_step_khz=1.500");

  EXPECT_EQ(analysis::UncertaintyText(0.0305, 1), "0.1");
  EXPECT_EQ(analysis::UncertaintyText(0.0305, 3), "0.031");
  EXPECT_EQ(analysis::UncertaintyText(2.0, 1), "2.0");
  EXPECT_EQ(analysis::UncertaintyText(INFINITY, 2), "inf");

  const std::vector<std::string> empty = analysis::FigureLines(analysis::AnalyseResponse({}, analysis::kLiveLevels));
  EXPECT_EQ(Line(empty, "peak_mhz"), "not_reached");
  EXPECT_EQ(Line(empty, "peak_mhz_uncertainty"), "not_reached");
  EXPECT_EQ(Line(empty, "flags"), "");
}

// The table the analysis box shows: label, value with unit, "±" and the uncertainty, and the coarse flag.
TEST(FigureTable, RowsOfLabelValueUncertaintyAndFlag) {
  const auto table = analysis::FigureTable(analysis::AnalyseResponse(Staircase(), analysis::kWholeDbLevels));
  const auto row = [&table](const std::string& label) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.label == label; });
    return found == table.end() ? analysis::FigureRow{label, "(none)", "", "", ""} : *found;
  };
  EXPECT_EQ(row("type").value, "band-pass");
  EXPECT_EQ(row("-3 dB low").value, "10.013500 MHz");
  EXPECT_EQ(row("-3 dB high").plusMinus, "\u00b10.001500");
  EXPECT_EQ(row("-3 dB BW").value, "13.000 kHz");
  EXPECT_EQ(row("-3 dB BW").plusMinus, "\u00b13.000");
  EXPECT_EQ(row("-3 dB BW").flag, "");
  EXPECT_EQ(row("-20 dB BW").value, "not reached");
  EXPECT_EQ(row("ripple").value, "0.0 dB");
  EXPECT_EQ(row("Q").value, "770.77");
  EXPECT_EQ(row("Q").plusMinus, "\u00b1231.39");
  EXPECT_EQ(row("missing").value, "(none)");
  EXPECT_EQ(row("step").value, "(none)");

  const auto coarse = analysis::FigureTable(analysis::AnalyseResponse(DipInTheBand(-5), analysis::kExactLevels));
  const auto high = std::find_if(coarse.begin(), coarse.end(), [](const auto& r) { return r.label == "-3 dB high"; });
  ASSERT_NE(high, coarse.end());
  EXPECT_EQ(high->flag, "coarse step");
  EXPECT_EQ(coarse.back().value, "coarse: 1.500 kHz resolves");
}

}  // namespace
