// TKorvane instruments and mouse interaction: the mouse handlers with the steps every
// instrument shares (pointer state, host events, the middle button, dispatch), the adapter
// through which the instruments (src/edit/instruments) reach the control, snapping and its
// marker.
#include <algorithm>
#include <cmath>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "design/ui/mapzamet.h"
#include "design/ui/vvodtext.h"
#include "edit/instruments/snap.h"
#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "platform/timers.h"
#include "platform/mapcursors.h"

namespace korvane {

//! The instruments' view of the control: forwards to its public operations.
class TKorvane::InstrumentPort final : public InstrumentHost {
 public:
  // Copies the reference to the control's Parts, so map.d must already exist when the port is
  // built; createInstruments runs after that.
  explicit InstrumentPort(TKorvane& map) : map_(map), d_(*map.d) {}

  // ---- options, view ----------------------------------------------------------------------
  bool editAllowed() const override { return d_.options.mpEdit(); }
  // Both are needed to refuse: a locked object stays editable while mpLocked is off.
  // menuBufferLockRefuses applies the same rule to the menu commands.
  bool bufferLockRefuses() const override { return d_.edit.TekObject.Lock && d_.options.mpLocked(); }
  bool lockedOption() const override { return d_.options.mpLocked(); }
  bool moveCell() const override { return d_.options.MoveCell(); }
  Integer sizeRect() const override { return d_.options.SizeRect(); }
  Integer stepLinza() const override { return d_.options.StepLinza(); }
  bool linzaDouble() const override { return d_.options.mpLinzaDouble(); }
  Integer scale() const override { return map_.Scale(); }
  TQelMapPoint toMap(TPoint px) const override
  {
    // TransKoordToMap converts its arguments in place, hence the two Single locals instead of the
    // integer pixel itself.
    Single x = Single(px.X), y = Single(px.Y);
    map_.TransKoordToMap(x, y);
    return {x, y};
  }
  TPoint toDevice(TQelMapPoint p) const override { return d_.view.toDevicePoint(p.X, p.Y); }
  void viewXY(Single X, Single Y, Integer S) override { map_.ViewXY(X, Y, S); }
  void fitView(Single X1, Single Y1, Single X2, Single Y2) override { map_.View(X1, Y1, X2, Y2); }
  TQelMapPoint viewCentre() override { return map_.CenterEkran(); }
  MapExtent extent() const override { return map_.Extent(); }

  // ---- edit buffer, undo, transforms --------------------------------------------------------
  EditBuffer& buffer() override { return d_.edit; }
  Integer objectCount() const override { return d_.objects.Count(); }
  void appendObject() override { map_.AppendObject(); }
  void editObject(Integer Index) override { map_.EditObject(Index); }
  void postObject() override { map_.PostObject(); }
  void resetBufferCentre() override { map_.ResetObjectCentre(d_.edit.TekObject); }
  void setUndoArmed(bool Value) override { map_.SetUndoArmed(Value); }
  void recordUndo(Integer Index, TUndoOperation Operation) override { map_.AddObjectUndo(Index, Operation); }
  void moveBuffer(Single DX, Single DY) override { map_.MoveObject(DX, DY); }
  void rotateBuffer(Single Angle) override { map_.RotateObject(Angle); }
  void resizeBuffer(Integer Handle, bool Proportional) override
  {
    map_.CustomResizeObject(d_.edit.TekObject, d_.edit.TekObject, Handle, Proportional);
  }
  void dragObjectEvent() override { map_.DragObject(); }
  void endDragObjectEvent() override { map_.EndDragObject(); }

  // ---- gesture flags ------------------------------------------------------------------------
  bool selectedObject() const override { return map_.SelectedObject(); }
  void setSelectedObject(bool Value) override { map_.SetSelectedObject(Value); }
  Integer handleMode() const override { return d_.focus.handleMode; }
  void setHandleMode(Integer Value) override { map_.SetHandleMode(Value); }
  // Clears only the pressed flag. The stored button stays, so MouseMove goes on dispatching by it.
  void releasePointer() override { d_.instruments.pressed = false; }
  void setPressPoint(TQelMapPoint p) override { d_.gesture.press = p; }

