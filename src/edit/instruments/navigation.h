// The instruments that move the view: the lens (iLinza), dragging the map (iDragMap) and
// the middle-button scroll (its direction and its loop), with the lens's scale arithmetic.
//
//   LensZoomIn(9990, 50, false)   // 10000: the largest scale
//   LensZoomOut(40, 50, false)    // 1: the smallest
#pragma once

#include "edit/instruments/instrument.h"
#include "edit/scrolling.h"

namespace korvane {

inline constexpr Integer kLargestScale = 10000;

//! The scale a lens click zooms in to: Scale + step (Scale itself with mpLinzaDouble, else
//! StepLinza), at most 10000.
[[nodiscard]] Integer LensZoomIn(Integer Scale, Integer StepLinza, bool LinzaDouble);
//! The scale a lens right press zooms out to: Scale - step (Scale div 2 with mpLinzaDouble,
//! else StepLinza), 1 when that is not above 0.
[[nodiscard]] Integer LensZoomOut(Integer Scale, Integer StepLinza, bool LinzaDouble);

//! One round of the middle-button scroll: the direction from the press pixel toward the
//! pointer (0 left, 1 up, 2 right, 3 down, 4 left-up, 5 right-up, 6 right-down, 7
//! left-down; -1 on the press pixel), the distance in pixels and the cursor showing it
//! (1011 + direction).
struct MiddleScrollStep {
  Integer direction = -1;
  Integer distance = 0;
  TCursor cursor = 0;
};
[[nodiscard]] MiddleScrollStep MiddleScrollToward(TPoint Press, TPoint Pointer);

//! What the middle-button scroll loop asks of the control.
class MiddleScrollHost : public ScrollLoopHost {
 public:
  //! MiddleScroll: the button is held (the release clears it).
  [[nodiscard]] virtual bool scrolling() const = 0;
  //! MiddlePressX, MiddlePressY and the pointer pixel now.
  [[nodiscard]] virtual TPoint pressPixel() const = 0;
  [[nodiscard]] virtual TPoint pointerPixel() const = 0;
  virtual void setCursor(TCursor Cursor) = 0;
  //! One scroll step (ScrollingWork) of Pixels in Direction.
  virtual void scrollStep(Integer Direction, Integer Pixels) = 0;
  //! The end of every round: repaint, OnAfterScroll, the overview frame.
  virtual void roundDone() = 0;
};

//! The middle-button scroll loop: while the host is scrolling, a round of the direction
//! cursor and a step of the distance from the press pixel toward the pointer (none on the
//! press pixel), the round's end, then the wait of DelayMs with events running. Answers
//! Done once the release has cleared the flag, Lost when the pointer was lost (the flag is
//! still set: the caller ends the scroll as the release does) and Gone when the control
//! went away during a round (nothing of it may be touched then).
ScrollLoopEnd RunMiddleScroll(MiddleScrollHost& Host, Integer DelayMs);

//! iLinza: a left press opens a rectangle, its release zooms to it (or, for a rectangle
//! smaller than 3 map units, zooms in by a step about the pointer); a right press zooms out.
class LensInstrument final : public Instrument {
 public:
  explicit LensInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void release(const PointerEvent& e) override;
  void deactivate() override;
  [[nodiscard]] bool active() const { return active_; }  //!< LensActive

 private:
  InstrumentHost& host_;
  bool active_ = false;
  TQelMapPoint a_{}, b_{};  //!< LensRect: the start and the current corner
};

//! iDragMap: the view follows the pointer, its centre kept inside the map extent.
class DragMapInstrument final : public Instrument {
 public:
  explicit DragMapInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void release(const PointerEvent& e) override;
  [[nodiscard]] bool dragging() const { return dragging_; }  //!< MapDragging

 private:
  InstrumentHost& host_;
  bool dragging_ = false;
  bool inMove_ = false;      //!< the move is not entered again while it moves the view
  TQelMapPoint centre_{};    //!< MapDragCentreX, MapDragCentreY
  TPoint pressPx_{};         //!< MapDragPixelX, MapDragPixelY
};

}  // namespace korvane
