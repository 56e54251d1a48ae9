// Laying out and painting the markers, the -3 dB crossings, the two boxes and the readout.
#include "ui/chart_overlay.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/curve_csv.h"
#include "analysis/figure_text.h"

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

void ChartOverlay::draw(QCPPainter* painter) {
  Layout layout = LayOut(false);
  if (!boxesShown_) layout.markerBox.reset(), layout.analysisBox.reset();
  PaintLayout(*painter, layout, nullptr);
}

QRect ChartOverlay::PlotArea() const { return keyAxis_->axisRect()->rect(); }

QPointF ChartOverlay::Pixel(double mhz, double db) const {
  return {keyAxis_->coordToPixel(mhz), valueAxis_->coordToPixel(db)};
}

namespace {

// What the levels shown are: "avg 4", "max hold", "relative to reference", joined; empty for measured levels.
QString Qualifiers(const chart::ChartTools& tools) {
  QStringList parts;
  if (const std::string label = tools.DisplayLabel(); !label.empty()) parts << QString::fromStdString(label);
  if (tools.ShowDifference()) parts << "relative to reference";
  return parts.join(", ");
}

// A reading's level as the boxes show it.
QString ReadingDb(const chart::Reading& reading) {
  if (reading.noReference) return QString("no reference").rightJustified(9);
  return Db(reading.db);
}

}  // namespace

QStringList ChartOverlay::MarkerLines() const {
  const auto& markers = tools_.Markers();
  if (markers.empty()) return {};
  QStringList lines;
  if (const QString qualifiers = Qualifiers(tools_); !qualifiers.isEmpty()) lines << qualifiers;
  for (std::size_t i = 0; i < markers.size(); ++i)
    lines << QString("%1  %2  %3").arg(i + 1).arg(Mhz(markers[i].mhz)).arg(ReadingDb(markers[i].reading));
  if (markers.size() >= 2) {
    const double khz = (markers[1].mhz - markers[0].mhz) * 1000;
    const auto& first = markers[0].reading.db;
    const auto& second = markers[1].reading.db;
    const std::optional<double> db = first && second ? std::optional(*second - *first) : std::nullopt;
    lines << QString("\u03942-1  %1 kHz  %2").arg(Fixed(khz, 3), 12).arg(Db(db));
  }
  return lines;
}

ChartOverlay::FlaggedLines ChartOverlay::AnalysisTable() const {
  if (!tools_.AnalysisShown() || !tools_.Figures()) return {};
  const analysis::FilterFigures& figures = *tools_.Figures();
  FlaggedLines table;
  const QString qualifiers = Qualifiers(tools_);
  const QString type = QString::fromStdString(analysis::FigureTable(figures).front().value);
  table.lines << "Filter analysis: " + type + (qualifiers.isEmpty() ? "" : ", " + qualifiers);
  table.flags << QString();
  if (!figures.peakMhz) {
    table.lines << "no curve";
    table.flags << QString();
    return table;
  }
  const auto& previous = tools_.PreviousFigures();
  const std::vector<analysis::FigureRow> rows = analysis::FigureTable(figures, previous ? &*previous : nullptr);
  // A fixed-pitch table: each column as wide as its widest cell, numbers right-aligned.
  std::size_t widths[4] = {0, 0, 0, 0};
  const auto cells = [](const analysis::FigureRow& row) {
    return std::array<QString, 4>{QString::fromStdString(row.label), QString::fromStdString(row.value),
                                  QString::fromStdString(row.plusMinus), QString::fromStdString(row.change)};
  };
  for (const analysis::FigureRow& row : rows) {
    if (row.label == "type") continue;  // in the title
    const auto texts = cells(row);
    // A row without a figure (the type, a note) spans the value columns and does not set their width.
    if (row.plusMinus.empty() && row.value != "not reached") {
      widths[0] = std::max<std::size_t>(widths[0], static_cast<std::size_t>(texts[0].size()));
      continue;
    }
    for (std::size_t i = 0; i < 4; ++i)
      widths[i] = std::max<std::size_t>(widths[i], static_cast<std::size_t>(texts[i].size()));
  }
  for (const analysis::FigureRow& row : rows) {
    if (row.label == "type") continue;  // in the title
    const auto texts = cells(row);
    QString line = texts[0].leftJustified(static_cast<int>(widths[0]));
    if (row.plusMinus.empty() && row.value != "not reached") {
      line += "  " + texts[1];
    } else {
      line += "  " + texts[1].rightJustified(static_cast<int>(widths[1]));
      if (widths[2] > 0) line += " " + texts[2].leftJustified(static_cast<int>(widths[2]));
      if (widths[3] > 0) line += " " + texts[3].leftJustified(static_cast<int>(widths[3]));
    }
    while (line.endsWith(' ')) line.chop(1);
    table.lines << line;
    table.flags << QString::fromStdString(row.flag);
  }
  return table;
}

