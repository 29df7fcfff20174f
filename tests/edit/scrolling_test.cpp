// Tests of edge scrolling: the zone under the pointer, the geometry of one step against the
// map extent, the loop's steps, pauses and end, and the wheel zoom's scale and origin.
#include "edit/scrolling.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/mapcursors.h"

namespace korvane {
namespace {

// The arguments are a 600 x 300 window with a strip 30 deep. A corner takes a third of each side:
// on the top strip, x 199 still gives the diagonal 1004, while x 200 (600 / 3) gives plain up,
// 1001. On the left strip the same split falls at y 100. The far limits are inclusive, so 30 and
// (600, 300) count as inside, and 31 and -1 do not.
TEST(EdgeScrollTest, ZoneUnderThePointer)
{
  struct Case {
    Integer x, y;
    TCursor cursor;
  };
  const Case cases[] = {
      {10, 150, 1000}, {300, 10, 1001}, {590, 20, 1005}, {100, 290, 1007}, {300, 150, 0},
      {595, 150, 1002}, {300, 295, 1003}, {5, 5, 1004}, {150, 20, 1004}, {20, 80, 1004},
      {590, 290, 1006}, {450, 280, 1006}, {0, 100, 1000}, {30, 200, 1000}, {31, 150, 0},
      {600, 300, 1006}, {200, 30, 1001}, {199, 30, 1004}, {-1, 150, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EdgeZoneCursor(600, 300, 30, c.x, c.y), c.cursor) << c.x << "," << c.y;
}

// Builds the 300 x 150 window that the step and zoom tests calculate with; x and y become the map
// point at its top left corner.
MapView view(Integer scale, Single x, Single y)
{
  MapView v;
  v.setClientSize(300, 150);
  v.restoreState(scale, x, y);
  return v;
}

// The picture shifts against the view: a step left takes XWind from 500 to 450, so the kept pixels
// move 50 to the right and the strip from 0 to 50 has to be drawn.
TEST(EdgeScrollTest, StepMovesTheViewShiftsThePictureAndNamesTheUncoveredStrips)
{
  const MapExtent extent{0, 0, 1000, 1000};
  struct Case {
    Integer dir;
    Single x, y;
    TPoint shift;
    std::vector<TRect> strips;
  };
  // A diagonal step names two full-length strips that overlap in the corner. They are compared as
  // a vector, so the vertical strip has to come before the horizontal one.
  const Case cases[] = {
      {kScrollLeft, 450, 500, {50, 0}, {{0, 0, 50, 150}}},
      {kScrollUp, 500, 450, {0, 50}, {{0, 0, 300, 50}}},
      {kScrollRight, 550, 500, {-50, 0}, {{250, 0, 300, 150}}},
      {kScrollDown, 500, 550, {0, -50}, {{0, 100, 300, 150}}},
      {kScrollLeftUp, 450, 450, {50, 50}, {{0, 0, 50, 150}, {0, 0, 300, 50}}},
      {kScrollRightDown, 550, 550, {-50, -50}, {{250, 0, 300, 150}, {0, 100, 300, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    const ScrollStep s = PlanScrollStep(c.dir, 50, view(100, 500, 500), extent);
    ASSERT_TRUE(s.allowed);
    EXPECT_FLOAT_EQ(s.xWind, c.x);
    EXPECT_FLOAT_EQ(s.yWind, c.y);
    EXPECT_EQ(s.shift, c.shift);
    EXPECT_EQ(s.strips, c.strips);
  }
  // At 200 % the same 50 pixels are 25 map units.
  EXPECT_FLOAT_EQ(PlanScrollStep(kScrollRight, 50, view(200, 500, 500), extent).xWind, 525);
  // An unknown direction, a zero step and a negative step are refused through the allowed flag,
  // not by an exception.
  EXPECT_FALSE(PlanScrollStep(8, 50, view(100, 500, 500), extent).allowed);
  EXPECT_FALSE(PlanScrollStep(kScrollRight, 0, view(100, 500, 500), extent).allowed);
  EXPECT_FALSE(PlanScrollStep(kScrollRight, -50, view(100, 500, 500), extent).allowed);
  // A step wider than the window uncovers all of it.
  EXPECT_EQ(PlanScrollStep(kScrollLeft, 400, view(100, 500, 500), extent).strips,
            (std::vector<TRect>{{0, 0, 300, 150}}));
}

// The pairs sit on both sides of each limit, one map unit apart. The limit is tested on the
// position after the step, and reaching it exactly is still allowed.
TEST(EdgeScrollTest, TheViewMayLeaveTheExtentByAThirdOfTheWindowWidth)
{
  const MapExtent extent{0, 0, 1000, 1000};
  // Window 300 x 150 at 100 %: margin 100. Right edge at XWind + 300.
  EXPECT_TRUE(PlanScrollStep(kScrollRight, 50, view(100, 750, 0), extent).allowed);   // 1100 = 1000 + 100
  // 751 + 50 + 300 = 1101, one unit beyond 1000 + 100.
  EXPECT_FALSE(PlanScrollStep(kScrollRight, 50, view(100, 751, 0), extent).allowed);
  EXPECT_TRUE(PlanScrollStep(kScrollLeft, 50, view(100, -50, 0), extent).allowed);    // -100
  EXPECT_FALSE(PlanScrollStep(kScrollLeft, 50, view(100, -51, 0), extent).allowed);
  // The vertical margin also comes from the window width. The bottom edge reaches 1100 here; a
  // third of the height would allow only 1050 and refuse this step.
  EXPECT_TRUE(PlanScrollStep(kScrollDown, 50, view(100, 0, 900), extent).allowed);    // 900 + 150 + 50
  EXPECT_FALSE(PlanScrollStep(kScrollDown, 50, view(100, 0, 901), extent).allowed);
  // A diagonal step needs both directions.
  EXPECT_FALSE(PlanScrollStep(kScrollRightDown, 50, view(100, 751, 500), extent).allowed);
  // Left alone would be fine at 450, but up would reach -101, so the whole diagonal is refused
  // instead of being reduced to its horizontal part.
  EXPECT_FALSE(PlanScrollStep(kScrollLeftUp, 50, view(100, 500, -51), extent).allowed);
  EXPECT_TRUE(PlanScrollStep(kScrollRightUp, 50, view(100, 750, -50), extent).allowed);
}

//! A host that records what the loop asks and plays one scripted action per pump.
struct FakeHost final : EdgeScrollHost {
  // The host keeps a reference to the loop's own state because trackPointer has to write the zone
  // where the loop reads it. The state must therefore outlive each call that uses it.
  explicit FakeHost(EdgeScrollState& s) : state(s) {}
  void scrollStep(Integer Direction, Integer Pixels) override
  {
    steps.push_back(Direction);
    pixels = Pixels;
  }
  void repaintWindow() override { ++repaints; }
  void pumpEvents() override
  {
    // An empty script raises, so a loop that misses its end fails the test instead of hanging it.
    if (script.empty())
      throw std::runtime_error("the loop did not end");
    // The action is copied out before the erase, which destroys the stored one; running it in
    // place and then erasing would also leave it in the script if it threw.
    auto step = script.front();
    script.erase(script.begin());
    step();
  }
  bool gone() const override { return isGone; }
  bool pointerLost() const override { return isLost; }
  // Plays the pointer's position: whatever zone a scripted action has set reaches the loop only
  // through this call.
  void trackPointer() override { state.scrollCursor = zone; }
  void overviewFrame() override { ++frames; }
  void beforeScroll() override { events.push_back("before"); }
  void afterScroll() override { events.push_back("after"); }

  EdgeScrollState& state;
  bool isGone = false, isLost = false;
  TCursor zone = 0;
  std::vector<std::function<void()>> script;
  std::vector<Integer> steps;
  std::vector<std::string> events;
  Integer pixels = 0;
  int repaints = 0, frames = 0;
};

// Five pumps make five rounds: right, right, two pauses with no step, then down. The pauses do not
// end the loop; only clearing edgeScrolling does, and the test never sets that flag itself, so the
// loop has to raise it on entry.
TEST(EdgeScrollTest, LoopStepsTowardTheZonePausesOutsideAndEndsOnTheRelease)
{
  EdgeScrollState state;
  FakeHost host(state);
  // Both are set because the loop starts from scrollCursor, and trackPointer later overwrites that
  // with zone. With zone left at 0, the stepping would stop after the pointer was first tracked.
  state.scrollCursor = host.zone = kCursorScrollLeft + kScrollRight;
  host.script = {
      [] {},
      [&] { host.zone = 0; },                                     // the pointer leaves the zone
      [] {},
      [&] { host.zone = kCursorScrollLeft + kScrollDown; },       // comes back lower down
      [&] { state.edgeScrolling = false; },                       // the release
  };
  EXPECT_TRUE(RunEdgeScroll(state, host, 40, 0));
  EXPECT_EQ(host.steps, (std::vector<Integer>{kScrollRight, kScrollRight, kScrollDown}));
  EXPECT_EQ(host.pixels, 40);
  EXPECT_EQ(host.repaints, 5);  // after the first step, every round repaints
  EXPECT_EQ(host.frames, 5);
  EXPECT_EQ(host.events, (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(state.inScrolling);
  EXPECT_FALSE(state.edgeScrolling);
}

// The two early returns differ: false means there was no zone to scroll toward, true means a
// scroll is already running. The script is empty, so a single pump in either call would raise.
TEST(EdgeScrollTest, OutsideAZoneTheLoopDoesNotRunAndANestedCallReturnsAtOnce)
{
  EdgeScrollState state;
  FakeHost host(state);
  EXPECT_FALSE(RunEdgeScroll(state, host, 50, 0));
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.steps.empty());

  state.inScrolling = true;
  state.scrollCursor = kCursorScrollLeft;
  EXPECT_TRUE(RunEdgeScroll(state, host, 50, 0));
  EXPECT_TRUE(host.steps.empty());
  EXPECT_TRUE(state.inScrolling) << "the outer loop's guard stays";
}

// The exception has to reach the caller and still leave both flags down. If inScrolling stayed
// set, later calls would take themselves for nested ones and return without scrolling.
TEST(EdgeScrollTest, AFailingPumpClearsTheGuards)
{
  EdgeScrollState state;
  FakeHost host(state);
  state.scrollCursor = host.zone = kCursorScrollLeft;
  EXPECT_THROW(RunEdgeScroll(state, host, 50, 0), std::runtime_error);
  EXPECT_FALSE(state.inScrolling);
  EXPECT_FALSE(state.edgeScrolling);
}

TEST(EdgeScrollTest, ALostPointerEndsTheLoopAsTheReleaseWould)
{
  EdgeScrollState state;
  FakeHost host(state);
  state.scrollCursor = host.zone = kCursorScrollLeft + kScrollUp;
  host.script = {[] {}, [&] { host.isLost = true; }};  // no release ever comes
  // Starts with a value this loop should not report, so the check below proves that the result was
  // written.
  ScrollLoopEnd end = ScrollLoopEnd::Elapsed;
  EXPECT_TRUE(RunEdgeScroll(state, host, 50, 0, &end));
  EXPECT_EQ(end, ScrollLoopEnd::Lost);
  EXPECT_EQ(host.steps, (std::vector<Integer>{kScrollUp, kScrollUp}));
  EXPECT_EQ(host.events, (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(state.inScrolling);
  EXPECT_FALSE(state.edgeScrolling);
}

// Here the loop has to leave without the closing steps of a normal end: no overview frame, no
// afterScroll and no clearing of the flags, since all of that belongs to the control.
TEST(EdgeScrollTest, AControlDestroyedDuringTheWaitIsNotTouchedAgain)
{
  // The state lives and dies with the control: under the sanitizers any later write to it
  // is a use after free.
  auto state = std::make_unique<EdgeScrollState>();
  FakeHost host(*state);
  state->scrollCursor = host.zone = kCursorScrollLeft;
  // The host is a separate object and survives the reset, so gone() can still be asked. Calling
  // trackPointer afterwards would write through its dangling reference.
  host.script = {[&] {
    host.zone = 0;
    host.isGone = true;
    state.reset();
  }};
  ScrollLoopEnd end = ScrollLoopEnd::Elapsed;
  EXPECT_TRUE(RunEdgeScroll(*state, host, 50, 0, &end));
  EXPECT_EQ(end, ScrollLoopEnd::Gone);
  EXPECT_EQ(host.frames, 0);
  EXPECT_EQ(host.events, (std::vector<std::string>{"before"}));
}

//! A host that counts the wait's rounds.
struct CountingHost final : ScrollLoopHost {
  // The counter rises before the comparisons, so goneAt = 2 means during the second pump, and the
  // default -1 never matches. Once set, a flag stays set for later waits on the same host.
  void pumpEvents() override
  {
    ++pumps;
    if (pumps == goneAt)
      isGone = true;
    if (pumps == lostAt)
      isLost = true;
  }
  bool gone() const override { return isGone; }
  bool pointerLost() const override { return isLost; }
  int pumps = 0, goneAt = -1, lostAt = -1;
  bool isGone = false, isLost = false;
};

// After each pump the order of the questions is gone, then the caller's condition, then the lost
// pointer, then the delay. The blocks below fix that order by letting two reasons arise in the
// same round.
TEST(ScrollLoopWaitTest, RunsEventsUntilTheDelayOrTheFirstReasonToStop)
{
  {
    CountingHost h;
    EXPECT_EQ(WaitPumpingEvents(h, 0, [] { return false; }), ScrollLoopEnd::Elapsed);
    EXPECT_EQ(h.pumps, 1) << "at least one round, also without a delay";
  }
  {
    CountingHost h;
    EXPECT_EQ(WaitPumpingEvents(h, 60000, [&] { return h.pumps == 3; }), ScrollLoopEnd::Done);
    EXPECT_EQ(h.pumps, 3);
  }
  {
    // Gone is asked first: a destroyed control is not asked anything else.
    CountingHost h;
    h.goneAt = h.lostAt = 2;
    // The condition runs after the first pump and returns false. In the second round it must not
    // run at all, because it could read a destroyed control.
    EXPECT_EQ(WaitPumpingEvents(h, 60000, [&] {
                EXPECT_FALSE(h.isGone);
                return false;
              }),
              ScrollLoopEnd::Gone);
    EXPECT_EQ(h.pumps, 2);
  }
  {
    // A release seen in the same round as a pointer that looks lost is an ordinary end.
    CountingHost h;
    h.lostAt = 2;
    EXPECT_EQ(WaitPumpingEvents(h, 60000, [&] { return h.pumps == 2; }), ScrollLoopEnd::Done);
    // The second wait reuses the host, whose isLost is still set; with a condition that stays
    // false, one more pump is enough to report Lost.
    EXPECT_EQ(WaitPumpingEvents(h, 60000, [] { return false; }), ScrollLoopEnd::Lost);
    EXPECT_EQ(h.pumps, 3);
  }
}

TEST(WheelZoomTest, ScalePerNotchWithinTheBounds)
{
  EXPECT_EQ(WheelZoomScale(100, 120), 125);
  EXPECT_EQ(WheelZoomScale(100, -120), 80);
  EXPECT_EQ(WheelZoomScale(100, 240), 156);
  EXPECT_EQ(WheelZoomScale(1, -120), 1);
  EXPECT_EQ(WheelZoomScale(2, 120), 3);  // at least one percent
  EXPECT_EQ(WheelZoomScale(9990, 120), 10000);
  EXPECT_EQ(WheelZoomScale(100, 15), 103);  // a fine-grained wheel's small turn
}

// From 100 to 125 percent, pixel 217 shows map x 123.5 + 217 = 340.5, so the new origin must lie
// near 340.5 - 217 / 1.25 = 166.9. The check goes from pixel to map in the old view and back to
// pixel in the new one, with one pixel of tolerance.
TEST(WheelZoomTest, OriginKeepsThePointUnderThePixel)
{
  for (Integer scale : {1, 37, 100, 333, 10000}) {
    for (Integer next : {1, 80, 125, 9999}) {
      const MapView before = view(scale, 123.5f, -40.25f);
      const TQelMapPoint origin = ZoomOriginAbout(before, next, 217, 61);
      const MapView after = view(next, origin.X, origin.Y);
      Single bx = 217, by = 61, ax = 217, ay = 61;
      before.toMap(bx, by);
      after.toMap(ax, ay);
      Single dx = bx, dy = by;
      after.toDevice(dx, dy);
      EXPECT_NEAR(dx, 217, 1.0) << scale << " -> " << next;
      EXPECT_NEAR(dy, 61, 1.0) << scale << " -> " << next;
    }
  }
}

}  // namespace
}  // namespace korvane
