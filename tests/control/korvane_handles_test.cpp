// Tests of the map control's focus handles, cursors, edge scrolling and wheel zoom as the
// host sees them: the overlay on the window, the cursor for each zone and handle, one scroll
// step against a full rebuild, the loop ended by the release (scripted and by a real timer)
// or by a release that never reaches the control, and the wheel keeping the point under the
// pointer.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "control/korvane_p.h"
#include "platform/mapcursors.h"
#include "platform/timers.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using Access = TKorvaneTestAccess;

QImage surfaceOf(TCanvas& canvas)
{
  canvas.Flush();
  return canvas.engine().surface()->convertToFormat(QImage::Format_RGB32);
}

QImage pictureOf(TKorvane& map) { return map.Picture().Bitmap().image().convertToFormat(QImage::Format_RGB32); }

//! A map with a few coloured squares over a large extent, rebuilt, 300 x 200 at 100 %.
class KorvaneHandlesTest : public ::testing::Test {
 protected:
  KorvaneHandlesTest()
  {
    map.SetBounds(0, 0, 300, 200);
    map.Options().SetDelayScroll(0);
    map.Options().SetmpGuideLines(false);  // the guide overlay would stay on the window
    Access::add(map, Filled(20, 20, 80, 60, clRed).Centre(50, 40));
    Access::add(map, Filled(120, 90, 260, 170, clBlue));
    Access::add(map, Filled(290, 10, 420, 120, clYellow));
    Access::add(map, Filled(-200, -100, 1500, 1000, clSilver, -5));  // the extent
    map.AllMinMax();
    map.SetRedrawNeeded(true);
    map.Risovan();
  }

  TKorvane map;
};

TEST_F(KorvaneHandlesTest, OverlayDrawnTwiceLeavesTheWindowAsItWas)
{
  map.SelectedObjects() = {0, 1};
  map.EditObject(1);
  map.SetSelectedObject(true);
  for (Integer mode : {0, 1}) {
    SCOPED_TRACE(mode);
    map.SetHandleMode(mode);
    map.Paint();  // the picture, then the overlays
    const QImage shown = surfaceOf(map.Canvas());
    const QImage bare = pictureOf(map);
    EXPECT_NE(shown, bare) << "the frame and handles show";
    map.PaintFocusObject();
    EXPECT_EQ(surfaceOf(map.Canvas()), bare) << "a second drawing takes the overlay away";
    map.PaintFocusObject();
    EXPECT_EQ(surfaceOf(map.Canvas()), shown);
  }
  // Rotation handles are drawn over in copy mode; the next paint's copy removes them.
  map.SetHandleMode(2);
  map.Paint();
  const QImage rotation = surfaceOf(map.Canvas());
  EXPECT_NE(rotation, pictureOf(map));
  map.Paint();
  EXPECT_EQ(surfaceOf(map.Canvas()), rotation);
}

TEST_F(KorvaneHandlesTest, HandleModeTakesOnlyTheThreeModes)
{
  EXPECT_EQ(map.HandleMode(), 0);
  map.SetHandleMode(2);
  EXPECT_EQ(map.HandleMode(), 2);
  map.SetHandleMode(3);
  map.SetHandleMode(-1);
  EXPECT_EQ(map.HandleMode(), 2);
}

