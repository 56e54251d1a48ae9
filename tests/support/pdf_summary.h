// The parts of a PDF file that the checks of a print or a saved picture need, read from its uncompressed object
// dictionaries: the number of pages and the first page's size.
#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace test_support {

struct PdfSummary {
  int pages = 0;
  double mediaWidth = 0, mediaHeight = 0;  // in points
};

inline PdfSummary SummarisePdf(const QByteArray& pdf) {
  PdfSummary summary;
  const QString text = QString::fromLatin1(pdf);
  for (auto page = QRegularExpression("/Type\\s*/Page(?!s)").globalMatch(text); page.hasNext(); page.next())
    ++summary.pages;
  const auto box = QRegularExpression("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]").match(text);
  if (box.hasMatch()) {
    summary.mediaWidth = box.captured(1).toDouble();
    summary.mediaHeight = box.captured(2).toDouble();
  }
  return summary;
}

}  // namespace test_support
