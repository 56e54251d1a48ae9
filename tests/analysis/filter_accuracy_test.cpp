// The filter figures against the true figures of known responses: curves sampled from Butterworth and Chebyshev
// band-passes, coupled resonators, low-, high-pass, a notch and a band-pass with a spurious response, read exactly,
// to 0.1 dB, in live 0.061 dB steps and as whole dB, at steps of 1/100 to 1/2 of the -3 dB width and absolute levels
// of -45 to +25 dB. Each true figure is found on the formula by bisection (tests/support/filter_responses.h).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/figure_text.h"
#include "analysis/filter_figures.h"
#include "filter_responses.h"

using namespace test_support;

namespace {

using analysis::FilterType;

constexpr double kIf = 10.7;  // MHz

struct Shape {
  std::string name;
  FilterType type;
  Response response;  // at 0 dB
  double fromMhz;
  double toMhz;
  double widthMhz;  // what the steps are fractions of: the -3 dB width, a cut-off frequency, a notch's width
  std::optional<double> rippleDb;  // the pass band's ripple, where the design says it
};

Response Bandpass(Prototype prototype, int poles, double ripple, double bandwidth) {
  return BandpassResponse(prototype, poles, ripple, kIf, bandwidth, 0);
}

// Coupled resonators 232 kHz wide at -3 dB (kQ = 3, a 4.4 dB dip; kQ = 2, 1.9 dB), tilted by `tilt` dB across it.
Response DoubleHump(double coupling, double tilt) {
  // -3 dB at x^2 = (kQ)^2 - 1 + 2 kQ, so the resonators' width sets the pair's.
  const double outer = std::sqrt(coupling * coupling - 1 + 2 * coupling);
  const double resonator = 0.232 / outer;
  return Tilted(CoupledResonators(kIf, resonator, coupling, 0), kIf - 0.116, kIf + 0.116, tilt);
}

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes{
      {"Butterworth 3 poles 230 kHz", FilterType::Bandpass, Bandpass(Prototype::Butterworth, 3, 0, 0.230), 9.1, 12.3,
       0.230, 0},
      {"Butterworth 5 poles 230 kHz", FilterType::Bandpass, Bandpass(Prototype::Butterworth, 5, 0, 0.230), 9.9, 11.5,
       0.230, 0},
      {"Butterworth 8 poles 15 kHz (crystal)", FilterType::Bandpass, Bandpass(Prototype::Butterworth, 8, 0, 0.015),
       10.67, 10.73, 0.015, 0},
      {"Chebyshev 3 poles 0.5 dB", FilterType::Bandpass, Bandpass(Prototype::Chebyshev, 3, 0.5, 0.200), 9.0, 12.5,
       0.220, 0.5},
      {"Chebyshev 4 poles 3 dB", FilterType::Bandpass, Bandpass(Prototype::Chebyshev, 4, 3, 0.200), 10.0, 11.4, 0.200,
       3},
      {"Chebyshev 5 poles 1 dB", FilterType::Bandpass, Bandpass(Prototype::Chebyshev, 5, 1, 0.200), 10.1, 11.3, 0.210,
       1},
      {"Chebyshev 6 poles 2 dB", FilterType::Bandpass, Bandpass(Prototype::Chebyshev, 6, 2, 0.200), 10.3, 11.1, 0.205,
       2},
      {"Chebyshev 8 poles 3.5 dB", FilterType::Bandpass, Bandpass(Prototype::Chebyshev, 8, 3.5, 0.232), 10.4, 11.0,
       0.232, 3.5},
      {"double hump kQ 3 tilt +0.5", FilterType::Bandpass, DoubleHump(3, 0.5), 7.5, 14.5, 0.232, std::nullopt},
      {"double hump kQ 3 tilt -0.5", FilterType::Bandpass, DoubleHump(3, -0.5), 7.5, 14.5, 0.232, std::nullopt},
      {"double hump kQ 2 tilt +0.5", FilterType::Bandpass, DoubleHump(2, 0.5), 7.5, 14.5, 0.232, std::nullopt},
      {"spurious response at -50 dB", FilterType::Bandpass,
       WithSpurious(Bandpass(Prototype::Butterworth, 5, 0, 0.230), 11.3, 0.030, -50), 9.9, 11.6, 0.230, 0},
      {"low-pass Butterworth 5 poles", FilterType::Lowpass, LowpassResponse(Prototype::Butterworth, 5, 0, 10, 0), 0.5,
       50, 10, 0},
      {"low-pass Chebyshev 6 poles 1 dB", FilterType::Lowpass, LowpassResponse(Prototype::Chebyshev, 6, 1, 10, 0), 0.5,
       30, 10, 1},
      {"high-pass Butterworth 4 poles", FilterType::Highpass, HighpassResponse(Prototype::Butterworth, 4, 0, 10, 0), 1,
       60, 10, 0},
      {"notch Butterworth 2 poles", FilterType::Bandstop,
       BandstopResponse(Prototype::Butterworth, 2, 0, kIf, 0.100, 0, -50), 9.7, 11.7, 0.100, std::nullopt},
  };
  return shapes;
}

