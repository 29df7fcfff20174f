// mapedit: the city-map editor.
//
//   mapedit [MAP | --import-osm FILE.osm] [--raster X,Y,FILE]... [--screenshot OUT.png]
//
// MAP is opened at start (a binary map file or the text interchange format); --import-osm
// imports an OpenStreetMap file instead, as File > Import OpenStreetMap does. --raster adds a
// background raster tile with its top-left corner at map point (X, Y). --screenshot
// writes a picture of the whole window once it is shown and the map drawn, then quits:
// what a user would see, also on a display-less platform (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QImageWriter>
#include <QTimer>

#include <cstdio>

#include "mainwindow.h"

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mapedit"));

  QString mapPath, osmPath, screenshot;
  QStringList rasters;
  const QStringList args = QApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
      screenshot = args[++i];
    else if (args[i] == QLatin1String("--import-osm") && i + 1 < args.size())
      osmPath = args[++i];
    else if (args[i] == QLatin1String("--raster") && i + 1 < args.size())
      rasters << args[++i];
    else if (!args[i].startsWith(QLatin1String("--")) && mapPath.isEmpty())
      mapPath = args[i];
    else {
      std::fprintf(stderr, "usage: mapedit [MAP | --import-osm FILE.osm] [--raster X,Y,FILE]... [--screenshot OUT.png]\n");
      return 2;
    }
  }

  korvane::MainWindow window;
  window.show();
  if (!mapPath.isEmpty() && !window.openMap(mapPath) && !screenshot.isEmpty())
    return 1;
  if (!osmPath.isEmpty() && !window.importOsm(osmPath) && !screenshot.isEmpty())
    return 1;
  for (const QString& tile : rasters) {
    // X,Y,FILE: the file name may itself hold commas.
    const QStringList parts = tile.split(QLatin1Char(','));
    bool okX = false, okY = false;
    const int x = parts.value(0).toInt(&okX);
    const int y = parts.value(1).toInt(&okY);
    if (parts.size() < 3 || !okX || !okY) {
      std::fprintf(stderr, "mapedit: --raster wants X,Y,FILE, not %s\n", qPrintable(tile));
      return 2;
    }
    if (!window.addRasterTile(x, y, parts.mid(2).join(QLatin1Char(','))) && !screenshot.isEmpty())
      return 1;
  }

  if (!screenshot.isEmpty()) {
    // After the first paints have run, so the picture holds what the screen holds.
    QTimer::singleShot(300, &window, [&window, &screenshot] {
      const bool ok = window.grab().save(screenshot, "png");
      if (!ok)
        std::fprintf(stderr, "mapedit: cannot write %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