  // ---- painting -----------------------------------------------------------------------------
  TRect bufferRect() override
  {
    TRect r;
    map_.GetTekObjectRect(d_.edit.TekObject, r);
    return r;
  }
  void redrawRects(const TRect& Before, const TRect& After) override
  {
    // Both rectangles are needed, the old one to remove the object from where it was and the new
    // one to show it where it is. The picture is redrawn first, then the window is painted from
    // it.
    map_.RisovanRect({Before, After});
    map_.PaintRectangle({Before, After});
  }
  void paintRect(const TRect& R) override { map_.PaintRectangle(R); }
  void redrawObject(Integer Index) override { map_.RisovanObjectRect(Index); }
  void rebuild() override
  {
    // The flag goes up before Risovan so that this rebuild already finds it set.
    map_.SetRedrawNeeded(true);
    map_.Risovan();
  }
  void repaint() override { map_.Repaint(); }
  void setCursor(TCursor Cursor) override { map_.ChangeCursor(Cursor); }

  // ---- finding, dialogs, snapping -----------------------------------------------------------
  Integer topmostAt(TQelMapPoint p) override
  {
    // Runs a full search, which replaces the contents of Found(). The last index found is the
    // topmost object; -1 means that nothing lies under the point.
    map_.FindObject(p.X, p.Y);
    return map_.Found().empty() ? -1 : map_.Found().back();
  }
  void openTextDialog() override { map_.QelTextForm().VvodTextBuf(&map_); }
  void openNoteDialog() override { map_.QelZametForm().VvodZamet(&map_); }
  void firstIcon(AnsiString& NameLib, AnsiString& NamePic) override
  {
    // Cleared before the early return, so with no library both names come back empty. A library
    // without icons gives its own name and an empty picture name.
    NameLib.clear();
    NamePic.clear();
    TQelIcon& icons = map_.BuiltinIcons();
    if (icons.LibCount() == 0)
      return;
    const TQelIconList* lib = icons.Libs(0);
    NameLib = lib->GetNameLib();
    if (lib->Count() > 0)
      NamePic = lib->GetNameIcon(0);
  }
  TQelMapPoint snap(TQelMapPoint p, Integer Exclude) override
  {
    // With snapping off the point comes back unchanged and the marker is not touched;
    // SetSnapToObjects has already taken it away.
    InstrumentState& s = d_.instruments;
    if (!s.snapOn)
      return p;
    const SnapResult r = korvane::SnapToObjects(d_.objects, d_.index, d_.view, p, Exclude, s.snapDistance);
    // Repaints only when the marker appears, disappears or moves to another point. Without this
    // test each mouse move near the same vertex would repaint the window.
    if (r.snapped != s.snapShown || (r.snapped && !(r.point == s.snapAt))) {
      // Must be read before snapAt changes, because snapMarkerRect works from snapAt. Taken later,
      // it would give the new place and the old marker would stay on the window.
      const TRect old = map_.snapMarkerRect();
      s.snapShown = r.snapped;
      s.snapAt = r.point;
      map_.PaintRectangle({old, map_.snapMarkerRect()});
    }
    return r.snapped ? r.point : p;
  }
  void clearSnap() override
  {
    InstrumentState& s = d_.instruments;
    if (!s.snapShown)
      return;
    // Only the flag is cleared and snapAt stays, so this one rectangle covers all there is to
    // remove.
    const TRect old = map_.snapMarkerRect();
    s.snapShown = false;
    map_.PaintRectangle(old);
  }

  // ---- selection, locating and the feedback of measuring, regions and the lens --------------
  Integer locateObject(TQelMapPoint p) override
  {
    // Locating and editing go together: a hit is also loaded into the edit buffer. A negative
    // result leaves the buffer as it was and is passed on to the instrument.
    const Integer top = map_.LocateObject(p.X, p.Y);
    if (top >= 0)
      map_.EditObject(top);
    return top;
  }
  void selectOnly(Integer Index) override
  {
    // SelectedObjects gives the list itself, so clearing it here empties the control's selection
    // before the one index is added.
    map_.SelectedObjects().clear();
    map_.AddSelected(Index);
  }
  void invertSelected(Integer Index) override { map_.InvSelected(Index); }
  void clearSelection() override { map_.SelectedObjects().clear(); }
  void regionEvent() override
  {
    if (map_.OnRegion)
      map_.OnRegion(&map_, map_.SelectedObjects());
  }
  void showCentreMenu(TPoint px) override { map_.openCentreMenu(px); }
  void showVertexMenu(TPoint px) override { map_.openVertexMenu(px); }
  void showObjectMenu(TPoint px) override { map_.openObjectMenu(px); }
  std::vector<TQelMapPoint>& measurePoints() override { return map_.MeasurePoints(); }
  std::vector<TQelMapPoint>& regionPoints() override { return map_.RegionPoints(); }
  void measure() override { map_.Measure(); }
  void region() override { map_.Region(); }
  void afterRegion() override { map_.AfterRegion(); }
  void lensFrame(bool open, TQelMapPoint from, TQelMapPoint to) override
  {
    FeedbackState& f = d_.feedback;
    // Closing ignores from and to. The frame is erased first, while lensActive and the stored
    // corners still describe what is on the window; only then is the flag dropped.
    if (!open) {
      map_.eraseLensFrame();
      f.lensActive = false;
      return;
    }
    f.lensActive = true;
    f.lensFrom = from;
    f.lensTo = to;
    map_.PaintSelectLinza();
  }

