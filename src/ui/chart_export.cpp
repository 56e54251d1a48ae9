// The CSV and picture exports: the bytes made in memory, then written through the safe write.
#include "ui/chart_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPixmap>
#include <QString>
#include <qcustomplot.h>

#include <string_view>

#include "analysis/curve_csv.h"
#include "common/app_error.h"
#include "storage/safe_write.h"

namespace ui {

namespace {

void WriteExport(const std::string& path, std::string_view bytes, const storage::safe_write::KeepGoing& keepGoing) {
  // Save's own message for each failure, so that a file nobody could write reads the same whatever wrote it.
  const auto failure = storage::safe_write::SaveFile(path, bytes, {.keepGoing = keepGoing});
  if (failure) throw common::AppError(*failure);
}

// The chart as vectors on one page of the widget's size, one point per widget pixel, as QCustomPlot's savePdf draws
// it; empty when it could not be drawn.
QByteArray PdfBytes(QCustomPlot& chart) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Quenrik"));
    writer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(chart.size()), QPageSize::Point, QString(), QPageSize::ExactMatch),
                    QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QCPPainter painter;
    if (!painter.begin(&writer)) return {};
    painter.setMode(QCPPainter::pmVectorized);
    painter.setWindow(chart.rect());
    chart.toPainter(&painter, chart.width(), chart.height());
    painter.end();
  }
  return bytes;
}

// The chart in the widget's pixels; empty when it could not be drawn.
QByteArray PngBytes(QCustomPlot& chart) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!chart.toPixmap(chart.width(), chart.height()).save(&buffer, "PNG")) return {};
  return bytes;
}

}  // namespace

void ExportCurveCsv(const std::string& path, std::span<const analysis::Point> points,
                    std::span<const analysis::Point> reference, const storage::safe_write::KeepGoing& keepGoing) {
  WriteExport(path, analysis::CurveCsvText(points, reference), keepGoing);
}

void SaveChartPicture(QCustomPlot& chart, const std::string& path, const storage::safe_write::KeepGoing& keepGoing) {
  const bool pdf = QString::fromStdString(path).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
  // A chart of no size has no picture; QPdfWriter would make a blank page of a default size of it.
  const QByteArray bytes = chart.rect().isEmpty() ? QByteArray() : pdf ? PdfBytes(chart) : PngBytes(chart);
  if (bytes.isEmpty()) throw common::AppError("Can't save '" + path + "': the picture could not be drawn");
  WriteExport(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), keepGoing);
}

}  // namespace ui
