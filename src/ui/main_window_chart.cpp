// The main window's chart context menu: readout, markers, filter analysis, reference, export, and zoom by dragging.
#include <QFileDialog>
#include <QMenu>

#include "chart/chart_tools.h"
#include "storage/qt_settings_location.h"
#include "ui/chart_export.h"
#include "ui/chart_view.h"
#include "ui/error_display.h"
#include "ui/main_window.h"

namespace ui {

// Builds the chart's context menu and connects the chart's right-click and drag-zoom signals; each
// item's handler runs through RunHandler, as the window's other handlers do.
void TForm1::BuildChartMenu() {
  ChartMenu1 = new QMenu(this);
  ChartMenu1->setObjectName("ChartMenu1");
  // With a null handler, add connects nothing, so toggle can attach its own toggled slot instead.
  const auto add = [this](const char* name, const char* caption, void (TForm1::*handler)()) {
    QAction* action = ChartMenu1->addAction(caption);
    action->setObjectName(name);
    if (handler)
      connect(action, &QAction::triggered, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
    return action;
  };
  // A checkable item whose first tick comes from the tools' current state; each later change of
  // the tick calls apply with the new state and then redraws the chart.
  const auto toggle = [this, &add](const char* name, const char* caption, bool on, auto apply) {
    QAction* action = add(name, caption, nullptr);
    action->setCheckable(true);
    // The tick is set before the toggled connection below, so this first tick does not call apply.
    action->setChecked(on);
    connect(action, &QAction::toggled, this, [this, apply](bool checked) {
      RunHandler([&] {
        apply(checked);
        Chart1->Refresh();
      });
    });
    return action;
  };
  chart::ChartTools& tools = session_.Tools();
  Readout1 = toggle("Readout1", "Readout", tools.ReadoutShown(), [&tools](bool on) { tools.SetReadoutShown(on); });
  ChartMenu1->addSeparator();
  AddMarker1 = add("AddMarker1", "Add marker here", &TForm1::AddMarker1Click);
  RemoveMarkers1 = add("RemoveMarkers1", "Remove markers", &TForm1::RemoveMarkers1Click);
  ChartMenu1->addSeparator();
  // The lambda passes the chart's points as they are when the item is ticked, so the analysis is
  // taken from the curve on screen at that moment.
  FilterAnalysis1 = toggle("FilterAnalysis1", "Filter analysis", tools.AnalysisShown(),
                           [this, &tools](bool on) { tools.SetAnalysisShown(on, session_.Chart().Points()); });
  ChartMenu1->addSeparator();
  KeepReference1 = add("KeepReference1", "Keep as reference", &TForm1::KeepReference1Click);
  ClearReference1 = add("ClearReference1", "Clear reference", &TForm1::ClearReference1Click);
  // This item starts unticked, whatever the tools hold; ClearReference1Click unticks it again.
  ShowDifference1 = toggle("ShowDifference1", "Show difference to reference", false,
                           [&tools](bool on) { tools.SetShowDifference(on); });
  ChartMenu1->addSeparator();
  ExportCsv1 = add("ExportCsv1", "Export CSV…", &TForm1::ExportCsv1Click);
  SavePicture1 = add("SavePicture1", "Save picture…", &TForm1::SavePicture1Click);
  ChartMenu1->addSeparator();
  UndoZoom1 = add("UndoZoom1", "Undo zoom", &TForm1::UndoZoom1Click);

  // With a custom policy the chart only emits customContextMenuRequested, with the click point in
  // its own coordinates. ChartMenuRequested sets which items are enabled for that spot before it
  // shows the menu.
  Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Chart1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { RunHandler([&] { ChartMenuRequested(at); }); });
  connect(Chart1, &ChartView::ZoomDragged, this,
          [this](double fromMhz, double toMhz) { RunHandler([&] { ZoomTo(fromMhz, toMhz); }); });
}

// Only what can be done now is offered. Files are written while no run is in progress, as Save is.
void TForm1::ChartMenuRequested(const QPoint& at) {
  const chart::ChartTools& tools = session_.Tools();
  const bool points = !session_.Chart().Points().empty();
  const bool idle = !session_.RunInProgress();
  // The frequency under the click is kept for AddMarker1Click, which runs only after the menu has
  // closed.
  menuMhz_ = Chart1->xAxis->pixelToCoord(at.x());
  // A marker needs points, a click inside the plot area and fewer markers than kMostMarkers.
  AddMarker1->setEnabled(points && Chart1->PlotArea().contains(at) &&
                         tools.Markers().size() < chart::ChartTools::kMostMarkers);
  RemoveMarkers1->setEnabled(!tools.Markers().empty());
  KeepReference1->setEnabled(!CurveToKeep().empty());
  ClearReference1->setEnabled(!tools.Reference().empty());
  ShowDifference1->setEnabled(!tools.Reference().empty());
  ExportCsv1->setEnabled(points && idle);
  SavePicture1->setEnabled(idle);
  UndoZoom1->setEnabled(tools.CanUndoZoom());
  // popup does not block: the chosen item's handler runs later, from the event loop.
  ChartMenu1->popup(Chart1->mapToGlobal(at));
}

void TForm1::AddMarker1Click() {
  session_.Tools().AddMarker(session_.Chart().Points(), menuMhz_);
  Chart1->Refresh();
}

void TForm1::RemoveMarkers1Click() {
  session_.Tools().RemoveMarkers();
  Chart1->Refresh();
}

// During a run the last whole sweep is kept, not the one still being drawn.
std::vector<analysis::Point> TForm1::CurveToKeep() const {
  const auto& points = session_.Chart().Points();
  return session_.RunInProgress() ? session_.Tools().WholeCurveOr(points) : chart::AnalysisPoints(points);
}

void TForm1::KeepReference1Click() {
  session_.Tools().KeepAsReference(CurveToKeep());
  Chart1->Refresh();
}

void TForm1::ClearReference1Click() {
  session_.Tools().ClearReference();
  // Unticking emits toggled, so the toggle's apply also calls SetShowDifference(false) and
  // redraws.
  ShowDifference1->setChecked(false);
  Chart1->Refresh();
}

// The curve on screen with its measured levels, and the reference's levels beside them when there is one.
void TForm1::ExportCsv1Click() {
  const auto path = ChooseExportFile("Export CSV", {"CSV (*.csv)", "All files (*)"}, edJmeno->text() + ".csv");
  // A cancelled dialog gives no path, and nothing is written.
  if (path) ExportCurveCsv(*path, chart::AnalysisPoints(session_.Chart().Points()), session_.Tools().Reference());
}

void TForm1::SavePicture1Click() {
  const auto path = ChooseExportFile("Save picture", {"PNG (*.png)", "PDF (*.pdf)"}, edJmeno->text() + ".png");
  if (path) SaveChartPicture(*Chart1, *path);
}

void TForm1::ZoomTo(double fromMhz, double toMhz) {
  // The fields' texts are pushed, not the axis values, so Undo zoom restores exactly what the
  // fields showed.
  session_.Tools().PushZoom({edFmin->text().toStdString(), edFmax->text().toStdString()});
  // The dragged range is formatted with the current decimal separator, so NastavMeritka can read
  // it back from the fields.
  ShowRangeTexts(chart::ZoomFieldTexts(fromMhz, toMhz, separator_));
}

void TForm1::UndoZoom1Click() {
  if (const auto texts = session_.Tools().PopZoom()) ShowRangeTexts(*texts);
}

void TForm1::ShowRangeTexts(const std::pair<std::string, std::string>& texts) {
  edFmin->setText(QString::fromStdString(texts.first));
  edFmax->setText(QString::fromStdString(texts.second));
  // The new texts are applied at once, as pressing Enter in a range field applies them.
  NastavMeritka();
}

std::optional<std::string> TForm1::ChooseExportFile(const QString& title, const QStringList& filters,
                                                    const QString& proposedName) {
  QFileDialog dialog(this, title);
  dialog.setObjectName("ExportDialog1");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  dialog.setDirectory(storage::MeasurementDialogFolder(session_.MeasurementFolder()));
  dialog.selectFile(proposedName);
  // The suffix follows the type chosen in the dialog.
  const auto suffixOf = [](const QString& filter) { return filter.section("*.", 1).section(')', 0, 0); };
  dialog.setDefaultSuffix(suffixOf(filters.first()));
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
  dialog.setWindowModality(Qt::ApplicationModal);
  // A rejected dialog or an empty selection gives nullopt; otherwise the first selected path is
  // returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace ui
