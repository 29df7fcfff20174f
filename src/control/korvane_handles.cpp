// TKorvane focus handles, cursors, edge scrolling and wheel zoom: the forwards to the
// handle and scrolling logic of src/edit, the cursor choice, the scroll loop's host, and
// the pointer handlers that drive them.
#include <algorithm>

#include <QPoint>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "platform/mapcursors.h"
#include "platform/timers.h"

namespace korvane {

namespace {

//! The cursor an instrument shows away from handles and zones.
TCursor instrumentCursor(TInstrument instrument, bool handForDragMap)
{
  if (instrument == iLinza)
    return kCursorLens;
  if (handForDragMap && instrument == iDragMap)
    return kCursorHand;
  return crDefault;
}

}  // namespace

// ---- the overlay ----------------------------------------------------------------------------

void TKorvane::PaintFocusObject()
{
  std::vector<TQELMapObjectMem> selected;
  selected.reserve(d->selection.objects.size());
  for (const Integer i : d->selection.objects)
    if (i >= 0 && i < d->objects.Count())
      selected.push_back(d->objects[i]);
  const tQelMapOptions& o = d->options;
  FocusScene scene{TekObject(), d->view, selected};
  scene.selectedObject = d->selection.selectedObject;
  scene.handleMode = d->focus.handleMode;
  scene.sizeRect = o.SizeRect();
  scene.borderSelectedObject = o.BorderSelectedObject();
  scene.mpEdit = o.mpEdit();
  scene.mpLocked = o.mpLocked();
  scene.backgroundColor = d->settings.backgroundColor;
  PaintFocus(Canvas(), scene);
}

Integer TKorvane::HandleMode() const { return d->focus.handleMode; }

void TKorvane::SetHandleMode(Integer Value)
{
  if (Value < kHandleModeSize || Value > kHandleModeRotate || Value == d->focus.handleMode)
    return;
  d->focus.handleMode = Value;
  refreshWindow();
}

void TKorvane::PaintRect(Single X, Single Y, TPenMode Mode)
{
  PaintHandleRect(Canvas(), d->view, X, Y, Mode, d->options.SizeRect());
}

void TKorvane::PaintCircle(Single X, Single Y, TPenMode Mode)
{
  PaintHandleCircle(Canvas(), d->view, X, Y, Mode, d->options.SizeRect());
}

// ---- cursors --------------------------------------------------------------------------------

void TKorvane::ChangeCursor(TCursor Value)
{
  TCursor wanted = Value;
  bool active = false;
  if (OnCursorChange)
    OnCursorChange(wanted, active);
  if (active) {
    if (Cursor() != wanted)
      SetCursor(wanted);
  } else {
    SetCursor(Value);  // a change the handler made without taking over is ignored
  }
}

bool TKorvane::SetCursorResize(Integer X, Integer Y)
{
  if (d->instrument == iDragMap) {
    ChangeCursor(kCursorHand);
    return false;
  }
  const TQELMapObjectMem& tek = TekObject();
  const tQelMapOptions& o = d->options;
  if (tek.Lock && o.mpLocked())
    return false;
  if (o.mpEdit()) {
    const HandleHit hit = FindHandle(tek, d->focus.handleMode, liveView(), {X, Y}, o.SizeRect());
    if (hit.kind != HandleHit::None) {
      ChangeCursor(HandleCursor(hit));
      return hit.kind != HandleHit::Centre;
    }
  }
  if (!d->scrolling.middleScroll)
    ChangeCursor(instrumentCursor(d->instrument, false));
  return false;
}

bool TKorvane::SetCursorScroll(Integer X, Integer Y)
{
  EdgeScrollState& s = d->scrolling;
  s.scrollCursor = 0;
  const tQelMapOptions& o = d->options;
  const TCursor zone = o.mpNoScroll() ? 0 : EdgeZoneCursor(ClientWidth(), ClientHeight(), o.ZoneScroll(), X, Y);
  if (zone == 0) {
    if (!s.middleScroll)
      ChangeCursor(instrumentCursor(d->instrument, true));
    return false;
  }
  ChangeCursor(zone);
  s.scrollCursor = zone;
  return true;
}

TCursor TKorvane::ScrollCursor() const { return d->scrolling.scrollCursor; }

bool TKorvane::EdgeScrolling() const { return d->scrolling.edgeScrolling; }

// ---- edge scrolling -------------------------------------------------------------------------

bool TKorvane::Scrolling()
{
  // What the loop asks of the control; a local class has the member function's access.
  class Host final : public EdgeScrollHost {
   public:
    explicit Host(TKorvane& map) : map_(map), watch_(map, map.d->instruments.button) {}
    void scrollStep(Integer Direction, Integer Pixels) override { map_.ScrollingWork(Direction, Pixels); }
    void repaintWindow() override { map_.Repaint(); }
    void pumpEvents() override { ProcessMessages(); }
    bool gone() const override { return watch_.gone(); }
    bool pointerLost() const override { return watch_.lost(); }
    void trackPointer() override
    {
      const TPoint p = map_.d->gesture.pointer;
      map_.SetCursorScroll(p.X, p.Y);
    }
    void overviewFrame() override { map_.BorderSmallPreview(); }
    void beforeScroll() override { map_.BeforeScroll(); }
    void afterScroll() override { map_.AfterScroll(); }

   private:
    TKorvane& map_;
    ScrollLoopWatch watch_;
  } host(*this);
  const tQelMapOptions& o = d->options;
  ScrollLoopEnd end = ScrollLoopEnd::Done;
  const bool stepped = RunEdgeScroll(d->scrolling, host, o.StepScroll(), o.DelayScroll(), &end);
  if (end == ScrollLoopEnd::Lost)
    d->instruments.pressed = false;  // the release that ends the loop never came
  return stepped;
}

void TKorvane::ScrollingWork(Integer Direction, Integer Pixels)
{
  MapView& view = liveView();
  const ScrollStep step = PlanScrollStep(Direction, Pixels, view, d->extent);
  if (!step.allowed)
    return;
  (void)view.setXWind(step.xWind);
  (void)view.setYWind(step.yWind);
  TCanvas& picture = GetCanvas();
  const bool pictureCurrent = !d->settings.redrawNeeded && Picture().Width() == view.clientWidth() &&
                              Picture().Height() == view.clientHeight();
  const QImage* pixels = pictureCurrent ? (picture.Flush(), picture.engine().surface()) : nullptr;
  if (pixels == nullptr) {
    // A picture that was due for a rebuild anyway is rebuilt whole at the new place.
    d->settings.redrawNeeded = true;
    Risovan();
    return;
  }
  // The picture moves as one block (from a copy: source and target overlap), and only the
  // strips it uncovered are drawn anew.
  const QImage before = pixels->copy();
  picture.SetCopyMode(cmSrcCopy);
  picture.Draw(step.shift.X, step.shift.Y, before);
  RisovanRect(step.strips);
}

// ---- wheel zoom -----------------------------------------------------------------------------

TWheelZoom TKorvane::WheelZoom() const { return d->focus.wheelZoom; }

void TKorvane::SetWheelZoom(TWheelZoom Value) { d->focus.wheelZoom = Value; }

void TKorvane::ZoomAbout(Integer X, Integer Y, Integer S)
{
  MapView& view = liveView();
  const Integer scale = std::clamp(S, kMinScale, kMaxScale);
  const TQelMapPoint origin = ZoomOriginAbout(view, scale, X, Y);
  view.restoreState(scale, origin.X, origin.Y);
  (void)view.centerEkran();  // ViewWidth and ViewHeight follow the new scale
  viewChanged(ViewChange::Scale);
}

// ---- pointer handlers -----------------------------------------------------------------------

bool TKorvane::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
  if (TMyImage::DoMouseWheel(Shift, WheelDelta, MousePos))
    return true;
  const TWheelZoom mode = d->focus.wheelZoom;
  if (mode == TWheelZoom::Off || (mode == TWheelZoom::Ctrl && (Shift & ssCtrl) == 0))
    return false;
  const QPoint local = mapFromGlobal(QPoint(MousePos.X, MousePos.Y));
  ZoomAbout(local.x() - BorderWidth(), local.y() - BorderWidth(), WheelZoomScale(Scale(), WheelDelta));
  return true;
}

}  // namespace korvane
