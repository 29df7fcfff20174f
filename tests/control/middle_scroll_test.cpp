// Tests of the middle-button scroll as the user meets it: the press starts a loop inside
// the press handler that scrolls the view toward the pointer until the release (driven by
// timers that move and release while the loop runs, as real input arrives), the cursor and
// marker it shows and takes away, and the loop's end when the release cannot come: the
// control hidden, destroyed, its window deactivated, or the button released where the
// control never heard of it. The map shows map units as pixels at the start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <functional>
#include <memory>

#include "control/korvane.h"
#include "platform/mapcursors.h"
#include "platform/timers.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using testing::Box;
using testing::GestureDriver;
using testing::MapBuilder;

constexpr TQelMapPoint kPress{200, 150};

//! Loads a map with an extent far wider than the window, so that no step is refused.
void loadWideMap(TKorvane& map)
{
  map.SetBounds(0, 0, 400, 300);
  map.Options().SetDelayScroll(2);
  map.Options().SetmpGuideLines(false);
  map.SetBackgroundColor(clNavy);
  MapBuilder m;
  m.Add(Box(100, 100, 140, 140).Centre(120, 120));
  m.Add(testing::Marks({{-5000, -5000}, {5000, 5000}}).Plane(-5));
  m.LoadInto(map);
  map.SetScale(100);
  map.SetXWind(0);
  map.SetYWind(0);
}

QRgb windowPixel(TKorvane& map, TPoint p)
{
  map.Canvas().Flush();
  return map.Canvas().engine().surface()->pixel(p.X, p.Y) | 0xff000000u;
}

QRgb picturePixel(TKorvane& map, TPoint p)
{
  return map.Picture().Bitmap().image().pixel(p.X, p.Y) | 0xff000000u;
}

class MiddleButtonScrollTest : public ::testing::Test {
 protected:
  MiddleButtonScrollTest()
  {
    loadWideMap(map);
    map.show();
    map.OnAfterScroll = [this](QObject*) { ++afterScroll; };
    // A loop that never ends would hang the suite: hiding the control ends it.
    QTimer::singleShot(3000, &map, [this] {
      ADD_FAILURE() << "the middle-button scroll did not end";
      map.hide();
    });
  }
  ~MiddleButtonScrollTest() override { map.hide(); }

  //! Presses the middle button at Press; while the loop runs the pointer moves to To, the
  //! loop scrolls for a while, During runs, and the button comes up at To. Returns once the
  //! release has ended the loop.
  void scrollWhileHeld(TQelMapPoint Press, TQelMapPoint To, std::function<void()> During = {})
  {
    QTimer::singleShot(0, &map, [this, To, During] {
      mouse.moveTo(To);
      QTimer::singleShot(50, &map, [this, To, During] {
        if (During)
          During();
        mouse.release(To, Qt::MiddleButton);
      });
    });
    mouse.press(Press, Qt::MiddleButton);
  }

  TKorvane map;
  GestureDriver mouse{map};
  int afterScroll = 0;
};

int sign(double v) { return (v > 0) - (v < 0); }

TEST_F(MiddleButtonScrollTest, TheViewScrollsTowardThePointerInEachDirectionAndStaysAtThePressPixel)
{
  const struct {
    Single dx, dy;
    Integer distance;  //!< of one step
  } cases[] = {{-20, 0, 20},  {0, -20, 20}, {20, 0, 20},  {0, 20, 20},  {-20, -20, 28},
               {20, -20, 28}, {20, 20, 28}, {-20, 20, 28}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    map.SetXWind(0);
    map.SetYWind(0);
    afterScroll = 0;
    scrollWhileHeld(kPress, {kPress.X + c.dx, kPress.Y + c.dy});
    EXPECT_FALSE(map.MiddleScroll());
    const Single x = map.XWind(), y = map.YWind();
    EXPECT_EQ(sign(x), sign(c.dx));
    EXPECT_EQ(sign(y), sign(c.dy));
    // Every step goes the whole distance from the press pixel to the pointer, on both axes
    // for a diagonal.
    for (Single v : {x, y}) {
      if (v != 0) {
        EXPECT_EQ(std::fmod(std::abs(v), Single(c.distance)), 0) << v;
      }
    }
    if (c.dx != 0 && c.dy != 0) {
      EXPECT_EQ(std::abs(x), std::abs(y));
    }
    EXPECT_GE(afterScroll, 1) << "every round fires OnAfterScroll, also one that did not move";
  }
}

