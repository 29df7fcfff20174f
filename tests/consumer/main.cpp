// Loads a map file into the map control and prints how many top-level objects it holds.
//
//   korvane_consumer FILE      prints "objects: N"
#include <korvane/korvane.h>

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvane_consumer FILE\n");
    return 2;
  }
  try {
    korvane::TKorvane map;
    map.SetFileName(QString::fromLocal8Bit(argv[1]));
    map.Load();
    std::printf("objects: %d\n", int(map.GetCount()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvane_consumer: %s\n", e.what());
    return 1;
  }
  return 0;
}
