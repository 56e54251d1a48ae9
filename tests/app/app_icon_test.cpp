// The window's icon: set from the program's resources and drawable at the sizes a desktop asks for.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>

#include "app/app_icon.h"

TEST(AppIcon, IsSetFromTheResourcesAndDraws) {
  int argc = 1;
  char name[] = "app_icon_test";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  app::SetApplicationIcon();
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull()) << "no icon engine for the SVG (libqt6svg6 missing?)";
  for (const int size : {16, 48, 256}) {
    const QImage image = icon.pixmap(size, size).toImage();
    ASSERT_EQ(image.width(), size);
    // Something is drawn: not every pixel is transparent.
    bool drawn = false;
    for (int y = 0; y < size && !drawn; ++y)
      for (int x = 0; x < size && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_TRUE(drawn) << size;
  }
  EXPECT_EQ(QGuiApplication::desktopFileName(), "quenrik");
}
