// A SweepView that records every call and can run a script inside ProcessPendingEvents; it is also the receiver of
// what the run and the file commands tell the chart, keeping the points and applying the range with the real rules.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sweep/measurement_receiver.h"
#include "sweep/range_settings.h"
#include "sweep/sweep_view.h"
#include "chart/apply_range.h"
#include "chart/chart_model.h"

namespace test_support {

class FakeSweepView : public sweep::SweepView, public sweep::MeasurementReceiver {
 public:
  struct Point {
    double frequency;
    double level;
    bool timedOut = false;
  };

  explicit FakeSweepView(sweep::RangeSettings& range) : range_(range) {}

  void SetStatusText(int panel, const std::string& text) override {
    status[panel] = text;
    Log("SetStatusText(" + std::to_string(panel) + "," + text + ")");
  }
  void EnableButtons(bool on) override {
    buttonsEnabled = on;
    Log(on ? "EnableButtons(true)" : "EnableButtons(false)");
  }
  void ShowPointValues(const std::string& freqText, const std::string& levelText) override {
    edFreq = freqText;
    edAdc = levelText;
  }
  sweep::MessageResult ShowMessageBox(const std::string& text, const std::string& caption, sweep::MessageStyle style,
                                      const std::string& detail = {}) override {
    messages.push_back({text, caption});
    details.push_back(detail);
    Log("ShowMessageBox(" + text + "," + caption + ")");
    if (style != sweep::MessageStyle::Question) return sweep::MessageResult::Ok;
    return answerYes ? sweep::MessageResult::Yes : sweep::MessageResult::No;
  }
  // Runs the next scripted step (if any) as if the user acted between two points.
  void ProcessPendingEvents() override {
    ++processCount;
    if (onProcess) onProcess(processCount);
  }
  void RepaintNow() override { Log("RepaintNow"); }
  std::optional<std::string> ChooseFile(sweep::FileKind kind, const std::string& proposedName) override {
    Log(std::string(kind == sweep::FileKind::Save ? "ChooseFile(save," : "ChooseFile(open,") + proposedName + ")");
    return chosenFile;
  }
  // The session's notices, counted by kind.
  void PointsChanged(sweep::PointsChange change) override { ++notices[change]; }
  void RangeChanged() override { ++rangeNotices; }

  // The receiver's side.
  void ClearPlot() override {
    points.clear();
    Log("ClearPlot");
  }
  void AddPoint(double frequency, double level, bool timedOut) override {
    points.push_back({frequency, level, timedOut});
  }
  // The points of each whole curve, in the order they were completed.
  void CurveComplete(sweep::CurveSource source) override {
    wholeCurves.push_back(points);
    curveSources.push_back(source);
  }
  // The session's ApplyRange itself: the five fields into the range, then the axes of `chart`.
  void ApplyRange() override {
    Log("ApplyRange");
    if (onApplyRange) return onApplyRange();
    chart::ApplyRange(
        {fields[sweep::EditField::edFmin], fields[sweep::EditField::edFmax], fields[sweep::EditField::edFstep],
         fields[sweep::EditField::edMindb], fields[sweep::EditField::edMaxdb]},
        DecimalSeparator(), range_, chart);
  }
  std::string FieldText(sweep::EditField field) const override {
    const auto it = fields.find(field);
    return it == fields.end() ? std::string() : it->second;
  }
  void SetFieldText(sweep::EditField field, const std::string& text) override { fields[field] = text; }
  char DecimalSeparator() const override { return '.'; }

  // Fills the range fields as texts, the way a user types them.
  void SetRange(const std::string& fmin, const std::string& fmax, const std::string& fstep) {
    fields[sweep::EditField::edFmin] = fmin;
    fields[sweep::EditField::edFmax] = fmax;
    fields[sweep::EditField::edFstep] = fstep;
  }

  std::map<sweep::EditField, std::string> fields{
      {sweep::EditField::edJmeno, "mereni1"}, {sweep::EditField::edFmin, "10.695"},
      {sweep::EditField::edFmax, "10.705"},   {sweep::EditField::edFstep, "0.1"},
      {sweep::EditField::edMindb, "-90"},     {sweep::EditField::edMaxdb, "5"}};
  chart::ChartModel chart;
  std::map<int, std::string> status;
  std::vector<std::pair<std::string, std::string>> messages;  // text, caption
  std::vector<std::string> details;                           // the detail of each message, empty when none
  std::vector<std::string> log;
  std::vector<Point> points;
  std::vector<std::vector<Point>> wholeCurves;
  std::vector<sweep::CurveSource> curveSources;
  std::map<sweep::PointsChange, int> notices;
  int rangeNotices = 0;
  std::string edFreq, edAdc = "0";
  std::optional<std::string> chosenFile;
  bool buttonsEnabled = true;
  bool answerYes = true;
  int processCount = 0;
  std::function<void(int)> onProcess;
  std::function<void()> onApplyRange;

 private:
  void Log(std::string entry) { log.push_back(std::move(entry)); }
  sweep::RangeSettings& range_;
};

}  // namespace test_support
