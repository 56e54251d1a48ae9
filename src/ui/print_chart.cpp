// One landscape page in a job named "Chart1", laid out as a 96-dpi screen of the page's size: the chart as displayed,
// and the marker and analysis lines under it when those tools are on.
#include "ui/print_chart.h"

#include <QPrinter>

#include <algorithm>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "common/app_error.h"
#include "ui/chart_overlay.h"
#include "ui/chart_view.h"
#include "ui/print_factory.h"
#include "ui/print_queue.h"

namespace ui {

namespace {

// The chart keeps this share of the printable area free on each side.
constexpr double kPageMarginShare = 0.05;
// The page is laid out like a screen of this resolution, so labels and lines keep their on-screen proportions.
constexpr double kLayoutDpi = 96;

// Puts the printer's orientation back when the print ends, however it ends.
class OrientationKeeper {
 public:
  explicit OrientationKeeper(QPrinter& printer) : printer_(printer), saved_(printer.pageLayout().orientation()) {}
  ~OrientationKeeper() { printer_.setPageOrientation(saved_); }
  OrientationKeeper(const OrientationKeeper&) = delete;
  OrientationKeeper& operator=(const OrientationKeeper&) = delete;

 private:
  QPrinter& printer_;
  QPageLayout::Orientation saved_;
};

// The lines paper shows under the chart: the marker box's, then the analysis table's with its flags; none while those
// tools are off.
QStringList NotesUnderTheChart(const ChartView& chart) {
  if (chart.Overlay() == nullptr) return {};
  QStringList notes = chart.Overlay()->MarkerLines();
  const QStringList analysis = chart.Overlay()->AnalysisLines();
  if (!notes.isEmpty() && !analysis.isEmpty()) notes << QString();
  return notes + analysis;
}

// The boxes' fixed-pitch face at its screen size.
QFont NotesFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  return font;
}

// The notes in black, laid out like the chart (a 96-dpi screen), in columns that fill the area from the left.
void PaintNotes(QPainter& painter, const QStringList& notes, const QRect& area, double scale) {
  const QFont font = NotesFont();
  painter.save();
  painter.translate(area.topLeft());
  painter.scale(1 / scale, 1 / scale);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetricsF metrics(font);
  const int rows = std::max(1, static_cast<int>((area.height() * scale) / metrics.height()));
  double column = 0, widest = 0;
  for (qsizetype i = 0; i < notes.size(); ++i) {
    const int row = static_cast<int>(i % rows);
    if (row == 0 && i > 0) column += widest + metrics.horizontalAdvance("    "), widest = 0;
    painter.drawText(QPointF(column, metrics.ascent() + row * metrics.height()), notes[i]);
    widest = std::max(widest, metrics.horizontalAdvance(notes[i]));
  }
  painter.restore();
}

}  // namespace

void PrintChart(ChartView& chart, PrinterFactory& printers) {
  QPrinter* const printer = printers.DefaultPrinter();
  if (printer == nullptr) throw common::AppError("There is no default printer currently selected");
  // Qt does not report a submission the print system refuses; the print system is asked before and after.
  const bool queue = printer->outputFormat() == QPrinter::NativeFormat && !printer->printerName().isEmpty();
  const std::string destination = printer->printerName().toStdString();
  if (queue) print_queue::RequireAcceptingJobs(destination);
  const int jobBefore = queue ? print_queue::LastJobId(destination) : 0;
  const OrientationKeeper keeper(*printer);
  printer->setPageOrientation(QPageLayout::Landscape);
  printer->setDocName("Chart1");

  QCPPainter painter;
  if (!painter.begin(printer)) throw common::AppError("The printer did not accept the print job");
  // Painting starts at the printable area's corner unless the printer is set to the full page.
  const QRectF page = printer->pageRect(QPrinter::DevicePixel);
  const QRectF printable = printer->fullPage() ? page : QRectF(QPointF(0, 0), page.size());
  QRect area = printable
                   .adjusted(printable.width() * kPageMarginShare, printable.height() * kPageMarginShare,
                             -printable.width() * kPageMarginShare, -printable.height() * kPageMarginShare)
                   .toRect();
  const double scale = kLayoutDpi / printer->resolution();
  // Paper shows what the screen shows; the boxes' lines go under the chart, where they hide none of the curve.
  const QStringList notes = NotesUnderTheChart(chart);
  QRect notesArea;
  if (!notes.isEmpty()) {
    const int height = std::min(area.height() / 3,
                                qRound(notes.size() * QFontMetricsF(NotesFont()).height() / scale) + 1);
    notesArea = QRect(area.left(), area.bottom() - height + 1, area.width(), height);
    area.setBottom(notesArea.top() - qRound(8 / scale));
  }
  chart.DrawScaled(painter, area, QSize(qRound(area.width() * scale), qRound(area.height() * scale)));
  if (!notes.isEmpty()) PaintNotes(painter, notes, notesArea, scale);
  if (!painter.end() || printer->printerState() == QPrinter::Error)
    throw common::AppError("The printer did not accept the print job");
  if (queue) print_queue::RequireQueuedJob(destination, jobBefore);
}

}  // namespace ui
