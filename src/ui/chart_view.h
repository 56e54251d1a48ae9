// The chart widget: draws the chart model with QCustomPlot and keeps the finished picture, so a new point at the
// end of the curve costs one segment, not a redraw of the whole chart; and the picture without the curve, so a
// cleared or reordered curve costs the curve alone. The alignment tools are drawn over the kept picture, and the
// mouse drives the readout and the zoom by dragging.
#pragma once

#include <QImage>
#include <QRegion>
#include <QLocale>
#include <qcustomplot.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "chart/chart_model.h"
#include "chart/chart_tools.h"

class QRubberBand;

namespace ui {

class ChartOverlay;
class ChartSeries;

class ChartView : public QCustomPlot {
  Q_OBJECT

 public:
  // The model belongs to the caller and must outlive every paint of the widget. Labels follow locale.
  explicit ChartView(const chart::ChartModel& model, QWidget* parent = nullptr,
                     const QLocale& locale = QLocale::system());
  ~ChartView() override;

  // Schedules a repaint of what the model changed since the last paint: the new segments after appends at the end,
  // the old and the new curve after a clear or an insertion, the whole chart after a change of axes, title or size.
  // repaint() afterwards paints at once.
  void Refresh();

  // Draws the chart laid out for logicalSize pixels into deviceArea of painter, without the background (paper).
  void DrawScaled(QCPPainter& painter, const QRect& deviceArea, const QSize& logicalSize);

  // The plot area in widget pixels as last laid out; the curve is clipped to it.
  QRect PlotArea() const;

  // Shows the alignment tools over the chart (markers, boxes, the -3 dB crossings, the readout, the grey reference
  // curve) and reports the mouse's moves for the readout. The tools must outlive every paint of the widget.
  void ShowTools(const chart::ChartTools& tools);
  // What is drawn over the curve; null until ShowTools.
  const ChartOverlay* Overlay() const { return overlay_; }

  // A drag across the plot shorter than this many pixels is a click.
  static constexpr int kZoomDragPixels = 10;

 signals:
  // The left mouse button was dragged across the plot: the frequencies under its two ends, in MHz.
  void ZoomDragged(double fromMhz, double toMhz);
  // While the readout is shown: the cursor is over the plot at this frequency, or has left it.
  void ReadoutMoved(std::optional<double> mhz);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void Configure();
  void ApplyFonts();
  void SyncFromModel();
  void SettleLayout();
  bool NeedsFullRender() const;
  bool NeedsCurveRedraw() const;
  void RenderFrame();
  void RedrawCurve();
  void DrawNewSegments();
  void SyncReference();
  // Lays the overlay out again when anything it shows may have changed; gives the pixels that changed.
  QRegion SyncOverlay();
  // Schedules a repaint of the overlay's pieces that changed.
  void RefreshOverlay();
  // The faint trace: its segments in widget pixels (left to right), made anew when the trace or the view changes;
  // where it starts now; and the repaint of what moved.
  void SyncFaintTrace();
  std::optional<double> FaintTraceLeft() const;
  // The pixels the trace's segments cover in the pixel columns from `from` to `to`, with a margin.
  QRect FaintTraceBounds(double from, double to) const;
  // Where the trace shows from pixel column `left` on; nothing when it does not show.
  QRect ShownFaintTrace(std::optional<double> left) const;
  void RefreshFaintTrace();
  void PaintFaintTrace(QPainter& painter, const QRegion& region) const;
  void MoveReadout(std::optional<QPoint> cursor);
  // Where a context menu asked for from the keyboard opens: at the cursor over the plot, or in the plot's middle.
  QPoint KeyboardMenuPoint() const;

  const chart::ChartModel& model_;
  ChartSeries* series_ = nullptr;
  QCPTextElement* title_ = nullptr;
  // The picture as last drawn, and what of the model it shows; the same picture without the curve, and where the
  // two differ.
  QImage frame_;
  QImage background_;
  QRect curveBounds_;
  bool frameStale_ = true;
  std::uint64_t drawnViewRevision_ = 0;
  std::uint64_t drawnPointsRevision_ = 0;
  std::size_t drawnPoints_ = 0;
  // What the repaints asked for since the last paint already cover.
  std::uint64_t requestedRevision_ = 0;
  std::size_t requestedPoints_ = 0;
  QRect requestedBounds_;

  // The alignment tools, their drawing, the grey reference curve, and the overlay's pixels with what they reflect.
  const chart::ChartTools* tools_ = nullptr;
  ChartOverlay* overlay_ = nullptr;
  QCPGraph* referenceCurve_ = nullptr;
  std::uint64_t drawnCurveRevision_ = 0;
  struct OverlayKey {
    std::uint64_t overlay = 0, view = 0, curve = 0;
    QRect plotArea;
    std::optional<QPoint> cursor;
    bool operator==(const OverlayKey&) const = default;
  };
  std::optional<OverlayKey> overlayKey_;
  std::optional<QPoint> cursor_;
  std::vector<QLineF> faintSegments_;
  std::optional<OverlayKey> faintKey_;    // what the segments were made for (the trace's revision as `overlay`)
  std::optional<double> faintLeftShown_;  // where the trace began at the last paint request, in widget pixels
  // Where a left-button drag began, and the band that shows its span.
  std::optional<QPoint> dragStart_;
  QRubberBand* dragBand_ = nullptr;
};

}  // namespace ui
