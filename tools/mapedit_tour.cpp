// mapedit_tour: drives mapedit's window through the views of the screenshot tour and has
// ImageMagick's `import -window root` photograph the whole (virtual) screen after each.
//
//   mapedit_tour MAP OUTDIR PREFIX [tooltip] [identify] [search] [found] [menu] [map]
//
// Each named step writes OUTDIR/PREFIXstep.png. Meant for an X server without a desktop
// (tools/tour.sh runs it under xvfb-run); the locale and QT_SCALE_FACTOR choose language and
// pixel ratio as for mapedit itself.
#include <QApplication>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCursor>
#include <QDockWidget>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <functional>

#include "control/korvane.h"
#include "mapedit/i18n.h"
#include "mapedit/mainwindow.h"
#include "model/maplist.h"

using namespace korvane;

namespace {

//! The client point of map point (X, Y).
QPoint screenOf(TKorvane& map, Single x, Single y)
{
  // The conversion writes the client position back into x and y, which are copies here. It depends
  // on the current view, so callers move the view first. The casts cut fractions: 10.9 becomes 10.
  map.TransKoordToMapObjectToEkran(x, y);
  return {int(x), int(y)};
}

// The mean of the four corner points, summed as double: corners with X of 0, 10, 10 and 0 give 5.
QPointF centreOf(const TQELMapObjectMem& o)
{
  return {(double(o.X) + o.X1 + o.X2 + o.X3) / 4, (double(o.Y) + o.Y1 + o.Y2 + o.Y3) / 4};
}

// Scans in list order and returns the lowest index with this tag, or -1 when there is none.
int firstOfKind(const TKorvane& map, Byte tag)
{
  for (Integer i = 0; i < map.Objects().Count(); ++i)
    if (map.Objects().Get(i).Tag == tag)
      return i;
  return -1;
}

}  // namespace

// Nothing is driven directly from here: the arguments are turned into a queue of closures, and a
// timer runs one per tick inside the event loop, so the window can repaint between an action and
// its picture.
int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mapedit"));
  const Translations languages(QLocale::system());
  const QStringList args = QApplication::arguments();
  if (args.size() < 4) {
    std::fprintf(stderr, "usage: mapedit_tour MAP OUTDIR PREFIX [STEP]...\n");
    return 2;
  }
  // OUTDIR "shots" and PREFIX "en_" make the step "map" write shots/en_map.png.
  const QString out = args[2] + QLatin1Char('/') + args[3];
  MainWindow window;
  window.show();
  if (!window.openMap(args[1]))
    return 1;
  TKorvane& map = window.map();
  auto* street = window.findChild<QLineEdit*>(QStringLiteral("streetEdit"));
  auto* house = window.findChild<QLineEdit*>(QStringLiteral("houseEdit"));

  std::deque<std::function<void()>> steps;
  int failures = 0;
  // Only queues the picture. The name is captured by value because the loop's string is gone when
  // the closure runs; out and failures live in main until exec returns.
  const auto shoot = [&](const QString& name) {
    steps.emplace_back([&, name] {
      const QString file = out + name + QStringLiteral(".png");
      // Blocks until import ends. Failing to start, crashing and a non-zero exit all count as
      // failures, yet the tour goes on and reports them in its exit code.
      if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) != 0) {
        std::fprintf(stderr, "mapedit_tour: import failed for %s\n", qPrintable(file));
        ++failures;
      } else {
        std::printf("%s\n", qPrintable(file));
      }
    });
  };
  const auto then = [&](std::function<void()> f) { steps.emplace_back(std::move(f)); };

  for (const QString& step : args.mid(4)) {
    if (step == QLatin1String("tooltip")) {
      then([&] {
        const int note = firstOfKind(map, okZametka);
        const QPointF c = centreOf(map.Objects().Get(note));
        map.ViewXY(Single(c.x()), Single(c.y()), 300);
        const QPoint at = screenOf(map, Single(c.x()), Single(c.y()));
        QCursor::setPos(map.mapToGlobal(at));
        // Sent directly, so the tooltip is requested at once, without the hover delay.
        QHelpEvent tip(QEvent::ToolTip, at, map.mapToGlobal(at));
        QApplication::sendEvent(&map, &tip);
      });
      shoot(step);
    } else if (step == QLatin1String("identify")) {
      then([&] {
        const int index = map.FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("Луговая улица")), "3");
        const QPointF c = centreOf(map.Objects().Get(index));
        map.ViewXY(Single(c.x()), Single(c.y()), 400);
        const QPoint at = screenOf(map, Single(c.x()), Single(c.y()));
        QCursor::setPos(map.mapToGlobal(at));
        // The buttons argument is the state after the event: left held after the press, none after
        // the release.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
          QMouseEvent e(type, QPointF(at), map.mapToGlobal(QPointF(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(&map, &e);
        }
      });
      shoot(step);
    } else if (step == QLatin1String("search")) {
      then([&] {
        street->setFocus();
        street->setText(QStringLiteral("ая"));
        // Setting the text from code does not trigger the completer as typing does, so the prefix
        // and the popup are set by hand.
        street->completer()->setCompletionPrefix(street->text());
        street->completer()->complete();
      });
      shoot(step);
    } else if (step == QLatin1String("found")) {
      then([&] {
        // Popups left open by earlier steps would otherwise cover this picture.
        if (QAbstractItemView* popup = street->completer()->popup())
          popup->hide();
        if (QWidget* menu = QApplication::activePopupWidget())
          menu->close();
        street->setText(QStringLiteral("луговая улица"));
        house->setText(QStringLiteral("5"));
        map.SetScale(100);
        (void)window.findAddress(street->text(), house->text(), false);
      });
      shoot(step);
    } else if (step == QLatin1String("menu")) {
      then([&] {
        // Activating the menu's action opens it without a blocking call, so the timer can go on to
        // the picture.
        for (QMenu* m : window.menuBar()->findChildren<QMenu*>())
          if (m->objectName() == QLatin1String("viewMenu"))
            window.menuBar()->setActiveAction(m->menuAction());
      });
      shoot(step);
    } else if (step == QLatin1String("map")) {
      then([&] {
        map.ViewXY(3600, 1100, 250);
      });
      shoot(step);
    }
  }

  QTimer timer;
  timer.setInterval(900);  // each view painted and settled before its picture
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (steps.empty()) {
      QApplication::exit(failures == 0 ? 0 : 1);
      return;
    }
    // Taken off the queue before it runs, so a tick arriving during the step would find the next
    // one, not the same one again.
    auto step = std::move(steps.front());
    steps.pop_front();
    step();
  });
  // With this delay the first action runs about 1.7 s after the loop starts (800 + 900 ms) and its
  // picture follows 900 ms later.
  QTimer::singleShot(800, [&] { timer.start(); });
  return QApplication::exec();
}
