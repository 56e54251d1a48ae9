// Main window: builds the controls, implements the window operations and shows the session's start-up and shut-down.
#include "ui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "instrument/port_menu.h"
#include "instrument/qt_port_list.h"
#include "instrument/qt_serial_port.h"
#include "storage/qt_settings_location.h"
#include "sweep/number_text.h"
#include "ui/about_form.h"
#include "ui/chart_menu.h"
#include "ui/chart_view.h"
#include "ui/error_display.h"
#include "ui/file_dialogs.h"
#include "ui/print_chart.h"
#include "ui/print_factory.h"

namespace ui {

namespace {

// "MS Sans Serif" where it exists, else the nearest sans-serif face of the system.
QFont SansSerifFont(int pixelSize, bool bold) {
  QFont font("MS Sans Serif");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(left, top, width, 25);
  button->setAutoDefault(false);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setGeometry(left, top, width, height);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setGeometry(left, top, width, 13);
  // Sized to its caption, as an auto-sized label is: the fallback font may be wider than "MS Sans Serif".
  label->adjustSize();
  label->move(left, top);
  return label;
}

// Save and Load's dialogs: measurement files, "dbf" added to a name typed without it; the overwrite question is the
// Save command's own.
QFileDialog* MakeMeasurementDialog(QWidget* parent, const char* name, const QString& title,
                                   QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(parent);
  SetUpFileDialog(*dialog, {name, title, mode, {"dbf (*.dbf)", "All files (*)"}, "dbf", false}, QString());
  return dialog;
}

// Room for the window manager's title bar and borders, which are known only once the window is on the screen.
const QMargins kFrameReserve(8, 32, 8, 8);

// The window's place moved, and its size made smaller where it must be, so that the window and its frame lie on
// the screen's free area: on a low screen the frequency axis and the status bar stay on it.
QRect FittedIntoScreen(const QRect& wanted, const QRect& freeArea) {
  const QRect room = freeArea.marginsRemoved(kFrameReserve);
  const QSize size = wanted.size().boundedTo(room.size());
  const int left = std::max(room.left(), std::min(wanted.left(), room.right() + 1 - size.width()));
  const int top = std::max(room.top(), std::min(wanted.top(), room.bottom() + 1 - size.height()));
  return QRect(QPoint(left, top), size);
}

}  // namespace

TForm1::TForm1(const FormConfig& config, QWidget* parent)
    : QMainWindow(parent),
      config_(config),
      session_(std::make_unique<instrument::QtSerialPort>(), *this,
               {config.settingsPath, config.readTimeoutMs, config.portDevices,
                instrument::CantOpenPortDetailFor({instrument::PortAdvice::FrontEnd::Window, config.settingsPath},
                                                  config.serialPorts)}) {
  setObjectName("Form1");
  // The program's one configuration file is quenrik.ini. The file dialogs would keep their history in Qt's own
  // settings file (QtProject.conf); Qt's settings are sent where no file can be made, and nothing else uses them.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, "/dev/null");
  separator_ = storage::SystemDecimalSeparator();
  BuildComponents();
  try {
    ReadStoredSettings();
  } catch (...) {
    // A half-built window still writes the settings and closes the port before the error is shown.
    ShutDown();
    throw;
  }
}

TForm1::~TForm1() { ShutDown(); }

void TForm1::BuildComponents() {
  setWindowTitle("Quenrik");
  setFont(SansSerifFont(11, false));
  setGeometry(FittedIntoScreen(QRect(244, 151, 890, 565), screen()->availableGeometry()));
  setPalette(QApplication::palette());

  auto* central = new QWidget(this);
  setCentralWidget(central);
  Chart1 = new ChartView(session_.Chart(), central);
  Chart1->setObjectName("Chart1");
  Chart1->ShowTools(session_.Tools());

  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedWidth(184);
  Panel3 = new QWidget(Panel1);
  Panel3->setObjectName("Panel3");
  Panel3->setGeometry(11, 11, 162, 630);

  auto* layout = new QHBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Chart1, 1);
  layout->addWidget(Panel1, 0);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFixedHeight(19);
  statusPanel0_ = new QLabel(StatusBar1);
  statusPanel0_->setObjectName("StatusPanel0");
  // 100 pixels, wider for a text that needs it ("Closing after this sweep").
  statusPanel0_->setMinimumWidth(100);
  statusPanel1_ = new QLabel(StatusBar1);
  statusPanel1_->setObjectName("StatusPanel1");
  statusPanel1_->setFixedWidth(50);
  StatusBar1->addWidget(statusPanel0_);
  StatusBar1->addWidget(statusPanel1_);
  setStatusBar(StatusBar1);

