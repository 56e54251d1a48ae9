// The chart tools while sweeps run, as a person tunes a filter with the simulated instrument: markers and the readout
// at their frequencies, the faint trace, the average and the max hold, the keyboard, and paper.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "chart_window.h"
#include "pdf_printers.h"
#include "simulator_process.h"
#include "sweep/sweep_state.h"
#include "ui/print_chart.h"

using namespace test_support;

namespace {

// 10.5 to 10.9 MHz in 1 kHz steps: 402 points a sweep, around the simulator's 10.7 MHz filter.
const char* const kWideRange = "fmin=10.5\nfmax=10.9\nfreqstep=0.001\nmindb=-90\nmaxdb=20\n";

// Whether column x shows the faint trace: the curve's green laid thinly over the background, lighter than the curve
// itself (where its segments overlap in a pixel, a little darker than one layer).
bool ColumnShowsFaintGreen(const QImage& image, int x) {
  for (int y = 0; y < image.height(); ++y) {
    const QColor pixel = image.pixelColor(x, y);
    if (pixel.green() > pixel.red() + 10 && pixel.green() > pixel.blue() + 10 && pixel.red() > 60) return true;
  }
  return false;
}

}  // namespace

class ChartTuningWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void AMarkerPutDuringARunStaysAtItsFrequency();
  void TheFaintTraceShowsTheLastSweepAheadOfTheRunningOne();
  void AverageAndMaxHoldShowTheMeanAndTheMaximumOfTheSweeps();
  void DisplayChoicesChangeNoFileTableOrSetting();
  void PaperShowsTheDifferenceWithTheMarkersAndTheAnalysis();
  void TheMenuOpensFromTheKeyboardAndIsNamedForScreenReaders();
};

