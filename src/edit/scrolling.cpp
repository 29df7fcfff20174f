// Edge scrolling and wheel zoom: zones, step geometry, the loop.
#include "edit/scrolling.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/mapcursors.h"

namespace korvane {

// Turns a pointer near the window edge into repeated view steps, and a wheel turn into a new scale
// and origin. A zone is a cursor number whose offset from kCursorScrollLeft is the direction. The
// loop takes that offset from the shared state and hands it to the host, while the step planner
// computes geometry without changing the view. Between steps the host pumps events, through which
// the zone, the release or the control's end reach the loop.
TCursor EdgeZoneCursor(Integer W, Integer H, Integer Z, Integer X, Integer Y)
{
  const Integer w3 = W / 3, h3 = H / 3;
  auto in = [](Integer v, Integer lo, Integer hi) { return v >= lo && v <= hi; };
  const bool left = in(X, 0, Z), right = in(X, W - Z, W), top = in(Y, 0, Z), bottom = in(Y, H - Z, H);
  if (left && in(Y, h3, H - h3))
    return kCursorScrollLeft + kScrollLeft;
  if (right && in(Y, h3, H - h3))
    return kCursorScrollLeft + kScrollRight;
  if (top && in(X, w3, W - w3))
    return kCursorScrollLeft + kScrollUp;
  if (bottom && in(X, w3, W - w3))
    return kCursorScrollLeft + kScrollDown;
  // Each corner is an L of two arms. With W 600, H 300 and Z 30, both (10, 50) and (100, 10) give
  // left and up, while (10, 100) has already gone to the left side.
  if ((left && in(Y, 0, h3)) || (in(X, 0, w3) && top))
    return kCursorScrollLeft + kScrollLeftUp;
  if ((right && in(Y, 0, h3)) || (in(X, W - w3, W) && top))
    return kCursorScrollLeft + kScrollRightUp;
  if ((right && in(Y, H - h3, H)) || (in(X, W - w3, W) && bottom))
    return kCursorScrollLeft + kScrollRightDown;
  if ((left && in(Y, H - h3, H)) || (in(X, 0, w3) && bottom))
    return kCursorScrollLeft + kScrollLeftDown;
  return 0;
}

ScrollStep PlanScrollStep(Integer Direction, Integer Pixels, const MapView& View, const MapExtent& Extent)
{
  ScrollStep step;
  bool goLeft = false, goUp = false, goRight = false, goDown = false;
  switch (Direction) {
    case kScrollLeft: goLeft = true; break;
    case kScrollUp: goUp = true; break;
    case kScrollRight: goRight = true; break;
    case kScrollDown: goDown = true; break;
    case kScrollLeftUp: goLeft = goUp = true; break;
    case kScrollRightUp: goRight = goUp = true; break;
    case kScrollRightDown: goRight = goDown = true; break;
    case kScrollLeftDown: goLeft = goDown = true; break;
    default: return step;
  }
  if (Pixels <= 0)
    return step;  // no step, rather than a view moved against a picture that cannot follow
  const Integer W = View.clientWidth(), H = View.clientHeight();
  const double scale = View.scale();  // never 0: MapView keeps it within 1 ... 10000
  // Pixels become map units: 50 pixels at scale 200 are 25 units.
  const double s = Pixels * 100.0 / scale;
  const double m = (W / 3) * 100.0 / scale;
  const double x = View.xWind(), y = View.yWind();
  const double r = x + W * 100.0 / scale, b = y + H * 100.0 / scale;
  // The negated comparisons also refuse the step when a coordinate is NaN.
  if ((goLeft && !(x - s >= Extent.MinX - m)) || (goUp && !(y - s >= Extent.MinY - m)) ||
      (goRight && !(r + s <= Extent.MaxX + m)) || (goDown && !(b + s <= Extent.MaxY + m)))
    return step;
  step.allowed = true;
  step.xWind = Single(goLeft ? x - s : goRight ? x + s : x);
  step.yWind = Single(goUp ? y - s : goDown ? y + s : y);
  // Past the larger client side nothing of the old picture remains, so the shift stops there while
  // the origin still moves the full step.
  const Integer p = std::clamp(Pixels, Integer(0), std::max(W, H));
  // The picture moves against the view: scrolling left shifts it right. A diagonal step yields two
  // strips that overlap in the corner.
  step.shift = {goLeft ? p : goRight ? -p : 0, goUp ? p : goDown ? -p : 0};
  if (goLeft)
    step.strips.push_back({0, 0, std::min(p, W), H});
  if (goRight)
    step.strips.push_back({std::max(W - p, 0), 0, W, H});
  if (goUp)
    step.strips.push_back({0, 0, W, std::min(p, H)});
  if (goDown)
    step.strips.push_back({0, std::max(H - p, 0), W, H});
  return step;
}

ScrollLoopEnd WaitPumpingEvents(ScrollLoopHost& Host, Integer DelayMs, const std::function<bool()>& Done)
{
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::milliseconds(std::max(DelayMs, Integer(0)));
  for (;;) {
    Host.pumpEvents();
    // Must come first, since Done and pointerLost may use the control.
    if (Host.gone())
      return ScrollLoopEnd::Gone;
    if (Done && Done())
      return ScrollLoopEnd::Done;  // also when the release just made the pointer look lost
    if (Host.pointerLost())
      return ScrollLoopEnd::Lost;
    if (Clock::now() >= until)
      return ScrollLoopEnd::Elapsed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool RunEdgeScroll(EdgeScrollState& State, EdgeScrollHost& Host, Integer StepPixels, Integer DelayMs,
                   ScrollLoopEnd* End)
{
  if (End)
    *End = ScrollLoopEnd::Done;
  if (State.inScrolling)
    return true;
  State.inScrolling = true;
  // Declared before any host call, so an exception also clears both flags.
  struct Reset {
    EdgeScrollState* s;
    ~Reset()
    {
      if (s == nullptr)
        return;  // the control, and the state with it, is gone
      s->inScrolling = false;
      s->edgeScrolling = false;
    }
  } reset{&State};

  bool stepped = false;
  if (State.scrollCursor != 0) {
    State.edgeScrolling = true;
    Host.beforeScroll();
  }
  while (State.edgeScrolling) {
    const TCursor zone = State.scrollCursor;
    // Outside the zones no step is made but the loop keeps running, so scrolling resumes when the
    // pointer returns to an edge.
    if (zone >= kCursorScrollLeft && zone <= kCursorScrollLeft + kScrollLeftDown) {
      Host.scrollStep(zone - kCursorScrollLeft, StepPixels);
      stepped = true;
    }
    if (stepped)
      Host.repaintWindow();
    // The pointer may change the zone while the events run; the release ends the loop.
    const ScrollLoopEnd end = WaitPumpingEvents(Host, DelayMs, [&] {
      Host.trackPointer();
      return !State.edgeScrolling;
    });
    if (end == ScrollLoopEnd::Gone) {
      // Disarms the destructor, which would otherwise write to destroyed state.
      reset.s = nullptr;
      if (End)
        *End = end;
      return stepped;
    }
    if (end == ScrollLoopEnd::Lost) {
      // Ends the loop through its own condition, so afterScroll still runs if a step was made.
      State.edgeScrolling = false;
      if (End)
        *End = end;
    }
    Host.overviewFrame();
  }
  if (stepped)
    Host.afterScroll();
  return stepped;
}

Integer WheelZoomScale(Integer Scale, Integer Delta)
{
  // Without this exit, the forced change below would take a zero turn as zooming out.
  if (Delta == 0)
    return std::clamp(Scale, kMinScale, kMaxScale);
  const double wanted = Scale * std::pow(1.25, Delta / 120.0);
  // Clamping before rounding keeps a huge turn within Integer range.
  Integer next = Integer(std::lround(std::clamp(wanted, double(kMinScale), double(kMaxScale))));
  // Small scales would otherwise stick: 1 times 1.25 rounds back to 1, so one notch in gives 2.
  if (next == Scale)
    next = Delta > 0 ? Scale + 1 : Scale - 1;
  return std::clamp(next, kMinScale, kMaxScale);
}

TQelMapPoint ZoomOriginAbout(const MapView& View, Integer NewScale, Integer PX, Integer PY)
{
  Single x = Single(PX), y = Single(PY);
  View.toMap(x, y);
  const Single f = Single(100.0 / std::clamp(NewScale, kMinScale, kMaxScale));
  // From origin 0 at scale 100, pixel 200 lies over map x 200. At scale 200 the factor is 0.5, so
  // the origin becomes 100.
  return {Single(x - PX * f), Single(y - PY * f)};
}

}  // namespace korvane