  BuildPanel();
  // The panel asks for the height its controls need; on a low screen its empty lower part is cut, not the chart's
  // frequency axis or the status bar.
  QRect controls;
  for (const QWidget* control : Panel3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    controls |= control->geometry();
  Panel1->setMinimumHeight(2 * Panel3->y() + controls.bottom() + 1);
  BuildMenu();
  ChartMenu1 = new ChartMenu(
      *Chart1, session_, *this, [this](const FileWrite& write) { WriteFile(write); }, this);
  SaveDialog1 = MakeMeasurementDialog(this, "SaveDialog1", "Ulozeni dat", QFileDialog::AcceptSave);
  SaveDialog1->selectFile("mereni.dbf");
  OpenDialog1 = MakeMeasurementDialog(this, "OpenDialog1", QString(), QFileDialog::AcceptOpen);
  WireHandlers();
}

void TForm1::BuildPanel() {
  edJmeno = MakeEdit(Panel3, "edJmeno", "Mereni1", 24, 16, 113, 24);
  edJmeno->setFont(SansSerifFont(13, true));
  btnStop = MakeButton(Panel3, "btnStop", "Stop", 24, 48, 51);
  btnStart = MakeButton(Panel3, "btnStart", "Start", 88, 48, 49);
  btnReset = MakeButton(Panel3, "btnReset", "Reset", 56, 80, 49);
  btnLoad = MakeButton(Panel3, "btnLoad", "Load", 24, 112, 49);
  btnSave = MakeButton(Panel3, "btnSave", "Save", 88, 112, 49);
  btnPrint = MakeButton(Panel3, "btnPrint", "Print", 56, 144, 49);
  lblFmin = MakeLabel(Panel3, "lblFmin", "Fmin", 24, 216, 22);
  edFmin = MakeEdit(Panel3, "edFmin", "10600", 80, 208, 73, 21);
  lblFmax = MakeLabel(Panel3, "lblFmax", "Fmax", 24, 248, 25);
  edFmax = MakeEdit(Panel3, "edFmax", "10800", 80, 240, 73, 21);
  lblFstep = MakeLabel(Panel3, "lblFstep", "Fstep", 24, 280, 26);
  edFstep = MakeEdit(Panel3, "edFstep", "1", 80, 272, 73, 21);
  Label1 = MakeLabel(Panel3, "Label1", "Max dB", 24, 344, 36);
  edMaxdb = MakeEdit(Panel3, "edMaxdb", "5", 80, 336, 73, 21);
  lblMindb = MakeLabel(Panel3, "lblMindb", "Min dB", 24, 376, 33);
  edMindb = MakeEdit(Panel3, "edMindb", "-90", 80, 368, 73, 21);
  edFreq = MakeEdit(Panel3, "edFreq", "", 80, 400, 73, 21);
  edAdc = MakeEdit(Panel3, "edAdc", "0", 80, 432, 73, 21);

  // The chart comes last, so a keyboard user reaches its context menu (Menu key, Shift+F10).
  QWidget* const tabOrder[] = {btnStart, btnStop, btnSave, edJmeno, btnLoad, btnPrint, btnReset, edFmin,
                               edFmax,   edFstep, edMaxdb, edMindb, edAdc,   edFreq,   Chart1};
  for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void TForm1::BuildMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  setMenuBar(MainMenu1);
  File1 = MainMenu1->addMenu("File");
  File1->setObjectName("File1");
  Load1 = File1->addAction("Load");
  Load1->setObjectName("Load1");
  Save1 = File1->addAction("Save");
  Save1->setObjectName("Save1");
  Save1->setEnabled(false);
  Print1 = File1->addAction("Print");
  Print1->setObjectName("Print1");
  N1 = File1->addSeparator();
  N1->setObjectName("N1");
  Quit1 = File1->addAction("Quit");
  Quit1->setObjectName("Quit1");
  Options1 = MainMenu1->addMenu("Options");
  Options1->setObjectName("Options1");
  COM11 = Options1->addAction("COM1");
  COM11->setObjectName("COM11");
  COM21 = Options1->addAction("COM2");
  COM21->setObjectName("COM21");
  portGroup_ = new QActionGroup(this);
  for (QAction* port : {COM11, COM21}) {
    port->setCheckable(true);
    portGroup_->addAction(port);
  }
  Options1->addSeparator();
  portsEnd_ = Options1->addSeparator();
  OtherDevice1 = Options1->addAction("Other device\u2026");
  OtherDevice1->setObjectName("OtherDevice1");
  Rescan1 = Options1->addAction("Rescan");
  Rescan1->setObjectName("Rescan1");
  // Listed as the menu opens, so an adapter plugged in since shows at once.
  connect(Options1, &QMenu::aboutToShow, this, [this] { RunHandler([this] { ListPorts(); }); });
  About1 = MainMenu1->addAction("About");
  About1->setObjectName("About1");
}

void TForm1::WireHandlers() {
  auto onClick = [this](QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
  };
  auto onTrigger = [this](QAction* action, void (TForm1::*handler)()) {
    connect(action, &QAction::triggered, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
  };
  onClick(btnStart, &TForm1::btnRunClick);
  onClick(btnStop, &TForm1::btnStopClick);
  onClick(btnReset, &TForm1::btnResetClick);
  onClick(btnLoad, &TForm1::btnLoadClick);
  onClick(btnSave, &TForm1::btnSaveClick);
  onClick(btnPrint, &TForm1::btnPrintClick);
  onTrigger(Load1, &TForm1::btnLoadClick);
  onTrigger(Save1, &TForm1::btnSaveClick);
  onTrigger(Print1, &TForm1::btnPrintClick);
  onTrigger(Quit1, &TForm1::Quit1Click);
  onTrigger(COM11, &TForm1::COM11Click);
  onTrigger(COM21, &TForm1::COM21Click);
  onTrigger(OtherDevice1, &TForm1::OtherDevice1Click);
  onTrigger(Rescan1, &TForm1::Rescan1Click);
  onTrigger(About1, &TForm1::About1Click);
  connect(edJmeno, &QLineEdit::textChanged, this, [this] { RunHandler([this] { edJmenoChange(); }); });
  for (QLineEdit* edit : {edFmin, edFmax, edMaxdb, edMindb}) {
    edit->installEventFilter(this);
    // Enter applies the range as leaving the field does.
    connect(edit, &QLineEdit::returnPressed, this, [this] { RunHandler([this] { NastavMeritka(); }); });
  }
}

// Start-up, after the components: settings, fields, flags, status, port, dialog folder, range.
void TForm1::ReadStoredSettings() {
  const QString title = QString::fromStdString(session_.ReadStoredSettings(separator_));
  if (edJmeno->text() != title) edJmeno->setText(title);
  const sweep::RangeSettings& range = session_.Range();
  edFmin->setText(QString::fromStdString(sweep::number_text::FormatGeneral(range.Fmin, separator_)));
  edFmax->setText(QString::fromStdString(sweep::number_text::FormatGeneral(range.Fmax, separator_)));
  edFstep->setText(QString::fromStdString(sweep::number_text::FormatGeneral(range.Fstep, separator_)));
  edMindb->setText(QString::fromStdString(sweep::number_text::FormatGeneral(range.MinDb, separator_)));
  edMaxdb->setText(QString::fromStdString(sweep::number_text::FormatGeneral(range.MaxDb, separator_)));
  btnSave->setEnabled(false);
  SetStatusText(0, "");
  SetStatusText(1, session_.Link().PortName());
  const QString folder = storage::MeasurementDialogFolder(session_.MeasurementFolder());
  SaveDialog1->setDirectory(folder);
  OpenDialog1->setDirectory(folder);
  session_.OpenPortAndApplyRange();
}

// Shut-down: the settings are written, then the port is closed, also when the write fails.
void TForm1::ShutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  RunHandler([this] { session_.WriteSettingsAndClosePort(edJmeno->text().toStdString(), separator_); });
}

void TForm1::SetStatusText(int panel, const std::string& text) {
  const QString whole = QString::fromStdString(text);
  if (panel == 0) {
    statusPanel0_->setText(whole);
    return;
  }
  // A port name wider than its panel keeps its end, where device names differ ("…ttyUSB0"); the whole name is the
  // panel's tooltip.
  statusPanel1_->setText(
      statusPanel1_->fontMetrics().elidedText(whole, Qt::ElideLeft, statusPanel1_->contentsRect().width()));
  statusPanel1_->setToolTip(whole);
}

void TForm1::EnableButtons(bool on) {
  for (QPushButton* button : {btnLoad, btnSave, btnPrint}) button->setEnabled(on);
  for (QAction* item : {Load1, Save1, Print1}) item->setEnabled(on);
}

// Shown at the next screen frame, with the chart: the texts of every point between two frames would be seen by no one.
void TForm1::ShowPointValues(const std::string& freqText, const std::string& levelText) {
  pendingPointValues_ = {QString::fromStdString(freqText), QString::fromStdString(levelText)};
}

void TForm1::PaintFrame() {
  if (pendingPointValues_) {
    edFreq->setText(pendingPointValues_->first);
    edAdc->setText(pendingPointValues_->second);
    pendingPointValues_.reset();
  }
  if (chartChanged_) Chart1->Refresh();
  chartChanged_ = false;
  // Paints at once everything invalid, as a repaint of the whole window would show it, but without redrawing
  // and sending to the display the parts that did not change.
  QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
  frameClock_.start();
}

sweep::MessageResult TForm1::ShowMessageBox(const std::string& text, const std::string& caption,
                                            sweep::MessageStyle style, const std::string& detail) {
  // What the box is about is on the screen behind it.
  PaintFrame();
  const QMessageBox::Icon icon = style == sweep::MessageStyle::Error     ? QMessageBox::Critical
                                 : style == sweep::MessageStyle::Warning ? QMessageBox::Warning
                                                                         : QMessageBox::Question;
  const auto buttons = style == sweep::MessageStyle::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  QWidget* const owner = isVisible() ? static_cast<QWidget*>(this) : QApplication::activeWindow();
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons, owner);
  box.setObjectName("MessageBox");
  // The detail is seen without a further click, and can be selected and copied (the command it names, the paths).
  // A line of the detail is wrapped only beyond 480 pixels: the box is otherwise as narrow as its short message
  // ("Time out"), and a frequency or a path would break over several lines.
  if (!detail.empty()) {
    box.setInformativeText(QString::fromStdString(detail).trimmed());
    for (QLabel* label : box.findChildren<QLabel*>()) {
      if (label->text() != box.informativeText()) continue;
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      // A character more than the widest line: the label's layout needs a little beside the glyphs.
      int widest = 0;
      for (const QString& line : box.informativeText().split('\n'))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
      label->setMinimumWidth(std::min(widest + label->fontMetrics().averageCharWidth(), 480));
    }
  }
  box.setWindowModality(Qt::ApplicationModal);
  const int answer = box.exec();
  if (style != sweep::MessageStyle::Question) return sweep::MessageResult::Ok;
  return answer == QMessageBox::Yes ? sweep::MessageResult::Yes : sweep::MessageResult::No;
}

