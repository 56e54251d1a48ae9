// The chart's context menu and the commands behind its items; the mouse's readout and zoom go to the session too.
#include "ui/chart_menu.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QSignalBlocker>

#include "chart/chart_tools.h"
#include "storage/qt_settings_location.h"
#include "ui/chart_export.h"
#include "ui/chart_view.h"
#include "ui/error_display.h"
#include "ui/file_dialogs.h"

namespace ui {

ChartMenu::ChartMenu(ChartView& chart, session::MeasurementSession& session, const sweep::SweepView& fields,
                     FileWriter writer, QWidget* window)
    : QMenu(window), chart_(chart), session_(session), fields_(fields), writer_(std::move(writer)) {
  setObjectName("ChartMenu1");
  const chart::ChartTools& tools = session_.Tools();
  Readout1 = AddToggle("Readout1", "Readout", tools.ReadoutShown(), [this](bool on) { session_.SetReadoutShown(on); });
  addSeparator();
  AddMarker1 = AddCommand("AddMarker1", "Add marker here", &ChartMenu::AddMarkerHere);
  RemoveMarkers1 = AddCommand("RemoveMarkers1", "Remove markers", &ChartMenu::RemoveMarkers);
  addSeparator();
  FilterAnalysis1 = AddToggle("FilterAnalysis1", "Filter analysis", tools.AnalysisShown(),
                              [this](bool on) { session_.SetAnalysisShown(on); });
  using analysis::FilterType;
  using Type = std::optional<FilterType>;
  FilterType1 = AddChoices<Type>("FilterType1", "Filter type",
                                 {{"FilterTypeAuto1", "Told from the curve", std::nullopt},
                                  {"FilterTypeBandpass1", "Band-pass", FilterType::Bandpass},
                                  {"FilterTypeLowpass1", "Low-pass", FilterType::Lowpass},
                                  {"FilterTypeHighpass1", "High-pass", FilterType::Highpass},
                                  {"FilterTypeBandstop1", "Band-stop", FilterType::Bandstop}},
                                 tools.FilterType(), [this](Type type) { session_.SetFilterType(type); });
  addSeparator();
  using chart::DisplayMode;
  using Shown = std::pair<DisplayMode, int>;
  Display1 = AddChoices<Shown>("Display1", "Display",
                               {{"DisplayMeasured1", "Each sweep as measured", {DisplayMode::Measured, 4}},
                                {"DisplayAverage2", "Average of 2 sweeps", {DisplayMode::Average, 2}},
                                {"DisplayAverage4", "Average of 4 sweeps", {DisplayMode::Average, 4}},
                                {"DisplayAverage8", "Average of 8 sweeps", {DisplayMode::Average, 8}},
                                {"DisplayAverage16", "Average of 16 sweeps", {DisplayMode::Average, 16}},
                                {"DisplayMaxHold1", "Max hold", {DisplayMode::MaxHold, 4}}},
                               {tools.Display(), tools.Averaged()},
                               [this](Shown shown) { session_.SetDisplay(shown.first, shown.second); });
  RestartDisplay1 = AddCommand("RestartDisplay1", "Restart average and max hold", &ChartMenu::RestartDisplay);
  FaintTrace1 = AddToggle("FaintTrace1", "Last sweep as a faint trace", tools.FaintTraceShown(),
                          [this](bool on) { session_.SetFaintTraceShown(on); });
  addSeparator();
  KeepReference1 = AddCommand("KeepReference1", "Keep as reference", &ChartMenu::KeepReference);
  LoadReference1 = AddCommand("LoadReference1", "Load reference…", &ChartMenu::LoadReference);
  ClearReference1 = AddCommand("ClearReference1", "Clear reference", &ChartMenu::ClearReference);
  ShowDifference1 = AddToggle("ShowDifference1", "Show difference to reference", false,
                              [this](bool on) { session_.SetShowDifference(on); });
  addSeparator();
  ExportCsv1 = AddCommand("ExportCsv1", "Export CSV…", &ChartMenu::ExportCsv);
  SavePicture1 = AddCommand("SavePicture1", "Save picture…", &ChartMenu::SavePicture);
  addSeparator();
  UndoZoom1 = AddCommand("UndoZoom1", "Undo zoom", &ChartMenu::UndoZoom);

  chart_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&chart_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { RunHandler([&] { PopupAt(at); }); });
  connect(&chart_, &ChartView::ZoomDragged, this,
          [this](double fromMhz, double toMhz) { RunHandler([&] { session_.ZoomTo(fromMhz, toMhz); }); });
  // The chart repaints the readout itself once the session has moved it.
  connect(&chart_, &ChartView::ReadoutMoved, this, [this](std::optional<double> mhz) { session_.SetReadoutAt(mhz); });
}

