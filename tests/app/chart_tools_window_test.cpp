// The chart's alignment tools in the real window, offscreen: each context menu command, the readout, zoom by
// dragging, and what they draw and write.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "modal_answerer.h"
#include "pdf_summary.h"
#include "chart/chart_tools.h"
#include "simulator_process.h"
#include "stalled_fifo.h"
#include "storage/measurement_format.h"
#include "temp_folder.h"
#include "ui/chart_overlay.h"
#include "ui/chart_menu.h"
#include "ui/chart_view.h"
#include "analysis/figure_text.h"
#include "analysis/filter_figures.h"
#include "chart_window.h"
#include "filter_responses.h"

using namespace test_support;
using storage::measurement_format::MeasuredPoint;

class ChartToolsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void MarkersSitOnTheCurveAndTheBoxListsThemWithTheirDifference();
  void MarkersFollowTheRunningSweep();
  void FilterAnalysisShowsTheFiguresAndMarksTheCrossings();
  void ReferenceAndDifferenceChangeTheScreenButNotSavePrintOrSettings();
  void ExportCsvAndSavePictureWriteTheCurveAndTheChartAsShown();
  void TheReadoutFollowsTheCursorUntilItIsSwitchedOff();
  void DraggingAcrossThePlotZoomsAndUndoZoomPutsTheRangeBack();
  void AZoomDuringARunIsTheSpanOfTheNextSweep();
  void AStalledExportEndsWithAMessageAndTheWindowAnswersMeanwhile();
  void ATimedOutPointIsMissingFromTheFigures();
  void OutsideTheReferenceThereIsNoReference();
  void TheBoxReadsRippleCoarseStepsAndNotches();
  void QuitOrAnEndSignalDuringAStalledWriteEndsItAndTheWindow();
};

void ChartToolsWindowTest::MarkersSitOnTheCurveAndTheBoxListsThemWithTheirDifference() {
  ChartWindow w;
  // On an empty chart a marker goes on the sweep's step (10.6 MHz in steps of 0.01) and waits for a level.
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7012, 0)));
  QCOMPARE(w.Overlay().MarkerLines(), QStringList{"1  10.700000 MHz     --- dB"});
  w.Load(Triangle(0));
  QCOMPARE(w.Overlay().MarkerLines(), QStringList{"1  10.700000 MHz     0.0 dB"});
  QVERIFY(w.Choose("RemoveMarkers1"));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7012, -20)));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7196, -20)));
  QCOMPARE(w.Overlay().MarkerLines(), (QStringList{"1  10.700000 MHz     0.0 dB", "2  10.720000 MHz    -4.0 dB",
                                                   "\u03942-1        20.000 kHz    -4.0 dB"}));
  const QImage shown = w.Shown();
  QVERIFY(ShowsNear(shown, w.Pixel(10.7, 0) - QPoint(0, 5), kMarkerRed));
  QVERIFY(ShowsNear(shown, w.Pixel(10.72, -4) - QPoint(0, 5), kMarkerRed));
  for (double mhz : {10.61, 10.65}) QVERIFY(w.Choose("AddMarker1", w.Pixel(mhz, 0)));
  QVERIFY(!w.Choose("AddMarker1", w.Pixel(10.75, 0)));  // four at most
  QCOMPARE(w.form->Session().Tools().Markers().size(), std::size_t{4});

  QVERIFY(w.Choose("RemoveMarkers1"));
  QVERIFY(w.Overlay().MarkerLines().isEmpty());
  QVERIFY(!Shows(w.Shown(), kMarkerRed));
  QVERIFY(!w.Choose("RemoveMarkers1"));
  QVERIFY(w.NoNewBoxes());
}

