// Console rendering of the window operations: one line per point, messages as the boxes would show them.
#include "app/console_view.h"

#include "analysis/curve_csv.h"
#include "sweep/point_text.h"

namespace app {

namespace {

// The text format's line for a point that timed out: "# timeout at 10.600 MHz after 10.0 s", or with `waitedMs` 0 (a
// link without connection) "# timeout at 10.600 MHz: the port is not open".
std::string TimeOutComment(double megahertz, int waitedMs) {
  const std::string point = "# timeout at " + sweep::MegahertzText(megahertz) + " MHz";
  if (waitedMs <= 0) return point + ": the port is not open";
  return point + " after " + sweep::SecondsText(waitedMs) + " s";
}

}  // namespace

ConsoleView::ConsoleView(std::FILE* out, std::FILE* err, PointFormat format) : out_(out), err_(err), format_(format) {
  if (format_ == PointFormat::Csv) std::fprintf(out_, "%s\n", analysis::kCsvHeader);
}

void ConsoleView::SetStatusText(int, const std::string&) {}

void ConsoleView::EnableButtons(bool) {}

// The point is printed from the session's notice, which has the numbers the CSV needs.
void ConsoleView::ShowPointValues(const std::string&, const std::string&) {}

// The detail follows the message on lines of its own, as the window shows it under the message.
sweep::MessageResult ConsoleView::ShowMessageBox(const std::string& text, const std::string&, sweep::MessageStyle style,
                                                 const std::string& detail) {
  const bool detailEnded = detail.empty() || detail.back() == '\n';
  std::fprintf(err_, "%s\n%s%s", text.c_str(), detail.c_str(), detailEnded ? "" : "\n");
  std::fflush(err_);
  if (style == sweep::MessageStyle::Warning) ++warnings_;
  if (style == sweep::MessageStyle::Error) ++errors_;
  // The only question is whether to overwrite the file named on the command line: the user asked for it.
  return style == sweep::MessageStyle::Question ? sweep::MessageResult::Yes : sweep::MessageResult::Ok;
}

void ConsoleView::ProcessPendingEvents() {
  if (!endAsked_ && end_ && ((endSignal_ && *endSignal_ > 0) || outputClosed_)) {
    endAsked_ = true;
    end_();
  }
  if (stopPressed_ || !stop_) return;
  if ((interrupts_ && *interrupts_ > 0) || sweepsStarted_ >= stopDuringSweep_) {
    stopPressed_ = true;
    stop_();
  }
}

void ConsoleView::RepaintNow() {}

std::optional<std::string> ConsoleView::ChooseFile(sweep::FileKind, const std::string&) { return chosenFile_; }

void ConsoleView::PointsChanged(sweep::PointsChange change) {
  switch (change) {
    case sweep::PointsChange::Cleared: ++sweepsStarted_; break;
    case sweep::PointsChange::Added:
      if (printLoaded_) PrintLoadedRange();
      if (sweepsStarted_ >= 1 || printLoaded_) PrintPoint(session_->LastPoint());
      break;
    case sweep::PointsChange::CurveComplete:
      if (printLoaded_) PrintLoadedRange();
      break;
  }
}

// A loaded file's range as comment lines, once its range is applied and before its first point.
void ConsoleView::PrintLoadedRange() {
  if (loadedRangePrinted_ || format_ != PointFormat::Text || outputClosed_) return;
  loadedRangePrinted_ = true;
  std::fprintf(out_, "# fmin=%s\n# fmax=%s\n", FieldText(sweep::EditField::edFmin).c_str(),
               FieldText(sweep::EditField::edFmax).c_str());
  Flush();
}

void ConsoleView::Flush() {
  if (std::fflush(out_) == 0 && !std::ferror(out_)) return;
  outputClosed_ = true;
  std::fputs("Standard output was closed: nothing more is printed, and a run ends after its point.\n", err_);
  std::fflush(err_);
}

// A timed-out point has no level: a comment line in the text, an empty level in CSV, as a missing point's.
void ConsoleView::PrintPoint(const session::ReceivedPoint& point) {
  if (outputClosed_) return;
  const int sweep = printLoaded_ ? 1 : sweepsStarted_;
  if (format_ == PointFormat::Text) {
    // Plotting tools read sweeps separated by a blank line as separate data blocks.
    if (lastPrintedSweep_ != 0 && sweep != lastPrintedSweep_) std::fputs("\n", out_);
    if (point.timedOut) {
      std::fprintf(out_, "%s\n", TimeOutComment(point.mhz, session_->Link().ReadTimeoutMs()).c_str());
    } else {
      std::fprintf(out_, "%s\t%s\n", sweep::FrequencyText(point.mhz).c_str(), sweep::LevelText(point.db).c_str());
    }
  } else if (format_ == PointFormat::Csv) {
    std::fprintf(out_, "%s\n", analysis::CsvRow(sweep, {point.mhz, point.db, point.timedOut}).c_str());
  }
  lastPrintedSweep_ = sweep;
  Flush();
}

// The console has no axes to draw: the session's chart model keeps them, with the window's rules.
void ConsoleView::RangeChanged() {}

std::string ConsoleView::FieldText(sweep::EditField field) const {
  const auto it = fields_.find(field);
  return it == fields_.end() ? std::string() : it->second;
}

void ConsoleView::SetFieldText(sweep::EditField field, const std::string& text) { fields_[field] = text; }

}  // namespace app