void TForm1::ProcessPendingEvents() {
  QApplication::processEvents(QEventLoop::AllEvents);
  // The chart and the point fields are painted at the screen's pace, not at the wire's: a point costs its model
  // update, and a frame is painted once a screen frame has passed since the last.
  const qreal rate = screen()->refreshRate();
  const qint64 frameMs = rate >= 1 ? static_cast<qint64>(1000 / rate) : 16;
  if (!frameClock_.isValid() || frameClock_.elapsed() >= frameMs) PaintFrame();
}

void TForm1::RepaintNow() {
  PaintFrame();
  repaint();
}

std::optional<std::string> TForm1::ChooseFile(sweep::FileKind kind, const std::string& proposedName) {
  PaintFrame();
  if (kind == sweep::FileKind::Open) return RunFileDialog(*OpenDialog1, std::nullopt);
  return RunFileDialog(*SaveDialog1, QString::fromStdString(proposedName));
}

// During a run the chart follows at the next screen frame, and at once when a sweep is whole; otherwise at once, but
// for a point added, which only a load adds outside a run: a load's points are painted with its whole curve.
void TForm1::PointsChanged(sweep::PointsChange change) {
  chartChanged_ = true;
  if (change == sweep::PointsChange::CurveComplete ||
      (change == sweep::PointsChange::Cleared && !session_.RunInProgress()))
    PaintFrame();
}

