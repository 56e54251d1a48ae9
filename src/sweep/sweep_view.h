// The one door from the logic to the screen: window operations, the chart's two notices and the edit fields by name.
#pragma once

#include <optional>
#include <string>

namespace sweep {

enum class MessageStyle { Error, Warning, Question };
enum class MessageResult { Ok, Yes, No };
enum class FileKind { Save, Open };

// The edit fields the logic reads and writes by name; edFreq and edAdc are reached only through ShowPointValues.
enum class EditField { edJmeno, edFmin, edFmax, edFstep, edMindb, edMaxdb };

// What happened to the chart's points.
enum class PointsChange {
  Cleared,        // the plot was emptied
  Added,          // one point was added
  CurveComplete,  // the points make a whole curve now: a sweep measured every point, or a file was loaded
};

class SweepView {
 public:
  virtual ~SweepView() = default;

  // Window operations.
  virtual void SetStatusText(int panel, const std::string& text) = 0;
  virtual void EnableButtons(bool on) = 0;
  virtual void ShowPointValues(const std::string& freqText, const std::string& levelText) = 0;
  // `detail`, when given, is shown with the message: what was tried, why it failed and what to do about it.
  virtual MessageResult ShowMessageBox(const std::string& text, const std::string& caption, MessageStyle style,
                                       const std::string& detail = {}) = 0;
  virtual void ProcessPendingEvents() = 0;
  virtual void RepaintNow() = 0;
  virtual std::optional<std::string> ChooseFile(FileKind kind, const std::string& proposedName) = 0;

  // The chart's notices: the measurement session changed the chart's points, or its axes after a range was applied
  // (also when applying it failed part-way). The chart model tells what it holds now.
  virtual void PointsChanged(PointsChange change) = 0;
  virtual void RangeChanged() = 0;

  // Edit fields by name.
  virtual std::string FieldText(EditField field) const = 0;
  virtual void SetFieldText(EditField field, const std::string& text) = 0;
  // The user's decimal separator, as the number/text conversions of the range fields need it.
  virtual char DecimalSeparator() const = 0;
};

}  // namespace sweep