// The true figures of a shape at 0 dB: its peak and each band's outermost crossings (or a notch's).
struct Truth {
  double peakDb = 0;
  std::map<int, TrueEdges> bands;
  Extremum notch;
  TrueEdges notch3;
};

const Truth& TruthOf(const Shape& shape) {
  static std::map<std::string, Truth> truths;
  auto found = truths.find(shape.name);
  if (found != truths.end()) return found->second;
  Truth truth;
  truth.peakDb = TrueMaximum(shape.response, shape.fromMhz, shape.toMhz).db;
  for (int depth : analysis::kDepthsDb)
    truth.bands[depth] = OutermostCrossings(shape.response, shape.fromMhz, shape.toMhz, truth.peakDb - depth);
  if (shape.type == FilterType::Bandstop) {
    truth.notch = TrueMinimum(shape.response, shape.fromMhz, shape.toMhz);
    const double shoulder = std::min(shape.response(shape.fromMhz), shape.response(shape.toMhz));
    truth.notch3 = CrossingsAround(shape.response, shape.fromMhz, shape.toMhz, truth.notch.mhz, shoulder - 3);
  }
  return truths.emplace(shape.name, truth).first->second;
}

std::string ReadingName(Reading reading) {
  switch (reading) {
    case Reading::Exact: return "exact";
    case Reading::Tenths: return "0.1 dB";
    case Reading::Live: return "live 0.061 dB";
    case Reading::WholeDb: return "whole dB";
  }
  return "";
}

struct Case {
  const Shape* shape;
  Reading reading;
  double stepFraction;
  double levelDb;
};

std::string Describe(const Case& c) {
  std::ostringstream text;
  text << c.shape->name << ", " << ReadingName(c.reading) << ", step 1/" << std::lround(1 / c.stepFraction) << " of "
       << c.shape->widthMhz * 1000 << " kHz, level " << c.levelDb << " dB";
  return text.str();
}

std::vector<analysis::Point> Sample(const Case& c) {
  const Shape& shape = *c.shape;
  const double step = shape.widthMhz * c.stepFraction;
  const Response shifted = [&shape, &c](double mhz) { return shape.response(mhz) + c.levelDb; };
  // The grid does not start on a symmetric point of the response.
  return SampleResponse(shifted, shape.fromMhz + 0.37 * step, shape.toMhz, step, c.reading);
}

// A figure there, and, unless it is flagged coarse, the truth within its stated uncertainty (plus rounding of the
// arithmetic).
void ExpectWithin(const std::optional<analysis::Figure>& figure, std::optional<double> truth, const char* what) {
  ASSERT_EQ(figure.has_value(), truth.has_value()) << what << (truth ? " is not reported" : " should be absent");
  if (!truth || figure->coarse) return;
  EXPECT_LE(std::abs(figure->value - *truth), figure->uncertainty * (1 + 1e-9) + 1e-9)
      << what << ": " << figure->value << " +- " << figure->uncertainty << ", true " << *truth
      << (figure->coarse ? " (coarse)" : "");
}

