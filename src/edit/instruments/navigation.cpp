// The lens, the map drag and the middle-button scroll.
#include "edit/instruments/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvane {

Integer LensZoomIn(Integer Scale, Integer StepLinza, bool LinzaDouble)
{
  // The sum is formed in long long and capped before it is narrowed. Doubling 6000 gives 12000,
  // which is cut to 10000.
  const long long step = LinzaDouble ? Scale : StepLinza;
  const long long s = (long long)Scale + step;
  return s <= kLargestScale ? Integer(s) : kLargestScale;
}

Integer LensZoomOut(Integer Scale, Integer StepLinza, bool LinzaDouble)
{
  // The halving is an integer division: 5 goes to 3, and 1 stays at 1 because its step is 0.
  const long long step = LinzaDouble ? Scale / 2 : StepLinza;
  const long long s = (long long)Scale - step;
  return s > 0 ? Integer(std::min<long long>(s, kLargestScale)) : 1;
}

MiddleScrollStep MiddleScrollToward(TPoint Press, TPoint Pointer)
{
  MiddleScrollStep s;
  const long long dx = (long long)Pointer.X - Press.X;
  const long long dy = (long long)Pointer.Y - Press.Y;
  // Any offset on both axes counts as diagonal, however flat. 100 pixels right and 1 down gives
  // direction 6 with distance 100, the root being truncated. Pixel Y grows downward, so a negative
  // dy means up.
  if (dx != 0 && dy != 0) {
    if (dx > 0)
      s.direction = dy < 0 ? 5 : 6;
    else
      s.direction = dy < 0 ? 4 : 7;
    s.distance = Integer(std::sqrt(double(dx * dx + dy * dy)));
  } else if (dx != 0) {
    s.direction = dx > 0 ? 2 : 0;
    s.distance = Integer(std::llabs(dx));
  } else if (dy != 0) {
    s.direction = dy < 0 ? 1 : 3;
    s.distance = Integer(std::llabs(dy));
  }
  s.cursor = s.direction < 0 ? TCursor(0) : TCursor(1011 + s.direction);
  return s;
}

ScrollLoopEnd RunMiddleScroll(MiddleScrollHost& Host, Integer DelayMs)
{
  while (Host.scrolling()) {
    const MiddleScrollStep step = MiddleScrollToward(Host.pressPixel(), Host.pointerPixel());
    if (step.direction >= 0) {
      Host.setCursor(step.cursor);
      Host.scrollStep(step.direction, step.distance);
    }
    Host.roundDone();  // fires OnAfterScroll: the host's handler may have done anything
    // This test comes before the wait because the wait uses Host again, which must not be touched
    // once the control is gone.
    if (Host.gone())
      return ScrollLoopEnd::Gone;
    // The wait is cut short when scrolling stops. An answer other than Gone or Lost goes back to
    // the loop test, which decides whether another round runs.
    const ScrollLoopEnd end = WaitPumpingEvents(Host, DelayMs, [&] { return !Host.scrolling(); });
    if (end == ScrollLoopEnd::Gone || end == ScrollLoopEnd::Lost)
      return end;
  }
  return ScrollLoopEnd::Done;
}

// ---- lens -----------------------------------------------------------------------------------

void LensInstrument::press(const PointerEvent& e)
{
  if (e.left()) {
    active_ = true;
    a_ = b_ = e.map;
    host_.lensFrame(true, a_, b_);
    host_.repaint();
  } else if (e.right()) {
    host_.viewXY(e.map.X, e.map.Y, LensZoomOut(host_.scale(), host_.stepLinza(), host_.linzaDouble()));
  }
}

void LensInstrument::move(const PointerEvent& e)
{
  if (!active_)
    return;
  b_ = e.map;
  host_.lensFrame(true, a_, b_);
}

void LensInstrument::release(const PointerEvent& e)
{
  if (!active_)
    return;
  active_ = false;
  host_.lensFrame(false, a_, b_);
  // Both sides must reach 3 map units, so a 50 by 2 strip still counts as a click. The corners are
  // sorted below because the drag may run in any direction.
  if (std::fabs(a_.X - b_.X) >= 3 && std::fabs(a_.Y - b_.Y) >= 3) {
    host_.fitView(std::min(a_.X, b_.X), std::min(a_.Y, b_.Y), std::max(a_.X, b_.X), std::max(a_.Y, b_.Y));
    return;
  }
  host_.viewXY(e.map.X, e.map.Y, LensZoomIn(host_.scale(), host_.stepLinza(), host_.linzaDouble()));
}

void LensInstrument::deactivate()
{
  if (active_) {
    active_ = false;
    host_.lensFrame(false, a_, b_);
  }
}

// ---- map drag -------------------------------------------------------------------------------

void DragMapInstrument::press(const PointerEvent& e)
{
  dragging_ = true;
  // Each move is worked out from this centre and pixel, not from the previous move, so rounding
  // and skipped steps do not add up.
  centre_ = host_.viewCentre();
  pressPx_ = e.px;
}

void DragMapInstrument::move(const PointerEvent& e)
{
  // Moving the view may bring in another move before this one returns; inMove_ drops it.
  if (!dragging_ || inMove_)
    return;
  inMove_ = true;
  // k is map units per pixel: at scale 50 it is 2, so dragging 10 pixels right shifts the centre
  // 20 units left. The lower bound of 1 avoids dividing by zero.
  const double k = 100.0 / double(std::max(host_.scale(), 1));
  const Single cx = Single(double(centre_.X) - double(e.px.X - pressPx_.X) * k);
  const Single cy = Single(double(centre_.Y) - double(e.px.Y - pressPx_.Y) * k);
  const MapExtent x = host_.extent();
  // A centre outside the extent on either axis is skipped whole, not clamped, so the view keeps
  // its last accepted position.
  if (cx >= x.MinX && cx <= x.MaxX && cy >= x.MinY && cy <= x.MaxY)
    host_.viewXY(cx, cy, host_.scale());
  inMove_ = false;
}

void DragMapInstrument::release(const PointerEvent&) { dragging_ = false; }

}  // namespace korvane
