// Console rendering of the window operations: one line per point, messages as the boxes would show them.
#include "app/console_view.h"

#include "analysis/curve_csv.h"
#include "sweep/point_text.h"
#include "chart/apply_range.h"

namespace app {

ConsoleView::ConsoleView(sweep::RangeSettings& range, std::FILE* out, std::FILE* err, PointFormat format)
    : range_(range), out_(out), err_(err), format_(format) {
  if (format_ == PointFormat::Csv) std::fprintf(out_, "%s\n", analysis::kCsvHeader);
}

void ConsoleView::SetStatusText(int, const std::string&) {}

void ConsoleView::EnableButtons(bool) {}

// The point is printed from AddPoint, which has the numbers the CSV needs.
void ConsoleView::ShowPointValues(const std::string&, const std::string&) {}

sweep::MessageResult ConsoleView::ShowMessageBox(const std::string& text, const std::string&, sweep::MessageStyle style,
                                                 const std::string& detail) {
  std::fprintf(err_, "%s\n%s", text.c_str(), detail.c_str());
  std::fflush(err_);
  if (style == sweep::MessageStyle::Warning) ++warnings_;
  if (style == sweep::MessageStyle::Error) ++errors_;
  // The only question is whether to overwrite the file named on the command line: the user asked for it.
  return style == sweep::MessageStyle::Question ? sweep::MessageResult::Yes : sweep::MessageResult::Ok;
}

void ConsoleView::ProcessPendingEvents() {
  if (stopPressed_ || !stop_) return;
  if ((interrupts_ && *interrupts_ > 0) || sweepsStarted_ >= stopDuringSweep_) {
    stopPressed_ = true;
    stop_();
  }
}

void ConsoleView::RepaintNow() {}

std::optional<std::string> ConsoleView::ChooseFile(sweep::FileKind, const std::string&) { return chosenFile_; }

void ConsoleView::ClearPlot() {
  ++sweepsStarted_;
  sweep_.clear();
}

void ConsoleView::AddPoint(double frequency, double level) {
  sweep_.push_back({frequency, level});
  if (sweepsStarted_ >= 1 || printLoaded_) PrintPoint(frequency, level);
}

void ConsoleView::PrintPoint(double frequency, double level) {
  const int sweep = printLoaded_ ? 1 : sweepsStarted_;
  if (format_ == PointFormat::Text) {
    // Plotting tools read sweeps separated by a blank line as separate data blocks.
    if (lastPrintedSweep_ != 0 && sweep != lastPrintedSweep_) std::fputs("\n", out_);
    std::fprintf(out_, "%s\t%s\n", sweep::FrequencyText(frequency).c_str(), sweep::LevelText(level).c_str());
  } else if (format_ == PointFormat::Csv) {
    std::fprintf(out_, "%s\n", analysis::CsvRow(sweep, {frequency, level}).c_str());
  }
  lastPrintedSweep_ = sweep;
  std::fflush(out_);
}

void ConsoleView::CurveComplete() { lastComplete_ = sweep_; }

const std::vector<analysis::Point>& ConsoleView::LastCompleteSweep() const { return lastComplete_; }

void ConsoleView::ApplyRange() {
  // The window's rules, axes included, so a range or file the window refuses is refused here too.
  chart::ApplyRange(*this, range_, chart_);
  if (printLoaded_ && format_ == PointFormat::Text) {
    std::fprintf(out_, "# fmin=%s\n# fmax=%s\n", FieldText(sweep::EditField::edFmin).c_str(),
                 FieldText(sweep::EditField::edFmax).c_str());
    std::fflush(out_);
  }
}

void ConsoleView::PrintChart() {}

std::string ConsoleView::FieldText(sweep::EditField field) const {
  const auto it = fields_.find(field);
  return it == fields_.end() ? std::string() : it->second;
}

void ConsoleView::SetFieldText(sweep::EditField field, const std::string& text) { fields_[field] = text; }

}  // namespace app
