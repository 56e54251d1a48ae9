// The chart's context menu: readout, markers, filter analysis, reference, export, and zoom by dragging, each offered
// when the measurement session says it can act.
#pragma once

#include <QMenu>

#include <functional>
#include <initializer_list>
#include <tuple>

#include "session/measurement_session.h"
#include "storage/safe_write.h"
#include "sweep/sweep_view.h"

class QAction;

namespace ui {

class ChartView;

// A file write given the question it asks while it waits for a slow reader.
using FileWrite = std::function<void(const storage::safe_write::KeepGoing&)>;
// Runs a file write as the window runs all of them: one at a time, answering the user while it waits.
using FileWriter = std::function<void(const FileWrite&)>;

class ChartMenu : public QMenu {
  Q_OBJECT

 public:
  // The menu of `chart`, acting on `session`; `fields` gives the measurement name for the exports' file names, and
  // `writer` runs their writes. Its parent is `window`, which the file dialogs belong to.
  ChartMenu(ChartView& chart, session::MeasurementSession& session, const sweep::SweepView& fields, FileWriter writer,
            QWidget* window);

  // Opens the menu at a point of the chart (widget pixels), with only the items that can act there.
  void PopupAt(const QPoint& at);

 private:
  QAction* AddCommand(const char* name, const char* caption, void (ChartMenu::*command)());
  template <typename Apply>
  QAction* AddToggle(const char* name, const char* caption, bool on, Apply apply);
  // A submenu of choices of which one is checked; each runs `apply` with its value.
  template <typename Value, typename Apply>
  QMenu* AddChoices(const char* name, const char* caption,
                    std::initializer_list<std::tuple<const char*, const char*, Value>> choices, Value checked,
                    Apply apply);
  void AddMarkerHere();
  void RemoveMarkers();
  void KeepReference();
  void LoadReference();
  void ClearReference();
  void RestartDisplay();
  void ExportCsv();
  void SavePicture();
  void UndoZoom();
  // A file name from a save dialog in the measurement folder; nothing when cancelled.
  std::optional<std::string> ChooseExportFile(const char* title, const QStringList& filters, const char* suffix);

  ChartView& chart_;
  session::MeasurementSession& session_;
  const sweep::SweepView& fields_;
  FileWriter writer_;
  QAction* Readout1;
  QAction* AddMarker1;
  QAction* RemoveMarkers1;
  QAction* FilterAnalysis1;
  QMenu* FilterType1;
  QMenu* Display1;
  QAction* RestartDisplay1;
  QAction* FaintTrace1;
  QAction* KeepReference1;
  QAction* LoadReference1;
  QAction* ClearReference1;
  QAction* ShowDifference1;
  QAction* ExportCsv1;
  QAction* SavePicture1;
  QAction* UndoZoom1;
  double menuMhz_ = 0;  // where the menu was opened, for "Add marker here"
};

}  // namespace ui
