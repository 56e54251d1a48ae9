// The chart's configuration, its layout passes, and the full, curve-only and incremental drawing of the kept picture.
#include "ui/chart_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRubberBand>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ui/chart_overlay.h"
#include "ui/chart_series.h"
#include "ui/chart_ticker.h"

namespace ui {

namespace {

const QColor kTitleBlue(0, 0, 255);
const QColor kPointGreenColour(chart::kPointGreen.red, chart::kPointGreen.green, chart::kPointGreen.blue);
const QColor kReferenceGrey(150, 150, 150);
constexpr int kTitlePixelSize = 13;
constexpr int kLabelPixelSize = 11;
constexpr int kLabelEndPadding = 4;  // pixels between an end label and the widget's edge
// QCustomPlot takes ranges inside +-1e250 only.
constexpr double kLargestShownBound = 1e249;

// Fixedsys where installed; else the system's fixed font, unless fontconfig hands out a face that is not really
// fixed-pitch (seen with Noto Sans Mono), when the first installed fixed-pitch family takes its place.
QFont TitleFont() {
  QFont font = QFontDatabase::hasFamily("Fixedsys") ? QFont("Fixedsys")
                                                    : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (!QFontInfo(font).fixedPitch()) {
    const QStringList families = QFontDatabase::families();
    const auto fixed = std::find_if(families.begin(), families.end(),
                                    [](const QString& family) { return QFontDatabase::isFixedPitch(family); });
    if (fixed != families.end()) font = QFont(*fixed);
  }
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(kTitlePixelSize);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

// The colours of the axis lines, ticks, labels and grid.
struct AxisColours {
  QColor text;
  QColor majorGrid;
  QColor minorGrid;
};

// On paper: black, grey and silver, whatever the screen shows.
const AxisColours kPaperColours{Qt::black, QColor(128, 128, 128), QColor(192, 192, 192)};

// On the screen they follow the palette, so a dark theme gives light axes and labels on its dark background: the
// window text colour for axes and labels, the mid colour for the major grid, and halfway between the mid colour
// and the chart's background for the finer frequency grid.
AxisColours ScreenColours(const QPalette& palette) {
  const QColor mid = palette.color(QPalette::Mid);
  const QColor background = palette.color(QPalette::Button);
  const QColor minor((mid.red() + background.red()) / 2, (mid.green() + background.green()) / 2,
                     (mid.blue() + background.blue()) / 2);
  return {palette.color(QPalette::WindowText), mid, minor};
}

// Dots on every other pixel.
QPen SmallDotsPen(const QColor& colour) {
  QPen pen(colour, 0, Qt::CustomDashLine);
  pen.setDashPattern({1, 1});
  return pen;
}

// The frequency axis has dashed ticks and a dotted minor grid; both axes a dotted major grid; the top and right
// axes are lines only.
void ApplyAxisColours(QCustomPlot& plot, const AxisColours& colours) {
  for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2}) {
    axis->setBasePen(QPen(colours.text, 0));
    axis->setTickLabelColor(colours.text);
    axis->setLabelColor(colours.text);
  }
  plot.xAxis->setTickPen(QPen(colours.text, 0, Qt::DashLine));
  plot.xAxis->setSubTickPen(QPen(colours.text, 0, Qt::DashLine));
  plot.xAxis->grid()->setSubGridPen(SmallDotsPen(colours.minorGrid));
  plot.yAxis->setTickPen(QPen(colours.text, 0));
  for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) axis->grid()->setPen(QPen(colours.majorGrid, 0, Qt::DotLine));
}

