// TKorvane feedback on the window: the measuring and region point lists, the find scale,
// the cursor, and the overlays the window paint draws over the picture in their order.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

Integer TKorvane::ScaleFind() const { return d->settings.scaleFind; }

void TKorvane::SetScaleFind(Integer Value) { d->settings.scaleFind = Value; }

std::vector<TQelMapPoint>& TKorvane::MeasurePoints() { return d->gesture.measure; }

std::vector<TQelMapPoint>& TKorvane::RegionPoints() { return d->gesture.region; }

// The overlays belong to the measuring, region, guide-line, handle and lens feedback; until
// those exist the window shows the picture alone.
void TKorvane::PaintMeasure() {}

void TKorvane::PaintRegion() {}

void TKorvane::Napravl() {}

void TKorvane::PaintSelectLinza() {}

}  // namespace korvane
