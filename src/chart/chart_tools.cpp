// Markers and the readout at their frequencies, the display choices and the faint trace, the reference and difference,
// the figures and the zoom history.
#include "chart/chart_tools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/reference_difference.h"
#include "sweep/number_text.h"
#include "sweep/numeric_rules.h"

namespace chart {

namespace {

// The index of the measured point nearest to mhz among points in frequency order; nothing when none is measured.
std::optional<std::size_t> NearestMeasured(std::span<const analysis::Point> points, double mhz) {
  const auto after = std::lower_bound(points.begin(), points.end(), mhz,
                                      [](const analysis::Point& p, double f) { return p.mhz < f; });
  auto below = after;
  auto above = after;
  while (below != points.begin() && (below - 1)->missing) --below;
  while (above != points.end() && above->missing) ++above;
  const bool haveBelow = below != points.begin();
  const bool haveAbove = above != points.end();
  if (!haveBelow && !haveAbove) return std::nullopt;
  if (!haveAbove || (haveBelow && std::abs(mhz - (below - 1)->mhz) <= std::abs(above->mhz - mhz)))
    return static_cast<std::size_t>(below - 1 - points.begin());
  return static_cast<std::size_t>(above - points.begin());
}

bool SameReading(const std::optional<Reading>& a, const std::optional<Reading>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->mhz == b->mhz && a->db == b->db && a->noReference == b->noReference);
}

}  // namespace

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
  for (const ChartPoint& point : points) curve.push_back({point.X, point.Y, point.timedOut});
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

void ChartTools::Cleared() {
  sweepRunning_ = true;
  if (ReadMarkersAndReadout()) ++overlayRevision_;
}

void ChartTools::PointAdded() {
  sweepRunning_ = true;
  if (ReadMarkersAndReadout()) ++overlayRevision_;
}

void ChartTools::CurveComplete() {
  // The chart's own points are now shown as the whole curve is (the mean or the max hold of the sweeps kept). That
  // is what the running sweep showed unless the kept sweeps started again (a new range): the curve is drawn anew
  // only when a level differs.
  std::vector<std::optional<double>> runningLevels;
  if (history_.Mode() != DisplayMode::Measured)
    for (std::size_t i = 0; i < chart_.Points().size(); ++i) runningLevels.push_back(DisplayedLevel(i));
  sweepRunning_ = false;
  haveWholeCurve_ = true;
  wholeLevels_ = levels_;
  history_.Add(AnalysisPoints(chart_.Points()));
  WholeCurveChanged(true);
  for (std::size_t i = 0; i < runningLevels.size(); ++i) {
    if (DisplayedLevel(i) != runningLevels[i]) {
      ++curveRevision_;
      break;
    }
  }
}

std::vector<analysis::Point> ChartTools::WholeCurveOrPoints() const {
  return haveWholeCurve_ ? wholeCurve_ : AnalysisPoints(chart_.Points());
}

std::vector<analysis::Point> ChartTools::DisplayedPoints() const {
  std::vector<analysis::Point> points;
  const auto& chart = chart_.Points();
  for (std::size_t i = 0; i < chart.size(); ++i)
    if (!chart[i].timedOut) points.push_back({chart[i].X, *DisplayedLevel(i)});
  return points;
}

void ChartTools::SetDisplay(DisplayMode mode, int averaged) {
  if (mode == history_.Mode() && averaged == history_.Averaged()) return;
  history_.SetMode(mode, averaged);
  ++curveRevision_;
  WholeCurveChanged(false);
}

void ChartTools::RestartDisplay() {
  history_.Restart();
  ++curveRevision_;
  WholeCurveChanged(false);
}

std::optional<double> ChartTools::DisplayedLevel(std::size_t i) const {
  const auto& points = chart_.Points();
  if (i >= points.size()) return std::nullopt;
  const ChartPoint& point = points[i];
  // A whole curve on the chart is shown as the display choice made it.
  if (!sweepRunning_ && i < wholeCurve_.size() && wholeCurve_[i].mhz == point.X && !wholeCurve_[i].missing)
    return wholeCurve_[i].db;
  return history_.RunningLevel(i, point.X, point.Y, point.timedOut);
}

std::string ChartTools::DisplayLabel() const {
  switch (history_.Mode()) {
    case DisplayMode::Measured: return {};
    case DisplayMode::Average: return "avg " + std::to_string(history_.Averaged());
    case DisplayMode::MaxHold: return "max hold";
  }
  return {};
}

void ChartTools::SetFaintTraceShown(bool on) {
  if (faintTraceShown_ == on) return;
  faintTraceShown_ = on;
  ++faintTraceRevision_;
}

std::optional<double> ChartTools::FaintTraceFrom() const {
  if (!faintTraceShown_ || !sweepRunning_ || faintTrace_.empty()) return std::nullopt;
  const auto& points = chart_.Points();
  return points.empty() ? -std::numeric_limits<double>::infinity() : points.back().X;
}

void ChartTools::UpdateFaintTrace() {
  faintTrace_ = wholeCurve_;
  for (analysis::Point& point : faintTrace_) {
    if (point.missing) continue;
    const auto shown = ShownLevel(point.mhz, point.db);
    point.missing = !shown;
    point.db = shown.value_or(point.db);
  }
  ++faintTraceRevision_;
}

bool ChartTools::AddMarker(double mhz, double fmin, double fstep) {
  if (markers_.size() >= kMostMarkers) return false;
  double at = mhz;
  if (const auto nearest = haveWholeCurve_ ? NearestMeasured(wholeCurve_, mhz) : std::nullopt) {
    at = wholeCurve_[*nearest].mhz;
  } else if (std::isfinite(fstep) && fstep > 0 && std::isfinite(fmin)) {
    at = fmin + std::round((mhz - fmin) / fstep) * fstep;
  }
  markers_.push_back({at, ReadAt(at, false)});
  ++overlayRevision_;
  return true;
}