QStringList ChartOverlay::AnalysisLines() const {
  const FlaggedLines table = AnalysisTable();
  QStringList lines;
  for (qsizetype i = 0; i < table.lines.size(); ++i)
    lines << (table.flags[i].isEmpty() ? table.lines[i] : table.lines[i] + "  " + table.flags[i]);
  return lines;
}

QStringList ChartOverlay::ReadoutLines() const {
  const auto reading = tools_.ReadoutReading();
  if (!tools_.ReadoutShown() || !reading || !cursor_) return {};
  const QString level = ReadingDb(*reading).trimmed();
  const bool relative = tools_.ShowDifference() && !reading->noReference;
  return {QString("%1  %2%3").arg(Mhz(reading->mhz)).arg(level).arg(relative ? " rel." : "")};
}

QColor ChartOverlay::FlagColour(const QPalette& palette) { return palette.color(QPalette::Link); }

int ChartOverlay::FlagColumn(const QStringList& lines) const {
  const QFontMetrics metrics(font_);
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  return width + metrics.horizontalAdvance("  ");
}

// A box for lines (and their flags) with its `from` corner at `corner`.
QRect ChartOverlay::BoxRect(const QStringList& lines, const QStringList& flags, QPoint corner, Qt::Corner from) const {
  const QFontMetrics metrics(font_);
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  int flagWidth = 0;
  for (const QString& flag : flags) flagWidth = std::max(flagWidth, metrics.horizontalAdvance(flag));
  if (flagWidth > 0) width = FlagColumn(lines) + flagWidth;
  const QSize size(width + 2 * kBoxPadding, static_cast<int>(lines.size()) * metrics.height() + 2 * kBoxPadding);
  QRect box(corner, size);
  if (from == Qt::TopRightCorner) box.moveTopRight(corner);
  return box;
}

QRect ChartOverlay::PlaceInCorner(QSize size, Qt::Corner corner) const {
  const QRect area = PlotArea().adjusted(kBoxInset, kBoxInset, -kBoxInset, -kBoxInset);
  QRect box(QPoint(), size);
  switch (corner) {
    case Qt::TopLeftCorner: box.moveTopLeft(area.topLeft()); break;
    case Qt::TopRightCorner: box.moveTopRight(area.topRight()); break;
    case Qt::BottomLeftCorner: box.moveBottomLeft(area.bottomLeft()); break;
    case Qt::BottomRightCorner: box.moveBottomRight(area.bottomRight()); break;
  }
  return box;
}

// Of `corners`, in order of preference, the first whose box covers the fewest points of the curve as displayed.
Qt::Corner ChartOverlay::QuietestCorner(QSize size, std::initializer_list<Qt::Corner> corners) const {
  const auto& curve = tools_.FaintTrace();
  // A few thousand points tell where the curve runs as well as all of them.
  const std::size_t stride = std::max<std::size_t>(1, curve.size() / 2000);
  Qt::Corner best = *corners.begin();
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const Qt::Corner corner : corners) {
    const QRectF box(PlaceInCorner(size, corner));
    std::size_t covered = 0;
    for (std::size_t i = 0; i < curve.size(); i += stride)
      if (!curve[i].missing && box.contains(Pixel(curve[i].mhz, curve[i].db))) ++covered;
    if (covered < fewest) best = corner, fewest = covered;
  }
  return best;
}

