// The tests' access to the map control's private state.
#include "support/test_access.h"

#include "control/korvane_p.h"

#include <cmath>

namespace korvane {

// Reaches through the map's private pointer to set up state directly, bypassing the control's
// public calls. Objects, header count and index are separate parts, so each edit here must itself
// update those that depend on it.
TKorvane::Parts& TKorvaneTestAccess::parts(TKorvane& map) { return *map.d; }

Integer TKorvaneTestAccess::add(TKorvane& map, const TQELMapObjectMem& obj)
{
  TKorvane::Parts& p = *map.d;
  const Integer at = p.objects.AddObjectMem(obj);
  p.header.Count = p.objects.Count();
  // The index is given a position, so the object must already be in the list.
  p.index.AddObject(at);
  return at;
}

void TKorvaneTestAccess::removeLast(TKorvane& map)
{
  TKorvane::Parts& p = *map.d;
  // Needs a non-empty list: with no objects the position would be -1.
  p.objects.DeleteObject(p.objects.Count() - 1);
  p.header.Count = p.objects.Count();
}

void TKorvaneTestAccess::setLastCode(TKorvane& map, Integer code) { map.d->header.LastCode = code; }

Integer TKorvaneTestAccess::lastCode(TKorvane& map) { return map.d->header.LastCode; }

void TKorvaneTestAccess::setPointer(TKorvane& map, Single x, Single y)
{
  // Converts x and y in place; the next line rounds the device values to whole pixels.
  map.d->view.toDevice(x, y);
  map.d->gesture.pointer = {Integer(std::lround(x)), Integer(std::lround(y))};
}

void TKorvaneTestAccess::setPress(TKorvane& map, Single x, Single y) { map.d->gesture.press = {x, y}; }

void TKorvaneTestAccess::move(TKorvane& map, Integer From, Integer To)
{
  MapStore s = map.d->store();
  s.move(From, To);
  s.syncCount();
}

}  // namespace korvane