// A marker keeps its frequency and takes the level measured there as soon as the sweep has measured it.
void ChartToolsWindowTest::MarkersFollowTheRunningSweep() {
  SimulatorProcess sim({"--model", "bandpass"});
  ChartWindow w(sim.DevicePath(), "fmin=10.6\nfmax=10.8\nfreqstep=0.001\nmindb=-90\nmaxdb=20\n");
  w.Load(Triangle(0));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7, 0)));
  QCOMPARE(w.form->Session().Tools().Markers().at(0).reading.db, 0.0);
  // 202 points a sweep; 10.7 MHz is point 100.
  std::optional<double> beforeItsPoint, marked, measured;
  w.RunUntil([&] {
    const auto& points = w.form->Session().Chart().Points();
    if (!points.empty() && points.size() <= 100) beforeItsPoint = w.form->Session().Tools().Markers().at(0).reading.db;
    if (points.size() <= 101 || points.size() >= 190) return false;
    marked = w.form->Session().Tools().Markers().at(0).reading.db;
    measured = points[*chart::NearestPoint(points, 10.7)].Y;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QCOMPARE(beforeItsPoint, std::optional(0.0));  // the loaded level, until the sweep gets there
  QVERIFY(marked && measured);
  QCOMPARE(*marked, *measured);
  QVERIFY(*marked != 0.0);
}

void ChartToolsWindowTest::FilterAnalysisShowsTheFiguresAndMarksTheCrossings() {
  ChartWindow w;
  w.Load(Triangle(0));
  QVERIFY(w.Overlay().AnalysisLines().isEmpty());
  QVERIFY(w.Choose("FilterAnalysis1"));
  // A triangle 2 dB down per 10 kHz step, read as whole dB: the -3 dB edges lie between the points at -2 and -4 dB,
  // and the step is coarse for a band two steps wide; the box says how far each figure can be trusted.
  // clang-format off
  QCOMPARE(w.Overlay().AnalysisLines(), (QStringList{
               "Filter analysis: band-pass",
               "peak          10.700000 MHz \u00b10.010000",
               "peak level           0.0 dB \u00b11.5",
               "-3 dB low     10.690000 MHz \u00b10.010000",
               "-3 dB high    10.710000 MHz \u00b10.010000",
               "-3 dB BW         20.000 kHz \u00b120.000  coarse step",
               "-3 dB centre  10.699995 MHz \u00b10.010001",
               "-6 dB BW         52.500 kHz \u00b117.500  coarse step",
               "-6 dB centre  10.699968 MHz \u00b10.008751",
               "-20 dB BW       not reached",
               "-60 dB BW       not reached",
               "Q                    535.00 \u00b1inf  coarse step",
               "shape 60/6      not reached",
               "ripple               0.0 dB \u00b14.5  coarse step",
               "step          coarse: 2.000 kHz resolves"}));
  // clang-format on
  const QImage shown = w.Shown();
  QVERIFY(ShowsNear(shown, w.Pixel(10.69, -3), kCrossingOrange));
  QVERIFY(ShowsNear(shown, w.Pixel(10.71, -3), kCrossingOrange));
  // The flags are drawn in the palette's link colour.
  QVERIFY(Shows(shown, ui::ChartOverlay::FlagColour(w.Chart().palette())));

  // A new load refreshes the figures.
  w.Load(Triangle(-10));
  QCOMPARE(w.Overlay().AnalysisLines()[2].left(24), QString("peak level         -10.0"));
  QVERIFY(w.Choose("FilterAnalysis1"));
  QVERIFY(w.Overlay().AnalysisLines().isEmpty());
  QVERIFY(!Shows(w.Shown(), kCrossingOrange));
}

void ChartToolsWindowTest::ReferenceAndDifferenceChangeTheScreenButNotSavePrintOrSettings() {
  // Paper as a chart drawn for a page of 800 x 500.
  const auto paper = [](ui::ChartView& chart) {
    QImage image(800, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    chart.DrawScaled(painter, image.rect(), image.size());
    return image;
  };
  std::string settingsWithoutTools;
  QImage plainPaper;
  {
    ChartWindow plain;
    plain.Load(Triangle(10));
    plainPaper = paper(plain.Chart());
    plain.Close();
    settingsWithoutTools = ReadWholeFile(plain.SettingsPath());
    settingsWithoutTools.replace(settingsWithoutTools.find(plain.folder.Path().string()),
                                 plain.folder.Path().string().size(), "FOLDER");
  }
  ChartWindow w;
  QVERIFY(!w.Choose("KeepReference1"));  // nothing on the chart yet
  QVERIFY(!w.Choose("ClearReference1"));
  QVERIFY(!w.Choose("ShowDifference1"));
  w.Load(Triangle(0));
  QVERIFY(w.Choose("KeepReference1"));
  w.Load(Triangle(10));
  QVERIFY(ShowsNear(w.Shown(), w.Pixel(10.7, 0), kReferenceGrey, 1));
  QVERIFY(ShowsNear(w.Shown(), w.Pixel(10.7, 10), kGreen, 1));

  QCOMPARE(w.Text("edMindb"), QString("-40"));
  QVERIFY(w.Choose("ShowDifference1"));
  // The level axis fits the difference (+10 dB all along) in a tidy span, and the dB fields say so.
  QCOMPARE(w.Text("edMindb"), QString("-20"));
  QCOMPARE(w.Text("edMaxdb"), QString("20"));
  QCOMPARE(w.form->Session().Chart().LeftAxis().Maximum(), 20.0);
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7, 10)));
  QVERIFY(w.Choose("FilterAnalysis1"));
  // Relative to the reference the curve is the flat line at +10 dB, and the grey reference its zero line.
  const QImage relative = w.Shown();
  QVERIFY(ShowsNear(relative, w.Pixel(10.62, 10), kGreen, 1));
  QVERIFY(ShowsNear(relative, w.Pixel(10.62, 0), kReferenceGrey, 1));
  QCOMPARE(w.Overlay().MarkerLines(), (QStringList{"relative to reference", "1  10.700000 MHz    10.0 dB"}));
  QVERIFY(w.Overlay().AnalysisLines()[0].endsWith(", relative to reference"));
  w.Mouse(QEvent::MouseMove, w.Pixel(10.62, -5));
  QCOMPARE(w.Overlay().ReadoutLines(), QStringList{"10.620000 MHz  10.0 dB rel."});

  // Paper shows what the screen shows; with every tool off again, exactly what it showed before.
  QVERIFY(paper(w.Chart()) != plainPaper);
  QVERIFY(w.Choose("ShowDifference1"));
  QCOMPARE(w.Text("edMindb"), QString("-40"));  // the user's scale comes back
  QCOMPARE(w.Text("edMaxdb"), QString("20"));
  QVERIFY(w.Choose("RemoveMarkers1"));
  QVERIFY(w.Choose("FilterAnalysis1"));
  QVERIFY(w.Choose("ClearReference1"));
  QCOMPARE(paper(w.Chart()), plainPaper);

  // Save writes the measured levels whatever is shown.
  const auto save = [&](const char* name) {
    w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File(name)));
    w.Find<QPushButton>("btnSave")->click();
    return ReadWholeFile(w.folder.File(name));
  };
  const std::string plain = save("plain.dbf");
  QVERIFY(w.Choose("KeepReference1"));
  QVERIFY(w.Choose("ShowDifference1"));
  QCOMPARE(save("relative.dbf"), plain);

  QVERIFY(w.Choose("ClearReference1"));
  QVERIFY(!w.Find<QAction>("ShowDifference1")->isChecked());
  QVERIFY(!ShowsNear(w.Shown(), w.Pixel(10.7, 0), kReferenceGrey, 1));
  QVERIFY(!ShowsNear(w.Shown(), w.Pixel(10.62, -16), kReferenceGrey, 1));
  w.Close();
  std::string settings = ReadWholeFile(w.SettingsPath());
  settings.replace(settings.find(w.folder.Path().string()), w.folder.Path().string().size(), "FOLDER");
  QVERIFY2(settings == settingsWithoutTools, (settings + "\n---\n" + settingsWithoutTools).c_str());
}

