// Helpers of the editing tests: maps loaded from small fixtures, the saved bytes of a map,
// the parts of the control the tests reach, and the check that the spatial index agrees
// with the list.
//
//   TKorvane map;  LoadContent(map, EveryKindMap());
//   const QByteArray before = SavedBytes(map);
//   ExpectIndexMatchesList(map);          // cell by cell against a fresh index
#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "model/mapfile.h"
#include "model/mapindex.h"
#include "platform/streams.h"
#include "support/map_fixtures.h"
#include "support/test_access.h"

namespace korvane {

namespace edittest {

using Access = TKorvaneTestAccess;

inline void LoadContent(TKorvane& map, const MapFileContent& content)
{
  TMemoryStream in(fixtures::MapFileBytes(content));
  map.LoadFromStream(in);
}

inline QByteArray SavedBytes(TKorvane& map)
{
  TMemoryStream out;
  map.SaveToStream(out);
  return QByteArray(reinterpret_cast<const char*>(out.Memory()), qsizetype(out.Size()));
}

//! The saved bytes with the header's LastCode taken as Code (codes only ever move forward).
inline QByteArray SavedBytesWithLastCode(TKorvane& map, Integer Code)
{
  const Integer now = Access::lastCode(map);
  Access::setLastCode(map, Code);
  QByteArray bytes = SavedBytes(map);
  Access::setLastCode(map, now);
  return bytes;
}

//! The box bounds the index files an object under (its four corners).
inline void BoxOf(const TQELMapObjectMem& o, Single& x1, Single& y1, Single& x2, Single& y2)
{
  x1 = std::min({o.X, o.X1, o.X2, o.X3});
  x2 = std::max({o.X, o.X1, o.X2, o.X3});
  y1 = std::min({o.Y, o.Y1, o.Y2, o.Y3});
  y2 = std::max({o.Y, o.Y1, o.Y2, o.Y3});
}

//! Returns an empty string when the live index holds, cell by cell, exactly what the list
//! says it should (every object once in each cell of its cell rectangle and nothing else)
//! and the header's count equals the list's; else what differs first.
inline std::string IndexMismatch(TKorvane& map)
{
  auto& p = Access::parts(map);
  if (p.header.Count != p.objects.Count())
    return "header count " + std::to_string(p.header.Count) + " list " + std::to_string(p.objects.Count());
  if (!p.index.Active())
    return {};
  long long entries = 0;
  for (Integer c = 0; c < p.index.Columns(); ++c)
    for (Integer r = 0; r < p.index.Rows(); ++r)
      for (Integer i : p.index.Kletka(c, r)) {
        if (i < 0 || i >= p.objects.Count())
          return "cell " + std::to_string(c) + "," + std::to_string(r) + " holds " + std::to_string(i);
        ++entries;
      }
  long long expected = 0;
  for (Integer i = 0; i < p.objects.Count(); ++i) {
    TRect cells{0, 0, -1, -1};
    p.index.GetRect(i, cells);
    for (Integer c = cells.Left; c <= cells.Right; ++c)
      for (Integer r = cells.Top; r <= cells.Bottom; ++r) {
        const auto k = p.index.Kletka(c, r);
        std::size_t times = 0;
        for (std::size_t j = 0, e = k.size(); j < e; ++j)
          times += k.data()[j] == i;
        if (times != 1)
          return "object " + std::to_string(i) + " not once in cell " + std::to_string(c) + "," + std::to_string(r);
        ++expected;
      }
  }
  if (entries != expected)
    return std::to_string(entries) + " entries for " + std::to_string(expected) + " object cells";
  return {};
}

//! The objects whose box meets the rectangle, by the index (candidates filtered by box) and
//! by a linear scan; the two must agree.
inline std::string QueryMismatch(TKorvane& map, Single x1, Single y1, Single x2, Single y2)
{
  auto& p = Access::parts(map);
  if (!p.index.Active())
    return {};
  const auto meets = [&](Integer i) {
    Single a, b, c, d;
    BoxOf(p.objects[i], a, b, c, d);
    return !(c < x1 || a > x2 || d < y1 || b > y2);
  };
  std::vector<Integer> scan;
  for (Integer i = 0; i < p.objects.Count(); ++i)
    if (meets(i))
      scan.push_back(i);
  p.index.GetObjects(x1, y1, x2, y2);
  std::vector<Integer> byIndex;
  for (Integer i : p.index.Result()) {
    if (i < 0 || i >= p.objects.Count())
      return "index answers position " + std::to_string(i) + " of " + std::to_string(p.objects.Count());
    if (meets(i))
      byIndex.push_back(i);
  }
  byIndex.erase(std::unique(byIndex.begin(), byIndex.end()), byIndex.end());
  if (byIndex != scan)
    return "query answers " + std::to_string(byIndex.size()) + " objects, scan " + std::to_string(scan.size());
  return {};
}

}  // namespace edittest
}  // namespace korvane
