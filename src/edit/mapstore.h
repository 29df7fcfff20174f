// MapStore: the object list together with the spatial index and the header's object count,
// changed only in steps that keep the three in agreement. The edit buffer and the undo
// journal store, remove and put back objects through it.
//
//   MapStore store{objects, index, header};
//   store.replaceAt(p, edited);   // index entry moved to the new box, record overwritten
//   store.removeAt(q);            // index entries above q shift down
#pragma once

#include <span>
#include <vector>

#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"

namespace korvane {

//! True when the positions ascend strictly: a change at all of them can be made in one pass.
[[nodiscard]] bool AscendStrictly(std::span<const Integer> Positions);

struct MapStore {
  TQelMapList& objects;
  TQelMapIndex& index;
  TQelMapHeader& header;

  [[nodiscard]] Integer count() const { return objects.Count(); }
  //! The header's copy of the object count, refreshed from the list.
  void syncCount() { header.Count = objects.Count(); }

  //! Takes object p out of the index (the positions above it move down) and the list.
  //! Raises EListError for a position outside the list, changing nothing.
  void removeAt(Integer p);
  //! Inserts Obj before position p (0 .. count) and enters it into the index. Raises
  //! EListError for a position outside that range, changing nothing.
  void insertAt(Integer p, const TQELMapObjectMem& Obj);
  //! removeAt of every position of Positions from the last; answers the records taken out
  //! (sharing their data), in the order of Positions. Positions that ascend strictly move
  //! the list and the index's positions in one pass each, and a position outside the list
  //! then raises EListError before anything changes.
  std::vector<TQELMapObjectMem> removeMany(std::span<const Integer> Positions);
  //! insertAt(Positions[i], Objs[i]) for each i in turn. Positions that ascend strictly (the
  //! places the objects end at, as TQelMapList::InsertObjects takes them) move the list and
  //! the index's positions in one pass each, and positions it cannot take then raise
  //! EListError before anything changes.
  void insertMany(std::span<const Integer> Positions, std::span<const TQELMapObjectMem> Objs);
  //! Overwrites the record at p (0 .. count-1) with Obj, moving its index entries from the
  //! stored box to Obj's. Raises EListError for a position outside the list.
  void replaceAt(Integer p, const TQELMapObjectMem& Obj);
  //! Appends Obj and enters it into the index; answers its position.
  Integer append(const TQELMapObjectMem& Obj);
  //! Moves the object at From (0 .. count-1) to position To (0 .. count-1), the objects
  //! between shifting by one, the index following.
  void move(Integer From, Integer To);
};

}  // namespace korvane
