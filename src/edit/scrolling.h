// Edge scrolling: the zones along the window edge that scroll the view while a button is
// held, the geometry of one scroll step (how far the view moves, whether the map extent
// allows it, how the picture shifts and which strips it uncovers), the loop that repeats
// the step until the button comes up, and wheel zoom about the pointer.
//
//   TCursor zone = EdgeZoneCursor(600, 300, 30, 10, 150);     // kCursorScrollLeft
//   ScrollStep s = PlanScrollStep(kScrollRight, 50, view, extent);
//   if (s.allowed) { view.restoreState(view.scale(), s.xWind, s.yWind);
//                    picture shifted by s.shift; rebuild s.strips }
//
// Directions are numbered as the zone cursors 1000 ... 1007 are: 0 left, 1 up, 2 right,
// 3 down, 4 left and up, 5 right and up, 6 right and down, 7 left and down.
#pragma once

#include <functional>
#include <vector>

#include "model/korvane_types.h"
#include "platform/cursors.h"
#include "platform/rtl.h"
#include "view/mapview.h"

namespace korvane {

inline constexpr Integer kScrollLeft = 0;
inline constexpr Integer kScrollUp = 1;
inline constexpr Integer kScrollRight = 2;
inline constexpr Integer kScrollDown = 3;
inline constexpr Integer kScrollLeftUp = 4;
inline constexpr Integer kScrollRightUp = 5;
inline constexpr Integer kScrollRightDown = 6;
inline constexpr Integer kScrollLeftDown = 7;

//! The zone cursor (1000 ... 1007) for pixel (X, Y) of a W x H window with zones Z pixels
//! wide, 0 outside every zone. The sides take the middle thirds, the corners the rest;
//! every interval is closed, and the first zone in the order left, right, up, down, the
//! four corners wins.
[[nodiscard]] TCursor EdgeZoneCursor(Integer W, Integer H, Integer Z, Integer X, Integer Y);

//! One planned scroll step.
struct ScrollStep {
  bool allowed = false;       //!< false: the extent forbids it (or no such direction, no pixels)
  Single xWind = 0, yWind = 0;  //!< the new origin
  TPoint shift;               //!< where the old picture goes, in pixels
  std::vector<TRect> strips;  //!< the client rectangles the shift uncovers
};
//! A step of Pixels in Direction for View (its scale and client size) over the map extent.
//! The view may leave the extent by a margin of a third of the window's width (on both
//! axes); a diagonal step needs both of its directions allowed. Pixels of 0 or less make no
//! step.
[[nodiscard]] ScrollStep PlanScrollStep(Integer Direction, Integer Pixels, const MapView& View,
                                        const MapExtent& Extent);

//! What every scroll loop that waits for a release inside the press handler asks of the
//! control while it waits.
class ScrollLoopHost {
 public:
  virtual ~ScrollLoopHost() = default;
  //! Lets pending events run once (pointer moves and the release arrive here).
  virtual void pumpEvents() = 0;
  //! The control was destroyed by an event the pump ran: the loop ends touching nothing.
  [[nodiscard]] virtual bool gone() const { return false; }
  //! The release can no longer reach the control: it was hidden, its window lost the
  //! pointer, or the button is up though no release came. The loop ends as the release
  //! would have ended it.
  [[nodiscard]] virtual bool pointerLost() const { return false; }
};

//! How a scroll loop's wait (or the loop) ended.
enum class ScrollLoopEnd {
  Elapsed,  //!< the delay passed
  Done,     //!< the caller's condition held (the release came)
  Lost,     //!< ScrollLoopHost::pointerLost
  Gone,     //!< ScrollLoopHost::gone: nothing of the control may be touched any more
};

//! The wait between two steps of a scroll loop: rounds of events until DelayMs have passed
//! on the clock (at least one round), sleeping a millisecond between rounds. After each
//! round it asks, in this order, whether the control is gone, Done, and whether the pointer
//! is lost; the first that answers yes ends the wait.
ScrollLoopEnd WaitPumpingEvents(ScrollLoopHost& Host, Integer DelayMs, const std::function<bool()>& Done);

//! What the edge scroll loop asks of the control.
class EdgeScrollHost : public ScrollLoopHost {
 public:
  //! One step (ScrollingWork) in Direction.
  virtual void scrollStep(Integer Direction, Integer Pixels) = 0;
  //! Repaints the window after a step.
  virtual void repaintWindow() = 0;
  //! Tests the zone under the current pointer again (SetCursorScroll).
  virtual void trackPointer() = 0;
  //! Redraws the overview window's frame.
  virtual void overviewFrame() = 0;
  virtual void beforeScroll() = 0;
  virtual void afterScroll() = 0;
};

//! The edge scroll state of the control.
struct EdgeScrollState {
  TCursor scrollCursor = 0;    //!< ScrollCursor: the zone under the pointer at the last test
  bool edgeScrolling = false;  //!< EdgeScrolling: the loop runs; the release clears it
  bool inScrolling = false;    //!< InScrolling: re-entry guard of the loop
  bool middleScroll = false;   //!< the middle-button scroll runs (cursors are its own)
};

//! The edge scroll loop (Scrolling): while edgeScrolling, a step in the zone's direction,
//! a repaint, then events pumped for DelayMs on the clock (at least once) with the zone
//! tested again after each, and the overview frame. Answers whether a step was made; a
//! nested call answers true at once. The guard is cleared on the way out, also when a step
//! raises, and a lost pointer ends the loop as the release does. When the control is gone
//! the loop returns at once without touching State (which went with it). `End`, when given,
//! tells how the loop ended: Done (also for a loop that never ran), Lost or Gone.
bool RunEdgeScroll(EdgeScrollState& State, EdgeScrollHost& Host, Integer StepPixels, Integer DelayMs,
                   ScrollLoopEnd* End = nullptr);

// ---- wheel zoom -------------------------------------------------------------------------
//! The scale after a wheel turn of Delta (120 per notch, positive away from the user,
//! zooming in): 1.25 times per notch, at least one percent each way, within
//! kMinScale ... kMaxScale.
[[nodiscard]] Integer WheelZoomScale(Integer Scale, Integer Delta);
//! The origin that keeps the map point under client pixel (PX, PY) of View in place at
//! NewScale (through the same single-precision factor MapView::toMap uses).
[[nodiscard]] TQelMapPoint ZoomOriginAbout(const MapView& View, Integer NewScale, Integer PX, Integer PY);

}  // namespace korvane