QAction* ChartMenu::AddCommand(const char* name, const char* caption, void (ChartMenu::*command)()) {
  QAction* action = addAction(caption);
  action->setObjectName(name);
  connect(action, &QAction::triggered, this, [this, command] {
    RunHandler([&] {
      (this->*command)();
      chart_.Refresh();
    });
  });
  return action;
}

template <typename Value, typename Apply>
QMenu* ChartMenu::AddChoices(const char* name, const char* caption,
                             std::initializer_list<std::tuple<const char*, const char*, Value>> choices, Value checked,
                             Apply apply) {
  QMenu* menu = addMenu(caption);
  menu->setObjectName(name);
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const auto& [choiceName, choiceCaption, value] : choices) {
    QAction* action = menu->addAction(choiceCaption);
    action->setObjectName(choiceName);
    action->setCheckable(true);
    action->setChecked(value == checked);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, apply, value = value] {
      RunHandler([&] {
        apply(value);
        chart_.Refresh();
      });
    });
  }
  return menu;
}

template <typename Apply>
QAction* ChartMenu::AddToggle(const char* name, const char* caption, bool on, Apply apply) {
  QAction* action = addAction(caption);
  action->setObjectName(name);
  action->setCheckable(true);
  action->setChecked(on);
  connect(action, &QAction::toggled, this, [this, apply](bool checked) {
    RunHandler([&] {
      apply(checked);
      chart_.Refresh();
    });
  });
  return action;
}

void ChartMenu::PopupAt(const QPoint& at) {
  const session::ChartToolOffer offer = session_.OfferedTools(chart_.PlotArea().contains(at));
  menuMhz_ = chart_.xAxis->pixelToCoord(at.x());
  AddMarker1->setEnabled(offer.addMarker);
  RemoveMarkers1->setEnabled(offer.removeMarkers);
  KeepReference1->setEnabled(offer.keepReference);
  ClearReference1->setEnabled(offer.clearReference);
  ShowDifference1->setEnabled(offer.showDifference);
  ExportCsv1->setEnabled(offer.exportCsv);
  SavePicture1->setEnabled(offer.savePicture);
  UndoZoom1->setEnabled(offer.undoZoom);
  RestartDisplay1->setEnabled(offer.restartDisplay);
  popup(chart_.mapToGlobal(at));
}

void ChartMenu::AddMarkerHere() { session_.AddMarker(menuMhz_); }

void ChartMenu::RemoveMarkers() { session_.RemoveMarkers(); }

void ChartMenu::KeepReference() { session_.KeepReference(); }

void ChartMenu::LoadReference() {
  QFileDialog dialog(parentWidget());
  SetUpFileDialog(dialog,
                  {"ReferenceDialog1",
                   "Load reference",
                   QFileDialog::AcceptOpen,
                   {"Measurements and CSV (*.dbf *.csv)", "All files (*)"},
                   "dbf",
                   false},
                  storage::MeasurementDialogFolder(session_.MeasurementFolder()));
  if (const auto path = RunFileDialog(dialog, std::nullopt)) session_.LoadReference(*path);
}

void ChartMenu::ClearReference() {
  session_.ClearReference();
  const QSignalBlocker quiet(ShowDifference1);
  ShowDifference1->setChecked(false);
}

void ChartMenu::RestartDisplay() { session_.RestartDisplay(); }

// The curve on screen with its measured levels, and the reference's levels beside them when there is one.
void ChartMenu::ExportCsv() {
  writer_([this](const storage::safe_write::KeepGoing& keepGoing) {
    const auto path = ChooseExportFile("Export CSV", {"CSV (*.csv)", "All files (*)"}, ".csv");
    if (path)
      ExportCurveCsv(*path, chart::AnalysisPoints(session_.Chart().Points()), session_.Tools().Reference(), keepGoing);
  });
}

void ChartMenu::SavePicture() {
  writer_([this](const storage::safe_write::KeepGoing& keepGoing) {
    const auto path = ChooseExportFile("Save picture", {"PNG (*.png)", "PDF (*.pdf)"}, ".png");
    if (path) SaveChartPicture(chart_, *path, keepGoing);
  });
}

void ChartMenu::UndoZoom() { session_.UndoZoom(); }

std::optional<std::string> ChartMenu::ChooseExportFile(const char* title, const QStringList& filters,
                                                       const char* suffix) {
  QFileDialog dialog(parentWidget());
  SetUpFileDialog(dialog, {"ExportDialog1", title, QFileDialog::AcceptSave, filters, QString(), true},
                  storage::MeasurementDialogFolder(session_.MeasurementFolder()));
  return RunFileDialog(dialog, QString::fromStdString(fields_.FieldText(sweep::EditField::edJmeno)) + suffix);
}

}  // namespace ui