void TForm1::RangeChanged() { Chart1->Refresh(); }

void TForm1::PrintChart() {
  PrinterFactory* printers = config_.printers;
  if (printers == nullptr) {
    if (!systemPrinters_) systemPrinters_ = std::make_unique<SystemPrinterFactory>();
    printers = systemPrinters_.get();
  }
  ui::PrintChart(*Chart1, *printers);
}

QLineEdit* TForm1::Field(sweep::EditField field) const {
  switch (field) {
    case sweep::EditField::edJmeno: return edJmeno;
    case sweep::EditField::edFmin: return edFmin;
    case sweep::EditField::edFmax: return edFmax;
    case sweep::EditField::edFstep: return edFstep;
    case sweep::EditField::edMindb: return edMindb;
    case sweep::EditField::edMaxdb: return edMaxdb;
  }
  return edJmeno;
}

std::string TForm1::FieldText(sweep::EditField field) const { return Field(field)->text().toStdString(); }

void TForm1::SetFieldText(sweep::EditField field, const std::string& text) {
  Field(field)->setText(QString::fromStdString(text));
}

void TForm1::WriteFile(const std::function<void(const storage::safe_write::KeepGoing&)>& write) {
  if (writing_) return;
  writing_ = true;
  const QString statusBefore = statusPanel0_->text();
  const auto keepGoing = [this] {
    if (statusPanel0_->text().isEmpty()) SetStatusText(0, "Saving");
    ProcessPendingEvents();
    return !quitPending_;
  };
  try {
    write(keepGoing);
  } catch (const std::exception& error) {
    writing_ = false;
    SetStatusText(0, statusBefore.toStdString());
    // A box would hold up the end the user or the system asked for: the reason goes to standard error instead.
    if (!quitPending_) throw;
    std::fprintf(stderr, "%s\n", error.what());
  }
  writing_ = false;
  SetStatusText(0, statusBefore.toStdString());
  if (quitPending_) close();
}

