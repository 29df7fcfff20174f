// Structural edits on the object list, as values the map control applies: the selection
// list, the members of a new group, the offsets that align objects on a reference, and the
// one arithmetic operation Transform applies to every coordinate of the map.
//
//   std::vector<Integer> sel;
//   AddSelected(sel, 5);  AddSelected(sel, 5);    // one 5
//   InvSelected(sel, 5);                          // none
//   const auto members = GroupablePositions(objects, {7, 2, 4});   // ascending, unlocked
//   const TQelMapPoint d = AlignOffset(reference, other, 1, 4);  // left and top edges
//   TransformObject(obj, 3, 2, mpLocked);         // every coordinate doubled
#pragma once

#include <span>
#include <vector>

#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/rtl.h"

namespace korvane {

// ---- the selection list (positions in the order they were selected, no repeats) -------------
//! Appends Index unless it is there.
void AddSelected(std::vector<Integer>& Selected, Integer Index);
//! Removes Index if it is there, else appends it.
void InvSelected(std::vector<Integer>& Selected, Integer Index);
//! Removes Index if it is there; the others keep their order.
void DelSelected(std::vector<Integer>& Selected, Integer Index);

// ---- grouping -------------------------------------------------------------------------------
//! Levels of groups in Obj: 0 for an object that is not a group, else 1 + the most levels
//! of a member; counted only up to Cap (an answer of Cap means Cap or more).
[[nodiscard]] Integer GroupLevels(const TQELMapObjectMem& Obj, Integer Cap);
//! The positions of Indexes that may enter a group: list positions whose object is not
//! locked (whatever mpLocked says) and holds fewer than kMaxGroupDepth levels of groups (the
//! new group must still fit in a file), ascending, each once (a position named twice would
//! otherwise be copied twice and delete a neighbour).
[[nodiscard]] std::vector<Integer> GroupablePositions(const TQelMapList& Objects, std::span<const Integer> Indexes);
//! The member list of a group of the objects at Positions, in that order: copies of the
//! records sharing their detail data, address and extension records (the objects leave the
//! list afterwards, so the members become the only owners).
[[nodiscard]] TQelMapList GroupMembers(const TQelMapList& Objects, std::span<const Integer> Positions);

// ---- alignment --------------------------------------------------------------------------------
//! The bounds of the four box corners and their centre.
struct ObjectBounds {
  Single minX = 0, minY = 0, maxX = 0, maxY = 0;
  Single cx = 0, cy = 0;
};
[[nodiscard]] ObjectBounds BoundsOf(const TQELMapObject& Obj);
//! How far Obj moves to be aligned on Reference. HorzMode: 1 left edges, 2 centres, 3 right
//! edges; VertMode: 4 top edges, 2 centres, 5 bottom edges; any other value: no move on that
//! axis.
[[nodiscard]] TQelMapPoint AlignOffset(const TQELMapObject& Reference, const TQELMapObject& Obj, Integer HorzMode,
                                       Integer VertMode);

// ---- the map-wide arithmetic transform --------------------------------------------------------
//! op(v) of Transform: v + Value (Mode 1), v - Value (2), v * Value (3), v / Value (4), and v
//! for any other Mode. Mode 4 with Value 0 leaves v as it is: a division by zero would turn
//! every coordinate into an infinity.
[[nodiscard]] double TransformValue(Integer Mode, Single Value, double V);
//! Whether the operation changes anything at all (Mode 1 .. 4, not Mode 4 with 0).
[[nodiscard]] bool TransformChanges(Integer Mode, Single Value);
//! Applies op to one record: the pen width (rounded, never below 0); the vertices of the
//! point kinds; a label's anchor and size (rounded, at least 1); a note's anchor; a bitmap's
//! box corners; a group's members, each by these same rules; the centre too. The record's own box
//! is left to the post that follows. A locked object while mpLocked is on is left wholly
//! as it is (answer false); otherwise the answer is true.
bool TransformObject(TQELMapObjectMem& Obj, Integer Mode, Single Value, bool mpLocked);

}  // namespace korvane
