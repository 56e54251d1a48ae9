// The main window: controls, menus and status bar, and the window operations of the measurement session it owns.
#pragma once

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/measurement_session.h"
#include "sweep/sweep_view.h"

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace ui {

class ChartView;
class PrinterFactory;
class TAboutForm;

// What differs between the program and its tests: where the settings live, how long a read waits, the devices
// behind COM1 and COM2, the printer.
struct FormConfig {
  std::string settingsPath;
  int readTimeoutMs = instrument::InstrumentLink::kReadTimeoutMs;
  instrument::PortDevices portDevices = instrument::SystemPortDevices();
  PrinterFactory* printers = nullptr;  // the system's printers when null
};

class TForm1 : public QMainWindow, public sweep::SweepView {
  Q_OBJECT

 public:
  explicit TForm1(const FormConfig& config, QWidget* parent = nullptr);
  ~TForm1() override;

  void SetAboutForm(TAboutForm* aboutForm) { aboutForm_ = aboutForm; }

  // Window operations.
  void SetStatusText(int panel, const std::string& text) override;
  void EnableButtons(bool on) override;
  void ShowPointValues(const std::string& freqText, const std::string& levelText) override;
  sweep::MessageResult ShowMessageBox(const std::string& text, const std::string& caption, sweep::MessageStyle style,
                                      const std::string& detail = {}) override;
  void ProcessPendingEvents() override;
  void RepaintNow() override;
  std::optional<std::string> ChooseFile(sweep::FileKind kind, const std::string& proposedName) override;

  // Chart operations.
  void ClearPlot() override;
  void AddPoint(double frequency, double level) override;
  void ApplyRange() override;
  void PrintChart() override;
  void CurveComplete() override;

  std::string FieldText(sweep::EditField field) const override;
  void SetFieldText(sweep::EditField field, const std::string& text) override;
  char DecimalSeparator() const override { return separator_; }

  // The range, sweep state, link and chart the window shows.
  const session::MeasurementSession& Session() const { return session_; }

  // Event handlers.
  void btnRunClick();
  void btnStopClick();
  void btnSaveClick();
  void Quit1Click();
  void COM11Click();
  void COM21Click();
  void OpenSerialPort();
  void edJmenoChange();
  void btnLoadClick();
  void btnPrintClick();
  void About1Click();
  void NastavMeritka();
  void btnResetClick();
  // What a request to end the program from outside (SIGTERM, SIGHUP) does: a run ends after its current point,
  // then the window closes as Quit closes it.
  void CloseOnRequest();
  // quenrik FILE: loads `path` as Load does when its dialog gives that name (a missing or refused file shows the
  // same box and changes nothing); an error is shown as a handler's is.
  void LoadFileAtStartUp(const std::string& path);

  // The chart's context menu and the alignment tools' commands.
  void ChartMenuRequested(const QPoint& at);
  void AddMarker1Click();
  void RemoveMarkers1Click();
  void KeepReference1Click();
  void ClearReference1Click();
  void ExportCsv1Click();
  void SavePicture1Click();
  void UndoZoom1Click();
  // A drag across the chart: the range fields take the span's ends, rounded to whole kHz, and the range is applied.
  void ZoomTo(double fromMhz, double toMhz);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void BuildPanel();
  void BuildMenu();
  void BuildChartMenu();
  // Puts a range's two texts into edFmin and edFmax and applies the range, as leaving the fields does.
  void ShowRangeTexts(const std::pair<std::string, std::string>& texts);
  // The curve "Keep as reference" takes.
  std::vector<analysis::Point> CurveToKeep() const;
  // A file name from a dialog in the measurement folder; nothing when cancelled.
  std::optional<std::string> ChooseExportFile(const QString& title, const QStringList& filters,
                                              const QString& proposedName);
  void WireHandlers();
  void ReadStoredSettings();
  void ShutDown();
  QLineEdit* Field(sweep::EditField field) const;

  // Components, in declaration order.
  ChartView* Chart1;
  QWidget* Panel1;
  QStatusBar* StatusBar1;
  QWidget* Panel3;
  QPushButton* btnStart;
  QPushButton* btnStop;
  QPushButton* btnSave;
  QFileDialog* SaveDialog1;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QMenu* Options1;
  QAction* Save1;
  QAction* Quit1;
  QAction* COM11;
  QAction* COM21;
  QLineEdit* edJmeno;
  QPushButton* btnLoad;
  QFileDialog* OpenDialog1;
  QPushButton* btnPrint;
  QAction* Load1;
  QAction* About1;
  QAction* Print1;
  QAction* N1;
  QPushButton* btnReset;
  QLineEdit* edFmin;
  QLineEdit* edFmax;
  QLineEdit* edFstep;
  QLabel* lblFmin;
  QLabel* lblFmax;
  QLabel* lblFstep;
  QLineEdit* edMaxdb;
  QLineEdit* edMindb;
  QLabel* Label1;
  QLabel* lblMindb;
  QLineEdit* edAdc;
  QLineEdit* edFreq;
  QLabel* statusPanel0_;
  QLabel* statusPanel1_;
  // The chart's context menu.
  QMenu* ChartMenu1;
  QAction* Readout1;
  QAction* AddMarker1;
  QAction* RemoveMarkers1;
  QAction* FilterAnalysis1;
  QAction* KeepReference1;
  QAction* ClearReference1;
  QAction* ShowDifference1;
  QAction* ExportCsv1;
  QAction* SavePicture1;
  QAction* UndoZoom1;
  double menuMhz_ = 0;  // where the context menu was opened, for "Add marker here"

  FormConfig config_;
  char separator_ = '.';
  session::MeasurementSession session_;
  TAboutForm* aboutForm_ = nullptr;
  bool quitPending_ = false;
  std::optional<std::string> startUpFile_;  // LoadFileAtStartUp's file, the open dialog's answer without showing it
  bool shutDown_ = false;
};

}  // namespace ui
