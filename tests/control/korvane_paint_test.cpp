// Tests of the map control's paint pipeline as the host sees it: rebuilds of the picture,
// rectangle rebuilds and their clip, the window paint, the switches, the guards, the setters
// that rebuild, hit testing through the control and the mouse enter/leave events.
#include "control/korvane.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QEnterEvent>
#include <stdexcept>
#include <vector>

#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "control/korvane_p.h"
#include "platform/bitmap.h"
#include "platform/bmpcodec.h"
#include "platform/streams.h"
#include "support/golden.h"
#include "support/map_builder.h"
#include "support/test_access.h"

namespace korvane {

namespace {

using namespace korvane::testing;
using Access = TKorvaneTestAccess;

// Fixture with a fresh 200 x 100 control for each test. A rebuild calls the background hook once,
// so `rebuilds` counts rebuilds, and `window` keeps the map coordinates the last one passed.
class KorvanePaintTest : public ::testing::Test {
 protected:
  KorvanePaintTest()
  {
    map.SetBounds(0, 0, 200, 100);
    // The screen pixels read below are the picture's: no guide lines over them.
    map.Options().SetmpGuideLines(false);
    // The counter and the window are stored before `onBackground` runs, so a rebuild is counted
    // even when the test's own hook throws or asks for another rebuild.
    map.OnPaintBackground = [this](TCanvas&, Single x, Single y, Single x1, Single y1) {
      ++rebuilds;
      window = {x, y, x1, y1};
      if (onBackground)
        onBackground();
    };
  }

  // Reads the off-screen picture that a rebuild draws; `screen` reads the control's own canvas,
  // which can lag behind it until the picture is copied over.
  [[nodiscard]] TColor picture(Integer x, Integer y) { return map.Picture().Bitmap().Canvas().Pixels(x, y); }
  [[nodiscard]] TColor screen(Integer x, Integer y) { return map.Canvas().Pixels(x, y); }
  // Risovan does nothing while the redraw flag is clear, so the flag is raised first to force a
  // whole rebuild.
  void rebuildNow()
  {
    map.SetRedrawNeeded(true);
    map.Risovan();
  }