 private:
  TKorvane& map_;
  TKorvane::Parts& d_;
};

// ---- the scrolling and handle steps of the mouse handlers -------------------------------------
// The middle button shows its marker (Napravl) where it went down and scrolls toward the
// pointer until its release. The edge scroll is Scrolling and SetCursorScroll, the handle
// cursor SetCursorResize.
void TKorvane::runMiddleScroll()
{
  // What the loop asks of the control; a local class has the member function's access.
  class Host final : public MiddleScrollHost {
   public:
    explicit Host(TKorvane& map) : map_(map), watch_(map, TMouseButton::mbMiddle) {}
    void pumpEvents() override { ProcessMessages(); }
    bool gone() const override { return watch_.gone(); }
    bool pointerLost() const override { return watch_.lost(); }
    // Read afresh at each call. MouseUp, arriving through pumpEvents, clears the flag, and that is
    // how the release reaches the loop.
    bool scrolling() const override { return map_.d->instruments.middleScroll; }
    // Also read live: a second middle press changes middlePress, and the running loop then
    // measures from the new pixel.
    TPoint pressPixel() const override { return map_.d->instruments.middlePress; }
    TPoint pointerPixel() const override { return map_.d->instruments.pixel; }
    void setCursor(TCursor Cursor) override { map_.ChangeCursor(Cursor); }
    void scrollStep(Integer Direction, Integer Pixels) override
    {
      const MapView& v = map_.d->view;
      // The window origin is copied before the step, since v is a reference and shows the new
      // origin afterwards. A step that leaves the origin in place does not count as movement, so
      // it forces no whole rebuild later.
      const Single x = v.xWind(), y = v.yWind();
      map_.ScrollingWork(Direction, Pixels);
      moved = moved || v.xWind() != x || v.yWind() != y;
    }
    void roundDone() override
    {
      map_.Repaint();
      map_.AfterScroll();
      // Checked again because the control may be gone once AfterScroll returns; map_ must not be
      // used then.
      if (!watch_.gone())
        map_.BorderSmallPreview();
    }
    bool moved = false;

   private:
    TKorvane& map_;
    ScrollLoopWatch watch_;
  } host(*this);
  // Has to come before the loop, which asks scrolling() whether to go on. MouseDown has stored
  // middlePress by now, and the marker takes its place from it.
  setMiddleScroll(true);
  const ScrollLoopEnd end = RunMiddleScroll(host, d->options.DelayScroll());
  // The control was destroyed while the loop handled events. Neither this nor d may be touched
  // from here on.
  if (end == ScrollLoopEnd::Gone)
    return;
  if (end == ScrollLoopEnd::Lost) {
    // The release that would end the scroll cannot come: end it as the release does.
    d->instruments.pressed = false;
    setMiddleScroll(false);
  }
  // The picture was shifted step by step rather than rebuilt: the next rebuild is whole.
  // (Flagged once here, not every round, so that each step still shifts the picture and
  // draws only the uncovered strips.)
  if (host.moved)
    d->settings.redrawNeeded = true;
}

// Keeps the three copies of the flag in step: the instruments' (which the loop reads), the
// scrolling state's and the feedback's. Calling it with true while already on is allowed and moves
// the marker to the current middlePress.
void TKorvane::setMiddleScroll(bool On)
{
  InstrumentState& s = d->instruments;
  s.middleScroll = On;
  d->scrolling.middleScroll = On;  // the zone and handle cursors leave the direction cursor alone
  d->feedback.middleScroll = On;
  d->feedback.middleAt = s.middlePress;
  if (!On)
    ChangeCursor(d->instrument == iLinza ? kCursorLens : crDefault);
  // Shows the marker after switching on and removes it after switching off.
  Repaint();
}

// True means that the press was used up by edge scrolling and must not reach the instrument.
bool TKorvane::edgeScrollOnPress() { return Scrolling(); }

// Works from the stored pixel, so storePointer has to run first, as it does in MouseMove.
bool TKorvane::edgeScrollZone() { return SetCursorScroll(d->instruments.pixel.X, d->instruments.pixel.Y); }

void TKorvane::handleCursor()
{
  if (d->selection.selectedObject)
    (void)SetCursorResize(d->instruments.pixel.X, d->instruments.pixel.Y);
}

// ---- construction ---------------------------------------------------------------------------
void TKorvane::createInstruments()
{
  InstrumentState& s = d->instruments;
  // The instrument set is built over *s.host, so the port must be created first and must stay in
  // place as long as the set is used.
  s.host = std::make_unique<InstrumentPort>(*this);
  s.tools = std::make_unique<InstrumentSet>(*s.host);
}

// ---- the mouse handlers ---------------------------------------------------------------------
void TKorvane::storePointer(TShiftState Shift, Integer X, Integer Y)
{
  // Stores one position in its several forms. The map point is computed with the view as it is
  // now, so after a scroll it matches the pixel again only at the next mouse event.
  InstrumentState& s = d->instruments;
  s.pixel = {X, Y};
  s.shift = Shift;
  Single x = Single(X), y = Single(Y);
  TransKoordToMap(x, y);
  s.map = {x, y};
  d->gesture.pointer = {X, Y};
}

void TKorvane::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseDown(Button, Shift, X, Y);
  SetFocus();
  InstrumentState& s = d->instruments;
  // The state is complete before any scrolling starts, because the scroll loops and the handlers
  // they let run read it from here.
  s.pressed = true;
  s.button = Button;
  storePointer(Shift, X, Y);
  if (Button == TMouseButton::mbMiddle) {
    s.middlePress = {X, Y};
    if (s.middleScroll) {
      // A second middle press while the loop runs (the first release never came): the
      // loop goes on from the new press pixel instead of a second loop starting inside it.
      setMiddleScroll(true);
      return;
    }
    // Returns only when the scroll is over, possibly with the control destroyed, so nothing may
    // follow it but the return.
    runMiddleScroll();
    return;
  }
  // Edge scrolling may end with the control destroyed. QPointer turns null in that case, and it is
  // tested after the call, before s and its tools are used again.
  const QPointer<TKorvane> alive(this);
  if (edgeScrollOnPress() || alive.isNull())
    return;
  s.tools->of(d->instrument).press(s.event());
}

