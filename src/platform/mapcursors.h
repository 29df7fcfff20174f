// mapcursors: the map control's own cursor images, numbers 1000 ... 1020, drawn in code (no
// image files) and registered in the screen cursor table:
//
//   1000-1007  edge scrolling: an arrow toward the edge or corner, hot spot at its tip
//   1008       the lens: hot spot in the middle of the glass
//   1009       rotation corner: a turning arrow round the hot spot
//   1010       vertex: a four-way arrow round a small square, hot spot in the square
//   1011-1018  middle-button scrolling: an origin ring (the hot spot) and an arrowhead
//              toward the direction of travel
//   1019       eyedropper: hot spot at the tip
//   1020       the drag hand: hot spot in the palm
//
//   RegisterMapCursors();                 // at the map's construction; repeats are harmless
//   control.SetCursor(kCursorLens);
#pragma once

#include <QImage>
#include <QPoint>

#include "platform/cursors.h"

namespace korvane {

inline constexpr TCursor kCursorScrollLeft = 1000;     //!< then up, right, down, left-up,
                                                       //!< right-up, right-down, left-down
inline constexpr TCursor kCursorLens = 1008;
inline constexpr TCursor kCursorRotate = 1009;
inline constexpr TCursor kCursorMovePixel = 1010;
inline constexpr TCursor kCursorMiddleScrollLeft = 1011;  //!< the same eight directions
inline constexpr TCursor kCursorEyedropper = 1019;
inline constexpr TCursor kCursorHand = 1020;
inline constexpr TCursor kFirstMapCursor = 1000;
inline constexpr TCursor kLastMapCursor = 1020;

struct CursorImage {
  QImage image;  //!< 32 x 32, transparent outside the drawing
  QPoint hotSpot;
};

//! The image and hot spot of a map cursor; an empty image for a number outside 1000 ... 1020.
[[nodiscard]] CursorImage MapCursorImage(TCursor id);

//! Registers the 21 map cursors with Screen(). Needs a QGuiApplication.
void RegisterMapCursors();

}  // namespace korvane
