// The chart's alignment tools: live markers and the readout at fixed frequencies, the last whole curve and the display
// choices made of the whole sweeps (faint trace, average, max hold), the reference curve and the difference to it, the
// filter figures with their change since the sweep before, and the zoom history.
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
#include "chart/sweep_history.h"

namespace chart {

// The index of the point whose frequency is nearest to mhz (the first of equals); nothing for no points. Points are
// in frequency order, as the chart keeps them.
std::optional<std::size_t> NearestPoint(std::span<const ChartPoint> points, double mhz);

// The chart's points as analysis points; a timed-out point is a missing one.
std::vector<analysis::Point> AnalysisPoints(std::span<const ChartPoint> points);

// Two range field texts for a dragged span: its ends in frequency order, each rounded to whole kHz.
std::pair<std::string, std::string> ZoomFieldTexts(double fromMhz, double toMhz, char separator);

// A level read off the chart at a frequency, as the tools show it.
struct Reading {
  double mhz = 0;            // the frequency of the point read
  std::optional<double> db;  // the level as displayed (averaged or held), relative while the difference is shown;
                             // empty where nothing was measured, or outside the reference while it is subtracted
  bool noReference = false;  // the difference is shown, and the reference does not reach this frequency
};

// The tools of one chart: they read the chart's points from its model and are told when the points change.
class ChartTools {
 public:
  static constexpr std::size_t kMostMarkers = 4;

  // The model must outlive the tools.
  explicit ChartTools(const ChartModel& chart) : chart_(chart) {}
  ChartTools(const ChartTools&) = delete;
  ChartTools& operator=(const ChartTools&) = delete;

  // What the chart's points did: cleared (a sweep or a load begins), a point added, a whole curve completed (a sweep
  // with every point, or a loaded file). A whole curve becomes the last whole curve and is kept for the display
  // choices; the figures follow it.
  void Cleared();
  void PointAdded();
  void CurveComplete();
  // How the levels of the curves to come were read (a sweep's live levels until told otherwise; whole dB for a load).
  void SetLevelResolution(analysis::LevelResolution resolution) { levels_ = resolution; }

  // The last whole curve as displayed (the average or the max hold with those choices), or while there has been none
  // the chart's points; missing points are marked. Its levels are read as LastWholeResolution().
  std::vector<analysis::Point> WholeCurveOrPoints() const;
  bool HaveWholeCurve() const { return haveWholeCurve_; }
  analysis::LevelResolution LastWholeResolution() const { return wholeLevels_; }
  // The chart's points since the last clear, as displayed, without the timed-out ones; read as the curves to come.
  std::vector<analysis::Point> DisplayedPoints() const;
  analysis::LevelResolution Resolution() const { return levels_; }

  // Display choices. The chart's points as displayed: point i of the chart at its measured level, averaged with the
  // last sweeps, or held at the highest, and relative to the reference while the difference is shown (nothing
  // outside the reference's span then).
  void SetDisplay(DisplayMode mode, int averaged);
  DisplayMode Display() const { return history_.Mode(); }
  int Averaged() const { return history_.Averaged(); }
  // The average and the max hold start again from the next whole sweep.
  void RestartDisplay();
  std::optional<double> DisplayedLevel(std::size_t i) const;
  // "avg N", "max hold", or empty while sweeps are shown as measured.
  std::string DisplayLabel() const;

  // The faint trace: the last whole curve as displayed, shown beyond the frequency the running sweep has reached.
  void SetFaintTraceShown(bool on);
  bool FaintTraceShown() const { return faintTraceShown_; }
  // The frequency from which the faint trace shows: the running sweep's last point; below every frequency when the
  // sweep has none yet; nothing when no sweep is running (the chart shows a whole curve) or the trace is off.
  std::optional<double> FaintTraceFrom() const;
  // The faint trace's points, levels as displayed (relative while the difference is shown: missing outside the
  // reference), in frequency order.
  const std::vector<analysis::Point>& FaintTrace() const { return faintTrace_; }

  // A marker stays at the frequency where it was put; it reads the level there as the running sweep measured it
  // once the sweep has passed it, the last whole curve's before that.
  struct Marker {
    double mhz = 0;
    Reading reading;
  };

  // A new marker near mhz: at the nearest measured frequency of the last whole curve, or where there is none yet at
  // mhz rounded to the sweep's step (from `fmin` in steps of `fstep`; as given without a usable step). False, and
  // nothing changes, when there are kMostMarkers already.
  bool AddMarker(double mhz, double fmin, double fstep);
  void RemoveMarkers();
  const std::vector<Marker>& Markers() const { return markers_; }