void TKorvane::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseMove(Shift, X, Y);
  InstrumentState& s = d->instruments;
  storePointer(Shift, X, Y);
  // In the edge zone the move ends here: no handle cursor, no snap marker and no instrument gets
  // it.
  if (edgeScrollZone())
    return;
  if (s.middleScroll)
    middleScrollCursor();
  if (SelectedObject())
    handleCursor();
  const PointerEvent e = s.event();
  // The marker shows where a press of a drawing instrument would put its first vertex.
  if (s.snapOn && InstrumentSet::draws(d->instrument) && !s.tools->draw.drawing)
    (void)s.host->snap(e.map, -1);
  // This is the last button pressed or released, not necessarily one still held: MouseUp stores it
  // and clears only pressed. So after a left click the instrument still follows the pointer with
  // the button up. During a middle scroll the button is mbMiddle and neither branch runs.
  if (s.button == TMouseButton::mbLeft) {
    s.tools->of(d->instrument).move(e);
  } else if (s.button == TMouseButton::mbRight && d->instrument == iDragMap) {
    s.tools->dragMap.move(e);
  }
}

void TKorvane::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  InstrumentState& s = d->instruments;
  storePointer(Shift, X, Y);
  // Button and pressed are updated before the event is taken from the state, so the instruments
  // are called with the release already recorded.
  s.button = Button;
  s.pressed = false;
  const PointerEvent e = s.event();
  InstrumentSet& tools = *s.tools;
  // Asked of the lens itself, not of the current instrument, so an open lens is closed even if the
  // instrument has changed since the press.
  if (tools.lens.active())
    tools.lens.release(e);
  d->scrolling.edgeScrolling = false;
  // The release of any button ends the middle scroll, not just the middle one. runMiddleScroll may
  // still be running beneath this call; it stops when it next reads the flag.
  if (s.middleScroll)
    setMiddleScroll(false);
  if (d->instrument == iRegionRect)
    tools.regionRect.release(e);
  // These two are told of every release whatever the instrument, unlike the region rectangle,
  // which hears of it only while it is the current one.
  tools.pick.endGesture(e);
  tools.dragMap.release(e);
  // The base class comes last here, but first in MouseDown and MouseMove, so whatever it triggers
  // finds the gesture already finished.
  TMyImage::MouseUp(Button, Shift, X, Y);
}

