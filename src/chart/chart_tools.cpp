// Markers following the sweep, the readout's point, the reference and difference, the figures and the zoom history.
#include "chart/chart_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/reference_difference.h"
#include "sweep/number_text.h"
#include "sweep/numeric_rules.h"

namespace chart {

std::optional<std::size_t> NearestPoint(std::span<const ChartPoint> points, double mhz) {
  if (points.empty()) return std::nullopt;
  const auto after = std::lower_bound(points.begin(), points.end(), mhz,
                                      [](const ChartPoint& p, double f) { return p.X < f; });
  if (after == points.begin()) return 0;
  if (after == points.end()) return points.size() - 1;
  // The first of the points at the lower neighbour's frequency, when it is at least as near.
  const auto before = after - 1;
  if (std::abs(mhz - before->X) > std::abs(after->X - mhz)) return static_cast<std::size_t>(after - points.begin());
  const auto first = std::lower_bound(points.begin(), after, before->X,
                                      [](const ChartPoint& p, double f) { return p.X < f; });
  return static_cast<std::size_t>(first - points.begin());
}

std::vector<analysis::Point> AnalysisPoints(std::span<const ChartPoint> points) {
  std::vector<analysis::Point> curve;
  curve.reserve(points.size());
  for (const ChartPoint& point : points) curve.push_back({point.X, point.Y});
  return curve;
}

std::pair<std::string, std::string> ZoomFieldTexts(double fromMhz, double toMhz, char separator) {
  // Whole kHz go as far as the wire's 32-bit kHz values; an end beyond them (a chart far past the instrument's range)
  // keeps its dragged value rather than the largest kHz value.
  const auto text = [separator](double mhz) {
    const std::int32_t khz = sweep::numeric_rules::KhzValue(mhz);
    const bool whole = khz != std::numeric_limits<std::int32_t>::max() &&
                       khz != std::numeric_limits<std::int32_t>::min();
    return sweep::number_text::FormatGeneral(whole ? sweep::numeric_rules::MegahertzFromKhz(khz) : mhz, separator);
  };
  return {text(std::min(fromMhz, toMhz)), text(std::max(fromMhz, toMhz))};
}

bool ChartTools::AddMarker(double mhz) {
  const auto& points = chart_.Points();
  const auto nearest = NearestPoint(points, mhz);
  if (!nearest || markers_.size() >= kMostMarkers) return false;
  markers_.push_back({points[*nearest].X, points[*nearest].Y});
  ++overlayRevision_;
  return true;
}

void ChartTools::RemoveMarkers() {
  if (markers_.empty()) return;
  markers_.clear();
  ++overlayRevision_;
}

// The level of the point nearest to mhz once the curve reaches mhz from either side; nothing before.
std::optional<double> ChartTools::ReadingAt(double mhz) const {
  const auto& points = chart_.Points();
  if (points.empty() || mhz < points.front().X || mhz > points.back().X) return std::nullopt;
  return points[*NearestPoint(points, mhz)].Y;
}

void ChartTools::PointsChanged() {
  const auto& points = chart_.Points();
  bool changed = false;
  for (Marker& marker : markers_) {
    const auto reading = ReadingAt(marker.mhz);
    if (reading && reading != marker.db) {
      marker.db = reading;
      changed = true;
    }
  }
  if (readoutMhz_) {
    const auto nearest = NearestPoint(points, *readoutMhz_);
    std::optional<analysis::Point> readout;
    if (nearest) readout = analysis::Point{points[*nearest].X, points[*nearest].Y};
    const auto same = [](const std::optional<analysis::Point>& a, const std::optional<analysis::Point>& b) {
      return a.has_value() == b.has_value() && (!a || (a->mhz == b->mhz && a->db == b->db));
    };
    if (!same(readout, readout_)) {
      readout_ = readout;
      changed = true;
    }
  }
  if (changed) ++overlayRevision_;
}

void ChartTools::CurveComplete() {
  wholeCurve_ = AnalysisPoints(chart_.Points());
  haveWholeCurve_ = true;
  for (Marker& marker : markers_) marker.db = ReadingAt(marker.mhz);
  if (analysisShown_) Analyse();
  ++overlayRevision_;
}

std::vector<analysis::Point> ChartTools::WholeCurveOrPoints() const {
  return haveWholeCurve_ ? wholeCurve_ : AnalysisPoints(chart_.Points());
}

void ChartTools::SetReadoutShown(bool on) {
  if (readoutShown_ == on) return;
  readoutShown_ = on;
  if (!on) readoutMhz_.reset(), readout_.reset();
  ++overlayRevision_;
}

void ChartTools::SetReadoutAt(std::optional<double> mhz) {
  if (!readoutShown_) return;
  readoutMhz_ = mhz;
  if (!mhz && readout_) {
    readout_.reset();
    ++overlayRevision_;
    return;
  }
  PointsChanged();
}

void ChartTools::SetLevelResolution(analysis::LevelResolution resolution) {
  levels_ = resolution;
  if (analysisShown_) Analyse();
  ++overlayRevision_;
}

void ChartTools::KeepAsReference(std::vector<analysis::Point> curve) {
  reference_ = std::move(curve);
  referenceLevels_ = levels_;
  if (analysisShown_) Analyse();
  ++curveRevision_;
  ++overlayRevision_;
}

void ChartTools::ClearReference() {
  if (reference_.empty()) return;
  reference_.clear();
  if (analysisShown_) Analyse();
  ++curveRevision_;
  ++overlayRevision_;
}

void ChartTools::SetShowDifference(bool on) {
  if (showDifference_ == on) return;
  const bool shownBefore = ShowDifference();
  showDifference_ = on;
  if (ShowDifference() == shownBefore) return;
  if (analysisShown_) Analyse();
  ++curveRevision_;
  ++overlayRevision_;
}

double ChartTools::ShownLevel(double mhz, double db) const {
  if (!ShowDifference()) return db;
  // Beyond the reference's span the curve is drawn against the reference's nearest end level.
  const double inside = std::clamp(mhz, reference_.front().mhz, reference_.back().mhz);
  return db - analysis::ReferenceLevelAt(reference_, inside).value_or(0);
}

std::span<const analysis::Point> ChartTools::Subtracted() const {
  return ShowDifference() ? std::span<const analysis::Point>(reference_) : std::span<const analysis::Point>();
}

void ChartTools::SetAnalysisShown(bool on) {
  if (analysisShown_ == on) return;
  analysisShown_ = on;
  if (on && !haveWholeCurve_) wholeCurve_ = AnalysisPoints(chart_.Points());
  if (on) Analyse();
  else figures_.reset();
  ++overlayRevision_;
}

void ChartTools::Analyse() {
  analysis::AnalysisOptions options;
  options.reference = Subtracted();
  options.referenceResolution = referenceLevels_;
  figures_ = analysis::AnalyseResponse(wholeCurve_, levels_, options);
}

std::optional<std::pair<std::string, std::string>> ChartTools::PopZoom() {
  if (zooms_.empty()) return std::nullopt;
  auto texts = std::move(zooms_.back());
  zooms_.pop_back();
  return texts;
}

}  // namespace chart
