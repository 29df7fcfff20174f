// prefetch: asking for the records of a drawing list ahead of drawing them. The records a
// view lists lie far apart in a large list, and each costs a trip to memory; asking for
// them some steps ahead lets those trips overlap.
//
//   for (std::size_t k = 0; k < n; ++k) {
//     PrefetchAhead(objects, k, n, [&](std::size_t j) { return list[j]; });
//     draw(objects[list[k]]);
//   }
#pragma once

#include <cstddef>

#include "model/korvane_types.h"
#include "model/maplist.h"
#include "model/mapobject.h"

namespace korvane {

// The helpers are always inlined: a prefetch changes no state the compiler sees, so a call
// of one that is not inlined may be dropped as a call without effect.

//! How many steps ahead a record is asked for; its detail block is asked for half as far
//! ahead, once the record has come.
inline constexpr std::size_t kPrefetchAhead = 16;

//! Starts loading the record at position i (both of its cache lines), when it exists.
[[gnu::always_inline]] inline void PrefetchRecord(const TQelMapList& Objects, Integer i)
{
  if (i < 0 || i >= Objects.Count())
    return;
  const char* p = reinterpret_cast<const char*>(&Objects[i]);
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(TQELMapObjectMem) - 1);
}

//! Starts loading the detail block of the record at position i (already loaded or on its
//! way), when it has one.
[[gnu::always_inline]] inline void PrefetchDetail(const TQelMapList& Objects, Integer i)
{
  if (i < 0 || i >= Objects.Count())
    return;
  if (const DetailBlock* b = Objects[i].Detail.get())
    __builtin_prefetch(b);
}

//! At step k of n, whose positions At(j) gives: asks for the record kPrefetchAhead steps
//! on and for the detail block of the one half as far.
template <class At>
[[gnu::always_inline]] inline void PrefetchAhead(const TQelMapList& Objects, std::size_t k, std::size_t n, At at)
{
  if (k + kPrefetchAhead < n)
    PrefetchRecord(Objects, at(k + kPrefetchAhead));
  if (k + kPrefetchAhead / 2 < n)
    PrefetchDetail(Objects, at(k + kPrefetchAhead / 2));
}

}  // namespace korvane
