// TKorvane hit testing: forwards to the box test, the shape tests and the HitTester over the
// map's list, index and view.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

bool TKorvane::TestObject(const TQelMapList& List, Integer Index) const
{
  return korvane::TestObject(d->view, List, Index);
}

bool TKorvane::FindObject(Single X, Single Y)
{
  // Every note under test asks for its icon's size: each picture is decoded once and kept.
  IconCacheScope icons(d->icons);
  return d->hits.FindObject(X, Y);
}

Integer TKorvane::TestPointFromObject(Single& X, Single& Y, const TQelMapList& List, Integer Index)
{
  return d->hits.TestPointFromObject(X, Y, List, Index);
}

bool TKorvane::InObject(Single X, Single Y, std::span<const TQelMapPoint> Points)
{
  return korvane::InObject(X, Y, Points);
}

bool TKorvane::TestLine(Single X, Single Y, Single X1, Single Y1, Single X2, Single Y2, Single Width)
{
  return korvane::TestLine(X, Y, X1, Y1, X2, Y2, Width);
}

std::uint64_t MapHosts::IconSizesRevision() { return icons_->picturesRevision(); }

const std::vector<Integer>& TKorvane::Found() const { return d->hits.Found(); }

}  // namespace korvane