ChartOverlay::Layout ChartOverlay::LayOut(bool withReadout) const {
  Layout layout;
  const QRect area = PlotArea();
  for (std::size_t i = 0; i < tools_.Markers().size(); ++i) {
    const auto& marker = tools_.Markers()[i];
    if (!marker.reading.db) continue;
    const QPointF tip = Pixel(marker.reading.mhz, *marker.reading.db);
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
  // The analysis box goes where it hides the least of the curve; the marker box takes a top corner it leaves.
  Qt::Corner markerCorner = Qt::TopLeftCorner;
  if (const FlaggedLines table = AnalysisTable(); !table.lines.isEmpty()) {
    const QSize size = BoxRect(table.lines, table.flags, QPoint(), Qt::TopLeftCorner).size();
    const Qt::Corner corner = QuietestCorner(
        size, {Qt::TopRightCorner, Qt::BottomRightCorner, Qt::TopLeftCorner, Qt::BottomLeftCorner});
    layout.analysisBox = Box{PlaceInCorner(size, corner), table.lines, table.flags};
    if (corner == Qt::TopLeftCorner) markerCorner = Qt::TopRightCorner;
  }
  if (const QStringList lines = MarkerLines(); !lines.isEmpty())
    layout.markerBox = Box{
        PlaceInCorner(BoxRect(lines, {}, QPoint(), Qt::TopLeftCorner).size(), markerCorner), lines, {}};
  if (const QStringList lines = withReadout ? ReadoutLines() : QStringList(); !lines.isEmpty()) {
    // Below and right of the cursor, or on the other side where the plot area ends.
    QRect box = BoxRect(lines, {}, *cursor_ + QPoint(kCursorOffset, kCursorOffset), Qt::TopLeftCorner);
    if (box.right() > area.right()) box.moveRight(cursor_->x() - kCursorOffset);
    if (box.bottom() > area.bottom()) box.moveBottom(cursor_->y() - kCursorOffset);
    layout.readoutBox = Box{box, lines, {}};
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
    if (box) pieces.push_back({box->rect.adjusted(-1, -1, 1, 1), (box->lines + box->flags).join('\n')});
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
  // Images of boxes no longer laid out go; a box kept as it was keeps its image.
  std::erase_if(boxImages_, [this](const BoxImage& image) {
    return image.box != screen_.markerBox && image.box != screen_.analysisBox && image.box != screen_.readoutBox;
  });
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
  const int flagColumn = box.flags.isEmpty() ? 0 : FlagColumn(box.lines);
  int baseline = box.rect.top() + kBoxPadding + metrics.ascent();
  for (qsizetype i = 0; i < box.lines.size(); ++i) {
    painter.setPen(QPen(palette.color(QPalette::ToolTipText), 0));
    painter.drawText(box.rect.left() + kBoxPadding, baseline, box.lines[i]);
    if (i < box.flags.size() && !box.flags[i].isEmpty()) {
      painter.setPen(QPen(FlagColour(palette), 0));
      painter.drawText(box.rect.left() + kBoxPadding + flagColumn, baseline, box.flags[i]);
    }
    baseline += metrics.height();
  }
}

void ChartOverlay::Paint(QPainter& painter, const QRegion& region) const { PaintLayout(painter, screen_, &region); }

const QImage& ChartOverlay::ImageOf(const Box& box) const {
  const QPalette palette = parentPlot()->palette();
  BoxImage wanted{box,
                  palette.color(QPalette::ToolTipBase).rgba(),
                  palette.color(QPalette::ToolTipText).rgba(),
                  FlagColour(palette).rgba(),
                  parentPlot()->devicePixelRatioF(),
                  {}};
  const auto kept = std::find_if(boxImages_.begin(), boxImages_.end(), [&wanted](const BoxImage& image) {
    return image.box == wanted.box && image.fill == wanted.fill && image.text == wanted.text &&
           image.flag == wanted.flag && image.ratio == wanted.ratio;
  });
  if (kept != boxImages_.end()) return kept->image;
  // Drawn as on the chart, onto transparent pixels: laid over the chart, the image gives what drawing the box there
  // gives (antialiased text edges may round one level of 255 apart).
  wanted.image = QImage((QSizeF(box.rect.size()) * wanted.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  wanted.image.setDevicePixelRatio(wanted.ratio);
  wanted.image.fill(Qt::transparent);
  QPainter painter(&wanted.image);
  painter.setFont(font_);
  painter.translate(-box.rect.topLeft());
  PaintBox(painter, box);
  painter.end();
  boxImages_.push_back(std::move(wanted));
  return boxImages_.back().image;
}

void ChartOverlay::PaintLayout(QPainter& painter, const Layout& layout, const QRegion* screen) const {
  const auto shows = [screen](const QRect& rect) { return !screen || screen->intersects(rect.adjusted(-2, -2, 2, 2)); };
  painter.save();
  painter.setClipRect(PlotArea().adjusted(0, -1, 1, 1), Qt::IntersectClip);
  painter.setFont(font_);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kMarkerRed.darker(150), 1));
  painter.setBrush(kMarkerRed);
  for (const QPolygon& triangle : layout.triangles)
    if (shows(triangle.boundingRect())) painter.drawPolygon(triangle);
  painter.setPen(parentPlot()->palette().color(QPalette::WindowText));
  for (const auto& [rect, number] : layout.numbers)
    if (shows(rect)) painter.drawText(rect, Qt::AlignCenter, QString::number(number));
  painter.setPen(QPen(kCrossingOrange, 2));
  for (const QLine& line : layout.crossings)
    if (shows(QRect(line.p1(), line.p2()).normalized())) painter.drawLine(line);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const std::optional<Box>* box : {&layout.markerBox, &layout.analysisBox, &layout.readoutBox}) {
    if (!*box || !shows((*box)->rect)) continue;
    if (screen) painter.drawImage((*box)->rect.topLeft(), ImageOf(**box));
    else PaintBox(painter, **box);
  }
  painter.restore();
}

}  // namespace ui
