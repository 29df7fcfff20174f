// MapStore: list changes that keep the spatial index and the header's count in step.
#include "edit/mapstore.h"

#include <QString>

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

void MapStore::removeMany(std::span<const Integer> Positions)
{
  for (std::size_t i = 0; i < Positions.size(); ++i)
    if (Positions[i] < 0 || Positions[i] >= objects.Count() || (i > 0 && Positions[i] <= Positions[i - 1]))
      positionError(Positions[i], objects.Count());
  // The index first, while the list still holds every object where it lies: the objects
  // leave it, then the positions above them move down, all in one pass.
  for (const Integer p : Positions) {
    TRect cells{0, 0, -1, -1};
    index.GetRect(p, cells);
    index.DelObject(cells, p);
  }
  index.DecFromMany(Positions);
  objects.DeleteObjects(Positions);
}

void MapStore::insertMany(std::span<const Integer> Positions, std::span<const TQELMapObjectMem> Objs)
{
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
