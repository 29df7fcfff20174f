// Focus handles: where the handles of the selected object lie in each handle mode, which
// handle is under the pointer and what cursor it asks for, and the drawing of the selection
// frame, the object frame and the handles on a window canvas.
//
// Handle modes: 0 size handles (numbered 0 ... 7 as the resize transform numbers them), 1
// vertex handles, 2 rotation handles (the four corners and the centre).
//
//   FocusScene s{obj, view};                      // the buffered object, the screen view
//   s.handleMode = 1;  s.selectedObject = true;
//   PaintFocus(window, s);                        // frames and handles, XOR where reversible
//   HandleHit hit = FindHandle(obj, 1, view, {x, y}, 4);
//   if (hit.kind == HandleHit::Vertex) ...        // HandleCursor(hit) == kCursorMovePixel
//
// Everything works in client pixels of the given view; nothing here knows the map control.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "model/mapobject.h"
#include "platform/canvas.h"
#include "platform/cursors.h"
#include "platform/rtl.h"
#include "view/mapview.h"

namespace korvane {

inline constexpr Integer kHandleModeSize = 0;
inline constexpr Integer kHandleModeVertex = 1;
inline constexpr Integer kHandleModeRotate = 2;

//! The map positions of the eight size handles, numbered as the resize transform takes
//! them: 0 corner 0, 1 middle of the edge at Y, 2 corner 1, 3 middle of the edge at X1,
//! 4 corner 2, 5 middle of the edge at Y2, 6 corner 3, 7 middle of the edge at X. Drawing,
//! hit testing and the cursor all use these, so a handle is pressed where it is drawn.
[[nodiscard]] std::array<TQelMapPoint, 8> SizeHandlePositions(const TQELMapObject& Obj);
//! The four box corners (X, Y) ... (X3, Y3), the rotation handles.
[[nodiscard]] std::array<TQelMapPoint, 4> CornerPositions(const TQELMapObject& Obj);

//! Whether the object shows (and lets the pointer take) vertex handles: a vertex kind other
//! than the ellipse, with at least one vertex.
[[nodiscard]] bool HasVertexHandles(const TQELMapObjectMem& Obj);
//! Whether rotation mode shows the centre mark (every kind but the note).
[[nodiscard]] inline bool HasCentreMark(const TQELMapObject& Obj) { return Obj.Tag != okZametka; }

//! One vertex handle: a hollow square at a vertex, or a filled control-point square with a
//! dashed line to the node it belongs to (Bezier curves).
struct VertexHandle {
  enum Style : Byte { Node, ControlBefore, ControlAfter };
  TQelMapPoint at;
  Style style = Node;
  TQelMapPoint node{};  //!< the node a control point's line goes to
};
//! The vertex handles of an object in drawing order; none when !HasVertexHandles.
[[nodiscard]] std::vector<VertexHandle> VertexHandles(const TQELMapObjectMem& Obj);

//! The client pixel of a handle's map position: the view's transform, truncated.
[[nodiscard]] TPoint HandlePixel(const MapView& View, TQelMapPoint P);
//! Whether the pointer pixel lies in the square of half size SizeRect round the handle.
[[nodiscard]] bool PointOnHandle(TPoint Pointer, TPoint Handle, Integer SizeRect);

//! What the pointer is over.
struct HandleHit {
  enum Kind : Byte { None, Centre, Vertex, Corner, Size };
  Kind kind = None;
  Integer index = -1;  //!< vertex index, corner 0 ... 3 or size handle 0 ... 7
  friend bool operator==(const HandleHit&, const HandleHit&) = default;
};
//! The handle of Obj under the pointer in a handle mode, tested in this order: the centre
//! (mode 2), the vertices from the last to the first (mode 1), the corners (mode 2), the
//! size handles 0 ... 7 (mode 0).
[[nodiscard]] HandleHit FindHandle(const TQELMapObjectMem& Obj, Integer Mode, const MapView& View, TPoint Pointer,
                                   Integer SizeRect);
//! The cursor a handle asks for: crSizeAll for the centre, the vertex and rotation cursors,
//! the four sizing arrows by size handle; crDefault for none.
[[nodiscard]] TCursor HandleCursor(const HandleHit& Hit);

// ---- drawing ------------------------------------------------------------------------------
//! One square handle: Rectangle (x - s, y - s, x + s, y + s) round the truncated screen
//! point with the canvas's pen and brush in pen mode Mode. In copy mode the square is then
//! filled with the brush (FillRect); in a combining mode the rectangle's own fill, combined
//! by that mode, is the fill, as a copying FillRect would make the square irreversible.
void PaintHandleRect(TCanvas& Canvas, const MapView& View, Single X, Single Y, TPenMode Mode, Integer SizeRect);
//! One round handle: as PaintHandleRect with an ellipse in a box 2 pixels larger each way.
void PaintHandleCircle(TCanvas& Canvas, const MapView& View, Single X, Single Y, TPenMode Mode, Integer SizeRect);

//! What PaintFocus draws from.
struct FocusScene {
  const TQELMapObjectMem& object;                //!< the edit buffer's object
  const MapView& view;
  std::span<const TQELMapObjectMem> selection{};  //!< the selected objects' records
  bool selectedObject = false;
  Integer handleMode = kHandleModeSize;
  Integer sizeRect = 4;
  bool borderSelectedObject = true;
  bool mpEdit = true;
  bool mpLocked = false;
  TColor backgroundColor = clGreen;
};
//! The selection frame round two or more selected objects, the dotted frame of the object
//! (with BorderSelectedObject, fewer than two selected) and its handles in the scene's mode.
//! Frames and the size and vertex handles are drawn in XOR, so drawing them twice restores
//! the canvas; the rotation handles are drawn in copy mode, black with a white shadow, and
//! go with the next copy of the picture. The canvas's pen and brush are left as drawn.
void PaintFocus(TCanvas& Canvas, const FocusScene& Scene);

}  // namespace korvane