// QCustomPlot refuses an empty range: equal bounds are shown as a hair-wide range ending at the value, so the one
// label reads the value.
QCPRange ShownRange(const chart::ChartAxis& axis) {
  const double lower = std::clamp(axis.Minimum(), -kLargestShownBound, kLargestShownBound);
  const double upper = std::clamp(axis.Maximum(), -kLargestShownBound, kLargestShownBound);
  if (QCPRange::validRange(lower, upper)) return QCPRange(lower, upper);
  const double width = std::max(std::abs(upper) * 1e-12, 1e-200);
  if (QCPRange::validRange(upper - width, upper)) return QCPRange(upper - width, upper);
  return QCPRange(upper - 1, upper);
}

}  // namespace

ChartView::ChartView(const chart::ChartModel& model, QWidget* parent, const QLocale& locale)
    : QCustomPlot(parent), model_(model) {
  setLocale(locale);
  // Every paint covers its whole area from the kept picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Reached with Tab, so its context menu can be opened from the keyboard; named for screen readers.
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName("Chart");
  setAccessibleDescription("Level against frequency; the context menu (Menu key or Shift+F10) holds the chart tools");
  Configure();
  ApplyFonts();
  // A replot asked of QCustomPlot itself lays the plot out anew; the kept picture then follows.
  connect(this, &QCustomPlot::afterReplot, this, [this] { frameStale_ = true; });
}

ChartView::~ChartView() = default;

void ChartView::Configure() {
  legend->setVisible(false);
  axisRect()->setBackground(Qt::NoBrush);

  plotLayout()->insertRow(0);
  title_ = new QCPTextElement(this);
  title_->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
  title_->setTextColor(kTitleBlue);
  title_->setMargins(QMargins(0, 4, 0, 0));
  plotLayout()->addElement(0, 0, title_);

  // The frequency axis: labels at the maximum and whole steps below it, a dotted minor grid, dashed ticks.
  xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ChartTicker(*xAxis, ChartTicker::Placement::FromMaximum)));
  xAxis->setTickLength(0, 4);
  xAxis->setSubTickLength(0, 2);
  xAxis->grid()->setSubGridVisible(true);

  // The level axis: labels at whole multiples of the step, no minor ticks, inner ticks one pixel long.
  yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ChartTicker(*yAxis, ChartTicker::Placement::RoundMultiples)));
  yAxis->setSubTicks(false);
  yAxis->setTickLength(1, 4);

  for (QCPAxis* axis : {xAxis, yAxis}) axis->grid()->setZeroLinePen(Qt::NoPen);
  ApplyAxisColours(*this, ScreenColours(palette()));
  // The top and right axes only close the frame of the plot area.
  for (QCPAxis* axis : {xAxis2, yAxis2}) {
    axis->setVisible(true);
    axis->setTicks(false);
    axis->setTickLabels(false);
    axis->grid()->setVisible(false);
  }
  // The left and right margins leave room for half of each end label of the frequency axis (SettleLayout).
  axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);

  // The curve goes over the axis layer so that a segment drawn later lands on the same pixels as a full redraw.
  addLayer("series", layer("axes"), QCustomPlot::limAbove);
  series_ = new ChartSeries(model_, xAxis, yAxis);
  series_->setLayer("series");
}

void ChartView::ApplyFonts() {
  title_->setFont(TitleFont());
  QFont labels = font();
  labels.setPixelSize(kLabelPixelSize);
  for (QCPAxis* axis : {xAxis, yAxis}) axis->setTickLabelFont(labels);
}

QRect ChartView::PlotArea() const { return series_->PlotArea(); }

void ChartView::SyncFromModel() {
  xAxis->setRange(ShownRange(model_.BottomAxis()));
  yAxis->setRange(ShownRange(model_.LeftAxis()));
  title_->setText(QString::fromStdString(model_.TitleLine0()));
  setBackground(palette().color(QPalette::Button));
  SyncReference();
}

