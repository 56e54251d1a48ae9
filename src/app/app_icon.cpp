// The icon compiled into the program as a Qt resource, drawn by Qt's SVG icon engine.
#include "app/app_icon.h"

#include <QGuiApplication>
#include <QIcon>

namespace app {

void SetApplicationIcon() {
  QGuiApplication::setWindowIcon(QIcon(":/quenrik/quenrik.svg"));
  QGuiApplication::setDesktopFileName("quenrik");
}

}  // namespace app