void TForm1::btnRunClick() {
  if (writing_) return;
  // A close asked for during the run takes effect once it has ended, however it ends; an error that ended it is
  // shown first, while the window is still there, and the window closes when the box is dismissed.
  try {
    session_.Start();
    PaintFrame();
  } catch (const std::exception& error) {
    PaintFrame();
    if (!quitPending_ || session_.RunInProgress()) throw;
    ShowErrorDisplay(error);
  }
  if (quitPending_ && !session_.RunInProgress()) close();
}

void TForm1::btnStopClick() {
  session_.Stop();
  // Stop empties the status panel; a close still waits for the run to end.
  if (quitPending_ && session_.RunInProgress()) ShowClosing();
  PaintFrame();
}

void TForm1::btnSaveClick() {
  WriteFile([this](const storage::safe_write::KeepGoing& keepGoing) { session_.Save(keepGoing); });
}

void TForm1::Quit1Click() { close(); }

void TForm1::COM11Click() { session_.ChoosePort("COM1"); }

void TForm1::COM21Click() { session_.ChoosePort("COM2"); }

void TForm1::PortItemClick(const std::string& portName) { session_.ChoosePort(portName); }

void TForm1::OtherDevice1Click() {
  const std::string inUse = session_.Link().PortName();
  QInputDialog dialog(this);
  dialog.setObjectName("OtherDeviceDialog");
  dialog.setWindowTitle("Other device");
  dialog.setLabelText("Serial device of the instrument, such as /dev/ttyUSB0:");
  // The port in use is offered when it is a path, to be edited; COM1 and COM2 have their own items.
  dialog.setTextValue(QString::fromStdString(config_.portDevices.contains(inUse) ? "/dev/" : inUse));
  dialog.resize(std::max(dialog.sizeHint().width(), 480), dialog.sizeHint().height());
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string device = dialog.textValue().trimmed().toStdString();
  if (!device.empty()) session_.ChoosePort(device);
}