void ChartTools::RemoveMarkers() {
  if (markers_.empty()) return;
  markers_.clear();
  ++overlayRevision_;
}

Reading ChartTools::Relative(double mhz, std::optional<double> db) const {
  if (!db) return {mhz, std::nullopt, false};
  const auto shown = ShownLevel(mhz, *db);
  return {mhz, shown, !shown};
}

std::optional<Reading> ChartTools::ReadRunning(double mhz) const {
  const auto& points = chart_.Points();
  if (!sweepRunning_ || points.empty() || mhz < points.front().X || mhz > points.back().X) return std::nullopt;
  const std::size_t i = *NearestPoint(points, mhz);
  if (points[i].timedOut) return std::nullopt;
  return Relative(points[i].X, DisplayedLevel(i));
}

std::optional<Reading> ChartTools::ReadWhole(double mhz, bool nearestMeasured) const {
  if (!haveWholeCurve_ || wholeCurve_.empty() || mhz < wholeCurve_.front().mhz || mhz > wholeCurve_.back().mhz)
    return std::nullopt;
  std::optional<std::size_t> i = NearestMeasured(wholeCurve_, mhz);
  if (!nearestMeasured) {
    const auto after = std::lower_bound(wholeCurve_.begin(), wholeCurve_.end(), mhz,
                                        [](const analysis::Point& p, double f) { return p.mhz < f; });
    std::size_t nearest = static_cast<std::size_t>(after - wholeCurve_.begin());
    if (nearest == wholeCurve_.size() || (nearest > 0 && mhz - wholeCurve_[nearest - 1].mhz <= after->mhz - mhz))
      --nearest;
    i = wholeCurve_[nearest].missing ? std::nullopt : std::optional(nearest);
  }
  if (!i) return std::nullopt;
  return Relative(wholeCurve_[*i].mhz, wholeCurve_[*i].db);
}

Reading ChartTools::ReadAt(double mhz, bool nearestMeasured) const {
  if (auto running = ReadRunning(mhz)) return *running;
  if (auto whole = ReadWhole(mhz, nearestMeasured)) return *whole;
  // Not measured yet, or only by timed-out points: the points of the chart, if any, as they stand.
  const auto& points = chart_.Points();
  if (const auto nearest = NearestPoint(points, mhz); nearest && mhz >= points.front().X && mhz <= points.back().X)
    return {points[*nearest].X, std::nullopt, false};
  return {mhz, std::nullopt, false};
}

bool ChartTools::ReadMarkersAndReadout() {
  bool changed = false;
  for (Marker& marker : markers_) {
    const Reading reading = ReadAt(marker.mhz, false);
    if (!SameReading(reading, marker.reading)) {
      marker.reading = reading;
      changed = true;
    }
  }
  if (readoutShown_) {
    std::optional<Reading> readout;
    if (readoutMhz_) readout = ReadAt(*readoutMhz_, true);
    if (!SameReading(readout, readout_)) {
      readout_ = readout;
      changed = true;
    }
  }
  return changed;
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
  if (ReadMarkersAndReadout()) ++overlayRevision_;
}

void ChartTools::KeepAsReference(std::vector<analysis::Point> curve, analysis::LevelResolution resolution) {
  std::erase_if(curve, [](const analysis::Point& point) { return point.missing; });
  reference_ = std::move(curve);
  referenceLevels_ = resolution;
  ++curveRevision_;
  WholeCurveChanged(false);
}

void ChartTools::ClearReference() {
  if (reference_.empty()) return;
  reference_.clear();
  ++curveRevision_;
  WholeCurveChanged(false);
}

void ChartTools::SetShowDifference(bool on) {
  if (showDifference_ == on) return;
  const bool shownBefore = ShowDifference();
  showDifference_ = on;
  if (ShowDifference() == shownBefore) return;
  ++curveRevision_;
  WholeCurveChanged(false);
}

std::optional<double> ChartTools::ShownLevel(double mhz, double db) const {
  if (!ShowDifference()) return db;
  const auto reference = analysis::ReferenceLevelAt(reference_, mhz);
  if (!reference) return std::nullopt;
  return db - *reference;
}

void ChartTools::SetAnalysisShown(bool on) {
  if (analysisShown_ == on) return;
  analysisShown_ = on;
  if (on) Analyse(false);
  else figures_.reset(), previousFigures_.reset();
  ++overlayRevision_;
}

void ChartTools::SetFilterType(std::optional<analysis::FilterType> type) {
  if (filterType_ == type) return;
  filterType_ = type;
  WholeCurveChanged(false);
}

void ChartTools::WholeCurveChanged(bool shiftFigures) {
  wholeCurve_ = history_.Displayed();
  UpdateFaintTrace();
  ReadMarkersAndReadout();
  if (analysisShown_) Analyse(shiftFigures);
  ++overlayRevision_;
}

void ChartTools::Analyse(bool shiftFigures) {
  analysis::AnalysisOptions options;
  options.type = filterType_;
  if (ShowDifference()) options.reference = reference_;
  options.referenceResolution = referenceLevels_;
  std::optional<analysis::FilterFigures> figures = analysis::AnalyseResponse(
      WholeCurveOrPoints(), haveWholeCurve_ ? wholeLevels_ : levels_, options);
  previousFigures_ = shiftFigures ? std::move(figures_) : std::nullopt;
  figures_ = std::move(figures);
}

std::optional<std::pair<std::string, std::string>> ChartTools::PopZoom() {
  if (zooms_.empty()) return std::nullopt;
  auto texts = std::move(zooms_.back());
  zooms_.pop_back();
  return texts;
}

}  // namespace chart
