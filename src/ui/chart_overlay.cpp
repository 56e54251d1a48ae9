// Laying out and painting the markers, the -3 dB crossings, the two boxes and the readout.
#include "ui/chart_overlay.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "analysis/curve_csv.h"

namespace ui {

namespace {

const QColor kMarkerRed(220, 0, 0);
const QColor kCrossingOrange(230, 120, 0);
constexpr int kBoxInset = 6;       // between a box and the plot area's edge
constexpr int kBoxPadding = 4;     // between a box's edge and its text
constexpr int kCursorOffset = 14;  // between the cursor and the readout
constexpr int kTextPixelSize = 11;

QString Fixed(std::optional<double> value, int decimals) {
  return QString::fromStdString(analysis::FixedText(value, decimals)).replace("not_reached", "not reached");
}

QString Mhz(double mhz) { return Fixed(mhz, 6) + " MHz"; }

// A level right-aligned in a column, or "---" while there is none.
QString Db(std::optional<double> db) { return QString("%1 dB").arg(db ? Fixed(db, 1) : QString("---"), 6); }

}  // namespace

ChartOverlay::ChartOverlay(QCustomPlot* plot, const chart::ChartTools& tools, QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPLayerable(plot), tools_(tools), keyAxis_(keyAxis), valueAxis_(valueAxis) {
  font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font_.setPixelSize(kTextPixelSize);
}

void ChartOverlay::applyDefaultAntialiasingHint(QCPPainter* painter) const {
  applyAntialiasingHint(painter, true, QCP::aeOther);
}

void ChartOverlay::draw(QCPPainter* painter) { PaintLayout(*painter, LayOut(false)); }

QRect ChartOverlay::PlotArea() const { return keyAxis_->axisRect()->rect(); }

QPointF ChartOverlay::Pixel(double mhz, double db) const {
  return {keyAxis_->coordToPixel(mhz), valueAxis_->coordToPixel(db)};
}

QStringList ChartOverlay::MarkerLines() const {
  const auto& markers = tools_.Markers();
  if (markers.empty()) return {};
  QStringList lines;
  if (tools_.ShowDifference()) lines << "relative to reference";
  std::vector<std::optional<double>> shown;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto& marker = markers[i];
    shown.push_back(marker.db ? std::optional(tools_.ShownLevel(marker.mhz, *marker.db)) : std::nullopt);
    lines << QString("%1  %2  %3").arg(i + 1).arg(Mhz(marker.mhz)).arg(Db(shown.back()));
  }
  if (markers.size() >= 2) {
    const double khz = (markers[1].mhz - markers[0].mhz) * 1000;
    const std::optional<double> db = shown[0] && shown[1] ? std::optional(*shown[1] - *shown[0]) : std::nullopt;
    lines << QString("\u03942-1  %1 kHz  %2").arg(Fixed(khz, 3), 12).arg(Db(db));
  }
  return lines;
}

QStringList ChartOverlay::AnalysisLines() const {
  if (!tools_.AnalysisShown() || !tools_.Figures()) return {};
  const analysis::FilterFigures& figures = *tools_.Figures();
  QStringList lines;
  lines << (tools_.ShowDifference() ? "Filter analysis, relative to reference" : "Filter analysis");
  if (!figures.peakMhz) return lines << "no curve";
  lines << QString("peak    %1  %2").arg(Mhz(figures.peakMhz->value)).arg(Db(analysis::ValueOf(figures.peakDb)));
  for (const analysis::Band& band : figures.bands) {
    const QString depth = QString("-%1 dB").arg(band.depthDb).leftJustified(7);
    if (!band.widthKhz || !band.centreMhz) lines << depth + " not reached";
    else
      lines << QString("%1 BW %2 kHz  centre %3")
                   .arg(depth)
                   .arg(Fixed(band.widthKhz->value, 3), 11)
                   .arg(Mhz(band.centreMhz->value));
  }
  lines << QString("Q %1   shape 60/6 %2")
               .arg(Fixed(analysis::ValueOf(figures.q3), 2))
               .arg(Fixed(analysis::ValueOf(figures.shape606), 2));
  return lines;
}

QStringList ChartOverlay::ReadoutLines() const {
  const auto point = tools_.ReadoutPoint();
  if (!tools_.ReadoutShown() || !point || !cursor_) return {};
  const QString level = Db(tools_.ShownLevel(point->mhz, point->db)).trimmed();
  return {QString("%1  %2%3").arg(Mhz(point->mhz)).arg(level).arg(tools_.ShowDifference() ? " rel." : "")};
}

// A box for lines with its `from` corner at `corner`.
QRect ChartOverlay::BoxRect(const QStringList& lines, QPoint corner, Qt::Corner from) const {
  const QFontMetrics metrics(font_);
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const QSize size(width + 2 * kBoxPadding, static_cast<int>(lines.size()) * metrics.height() + 2 * kBoxPadding);
  QRect box(corner, size);
  if (from == Qt::TopRightCorner) box.moveTopRight(corner);
  return box;
}

ChartOverlay::Layout ChartOverlay::LayOut(bool withReadout) const {
  Layout layout;
  const QRect area = PlotArea();
  for (std::size_t i = 0; i < tools_.Markers().size(); ++i) {
    const auto& marker = tools_.Markers()[i];
    if (!marker.db) continue;
    const QPointF tip = Pixel(marker.mhz, tools_.ShownLevel(marker.mhz, *marker.db));
    if (!std::isfinite(tip.x()) || !std::isfinite(tip.y()) || tip.x() < area.left() || tip.x() > area.right()) continue;
    // A level beyond the level axis puts the marker at the plot area's edge.
    const QPoint at(qRound(tip.x()), std::clamp(qRound(tip.y()), area.top() + 22, area.bottom()));
    layout.triangles.push_back(QPolygon({at + QPoint(-5, -10), at + QPoint(5, -10), at + QPoint(0, -1)}));
    layout.numbers.push_back({QRect(at + QPoint(-7, -24), QSize(14, 13)), static_cast<int>(i + 1)});
  }
  if (tools_.AnalysisShown() && tools_.Figures() && tools_.Figures()->peakDb) {
    const analysis::Band& band = tools_.Figures()->bands[0];
    const double level = tools_.Figures()->peakDb->value - band.depthDb;
    for (const auto& mhz : {analysis::ValueOf(band.lowMhz), analysis::ValueOf(band.highMhz)}) {
      if (!mhz) continue;
      const QPointF at = Pixel(*mhz, level);
      if (std::isfinite(at.x()) && std::isfinite(at.y()) && area.contains(at.toPoint()))
        layout.crossings.push_back(QLine(at.toPoint() + QPoint(0, -7), at.toPoint() + QPoint(0, 7)));
    }
  }
  if (const QStringList lines = MarkerLines(); !lines.isEmpty())
    layout.markerBox = Box{BoxRect(lines, area.topLeft() + QPoint(kBoxInset, kBoxInset), Qt::TopLeftCorner), lines};
  if (const QStringList lines = AnalysisLines(); !lines.isEmpty())
    layout.analysisBox = Box{BoxRect(lines, area.topRight() + QPoint(-kBoxInset, kBoxInset), Qt::TopRightCorner),
                             lines};
  if (const QStringList lines = withReadout ? ReadoutLines() : QStringList(); !lines.isEmpty()) {
    // Below and right of the cursor, or on the other side where the plot area ends.
    QRect box = BoxRect(lines, *cursor_ + QPoint(kCursorOffset, kCursorOffset), Qt::TopLeftCorner);
    if (box.right() > area.right()) box.moveRight(cursor_->x() - kCursorOffset);
    if (box.bottom() > area.bottom()) box.moveBottom(cursor_->y() - kCursorOffset);
    layout.readoutBox = Box{box, lines};
  }
  return layout;
}

std::vector<ChartOverlay::Piece> ChartOverlay::Pieces(const Layout& layout) {
  std::vector<Piece> pieces;
  for (const QPolygon& triangle : layout.triangles)
    pieces.push_back({triangle.boundingRect().adjusted(-2, -2, 2, 2), {}});
  for (const auto& [rect, number] : layout.numbers) pieces.push_back({rect, QString::number(number)});
  for (const QLine& line : layout.crossings)
    pieces.push_back({QRect(line.p1(), line.p2()).normalized().adjusted(-2, -2, 2, 2), {}});
  for (const auto& box : {layout.markerBox, layout.analysisBox, layout.readoutBox})
    if (box) pieces.push_back({box->rect.adjusted(-1, -1, 1, 1), box->lines.join('\n')});
  return pieces;
}

QRegion ChartOverlay::Relayout() {
  screen_ = LayOut(true);
  std::vector<Piece> pieces = Pieces(screen_);
  const QRect area = PlotArea().adjusted(0, -1, 1, 1);
  QRegion changed;
  for (const Piece& piece : pieces)
    if (std::find(pieces_.begin(), pieces_.end(), piece) == pieces_.end()) changed += piece.bounds & area;
  for (const Piece& piece : pieces_)
    if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) changed += piece.bounds & area;
  pieces_ = std::move(pieces);
  bounds_ = QRegion();
  for (const Piece& piece : pieces_) bounds_ += piece.bounds & area;
  return changed;
}