void TKorvane::middleScrollCursor()
{
  const InstrumentState& s = d->instruments;
  const MiddleScrollStep step = MiddleScrollToward(s.middlePress, s.pixel);
  // A negative direction means that the pointer gives none, and the present cursor is then kept.
  if (step.direction >= 0)
    ChangeCursor(step.cursor);
}

// ---- published state ------------------------------------------------------------------------
Integer TKorvane::MousePixelX() const { return d->instruments.pixel.X; }
Integer TKorvane::MousePixelY() const { return d->instruments.pixel.Y; }
TMouseButton TKorvane::MouseButton() const { return d->instruments.button; }
TShiftState TKorvane::MouseShift() const { return d->instruments.shift; }
bool TKorvane::MousePressed() const { return d->instruments.pressed; }
// Asks the instrument set, as do the other queries that go through tools, so it may be called only
// after createInstruments.
bool TKorvane::Drawing() const { return d->instruments.tools->draw.drawing; }
Integer TKorvane::DrawIndex() const { return d->instruments.tools->draw.index; }
bool TKorvane::LensActive() const { return d->instruments.tools->lens.active(); }
bool TKorvane::MiddleScroll() const { return d->instruments.middleScroll; }
bool TKorvane::MapDragging() const { return d->instruments.tools->dragMap.dragging(); }

bool TKorvane::SnapToObjects() const { return d->instruments.snapOn; }

// Switching on shows nothing by itself; the marker appears at the next move that finds a point.
// Switching off removes a visible marker at once.
void TKorvane::SetSnapToObjects(bool Value)
{
  d->instruments.snapOn = Value;
  if (!Value)
    d->instruments.host->clearSnap();
}

Integer TKorvane::SnapDistance() const { return d->instruments.snapDistance; }

// Out-of-range values are brought to the nearest limit instead of being refused: 0 becomes 1 and
// 80 becomes 50. A marker already shown is not re-evaluated until the next snap.
void TKorvane::SetSnapDistance(Integer Value) { d->instruments.snapDistance = std::clamp(Value, 1, 50); }

// At is written only when the result is true; otherwise the caller's value is left alone.
bool TKorvane::SnapMarker(TQelMapPoint& At) const
{
  if (!d->instruments.snapShown)
    return false;
  At = d->instruments.snapAt;
  return true;
}

// ---- the snap marker ------------------------------------------------------------------------
TRect TKorvane::snapMarkerRect() const
{
  // Must enclose all that paintSnapMarker draws, with a pixel to spare. For a centre at 100 it
  // spans 94 to 107, while the outer square is drawn from 95 to 106. Enlarging the marker means
  // enlarging this too, or traces stay behind when it moves. It is computed even when no marker is
  // shown.
  const TPoint c = d->view.toDevicePoint(d->instruments.snapAt.X, d->instruments.snapAt.Y);
  return {c.X - 6, c.Y - 6, c.X + 7, c.Y + 7};
}

void TKorvane::paintSnapMarker()
{
  if (!d->instruments.snapShown)
    return;
  const TPoint c = d->view.toDevicePoint(d->instruments.snapAt.X, d->instruments.snapAt.Y);
  TCanvas& canvas = Canvas();
  // Pen and brush are set in full, as the canvas may still hold the settings of earlier drawing.
  canvas.Pen.SetMode(TPenMode::pmCopy);
  canvas.Pen.SetStyle(TPenStyle::psSolid);
  canvas.Pen.SetWidth(1);
  // No fill, so the vertex under the marker stays visible.
  canvas.Brush.SetStyle(TBrushStyle::bsClear);
  // A white square directly around the fuchsia one keeps the marker readable on dark or similarly
  // coloured parts of the map.
  canvas.Pen.SetColor(clWhite);
  canvas.Rectangle(c.X - 5, c.Y - 5, c.X + 6, c.Y + 6);
  canvas.Pen.SetColor(clFuchsia);
  canvas.Rectangle(c.X - 4, c.Y - 4, c.X + 5, c.Y + 5);
}

}  // namespace korvane