TEST_F(KorvaneHandlesTest, OneScrollStepShiftsThePictureAndRebuildsOnlyTheUncoveredStrip)
{
  // A mark on the picture that no rebuild would draw: it moves with the block.
  TCanvas& picture = map.GetCanvas();
  picture.Brush.SetColor(clFuchsia);
  picture.Brush.SetStyle(TBrushStyle::bsSolid);
  picture.FillRect({100, 80, 110, 90});
  int backgrounds = 0;
  std::vector<TRect> clips;
  map.OnPaintBackground = [&](TCanvas& c, Single, Single, Single, Single) {
    ++backgrounds;
    clips.push_back(c.ClipRect());
    c.Brush.SetColor(clGreen);
    c.FillRect({0, 0, 300, 200});
  };
  map.ScrollingWork(0, 50);  // left
  EXPECT_FLOAT_EQ(map.XWind(), -50);
  EXPECT_FLOAT_EQ(map.YWind(), 0);
  EXPECT_EQ(backgrounds, 1);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0], (TRect{0, 0, 50, 200}));
  const QImage stepped = pictureOf(map);
  EXPECT_EQ(stepped.pixel(155, 85), qRgb(255, 0, 255)) << "the mark moved 50 pixels right";

  // Everything but the mark equals a whole rebuild at the new origin.
  map.SetRedrawNeeded(true);
  map.Risovan();
  const QImage whole = pictureOf(map);
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      if (stepped.pixel(x, y) != whole.pixel(x, y) && !(x >= 150 && x < 160 && y >= 80 && y < 90))
      {
        ++differing;
        ADD_FAILURE() << x << "," << y << " " << std::hex << stepped.pixel(x, y) << " " << whole.pixel(x, y);
      }
  EXPECT_EQ(differing, 0);
}

TEST_F(KorvaneHandlesTest, DiagonalStepRebuildsBothStripsAndAForbiddenStepNothing)
{
  std::vector<TRect> clips;
  map.OnPaintBackground = [&](TCanvas& c, Single, Single, Single, Single) { clips.push_back(c.ClipRect()); };
  map.ScrollingWork(4, 50);  // left and up
  EXPECT_FLOAT_EQ(map.XWind(), -50);
  EXPECT_FLOAT_EQ(map.YWind(), -50);
  EXPECT_EQ(clips, (std::vector<TRect>{{0, 0, 50, 200}, {0, 0, 300, 50}}));
  clips.clear();
  map.ScrollingWork(0, 300);  // -350 is beyond -200 - 100
  map.ScrollingWork(0, 50);   // -100 is not
  EXPECT_FLOAT_EQ(map.XWind(), -100);
  EXPECT_EQ(clips.size(), 1u);
}

TEST_F(KorvaneHandlesTest, PressInAZoneScrollsUntilTheScriptedRelease)
{
  int before = 0, after = 0;
  map.OnBeforeScroll = [&](QObject*) { ++before; };
  map.OnAfterScroll = [&](QObject*) { ++after; };
  int hostDowns = 0;
  map.OnMouseDown = [&](QObject*, TMouseButton, TShiftState, Integer, Integer) { ++hostDowns; };
  map.MouseMove(0, 295, 100);
  EXPECT_EQ(map.ScrollCursor(), 1002);
  ScriptedEventPump pump;
  pump.idle(1).then([&] {
    EXPECT_TRUE(map.EdgeScrolling());
    map.MouseUp(TMouseButton::mbLeft, 0, 295, 100);
  });
  {
    ScopedEventPump use(pump);
    map.MouseDown(TMouseButton::mbLeft, ssLeft, 295, 100);
  }
  EXPECT_EQ(pump.pending(), 0);
  EXPECT_FLOAT_EQ(map.XWind(), 100);  // two steps of 50
  EXPECT_FALSE(map.EdgeScrolling());
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(hostDowns, 1);
}

TEST_F(KorvaneHandlesTest, WithMpNoScrollAPressAtTheEdgeDoesNotScroll)
{
  map.Options().SetmpNoScroll(true);
  int before = 0;
  map.OnBeforeScroll = [&](QObject*) { ++before; };
  map.MouseMove(0, 295, 100);
  EXPECT_EQ(map.ScrollCursor(), 0);
  EXPECT_EQ(map.Cursor(), crDefault);
  map.MouseDown(TMouseButton::mbLeft, ssLeft, 295, 100);  // no pump is needed: no loop
  EXPECT_FLOAT_EQ(map.XWind(), 0);
  EXPECT_EQ(before, 0);
}

