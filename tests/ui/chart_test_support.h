// Helpers of the widget tests: a chart model with given axes (set by the real WidenThenSet), rendering a chart, classifying pixels.
#pragma once

#include <QApplication>
#include <QImage>

#include "chart/apply_range.h"
#include "chart/chart_model.h"
#include "ui/chart_view.h"

inline chart::ChartModel ModelWithAxes(double fmin, double fmax, double mindb, double maxdb) {
  chart::ChartModel model;
  chart::WidenThenSet(model, chart::ChartAxisId::BottomAxis, fmin, fmax);
  chart::WidenThenSet(model, chart::ChartAxisId::LeftAxis, mindb, maxdb);
  return model;
}

// Shows the widget and lets the platform expose it, so that repaint() paints at once.
inline void ShowExposed(QWidget& widget) {
  widget.show();
  QApplication::processEvents();
}

// What the widget shows, as the screen would get it.
inline QImage Rendered(ui::ChartView& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline bool IsBluish(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60; }
inline bool IsGreenish(QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 40; }
