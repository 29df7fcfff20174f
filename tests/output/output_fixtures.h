// Fixtures of the output tests: objects put into a map without the file and edit code.
#pragma once

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "view/paint_fixtures.h"

namespace korvane {

struct TKorvaneTestAccess {
  static Integer add(TKorvane& map, const TQELMapObjectMem& obj)
  {
    TKorvane::Parts& p = *map.d;
    const Integer at = p.objects.AddObjectMem(obj);
    p.header.Count = p.objects.Count();
    p.index.AddObject(at);
    return at;
  }
};

namespace output_fixtures {

//! A filled polygon of one colour with an outline of the same colour.
inline TQELMapObjectMem Filled(Single x1, Single y1, Single x2, Single y2, TColor color)
{
  TQELMapObjectMem o = testing::Box(x1, y1, x2, y2);
  o.Pen.Color = color;
  o.Brush.Color = color;
  o.Brush.Style = Byte(TBrushStyle::bsSolid);
  return o;
}

}  // namespace output_fixtures
}  // namespace korvane
