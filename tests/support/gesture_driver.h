// Plays mouse gestures given in map units on a map control, as a user's mouse would: each
// point goes through the control's view (TransKoordToMapObjectToEkran) to client pixels, and
// real Qt mouse and wheel events go to the widget, which the platform layer turns into
// MouseDown/MouseMove/MouseUp, Click and DoMouseWheel with the buttons held in Shift.
//
//   GestureDriver mouse(map);
//   mouse.click({120, 40});                                  // left press and release
//   mouse.drag({10, 10}, {60, 40}, 5, Qt::ShiftModifier);    // five moves between
//   mouse.rightClick({50, 50});
//   mouse.wheel({50, 50}, -120);
#pragma once

#include <QEvent>
#include <QPoint>

#include "model/mapobject.h"

namespace korvane {
class TKorvane;
}

namespace korvane::testing {

class GestureDriver {
 public:
  explicit GestureDriver(TKorvane& map) : map_(map) {}

  //! The client pixel of a map point, rounded to the nearest, as the control's view maps it.
  [[nodiscard]] QPoint toClient(TQelMapPoint p) const;

  void press(TQelMapPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
  //! Moves in `steps` equal steps from the last position (the first move when none) to p,
  //! with the buttons pressed so far held.
  void moveTo(TQelMapPoint p, int steps = 1, Qt::KeyboardModifiers mods = {});
  void release(TQelMapPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
  void click(TQelMapPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
  void rightClick(TQelMapPoint p, Qt::KeyboardModifiers mods = {}) { click(p, Qt::RightButton, mods); }
  //! A left double click: press, release, then the second press as a double click, release.
  void doubleClick(TQelMapPoint p, Qt::KeyboardModifiers mods = {});
  //! Press at a, `steps` moves to b, release at b.
  void drag(TQelMapPoint a, TQelMapPoint b, int steps = 4, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers mods = {});
  //! One wheel turn of `delta` (120 per notch, positive away from the user) over p.
  void wheel(TQelMapPoint p, int delta, Qt::KeyboardModifiers mods = {});

 private:
  void send(QEvent::Type type, QPoint client, Qt::MouseButton button, Qt::KeyboardModifiers mods);

  TKorvane& map_;
  Qt::MouseButtons held_;
  TQelMapPoint last_{};
  bool hasLast_ = false;
};

}  // namespace korvane::testing
