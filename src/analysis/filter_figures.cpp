// Peak search, interpolated crossings and the figures built from them, and their key=value text.
#include "analysis/filter_figures.h"

#include "analysis/curve_csv.h"

namespace analysis {

namespace {

// Where the level between `outer` (at or below `target`) and `inner` (above it) passes `target`. The levels differ
// (inner is above target, outer is not), so equal frequencies cannot divide by zero.
double Crossing(const Point& outer, const Point& inner, double target) {
  return outer.mhz + (target - outer.db) * (inner.mhz - outer.mhz) / (inner.db - outer.db);
}

Band MeasureBand(std::span<const Point> points, std::size_t peak, int depthDb) {
  Band band;
  band.depthDb = depthDb;
  const double target = points[peak].db - depthDb;
  for (std::size_t i = peak; i-- > 0;) {
    if (points[i].db <= target) {
      band.lowMhz = Crossing(points[i], points[i + 1], target);
      break;
    }
  }
  for (std::size_t i = peak + 1; i < points.size(); ++i) {
    if (points[i].db <= target) {
      band.highMhz = Crossing(points[i], points[i - 1], target);
      break;
    }
  }
  if (band.lowMhz && band.highMhz) {
    band.widthKhz = (*band.highMhz - *band.lowMhz) * 1000.0;
    band.centreMhz = (*band.lowMhz + *band.highMhz) / 2.0;
  }
  return band;
}

// a / b when both are there and b is above zero; a band of zero width gives no ratio.
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}

}  // namespace

FilterFigures AnalyseResponse(std::span<const Point> points) {
  FilterFigures figures;
  for (std::size_t i = 0; i < kDepthsDb.size(); ++i) figures.bands[i].depthDb = kDepthsDb[i];
  if (points.empty()) return figures;
  std::size_t peak = 0;
  for (std::size_t i = 1; i < points.size(); ++i)
    if (points[i].db > points[peak].db) peak = i;
  figures.peakMhz = points[peak].mhz;
  figures.peakDb = points[peak].db;
  for (std::size_t i = 0; i < kDepthsDb.size(); ++i) figures.bands[i] = MeasureBand(points, peak, kDepthsDb[i]);
  const Band& band3 = figures.bands[0];
  figures.q3 = Ratio(band3.centreMhz, band3.widthKhz ? std::optional<double>(*band3.widthKhz / 1000.0) : std::nullopt);
  figures.shape606 = Ratio(figures.bands[3].widthKhz, figures.bands[1].widthKhz);
  return figures;
}

std::vector<std::string> FigureLines(const FilterFigures& figures) {
  std::vector<std::string> lines{"peak_mhz=" + FixedText(figures.peakMhz, 6),
                                 "peak_db=" + FixedText(figures.peakDb, 1)};
  for (const Band& band : figures.bands) {
    const std::string n = std::to_string(band.depthDb);
    lines.push_back("bw" + n + "_low_mhz=" + FixedText(band.lowMhz, 6));
    lines.push_back("bw" + n + "_high_mhz=" + FixedText(band.highMhz, 6));
    lines.push_back("bw" + n + "_khz=" + FixedText(band.widthKhz, 3));
    lines.push_back("center" + n + "_mhz=" + FixedText(band.centreMhz, 6));
  }
  lines.push_back("q3=" + FixedText(figures.q3, 2));
  lines.push_back("shape_60_6=" + FixedText(figures.shape606, 2));
  return lines;
}

}  // namespace analysis