// The true edges a sampled curve can show: an edge beyond its first or last point is not reached.
TrueEdges Within(TrueEdges edges, const std::vector<analysis::Point>& points) {
  for (std::optional<double>* edge : {&edges.low, &edges.high})
    if (*edge && (**edge < points.front().mhz || **edge > points.back().mhz)) edge->reset();
  return edges;
}

std::optional<double> Width(const TrueEdges& edges) {
  if (!edges.low || !edges.high) return std::nullopt;
  return (*edges.high - *edges.low) * 1000;
}

std::optional<double> Centre(const TrueEdges& edges) {
  if (!edges.low || !edges.high) return std::nullopt;
  return std::sqrt(*edges.low * *edges.high);
}

class FilterAccuracy : public ::testing::TestWithParam<Reading> {};

// Every edge, width and centre holds the true figure within its uncertainty; a step that leaves fewer than ten
// points across the band is flagged, with a finer step that resolves it.
TEST_P(FilterAccuracy, EveryFigureHoldsTheTruthWithinItsUncertainty) {
  for (const Shape& shape : Shapes()) {
    const Truth& truth = TruthOf(shape);
    for (double fraction : {1.0 / 300, 1.0 / 100, 1.0 / 30, 1.0 / 10, 1.0 / 4, 1.0 / 2}) {
      for (double level : {-45.0, -6.3, 0.0, 25.0}) {
        const Case c{&shape, GetParam(), fraction, level};
        SCOPED_TRACE(Describe(c));
        const std::vector<analysis::Point> points = Sample(c);
        const analysis::FilterFigures figures = analysis::AnalyseResponse(points, ResolutionOf(c.reading));
        ASSERT_EQ(figures.type, shape.type);
        if (shape.type == FilterType::Bandstop) {
          ASSERT_TRUE(figures.notch);
          ExpectWithin(figures.notch->mhz, truth.notch.mhz, "notch");
          ExpectWithin(figures.notch->bw3Khz, Width(truth.notch3), "notch -3 dB width");
          if (fraction > 1.0 / 10) {
            EXPECT_TRUE(figures.notch->bw3Khz->coarse);
          }
          continue;
        }
        if (shape.rippleDb && fraction <= 1.0 / 100) ExpectWithin(figures.rippleDb, shape.rippleDb, "ripple");
        for (const analysis::Band& band : figures.bands) {
          SCOPED_TRACE(band.depthDb);
          const TrueEdges edges = Within(truth.bands.at(band.depthDb), points);
          const bool lowpass = shape.type == FilterType::Lowpass;
          const bool highpass = shape.type == FilterType::Highpass;
          ExpectWithin(band.lowMhz, lowpass ? std::nullopt : edges.low, "low edge");
          ExpectWithin(band.highMhz, highpass ? std::nullopt : edges.high, "high edge");
          if (lowpass || highpass) continue;
          ExpectWithin(band.widthKhz, Width(edges), "width");
          ExpectWithin(band.centreMhz, Centre(edges), "centre");
        }
        if (fraction > 1.0 / 10 && shape.type == FilterType::Bandpass) {
          ASSERT_TRUE(figures.bands[0].widthKhz);
          EXPECT_TRUE(figures.bands[0].widthKhz->coarse);
          EXPECT_TRUE(figures.coarseStep);
          ASSERT_TRUE(figures.resolvingStepKhz);
          EXPECT_LT(*figures.resolvingStepKhz, shape.widthMhz * fraction * 1000);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Readings, FilterAccuracy,
                         ::testing::Values(Reading::Exact, Reading::Tenths, Reading::Live, Reading::WholeDb),
                         [](const auto& info) {
                           std::string name = ReadingName(info.param);
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The stated uncertainty is no wider than the readings force: the three-pole 230 kHz filter swept in 1 kHz steps
// is known to 2 % of its -3 dB width with 0.1 dB or live levels and to 8 % with whole-dB levels. Truncation toward
// zero makes a 0 dB reading stand for (-1, 1), twice as wide as any other, so where the top or the -3 dB line reads
// 0 dB the whole-dB figure is known to 10 %.
TEST(FilterResolution, AThreePoleFilterIn1KhzStepsIsKnownAsCloselyAsItsReadingsAllow) {
  const double width = 229.8908;  // the -3 dB width of the formula, kHz (the first shape of the table)
  for (double level : {-45.0, -30.3, -6.3, -3.5, -1.2, -0.5, 0.0, 0.5, 2.5, 3.3, 4.5, 10.0, 25.0}) {
    const Response response = BandpassResponse(Prototype::Butterworth, 3, 0, kIf, 0.230, level);
    for (Reading reading : {Reading::Tenths, Reading::Live, Reading::WholeDb}) {
      SCOPED_TRACE(ReadingName(reading) + " at " + std::to_string(level) + " dB");
      const auto points = SampleResponse(response, 9.1 + 0.00037, 12.3, 0.001, reading);
      const analysis::FilterFigures figures = analysis::AnalyseResponse(points, ResolutionOf(reading));
      ASSERT_TRUE(figures.bands[0].widthKhz);
      const analysis::Figure& bw3 = *figures.bands[0].widthKhz;
      EXPECT_FALSE(bw3.coarse);
      EXPECT_LE(std::abs(bw3.value - width), bw3.uncertainty);
      const bool readsZero = level > -1 && level < 4;
      const double most = reading != Reading::WholeDb ? 0.02 : readsZero ? 0.10 : 0.08;
      EXPECT_LE(bw3.uncertainty, most * width);
    }
  }
}

// The same sweep analysed live and after Save and Load (its live levels truncated to whole dB) agrees within the
// stated uncertainties, figure by figure.
TEST(FilterResolution, LiveAndSavedFiguresAgreeWithinTheirUncertainties) {
  const Response shapes[] = {BandpassResponse(Prototype::Butterworth, 3, 0, kIf, 0.230, -6),
                             BandpassResponse(Prototype::Chebyshev, 5, 1, kIf, 0.200, 3.2), DoubleHump(3, 0.5)};
  for (const Response& shape : shapes) {
    const std::vector<analysis::Point> live = SampleResponse(shape, 9.0, 12.4, 0.002, Reading::Live);
    std::vector<analysis::Point> saved = live;
    for (analysis::Point& point : saved) point.db = Read(point.db, Reading::WholeDb);
    const analysis::FilterFigures a = analysis::AnalyseResponse(live, analysis::kLiveLevels);
    const analysis::FilterFigures b = analysis::AnalyseResponse(saved, analysis::kWholeDbLevels);
    const auto agree = [](const std::optional<analysis::Figure>& x, const std::optional<analysis::Figure>& y,
                          const std::string& what) {
      ASSERT_EQ(x.has_value(), y.has_value()) << what;
      EXPECT_TRUE(!x || std::abs(x->value - y->value) <= x->uncertainty + y->uncertainty)
          << what << ": " << x->value << " +- " << x->uncertainty << " live, " << y->value << " +- " << y->uncertainty
          << " saved";
    };
    agree(a.peakDb, b.peakDb, "peak level");
    for (std::size_t i = 0; i < a.bands.size(); ++i) {
      const std::string depth = std::to_string(a.bands[i].depthDb) + " dB ";
      agree(a.bands[i].lowMhz, b.bands[i].lowMhz, depth + "low");
      agree(a.bands[i].highMhz, b.bands[i].highMhz, depth + "high");
      agree(a.bands[i].widthKhz, b.bands[i].widthKhz, depth + "width");
      agree(a.bands[i].centreMhz, b.bands[i].centreMhz, depth + "centre");
    }
    agree(a.q3, b.q3, "Q");
    agree(a.shape606, b.shape606, "shape factor");
    agree(a.rippleDb, b.rippleDb, "ripple");
  }
}

// Two coupled resonators not yet aligned: as the tilt across the band turns from +0.5 to -0.5 dB the peak moves
// from one hump to the other (176 kHz apart), but the centre follows the band's outer edges. The formula's own centre moves
// 2.9 kHz (the tilt moves the edges); with whole-dB levels that is within the stated uncertainty, and with finer
// levels the measured move is the true one within the two uncertainties.
TEST(FilterResolution, TheCentreOfADoubleHumpStaysAsTheTiltChangesSign) {
  for (Reading reading : {Reading::Exact, Reading::Tenths, Reading::Live, Reading::WholeDb}) {
    for (double step : {0.001, 0.00232, 0.01}) {
      SCOPED_TRACE(ReadingName(reading) + " step " + std::to_string(step));
      analysis::FilterFigures figures[2];
      double trueCentre[2];
      for (int sign : {0, 1}) {
        const Response response = DoubleHump(3, sign == 0 ? 0.5 : -0.5);
        const Response shifted = [&response](double mhz) { return response(mhz) - 6.3; };
        figures[sign] = analysis::AnalyseResponse(SampleResponse(shifted, 7.5 + 0.37 * step, 14.5, step, reading),
                                                  ResolutionOf(reading));
        const double top = TrueMaximum(response, 7.5, 14.5).db;
        const TrueEdges edges = OutermostCrossings(response, 7.5, 14.5, top - 3);
        trueCentre[sign] = std::sqrt(*edges.low * *edges.high);
      }
      ASSERT_TRUE(figures[0].bands[0].centreMhz && figures[1].bands[0].centreMhz);
      const analysis::Figure& plus = *figures[0].bands[0].centreMhz;
      const analysis::Figure& minus = *figures[1].bands[0].centreMhz;
      // Finer than whole dB, the higher hump is the peak; whole dB reads both humps alike.
      EXPECT_TRUE(reading == Reading::WholeDb ||
                  std::abs(figures[0].peakMhz->value - figures[1].peakMhz->value) > 0.15);
      const double moved = minus.value - plus.value;
      EXPECT_LE(std::abs(moved - (trueCentre[1] - trueCentre[0])), plus.uncertainty + minus.uncertainty);
      EXPECT_LT(std::abs(moved), 0.005);
      if (reading == Reading::WholeDb) {
        EXPECT_LE(std::abs(moved), plus.uncertainty);
        EXPECT_LE(std::abs(moved), minus.uncertainty);
      }
    }
  }
}

// A 15 kHz crystal filter swept in 10 and 20 kHz steps, at every phase of the grid: the figures cannot be trusted,
// and every one of them says so with a finer step that would resolve it.
TEST(FilterResolution, ACoarseStepIsFlaggedWhereverTheGridFalls) {
  const Response crystal = BandpassResponse(Prototype::Butterworth, 8, 0, kIf, 0.015, -6);
  for (double step : {0.010, 0.020}) {
    for (double phase = 0; phase < 1; phase += 0.125) {
      SCOPED_TRACE(std::to_string(step) + " MHz, phase " + std::to_string(phase));
      const auto points = SampleResponse(crystal, 10.6 + phase * step, 10.8, step, Reading::Live);
      const analysis::FilterFigures figures = analysis::AnalyseResponse(points, analysis::kLiveLevels);
      EXPECT_TRUE(figures.coarseStep);
      ASSERT_TRUE(figures.resolvingStepKhz);
      EXPECT_LT(*figures.resolvingStepKhz, 1.5);
      EXPECT_TRUE(figures.peakMhz->coarse);
      EXPECT_TRUE(!figures.bands[0].widthKhz || figures.bands[0].widthKhz->coarse);
      EXPECT_TRUE(!figures.q3 || figures.q3->coarse);
    }
  }
}

}  // namespace
