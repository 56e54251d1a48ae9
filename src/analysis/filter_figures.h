// Filter figures of a swept response: the peak, the bandwidths at -3, -6, -20 and -60 dB, centre, Q, shape factor.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

// One measured point of a curve.
struct Point {
  double mhz = 0;
  double db = 0;
};

// The depths below the peak at which bandwidths are measured, in the order they are reported.
inline constexpr std::array<int, 4> kDepthsDb{3, 6, 20, 60};

// The two crossings of peak - depthDb and what follows from them; empty where the sweep does not reach the level.
struct Band {
  int depthDb = 0;
  std::optional<double> lowMhz;
  std::optional<double> highMhz;
  std::optional<double> widthKhz;
  std::optional<double> centreMhz;
};

struct FilterFigures {
  std::optional<double> peakMhz;  // empty only for a curve without points
  std::optional<double> peakDb;
  std::array<Band, kDepthsDb.size()> bands;
  std::optional<double> q3;        // centre(3) / bandwidth(3)
  std::optional<double> shape606;  // bandwidth(60) / bandwidth(6)
};

// Figures of `points`, given in frequency order (equal frequencies allowed). The peak is the first highest point;
// each crossing is interpolated linearly (dB over MHz) between the first point at or below peak - N, walking
// outward from the peak, and its neighbour towards the peak.
FilterFigures AnalyseResponse(std::span<const Point> points);

// The figures as key=value lines in their fixed order: MHz with 6 decimals, kHz with 3, dB with 1, Q and shape
// factor with 2, a full stop always; a figure that is not reached reads "not_reached".
std::vector<std::string> FigureLines(const FilterFigures& figures);

}  // namespace analysis