  // The readout: the level under the cursor's frequency, read as a marker reads, while the cursor is over the plot
  // and the readout is on.
  void SetReadoutShown(bool on);
  bool ReadoutShown() const { return readoutShown_; }
  void SetReadoutAt(std::optional<double> mhz);
  std::optional<Reading> ReadoutReading() const { return readout_; }

  // The level at mhz: the running sweep's nearest point where the sweep spans mhz and that point was measured, else
  // the last whole curve's where it spans mhz: its nearest measured point (the readout's way), or with
  // `nearestMeasured` false its nearest point if measured (a marker's: it reads its own frequency, or nothing).
  Reading ReadAt(double mhz, bool nearestMeasured) const;

  // The reference curve (levels as read at `resolution`), drawn grey under the curve until cleared. Its missing
  // points are left out.
  void KeepAsReference(std::vector<analysis::Point> curve, analysis::LevelResolution resolution);
  void ClearReference();
  const std::vector<analysis::Point>& Reference() const { return reference_; }
  // Whether levels are shown relative to the reference; only with a reference.
  void SetShowDifference(bool on);
  bool ShowDifference() const { return showDifference_ && !reference_.empty(); }
  // A displayed level as shown: minus the reference level at mhz while the difference is shown; nothing there outside
  // the reference's span.
  std::optional<double> ShownLevel(double mhz, double db) const;

  // The filter figures of the last whole curve as displayed, while the analysis is on, and those of the whole curve
  // before it (for the change a trimmer made), empty after a change of the display, the reference or the type.
  void SetAnalysisShown(bool on);
  bool AnalysisShown() const { return analysisShown_; }
  // The filter type the analysis takes; empty: told from the curve.
  void SetFilterType(std::optional<analysis::FilterType> type);
  std::optional<analysis::FilterType> FilterType() const { return filterType_; }
  const std::optional<analysis::FilterFigures>& Figures() const { return figures_; }
  const std::optional<analysis::FilterFigures>& PreviousFigures() const { return previousFigures_; }

  // The range field texts before each zoom, the latest last.
  void PushZoom(std::pair<std::string, std::string> fieldTexts) { zooms_.push_back(std::move(fieldTexts)); }
  std::optional<std::pair<std::string, std::string>> PopZoom();
  bool CanUndoZoom() const { return !zooms_.empty(); }

  // Bumped when what the curve shows changes (the reference, the difference, the display choice): the whole chart is
  // drawn again.
  std::uint64_t CurveRevision() const { return curveRevision_; }
  // Bumped when anything drawn over the curve changes: markers, readout, figures.
  std::uint64_t OverlayRevision() const { return overlayRevision_; }
  // Bumped when the faint trace's curve changes (not when the running sweep moves its start).
  std::uint64_t FaintTraceRevision() const { return faintTraceRevision_; }

 private:
  // The whole curve changed, or what is shown of it: the figures, the markers and the faint trace follow.
  void WholeCurveChanged(bool shiftFigures);
  void Analyse(bool shiftFigures);
  void UpdateFaintTrace();
  // Markers and the readout read their levels anew; true when any changed.
  bool ReadMarkersAndReadout();
  std::optional<Reading> ReadRunning(double mhz) const;
  std::optional<Reading> ReadWhole(double mhz, bool nearestMeasured) const;
  Reading Relative(double mhz, std::optional<double> db) const;

  const ChartModel& chart_;
  analysis::LevelResolution levels_ = analysis::kLiveLevels;
  analysis::LevelResolution wholeLevels_ = analysis::kLiveLevels;
  bool haveWholeCurve_ = false;
  bool sweepRunning_ = false;  // the chart's points are a sweep (or load) still coming in
  SweepHistory history_;
  std::vector<analysis::Point> wholeCurve_;  // as displayed
  bool faintTraceShown_ = true;
  std::vector<analysis::Point> faintTrace_;
  std::vector<Marker> markers_;
  bool readoutShown_ = true;
  std::optional<double> readoutMhz_;
  std::optional<Reading> readout_;
  std::vector<analysis::Point> reference_;
  analysis::LevelResolution referenceLevels_ = analysis::kLiveLevels;
  bool showDifference_ = false;
  bool analysisShown_ = false;
  std::optional<analysis::FilterType> filterType_;
  std::optional<analysis::FilterFigures> figures_;
  std::optional<analysis::FilterFigures> previousFigures_;
  std::vector<std::pair<std::string, std::string>> zooms_;
  std::uint64_t curveRevision_ = 0;
  std::uint64_t overlayRevision_ = 0;
  std::uint64_t faintTraceRevision_ = 0;
};

}  // namespace chart