TEST_F(MiddleButtonScrollTest, ThePressReachesNoInstrumentAndTheReleaseRestoresTheCursor)
{
  for (TInstrument instrument : {iPick, iPolygon, iLinza}) {
    SCOPED_TRACE(int(instrument));
    map.SetInstrument(instrument);
    TCursor during = 0;
    bool scrollingDuring = false;
    scrollWhileHeld(kPress, {kPress.X + 30, kPress.Y}, [&] {
      during = map.Cursor();
      scrollingDuring = map.MiddleScroll();
    });
    EXPECT_TRUE(scrollingDuring);
    EXPECT_EQ(during, TCursor(1013)) << "the direction cursor, though the pointer moved";
    EXPECT_FALSE(map.MiddleScroll());
    EXPECT_FALSE(map.MousePressed());
    EXPECT_EQ(map.Cursor(), instrument == iLinza ? kCursorLens : crDefault);
    EXPECT_EQ(map.Objects().Count(), 2);
    EXPECT_FALSE(map.SelectedObject());
    EXPECT_FALSE(map.LensActive());
  }
}

TEST_F(MiddleButtonScrollTest, TheMarkerShowsAtThePressPixelWhileTheButtonIsHeld)
{
  const TPoint at{Integer(kPress.X), Integer(kPress.Y)};
  QRgb windowDuring = 0, pictureDuring = 0;
  scrollWhileHeld(kPress, kPress, [&] {
    windowDuring = windowPixel(map, at);
    pictureDuring = picturePixel(map, at);
  });
  EXPECT_EQ(windowDuring, qRgb(255, 255, 255));  // inside the marker's ring
  EXPECT_NE(pictureDuring, qRgb(255, 255, 255));
  EXPECT_EQ(windowPixel(map, at), picturePixel(map, at)) << "the marker is gone";
}

TEST_F(MiddleButtonScrollTest, HidingTheControlEndsTheLoopAsTheReleaseWould)
{
  Single xAtHide = 0;
  QTimer::singleShot(0, &map, [&] {
    mouse.moveTo({kPress.X + 20, kPress.Y});
    QTimer::singleShot(30, &map, [&] {
      xAtHide = map.XWind();
      map.hide();  // the release will never reach a hidden control
    });
  });
  mouse.press(kPress, Qt::MiddleButton);
  EXPECT_FALSE(map.MiddleScroll());
  EXPECT_FALSE(map.MousePressed());
  EXPECT_EQ(map.Cursor(), crDefault);
  EXPECT_GT(xAtHide, 0);
  EXPECT_EQ(map.XWind(), xAtHide);
}

TEST_F(MiddleButtonScrollTest, ASecondMiddlePressMovesTheOriginInsteadOfNestingALoop)
{
  bool returnedWhileHeld = false;
  Single xAtSecond = 0, xLater = 0;
  QTimer::singleShot(0, &map, [&] {
    mouse.moveTo({kPress.X + 20, kPress.Y});
    QTimer::singleShot(30, &map, [&] {
      // The first release was lost: the button goes down again, further right.
      mouse.press({kPress.X + 40, kPress.Y}, Qt::MiddleButton);
      returnedWhileHeld = map.MiddleScroll();  // a nested loop would return only after the release
      xAtSecond = map.XWind();
      QTimer::singleShot(30, &map, [&] {
        xLater = map.XWind();  // the pointer is on the new press pixel: no step
        mouse.moveTo({kPress.X + 40, kPress.Y + 20});
        QTimer::singleShot(30, &map, [&] { mouse.release({kPress.X + 40, kPress.Y + 20}, Qt::MiddleButton); });
      });
    });
  });
  mouse.press(kPress, Qt::MiddleButton);
  EXPECT_TRUE(returnedWhileHeld);
  EXPECT_GT(xAtSecond, 0);
  EXPECT_EQ(xLater, xAtSecond);
  EXPECT_EQ(map.XWind(), xAtSecond);
  EXPECT_GT(map.YWind(), 0);
  EXPECT_FALSE(map.MiddleScroll());
}

