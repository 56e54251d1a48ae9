// PrintChart: the chart on one landscape page, the printer's orientation put back afterwards.
#pragma once

namespace ui {

class ChartView;
class PrinterFactory;

// Throws AppError "There is no default printer currently selected" without a printer, and AppError when the
// printer refuses the job: a print-system destination that is missing, rejects jobs or is stopped, or that did not
// queue the job, raises the print system's message or "The printer did not accept the print job". The orientation
// is restored in every case.
void PrintChart(ChartView& chart, PrinterFactory& printers);

}  // namespace ui
