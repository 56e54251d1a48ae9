// Filter figures of a swept response, each with the uncertainty its readings leave: the filter type, the peak, the
// bandwidths (or cut-offs) at -3, -6, -20 and -60 dB with their centres, Q, shape factor, pass-band ripple, a notch's
// figures and the insertion loss against a reference.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/curve_points.h"

namespace analysis {

// The depths below the peak at which bandwidths are measured, in the order they are reported.
inline constexpr std::array<int, 4> kDepthsDb{3, 6, 20, 60};

enum class FilterType { Bandpass, Lowpass, Highpass, Bandstop };

// "bandpass", "lowpass", "highpass", "bandstop".
std::string FilterTypeName(FilterType type);
// The type of one of those names; any other name throws common::AppError naming the four.
FilterType ParseFilterType(std::string_view name);

// A figure and its uncertainty: the true value lies within value +- uncertainty (a half-width, in the value's unit;
// infinite where the readings leave the figure unbounded). A coarse figure is one the sweep's step does not resolve;
// resolvingStepKhz is then the step that would.
struct Figure {
  double value = 0;
  double uncertainty = 0;
  bool coarse = false;
  std::optional<double> resolvingStepKhz;
};

// The value of a figure that is there.
inline std::optional<double> ValueOf(const std::optional<Figure>& figure) {
  return figure ? std::optional<double>(figure->value) : std::nullopt;
}

// The band at peak - depthDb: its edges (MHz), width (kHz) and centre (MHz, the geometric mean of the edges); an edge
// the sweep does not reach is empty, and so is every figure that needs it. A low-pass has only its high edge (the
// cut-off), a high-pass only its low edge.
struct Band {
  int depthDb = 0;
  std::optional<Figure> lowMhz;
  std::optional<Figure> highMhz;
  std::optional<Figure> widthKhz;
  std::optional<Figure> centreMhz;
};

// A band-stop's notch: the middle of its bottom, its depth below the lower shoulder and its width 3 dB below that
// shoulder.
struct Notch {
  Figure mhz;
  Figure depthDb;
  std::optional<Figure> bw3Khz;
};

struct FilterFigures {
  FilterType type = FilterType::Bandpass;
  std::optional<Figure> peakMhz;  // the middle of the top plateau; empty only for a curve without points
  std::optional<Figure> peakDb;   // the highest level
  std::array<Band, kDepthsDb.size()> bands;
  std::optional<Figure> q3;               // centre(3) / bandwidth(3)
  std::optional<Figure> shape606;         // bandwidth(60) / bandwidth(6)
  std::optional<Figure> rippleDb;         // highest minus lowest level between the -3 dB edges
  std::optional<Notch> notch;             // band-stop only
  std::optional<Figure> insertionLossDb;  // with a reference: reference minus curve at the peak
  int missingPoints = 0;
  bool coarseStep = false;                 // some figure is coarse
  bool referencePartial = false;           // the curve reaches beyond the reference: only the overlap was analysed
  std::optional<double> resolvingStepKhz;  // with coarseStep: a step that resolves every figure
};

// What else the analysis is told.
struct AnalysisOptions {
  std::optional<FilterType> type;                      // forces the type; empty: told from the curve
  std::span<const Point> reference;                    // any order; with points, every figure is relative to this curve
  LevelResolution referenceResolution = kExactLevels;  // how the reference's levels were read
};

// The figures of a whole curve (points in any order; missing points are skipped and counted) whose levels were read
// as `resolution` (kLiveLevels for a sweep, kWholeDbLevels for a level table or file), computed once per sweep.
// Definitions and their reasons: docs/decisions.md, Analysis.
FilterFigures AnalyseResponse(std::span<const Point> points, LevelResolution resolution,
                              const AnalysisOptions& options = {});

}  // namespace analysis
