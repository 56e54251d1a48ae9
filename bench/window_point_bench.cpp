// The window's own work for one sweep point, no wire: ShowPointValues, AddPoint and ProcessPendingEvents on the
// real main window at 1920 x 1080, with 0 to 20,000 points already on the chart; the start of a new sweep over a
// full chart; points arriving in descending order; the same inside a run, with the chart's alignment tools off and
// on; a load of 20,000 points; and the memory it then holds.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "simulator_process.h"
#include "sweep/point_text.h"
#include "temp_folder.h"
#include "ui/chart_menu.h"
#include "ui/chart_overlay.h"
#include "ui/chart_view.h"
#include "ui/main_window.h"

using namespace test_support;

namespace {

constexpr int kMeasured = 400;
constexpr int kMostShown = 20000;
constexpr double kFmin = 1;
constexpr double kFmax = 150;

double Frequency(int i) { return kFmin + (kFmax - kFmin) * i / (kMostShown + kMeasured); }
double Level(int i) { return -45 + 40 * std::sin(i * 0.01) + 5 * std::sin(i * 0.37); }

// Point i of a sweep in the given direction: ascending ones land at the end of the chart, descending at the front.
double SweepFrequency(int i, bool descending) { return Frequency(descending ? kMostShown + kMeasured - i : i); }

// A chart showing `shown` points, painted, and the next screen frame a whole frame away.
void Fill(ui::TForm1& form, int shown, bool descending) {
  form.Receiver().ClearPlot();
  for (int i = 0; i < shown; ++i) form.Receiver().AddPoint(SweepFrequency(i, descending), Level(i), false);
  form.RepaintNow();
}

// Counts the chart's paints: a point during whose handling the chart was painted carried a screen frame.
class PaintCounter : public QObject {
 public:
  int Paints() const { return paints_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints_;
    return false;
  }