// A marker put at 10.800 MHz while the sweep is still below 10.7 sits at 10.800 MHz sweeps later, and the readout
// under the cursor at 10.850 MHz reads 10.850 MHz, not the end of the half-drawn sweep.
void ChartTuningWindowTest::AMarkerPutDuringARunStaysAtItsFrequency() {
  SimulatorProcess sim({"--model", "bandpass"});
  ChartWindow w(sim.DevicePath(), kWideRange);
  auto& form = w.Reopen<SweepWatchingForm>();
  std::optional<std::size_t> markedAt;
  QStringList readoutDuringRun;
  std::vector<double> markerMhz;
  w.RunUntil([&] {
    const auto& points = form.Session().Chart().Points();
    if (!markedAt) {
      if (form.wholeCurves.empty() || points.empty() || points.size() > 150) return false;
      if (!w.Choose("AddMarker1", w.Pixel(10.8003, -30))) return false;
      w.Mouse(QEvent::MouseMove, w.Pixel(10.8502, -30));
      readoutDuringRun = w.Overlay().ReadoutLines();
      markedAt = form.wholeCurves.size();
      return false;
    }
    if (!form.Session().Tools().Markers().empty()) markerMhz.push_back(form.Session().Tools().Markers()[0].mhz);
    if (form.wholeCurves.size() < *markedAt + 3) return false;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QVERIFY(markedAt);
  QCOMPARE(readoutDuringRun.size(), 1);
  QVERIFY2(readoutDuringRun[0].startsWith("10.850000 MHz"), qPrintable(readoutDuringRun[0]));
  QVERIFY(!markerMhz.empty());
  for (const double mhz : markerMhz) QCOMPARE(mhz, 10.8);
  const auto& marker = form.Session().Tools().Markers()[0];
  QCOMPARE(marker.reading.mhz, 10.8);
  QVERIFY(marker.reading.db);
  QVERIFY(w.Overlay().MarkerLines()[0].startsWith("1  10.800000 MHz"));
}

// While a sweep is drawn, the last whole sweep shows faintly where the sweep has not yet been.
void ChartTuningWindowTest::TheFaintTraceShowsTheLastSweepAheadOfTheRunningOne() {
  SimulatorProcess sim({"--model", "bandpass", "--baud", "38400"});
  ChartWindow w(sim.DevicePath(), kWideRange);
  auto& form = w.Reopen<SweepWatchingForm>();
  QImage during;
  double reached = 0;
  w.RunUntil([&] {
    const auto& points = form.Session().Chart().Points();
    if (form.wholeCurves.empty() || points.size() < 60 || points.size() > 200) return false;
    reached = points.back().X;
    during = w.Chart().grab().toImage();
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  QVERIFY(!during.isNull());
  // Ahead of the sweep, at the filter's top and its skirts; behind it, none.
  for (const double mhz : {reached + 0.02, 10.7, 10.8, 10.85})
    QVERIFY2(ColumnShowsFaintGreen(during, w.Pixel(mhz, 0).x()), qPrintable(QString::number(mhz)));
  for (const double mhz : {10.51, reached - 0.02}) QVERIFY(!ColumnShowsFaintGreen(during, w.Pixel(mhz, 0).x()));
  // Switched off, it is gone.
  QVERIFY(w.Choose("FaintTrace1"));
  QVERIFY(!w.form->Session().Tools().FaintTraceShown());
}

// Average of 4: the mean of the last four sweeps, point by point; max hold: the highest level of every sweep.
void ChartTuningWindowTest::AverageAndMaxHoldShowTheMeanAndTheMaximumOfTheSweeps() {
  SimulatorProcess sim({"--model", "bandpass", "--noise", "1"});
  ChartWindow w(sim.DevicePath(), "fmin=10.6\nfmax=10.8\nfreqstep=0.002\nmindb=-90\nmaxdb=20\n");
  auto& form = w.Reopen<SweepWatchingForm>();
  QVERIFY(w.Choose("DisplayAverage4"));
  w.RunUntil([&] {
    if (form.wholeCurves.size() < 5) return false;
    w.Find<QPushButton>("btnStop")->click();
    return true;
  });
  const auto& sweeps = form.wholeCurves;
  QVERIFY(sweeps.size() >= 5);
  const auto shown = form.Session().Tools().WholeCurveOrPoints();
  QCOMPARE(shown.size(), sweeps.back().size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    double sum = 0;
    for (std::size_t k = sweeps.size() - 4; k < sweeps.size(); ++k) sum += sweeps[k][i].Y;
    QVERIFY(std::abs(shown[i].db - sum / 4) < 1e-9);
  }
  QVERIFY(w.Overlay().MarkerLines().isEmpty());
  QVERIFY(w.Choose("FilterAnalysis1"));
  QVERIFY(w.Overlay().AnalysisLines()[0].endsWith(", avg 4"));

  QVERIFY(w.Choose("DisplayMaxHold1"));
  const auto held = form.Session().Tools().WholeCurveOrPoints();
  for (std::size_t i = 0; i < held.size(); ++i) {
    double highest = sweeps[0][i].Y;
    for (const auto& sweep : sweeps) highest = std::max(highest, sweep[i].Y);
    QCOMPARE(held[i].db, highest);
  }
  QVERIFY(w.Overlay().AnalysisLines()[0].endsWith(", max hold"));
  QVERIFY(w.NoNewBoxes());
}

// Display choices change the screen only: Save's bytes, the level table and the settings file are those of a window
// that used none.
void ChartTuningWindowTest::DisplayChoicesChangeNoFileTableOrSetting() {
  std::string plainSettings, plainSave;
  sweep::SweepState plainState;
  const auto saved = [](ChartWindow& w, const char* name) {
    w.answerer.AnswerFileDialog(QString::fromStdString(w.folder.File(name)));
    w.Find<QPushButton>("btnSave")->click();
    return ReadWholeFile(w.folder.File(name));
  };
  const auto settings = [](ChartWindow& w) {
    w.Close();
    std::string text = ReadWholeFile(w.SettingsPath());
    text.replace(text.find(w.folder.Path().string()), w.folder.Path().string().size(), "FOLDER");
    return text;
  };
  {
    ChartWindow plain;
    plain.Load(Triangle(0));
    plain.Load(Triangle(-3));
    plainSave = saved(plain, "plain.dbf");
    plainState = plain.form->Session().State();
    plainSettings = settings(plain);
  }
  ChartWindow w;
  for (const char* choice : {"DisplayAverage8", "FilterAnalysis1", "FaintTrace1", "FilterTypeLowpass1"})
    QVERIFY(w.Choose(choice));
  w.Load(Triangle(0));
  QVERIFY(w.Choose("DisplayMaxHold1"));
  w.Load(Triangle(-3));
  QCOMPARE(saved(w, "shown.dbf"), plainSave);
  QVERIFY(w.form->Session().State().LevelTable == plainState.LevelTable);
  QVERIFY(w.form->Session().State().KhzTable == plainState.KhzTable);
  QCOMPARE(settings(w), plainSettings);
}

// Printed in difference mode, the page shows the difference on its own axis, the marker, and the lines of the two
// boxes under the chart.
void ChartTuningWindowTest::PaperShowsTheDifferenceWithTheMarkersAndTheAnalysis() {
  ChartWindow w;
  w.Load(Triangle(0));
  QVERIFY(w.Choose("KeepReference1"));
  w.Load(Triangle(10));
  QVERIFY(w.Choose("ShowDifference1"));
  QVERIFY(w.Choose("AddMarker1", w.Pixel(10.7, 10)));
  QVERIFY(w.Choose("FilterAnalysis1"));
  const QString pdf = QString::fromStdString(w.folder.File("difference.pdf"));
  PdfPrinters printers(pdf);
  ui::PrintChart(w.Chart(), printers);

  QProcess text;
  text.start("pdftotext", {"-layout", pdf, "-"});
  QVERIFY(text.waitForFinished(10000));
  const QString words = QString::fromUtf8(text.readAllStandardOutput());
  QVERIFY2(words.contains("relative to reference"), qPrintable(words));
  QVERIFY2(words.contains(QRegularExpression("1 +10.700000 MHz +10.0 dB")), qPrintable(words));
  QVERIFY(words.contains("Filter analysis"));

  QProcess raster;
  raster.start("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, QString::fromStdString(w.folder.File("page"))});
  QVERIFY(raster.waitForFinished(10000));
  const QImage page(QString::fromStdString(w.folder.File("page.png")));
  QVERIFY(!page.isNull());
  // The difference is +10 dB all along: a flat green line, inside the plot, across most of the page.
  int greenTop = page.height(), greenBottom = -1, greenLeft = page.width(), greenRight = -1, red = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const QColor pixel = page.pixelColor(x, y);
      if (pixel.green() > 90 && pixel.red() < 90 && pixel.blue() < 90) {
        greenTop = std::min(greenTop, y), greenBottom = std::max(greenBottom, y);
        greenLeft = std::min(greenLeft, x), greenRight = std::max(greenRight, x);
      }
      if (pixel.red() > 170 && pixel.green() < 80 && pixel.blue() < 80) ++red;
    }
  }
  QVERIFY(greenBottom >= 0);
  QVERIFY2(greenBottom - greenTop <= 3, qPrintable(QString("%1..%2").arg(greenTop).arg(greenBottom)));
  QVERIFY(greenRight - greenLeft > page.width() / 2);
  QVERIFY(red > 0);  // the marker
}

// The context menu opens from the keyboard (the Menu key, Shift+F10) on the chart, and screen readers read its items
// by name; Enter in a range field applies the range as leaving it does.
void ChartTuningWindowTest::TheMenuOpensFromTheKeyboardAndIsNamedForScreenReaders() {
  ChartWindow w;
  w.Load(Triangle(0));
  auto* menu = w.Find<ui::ChartMenu>("ChartMenu1");
  w.Chart().setFocus(Qt::TabFocusReason);
  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    QTest::keyClick(&w.Chart(), key, modifiers);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 2000);
    const QPoint opened = w.Chart().mapFromGlobal(menu->pos());
    QVERIFY(w.Chart().PlotArea().contains(opened));
    menu->hide();
  }
  QVERIFY(w.Chart().focusPolicy() & Qt::TabFocus);
  QCOMPARE(w.Chart().accessibleName(), QString("Chart"));

  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(menu);
  QVERIFY(accessible);
  QStringList names;
  for (int i = 0; i < accessible->childCount(); ++i) names << accessible->child(i)->text(QAccessible::Name);
  for (const char* name : {"Readout", "Add marker here", "Filter analysis", "Filter type", "Display",
                           "Last sweep as a faint trace", "Keep as reference", "Load reference…", "Export CSV…"})
    QVERIFY2(names.contains(name), qPrintable(name + (" not among " + names.join(", "))));

  w.Find<QLineEdit>("edFmin")->setText("10.65");
  QTest::keyClick(w.Find<QLineEdit>("edFmin"), Qt::Key_Return);
  QCOMPARE(w.form->Session().Range().Fmin, 10.65);
  QCOMPARE(w.form->Session().Chart().BottomAxis().Minimum(), 10.65);
}

int main(int argc, char** argv) { return RunWindowTest<ChartTuningWindowTest>(argc, argv); }

#include "chart_tuning_window_test.moc"
