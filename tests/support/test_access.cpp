// The tests' access to the map control's private state.
#include "support/test_access.h"

#include "control/korvane_p.h"

namespace korvane {

TKorvane::Parts& TKorvaneTestAccess::parts(TKorvane& map) { return *map.d; }

Integer TKorvaneTestAccess::add(TKorvane& map, const TQELMapObjectMem& obj)
{
  TKorvane::Parts& p = *map.d;
  const Integer at = p.objects.AddObjectMem(obj);
  p.header.Count = p.objects.Count();
  p.index.AddObject(at);
  return at;
}

void TKorvaneTestAccess::removeLast(TKorvane& map)
{
  TKorvane::Parts& p = *map.d;
  p.objects.DeleteObject(p.objects.Count() - 1);
  p.header.Count = p.objects.Count();
}

void TKorvaneTestAccess::setLastCode(TKorvane& map, Integer code) { map.d->header.LastCode = code; }

}  // namespace korvane