 private:
  int paints_ = 0;
};

struct PointCosts {
  bench::Summary chart;  // AddPoint + ProcessPendingEvents
  bench::Summary whole;  // with ShowPointValues first
  int withoutFrame = 0;  // points whose handling did not paint the chart
};

// The window paints a frame once a screen frame has passed since the last: the time to wait after one for the next.
std::chrono::duration<double, std::milli> FrameTime(const QWidget& window) {
  const double rate = window.screen()->refreshRate();
  return std::chrono::duration<double, std::milli>(rate >= 1 ? std::floor(1000 / rate) : 16);
}

// Each point carries a frame: the benchmark waits (busy, so caches stay as warm as back to back) until one is due.
PointCosts MeasurePoints(ui::TForm1& form, const PaintCounter& paints, int shown, bool descending) {
  Fill(form, shown, descending);
  const auto frameTime = FrameTime(form) + std::chrono::microseconds(500);
  std::vector<double> chart, whole;
  int withoutFrame = 0;
  auto lastEnd = bench::Clock::now();
  for (int i = shown; i < shown + kMeasured; ++i) {
    while (bench::Clock::now() - lastEnd < frameTime) {
    }
    const int paintsBefore = paints.Paints();
    const double frequency = SweepFrequency(i, descending);
    const auto start = bench::Clock::now();
    form.ShowPointValues(sweep::FrequencyText(frequency), sweep::LevelText(Level(i)));
    const auto shownValues = bench::Clock::now();
    form.Receiver().AddPoint(frequency, Level(i), false);
    form.ProcessPendingEvents();
    lastEnd = bench::Clock::now();
    chart.push_back(bench::Microseconds(lastEnd - shownValues));
    whole.push_back(bench::Microseconds(lastEnd - start));
    if (i > 0 && paints.Paints() == paintsBefore) ++withoutFrame;  // a first point draws no segment
  }
  return {bench::Summarise(chart), bench::Summarise(whole), withoutFrame};
}

// The first point of the next sweep: ClearPlot over a chart showing `shown` points, AddPoint, ProcessPendingEvents.
bench::Summary MeasureSweepStarts(ui::TForm1& form, int shown) {
  std::vector<double> samples;
  for (int sweep = 0; sweep < 20; ++sweep) {
    Fill(form, shown, false);
    const auto start = bench::Clock::now();
    form.Receiver().ClearPlot();
    form.Receiver().AddPoint(Frequency(0), Level(0), false);
    form.ProcessPendingEvents();
    samples.push_back(bench::Microseconds(bench::Clock::now() - start));
  }
  return bench::Summarise(samples);
}

// The tools' rows: the sweeps whole before them are kWholeSweep points long, and each row measures kRunMeasured
// points after `shown`, back to back and with the wire's time between them.
constexpr int kWholeSweep = 20000;
constexpr int kRunMeasured = 1000;
constexpr int kToolRows[] = {18000, 19000};
constexpr int kWholeSweepsFirst = 4;

struct RunCosts {
  bench::Summary points;  // ShowPointValues + AddPoint + ProcessPendingEvents, every point
  bench::Summary frames;  // the points that painted a frame
  int frameCount = 0;
  // The three calls of the points that painted no frame, medians.
  double show = 0, add = 0, events = 0;
};

// kRunMeasured points after `shown` as the run gives them; `wirePaced`: sleeping the wire's time per point between
// them, as the run waits for the line (caches and the processor then cool down as in a sweep).
RunCosts MeasureRunPoints(ui::TForm1& form, const PaintCounter& paints, int shown, bool wirePaced) {
  Fill(form, shown, false);
  std::vector<double> points, frames, show, add, events;
  for (int i = shown; i < shown + kRunMeasured; ++i) {
    if (wirePaced) std::this_thread::sleep_for(std::chrono::duration<double>(bench::kWireSecondsPerPoint));
    const int paintsBefore = paints.Paints();
    const double frequency = Frequency(i);
    const auto start = bench::Clock::now();
    form.ShowPointValues(sweep::FrequencyText(frequency), sweep::LevelText(Level(i)));
    const auto shownValues = bench::Clock::now();
    form.Receiver().AddPoint(frequency, Level(i), false);
    const auto added = bench::Clock::now();
    form.ProcessPendingEvents();
    const auto end = bench::Clock::now();
    points.push_back(bench::Microseconds(end - start));
    if (paints.Paints() != paintsBefore) {
      frames.push_back(points.back());
    } else {
      show.push_back(bench::Microseconds(shownValues - start));
      add.push_back(bench::Microseconds(added - shownValues));
      events.push_back(bench::Microseconds(end - added));
    }
  }
  RunCosts costs{bench::Summarise(points), bench::Summarise(frames), static_cast<int>(frames.size())};
  costs.show = bench::Summarise(show).median;
  costs.add = bench::Summarise(add).median;
  costs.events = bench::Summarise(events).median;
  return costs;
}

void PrintRunRow(int shown, const char* tools, const char* pace, const RunCosts& costs) {
  std::printf("%6d %-5s %-12s | %7.1f %7.1f %6.0f %7.1f | %6d %7.1f %6.0f | %6.1f %6.1f %6.1f\n", shown, tools, pace,
              costs.points.median, costs.points.p99, costs.points.max, costs.points.mean, costs.frameCount,
              costs.frames.median, costs.frames.max, costs.show, costs.add, costs.events);
  std::fflush(stdout);
}

// Handles what the window system still sends (the chart uncovered where a menu was) before anything is measured.
void Settle() {
  const auto until = bench::Clock::now() + std::chrono::milliseconds(200);
  while (bench::Clock::now() < until) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Trigger(ui::TForm1& form, const char* action) { form.findChild<QAction*>(action)->trigger(); }

// Two markers, the filter analysis box, the average of 4 sweeps, the faint trace (off for the rows before) and the
// readout under a cursor near the whole sweeps' end, ahead of the running sweep (it reads the last whole curve).
void ToolsOn(ui::TForm1& form) {
  auto* const chart = form.findChild<ui::ChartView*>("Chart1");
  const int middle = chart->PlotArea().center().y();
  for (const double mhz : {40.0, 80.0}) {
    auto* const menu = form.findChild<ui::ChartMenu*>("ChartMenu1");
    menu->PopupAt(QPoint(qRound(chart->xAxis->coordToPixel(mhz)), middle));
    menu->hide();
    Trigger(form, "AddMarker1");
  }
  Trigger(form, "FilterAnalysis1");
  Trigger(form, "DisplayAverage4");
  Trigger(form, "FaintTrace1");
  // The menu's crossing events first: a window manager's would take the readout away again.
  Settle();
  const QPoint cursor(static_cast<int>(chart->xAxis->coordToPixel(Frequency(kWholeSweep - 10))), middle);
  QCursor::setPos(chart->mapToGlobal(cursor));
  QMouseEvent move(QEvent::MouseMove, QPointF(cursor), QPointF(chart->mapToGlobal(cursor)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(chart, &move);
  Settle();
}

// Every tool off again, the faint trace too.
void ToolsOff(ui::TForm1& form) {
  Trigger(form, "FilterAnalysis1");
  Trigger(form, "RemoveMarkers1");
  Trigger(form, "DisplayMeasured1");
  Trigger(form, "FaintTrace1");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form.findChild<ui::ChartView*>("Chart1"), &leave);
}

// The tools' table, called while a run is in progress. Whole sweeps first, so the average and the faint trace have
// sweeps to show; then every tool off (the faint trace too, the cursor off the chart), then on.
void MeasureTools(ui::TForm1& form, const PaintCounter& paints) {
  for (int sweep = 0; sweep < kWholeSweepsFirst; ++sweep) {
    Fill(form, kWholeSweep, false);
    form.Receiver().CurveComplete(sweep::CurveSource::Sweep);
  }
  Trigger(form, "FaintTrace1");  // on as the window starts: off
  std::printf("\ninside a run: %d points a row after that many shown, back to back and %.2f ms apart (the wire's\n"
              "time per point); tools on = two markers, the filter analysis box, the average of 4 sweeps, the faint\n"
              "trace and the readout near the whole sweeps' end, ahead of the running sweep (us)\n",
              kRunMeasured, 1000 * bench::kWireSecondsPerPoint);
  std::printf("%-25s | %30s | %21s | %20s\n", "", "every point", "points with a frame", "no frame: medians");
  std::printf("%6s %-5s %-12s | %7s %7s %6s %7s | %6s %7s %6s | %6s %6s %6s\n", "shown", "tools", "pace", "median",
              "p99", "max", "mean", "count", "median", "max", "show", "add", "events");
  RunCosts off[std::size(kToolRows)][2];
  for (std::size_t row = 0; row < std::size(kToolRows); ++row)
    for (const bool paced : {false, true}) off[row][paced] = MeasureRunPoints(form, paints, kToolRows[row], paced);
  ToolsOn(form);
  const ui::ChartOverlay& overlay = *form.findChild<ui::ChartView*>("Chart1")->Overlay();
  bool readoutThroughout = true;
  for (std::size_t row = 0; row < std::size(kToolRows); ++row) {
    for (const bool paced : {false, true}) {
      const RunCosts on = MeasureRunPoints(form, paints, kToolRows[row], paced);
      readoutThroughout = readoutThroughout && !overlay.ReadoutLines().isEmpty();
      const char* const pace = paced ? "wire's pace" : "back to back";
      PrintRunRow(kToolRows[row], "off", pace, off[row][paced]);
      PrintRunRow(kToolRows[row], "on", pace, on);
    }
  }
  std::printf("with the tools on: %zu markers, %s, readout %s\n", form.Session().Tools().Markers().size(),
              overlay.AnalysisLines().isEmpty() ? "no analysis box" : "the analysis box",
              readoutThroughout ? qPrintable("\"" + overlay.ReadoutLines().join(" ") + "\" after every row")
                                : "gone (the cursor left the chart)");
  // The end of a sweep: the average and the figures of the whole curve, and the boxes drawn again.
  std::vector<double> sweepEnds;
  for (int sweep = 0; sweep < 10; ++sweep) {
    Fill(form, kWholeSweep, false);
    const auto start = bench::Clock::now();
    form.Receiver().CurveComplete(sweep::CurveSource::Sweep);
    form.ProcessPendingEvents();
    sweepEnds.push_back(bench::Microseconds(bench::Clock::now() - start));
  }
  const bench::Summary ends = bench::Summarise(sweepEnds);
  std::printf("end of a sweep of %d points with the tools on: median %.1f us, max %.0f us (once a sweep)\n",
              kWholeSweep, ends.median, ends.max);
  ToolsOff(form);
}

// Runs `measure` while a run is in progress: Start sweeps two points over the chart's range, and the first point's
// event handling calls `measure`, then Stop, so the run ends after its second point. The simulator answers at once.
void DuringRun(ui::TForm1& form, const std::function<void()>& measure) {
  const std::string step = form.FieldText(sweep::EditField::edFstep);
  form.SetFieldText(sweep::EditField::edFstep, "149");  // Fmax - Fmin: two points
  bool measured = false;
  QTimer::singleShot(0, &form, [&] {
    if (!form.Session().RunInProgress()) return;
    measure();
    measured = true;
    form.btnStopClick();
  });
  form.btnRunClick();
  form.SetFieldText(sweep::EditField::edFstep, step);
  if (!measured) std::printf("(the run ended before the tools could be measured)\n");
}

}  // namespace

int main(int argc, char** argv) {
  TempFolder folder;
  bench::PrepareDisplay(folder.Path());
  QApplication application(argc, argv);

  SimulatorSetup simulatorSetup;
  simulatorSetup.frameLog = false;
  SimulatorProcess simulator({}, simulatorSetup);
  ui::FormConfig config;
  config.settingsPath = bench::WriteSettings(folder.Path(), simulator.DevicePath(), {"1", "150", "0.00745"});
  ui::TForm1 form(config);
  bench::ShowMaximised(form);
  PaintCounter paints;
  form.findChild<ui::ChartView*>("Chart1")->installEventFilter(&paints);

  std::printf("window per point, no wire: platform %s, window %d x %d, %d points measured per row\n",
              qPrintable(QGuiApplication::platformName()), form.width(), form.height(), kMeasured);
  std::printf("a screen frame of %.0f ms; a point with its frame, a frame's time after the last: chart = AddPoint +\n"
              "ProcessPendingEvents; point = ShowPointValues + chart; new sweep = ClearPlot + first AddPoint +\n"
              "ProcessPendingEvents over a chart that showed that many points (20 starts)\n\n",
              FrameTime(form).count());
  std::printf("%7s | %22s | %22s | %22s | %22s\n", "", "ascending: chart (us)", "ascending: point (us)",
              "descending: point (us)", "new sweep (us)");
  std::printf("%7s | %7s %7s %6s | %7s %7s %6s | %7s %7s %6s | %7s %7s %6s\n", "shown", "median", "p99", "max",
              "median", "p99", "max", "median", "p99", "max", "median", "p99", "max");
  for (const int shown : {0, 1000, 2000, 5000, 10000, 15000, 20000}) {
    const PointCosts ascending = MeasurePoints(form, paints, shown, false);
    const PointCosts descending = MeasurePoints(form, paints, shown, true);
    const bench::Summary starts = MeasureSweepStarts(form, shown);
    std::printf("%7d | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f\n", shown,
                ascending.chart.median, ascending.chart.p99, ascending.chart.max, ascending.whole.median,
                ascending.whole.p99, ascending.whole.max, descending.whole.median, descending.whole.p99,
                descending.whole.max, starts.median, starts.p99, starts.max);
    if (const int missed = ascending.withoutFrame + descending.withoutFrame; missed > 0)
      std::printf("        (%d of those points painted no frame)\n", missed);
    std::fflush(stdout);
  }

  DuringRun(form, [&] { MeasureTools(form, paints); });

  // A load draws every record with AddPoint and paints them with its whole curve, at once.
  form.Receiver().ClearPlot();
  const auto loadStart = bench::Clock::now();
  for (int i = 0; i < kMostShown; ++i) form.Receiver().AddPoint(Frequency(i), Level(i), false);
  const auto added = bench::Clock::now();
  form.Receiver().CurveComplete(sweep::CurveSource::File);
  const auto painted = bench::Clock::now();
  std::printf("\nload of %d points: AddPoint calls %.1f ms, then the whole curve and its paint %.1f ms\n", kMostShown,
              bench::Microseconds(added - loadStart) / 1000, bench::Microseconds(painted - added) / 1000);

  const bench::ResidentMemory memory = bench::ReadResidentMemory();
  std::printf("resident memory with %d points on the chart: %.1f MB (peak %.1f MB)\n",
              static_cast<int>(form.Session().Chart().Points().size()), memory.nowKb / 1024.0, memory.peakKb / 1024.0);
  return 0;
}
