// The console front end's SweepView: the session's points on standard output as text or CSV, messages on standard
// error.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "session/measurement_session.h"
#include "sweep/sweep_view.h"

namespace app {

// How the points go to standard output.
enum class PointFormat {
  Text,      // "frequency<TAB>level" as the window shows them, a blank line between sweeps, "# " comment lines
  Csv,       // "sweep,frequency_mhz,level_db" and one row per point, three decimals, full stop
  Analysis,  // no points: the filter figures of the last complete sweep are printed at the end
};

class ConsoleView : public sweep::SweepView {
 public:
  ConsoleView(std::FILE* out, std::FILE* err, PointFormat format = PointFormat::Text);

  // The session whose points this view prints; given once, before anything is measured or loaded.
  void Show(const session::MeasurementSession& session) { session_ = &session; }

  void SetStatusText(int panel, const std::string& text) override;
  void EnableButtons(bool on) override;
  void ShowPointValues(const std::string& freqText, const std::string& levelText) override;
  sweep::MessageResult ShowMessageBox(const std::string& text, const std::string& caption, sweep::MessageStyle style,
                                      const std::string& detail = {}) override;
  void ProcessPendingEvents() override;
  void RepaintNow() override;
  std::optional<std::string> ChooseFile(sweep::FileKind kind, const std::string& proposedName) override;
  void PointsChanged(sweep::PointsChange change) override;
  void RangeChanged() override;
  std::string FieldText(sweep::EditField field) const override;
  void SetFieldText(sweep::EditField field, const std::string& text) override;
  char DecimalSeparator() const override { return '.'; }

  // Stop is pressed during this sweep (1 = the first), so exactly that many whole sweeps are measured.
  void StopDuringSweep(int sweep) { stopDuringSweep_ = sweep; }
  // Called from ProcessPendingEvents to press Stop; wired to the session.
  void OnStop(std::function<void()> stop) { stop_ = std::move(stop); }
  // A counter a signal handler raises: Stop is pressed at the next point once it is above 0.
  void WatchInterrupts(const volatile std::sig_atomic_t* interrupts) { interrupts_ = interrupts; }
  // Called from ProcessPendingEvents, once, to end the run after the point in progress: when the signal a handler
  // notes is above 0, or when standard output has been closed.
  void OnEnd(std::function<void()> end) { end_ = std::move(end); }
  void WatchEndSignals(const volatile std::sig_atomic_t* endSignal) { endSignal_ = endSignal; }
  // A write to standard output failed (its reader has gone): nothing more is printed there.
  bool OutputClosed() const { return outputClosed_; }
  // The file that both file dialogs return.
  void ChooseFileResult(std::string path) { chosenFile_ = std::move(path); }
  // While a file loads, its range texts and points are printed; they count as sweep 1.
  void PrintLoadedPoints(bool on) { printLoaded_ = on; }
  int WarningsShown() const { return warnings_; }
  int ErrorsShown() const { return errors_; }

 private:
  void PrintPoint(const session::ReceivedPoint& point);
  void PrintLoadedRange();
  // Flushes standard output; a failed write there closes it for this program and says so once.
  void Flush();

  const session::MeasurementSession* session_ = nullptr;
  std::FILE* out_;
  std::FILE* err_;
  PointFormat format_;
  std::map<sweep::EditField, std::string> fields_;
  std::function<void()> stop_;
  std::optional<std::string> chosenFile_;
  int sweepsStarted_ = -1;  // the first clear comes from Start, before the first sweep
  int stopDuringSweep_ = 1;
  bool stopPressed_ = false;
  const volatile std::sig_atomic_t* interrupts_ = nullptr;
  std::function<void()> end_;
  bool endAsked_ = false;
  const volatile std::sig_atomic_t* endSignal_ = nullptr;
  bool outputClosed_ = false;
  bool printLoaded_ = false;
  bool loadedRangePrinted_ = false;
  int lastPrintedSweep_ = 0;  // 0: nothing printed yet
  int warnings_ = 0;
  int errors_ = 0;
};

}  // namespace app
