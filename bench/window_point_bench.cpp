// The window's own work for one sweep point, no wire: ShowPointValues, AddPoint and ProcessPendingEvents on the
// real main window at 1920 x 1080, with 0 to 20,000 points already on the chart; the start of a new sweep over a
// full chart; points arriving in descending order; the same with the chart's alignment tools on; a load of 20,000
// points; and the memory it then holds.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "pseudo_terminal.h"
#include "sweep/point_text.h"
#include "temp_folder.h"
#include "ui/chart_menu.h"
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

void Fill(ui::TForm1& form, int shown, bool descending) {
  form.Receiver().ClearPlot();
  for (int i = 0; i < shown; ++i) form.Receiver().AddPoint(SweepFrequency(i, descending), Level(i), false);
  form.ProcessPendingEvents();
}

struct PointCosts {
  bench::Summary chart;  // AddPoint + ProcessPendingEvents
  bench::Summary whole;  // with ShowPointValues first
};

PointCosts MeasurePoints(ui::TForm1& form, int shown, bool descending) {
  Fill(form, shown, descending);
  std::vector<double> chart, whole;
  for (int i = shown; i < shown + kMeasured; ++i) {
    const double frequency = SweepFrequency(i, descending);
    const auto start = bench::Clock::now();
    form.ShowPointValues(sweep::FrequencyText(frequency), sweep::LevelText(Level(i)));
    const auto shownValues = bench::Clock::now();
    form.Receiver().AddPoint(frequency, Level(i), false);
    form.ProcessPendingEvents();
    const auto end = bench::Clock::now();
    chart.push_back(bench::Microseconds(end - shownValues));
    whole.push_back(bench::Microseconds(end - start));
  }
  return {bench::Summarise(chart), bench::Summarise(whole)};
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

}  // namespace

int main(int argc, char** argv) {
  TempFolder folder;
  bench::PrepareDisplay(folder.Path());
  QApplication application(argc, argv);

  pty::PseudoTerminal port;
  ui::FormConfig config;
  config.settingsPath = bench::WriteSettings(folder.Path(), port.DevicePath(), {"1", "150", "0.00745"});
  ui::TForm1 form(config);
  bench::ShowMaximised(form);

  std::printf("window per point, no wire: platform %s, window %d x %d, %d points measured per row\n",
              qPrintable(QGuiApplication::platformName()), form.width(), form.height(), kMeasured);
  std::printf("chart = AddPoint + ProcessPendingEvents; point = ShowPointValues + chart; new sweep = ClearPlot +\n"
              "first AddPoint + ProcessPendingEvents over a chart that showed that many points (20 starts)\n\n");
  std::printf("%7s | %22s | %22s | %22s | %22s\n", "", "ascending: chart (us)", "ascending: point (us)",
              "descending: point (us)", "new sweep (us)");
  std::printf("%7s | %7s %7s %6s | %7s %7s %6s | %7s %7s %6s | %7s %7s %6s\n", "shown", "median", "p99", "max",
              "median", "p99", "max", "median", "p99", "max", "median", "p99", "max");
  for (const int shown : {0, 1000, 2000, 5000, 10000, 15000, 20000}) {
    const PointCosts ascending = MeasurePoints(form, shown, false);
    const PointCosts descending = MeasurePoints(form, shown, true);
    const bench::Summary starts = MeasureSweepStarts(form, shown);
    std::printf("%7d | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f\n", shown,
                ascending.chart.median, ascending.chart.p99, ascending.chart.max, ascending.whole.median,
                ascending.whole.p99, ascending.whole.max, descending.whole.median, descending.whole.p99,
                descending.whole.max, starts.median, starts.p99, starts.max);
    std::fflush(stdout);
  }

  // The alignment tools on: two markers, the filter analysis box, and the readout under a cursor at the plot's right
  // end, ahead of the sweep, so that it follows every new point; beside the same rows with the tools off.
  constexpr int kToolRows[] = {18000, 19000};
  PointCosts off[std::size(kToolRows)];
  for (std::size_t row = 0; row < std::size(kToolRows); ++row) off[row] = MeasurePoints(form, kToolRows[row], false);
  auto* const chart = form.findChild<ui::ChartView*>("Chart1");
  const int middle = chart->PlotArea().center().y();
  Fill(form, kToolRows[0], false);
  for (const double mhz : {40.0, 80.0}) {
    auto* const menu = form.findChild<ui::ChartMenu*>("ChartMenu1");
    menu->PopupAt(QPoint(qRound(chart->xAxis->coordToPixel(mhz)), middle));
    menu->hide();
    form.findChild<QAction*>("AddMarker1")->trigger();
  }
  form.findChild<QAction*>("FilterAnalysis1")->trigger();
  const QPointF cursor(chart->PlotArea().right() - 5, middle);
  QMouseEvent move(QEvent::MouseMove, cursor, chart->mapToGlobal(cursor), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(chart, &move);
  std::printf("\nwith the readout, two markers and the filter analysis box on (ascending, us):\n");
  std::printf("%7s | %22s | %22s\n", "", "tools off: point", "tools on: point");
  std::printf("%7s | %7s %7s %6s | %7s %7s %6s\n", "shown", "median", "p99", "max", "median", "p99", "max");
  for (std::size_t row = 0; row < std::size(kToolRows); ++row) {
    const PointCosts on = MeasurePoints(form, kToolRows[row], false);
    std::printf("%7d | %7.1f %7.1f %6.0f | %7.1f %7.1f %6.0f\n", kToolRows[row], off[row].whole.median,
                off[row].whole.p99, off[row].whole.max, on.whole.median, on.whole.p99, on.whole.max);
  }
  // The end of a sweep: the figures of the whole curve and the boxes drawn again.
  std::vector<double> sweepEnds;
  for (int sweep = 0; sweep < 10; ++sweep) {
    Fill(form, kToolRows[1], false);
    const auto start = bench::Clock::now();
    form.Receiver().CurveComplete();
    form.ProcessPendingEvents();
    sweepEnds.push_back(bench::Microseconds(bench::Clock::now() - start));
  }
  const bench::Summary ends = bench::Summarise(sweepEnds);
  std::printf("end of a sweep of %d points with the tools on: median %.1f us, max %.0f us (once a sweep)\n",
              kToolRows[1], ends.median, ends.max);
  form.findChild<QAction*>("FilterAnalysis1")->trigger();
  form.findChild<QAction*>("RemoveMarkers1")->trigger();

  // A load draws every record with AddPoint and paints once, when the window next handles its events.
  form.Receiver().ClearPlot();
  form.ProcessPendingEvents();
  const auto loadStart = bench::Clock::now();
  for (int i = 0; i < kMostShown; ++i) form.Receiver().AddPoint(Frequency(i), Level(i), false);
  const auto added = bench::Clock::now();
  form.ProcessPendingEvents();
  const auto painted = bench::Clock::now();
  std::printf("\nload of %d points: AddPoint calls %.1f ms, then the paint %.1f ms\n", kMostShown,
              bench::Microseconds(added - loadStart) / 1000, bench::Microseconds(painted - added) / 1000);

  const bench::ResidentMemory memory = bench::ReadResidentMemory();
  std::printf("resident memory with %d points on the chart: %.1f MB (peak %.1f MB)\n",
              static_cast<int>(form.Session().Chart().Points().size()), memory.nowKb / 1024.0, memory.peakKb / 1024.0);
  return 0;
}
