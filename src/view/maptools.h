// Maptools: the view's routines beyond plain geometry (which is in geometry/geometry.h,
// included here for the callers of both): fitting a picture into a rectangle, drawing an
// ellipse on a canvas, replacing characters in a string.
#pragma once

#include <string>

#include "geometry/geometry.h"
#include "platform/rtl.h"

namespace korvane {

class TCanvas;
class TBitmap;

//! Replaces every OldChar in S by NewChar.
void ChangeCharStr(std::string& S, char OldChar, char NewChar);

// ---- pictures -----------------------------------------------------------------------------

//! The rectangle a bitmap takes when centred in R: its natural size when it fits, otherwise
//! shrunk to fit keeping its proportions; never enlarged. No bitmap gives R itself.
[[nodiscard]] TRect GetRectPicture(const TRect& R, const TBitmap* Bitmap);

// ---- drawing -------------------------------------------------------------------------------

//! Fills the ellipse in the device rectangle C1..C4 with the canvas brush, then outlines it
//! with the canvas pen, so the fill never covers the outline.
void KorvaneEllipse(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                    Integer X3, Integer Y3, Integer X4, Integer Y4);

}  // namespace korvane
