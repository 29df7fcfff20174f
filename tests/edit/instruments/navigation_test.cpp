// Tests of the middle-button scroll loop against a scripted host: the round's cursor and
// step toward the pointer, the round that only waits on the press pixel, and the three ways
// the loop ends (the release, the lost pointer, the destroyed control).
#include "edit/instruments/navigation.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane {
namespace {

//! Records what the loop asks and plays one scripted action per pump.
struct FakeMiddleHost final : MiddleScrollHost {
  void pumpEvents() override
  {
    if (script.empty())
      throw std::runtime_error("the loop did not end");
    auto step = script.front();
    script.erase(script.begin());
    step();
  }
  bool gone() const override { return isGone; }
  bool pointerLost() const override { return isLost; }
  bool scrolling() const override { return held; }
  TPoint pressPixel() const override { return press; }
  TPoint pointerPixel() const override { return pointer; }
  void setCursor(TCursor Cursor) override { log.push_back("cursor " + std::to_string(Cursor)); }
  void scrollStep(Integer Direction, Integer Pixels) override
  {
    log.push_back("step " + std::to_string(Direction) + " " + std::to_string(Pixels));
  }
  void roundDone() override
  {
    log.push_back("round");
    if (goneInRound)
      isGone = true;
  }

  bool held = true, isGone = false, isLost = false, goneInRound = false;
  TPoint press{100, 100}, pointer{100, 100};
  std::vector<std::function<void()>> script;
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(MiddleScrollLoopTest, EachRoundStepsTowardThePointerUntilTheRelease)
{
  FakeMiddleHost h;
  h.script = {
      [&] { h.pointer = {130, 100}; },  // right, 30 pixels
      [&] { h.pointer = {97, 96}; },    // left and up, 5 pixels
      [&] { h.pointer = {100, 100}; },  // back on the press pixel: the round only waits
      [&] { h.held = false; },          // the release
  };
  EXPECT_EQ(RunMiddleScroll(h, 0), ScrollLoopEnd::Done);
  EXPECT_EQ(h.log, (Log{"round", "cursor 1013", "step 2 30", "round", "cursor 1015", "step 4 5", "round", "round"}));
  EXPECT_TRUE(h.script.empty());
}

TEST(MiddleScrollLoopTest, ALostPointerEndsTheLoopWithTheFlagStillSet)
{
  FakeMiddleHost h;
  h.pointer = {100, 140};
  h.script = {[] {}, [&] { h.isLost = true; }};
  EXPECT_EQ(RunMiddleScroll(h, 0), ScrollLoopEnd::Lost);
  EXPECT_EQ(h.log, (Log{"cursor 1014", "step 3 40", "round", "cursor 1014", "step 3 40", "round"}));
  EXPECT_TRUE(h.held) << "the caller ends the scroll as the release would";
}

TEST(MiddleScrollLoopTest, AControlDestroyedDuringARoundOrTheWaitEndsTheLoopAtOnce)
{
  FakeMiddleHost inWait;
  inWait.script = {[&] { inWait.isGone = true; }};
  EXPECT_EQ(RunMiddleScroll(inWait, 0), ScrollLoopEnd::Gone);
  EXPECT_EQ(inWait.log, (Log{"round"}));

  FakeMiddleHost inRound;  // the host's OnAfterScroll handler destroyed it
  inRound.goneInRound = true;
  EXPECT_EQ(RunMiddleScroll(inRound, 0), ScrollLoopEnd::Gone);
  EXPECT_EQ(inRound.log, (Log{"round"}));  // no wait: the empty script would have raised
}

TEST(MiddleScrollLoopTest, NotHeldAtTheStartRunsNoRound)
{
  FakeMiddleHost h;
  h.held = false;
  EXPECT_EQ(RunMiddleScroll(h, 50), ScrollLoopEnd::Done);
  EXPECT_TRUE(h.log.empty());
}

}  // namespace
}  // namespace korvane
