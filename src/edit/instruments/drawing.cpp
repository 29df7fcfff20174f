// The drawing instruments' presses and moves.
#include "edit/instruments/drawing.h"

namespace korvane {

// ---- shared steps ---------------------------------------------------------------------------

TQelMapPoint DrawingInstrument::snapped(const PointerEvent& e) const
{
  // The index of a finished drawing stays in state_, so the drawing flag decides whether it still
  // counts.
  return host_.snap(e.map, state_.drawing ? state_.index : -1);
}

// Puts all the starting vertices on the pressed point; later moves pull some of them away. The
// object is stored at once, so the moves that follow change a list object and not a loose buffer.
void DrawingInstrument::start(TQelMapPoint p, Integer Points)
{
  state_.drawing = true;
  host_.setSelectedObject(true);
  host_.setHandleMode(1);
  state_.start = p;
  host_.appendObject();
  EditBuffer& b = host_.buffer();
  for (Integer i = 0; i < Points; ++i)
    DetailInsCoo(b.TekObject, i, p.X, p.Y, host_.lockedOption());
  // The last vertex is the one that follows the pointer: 1 for a polyline, 3 for a curve.
  state_.point = Points - 1;
  host_.postObject();
  // Valid after the post, which puts the new object at the end of the list.
  state_.index = host_.objectCount() - 1;
  // Kept beside the position, as loadDrawn() uses it to tell whether the object there is still
  // this one.
  state_.kode = b.TekObject.Kode;
  host_.redrawObject(state_.index);
  host_.setUndoArmed(true);
  // Recorded after the post, when NomerEdit names a stored object.
  host_.recordUndo(b.NomerEdit, uAppend);
}

// Reloads the drawn object into the buffer. On false the drawing is over and the buffer may hold a
// different object, so callers return without changing or posting it.
bool DrawingInstrument::loadDrawn()
{
  // Undo, a delete or a load may have taken the object away in the middle of the drawing: the
  // position then names another object (or none), which must not be changed in its place.
  if (state_.index < 0 || state_.index >= host_.objectCount()) {
    state_.drawing = false;
    return false;
  }
  host_.editObject(state_.index);
  if (host_.buffer().TekObject.Kode != state_.kode) {
    state_.drawing = false;
    return false;
  }
  return true;
}

void DrawingInstrument::finish()
{
  // Leaves the stored object as the last press or move made it; this ends the drawing and
  // refreshes the picture.
  state_.drawing = false;
  host_.clearSnap();
  host_.rebuild();
  host_.repaint();
  host_.setSelectedObject(false);
}

// Common frame of the moves: change edits the buffered object and answers whether it did. False
// skips the posts and the redraw.
template <class Change>
void DrawingInstrument::step(Change change)
{
  if (!state_.drawing || !loadDrawn())
    return;
  TQELMapObjectMem& o = host_.buffer().TekObject;
  // Taken before the change, so the redraw covers the area the object leaves as well as the one it
  // enters.
  const TRect before = host_.bufferRect();
  if (!change(o))
    return;
  // Posted twice because the centre is derived from the box corners: the first post measures the
  // new box, then the centre is reset, and the second stores it. EditBuffer::post gives a centre
  // by itself to appended objects alone.
  host_.postObject();
  host_.resetBufferCentre();
  host_.postObject();
  host_.redrawRects(before, host_.bufferRect());
}

namespace {

[[nodiscard]] TQelMapPoint vertexOf(const TQELMapObjectMem& o, Integer i)
{
  Single x = 0, y = 0;
  DetailGetCoo(o, i, x, y);
  return {x, y};
}

}  // namespace

// ---- polylines ------------------------------------------------------------------------------

void PolylineInstrument::press(const PointerEvent& e)
{
  if (!host_.editAllowed())
    return;
  const TQelMapPoint p = snapped(e);
  if (!state_.drawing) {
    // Vertex 0 stays at the press and vertex 1 follows the pointer.
    start(p, 2);
    return;
  }
  if (!loadDrawn())
    return;
  EditBuffer& b = host_.buffer();
  if (e.left()) {
    // The vertex that followed the pointer stays where it is and a new one takes over: after the
    // start point is 1, and the next left press inserts vertex 2.
    ++state_.point;
    DetailInsCoo(b.TekObject, state_.point, p.X, p.Y, host_.lockedOption());
    host_.postObject();
    host_.redrawObject(state_.index);
  } else if (e.right()) {
    // Two vertices enclose no area, so such a polygon becomes a line. The tag must be posted
    // before finish() rebuilds.
    if (b.TekObject.Tag == okPolygon && b.TekObject.vertexCount() == 2) {
      b.TekObject.Tag = okLine;
      host_.postObject();
    }
    finish();
  }
}

void PolylineInstrument::move(const PointerEvent& e)
{
  if (!state_.drawing)
    return;
  const TQelMapPoint p = snapped(e);
  step([&](TQELMapObjectMem& o) {
    // A snapped pointer often stays on the same point between moves; this spares the posts and the
    // redraw.
    if (vertexOf(o, state_.point) == p)
      return false;
    DetailPutCoo(o, state_.point, p.X, p.Y, host_.lockedOption());
    return true;
  });
}

// ---- rectangles and ellipses ----------------------------------------------------------------

void RectangleInstrument::press(const PointerEvent& e)
{
  if (!host_.editAllowed())
    return;
  // The button is not looked at: any second press ends the figure, in the shape of the last move.
  if (state_.drawing) {
    finish();
    return;
  }
  start(snapped(e), 4);
}

void RectangleInstrument::move(const PointerEvent& e)
{
  if (!state_.drawing)
    return;
  const TQelMapPoint p = snapped(e);
  step([&](TQELMapObjectMem& o) {
    // Vertex 0 is the fixed corner and the other three are derived from it and the pointer: (10,
    // 20) and (50, 40) give (50, 20), (50, 40) and (10, 40).
    const TQelMapPoint v0 = vertexOf(o, 0);
    if (v0 == p)
      return false;
    const bool locked = host_.lockedOption();
    DetailPutCoo(o, 1, p.X, v0.Y, locked);
    DetailPutCoo(o, 2, p.X, p.Y, locked);
    DetailPutCoo(o, 3, v0.X, p.Y, locked);
    return true;
  });
}

// ---- Bezier curves --------------------------------------------------------------------------

void BezierInstrument::press(const PointerEvent& e)
{
  if (!host_.editAllowed())
    return;
  const TQelMapPoint p = snapped(e);
  if (!state_.drawing) {
    // One whole segment: node, control, control, node.
    start(p, 4);
    return;
  }
  if (!loadDrawn())
    return;
  if (e.left()) {
    EditBuffer& b = host_.buffer();
    // Adds a segment of two controls and a node, so point goes from 3 to 6 and stays a multiple of
    // 3. VertexHandles relies on this layout to tell nodes from controls.
    for (int i = 0; i < 3; ++i)
      DetailInsCoo(b.TekObject, ++state_.point, p.X, p.Y, host_.lockedOption());
    host_.postObject();
    host_.redrawObject(state_.index);
  } else if (e.right()) {
    finish();
  }
}

void BezierInstrument::move(const PointerEvent& e)
{
  if (!state_.drawing)
    return;
  const TQelMapPoint p = snapped(e);
  step([&](TQELMapObjectMem& o) {
    if (vertexOf(o, state_.point) == p)
      return false;
    // The second control moves with the end node, while the first stays on the node before it, so
    // a new segment starts out straight.
    DetailPutCoo(o, state_.point - 1, p.X, p.Y, host_.lockedOption());
    DetailPutCoo(o, state_.point, p.X, p.Y, host_.lockedOption());
    return true;
  });
}

// ---- text labels and notes ------------------------------------------------------------------

void TextInstrument::press(const PointerEvent& e)
{
  if (!host_.editAllowed())
    return;
  // Uses the pointer's own map position, without snapping, to find an object and to place a new
  // label.
  const Integer top = host_.topmostAt(e.map);
  if (top >= 0) {
    host_.editObject(top);
    // An object of another kind is left alone: appendObject() below starts a new buffer in its
    // place.
    if (host_.buffer().TekObject.Tag == okText) {
      host_.setSelectedObject(true);
      host_.openTextDialog();
      host_.releasePointer();
      return;
    }
  }
  host_.appendObject();
  host_.setSelectedObject(true);
  EditBuffer& b = host_.buffer();
  // A copy, so placing this label does not change the default one.
  b.TekText = b.DefaultText;
  b.TekText.X = e.map.X;
  b.TekText.Y = e.map.Y;
  DetailPutText(b.TekObject, b.TekText, host_.lockedOption());
  host_.postObject();  // an empty label is not stored yet: the dialog's first change stores it
  host_.rebuild();
  host_.repaint();
  // Arms undo without recording an append, as there is no stored object yet to record.
  host_.setUndoArmed(true);
  host_.openTextDialog();
  host_.releasePointer();
}

void NoteInstrument::press(const PointerEvent& e)
{
  if (!host_.editAllowed())
    return;
  const Integer top = host_.topmostAt(e.map);
  bool existing = false;
  if (top >= 0) {
    host_.editObject(top);
    // Decides between opening the note under the pointer and starting a new one on top of whatever
    // else lies there.
    existing = host_.buffer().TekObject.Tag == okZametka;
  }
  if (existing) {
    host_.setSelectedObject(true);
  } else {
    host_.appendObject();
    EditBuffer& b = host_.buffer();
    TQELMapZametka note;
    note.X = e.map.X;
    note.Y = e.map.Y;
    host_.firstIcon(note.NameLib, note.NamePic);
    DetailPutZametka(b.TekObject, note, host_.lockedOption());
    host_.setHandleMode(1);
    // Unlike an empty label, a new note is stored at once, so its append can be recorded before
    // the dialog opens.
    host_.postObject();
    host_.setUndoArmed(true);
    host_.recordUndo(b.NomerEdit, uAppend);
  }
  host_.openNoteDialog();
  host_.releasePointer();
  // Follows the dialog on both paths, so changes made to an existing note are drawn too.
  host_.rebuild();
  host_.repaint();
}

}  // namespace korvane
