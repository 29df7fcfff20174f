// Tests of the tests' gesture driver against the host mouse events the map control fires:
// map points arrive as the client pixels the view gives them, with the right buttons and
// Shift states, and Click, DblClick and the wheel come as from a real mouse.
#include "support/gesture_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/korvane.h"
#include "platform/timers.h"

namespace korvane {
namespace {

using testing::GestureDriver;

std::string buttonName(TMouseButton b)
{
  switch (b) {
    case TMouseButton::mbLeft: return "left";
    case TMouseButton::mbRight: return "right";
    case TMouseButton::mbMiddle: return "middle";
  }
  return "?";
}

//! A map whose view puts map (x, y) at client ((x - 10) * 2, (y - 20) * 2), inside a border
//! of 3 pixels, with every mouse event written down as text.
class GestureDriverTest : public ::testing::Test {
 protected:
  GestureDriverTest()
  {
    map.SetBounds(0, 0, 206, 126);
    map.SetBorderWidth(3);
    map.SetScale(200);
    map.SetXWind(10);
    map.SetYWind(20);
    map.OnMouseDown = [this](QObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
      log.push_back("down " + buttonName(b) + " " + std::to_string(s) + " " + at(x, y));
    };
    map.OnMouseUp = [this](QObject*, TMouseButton b, TShiftState s, Integer x, Integer y) {
      log.push_back("up " + buttonName(b) + " " + std::to_string(s) + " " + at(x, y));
    };
    map.OnMouseMove = [this](QObject*, TShiftState s, Integer x, Integer y) {
      log.push_back("move " + std::to_string(s) + " " + at(x, y));
    };
    map.OnClick = [this](QObject*) { log.push_back("click"); };
    map.OnDblClick = [this](QObject*) { log.push_back("dblclick"); };
    map.OnMouseWheel = [this](QObject*, TShiftState s, Integer delta, TPoint pos, bool& handled) {
      const QPoint client = map.mapFromGlobal(QPoint(pos.X, pos.Y)) - QPoint(3, 3);
      log.push_back("wheel " + std::to_string(s) + " " + std::to_string(delta) + " " + at(client.x(), client.y()));
      handled = true;
    };
  }

  static std::string at(Integer x, Integer y) { return std::to_string(x) + "," + std::to_string(y); }

  TKorvane map;
  std::vector<std::string> log;
};

TEST_F(GestureDriverTest, MapPointsBecomeTheViewsClientPixels)
{
  GestureDriver mouse(map);
  EXPECT_EQ(mouse.toClient({60, 45}), QPoint(100, 50));
  EXPECT_EQ(mouse.toClient({10, 20}), QPoint(0, 0));
  EXPECT_EQ(mouse.toClient({10.3f, 20.2f}), QPoint(1, 0));  // 0.6 and 0.4 pixels, rounded
  map.SetScale(100);  // zooms about the centre: the origin is set again
  map.SetXWind(10);
  map.SetYWind(20);
  EXPECT_EQ(mouse.toClient({60, 45}), QPoint(50, 25));
}

TEST_F(GestureDriverTest, ClickAndRightClickCarryButtonsAndShiftStates)
{
  GestureDriver mouse(map);
  mouse.click({60, 45});
  mouse.rightClick({20, 30}, Qt::ShiftModifier);
  mouse.click({15, 25}, Qt::LeftButton, Qt::ControlModifier);
  const std::string left = std::to_string(ssLeft), right = std::to_string(ssRight);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "down left " + left + " 100,50", "click", "up left 0 100,50",
                     "down right " + std::to_string(ssShift | ssRight) + " 20,20",
                     "up right " + std::to_string(ssShift) + " 20,20",
                     "down left " + std::to_string(ssCtrl | ssLeft) + " 10,10", "click",
                     "up left " + std::to_string(ssCtrl) + " 10,10"}));
}

TEST_F(GestureDriverTest, DragMovesInEqualStepsWithTheButtonHeld)
{
  GestureDriver mouse(map);
  mouse.drag({10, 20}, {50, 40}, 4, Qt::LeftButton, Qt::ShiftModifier);
  const std::string held = std::to_string(ssShift | ssLeft);
  EXPECT_EQ(log, (std::vector<std::string>{"down left " + held + " 0,0", "move " + held + " 20,10",
                                           "move " + held + " 40,20", "move " + held + " 60,30",
                                           "move " + held + " 80,40", "click",
                                           "up left " + std::to_string(ssShift) + " 80,40"}));
}

TEST_F(GestureDriverTest, PressMoveReleaseAndHoverSeparately)
{
  GestureDriver mouse(map);
  mouse.moveTo({60, 45});  // hovering: no button
  // The middle press returns only once its release has ended the scroll loop it runs, so
  // the moves and the release come from inside that loop.
  ScriptedEventPump pump;
  pump.then([&] {
    mouse.moveTo({70, 45}, 2);
    mouse.release({70, 45}, Qt::MiddleButton);
  });
  {
    ScopedEventPump use(pump);
    mouse.press({60, 45}, Qt::MiddleButton);
  }
  EXPECT_EQ(pump.pending(), 0);
  const std::string middle = std::to_string(ssMiddle);
  EXPECT_EQ(log, (std::vector<std::string>{"move 0 100,50", "down middle " + middle + " 100,50",
                                           "move " + middle + " 110,50", "move " + middle + " 120,50",
                                           "up middle 0 120,50"}));
}

TEST_F(GestureDriverTest, DoubleClickAndWheel)
{
  GestureDriver mouse(map);
  mouse.doubleClick({60, 45});
  mouse.wheel({35, 45}, -120, Qt::ControlModifier);
  const std::string left = std::to_string(ssLeft);
  EXPECT_EQ(log, (std::vector<std::string>{"down left " + left + " 100,50", "click", "up left 0 100,50",
                                           "dblclick", "down left " + std::to_string(ssLeft | ssDouble) + " 100,50",
                                           "up left 0 100,50", "wheel " + std::to_string(ssCtrl) + " -120 50,50"}));
}

}  // namespace
}  // namespace korvane
