// The chart under the application's palette: axes, ticks, labels and grid in its text and mid colours, so a dark
// theme stays readable; the curve green and the title blue whatever the theme; paper always in black and greys.
#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>

#include "chart_test_support.h"
#include "ui/chart_view.h"

namespace {

const QRgb kGreen = qRgb(0, 128, 0);

// Sets the application's palette and puts the one before back when it goes; the widgets take it from the event
// queue, as from a theme change.
class ApplicationPalette {
 public:
  explicit ApplicationPalette(const QPalette& palette) : saved_(QApplication::palette()) {
    QApplication::setPalette(palette);
    QApplication::processEvents();
  }
  ~ApplicationPalette() {
    QApplication::setPalette(saved_);
    QApplication::processEvents();
  }
  ApplicationPalette(const ApplicationPalette&) = delete;
  ApplicationPalette& operator=(const ApplicationPalette&) = delete;

 private:
  QPalette saved_;
};

// A dark theme as Qt derives one from a dark button colour: white text, a darker mid colour.
QPalette DarkPalette() { return QPalette(QColor(53, 53, 53)); }

int Brightness(QRgb pixel) { return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3; }

chart::ChartModel CurveModel() {
  chart::ChartModel model = ModelWithAxes(10, 20, -80, 0);
  model.SetTitleFromName("Dark");
  for (int i = 0; i <= 100; ++i) model.AddPoint(10 + i * 0.1, -40 + 30 * std::sin(i * 0.2));
  return model;
}

struct Counts {
  int light = 0;  // brighter than 200 in each colour
  int dark = 0;   // darker than 60 in each colour
  int green = 0;
  int blue = 0;
};

Counts CountPixels(const QImage& image, const QRect& area) {
  Counts counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200) ++counts.light;
      if (qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60) ++counts.dark;
      if (pixel == kGreen) ++counts.green;
      if (IsBluish(pixel)) ++counts.blue;
    }
  }
  return counts;
}

TEST(ChartPalette, AxesLabelsAndGridFollowThePaletteAndChangeWithIt) {
  const chart::ChartModel model = CurveModel();
  ui::ChartView view(model);
  view.resize(706, 500);
  ShowExposed(view);
  const QPalette light = view.palette();
  EXPECT_EQ(view.xAxis->basePen().color(), light.color(QPalette::WindowText));
  EXPECT_EQ(view.xAxis->tickLabelColor(), light.color(QPalette::WindowText));
  EXPECT_EQ(view.yAxis->grid()->pen().color(), light.color(QPalette::Mid));

  const ApplicationPalette dark(DarkPalette());
  const QColor text = view.palette().color(QPalette::WindowText);
  const QColor mid = view.palette().color(QPalette::Mid);
  ASSERT_EQ(text, QColor(Qt::white));
  for (QCPAxis* axis : {view.xAxis, view.yAxis, view.xAxis2, view.yAxis2}) {
    EXPECT_EQ(axis->basePen().color(), text);
    EXPECT_EQ(axis->tickLabelColor(), text);
  }
  EXPECT_EQ(view.xAxis->tickPen().color(), text);
  EXPECT_EQ(view.xAxis->subTickPen().color(), text);
  EXPECT_EQ(view.yAxis->tickPen().color(), text);
  EXPECT_EQ(view.xAxis->grid()->pen().color(), mid);
  EXPECT_EQ(view.yAxis->grid()->pen().color(), mid);
  // The finer frequency grid lies between the mid colour and the background.
  const int minor = view.xAxis->grid()->subGridPen().color().red();
  EXPECT_GT(minor, mid.red());
  EXPECT_LT(minor, view.palette().color(QPalette::Button).red());

  // On the screen: light axes and labels on the dark background, nothing black left of the light theme's axes.
  const QImage image = Rendered(view);
  const QRect plot = view.PlotArea();
  EXPECT_LT(Brightness(image.pixel(1, 1)), 80) << "the background follows the palette";
  const Counts below = CountPixels(image,
                                   QRect(0, plot.bottom() + 1, image.width(), image.height() - plot.bottom() - 1));
  const Counts left = CountPixels(image, QRect(0, plot.top(), plot.left(), plot.height()));
  EXPECT_GT(below.light, 100) << "frequency axis and labels";
  EXPECT_GT(left.light, 50) << "level labels";
  const Counts all = CountPixels(image, image.rect());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixel(x, y), qRgb(0, 0, 0)) << "black at " << x << "," << y;
  // The curve stays green and the title blue.
  EXPECT_GT(all.green, 100);
  EXPECT_GT(all.blue, 20);
}

TEST(ChartPalette, PaperGetsBlackAxesUnderADarkThemeAndTheScreenKeepsItsColours) {
  const ApplicationPalette dark(DarkPalette());
  const chart::ChartModel model = CurveModel();
  ui::ChartView view(model);
  view.resize(706, 500);
  ShowExposed(view);
  QImage page(706, 500, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QCPPainter painter(&page);
    view.DrawScaled(painter, page.rect(), page.size());
  }
  const Counts paper = CountPixels(page, page.rect());
  EXPECT_GT(paper.dark, 300) << "black axes, ticks and labels on white paper";
  EXPECT_GT(paper.green, 100);
  EXPECT_EQ(view.xAxis->basePen().color(), QColor(Qt::white)) << "the screen's colours are back after printing";
  const QImage screen = Rendered(view);
  EXPECT_GT(CountPixels(screen, screen.rect()).light, 150);
}

}  // namespace
