// Snapping the pointer to the map while drawing or dragging a vertex: the nearest vertex of
// a visible object within a few pixels, else the nearest point of one of its edges. The
// spatial index gives the candidates when it is active; otherwise the list is scanned.
//
//   const SnapResult s = SnapToObjects(objects, index, view, pointer, drawnIndex, 6);
//   if (s.snapped) pointer = s.point;
#pragma once

#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "view/mapview.h"

namespace korvane {

struct SnapResult {
  bool snapped = false;
  bool vertex = false;      //!< at a vertex (else on an edge)
  TQelMapPoint point{};
};

//! The point P moved to the nearest vertex within Tolerance pixels of the view, or else to
//! the nearest point of an edge within it, among the top-level polygons, lines, point marks
//! and Bezier curves (their nodes) whose box meets the view; the object at Exclude (the one
//! being drawn or edited) is left out.
[[nodiscard]] SnapResult SnapToObjects(const TQelMapList& Objects, const TQelMapIndex& Index,
                                       const MapView& View, TQelMapPoint P, Integer Exclude,
                                       Integer Tolerance);

}  // namespace korvane
