// CustomLine: the patterned line, clipped to the client rectangle and walked pixel by pixel
// for the host's OnPixelLineEvent.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/canvas.h"
#include "view/mapview.h"
#include "view/objectpainter.h"

namespace korvane {

namespace {

// Coordinates are held as doubles carrying whole numbers: the products of the clipping
// steps are exact for every coordinate a device can have, and nothing overflows for the
// far-out values a caller may pass. Moved ends are kept within this bound.
constexpr double kCoordinateLimit = 1LL << 40;

// Cohen-Sutherland settles a segment in at most four moves per end; a pass count this large
// only stops a segment whose truncated moves keep it from settling, which is then not drawn.
constexpr int kMaxClipPasses = 32;

[[nodiscard]] int ClientCode(double x, double y, double w, double h)
{
  int code = 0;
  if (x < 0)
    code |= 1;
  else if (x > w)
    code |= 4;
  if (y < 0)
    code |= 2;
  else if (y > h)
    code |= 8;
  return code;
}

[[nodiscard]] double Moved(double from, double by)
{
  return std::clamp(from + std::trunc(by), -kCoordinateLimit, kCoordinateLimit);
}

// Clips (x1, y1)-(x2, y2) to (0, 0)-(w, h), edges included, with the integer steps of the
// original routine: each move truncates toward zero. Answers false when nothing remains.
// When the first end starts inside, the ends are swapped, so the walk may run backwards.
[[nodiscard]] bool ClipToClient(double& x1, double& y1, double& x2, double& y2, double w, double h)
{
  int c1 = ClientCode(x1, y1, w, h);
  int c2 = ClientCode(x2, y2, w, h);
  for (int pass = 0;; ++pass) {
    if ((c1 | c2) == 0)
      return true;
    if ((c1 & c2) != 0 || pass == kMaxClipPasses)
      return false;
    if (c1 == 0) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      std::swap(c1, c2);
    }
    // Every boundary the code names, in the order left, top, right, bottom; a boundary
    // parallel to the segment is skipped.
    if ((c1 & 1) != 0 && x2 != x1) {
      y1 = Moved(y1, -x1 * (y2 - y1) / (x2 - x1));
      x1 = 0;
    }
    if ((c1 & 2) != 0 && y2 != y1) {
      x1 = Moved(x1, -y1 * (x2 - x1) / (y2 - y1));
      y1 = 0;
    }
    if ((c1 & 4) != 0 && x2 != x1) {
      y1 = Moved(y1, (y2 - y1) * (w - x1) / (x2 - x1));
      x1 = w;
    }
    if ((c1 & 8) != 0 && y2 != y1) {
      x1 = Moved(x1, (x2 - x1) * (h - y1) / (y2 - y1));
      y1 = h;
    }
    c1 = ClientCode(x1, y1, w, h);
  }
}

// What the per-pixel callback needs, behind one pointer so that the walk's callback fits
// std::function's inline storage and no segment allocates.
struct PixelWalk {
  PaintHost& host;
  const TQELMapObjectMem& obj;
  TCanvas& canvas;
  double koef;
  Integer counter = 0;
};

}  // namespace

void ObjectPainter::CustomLine(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2,
                               const MapView& View, const PaintSettings& Settings)
{
  // The control's client rectangle, for every canvas: the printer's page too.
  const double w = std::max<Integer>(Settings.ClientWidth, 0);
  const double h = std::max<Integer>(Settings.ClientHeight, 0);
  double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  if (!ClipToClient(x1, y1, x2, y2, w, h))
    return;
  if (!host_.PixelLineAssigned())
    return;

  static const TQELMapObjectMem kNoObject;
  // The counter restarts for every segment: a line's pattern is laid per segment.
  PixelWalk walk{host_, paintedObject_ != nullptr ? *paintedObject_ : kNoObject, Canvas,
                 double(View.paintKoef())};
  LineDDA(int(x1), int(y1), int(x2), int(y2), [&walk](int x, int y) {
    walk.host.PixelLineEvent(walk.obj, x, y, walk.counter, walk.koef, walk.canvas);
    ++walk.counter;
  });
}

}  // namespace korvane
