// MapStore: list changes that keep the spatial index and the header's count in step.
#include "edit/mapstore.h"

#include <QString>

#include <algorithm>

#include "platform/rtl.h"

namespace korvane {

namespace {
[[noreturn]] void positionError(Integer p, Integer count)
{
  throw EListError(QStringLiteral("List index out of bounds (%1), list of %2 objects").arg(p).arg(count).toStdString());
}
}  // namespace

void MapStore::removeAt(Integer p)
{
  if (p < 0 || p >= objects.Count())
    positionError(p, objects.Count());
  TRect cells{0, 0, -1, -1};
  index.GetRect(p, cells);
  index.DelObject(cells, p);
  index.DecFrom(p);
  objects.DeleteObject(p);
}

void MapStore::insertAt(Integer p, const TQELMapObjectMem& Obj)
{
  if (p < 0 || p > objects.Count())
    positionError(p, objects.Count());
  objects.InsertObjectMem(p, Obj);
  index.IncFrom(p);
  index.AddObject(p);
}

bool AscendStrictly(std::span<const Integer> Positions)
{
  return std::adjacent_find(Positions.begin(), Positions.end(), [](Integer a, Integer b) { return a >= b; }) ==
         Positions.end();
}

std::vector<TQELMapObjectMem> MapStore::removeMany(std::span<const Integer> Positions)
{
  std::vector<TQELMapObjectMem> taken(Positions.size());
  if (!AscendStrictly(Positions)) {
    for (std::size_t i = Positions.size(); i-- > 0;) {
      const Integer p = Positions[i];
      if (p < 0 || p >= objects.Count())
        positionError(p, objects.Count());
      taken[i] = objects[p];
      removeAt(p);
    }
    return taken;
  }
  if (Positions.empty())
    return taken;
  if (Positions.front() < 0)
    positionError(Positions.front(), objects.Count());
  if (Positions.back() >= objects.Count())
    positionError(Positions.back(), objects.Count());
  // The index first, while the list still holds every object where it lies: the objects
  // leave it, then the positions above them move down, all in one pass.
  for (std::size_t i = 0; i < Positions.size(); ++i) {
    const Integer p = Positions[i];
    taken[i] = objects[p];
    TRect cells{0, 0, -1, -1};
    index.GetRect(p, cells);
    index.DelObject(cells, p);
  }
  index.DecFromMany(Positions);
  objects.DeleteObjects(Positions);
  return taken;
}

void MapStore::insertMany(std::span<const Integer> Positions, std::span<const TQELMapObjectMem> Objs)
{
  if (!AscendStrictly(Positions) && Positions.size() == Objs.size()) {
    for (std::size_t i = 0; i < Positions.size(); ++i)
      insertAt(Positions[i], Objs[i]);
    return;
  }
  // The list checks the positions before it changes; the positions the index holds then
  // move up in one pass, and each object is entered at its place, as insertAt enters it.
  objects.InsertObjects(Positions, Objs);
  index.IncFromMany(Positions);
  for (const Integer p : Positions)
    index.AddObject(p);
}

void MapStore::replaceAt(Integer p, const TQELMapObjectMem& Obj)
{
  if (p < 0 || p >= objects.Count())
    positionError(p, objects.Count());
  TRect cells{0, 0, -1, -1};
  index.GetRect(p, cells);
  index.DelObject(cells, p);
  objects.Put(p, Obj);
  index.AddObject(p);
}

Integer MapStore::append(const TQELMapObjectMem& Obj)
{
  const Integer p = objects.AddObjectMem(Obj);
  index.AddObject(p);
  return p;
}

void MapStore::move(Integer From, Integer To)
{
  if (From < 0 || From >= objects.Count())
    positionError(From, objects.Count());
  if (To < 0 || To >= objects.Count())
    positionError(To, objects.Count());
  if (From == To)
    return;
  const TQELMapObjectMem moved = objects[From];
  removeAt(From);
  insertAt(To, moved);
}

}  // namespace korvane
