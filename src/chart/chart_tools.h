// The chart's alignment tools: live markers, the readout's point, the reference curve and the difference to it, the
// filter figures of the last whole curve, and the zoom history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/filter_figures.h"
#include "chart/chart_model.h"

namespace chart {

// The index of the point whose frequency is nearest to mhz (the first of equals); nothing for no points. Points are
// in frequency order, as the chart keeps them.
std::optional<std::size_t> NearestPoint(std::span<const ChartPoint> points, double mhz);

// The chart's points as analysis points.
std::vector<analysis::Point> AnalysisPoints(std::span<const ChartPoint> points);

// Two range field texts for a dragged span: its ends in frequency order, each rounded to whole kHz.
std::pair<std::string, std::string> ZoomFieldTexts(double fromMhz, double toMhz, char separator);

// The tools of one chart: they read the chart's points from its model and are told when the points change.
class ChartTools {
 public:
  static constexpr std::size_t kMostMarkers = 4;

  // The model must outlive the tools.
  explicit ChartTools(const ChartModel& chart) : chart_(chart) {}
  ChartTools(const ChartTools&) = delete;
  ChartTools& operator=(const ChartTools&) = delete;

  // A marker stays at its frequency; it reads the level measured there, kept until that frequency is measured again.
  struct Marker {
    double mhz = 0;
    std::optional<double> db;  // the measured level; empty until measured
  };

  // A new marker at the point nearest to mhz. False, and nothing changes, when there are kMostMarkers already or the
  // chart has no point.
  bool AddMarker(double mhz);
  void RemoveMarkers();
  const std::vector<Marker>& Markers() const { return markers_; }

  // The chart's points changed (a point added, the plot cleared): markers whose frequency the curve now spans read
  // the level of its nearest point; the readout follows its nearest point.
  void PointsChanged();
  // The chart holds a whole curve (a sweep with every point, a loaded file): it becomes the curve the figures and
  // "Keep as reference" take; markers outside its span lose their level.
  void CurveComplete();
  // The last whole curve, or the chart's points when there has been none.
  std::vector<analysis::Point> WholeCurveOrPoints() const;
  // Whether there has been a whole curve.
  bool HaveWholeCurve() const { return haveWholeCurve_; }

  // The readout: the point nearest to the cursor's frequency, while the cursor is over the plot and it is on.
  void SetReadoutShown(bool on);
  bool ReadoutShown() const { return readoutShown_; }
  void SetReadoutAt(std::optional<double> mhz);
  std::optional<analysis::Point> ReadoutPoint() const { return readout_; }

  // How the levels of the curves to come were read (live levels until told otherwise): the figures' uncertainties
  // follow from it, and a reference kept later keeps it.
  void SetLevelResolution(analysis::LevelResolution resolution);

  // The reference curve (measured levels), drawn grey under the curve until cleared.
  void KeepAsReference(std::vector<analysis::Point> curve);
  void ClearReference();
  const std::vector<analysis::Point>& Reference() const { return reference_; }
  // Whether levels are shown relative to the reference; only with a reference.
  void SetShowDifference(bool on);
  bool ShowDifference() const { return showDifference_ && !reference_.empty(); }
  // A measured level as shown: minus the reference level at mhz when the difference is shown.
  double ShownLevel(double mhz, double db) const;
  // The reference to subtract from every shown level: empty unless the difference is shown.
  std::span<const analysis::Point> Subtracted() const;

  // The filter figures of the last whole curve as shown, while the analysis is on.
  void SetAnalysisShown(bool on);
  bool AnalysisShown() const { return analysisShown_; }
  const std::optional<analysis::FilterFigures>& Figures() const { return figures_; }

  // The range field texts before each zoom, the latest last.
  void PushZoom(std::pair<std::string, std::string> fieldTexts) { zooms_.push_back(std::move(fieldTexts)); }
  std::optional<std::pair<std::string, std::string>> PopZoom();
  bool CanUndoZoom() const { return !zooms_.empty(); }

  // Bumped when what the curve shows changes (the reference, the difference): the whole chart is drawn again.
  std::uint64_t CurveRevision() const { return curveRevision_; }
  // Bumped when anything drawn over the curve changes: markers, readout, figures.
  std::uint64_t OverlayRevision() const { return overlayRevision_; }

 private:
  void Analyse();
  std::optional<double> ReadingAt(double mhz) const;

  const ChartModel& chart_;
  std::vector<Marker> markers_;
  bool readoutShown_ = true;
  std::optional<double> readoutMhz_;
  std::optional<analysis::Point> readout_;
  std::vector<analysis::Point> reference_;
  analysis::LevelResolution levels_ = analysis::kLiveLevels;
  analysis::LevelResolution referenceLevels_ = analysis::kLiveLevels;
  bool showDifference_ = false;
  bool analysisShown_ = false;
  std::vector<analysis::Point> wholeCurve_;
  bool haveWholeCurve_ = false;
  std::optional<analysis::FilterFigures> figures_;
  std::vector<std::pair<std::string, std::string>> zooms_;
  std::uint64_t curveRevision_ = 0;
  std::uint64_t overlayRevision_ = 0;
};

}  // namespace chart