void ChartToolsWindowTest::ExportCsvAndSavePictureWriteTheCurveAndTheChartAsShown() {
  ChartWindow w;
  w.Load(std::vector<MeasuredPoint>{{10600, -40}, {10700, -6}, {10800, -41}});
  QVERIFY(w.Choose("KeepReference1"));
  QStringList dialogFolders;
  w.answerer.WhenShown([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) dialogFolders << dialog->directory().absolutePath();
  });
  w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("curve.csv")));
  QVERIFY(w.Choose("ExportCsv1"));
  QCOMPARE(ReadWholeFile(w.folder.File("curve.csv")),
           std::string("sweep,frequency_mhz,level_db,reference_db\n1,10.600,-40.000,-40.000\n"
                       "1,10.700,-6.000,-6.000\n1,10.800,-41.000,-41.000\n"));

  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7, -6)));
  w.Mouse(QEvent::MouseMove, w.Pixel(10.65, -30));  // a readout is up, but belongs to the cursor only
  QVERIFY(!w.Overlay().ReadoutLines().isEmpty());
  w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("chart.png")));
  QVERIFY(w.Choose("SavePicture1"));
  QImage picture;
  QVERIFY(picture.load(QString::fromStdString(w.folder.File("chart.png"))));
  QCOMPARE(picture.size(), w.Chart().size() * w.Chart().devicePixelRatio());
  QVERIFY(Shows(picture, kGreen));
  QVERIFY(Shows(picture, kReferenceGrey));
  QVERIFY(ShowsNear(picture, w.Pixel(10.7, -6) - QPoint(0, 5), kMarkerRed));
  const QPoint inReadout = w.Pixel(10.65, -30) + QPoint(20, 20);
  QVERIFY(picture.pixelColor(inReadout) != w.Shown().pixelColor(inReadout));

  w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("chart.pdf")));
  QVERIFY(w.Choose("SavePicture1"));
  QCOMPARE(SummarisePdf(QByteArray::fromStdString(ReadWholeFile(w.folder.File("chart.pdf")))).pages, 1);
  // Each dialog opened in the measurement folder.
  const QString measurementFolder = QDir(QString::fromStdString(w.folder.Path().string())).absolutePath();
  QCOMPARE(dialogFolders, QStringList(3, measurementFolder));
  QVERIFY(w.NoNewBoxes());
}