// The reference curve as its measured levels, or as the zero line it is relative to itself.
void ChartView::SyncReference() {
  if (!tools_) return;
  const auto& reference = tools_->Reference();
  QVector<double> keys, values;
  keys.reserve(static_cast<qsizetype>(reference.size()));
  values.reserve(static_cast<qsizetype>(reference.size()));
  for (const analysis::Point& point : reference) {
    keys.push_back(point.mhz);
    values.push_back(tools_->ShowDifference() ? 0 : point.db);
  }
  referenceCurve_->setData(keys, values, true);
  referenceCurve_->setVisible(!reference.empty());
  drawnCurveRevision_ = tools_->CurveRevision();
}

void ChartView::ShowTools(const chart::ChartTools& tools) {
  tools_ = &tools;
  series_->FollowTools(&tools);
  referenceCurve_ = addGraph(xAxis, yAxis);
  referenceCurve_->setLayer("main");
  referenceCurve_->setPen(QPen(kReferenceGrey, 0));
  referenceCurve_->setAntialiased(false);
  referenceCurve_->setVisible(false);
  addLayer("tools", layer("series"), QCustomPlot::limAbove);
  overlay_ = new ChartOverlay(this, tools, xAxis, yAxis);
  overlay_->setLayer("tools");
  dragBand_ = new QRubberBand(QRubberBand::Rectangle, this);
  setMouseTracking(true);
  frameStale_ = true;
  update();
}

// Tick steps depend on the plot's size, and the plot's size on the labels: lay out until the plot area stays put.
void ChartView::SettleLayout() {
  const QFontMetricsF metrics(xAxis->tickLabelFont());
  const double endLabel = std::max(metrics.horizontalAdvance(AxisLabelText(xAxis->range().lower, locale())),
                                   metrics.horizontalAdvance(AxisLabelText(xAxis->range().upper, locale())));
  const int half = static_cast<int>(std::ceil(endLabel / 2)) + kLabelEndPadding;
  axisRect()->setMinimumMargins(QMargins(half, 0, 0, 0));
  axisRect()->setMargins(QMargins(0, 0, half, 0));
  for (int pass = 0; pass < 4; ++pass) {
    const QRect before = axisRect()->rect();
    updateLayout();
    if (axisRect()->rect() == before) break;
  }
}

bool ChartView::NeedsFullRender() const {
  const QSize pixels = (QSizeF(size()) * devicePixelRatioF()).toSize();
  return frameStale_ || frame_.size() != pixels || model_.ViewRevision() != drawnViewRevision_ ||
         (tools_ && tools_->CurveRevision() != drawnCurveRevision_);
}

// The points drawn lost their place (a clear, an insertion): the curve is drawn anew over the unchanged rest.
bool ChartView::NeedsCurveRedraw() const {
  return model_.PointsRevision() != drawnPointsRevision_ || model_.Points().size() < drawnPoints_;
}

// Everything but the curve goes into the background first: the curve is drawn last, over the axes, so the curve
// drawn on top of that picture gives the same pixels as QCustomPlot drawing all of it.
void ChartView::RenderFrame() {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (background_.size() != pixels) background_ = QImage(pixels, QImage::Format_RGB32);
  background_.setDevicePixelRatio(ratio);
  SyncFromModel();
  setViewport(rect());
  SettleLayout();
  series_->setVisible(false);
  if (overlay_) overlay_->setVisible(false);
  QCPPainter painter(&background_);
  toPainter(&painter, width(), height());
  painter.end();
  series_->setVisible(true);
  if (overlay_) overlay_->setVisible(true);
  if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_RGB32);
  frame_.setDevicePixelRatio(ratio);
  std::memcpy(frame_.bits(), background_.constBits(), static_cast<std::size_t>(background_.sizeInBytes()));
  curveBounds_ = QRect();
  frameStale_ = false;
  drawnViewRevision_ = model_.ViewRevision();
  drawnPoints_ = 0;
  RedrawCurve();
}

