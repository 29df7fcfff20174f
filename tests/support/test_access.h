// TKorvaneTestAccess: the tests' one way into the map control's private state (the control
// names it its friend). Tests put objects into a map without the file and edit code, and
// change counters no public setter reaches. Everything that touches the control's private
// parts is in test_access.cpp, so a change of those parts is mended there alone.
//
//   using Access = TKorvaneTestAccess;
//   const Integer at = Access::add(map, Box(0, 0, 10, 10));
#pragma once

#include "control/korvane.h"
#include "model/mapobject.h"
#include "platform/rtl.h"

namespace korvane {

struct TKorvaneTestAccess {
  //! The control's private state.
  static TKorvane::Parts& parts(TKorvane& map);
  //! Appends obj to the map's objects, keeping the header's count and the spatial index in
  //! step; answers its position.
  static Integer add(TKorvane& map, const TQELMapObjectMem& obj);
  //! Removes the last object, keeping the header's count in step (the index is not told).
  static void removeLast(TKorvane& map);
  //! The identifier the next new object gets.
  static void setLastCode(TKorvane& map, Integer code);
  [[nodiscard]] static Integer lastCode(TKorvane& map);
  //! The pointer at the map point (x, y), through the view as the pointer would be.
  static void setPointer(TKorvane& map, Single x, Single y);
  //! The map point of the press a drag starts from.
  static void setPress(TKorvane& map, Single x, Single y);
  //! Moves object From to To the way z-order changes do (index kept).
  static void move(TKorvane& map, Integer From, Integer To);
};

}  // namespace korvane