TEST_F(MiddleButtonScrollTest, AWindowSystemPressEndsWhenTheButtonIsUpThoughNoReleaseCame)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
  QWindow* window = map.windowHandle();
  ASSERT_NE(window, nullptr);
  // The release passes through the application (which then knows the button is up) but
  // never reaches the control, as when another window took the pointer.
  struct EatRelease final : QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
      if (e->type() == QEvent::MouseButtonRelease) {
        ++eaten;
        return true;
      }
      return false;
    }
    int eaten = 0;
  } eat;
  const QPoint at(int(kPress.X), int(kPress.Y));
  QTimer::singleShot(30, &map, [&] {
    map.installEventFilter(&eat);
    QTest::mouseRelease(window, Qt::MiddleButton, {}, at);
  });
  QTest::mousePress(window, Qt::MiddleButton, {}, at);  // returns once the loop has ended
  map.removeEventFilter(&eat);
  EXPECT_EQ(eat.eaten, 1);
  EXPECT_FALSE(map.MiddleScroll());
  EXPECT_FALSE(map.MousePressed());
  EXPECT_EQ(map.Cursor(), crDefault);

  // A release that does arrive ends it the ordinary way.
  QTimer::singleShot(30, &map, [&] { QTest::mouseRelease(window, Qt::MiddleButton, {}, at); });
  QTest::mousePress(window, Qt::MiddleButton, {}, at);
  EXPECT_FALSE(map.MiddleScroll());
}

TEST_F(MiddleButtonScrollTest, DeactivatingTheWindowEndsTheLoop)
{
  map.activateWindow();
  if (!QTest::qWaitForWindowActive(&map))
    GTEST_SKIP() << "the platform does not activate windows";
  QWidget other;
  other.setGeometry(500, 0, 100, 100);
  QTimer::singleShot(30, &map, [&] {
    other.show();
    other.activateWindow();
  });
  mouse.press(kPress, Qt::MiddleButton);  // returns once the window has lost the activation
  EXPECT_FALSE(map.isActiveWindow());
  EXPECT_FALSE(map.MiddleScroll());
  EXPECT_FALSE(map.MousePressed());
}

// A host's code that destroys the control while one of the loops inside its press handler
// runs: the handler returns without touching it again (the sanitizers see any touch).
TEST(ScrollLoopDestroyTest, TheControlDestroyedDuringALoopIsNotTouchedAgain)
{
  for (TMouseButton button : {TMouseButton::mbMiddle, TMouseButton::mbLeft}) {
    SCOPED_TRACE(int(button));
    auto* map = new TKorvane;
    loadWideMap(*map);
    map->MouseMove(0, 395, 150);  // the right edge zone, for the left button's edge scroll
    ASSERT_EQ(map->ScrollCursor(), 1002);
    ScriptedEventPump pump;
    pump.idle(1).then([&] {
      delete map;
      map = nullptr;
    });
    ScopedEventPump use(pump);
    map->MouseDown(button, button == TMouseButton::mbLeft ? ssLeft : ssMiddle, 395, 150);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(pump.pending(), 0);
  }
}

// With scripted events the rounds are exact: one round before the pointer moves, then a
// step of the whole distance per round.
TEST(MiddleScrollScriptTest, OneStepOfTheWholeDistancePerRound)
{
  TKorvane map;
  loadWideMap(map);
  map.Options().SetDelayScroll(0);  // one round of events per wait
  int afterScroll = 0;
  map.OnAfterScroll = [&](QObject*) { ++afterScroll; };
  GestureDriver mouse(map);
  ScriptedEventPump pump;
  pump.then([&] { mouse.moveTo({kPress.X + 30, kPress.Y - 40}); })  // right and up, 50 pixels
      .idle(1)
      .then([&] { mouse.release({kPress.X + 30, kPress.Y - 40}, Qt::MiddleButton); });
  {
    ScopedEventPump use(pump);
    mouse.press(kPress, Qt::MiddleButton);
  }
  EXPECT_EQ(pump.pending(), 0);
  EXPECT_FLOAT_EQ(map.XWind(), 100);
  EXPECT_FLOAT_EQ(map.YWind(), -100);
  EXPECT_EQ(afterScroll, 3);
  EXPECT_TRUE(map.RedrawNeeded()) << "the next rebuild draws the whole picture";
}

}  // namespace
}  // namespace korvane