void ChartView::RedrawCurve() {
  QCPPainter painter(&frame_);
  if (!curveBounds_.isEmpty()) {
    const qreal ratio = frame_.devicePixelRatio();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(curveBounds_), background_,
                      QRectF(QPointF(curveBounds_.topLeft()) * ratio, QSizeF(curveBounds_.size()) * ratio));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  curveBounds_ = series_->DrawSegments(&painter, 1, model_.Points().size());
  drawnPointsRevision_ = model_.PointsRevision();
  drawnPoints_ = model_.Points().size();
}

void ChartView::DrawNewSegments() {
  QCPPainter painter(&frame_);
  curveBounds_ |= series_->DrawSegments(&painter, drawnPoints_, model_.Points().size());
  drawnPoints_ = model_.Points().size();
}

// Each call asks only for what changed since the call before, so a run of AddPoint calls between two paints (a
// load) costs as many segments as it adds.
void ChartView::Refresh() {
  const std::size_t points = model_.Points().size();
  const bool asked = requestedRevision_ == model_.PointsRevision();
  if (NeedsFullRender()) {
    update();
  } else if (NeedsCurveRedraw() && !asked) {
    // The old curve goes and the new one comes: during a run a new sweep has a few points by the next frame.
    update(curveBounds_ | series_->SegmentsBounds(0, points));
  } else {
    std::size_t from = NeedsCurveRedraw() ? 0 : drawnPoints_;
    if (asked) from = std::max(from, requestedPoints_);
    // One growing rectangle: thousands of small ones would make every further update dearer.
    if (points > from) update(requestedBounds_ |= series_->SegmentsBounds(from, points));
  }
  requestedRevision_ = model_.PointsRevision();
  requestedPoints_ = points;
  RefreshOverlay();
}

QRegion ChartView::SyncOverlay() {
  const OverlayKey key{tools_->OverlayRevision(), drawnViewRevision_, drawnCurveRevision_, PlotArea(), cursor_};
  if (overlayKey_ == key) return {};
  overlayKey_ = key;
  return overlay_->Relayout();
}

void ChartView::RefreshOverlay() {
  if (!tools_ || NeedsFullRender()) return;
  if (const QRegion changed = SyncOverlay(); !changed.isEmpty()) update(changed);
  RefreshFaintTrace();
}

void ChartView::SyncFaintTrace() {
  const OverlayKey key{tools_->FaintTraceRevision(), drawnViewRevision_, drawnCurveRevision_, PlotArea(), {}};
  if (faintKey_ == key) return;
  faintKey_ = key;
  faintSegments_.clear();
  const auto& trace = tools_->FaintTrace();
  for (std::size_t i = 1; i < trace.size(); ++i) {
    if (trace[i - 1].missing || trace[i].missing) continue;
    const QLineF line(xAxis->coordToPixel(trace[i - 1].mhz), yAxis->coordToPixel(trace[i - 1].db),
                      xAxis->coordToPixel(trace[i].mhz), yAxis->coordToPixel(trace[i].db));
    if (std::isfinite(line.x1()) && std::isfinite(line.y1()) && std::isfinite(line.x2()) && std::isfinite(line.y2()))
      faintSegments_.push_back(line);
  }
}

// The pixel column from which the faint trace shows: just beyond the running sweep's last point.
std::optional<double> ChartView::FaintTraceLeft() const {
  const auto from = tools_ ? tools_->FaintTraceFrom() : std::nullopt;
  if (!from) return std::nullopt;
  return std::isfinite(*from) ? std::max<double>(xAxis->coordToPixel(*from), PlotArea().left())
                              : static_cast<double>(PlotArea().left());
}

QRect ChartView::FaintTraceBounds(double from, double to) const {
  // The segments are in frequency order: the ones that reach into the columns lie together.
  const auto first = std::lower_bound(faintSegments_.begin(), faintSegments_.end(), from,
                                      [](const QLineF& line, double x) { return std::max(line.x1(), line.x2()) < x; });
  QRectF rows;
  for (auto line = first; line != faintSegments_.end() && std::min(line->x1(), line->x2()) <= to; ++line)
    rows |= QRectF(line->p1(), line->p2()).normalized().adjusted(-2, -2, 2, 2);
  if (rows.isEmpty()) return {};
  return QRectF(QPointF(std::max(from, rows.left()), rows.top()), QPointF(std::min(to, rows.right()), rows.bottom()))
             .toAlignedRect() &
         PlotArea();
}

