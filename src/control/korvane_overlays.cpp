// TKorvane feedback on the window: the measuring and region point lists, the find scale,
// the cursor, and the overlays the window paint draws over the picture in their order.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

void TKorvane::ChangeCursor(TCursor Value)
{
  TCursor wanted = Value;
  bool active = false;
  if (OnCursorChange)
    OnCursorChange(wanted, active);
  if (active) {
    if (Cursor() != wanted)
      SetCursor(wanted);
  } else {
    SetCursor(Value);  // a change the handler made without taking over is ignored
  }
}

Integer TKorvane::ScaleFind() const { return d->settings.scaleFind; }

void TKorvane::SetScaleFind(Integer Value) { d->settings.scaleFind = Value; }

std::vector<TQelMapPoint>& TKorvane::MeasurePoints() { return d->gesture.measure; }

std::vector<TQelMapPoint>& TKorvane::RegionPoints() { return d->gesture.region; }

// The overlays belong to the measuring, region, guide-line, handle and lens feedback; until
// those exist the window shows the picture alone.
void TKorvane::PaintMeasure() {}

void TKorvane::PaintRegion() {}

void TKorvane::Napravl() {}

void TKorvane::PaintFocusObject() {}

void TKorvane::PaintSelectLinza() {}

}  // namespace korvane
