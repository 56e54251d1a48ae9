// What the alignment tools draw over the curve: numbered marker triangles, the -3 dB crossings, the marker box, the
// filter analysis box and the readout beside the cursor.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <qcustomplot.h>

#include <optional>
#include <vector>

#include "chart/chart_tools.h"

namespace ui {

class ChartOverlay : public QCPLayerable {
  Q_OBJECT

 public:
  // Draws what tools says over the plot area of the axes' rectangle.
  ChartOverlay(QCustomPlot* plot, const chart::ChartTools& tools, QCPAxis* keyAxis, QCPAxis* valueAxis);

  // Where the readout stands: the cursor's position in widget pixels, or nothing while it is off the plot.
  void SetCursor(std::optional<QPoint> cursor) { cursor_ = cursor; }

  // Lays everything out anew for the screen, the readout included, and gives the pixels that changed: the old and
  // the new place of each piece that moved, appeared, went or shows other text.
  QRegion Relayout();
  // The pixels the screen's layout covers, as of the last Relayout.
  const QRegion& Bounds() const { return bounds_; }
  // Paints the screen's layout, as of the last Relayout, onto a painter in widget pixels.
  void Paint(QPainter& painter) const;

  // The texts of the boxes, as drawn: the marker box, the analysis box and the readout; empty when not shown.
  QStringList MarkerLines() const;
  QStringList AnalysisLines() const;
  QStringList ReadoutLines() const;

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  // Everything but the readout, which belongs to the cursor, not to the chart: a saved picture has no cursor.
  void draw(QCPPainter* painter) override;

 private:
  struct Box {
    QRect rect;
    QStringList lines;
  };
  struct Layout {
    std::vector<QPolygon> triangles;
    std::vector<std::pair<QRect, int>> numbers;  // each triangle's marker number, above it
    std::vector<QLine> crossings;
    std::optional<Box> markerBox;
    std::optional<Box> analysisBox;
    std::optional<Box> readoutBox;
  };

  // One drawn piece: where it lies and what it shows, to tell whether it changed.
  struct Piece {
    QRect bounds;
    QString shows;
    bool operator==(const Piece&) const = default;
  };

  Layout LayOut(bool withReadout) const;
  static std::vector<Piece> Pieces(const Layout& layout);
  void PaintLayout(QPainter& painter, const Layout& layout) const;
  QRect PlotArea() const;
  QPointF Pixel(double mhz, double db) const;
  QRect BoxRect(const QStringList& lines, QPoint corner, Qt::Corner from) const;
  void PaintBox(QPainter& painter, const Box& box) const;

  const chart::ChartTools& tools_;
  QPointer<QCPAxis> keyAxis_;
  QPointer<QCPAxis> valueAxis_;
  QFont font_;
  std::optional<QPoint> cursor_;
  Layout screen_;
  std::vector<Piece> pieces_;
  QRegion bounds_;
};

}  // namespace ui
