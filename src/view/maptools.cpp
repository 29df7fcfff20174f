// Maptools: the routines of the view that go beyond plain geometry: fitting a picture into a
// rectangle, drawing an ellipse on a canvas, replacing characters in a string.
#include "view/maptools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace korvane {

void ChangeCharStr(std::string& S, char OldChar, char NewChar)
{
  std::replace(S.begin(), S.end(), OldChar, NewChar);
}

// ---- pictures -----------------------------------------------------------------------------

TRect GetRectPicture(const TRect& R, const TBitmap* Bitmap)
{
  if (Bitmap == nullptr)
    return R;
  const Integer rw = std::abs(R.Left - R.Right);
  const Integer rh = std::abs(R.Top - R.Bottom);
  const Integer cx = R.Left + Div(rw, 2);
  const Integer cy = R.Top + Div(rh, 2);
  const Integer bw = Bitmap->Width();
  const Integer bh = Bitmap->Height();
  // Shrink only. A side of zero length sets no limit, so an empty bitmap cannot turn the
  // factor into 0/0.
  double e = 1.0;
  if (bw > rw || bh > rh) {
    const double inf = std::numeric_limits<double>::infinity();
    const double ew = bw > 0 ? double(rw) / bw : inf;
    const double eh = bh > 0 ? double(rh) / bh : inf;
    e = std::min(ew, eh);
  }
  // Whole pixels: the scaled size is rounded, then halved by integer division.
  const Integer hw = Div(std::abs(Round(bw * e)), 2);
  const Integer hh = Div(std::abs(Round(bh * e)), 2);
  return Rect(cx - hw, cy - hh, cx + hw, cy + hh);
}


void KorvaneEllipse(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                    Integer X3, Integer Y3, Integer X4, Integer Y4)
{
  TQelMapPoint p[kEllipsePointCount];
  GetEllipsePoint(Single(X1), Single(Y1), Single(X2), Single(Y2), Single(X3), Single(Y3),
                  Single(X4), Single(Y4), p);
  // Device points: the Single curve points are rounded once, here.
  TPoint pts[kEllipsePointCount];
  for (int k = 0; k < kEllipsePointCount; ++k)
    pts[k] = {Round(p[k].X), Round(p[k].Y)};
  // Fill the figure through a path (no outline), then draw the outline over it, so the fill
  // never covers the pen.
  Canvas.BeginPath();
  Canvas.PolyBezier(pts);
  Canvas.EndPath();
  Canvas.FillPath();
  Canvas.PolyBezier(pts);
}


}  // namespace korvane
