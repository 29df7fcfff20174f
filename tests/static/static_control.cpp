// Creates the map control offscreen in a program linked with the static library, loads a map
// and draws it fitted into a small window. Prints what it did; exits 1 on any error.
//   static_control MAP
#include <korvane/korvane.h>

#include "view/paintpipeline.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: static_control MAP\n");
    return 2;
  }
  try {
    korvane::TKorvane map;  // reads the built-in icon library from the resources
    map.SetFileName(QString::fromLocal8Bit(argv[1]));
    map.Load();
    map.DisablePaint();
    map.SetBorderWidth(0);
    map.SetBounds(0, 0, 320, 240);
    korvane::MapRect bounds;
    if (korvane::ObjectsBounds(map.Objects(), bounds))
      map.View(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2);
    map.SetRedrawNeeded(true);
    map.EnablePaint();
    const korvane::TBitmap& picture = map.Picture().Bitmap();
    if (map.Objects().Count() == 0 || picture.Width() != 320 || picture.Height() != 240) {
      std::fprintf(stderr, "static_control: the map did not load or draw\n");
      return 1;
    }
    std::printf("static_control: %d objects drawn at %dx%d\n", int(map.Objects().Count()),
                int(picture.Width()), int(picture.Height()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "static_control: %s\n", e.what());
    return 1;
  }
  return 0;
}