TEST_F(KorvaneHandlesTest, RealReleaseFromATimerEndsTheLoop)
{
  map.show();
  map.Options().SetDelayScroll(5);
  GestureDriver mouse(map);
  mouse.moveTo({10, 100});  // left zone at the start view
  EXPECT_EQ(map.ScrollCursor(), 1000);
  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(60, &map, [&] {
    Single x = 10, y = 100;
    map.TransKoordToMap(x, y);
    mouse.release({x, y});
  });
  Single x = 10, y = 100;
  map.TransKoordToMap(x, y);
  mouse.press({x, y});  // returns once the timer's release ended the loop
  EXPECT_FALSE(map.EdgeScrolling());
  EXPECT_LT(map.XWind(), 0);
  EXPECT_GE(map.XWind(), -300);  // the extent's -200 less the margin of 100
  map.hide();
}

TEST_F(KorvaneHandlesTest, AReleaseThatNeverReachesTheControlEndsTheLoop)
{
  map.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
  map.Options().SetDelayScroll(5);
  QWindow* window = map.windowHandle();
  ASSERT_NE(window, nullptr);
  // The release passes through the application, which then knows the button is up, but a
  // filter keeps it from the control, as when another window took the pointer.
  struct EatRelease final : QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
      eaten += e->type() == QEvent::MouseButtonRelease;
      return e->type() == QEvent::MouseButtonRelease;
    }
    int eaten = 0;
  } eat;
  const QPoint zone(10, 100);  // the left zone at the start view
  QTest::mouseMove(window, zone);
  ASSERT_EQ(map.ScrollCursor(), 1000);
  QTimer::singleShot(30, &map, [&] {
    map.installEventFilter(&eat);
    QTest::mouseRelease(window, Qt::LeftButton, {}, zone);
  });
  QTimer::singleShot(3000, &map, [&] {
    ADD_FAILURE() << "the edge scroll did not end";
    map.hide();
  });
  QTest::mousePress(window, Qt::LeftButton, {}, zone);  // returns once the loop has ended
  map.removeEventFilter(&eat);
  EXPECT_EQ(eat.eaten, 1);
  EXPECT_FALSE(map.EdgeScrolling());
  EXPECT_FALSE(map.MousePressed());
  EXPECT_LT(map.XWind(), 0);
  map.hide();
}