void ChartToolsWindowTest::TheReadoutFollowsTheCursorUntilItIsSwitchedOff() {
  ChartWindow w;
  w.Load(Triangle(0));
  QVERIFY(w.Find<QAction>("Readout1")->isChecked());  // on from the start
  w.Mouse(QEvent::MouseMove, w.Pixel(10.7013, -30));
  QCOMPARE(w.Overlay().ReadoutLines(), QStringList{"10.700000 MHz  0.0 dB"});
  const QImage near = w.Shown();
  w.Mouse(QEvent::MouseMove, w.Pixel(10.7196, -30));
  QCOMPARE(w.Overlay().ReadoutLines(), QStringList{"10.720000 MHz  -4.0 dB"});
  QVERIFY(w.Shown() != near);  // the box moved with the cursor

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&w.Chart(), &leave);
  QVERIFY(w.Overlay().ReadoutLines().isEmpty());
  QVERIFY(w.Choose("Readout1"));
  w.Mouse(QEvent::MouseMove, w.Pixel(10.7, -30));
  QVERIFY(w.Overlay().ReadoutLines().isEmpty());
}

void ChartToolsWindowTest::DraggingAcrossThePlotZoomsAndUndoZoomPutsTheRangeBack() {
  ChartWindow w;
  QVERIFY(!w.Choose("UndoZoom1"));
  const QPoint start = w.Pixel(10.75, -20);
  w.Drag(start, start - QPoint(10, 0));  // a click, not a drag
  QCOMPARE(w.Text("edFmin"), QString("10.6"));

  w.Drag(start, w.Pixel(10.65, -10));  // from right to left
  const QString fmin = w.Text("edFmin"), fmax = w.Text("edFmax");
  QVERIFY2(std::abs(fmin.toDouble() - 10.65) < 0.0015 && std::abs(fmax.toDouble() - 10.75) < 0.0015,
           qPrintable(fmin + " " + fmax));
  QCOMPARE(std::round(fmin.toDouble() * 1000) / 1000, fmin.toDouble());  // whole kHz
  QCOMPARE(w.form->Session().Range().Fmin, fmin.toDouble());
  QCOMPARE(w.form->Session().Chart().BottomAxis().Minimum(), fmin.toDouble());
  QCOMPARE(w.form->Session().Chart().BottomAxis().Maximum(), fmax.toDouble());

  w.Drag(w.Pixel(10.66, -10), w.Pixel(10.70, -10));
  QVERIFY(w.Choose("UndoZoom1"));
  QCOMPARE(w.Text("edFmin"), fmin);
  QCOMPARE(w.Text("edFmax"), fmax);
  QVERIFY(w.Choose("UndoZoom1"));
  QCOMPARE(w.Text("edFmin"), QString("10.6"));
  QCOMPARE(w.Text("edFmax"), QString("10.8"));
  QCOMPARE(w.form->Session().Range().Fmax, 10.8);
  QVERIFY(!w.Choose("UndoZoom1"));
  QVERIFY(w.NoNewBoxes());
}