void ChartOverlay::PaintBox(QPainter& painter, const Box& box) const {
  const QPalette palette = parentPlot()->palette();
  QColor fill = palette.color(QPalette::ToolTipBase);
  fill.setAlpha(235);
  painter.setPen(QPen(palette.color(QPalette::ToolTipText), 0));
  painter.setBrush(fill);
  painter.drawRect(box.rect.adjusted(0, 0, -1, -1));
  const QFontMetrics metrics(font_);
  int baseline = box.rect.top() + kBoxPadding + metrics.ascent();
  for (const QString& line : box.lines) {
    painter.drawText(box.rect.left() + kBoxPadding, baseline, line);
    baseline += metrics.height();
  }
}

void ChartOverlay::Paint(QPainter& painter) const { PaintLayout(painter, screen_); }

void ChartOverlay::PaintLayout(QPainter& painter, const Layout& layout) const {
  painter.save();
  painter.setClipRect(PlotArea().adjusted(0, -1, 1, 1), Qt::IntersectClip);
  painter.setFont(font_);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kMarkerRed.darker(150), 1));
  painter.setBrush(kMarkerRed);
  for (const QPolygon& triangle : layout.triangles) painter.drawPolygon(triangle);
  painter.setPen(parentPlot()->palette().color(QPalette::WindowText));
  for (const auto& [rect, number] : layout.numbers) painter.drawText(rect, Qt::AlignCenter, QString::number(number));
  painter.setPen(QPen(kCrossingOrange, 2));
  for (const QLine& line : layout.crossings) painter.drawLine(line);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const auto& box : {layout.markerBox, layout.analysisBox, layout.readoutBox})
    if (box) PaintBox(painter, *box);
  painter.restore();
}

}  // namespace ui