TEST_F(KorvaneHandlesTest, CursorForEachEdgeZone)
{
  map.SetBounds(0, 0, 600, 300);
  struct Case {
    Integer x, y;
    TCursor cursor;
    bool inZone;
  };
  const Case cases[] = {{10, 150, 1000, true}, {300, 10, 1001, true},  {590, 20, 1005, true},
                        {100, 290, 1007, true}, {300, 150, crDefault, false}, {590, 150, 1002, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(map.SetCursorScroll(c.x, c.y), c.inZone);
    EXPECT_EQ(map.Cursor(), c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(map.ScrollCursor(), c.inZone ? c.cursor : 0);
  }
  map.SetInstrument(iLinza);
  EXPECT_FALSE(map.SetCursorScroll(300, 150));
  EXPECT_EQ(map.Cursor(), kCursorLens);
  map.SetInstrument(iDragMap);
  EXPECT_FALSE(map.SetCursorScroll(300, 150));
  EXPECT_EQ(map.Cursor(), kCursorHand);
}

TEST_F(KorvaneHandlesTest, CursorForEachHandleOfTheSelectedObject)
{
  map.EditObject(0);  // (20, 20) - (80, 60)
  map.SetSelectedObject(true);
  struct Case {
    Integer mode, x, y;
    TCursor cursor;
    bool handle;
  };
  const Case cases[] = {
      {0, 20, 20, crSizeNWSE, true}, {0, 50, 20, crSizeNS, true}, {0, 80, 20, crSizeNESW, true},
      {0, 80, 40, crSizeWE, true},   {0, 80, 60, crSizeNWSE, true}, {0, 50, 60, crSizeNS, true},
      {0, 20, 60, crSizeNESW, true}, {0, 20, 40, crSizeWE, true},  {0, 50, 40, crDefault, false},
      {1, 81, 59, kCursorMovePixel, true}, {1, 50, 40, crDefault, false},
      {2, 50, 40, crSizeAll, false}, {2, 23, 57, kCursorRotate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " at " << c.x << "," << c.y);
    map.SetHandleMode(c.mode);
    map.SetCursor(crHourGlass);
    EXPECT_EQ(map.SetCursorResize(c.x, c.y), c.handle);
    EXPECT_EQ(map.Cursor(), c.cursor);
  }
  // A move goes through the zone test first: at the edge the zone's cursor wins.
  map.SetHandleMode(0);
  map.MouseMove(0, 80, 60);
  EXPECT_EQ(map.Cursor(), crSizeNWSE);
  map.MouseMove(0, 5, 100);
  EXPECT_EQ(map.Cursor(), 1000);

  // Locked under mpLocked: nothing changes; with mpEdit off: the instrument's cursor.
  map.TekObject().Lock = true;
  map.Options().SetmpLocked(true);
  map.SetCursor(crHourGlass);
  EXPECT_FALSE(map.SetCursorResize(20, 20));
  EXPECT_EQ(map.Cursor(), crHourGlass);
  map.TekObject().Lock = false;
  map.Options().SetmpEdit(false);
  EXPECT_FALSE(map.SetCursorResize(20, 20));
  EXPECT_EQ(map.Cursor(), crDefault);
  map.SetInstrument(iDragMap);
  EXPECT_FALSE(map.SetCursorResize(20, 20));
  EXPECT_EQ(map.Cursor(), kCursorHand);
}

TEST_F(KorvaneHandlesTest, CursorChangeHandlerOverridesOnlyWhenActive)
{
  map.OnCursorChange = [](TCursor& cursor, bool& active) {
    cursor = kCursorRotate;
    active = true;
  };
  map.ChangeCursor(1000);
  EXPECT_EQ(map.Cursor(), kCursorRotate);
  map.OnCursorChange = [](TCursor& cursor, bool&) { cursor = kCursorRotate; };
  map.ChangeCursor(1001);
  EXPECT_EQ(map.Cursor(), 1001);
  // Every cursor the control chooses goes through the handler.
  int asked = 0;
  map.OnCursorChange = [&](TCursor&, bool&) { ++asked; };
  (void)map.SetCursorScroll(5, 100);
  EXPECT_EQ(asked, 1);
}

TEST_F(KorvaneHandlesTest, WheelZoomKeepsThePointUnderThePointer)
{
  map.show();
  GestureDriver mouse(map);
  const TQelMapPoint p{200, 75};
  auto pixelOf = [&] {
    Single x = p.X, y = p.Y;
    map.TransKoordToMapObjectToEkran(x, y);
    return QPointF(x, y);
  };
  const QPointF start = pixelOf();
  mouse.wheel(p, 120, Qt::ControlModifier);
  EXPECT_EQ(map.Scale(), 100) << "off by default";

  map.SetWheelZoom(TWheelZoom::Ctrl);
  mouse.wheel(p, 120);
  EXPECT_EQ(map.Scale(), 100) << "Ctrl mode ignores a plain turn";
  int scaleEvents = 0;
  map.OnChangeScale = [&](QObject*) { ++scaleEvents; };
  mouse.wheel(p, 120, Qt::ControlModifier);
  EXPECT_EQ(map.Scale(), 125);
  EXPECT_EQ(scaleEvents, 1);
  QPointF now = pixelOf();
  EXPECT_NEAR(now.x(), start.x(), 1.0);
  EXPECT_NEAR(now.y(), start.y(), 1.0);

  map.SetWheelZoom(TWheelZoom::Plain);
  for (int delta : {-120, -120, -120, 240, 120}) {
    Single x = Single(start.x()), y = Single(start.y());
    map.TransKoordToMap(x, y);
    mouse.wheel({x, y}, delta);
    now = pixelOf();
    EXPECT_NEAR(now.x(), start.x(), 1.0) << map.Scale();
    EXPECT_NEAR(now.y(), start.y(), 1.0) << map.Scale();
  }
  // A host handler that takes the wheel keeps it from zooming.
  const Integer scale = map.Scale();
  map.OnMouseWheel = [](QObject*, TShiftState, Integer, TPoint, bool& handled) { handled = true; };
  mouse.wheel(p, 120);
  EXPECT_EQ(map.Scale(), scale);
  map.hide();
}

}  // namespace
}  // namespace korvane
