// The pick instrument's press (handles, mode cycling, selection), moves (the five drags)
// and release.
#include "edit/instruments/pick.h"

#include <cmath>
#include <cstdlib>

#include "geometry/geometry.h"

namespace korvane {

namespace {

[[nodiscard]] bool hasVertexHandles(Byte tag)
{
  return tag != okText && tag != okZametka && tag != okGroup && tag != okEllipse;
}

}  // namespace

// Mode 0 shows the size handles, 1 the vertices, 2 the rotation corners and the centre. Most kinds
// cycle 0, 1, 2, 0; text alternates 1 and 2, groups and ellipses 0 and 2, and a note stays at 1.
Integer NextHandleMode(Byte Tag, Integer Mode)
{
  if (Tag == okZametka)
    return 1;
  if (Tag == okGroup || Tag == okEllipse)
    return Mode == 0 ? 2 : 0;
  const Integer next = (Mode + 1) % 3;
  return Tag == okText && next == 0 ? 1 : next;
}

// Even handles are the corners, odd ones the side midpoints. For corners (10, 10), (30, 10), (30,
// 20), (10, 20), handle 1 is (20, 10) and handle 3 is (30, 15).
TQelMapPoint SizeHandlePoint(const TQELMapObjectMem& o, Integer Handle)
{
  const Single midX = o.X + std::fabs(o.X - o.X1) / 2;
  const Single midY = o.Y1 + std::fabs(o.Y1 - o.Y2) / 2;
  switch (Handle) {
    case 0: return {o.X, o.Y};
    case 1: return {midX, o.Y};
    case 2: return {o.X1, o.Y1};
    case 3: return {o.X1, midY};
    case 4: return {o.X2, o.Y2};
    case 5: return {midX, o.Y2};
    case 6: return {o.X3, o.Y3};
    case 7: return {o.X, midY};
    default: return {o.X, o.Y};
  }
}

// The flags are tested in the same order as in move(), so the answer names the drag that a move
// would carry on.
PickInstrument::Drag PickInstrument::drag() const
{
  if (centreDrag_)
    return Drag::Centre;
  if (vertexDrag_)
    return Drag::Vertex;
  if (rotating_)
    return Drag::Rotate;
  if (resizing_)
    return Drag::Resize;
  if (objectDragging_)
    return Drag::Object;
  return Drag::None;
}

// The test is made in pixels, so a handle is equally easy to hit at every scale.
bool PickInstrument::hits(const PointerEvent& e, TQelMapPoint handle) const
{
  const TPoint h = host_.toDevice(handle);
  const Single r = Single(host_.sizeRect());
  return TestCoo(Single(e.px.X), Single(e.px.Y), Single(h.X) - r, Single(h.Y) - r, Single(h.X) + r, Single(h.Y) + r);
}

// ---- press ----------------------------------------------------------------------------------

bool PickInstrument::pressHandles(const PointerEvent& e)
{
  const TQELMapObjectMem& o = host_.buffer().TekObject;
  const Integer mode = host_.handleMode();
  // The centre is tested before the corners and wins where they overlap.
  if (mode == 2 && hits(e, {o.CentreX, o.CentreY})) {
    if (e.right()) {
      centreDrag_ = false;
      host_.showCentreMenu(e.px);
    } else {
      centreDrag_ = true;
    }
    return true;
  }
  if (mode == 2 && !rotating_) {
    const TQelMapPoint corners[4] = {{o.X, o.Y}, {o.X1, o.Y1}, {o.X2, o.Y2}, {o.X3, o.Y3}};
    for (const TQelMapPoint& c : corners)
      if (hits(e, c)) {
        rotating_ = true;
        // This is the reference angle; rotate() turns the object only by the change since it was
        // last stored.
        rotateAngle_ = Ugol(o.CentreX, o.CentreY, e.map.X, e.map.Y);
        return true;
      }
  }
  if (mode == 1 && !vertexDrag_ && hasVertexHandles(o.Tag)) {
    // Counting down lets the later vertex win where two lie on the same spot.
    for (Integer i = o.vertexCount() - 1; i >= 0; --i) {
      const TQELMapPixel v = o.vertex(i);
      if (!hits(e, {v.X, v.Y}))
        continue;
      vertexIndex_ = i;
      vertexDrag_ = true;
      if (e.right()) {
        // On a Bezier curve only the nodes have a menu; a control point takes nothing more.
        if (o.Tag != okBezier || i % 3 == 0) {
          // The flag was set just above; it is cleared before the menu opens so that no vertex
          // drag is left running behind it.
          vertexDrag_ = false;
          host_.showVertexMenu(e.px);
        }
      }
      return true;
    }
  }
  if (mode == 0 && !vertexDrag_) {
    for (Integer h = 0; h < 8; ++h)
      if (hits(e, SizeHandlePoint(o, h))) {
        resizeHandle_ = h;
        resizing_ = true;
        return true;
      }
    resizing_ = false;
  }
  return false;
}

void PickInstrument::press(const PointerEvent& e)
{
  const bool edit = host_.editAllowed();
  EditBuffer& b = host_.buffer();
  if (edit && host_.selectedObject() && b.TekObjectActive) {
    if (pressHandles(e)) {
      // A handle is part of the object: its drag is one step of its own, also when it
      // follows another handle drag without a press on the object in between.
      if (centreDrag_ || rotating_ || vertexDrag_ || resizing_)
        host_.setUndoArmed(true);
      return;
    }
    // A left press that misses the handles advances the mode. This lasts only if the same object
    // is found again below; another object or empty ground sets it back.
    if (e.left())
      host_.setHandleMode(NextHandleMode(b.TekObject.Tag, host_.handleMode()));
  }
  // Read before locateObject, which loads the object it finds into the buffer and so may replace
  // this position.
  const Integer before = b.NomerEdit;
  const Integer n = host_.locateObject(e.map);
  if (n < 0) {
    host_.setUndoArmed(false);
    host_.setSelectedObject(false);
    host_.setHandleMode(0);
    host_.clearSelection();
    host_.repaint();
    return;
  }
  // Arms one undo step. The first drag step records it and disarms, so the later steps of the drag
  // add none.
  host_.setUndoArmed(true);
  if (e.left()) {
    if (e.shiftHeld())
      host_.invertSelected(n);
    else
      host_.selectOnly(n);
    host_.regionEvent();
  }
  if (n != before)
    host_.setHandleMode(0);
  const Byte tag = b.TekObject.Tag;
  // Text and notes have no use for mode 0, so they start at 1.
  if ((tag == okText && host_.handleMode() == 0) || tag == okZametka)
    host_.setHandleMode(1);
  host_.setSelectedObject(true);
  lastDrag_ = pressMap_ = e.map;
  host_.setPressPoint(e.map);
  pressPx_ = e.px;
  if (e.right() && edit) {
    vertexDrag_ = false;
    host_.showObjectMenu(e.px);
  }
  host_.repaint();
}

// ---- move -----------------------------------------------------------------------------------

void PickInstrument::chooseLock(const PointerEvent& e, Single dx, Single dy)
{
  // With shift held, the first step picks the axis and later steps keep it until shift or the
  // button is released. axisLockX_ freezes x: a first step of dx 2, dy 5 locks x and the drag runs
  // vertically. A tie locks x too.
  if (!e.shiftHeld()) {
    axisLockX_ = axisLockY_ = false;
  } else if (!axisLockX_ && !axisLockY_) {
    if (std::fabs(dx) <= std::fabs(dy))
      axisLockX_ = true;
    else
      axisLockY_ = true;
  }
}

void PickInstrument::move(const PointerEvent& e)
{
  if (!host_.editAllowed() || host_.bufferLockRefuses() || !host_.buffer().TekObjectActive)
    return;
  TQelMapPoint cell = e.map;
  // The cell is found in pixels and converted back to the map. Only the vertex and object drags
  // use it; the others follow the raw pointer.
  if (host_.moveCell())
    cell = host_.toMap({CellSnap(e.px.X), CellSnap(e.px.Y)});
  if (!host_.selectedObject())
    return;
  if (centreDrag_) {
    dragCentre(e);
  } else if (vertexDrag_ && hasVertexHandles(host_.buffer().TekObject.Tag)) {
    // The edited object is excluded, otherwise the vertex would be drawn to its own outline.
    dragVertex(host_.snap(cell, host_.buffer().NomerEdit), e);
  } else if (rotating_) {
    rotate(e);
  } else if (resizing_) {
    // An object drag starts only beyond 3 pixels on either axis, so a slightly shaky click does
    // not move the object.
    resize(e);
  } else if (e.pressed && (std::abs(e.px.X - pressPx_.X) > 3 || std::abs(e.px.Y - pressPx_.Y) > 3)) {
    dragObject(cell, e);
  }
}

void PickInstrument::dragCentre(const PointerEvent& e)
{
  EditBuffer& b = host_.buffer();
  // Recorded before the buffer is changed and posted, while the old state is still in place. The
  // other drags keep the same order.
  host_.recordUndo(b.NomerEdit, uModify);
  const TPoint old = host_.toDevice({b.TekObject.CentreX, b.TekObject.CentreY});
  b.TekObject.CentreX = e.map.X;
  b.TekObject.CentreY = e.map.Y;
  host_.postObject();
  const TPoint now = host_.toDevice(e.map);
  host_.paintRect({old.X - 20, old.Y - 20, old.X + 20, old.Y + 20});
  host_.paintRect({now.X - 20, now.Y - 20, now.X + 20, now.Y + 20});
}

void PickInstrument::dragVertex(TQelMapPoint p, const PointerEvent& e)
{
  EditBuffer& b = host_.buffer();
  host_.recordUndo(b.NomerEdit, uModify);
  // Taken before the change, because the area the object leaves must be redrawn as well.
  const TRect before = host_.bufferRect();
  Single vx = 0, vy = 0;
  DetailGetCoo(b.TekObject, vertexIndex_, vx, vy);
  chooseLock(e, p.X - vx, p.Y - vy);
  Single x = p.X, y = p.Y;
  if (axisLockY_)
    y = vy;
  if (axisLockX_)
    x = vx;
  DetailPutCoo(b.TekObject, vertexIndex_, x, y, host_.lockedOption());
  host_.postObject();
  host_.redrawRects(before, host_.bufferRect());
}

void PickInstrument::rotate(const PointerEvent& e)
{
  EditBuffer& b = host_.buffer();
  host_.recordUndo(b.NomerEdit, uModify);
  const TRect before = host_.bufferRect();
  const Single a = Ugol(b.TekObject.CentreX, b.TekObject.CentreY, e.map.X, e.map.Y);
  host_.rotateBuffer(a - rotateAngle_);
  host_.postObject();
  // Storing the new angle makes the next turn relative: going from 30 to 42 turns by 12, then on
  // to 45 by 3.
  rotateAngle_ = a;
  host_.redrawRects(before, host_.bufferRect());
}

void PickInstrument::resize(const PointerEvent& e)
{
  EditBuffer& b = host_.buffer();
  host_.recordUndo(b.NomerEdit, uModify);
  const TRect before = host_.bufferRect();
  host_.resizeBuffer(resizeHandle_, e.shiftHeld());
  host_.postObject();
  host_.redrawRects(before, host_.bufferRect());
}

void PickInstrument::dragObject(TQelMapPoint p, const PointerEvent& e)
{
  EditBuffer& b = host_.buffer();
  host_.recordUndo(b.NomerEdit, uModify);
  Single dx = p.X - lastDrag_.X;
  Single dy = p.Y - lastDrag_.Y;
  objectDragging_ = true;
  pressPx_.X -= 1000;  // every further move of this press passes the threshold
  host_.dragObjectEvent();
  chooseLock(e, dx, dy);
  if (axisLockY_)
    dy = 0;
  if (axisLockX_)
    dx = 0;
  const TRect before = host_.bufferRect();
  host_.moveBuffer(dx, dy);
  const Byte tag = b.TekObject.Tag;
  // Undoes the mode change made by the press, so dragging a selected object does not cycle its
  // handles.
  host_.setHandleMode(tag == okText || tag == okZametka ? 1 : 0);
  // The whole pointer position is stored even when an axis is locked, so the suppressed distance
  // is dropped and the object does not jump when shift is released.
  lastDrag_ = p;
  host_.postObject();
  host_.redrawRects(before, host_.bufferRect());
}

// ---- release --------------------------------------------------------------------------------

void PickInstrument::release(const PointerEvent& e) { endGesture(e); }

void PickInstrument::endGesture(const PointerEvent& e)
{
  axisLockX_ = axisLockY_ = false;
  centreDrag_ = false;
  // The end event fires while the flag is still set, so drag() still answers Object inside the
  // handler, unless a drag earlier in its order is set.
  if (objectDragging_) {
    host_.endDragObjectEvent();
    objectDragging_ = false;
  }
  rotating_ = false;
  lastDrag_ = e.map;
  vertexDrag_ = false;
  resizing_ = false;
  host_.clearSnap();
}

}  // namespace korvane
