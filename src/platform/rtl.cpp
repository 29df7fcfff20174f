// rtl: rectangle helpers and error raisers.
#include "platform/rtl.h"

#include <algorithm>

namespace korvane {

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
  // The overlap runs from the larger left and top to the smaller right and bottom: 0..10 and 5..20
  // give 5..10, while 0..10 and 10..20 merely touch and count as empty.
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  if (IsRectEmpty(r)) {
    dst = TRect{};
    return false;
  }
  dst = r;
  return true;
}

bool UnionRect(TRect& dst, const TRect& a, const TRect& b)
{
  // With two empty inputs dst becomes b, whatever its coordinates, and the result is false.
  if (IsRectEmpty(a)) {
    dst = b;
  } else if (IsRectEmpty(b)) {
    dst = a;
  } else {
    dst = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom)};
  }
  return !IsRectEmpty(dst);
}

void RaiseListIndexError(Integer index)
{
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace korvane
