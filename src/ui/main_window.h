// The main window: controls, menus and status bar, and the window operations of the measurement session it owns.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "instrument/qt_port_list.h"
#include "session/measurement_session.h"
#include "sweep/sweep_view.h"

class QAction;
class QActionGroup;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

namespace ui {

class ChartMenu;
class ChartView;
class PrinterFactory;
class TAboutForm;

// What differs between the program and its tests: where the settings live, how long a read waits, the devices
// behind COM1 and COM2, the serial ports present, the printer.
struct FormConfig {
  std::string settingsPath;
  int readTimeoutMs = instrument::InstrumentLink::kReadTimeoutMs;
  instrument::PortDevices portDevices = instrument::SystemPortDevices();
  // The ports the Options menu and "Can't open serial port" list; a test lists pseudo-terminals of its own.
  instrument::PortLister serialPorts = instrument::SerialPortsPresent;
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

  // The chart's notices: it is drawn anew where it changed.
  void PointsChanged(sweep::PointsChange change) override;
  void RangeChanged() override;

  std::string FieldText(sweep::EditField field) const override;
  void SetFieldText(sweep::EditField field, const std::string& text) override;
  char DecimalSeparator() const override { return separator_; }

  // The range, sweep state, link and chart the window shows.
  const session::MeasurementSession& Session() const { return session_; }
  // Where the run and the file commands tell what the chart holds: for benchmarks that stand in for them.
  sweep::MeasurementReceiver& Receiver() { return session_; }

  // Event handlers.
  void btnRunClick();
  void btnStopClick();
  void btnSaveClick();
  void Quit1Click();
  void COM11Click();
  void COM21Click();
  // A port the Options menu lists below COM1 and COM2, chosen as they are.
  void PortItemClick(const std::string& portName);
  // Options > Other device...: a device path typed in a dialog, chosen as the listed ports are.
  void OtherDevice1Click();
  // Options > Rescan: the ports present are listed again and the menu opens anew to show them.
  void Rescan1Click();
  void OpenSerialPort();
  void edJmenoChange();
  void btnLoadClick();
  void btnPrintClick();
  void About1Click();
  void NastavMeritka();
  void btnResetClick();
  // The chart on one landscape page of the default printer.
  void PrintChart();
  // Runs a file write (Save, an export) so that the window answers while the write waits for a slow reader (a FIFO,
  // a device): Stop and the fields work, and Quit, a close or an end signal ends the write at once and then the
  // window. One write at a time: Start, Load, Print and another write do nothing meanwhile.
  void WriteFile(const std::function<void(const storage::safe_write::KeepGoing&)>& write);
  // What a request to end the program from outside (SIGTERM, SIGHUP) does: a run ends after its current point,
  // then the window closes as Quit closes it.
  void CloseOnRequest();
  // quenrik FILE: loads `path` as Load does when its dialog gives that name (a missing or refused file shows the
  // same box and changes nothing); an error is shown as a handler's is.
  void LoadFileAtStartUp(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void BuildPanel();
  void BuildMenu();
  // The Options menu's ports: those present below COM1 and COM2, and the tick on the port in use.
  void ListPorts();
  // Status panel 0 while a close waits for the run to end.
  void ShowClosing();
  void WireHandlers();
  // Shows what changed since the last frame: the point fields and the chart.
  void PaintFrame();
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
  QAction* OtherDevice1;
  QAction* Rescan1;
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
  ChartMenu* ChartMenu1;
  QActionGroup* portGroup_;          // COM11, COM21 and the listed ports: one tick, on the port in use
  QAction* portsEnd_;                // the separator the listed ports go before
  std::vector<QAction*> portItems_;  // the listed ports, made anew by ListPorts

  FormConfig config_;
  std::unique_ptr<PrinterFactory> systemPrinters_;
  char separator_ = '.';
  session::MeasurementSession session_;
  TAboutForm* aboutForm_ = nullptr;
  bool quitPending_ = false;
  bool endingAfterPoint_ = false;  // the close came from outside (SIGTERM, SIGHUP): the run ends after its point
  bool shutDown_ = false;
  bool writing_ = false;
  // What a run changed since the last screen frame.
  std::optional<std::pair<QString, QString>> pendingPointValues_;
  bool chartChanged_ = false;
  QElapsedTimer frameClock_;
};

}  // namespace ui