// A zoom during a run leaves the sweep in progress whole, on its own range, down to the file it saves; the next sweep
// has the zoomed range.
void ChartToolsWindowTest::AZoomDuringARunIsTheSpanOfTheNextSweep() {
  SimulatorProcess sim({"--model", "bandpass"});
  ChartWindow w(sim.DevicePath(), "fmin=10.6\nfmax=10.8\nfreqstep=0.001\nmindb=-90\nmaxdb=20\n");
  bool zoomed = false, fieldsZoomed = false, rangeKept = false;
  w.RunUntil([&] {
    if (zoomed || w.form->Session().Chart().Points().size() < 20) return false;
    w.Drag(w.Pixel(10.65, -10), w.Pixel(10.75, -10));
    zoomed = true;
    // The fields show the zoom at once; the sweep in progress keeps its range and the chart its axes.
    const double fmin = w.Text("edFmin").toDouble(), fmax = w.Text("edFmax").toDouble();
    fieldsZoomed = std::abs(fmin - 10.65) < 0.0015 && std::abs(fmax - 10.75) < 0.0015;
    rangeKept = w.form->Session().Range().Fmin == 10.6 && w.form->Session().Range().Fmax == 10.8 &&
                w.form->Session().Chart().BottomAxis().Maximum() == 10.8;
    w.Find<QPushButton>("btnStop")->click();  // the sweep goes on to its last point
    return true;
  });
  QVERIFY(zoomed && fieldsZoomed && rangeKept);
  const auto& points = w.form->Session().Chart().Points();
  QCOMPARE(points.size(), std::size_t{202});
  QCOMPARE(points.front().X, 10.6);
  QCOMPARE(points.back().X, 10.8);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) QVERIFY(std::abs(points[i].X - points[i - 1].X - 0.001) < 1e-9);

  const std::string saved = w.folder.File("zoomed-run.dbf");
  w.answerer.AnswerFileDialog(QString::fromStdString(saved));
  w.Find<QPushButton>("btnSave")->click();
  const auto file = storage::measurement_format::ReadMeasurement(ReadBytes(saved));
  QCOMPARE(file.recordCount, 203);  // 202 records; the count names one more
  for (std::size_t i = 0; i < 201; ++i) QCOMPARE(file.points[i].khz, static_cast<std::int32_t>(10600 + i));
  QCOMPARE(file.points[201].khz, 10800);

  // The run has ended: the zoom is the range now, and the next sweep's.
  const double fmin = w.Text("edFmin").toDouble(), fmax = w.Text("edFmax").toDouble();
  QCOMPARE(w.form->Session().Range().Fmin, fmin);
  QCOMPARE(w.form->Session().Chart().BottomAxis().Maximum(), fmax);
  double lowest = 0, highest = 0;
  w.RunUntil([&] {
    const auto& next = w.form->Session().Chart().Points();
    if (next.size() < 10) return false;
    lowest = next.front().X;
    highest = next.back().X;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QCOMPARE(lowest, fmin);
  QVERIFY(highest <= fmax);
  QVERIFY(w.NoNewBoxes());
}

// A reader that takes nothing holds the export for the stall limit, not for ever, and the window answers meanwhile.
void ChartToolsWindowTest::AStalledExportEndsWithAMessageAndTheWindowAnswersMeanwhile() {
  ChartWindow w;
  w.Load(Triangle(0));
  StalledFifo fifo(w.folder.File("stalled.csv"));
  w.answerer.AnswerFileDialog(QString::fromStdString(fifo.Path()));
  QString statusWhileWaiting;
  bool stopTaken = false;
  QTimer::singleShot(1500, [&] {
    statusWhileWaiting = w.Status(0);
    w.Find<QPushButton>("btnStop")->click();
    stopTaken = w.Status(0).isEmpty();
    w.Find<QLineEdit>("edJmeno")->setText("still answering");
  });
  QElapsedTimer clock;
  clock.start();
  QVERIFY(w.Choose("ExportCsv1"));
  const qint64 waited = clock.elapsed();
  QVERIFY2(waited >= 9000 && waited < 15000, QByteArray::number(waited));
  QCOMPARE(statusWhileWaiting, QString("Saving"));
  QVERIFY(stopTaken);
  QCOMPARE(QString::fromStdString(w.form->Session().Chart().TitleLine0()).trimmed(), QString("still answering"));
  QCOMPARE(w.answerer.Texts().last(), "Can't save '" + QString::fromStdString(fifo.Path()) +
                                          "': the reader stopped taking data (nothing taken for 10 s)");
  QCOMPARE(w.Status(0), QString());
}

// Quit, and SIGTERM or SIGHUP (CloseOnRequest is what they call), end a write that waits for its reader at once; the
// window closes without a box and writes its settings.
void ChartToolsWindowTest::QuitOrAnEndSignalDuringAStalledWriteEndsItAndTheWindow() {
  for (const bool bySignal : {false, true}) {
    ChartWindow w;
    w.Load(Triangle(0));
    w.Find<QLineEdit>("edJmeno")->setText(bySignal ? "ended by a signal" : "ended by Quit");
    StalledFifo fifo(w.folder.File("stalled.png"));
    w.answerer.AnswerFileDialog(QString::fromStdString(fifo.Path()));
    QTimer::singleShot(500, [&] {
      if (bySignal) w.form->CloseOnRequest();
      else w.Find<QAction>("Quit1")->trigger();
    });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(w.Choose("SavePicture1"));
    QVERIFY2(clock.elapsed() < 5000, QByteArray::number(clock.elapsed()));
    QVERIFY(!w.form->isVisible());
    // The one box is the dialog's question whether to replace the existing name; no error holds up the end.
    QCOMPARE(w.answerer.Boxes().size(), w.boxesAtStart + 1);
    QVERIFY(w.answerer.Texts().last().contains("already exists"));
    w.Close();
    QVERIFY(ReadWholeFile(w.SettingsPath()).find(bySignal ? "title=ended by a signal" : "title=ended by Quit") !=
            std::string::npos);
  }
}

// One lost reply: the figures are those of the same sweep without that point, and the box says a point is missing.
void ChartToolsWindowTest::ATimedOutPointIsMissingFromTheFigures() {
  SimulatorProcess sim({"--model", "bandpass", "--fault", "drop", "--fault-after", "250"});
  ChartWindow w(sim.DevicePath(), "fmin=10.5\nfmax=10.9\nfreqstep=0.002\nmindb=-90\nmaxdb=20\n");
  auto& form = w.Reopen<SweepWatchingForm>();
  QVERIFY(w.Choose("FilterAnalysis1"));
  std::optional<analysis::FilterFigures> shown;
  std::vector<analysis::Point> whole;
  QStringList lines;
  // 202 points a sweep: the reply to point 48 of the second sweep (10.596 MHz) is lost; the figures of that sweep
  // are read while the third is drawn.
  w.RunUntil([&] {
    if (form.wholeCurves.size() < 2 || form.Session().Chart().Points().empty()) return false;
    shown = form.Session().Tools().Figures();
    whole = form.Session().Tools().WholeCurveOrPoints();
    lines = w.Overlay().AnalysisLines();
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QVERIFY(shown);
  QCOMPARE(shown->missingPoints, 1);
  QVERIFY(lines.contains("missing       1 point missing"));
  QCOMPARE(w.answerer.Texts().count("Time out"), 1);
  const auto missing = std::find_if(whole.begin(), whole.end(), [](const auto& point) { return point.missing; });
  QVERIFY(missing != whole.end());
  QCOMPARE(missing->mhz, 10.596);
  QCOMPARE(form.wholeCurves[1][48].Y, -107.909);  // the chart keeps the stand-in level where it drew it
  std::vector<analysis::Point> without = whole;
  without.erase(without.begin() + (missing - whole.begin()));
  std::vector<std::string> expected = analysis::FigureLines(analysis::AnalyseResponse(without, analysis::kLiveLevels));
  std::vector<std::string> got = analysis::FigureLines(*shown);
  const auto notCount = [](const std::string& line) { return line.rfind("missing_points=", 0) != 0; };
  std::erase_if(expected, [&](const std::string& line) { return !notCount(line); });
  std::erase_if(got, [&](const std::string& line) { return !notCount(line); });
  QVERIFY(got == expected);
}

// A reference kept over 10.65 to 10.75 MHz says nothing of 10.6: no difference is drawn there, the readout and a
// marker say so, the figures use the overlap, and the CSV leaves the reference's cell empty there.
void ChartToolsWindowTest::OutsideTheReferenceThereIsNoReference() {
  ChartWindow w;
  std::vector<MeasuredPoint> narrow;
  for (const MeasuredPoint& point : Triangle(0))
    if (point.khz >= 10650 && point.khz <= 10750) narrow.push_back(point);
  w.Load(narrow);
  QVERIFY(w.Choose("KeepReference1"));
  w.Load(Triangle(10));
  QVERIFY(w.Choose("ShowDifference1"));
  QVERIFY(w.Choose("FilterAnalysis1"));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.62, 0)));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.70, 0)));
  QCOMPARE(w.Overlay().MarkerLines().mid(1, 2),
           (QStringList{"1  10.620000 MHz  no reference", "2  10.700000 MHz    10.0 dB"}));
  w.Mouse(QEvent::MouseMove, w.Pixel(10.61, 0));
  QCOMPARE(w.Overlay().ReadoutLines(), QStringList{"10.610000 MHz  no reference"});
  w.Mouse(QEvent::MouseMove, w.Pixel(10.69, 0));
  QCOMPARE(w.Overlay().ReadoutLines(), QStringList{"10.690000 MHz  10.0 dB rel."});
  QVERIFY2(w.Overlay().AnalysisLines().filter(QRegularExpression("^reference +overlap only$")).size() == 1,
           qPrintable(w.Overlay().AnalysisLines().join("\n")));
  // The flat +10 dB line is drawn over the reference's span only.
  const QImage shown = w.Shown();
  QVERIFY(ShowsNear(shown, w.Pixel(10.70, 10), kGreen, 1));
  QVERIFY(!ShowsNear(shown, w.Pixel(10.62, 10), kGreen, 2));

  w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File("span.csv")));
  QVERIFY(w.Choose("ExportCsv1"));
  const std::string csv = ReadWholeFile(w.folder.File("span.csv"));
  QVERIFY(csv.find("\n1,10.600,-10.000,\n") != std::string::npos);
  QVERIFY(csv.find("\n1,10.700,10.000,0.000\n") != std::string::npos);
}

