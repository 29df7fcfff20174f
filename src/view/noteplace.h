// NotePlace: the device pixels a note's icon covers, for its drawing and for the bands that
// hand it only to the rows it reaches.
#pragma once

#include "platform/rtl.h"
#include "view/mapview.h"

namespace korvane {

//! The box (right and bottom excluded) of an icon of Width x Height pixels centred on the
//! map point (X, Y): icons keep their pixel size at every zoom and scale only with the
//! device, so a printed note is as large on paper as it is on the screen.
[[nodiscard]] inline TRect NotePlace(Single X, Single Y, Integer Width, Integer Height, const MapView& View)
{
  View.toDevice(X, Y);
  const double koef = View.paintKoef();
  const Integer w = Round(double(Width) * koef);
  const Integer h = Round(double(Height) * koef);
  const Integer left = Round(double(X) - w / 2.0);
  const Integer top = Round(double(Y) - h / 2.0);
  return {left, top, left + w, top + h};
}

}  // namespace korvane
