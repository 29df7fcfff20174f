// A host that keeps its application in a static made before the library's own: at exit the
// library's statics go first, then the application and its clean-up routines. Nothing the
// library registered may reach what has gone (the sanitizers watch), and the program ends
// with 0.
#include <QApplication>
#include <QCursor>
#include <QPixmap>

#include "platform/cursors.h"

int main(int argc, char** argv)
{
  static QApplication app(argc, argv);
  QPixmap lens(16, 16);
  lens.fill(Qt::black);
  korvane::Screen()->SetCursors(1008, QCursor(lens, 7, 7));
  return korvane::Screen()->HasCursor(1008) ? 0 : 1;
}
