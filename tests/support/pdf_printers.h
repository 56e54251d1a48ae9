// A printer choice that always gives one printer writing a PDF file, for printing without a printer.
#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QString>

#include "ui/print_factory.h"

namespace test_support {

class PdfPrinters : public ui::PrinterFactory {
 public:
  explicit PdfPrinters(const QString& path, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(path);
    printer_.setPageOrientation(orientation);
  }
  QPrinter* DefaultPrinter() override { return &printer_; }
  QPageLayout::Orientation Orientation() const { return printer_.pageLayout().orientation(); }

 private:
  QPrinter printer_{QPrinter::HighResolution};
};

}  // namespace test_support
