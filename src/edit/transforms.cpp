// Object transforms: the points of each kind, moved, scaled, resized and rotated.
#include "edit/transforms.h"

#include <cmath>
#include <cstring>

#include "geometry/geometry.h"
#include "model/maplist.h"

namespace korvane {

namespace {

//! Calls F(x, y) on every point of a non-group record and writes the results back: each
//! whole vertex of a vertex kind, the anchor of a text label or note. Bitmaps have none.
template <class F>
void forEachPoint(TQELMapObjectMem& Obj, F&& f)
{
  if (!Obj.Detail)
    return;
  DetailBlock& block = *Obj.Detail;
  std::size_t n = 0;
  if (IsVertexKind(Obj.Tag))
    n = std::size_t(Obj.vertexCount());
  else if ((Obj.Tag == okText || Obj.Tag == okZametka) && block.size() >= std::size_t(kVertexRecordSize))
    n = 1;
  for (std::size_t i = 0; i < n; ++i) {
    Byte* p = block.data() + i * std::size_t(kVertexRecordSize);
    Single xy[2];
    std::memcpy(xy, p, sizeof xy);
    f(xy[0], xy[1]);
    std::memcpy(p, xy, sizeof xy);
  }
}

template <class F>
void forEachMember(TQELMapObjectMem& Obj, F&& f)
{
  if (Obj.Tag != okGroup || !Obj.Members)
    return;
  for (TQELMapObjectMem& m : *Obj.Members)
    f(m);
}

//! Where a handle's anchor lies and which axes it changes.
struct HandleGeometry {
  Single ax = 0, ay = 0;  //!< the anchor
  bool changesX = false, changesY = false;
  bool anchorRight = false;   //!< the anchor x is on the larger-x side
  bool anchorBottom = false;  //!< the anchor y is on the larger-y side
  Single kx = 1, ky = 1;
};

Single extent(Single a, Single b)
{
  const Single e = std::fabs(a - b);
  return e == 0 ? Single(1) : e;
}

bool handleGeometry(const TQELMapObjectMem& o, Integer handle, bool proportional, Single mx, Single my,
                    HandleGeometry& g)
{
  switch (handle) {
    case 0: g = {o.X2, o.Y2, true, true, true, true}; break;
    case 1: g = {0, o.Y2, false, true, false, true}; break;
    case 2: g = {o.X3, o.Y3, true, true, false, true}; break;
    case 3: g = {o.X, 0, true, false, false, false}; break;
    case 4: g = {o.X, o.Y, true, true, false, false}; break;
    case 5: g = {0, o.Y, false, true, false, false}; break;
    case 6: g = {o.X1, o.Y1, true, true, true, false}; break;
    case 7: g = {o.X1, 0, true, false, true, false}; break;
    default: return false;
  }
  switch (handle) {
    case 0:
    case 4:
      g.kx = std::fabs(g.ax - mx) / extent(o.X2, o.X);
      g.ky = std::fabs(g.ay - my) / extent(o.Y2, o.Y);
      break;
    case 2:
    case 6:
      g.kx = std::fabs(g.ax - mx) / extent(o.X3, o.X1);
      g.ky = std::fabs(g.ay - my) / extent(o.Y3, o.Y1);
      break;
    case 1:
    case 5:
      g.ky = std::fabs(g.ay - my) / extent(o.Y2, o.Y);
      break;
    case 3:
      g.kx = std::fabs(g.ax - mx) / extent(o.X1, o.X);
      break;
    case 7:
      g.kx = std::fabs(g.ax - mx) / extent(o.X1, o.X3);
      break;
  }
  if (proportional && handle % 2 == 0) {
    const Single k = std::min(g.kx, g.ky);
    g.kx = g.ky = k;
  }
  return true;
}

void resizePoint(const HandleGeometry& g, Single& x, Single& y)
{
  if (g.changesX)
    x = g.anchorRight ? g.ax - std::fabs(g.ax - x) * g.kx : g.ax + std::fabs(g.ax - x) * g.kx;
  if (g.changesY)
    y = g.anchorBottom ? g.ay - std::fabs(g.ay - y) * g.ky : g.ay + std::fabs(g.ay - y) * g.ky;
}

}  // namespace

void SysMoveObject(TQELMapObjectMem& Obj, Single DX, Single DY, const BoxMeasure& Measure)
{
  if (Obj.Tag == okGroup)
    forEachMember(Obj, [&](TQELMapObjectMem& m) { SysMoveObject(m, DX, DY, Measure); });
  else
    forEachPoint(Obj, [&](Single& x, Single& y) {
      x += DX;
      y += DY;
    });
  Obj.CentreX += DX;
  Obj.CentreY += DY;
  if (Measure)
    Measure(Obj);
}

void SetSizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Single KX, Single KY)
{
  // Corner 0 is read before anything changes: Obj and Other are often the same record.
  const Single x0 = Obj.X, y0 = Obj.Y;
  if (Other.Tag == okGroup) {
    forEachMember(Other, [&](TQELMapObjectMem& m) { SetSizeObject(Obj, m, KX, KY); });
    return;
  }
  forEachPoint(Other, [&](Single& x, Single& y) {
    x = x0 + KX * std::fabs(x0 - x);
    y = y0 + KY * std::fabs(y0 - y);
  });
  Other.CentreX = x0 + KX * std::fabs(x0 - Other.CentreX);
  Other.CentreY = y0 + KY * std::fabs(y0 - Other.CentreY);
}

void CustomResizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Integer Handle, bool Proportional,
                        Single MX, Single MY)
{
  HandleGeometry g;
  // The factors come from Obj's box as it is now, before Other (often Obj itself) changes.
  if (!handleGeometry(Obj, Handle, Proportional, MX, MY, g))
    return;
  if (Other.Tag == okGroup) {
    const TQELMapObjectMem box = Obj;  // the members are resized against the group's box
    forEachMember(Other, [&](TQELMapObjectMem& m) { CustomResizeObject(box, m, Handle, Proportional, MX, MY); });
  } else {
    forEachPoint(Other, [&](Single& x, Single& y) { resizePoint(g, x, y); });
  }
  resizePoint(g, Other.CentreX, Other.CentreY);
}

bool CustomRotateObject(TQELMapObjectMem& Obj, Single Angle, Single CX, Single CY)
{
  switch (Obj.Tag) {
    case okText: {
      if (std::fabs(Angle) < 0.1f)
        return false;
      TQELMapText text;
      korvane::DetailGetText(Obj, text);
      Rotate(CX, CY, Angle, text.X, text.Y);
      Rotate(CX, CY, Angle, Obj.X1, Obj.Y1);
      text.Angle = Round(10.0 * double(Ugol(text.X, text.Y, Obj.X1, Obj.Y1)));
      korvane::DetailPutText(Obj, text, false);
      break;
    }
    case okGroup:
      forEachMember(Obj, [&](TQELMapObjectMem& m) { (void)CustomRotateObject(m, Angle, CX, CY); });
      break;
    default:
      forEachPoint(Obj, [&](Single& x, Single& y) { Rotate(CX, CY, Angle, x, y); });
      break;
  }
  Rotate(CX, CY, Angle, Obj.CentreX, Obj.CentreY);
  return true;
}

}  // namespace korvane
