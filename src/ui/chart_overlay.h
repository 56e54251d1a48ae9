// What the alignment tools draw over the curve: numbered marker triangles, the -3 dB crossings, the marker box, the
// filter analysis box and the readout beside the cursor.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <qcustomplot.h>

#include <initializer_list>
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
  // Whether QCustomPlot's own drawing (a saved picture) takes the boxes; paper takes their lines under the chart.
  void SetBoxesShown(bool on) { boxesShown_ = on; }

  // Lays everything out anew for the screen, the readout included, and gives the pixels that changed: the old and
  // the new place of each piece that moved, appeared, went or shows other text.
  QRegion Relayout();
  // The pixels the screen's layout covers, as of the last Relayout.
  const QRegion& Bounds() const { return bounds_; }
  // Paints what of the screen's layout, as of the last Relayout, lies in `region`, onto a painter in widget pixels.
  void Paint(QPainter& painter, const QRegion& region) const;

  // The texts of the boxes, as drawn: the marker box, the analysis box and the readout; empty when not shown. An
  // analysis line ends in its flag ("coarse step"), which the box draws in the palette's link colour.
  QStringList MarkerLines() const;
  QStringList AnalysisLines() const;
  QStringList ReadoutLines() const;
  // The analysis lines without their flags, and the flags, line by line.
  struct FlaggedLines {
    QStringList lines;
    QStringList flags;
  };
  FlaggedLines AnalysisTable() const;
  // The colour flags are drawn in: the palette's link colour, readable on the box in light and dark themes.
  static QColor FlagColour(const QPalette& palette);

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
  // Everything but the readout, which belongs to the cursor, not to the chart: a saved picture has no cursor.
  void draw(QCPPainter* painter) override;

 private:
  struct Box {
    QRect rect;
    QStringList lines;
    QStringList flags;  // drawn after the lines, in their own column and colour
    bool operator==(const Box&) const = default;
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

  // A box drawn once into an image of its own, with what it was drawn for: a frame that crosses the box copies its
  // pixels rather than laying out its text again.
  struct BoxImage {
    Box box;
    QRgb fill = 0, text = 0, flag = 0;  // the palette's colours for the box
    qreal ratio = 1;
    QImage image;
  };

  Layout LayOut(bool withReadout) const;
  static std::vector<Piece> Pieces(const Layout& layout);
  // Paints layout; with `screen`, only what lies there, and the boxes from their images.
  void PaintLayout(QPainter& painter, const Layout& layout, const QRegion* screen) const;
  // The image of one of the screen layout's boxes, drawn anew when the box, the palette or the pixel ratio changed.
  const QImage& ImageOf(const Box& box) const;
  QRect PlotArea() const;
  QPointF Pixel(double mhz, double db) const;
  QRect BoxRect(const QStringList& lines, const QStringList& flags, QPoint corner, Qt::Corner from) const;
  // Where the flags' column begins, from the box's text edge.
  int FlagColumn(const QStringList& lines) const;
  // A box of `size` in a corner of the plot area, and the corner where such a box hides the least of the curve.
  QRect PlaceInCorner(QSize size, Qt::Corner corner) const;
  Qt::Corner QuietestCorner(QSize size, std::initializer_list<Qt::Corner> corners) const;
  void PaintBox(QPainter& painter, const Box& box) const;

  const chart::ChartTools& tools_;
  QPointer<QCPAxis> keyAxis_;
  QPointer<QCPAxis> valueAxis_;
  QFont font_;
  std::optional<QPoint> cursor_;
  bool boxesShown_ = true;
  Layout screen_;
  std::vector<Piece> pieces_;
  QRegion bounds_;
  // The images of the screen layout's boxes, made when a paint first needs them (the palette is the paint's).
  mutable std::vector<BoxImage> boxImages_;
};

}  // namespace ui
