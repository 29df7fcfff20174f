// Mouse gestures in map units, delivered as Qt events to the map control.
#include "support/gesture_driver.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "control/korvane.h"

namespace korvane::testing {

// Turns map points into widget pixels and sends made-up mouse and wheel events straight to the
// control. The compound gestures are built from press, moveTo and release, which share held_, the
// buttons now down, and last_, where the next moveTo starts. Each point is converted just before
// its event goes out, so a view that changes during a gesture affects the points after it.
QPoint GestureDriver::toClient(TQelMapPoint p) const
{
  Single x = p.X, y = p.Y;
  map_.TransKoordToMapObjectToEkran(x, y);
  return {Round(x), Round(y)};
}

void GestureDriver::send(QEvent::Type type, QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
  // Qt counts from the widget's outer corner, so the border is added: with a border of 2, client
  // (10, 5) is sent as (12, 7).
  const QPointF local(client.x() + map_.BorderWidth(), client.y() + map_.BorderWidth());
  const QPointF global = map_.mapToGlobal(local);
  QMouseEvent e(type, local, global, button, held_, mods);
  QCoreApplication::sendEvent(&map_, &e);
}

void GestureDriver::press(TQelMapPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
  // Changed before sending, because Qt's buttons() already includes the button on a press and no
  // longer includes it on a release.
  held_ |= button;
  send(QEvent::MouseButtonPress, toClient(p), button, mods);
  last_ = p;
  hasLast_ = true;
}

void GestureDriver::moveTo(TQelMapPoint p, int steps, Qt::KeyboardModifiers mods)
{
  const TQelMapPoint from = hasLast_ ? last_ : p;
  const int n = steps < 1 ? 1 : steps;
  for (int i = 1; i <= n; ++i) {
    const TQelMapPoint q{from.X + (p.X - from.X) * Single(i) / Single(n), from.Y + (p.Y - from.Y) * Single(i) / Single(n)};
    // The last step uses p itself, so rounding in the interpolation cannot shift the end point.
    send(QEvent::MouseMove, toClient(i == n ? p : q), Qt::NoButton, mods);
  }
  last_ = p;
  hasLast_ = true;
}

void GestureDriver::release(TQelMapPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
  held_ &= ~Qt::MouseButtons(button);
  send(QEvent::MouseButtonRelease, toClient(p), button, mods);
  last_ = p;
  hasLast_ = true;
}

void GestureDriver::click(TQelMapPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
  press(p, button, mods);
  release(p, button, mods);
}

void GestureDriver::doubleClick(TQelMapPoint p, Qt::KeyboardModifiers mods)
{
  click(p, Qt::LeftButton, mods);
  // Done by hand, since press() would send a plain press here.
  held_ |= Qt::LeftButton;
  send(QEvent::MouseButtonDblClick, toClient(p), Qt::LeftButton, mods);
  release(p, Qt::LeftButton, mods);
}

void GestureDriver::drag(TQelMapPoint a, TQelMapPoint b, int steps, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
  press(a, button, mods);
  moveTo(b, steps, mods);
  release(b, button, mods);
}

void GestureDriver::wheel(TQelMapPoint p, int delta, Qt::KeyboardModifiers mods)
{
  const QPoint client = toClient(p);
  const QPointF local(client.x() + map_.BorderWidth(), client.y() + map_.BorderWidth());
  QWheelEvent e(local, map_.mapToGlobal(local), QPoint(), QPoint(0, delta), held_, mods, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&map_, &e);
  last_ = p;
  hasLast_ = true;
}

}  // namespace korvane::testing
