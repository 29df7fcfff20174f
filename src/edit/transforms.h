// Object transforms: move, scale, resize by a size handle and rotate one object record in
// place, every kind included (a group's members recursively), the centre kept in step.
// Vertices, a label's or note's anchor and a group's members are changed in the data the
// record refers to, so a buffered record changes the stored object's points at once; its
// own fields (box, centre) reach the list when it is posted. Nothing here posts, records
// undo or repaints, and nothing looks at Lock.
//
//   SysMoveObject(obj, 5, -3, measure);           // every point and the centre by (5, -3)
//   CustomResizeObject(obj, obj, 4, false, 20, 10); // handle 4 dragged to (20, 10)
//   CustomRotateObject(obj, 90, obj.CentreX, obj.CentreY);
#pragma once

#include <functional>

#include "model/mapobject.h"

namespace korvane {

//! Recomputes the box corners of a record (text labels need a canvas to be measured).
using BoxMeasure = std::function<void(TQELMapObjectMem&)>;

//! Moves Obj by (DX, DY): its points (members recursively), its centre, then its box.
void SysMoveObject(TQELMapObjectMem& Obj, Single DX, Single DY, const BoxMeasure& Measure);

//! Scales Other by KX in x and KY in y away from corner 0 of Obj (distances taken as absolute
//! values). A group scales its members against Obj and keeps its own centre.
void SetSizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Single KX, Single KY);

//! Resizes Other so that size handle Handle (0 .. 7) of Obj's box follows the pointer at
//! (MX, MY); Proportional keeps the aspect on corner handles. Zero extents count as 1, and
//! a handle dragged past its anchor grows the object again on its former side. Another
//! Handle value changes nothing.
void CustomResizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Integer Handle, bool Proportional,
                        Single MX, Single MY);

//! Rotates Obj by Angle degrees about (CX, CY): its points, a label's base line and angle,
//! a group's members, the centre. A text label is left alone for |Angle| < 0.1. Answers
//! whether anything was turned (the picture must then be redrawn). The box is left to the
//! next post.
bool CustomRotateObject(TQELMapObjectMem& Obj, Single Angle, Single CX, Single CY);

}  // namespace korvane