  TKorvane map;
  int rebuilds = 0;
  MapRect window;
  std::function<void()> onBackground;
};

TEST_F(KorvanePaintTest, RebuildDrawsBackgroundAndObjectsInPlaneOrder)
{
  Access::add(map, Filled(10, 10, 60, 60, clRed, 3));
  // The two squares share (40, 40)-(60, 60), so the pixel at (50, 50) tells which one was drawn
  // last.
  Access::add(map, Filled(40, 40, 90, 90, clBlue, -2));  // drawn first although added later
  rebuildNow();
  EXPECT_FALSE(map.RedrawNeeded());
  EXPECT_EQ(map.Picture().Width(), 200);
  EXPECT_EQ(map.Picture().Height(), 100);
  EXPECT_EQ(picture(150, 50), clGreen);
  EXPECT_EQ(picture(50, 50), clRed);   // plane 3 covers plane -2
  EXPECT_EQ(picture(80, 80), clBlue);
  EXPECT_EQ(map.PreparedCount(), 2);
}

TEST_F(KorvanePaintTest, NothingIsRebuiltUnlessNeeded)
{
  rebuildNow();
  // The first rebuild cleared the flag, so this call must leave the count at 1.
  map.Risovan();
  EXPECT_EQ(rebuilds, 1);
  map.SetGuidesColor(clRed);  // the guides are an overlay: no rebuild
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(KorvanePaintTest, SettersRebuildOnce)
{
  // The rows run in order on one map, so each change stays in force for the rows after it.
  const struct {
    const char* what;
    std::function<void(TKorvane&)> change;
    int rebuilds;
  } cases[] = {
      {"background colour", [](TKorvane& m) { m.SetBackgroundColor(clBlue); }, 1},
      {"grass", [](TKorvane& m) { m.SetGrass(TPicture()); }, 1},
      {"MinZametka", [](TKorvane& m) { m.SetMinZametka(5); }, 1},
      {"MinZametka 0 is ignored", [](TKorvane& m) { m.SetMinZametka(0); }, 0},
      {"guide step", [](TKorvane& m) { m.SetGuidesStepX(20); }, 0},
      {"an option", [](TKorvane& m) { m.Options().SetObjectView(5); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rebuildNow();
    // Zeroed after the forced rebuild, which also leaves the redraw flag clear: what is counted
    // from here comes from the setter alone.
    rebuilds = 0;
    c.change(map);
    EXPECT_EQ(rebuilds, c.rebuilds);
  }
}

TEST_F(KorvanePaintTest, BackgroundHookGetsTheWindowAndRunsOncePerRebuild)
{
  // At 200 % the 200 x 100 pixels show 100 x 50 map units, so a view centred on (150, 75) runs 50
  // units to each side and 25 up and down.
  map.ViewXY(150, 75, 200);  // window (100, 50)-(200, 100)
  EXPECT_EQ(window, (MapRect{100, 50, 200, 100}));
  rebuilds = 0;
  // Two separate rectangles are two rebuilds, each with its own call of the hook.
  map.RisovanRect({{0, 0, 10, 10}, {50, 50, 60, 60}});
  EXPECT_EQ(rebuilds, 2);
  EXPECT_EQ(window, (MapRect{100, 50, 200, 100}));  // the whole window, not the rectangle
}

TEST_F(KorvanePaintTest, TextureTilesTheBackgroundAndNotTheObjects)
{
  TPicture grass;
  // A tile of two pixels puts yellow in the even columns and aqua in the odd ones, so columns 100
  // and 101 must differ.
  grass.Bitmap().SetSize(2, 1);
  grass.Bitmap().Canvas().SetPixels(0, 0, clYellow);
  grass.Bitmap().Canvas().SetPixels(1, 0, clAqua);
  map.SetGrass(grass);
  Access::add(map, Filled(10, 10, 60, 60, clRed));
  // Changing the option rebuilds by itself, which also brings in the polygon added just before.
  map.Options().SetTexture(true);
  EXPECT_EQ(picture(100, 50), clYellow);
  EXPECT_EQ(picture(101, 50), clAqua);
  EXPECT_EQ(picture(30, 30), clRed);
  // Neighbouring columns again: if the tile covered the polygon too, one of these two pixels would
  // not be red.
  EXPECT_EQ(picture(31, 30), clRed);
}

TEST_F(KorvanePaintTest, RectangleRebuildChangesOnlyItsRectangleUntilTheNextWholeRebuild)
{
  rebuildNow();
  Access::add(map, Filled(10, 10, 90, 90, clRed));  // no rebuild yet
  // The polygon reaches to (90, 90), so only its part inside this rectangle may appear; the rest
  // must wait for a whole rebuild.
  map.RisovanRect(TRect{0, 0, 50, 50});
  EXPECT_EQ(picture(30, 30), clRed);
  EXPECT_EQ(picture(70, 70), clGreen);  // outside the rectangle
  EXPECT_FALSE(map.RedrawNeeded());
  rebuildNow();
  EXPECT_EQ(picture(70, 70), clRed);  // the clip is gone
}

TEST_F(KorvanePaintTest, ObjectRectangleRebuildReachesAnObjectOutsideTheLastRectangle)
{
  rebuildNow();
  map.RisovanRect(TRect{0, 0, 20, 20});  // RectView now lies around the top-left corner
  const Integer far = Access::add(map, Filled(150, 60, 180, 90, clRed));
  // The object lies wholly outside the previous rectangle, so the call has to work out a new one
  // from the object. It also brings the result to the screen, as no Paint follows.
  map.RisovanObjectRect(far);
  EXPECT_EQ(picture(165, 75), clRed);
  EXPECT_EQ(screen(165, 75), clRed);
}

TEST_F(KorvanePaintTest, DisablePaintHoldsThePictureAndEnablePaintRebuildsOnce)
{
  Access::add(map, Filled(10, 10, 60, 60, clRed));
  rebuildNow();
  rebuilds = 0;
  map.DisablePaint();
  // While painting is disabled the setters only leave the redraw flag raised; both changes are
  // then served by the single rebuild in EnablePaint.
  map.SetScale(50);
  map.SetBackgroundColor(clBlue);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(picture(50, 50), clRed);
  EXPECT_TRUE(map.RedrawNeeded());
  map.EnablePaint();
  EXPECT_EQ(rebuilds, 1);
  EXPECT_FALSE(map.RedrawNeeded());
  // Scaling keeps the window's centre (100, 50): the left edge goes from 10 to 100 - 90 / 2 = 55.
  // The pixel at x = 50 is now outside the polygon and shows the new background, so it proves both
  // changes.
  EXPECT_EQ(picture(50, 50), clBlue);  // at 50 % the polygon covers (55, 30)-(80, 55)
}

TEST_F(KorvanePaintTest, ResizeMakesTheNextPaintRebuildAtTheNewSize)
{
  rebuildNow();
  rebuilds = 0;
  map.SetBounds(0, 0, 320, 240);
  // SetBounds alone leaves the picture at its old size; Paint finds the difference and rebuilds
  // before it copies.
  EXPECT_EQ(map.Picture().Width(), 200);
  map.Paint();
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(map.Picture().Width(), 320);
  EXPECT_EQ(map.Picture().Height(), 240);
  EXPECT_EQ(window.X1, 0);
  EXPECT_FLOAT_EQ(window.X2, 320);
  EXPECT_EQ(screen(300, 200), clGreen);
}

TEST_F(KorvanePaintTest, PaintRectangleCopiesOneRectangleUnlessSeveralObjectsAreSelected)
{
  rebuildNow();
  const struct {
    const char* what;
    std::vector<Integer> selected;
    bool wholeWindow;
  } cases[] = {
      {"nothing selected", {}, false},
      {"one selected", {0}, false},
      {"two selected", {0, 1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen is blackened first, so a green pixel afterwards can only have been copied from
    // the picture.
    map.Canvas().Brush.SetColor(clBlack);
    map.Canvas().FillRect(map.ClientRect());
    map.SelectedObjects() = c.selected;
    map.PaintRectangle({TRect{10, 10, 20, 20}, TRect{30, 5, 40, 15}});
    EXPECT_EQ(screen(15, 15), clGreen);
    // The point (35, 18) is in neither rectangle, as the second ends at y = 15. It turns green
    // because the two are joined before copying.
    EXPECT_EQ(screen(35, 18), clGreen);  // inside the enclosing rectangle (10, 5)-(40, 20)
    EXPECT_EQ(screen(100, 50), c.wholeWindow ? clGreen : clBlack);
  }
}

TEST_F(KorvanePaintTest, NestedRebuildsFromAHandlerDoNothing)
{
  // The hook asks for both kinds of rebuild while one is running. Without a guard, each would call
  // the hook again and the recursion would not end.
  onBackground = [this] {
    map.SetRedrawNeeded(true);
    map.Risovan();
    map.RisovanRect(TRect{0, 0, 10, 10});
  };
  rebuildNow();
  EXPECT_EQ(rebuilds, 1);
}

TEST_F(KorvanePaintTest, GuardsAreClearedWhenDrawingRaises)
{
  onBackground = [] { throw std::runtime_error("hook failed"); };
  EXPECT_THROW(rebuildNow(), std::runtime_error);
  // The new width makes Paint start a rebuild itself, so the exception also passes through the
  // paint path and its guard.
  map.SetBounds(0, 0, 240, 100);  // the next window paint must rebuild
  EXPECT_THROW(map.Paint(), std::runtime_error);
  onBackground = nullptr;
  rebuilds = 0;
  EXPECT_TRUE(map.RedrawNeeded());  // the failed rebuild is still due
  // This rebuild can only run if the failed ones released their guards; otherwise it would be
  // taken for a nested call and skipped.
  map.Risovan();
  EXPECT_EQ(rebuilds, 1);
  map.Paint();
  // Column 230 exists only at the new width of 240, so the rebuilt picture has reached the screen.
  EXPECT_EQ(screen(230, 50), clGreen);
}

TEST_F(KorvanePaintTest, NoteWithAnUnknownIconShowsTheMissingIconBitmap)
{
  // No icon set is attached to the map, so neither the library nor the icon name can be found.
  Access::add(map, Note(100, 50, "Nowhere", "Nothing").Typ(1));
  rebuildNow();
  // The 32 x 32 picture is centred on the note: its white frame at (84, 34).
  EXPECT_EQ(picture(84, 34), clWhite);
  EXPECT_EQ(picture(85, 35), clBlack);
  EXPECT_EQ(picture(86, 62), clRed);
}

//! An icon record of a plain w x h picture.
TIconRecordMem PlainIcon(const char* name, QColor color, int w = 8, int h = 8)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  TIconRecordMem icon;
  icon.Name = name;
  icon.Stream = std::make_unique<TMemoryStream>(EncodeBmp(image, 24));
  return icon;
}

TEST_F(KorvanePaintTest, EachNoteGetsItsOwnIconAndChangedIconsShowAtTheNextRebuild)
{
  TQelIcon town;
  town.AddEmptyLib("Town");
  town.Libs(0)->AddIcon(PlainIcon("a", Qt::red));
  town.Libs(0)->AddIcon(PlainIcon("b", Qt::blue));
  map.SetQelMapIcon(&town);
  // The note says "A" and the icon is called "a": names match without regard to case.
  Access::add(map, Note(50, 50, "Town", "A").Typ(1));
  Access::add(map, Note(100, 50, "Town", "B").Typ(1));
  // Returns to the first icon after another one was drawn, which would show a picture wrongly kept
  // from the previous note.
  Access::add(map, Note(150, 50, "Town", "A").Typ(1));
  rebuildNow();
  EXPECT_EQ(picture(50, 50), clRed);
  EXPECT_EQ(picture(100, 50), clBlue);
  EXPECT_EQ(picture(150, 50), clRed);

  town.Libs(0)->Delete(0);
  // The new icon takes the same name and the same index as the deleted one, so a picture cached
  // under either would still come out red.
  town.Libs(0)->InsertIcon(0, PlainIcon("a", Qt::yellow));
  rebuildNow();
  EXPECT_EQ(picture(50, 50), clYellow);
  // The icon set is local to this test while the map belongs to the fixture and outlives it, so
  // the map must drop its pointer first.
  map.SetQelMapIcon(nullptr);
}

TEST_F(KorvanePaintTest, FindObjectGoesThroughTheControl)
{
  Access::add(map, Filled(10, 10, 60, 60, clRed));
  Access::add(map, Filled(40, 40, 90, 90, clBlue, -1));
  std::vector<bool> found;
  map.OnAfterFind = [&found](QObject*, bool v) { found.push_back(v); };
  EXPECT_TRUE(map.FindObject(50, 50));
  EXPECT_EQ(map.Found(), (std::vector<Integer>{1, 0}));  // drawing order: plane -1 first
  // A search that hits nothing empties the previous result and still fires OnAfterFind, with
  // false.
  EXPECT_FALSE(map.FindObject(150, 20));
  EXPECT_TRUE(map.Found().empty());
  EXPECT_EQ(found, (std::vector<bool>{true, false}));
  EXPECT_TRUE(map.TestObject(map.Objects(), 0));
  // Only indices 0 and 1 exist; an index past the end gives false.
  EXPECT_FALSE(map.TestObject(map.Objects(), 2));
}

TEST_F(KorvanePaintTest, MouseEnterAndLeaveFireTheirEvents)
{
  std::vector<const char*> events;
  map.OnMouseEnter = [&events](QObject*) { events.push_back("enter"); };
  map.OnMouseLeave = [&events](QObject*) { events.push_back("leave"); };
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  // sendEvent delivers at once, so the handlers have run before the list is compared.
  QApplication::sendEvent(&map, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&map, &leave);
  EXPECT_EQ(events, (std::vector<const char*>{"enter", "leave"}));
}

// ---- golden pictures ------------------------------------------------------------------------

//! A small block of town: filled houses on two planes, a street line, a park ellipse, a river
//! curve and point marks, loaded the way a host loads a file.
void LoadGoldenTown(TKorvane& map)
{
  MapBuilder town;
  town.Add(Filled(20, 20, 70, 60, clRed, 1))
      .Add(Filled(50, 40, 110, 90, clBlue, 0))
      .Add(Box(130, 20, 180, 70).Typ(1).Pen({clBlack, 0, 3, 0}).Brush({clYellow, Byte(TBrushStyle::bsDiagCross)}))
      .Add(Line({{0, 110}, {200, 100}, {260, 140}}).Typ(1).Pen({clWhite, 0, 6, 0}))
      .Add(Ellipse({{140, 90}, {190, 90}, {190, 130}, {140, 130}}).Typ(1).Fill(clLime))
      .Add(Bezier({{0, 140}, {60, 120}, {120, 160}, {180, 140}}).Typ(1).Pen({clNavy, 0, 4, 0}))
      .Add(Marks({{10, 10}, {100, 10}, {190, 10}}).Typ(1).Pen({clFuchsia, 0, 4, 0}));
  town.LoadInto(map);
}

[[nodiscard]] QImage RenderGoldenTown(Integer scale)
{
  TKorvane map;
  LoadGoldenTown(map);
  map.SetBounds(0, 0, 200, 150);
  map.SetScale(scale);
  // The window is placed after the scale is set, because a scale change moves the window's corner
  // to keep its centre.
  map.SetXWind(0);
  map.SetYWind(0);
  map.SetRedrawNeeded(true);
  map.Risovan();
  return map.Picture().Bitmap().image();
}

TEST(KorvaneGoldenTest, TownPictureAtTwoScales)
{
  const QImage at100 = RenderGoldenTown(100);
  ASSERT_EQ(at100.size(), QSize(200, 150));
  EXPECT_TRUE(MatchesGolden(at100, "town_scale_100"));
  // At 250 % the same 200 x 150 pixels show only 80 x 60 map units.
  EXPECT_TRUE(MatchesGolden(RenderGoldenTown(250), "town_scale_250"));
}

//! Runs `body` with KORVANE_UPDATE_GOLDEN cleared, so the helper compares.
template <class Body>
void Comparing(Body body)
{
  const QByteArray saved = qgetenv("KORVANE_UPDATE_GOLDEN");
  qunsetenv("KORVANE_UPDATE_GOLDEN");
  body();
  // A null value means the variable was not set, and it then stays unset. A failed ASSERT inside
  // `body` leaves only the lambda, so this line is still reached.
  if (!saved.isNull())
    qputenv("KORVANE_UPDATE_GOLDEN", saved);
}

TEST(KorvaneGoldenTest, MismatchCountsPixelsAndWritesActualAndDiff)
{
  Comparing([] {
    QImage changed = RenderGoldenTown(100).convertToFormat(QImage::Format_ARGB32);
    changed.setPixel(0, 0, qRgb(255, 255, 255));  // on the ground colour (0, 128, 0)
    changed.setPixel(1, 0, qRgb(255, 255, 255));
    const QRgb corner = changed.pixel(199, 149);
    // A change of 2 in one channel counts as a mismatch at tolerance 0 but not at 3, which is why
    // the counts below are 3 and then 2.
    changed.setPixel(199, 149, qRgb(qRed(corner), qGreen(corner) + 2, qBlue(corner)));  // within tolerance 3
    const ::testing::AssertionResult strict = MatchesGolden(changed, "town_scale_100");
    ASSERT_FALSE(strict);
    EXPECT_THAT(strict.message(), ::testing::HasSubstr("3 pixel(s) differ by more than 0"));
    // White against the ground colour differs by 255 in red and in blue, but only by 127 in green;
    // the largest channel counts.
    EXPECT_THAT(strict.message(), ::testing::HasSubstr("the largest difference is 255"));
    EXPECT_TRUE(QFileInfo::exists(KORVANE_TEST_OUTPUT "/golden/town_scale_100.actual.png"));
    const QImage diff(KORVANE_TEST_OUTPUT "/golden/town_scale_100.diff.png");
    ASSERT_EQ(diff.size(), QSize(200, 150));
    // A differing pixel is marked pure red in the diff picture.
    EXPECT_EQ(diff.pixel(1, 0), qRgb(255, 0, 0));

    const ::testing::AssertionResult tolerant = MatchesGolden(changed, "town_scale_100", 3);
    ASSERT_FALSE(tolerant);
    EXPECT_THAT(tolerant.message(), ::testing::HasSubstr("2 pixel(s) differ by more than 3"));
    // A picture of another size does not match, whatever its pixels.
    EXPECT_FALSE(MatchesGolden(changed.scaled(100, 75), "town_scale_100"));
  });
}

TEST(KorvaneGoldenTest, MissingGoldenSaysHowToMakeIt)
{
  Comparing([] {
    // The image's pixels are never set; they do not matter, as there is no golden to compare them
    // with.
    const ::testing::AssertionResult r = MatchesGolden(QImage(4, 4, QImage::Format_RGB32), "no_such_golden");
    ASSERT_FALSE(r);
    EXPECT_THAT(r.message(), ::testing::HasSubstr("KORVANE_UPDATE_GOLDEN=1"));
    // In comparing mode a missing golden is reported, not created.
    EXPECT_FALSE(QFileInfo::exists(KORVANE_TEST_DATA "/golden/no_such_golden.png"));
    EXPECT_FALSE(MatchesGolden(QImage(4, 4, QImage::Format_RGB32), "../escape"));
  });
}

}  // namespace
}  // namespace korvane
