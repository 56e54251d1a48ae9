// The chart's two exports: the curve as a CSV file and the chart as a PNG or PDF picture, both written through the one
// safe write (storage/safe_write.h).
#pragma once

#include <span>
#include <string>

#include "analysis/filter_figures.h"
#include "storage/safe_write.h"

class QCustomPlot;

namespace ui {

// Writes the curve's CSV text (analysis::CurveCsvText; the reference as a fourth column when there is one) as the
// whole file at path, which is UTF-8, through storage::safe_write::SaveFile. keepGoing is asked while the write waits
// for a reader and between the chunks of a large write; without it a reader that takes nothing still ends the write
// after safe_write::kStallLimit. A failure, or a false from keepGoing, leaves an earlier file as it was and raises
// common::AppError with Save's message naming the file.
void ExportCurveCsv(const std::string& path, std::span<const analysis::Point> points,
                    std::span<const analysis::Point> reference, const storage::safe_write::KeepGoing& keepGoing = {});

// Writes the chart as QCustomPlot draws it at the widget's size, every visible layer included: one PDF page of that
// many points when the name ends in ".pdf" (any case), else a PNG of that many pixels. The picture is made in memory
// first and then written like ExportCurveCsv, with the same keepGoing, failures and messages; a chart of no size is
// refused.
void SaveChartPicture(QCustomPlot& chart, const std::string& path,
                      const storage::safe_write::KeepGoing& keepGoing = {});

}  // namespace ui