void TForm1::Rescan1Click() {
  ListPorts();
  // Opened again from the event loop, once the click that closed it is done.
  QTimer::singleShot(0, this, [this] { MainMenu1->setActiveAction(Options1->menuAction()); });
}

void TForm1::ListPorts() {
  for (QAction* item : portItems_) {
    portGroup_->removeAction(item);
    Options1->removeAction(item);
    item->deleteLater();
  }
  portItems_.clear();
  const std::string inUse = session_.Link().PortName();
  for (const instrument::PortMenuEntry& entry :
       instrument::PortMenuEntries(config_.serialPorts(), config_.portDevices, inUse)) {
    // A "&" in a device's description would mark a shortcut letter.
    auto* item = new QAction(QString::fromStdString(entry.label).replace('&', "&&"), Options1);
    item->setObjectName("PortItem1");
    item->setData(QString::fromStdString(entry.portName));
    item->setCheckable(true);
    portGroup_->addAction(item);
    Options1->insertAction(portsEnd_, item);
    connect(item, &QAction::triggered, this,
            [this, portName = entry.portName] { RunHandler([&] { PortItemClick(portName); }); });
    portItems_.push_back(item);
  }
  COM11->setChecked(inUse == "COM1");
  COM21->setChecked(inUse == "COM2");
  for (QAction* item : portItems_) item->setChecked(item->data().toString().toStdString() == inUse);
}

void TForm1::OpenSerialPort() { session_.OpenSerialPort(); }

void TForm1::edJmenoChange() {
  session_.SetTitleFromName(edJmeno->text().toStdString());
  Chart1->Refresh();
}

void TForm1::btnLoadClick() {
  if (!writing_) session_.Load();
}

void TForm1::btnPrintClick() {
  if (!writing_) PrintChart();
}

void TForm1::About1Click() {
  if (aboutForm_) aboutForm_->exec();
}

void TForm1::NastavMeritka() { session_.ApplyRange(); }

void TForm1::btnResetClick() { session_.Reset(); }

void TForm1::CloseOnRequest() {
  session_.EndAfterThisPoint();
  endingAfterPoint_ = true;
  close();
}

void TForm1::LoadFileAtStartUp(const std::string& path) {
  RunHandler([&] { session_.LoadFile(path); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A write that waits for its reader ends at once, and the window with it.
  if (writing_) {
    quitPending_ = true;
    event->ignore();
    return;
  }
  // During a run the close stops it: the sweep in progress goes on to its last point (or ends after this one when a
  // point of it timed out, or when the close came from outside), and the window stays and keeps working until then.
  if (session_.RunInProgress()) {
    if (session_.State().Running) session_.Stop();
    quitPending_ = true;
    ShowClosing();
    event->ignore();
    return;
  }
  event->accept();
}

void TForm1::ShowClosing() {
  SetStatusText(0, endingAfterPoint_ ? "Closing after this point" : "Closing after this sweep");
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) separator_ = storage::SystemDecimalSeparator();
  QMainWindow::changeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Only a move of the focus to another control leaves the field; a box or menu taking it does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      RunHandler([this] { NastavMeritka(); });
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace ui