QRect ChartView::ShownFaintTrace(std::optional<double> left) const {
  if (!left) return {};
  return FaintTraceBounds(std::floor(*left) - 1, std::numeric_limits<double>::infinity());
}

// Only the pixels the trace covered or covers now are asked for: where it was made anew, appeared or went, and in
// the strip the running sweep crossed since the last call. The curve's new segments ask for their own (Refresh).
void ChartView::RefreshFaintTrace() {
  if (!tools_) return;
  const std::optional<OverlayKey> segmentsFor = faintKey_;
  const QRect shownBefore = ShownFaintTrace(faintLeftShown_);  // from the segments before they are made anew
  SyncFaintTrace();
  const bool traceChanged = faintKey_ != segmentsFor;
  const std::optional<double> left = FaintTraceLeft();
  if (!traceChanged && left == faintLeftShown_) return;
  if (!segmentsFor) {
    update(PlotArea());
  } else if (traceChanged || !left || !faintLeftShown_) {
    if (const QRect changed = shownBefore | ShownFaintTrace(left); !changed.isEmpty()) update(changed);
  } else {
    const double from = std::floor(std::min(*left, *faintLeftShown_)) - 1;
    const double to = std::ceil(std::max(*left, *faintLeftShown_)) + 1;
    if (const QRect strip = FaintTraceBounds(from, to); !strip.isEmpty()) update(strip);
  }
  faintLeftShown_ = left;
}

void ChartView::PaintFaintTrace(QPainter& painter, const QRegion& region) const {
  const std::optional<double> left = FaintTraceLeft();
  if (!left || faintSegments_.empty()) return;
  const QRect clip = region.boundingRect() & PlotArea();
  const double from = std::max(*left, static_cast<double>(clip.left()));
  if (clip.isEmpty() || from > clip.right()) return;
  // The segments are in frequency order: the ones that reach into the painted columns lie together.
  const auto first = std::lower_bound(faintSegments_.begin(), faintSegments_.end(), from,
                                      [](const QLineF& line, double x) { return std::max(line.x1(), line.x2()) < x; });
  painter.save();
  painter.setClipRegion(region & QRect(QPoint(static_cast<int>(std::ceil(*left)), clip.top()), clip.bottomRight()));
  QColor faint = kPointGreenColour;
  faint.setAlpha(90);
  painter.setPen(QPen(faint, 0));
  QVector<QLineF> lines;
  for (auto line = first; line != faintSegments_.end() && std::min(line->x1(), line->x2()) <= clip.right(); ++line)
    lines.append(*line);
  painter.drawLines(lines);
  painter.restore();
}

void ChartView::paintEvent(QPaintEvent* event) {
  requestedBounds_ = QRect();
  if (NeedsFullRender()) RenderFrame();
  else if (NeedsCurveRedraw()) RedrawCurve();
  else if (model_.Points().size() > drawnPoints_) DrawNewSegments();
  QPainter painter(this);
  const qreal ratio = frame_.devicePixelRatio();
  for (const QRect& area : event->region())
    painter.drawImage(QRectF(area), frame_, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio));
  if (tools_) {
    SyncFaintTrace();
    PaintFaintTrace(painter, event->region());
  }
  if (overlay_) {
    SyncOverlay();
    if (event->region().intersects(overlay_->Bounds())) {
      painter.setClipRegion(event->region());
      overlay_->Paint(painter, event->region());
    }
  }
}

void ChartView::resizeEvent(QResizeEvent* event) {
  // QCustomPlot's own handler would replot into buffers this widget never shows.
  QWidget::resizeEvent(event);
  setViewport(rect());
  frameStale_ = true;
}

