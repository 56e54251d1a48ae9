// The window for the chart tools' tests: a window on a settings folder of its own, with a curve loaded from whole-dB
// points, the context menu chosen from, the mouse moved and dragged over the chart, and what the chart shows.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/curve_points.h"
#include "chart/chart_model.h"
#include "modal_answerer.h"
#include "storage/measurement_format.h"
#include "temp_folder.h"
#include "ui/chart_menu.h"
#include "ui/chart_overlay.h"
#include "ui/chart_view.h"
#include "sweep/sweep_view.h"
#include "window_fixture.h"

namespace test_support {

inline const QColor kGreen(0, 128, 0);
inline const QColor kMarkerRed(220, 0, 0);
inline const QColor kReferenceGrey(150, 150, 150);
inline const QColor kCrossingOrange(230, 120, 0);

// A triangle over 10.6 to 10.8 MHz in 10 kHz steps: 0 dB at 10.7, 2 dB down per step, `offset` dB added.
inline std::vector<storage::measurement_format::MeasuredPoint> Triangle(int offset) {
  std::vector<storage::measurement_format::MeasuredPoint> points;
  for (int khz = 10600; khz <= 10800; khz += 10)
    points.push_back({khz, static_cast<std::int32_t>(offset - std::abs(khz - 10700) / 5)});
  return points;
}

struct ChartWindow : WindowFixture {
  ModalAnswerer answerer;

  // The window on `port` with `range`; without a port none opens (the settings name /dev/null).
  explicit ChartWindow(const std::string& port = "/dev/null",
                       const std::string& range = "fmin=10.6\nfmax=10.8\nfreqstep=0.01\nmindb=-40\nmaxdb=20\n") {
    WriteSettings(port, range);
    Open();
    form->resize(1000, 640);
    QApplication::processEvents();
    boxesAtStart = answerer.Boxes().size();  // a port that cannot be opened says so once
  }

  // The window again, of a kind of the test's own, at the same size.
  template <typename Form>
  Form& Reopen() {
    Close();
    Form& opened = Open<Form>();
    opened.resize(1000, 640);
    QApplication::processEvents();
    boxesAtStart = answerer.Boxes().size();
    return opened;
  }

  // Loads a curve of the test's own, as a measurement file keeps it: whole kHz and whole dB (truncated).
  void LoadCurve(const std::vector<analysis::Point>& curve) {
    std::vector<storage::measurement_format::MeasuredPoint> points;
    for (const analysis::Point& point : curve)
      points.push_back({static_cast<std::int32_t>(std::lround(point.mhz * 1000)), static_cast<std::int32_t>(point.db)});
    Load(points);
  }

  // Whether no box or error display has come up since the window opened.
  bool NoNewBoxes() const { return answerer.Boxes().size() == boxesAtStart; }

  std::size_t boxesAtStart = 0;

  ui::ChartView& Chart() const { return *Find<ui::ChartView>("Chart1"); }
  const ui::ChartOverlay& Overlay() const { return *Chart().Overlay(); }
  QPoint Pixel(double mhz, double db) const {
    return QPoint(qRound(Chart().xAxis->coordToPixel(mhz)), qRound(Chart().yAxis->coordToPixel(db)));
  }

  // Always the same name: the open dialog selects the file it opened last once it has read the folder, which may
  // replace a name just typed with that one.
  void Load(const std::vector<storage::measurement_format::MeasuredPoint>& points) {
    const std::string file = folder.File("curve.dbf");
    WriteBytes(file, storage::measurement_format::WriteMeasurement(points));
    answerer.AnswerFileDialog(QString::fromStdString(file));
    Find<QPushButton>("btnLoad")->click();
  }

  // Opens the chart's context menu at `at` and chooses the command; false when it is not offered.
  bool Choose(const char* command, QPoint at = QPoint(20, 20)) {
    auto* menu = Find<ui::ChartMenu>("ChartMenu1");
    menu->PopupAt(at);
    QAction* action = Find<QAction>(command);
    const bool offered = menu->isVisible() && action->isEnabled();
    menu->hide();
    if (offered) action->trigger();
    QApplication::processEvents();
    return offered;
  }

  QImage Shown() const { return Chart().grab().toImage(); }

  // A drag with the left mouse button from one point of the chart to another.
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
  }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
             Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(type, at, Chart().mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&Chart(), &event);
  }
};

// Whether `colour` is anywhere within `radius` pixels of `at`.
inline bool ShowsNear(const QImage& image, QPoint at, const QColor& colour, int radius = 3) {
  for (int y = at.y() - radius; y <= at.y() + radius; ++y)
    for (int x = at.x() - radius; x <= at.x() + radius; ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) == colour) return true;
  return false;
}

inline bool Shows(const QImage& image, const QColor& colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

// A window that keeps a copy of each whole sweep or load it is told of.
class SweepWatchingForm : public ui::TForm1 {
 public:
  using ui::TForm1::TForm1;
  void PointsChanged(sweep::PointsChange change) override {
    ui::TForm1::PointsChanged(change);
    if (change == sweep::PointsChange::CurveComplete) wholeCurves.push_back(Session().Chart().Points());
  }
  std::vector<std::vector<chart::ChartPoint>> wholeCurves;
};

}  // namespace test_support