// Curves from known responses, loaded as files: the box names a ripple, flags a step too coarse for the filter and
// reads a notch as a band-stop.
void ChartToolsWindowTest::TheBoxReadsRippleCoarseStepsAndNotches() {
  ChartWindow w(std::string("/dev/null"), "fmin=10.4\nfmax=11.0\nfreqstep=0.001\nmindb=-90\nmaxdb=20\n");
  QVERIFY(w.Choose("FilterAnalysis1"));
  const auto row = [&w](const QString& label) {
    for (const QString& line : w.Overlay().AnalysisLines())
      if (line.startsWith(label)) return line;
    return QString();
  };

  // A three-pole Chebyshev band-pass with 3 dB of ripple, 232 kHz wide, in 1 kHz steps.
  w.LoadCurve(SampleResponse(BandpassResponse(Prototype::Chebyshev, 3, 3.0, 10.7, 0.232, 0), 10.4, 11.0, 0.001,
                             test_support::Reading::WholeDb));
  QVERIFY(w.Overlay().AnalysisLines()[0].startsWith("Filter analysis: band-pass"));
  QVERIFY2(row("ripple").contains(QRegularExpression("ripple +[23]\\.0 dB")), qPrintable(row("ripple")));
  QVERIFY(row("-3 dB BW").contains(QRegularExpression(" 2[23][0-9]\\.[0-9]+ kHz")));
  QVERIFY(!row("-3 dB BW").contains("coarse step"));

  // A 15 kHz crystal filter in 10 kHz steps.
  w.LoadCurve(SampleResponse(BandpassResponse(Prototype::Butterworth, 4, 0, 10.7, 0.015, 0), 10.4, 11.0, 0.010,
                             test_support::Reading::WholeDb));
  QVERIFY2(row("-3 dB BW").endsWith("coarse step"), qPrintable(row("-3 dB BW")));
  QVERIFY(row("step").contains(QRegularExpression("^step +coarse: [0-9.]+ kHz resolves$")));

  // A notch 30 dB deep.
  w.LoadCurve(SampleResponse(BandstopResponse(Prototype::Butterworth, 2, 0, 10.7, 0.05, 0, -30), 10.4, 11.0, 0.001,
                             test_support::Reading::WholeDb));
  QVERIFY(w.Overlay().AnalysisLines()[0].startsWith("Filter analysis: band-stop"));
  QVERIFY2(row("notch ").contains("10.7"), qPrintable(row("notch ")));
  QVERIFY(row("notch depth").contains(QRegularExpression("notch depth +(29|30)\\.0 dB")));
}

int main(int argc, char** argv) { return RunWindowTest<ChartToolsWindowTest>(argc, argv); }

#include "chart_tools_window_test.moc"