void ChartView::changeEvent(QEvent* event) {
  QCustomPlot::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange: ApplyFonts(); [[fallthrough]];
    case QEvent::PaletteChange: ApplyAxisColours(*this, ScreenColours(palette())); [[fallthrough]];
    case QEvent::LocaleChange:
      frameStale_ = true;
      update();
      break;
    default: break;
  }
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && PlotArea().contains(event->position().toPoint()))
    dragStart_ = event->position().toPoint();
  QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const QRect area = PlotArea();
  if (dragStart_ && (event->buttons() & Qt::LeftButton)) {
    const int x = std::clamp(at.x(), area.left(), area.right());
    dragBand_->setGeometry(
        QRect(QPoint(std::min(x, dragStart_->x()), area.top()), QPoint(std::max(x, dragStart_->x()), area.bottom())));
    dragBand_->setVisible(std::abs(x - dragStart_->x()) > kZoomDragPixels);
  }
  MoveReadout(area.contains(at) ? std::optional(at) : std::nullopt);
  QCustomPlot::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragStart_) {
    const QPoint start = *dragStart_;
    dragStart_.reset();
    dragBand_->hide();
    const QRect area = PlotArea();
    const int x = std::clamp(event->position().toPoint().x(), area.left(), area.right());
    if (std::abs(x - start.x()) > kZoomDragPixels)
      emit ZoomDragged(xAxis->pixelToCoord(start.x()), xAxis->pixelToCoord(x));
  }
  QCustomPlot::mouseReleaseEvent(event);
}

QPoint ChartView::KeyboardMenuPoint() const {
  const QPoint cursor = mapFromGlobal(QCursor::pos());
  return PlotArea().contains(cursor) ? cursor : PlotArea().center();
}

// The Menu key and Shift+F10 open the context menu, as they do everywhere on the desktop.
void ChartView::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
  if (menuKey || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    emit customContextMenuRequested(KeyboardMenuPoint());
    event->accept();
    return;
  }
  QCustomPlot::keyPressEvent(event);
}

bool ChartView::event(QEvent* event) {
  if (event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    emit customContextMenuRequested(KeyboardMenuPoint());
    event->accept();
    return true;
  }
  return QCustomPlot::event(event);
}

void ChartView::leaveEvent(QEvent* event) {
  MoveReadout(std::nullopt);
  QCustomPlot::leaveEvent(event);
}

void ChartView::MoveReadout(std::optional<QPoint> cursor) {
  if (!tools_ || !tools_->ReadoutShown()) return;
  cursor_ = cursor;
  overlay_->SetCursor(cursor);
  emit ReadoutMoved(cursor ? std::optional(xAxis->pixelToCoord(cursor->x())) : std::nullopt);
  RefreshOverlay();
}

void ChartView::DrawScaled(QCPPainter& painter, const QRect& deviceArea, const QSize& logicalSize) {
  SyncFromModel();
  const QRect screen = viewport();
  setViewport(QRect(QPoint(0, 0), logicalSize));
  SettleLayout();
  ApplyAxisColours(*this, kPaperColours);
  // Paper shows the curve as displayed, the reference and the markers; the boxes go under the chart (PrintChart) and
  // the readout and the faint trace, which belong to the screen, stay off.
  if (overlay_) overlay_->SetBoxesShown(false);
  painter.save();
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.setMode(QCPPainter::pmNonCosmetic);
  painter.setViewport(deviceArea);
  painter.setWindow(viewport());
  draw(&painter);
  painter.restore();
  if (overlay_) overlay_->SetBoxesShown(true);
  // The plot is laid out and coloured for the page now; the screen picture is drawn anew.
  ApplyAxisColours(*this, ScreenColours(palette()));
  setViewport(screen);
  frameStale_ = true;
  update();
}

}  // namespace ui
