// Tests of hit testing: the shape tests, the per-kind test and the search of the map.
#include "view/hittest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/bitmap.h"
#include "view/mapview.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using Poly = std::vector<TQelMapPoint>;

TEST(InObjectTest, SquareAndDiamond)
{
  const Poly square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const Poly diamond{{5, 0}, {10, 5}, {5, 10}, {0, 5}};
  struct Case { const Poly* poly; Single x, y; bool inside; };
  const Case cases[] = {
      {&square, 5, 5, true},   {&square, 15, 5, false}, {&square, -1, 5, false},
      {&square, 10, 5, true},  // on the right edge: its crossing is at x = X and counts
      {&square, 0, 5, false},  // on the left edge both crossings count: even
      {&diamond, 7, 5, true},  // the vertex (0, 5) at the ray's height lies left and counts not
      {&diamond, 3, 5, true},  {&diamond, 11, 5, false}, {&diamond, 5, 0.5f, true},
      {&diamond, 1, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InObject(c.x, c.y, *c.poly), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(InObject(0, 0, Poly{}));
}

TEST(TestLineTest, DistanceTruncatedWithinHalfTheWidth)
{
  struct Case { Single x, y, x1, y1, x2, y2, width; bool hit; };
  const Case cases[] = {
      {5, 1, 0, 0, 10, 0, 2, true},      // distance 1, h = 1
      {5, 2, 0, 0, 10, 0, 2, false},     // outside the widened box
      {12, 0, 0, 0, 10, 0, 2, false},    // beyond the end by more than h
      {11, 0, 0, 0, 10, 0, 2, true},     // beyond the end by h
      {5, 0.5f, 0, 0, 10, 0, 0, true},   // width 0 counts as 1
      {5, 0.6f, 0, 0, 10, 0, 0, false},
      {2, 3.9f, 0, 0, 10, 10, 2, true},  // 1.34 from the diagonal truncates to 1
      {6, 6, 0, 0, 10, 10, 1, true},     // on the line, where Heron's product rounds below 0
      {3, 0.9f, 3, 0, 3, 0, 2, true},    // a segment of one point: the distance to it
      {3.9f, 0.9f, 3, 0, 3, 0, 2, true}, // 1.27 truncates to 1
      {3, 1.5f, 3, 0, 3, 0, 2, false},   // outside the box around the point
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestLine(c.x, c.y, c.x1, c.y1, c.x2, c.y2, c.width), c.hit)
        << "(" << c.x << "," << c.y << ") to (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

TEST(TestObjectTest, EitherDiagonalOfTheBoxMayMakeItVisible)
{
  MapView view;
  view.setRectView(0, 0, 100, 100);
  TQelMapList list;
  list.AddObjectMem(Box(10, 10, 20, 20).Typ(1));      // inside
  list.AddObjectMem(Box(200, 10, 220, 20).Typ(1));    // right of the view
  // A rotated box whose first diagonal lies wholly above the view and whose other one does not.
  TQELMapObjectMem rotated;
  rotated.X = -50, rotated.Y = -10, rotated.X2 = 150, rotated.Y2 = -5;
  rotated.X1 = 50, rotated.Y1 = -60, rotated.X3 = 50, rotated.Y3 = 50;
  list.AddObjectMem(rotated);
  EXPECT_TRUE(TestObject(view, list, 0));
  EXPECT_FALSE(TestObject(view, list, 1));
  EXPECT_TRUE(TestObject(view, list, 2));
  EXPECT_FALSE(TestObject(view, list, 3));
  EXPECT_FALSE(TestObject(view, list, -1));
}

class FakeHitHost final : public HitTestHost {
 public:
  FakeHitHost() : icon(32, 32) {}
  const TBitmap& GetIcon(const AnsiString&, const AnsiString&) override { return icon; }
  bool mpEdit() const override { return edit; }
  bool Filter() const override { return filter; }
  bool GetFilterMassiv(Integer category) const override { return category == passing; }
  bool FilteredObjectAssigned() const override { return bool(onFiltered); }
  void FilteredObjectEvent(const TQELMapObjectMem& obj, bool& visible) override { onFiltered(obj, visible); }
  bool UseIndex() const override { return useIndex; }
  void AfterFind(bool value) override { afterFind.push_back(value); }

  TBitmap icon;
  bool edit = true;
  bool filter = false;
  Integer passing = -1;
  std::function<void(const TQELMapObjectMem&, bool&)> onFiltered;
  bool useIndex = false;
  std::vector<bool> afterFind;
};

class HitTesterTest : public ::testing::Test {
 protected:
  Integer add(TQELMapObjectMem o, Integer plane = 0)
  {
    o.Ploskost = plane;
    return objects.AddObjectMem(o);
  }
  [[nodiscard]] Integer at(Single x, Single y, Integer index) { return hits.TestPointFromObject(x, y, objects, index); }

  TQelMapList objects;
  TQelMapIndex index{objects};
  MapView view;
  FakeHitHost host;
  HitTester hits{objects, index, view, host};
};

TEST_F(HitTesterTest, PolygonIsHitInsideItsOutlineOnly)
{
  const Integer i = add(Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Typ(1).PenWidth(4));
  EXPECT_EQ(at(5, 5, i), i);
  EXPECT_EQ(at(11, 5, i), -1);  // on the pen, outside the outline
  EXPECT_EQ(at(5, 5, i + 1), -1);
}

TEST_F(HitTesterTest, LineOfWidthZeroIsHitWithinHalfAUnit)
{
  const Integer i = add(Shape(okLine, {{0, 0}, {10, 0}}).Typ(1));
  struct Case { Single x, y; bool hit; };
  const Case cases[] = {
      {5, 0.5f, true}, {5, -0.5f, true}, {5, 0.6f, false}, {2, 0, true},
      {10.4f, 0, false},  // the object's box is not widened along the line
  };
  for (const Case& c : cases)
    EXPECT_EQ(at(c.x, c.y, i), c.hit ? i : -1) << c.x << "," << c.y;
}

TEST_F(HitTesterTest, CurvesAndEllipsesAreSampled)
{
  // Two cubic segments: the sampled points repeat (30, 0) where they join.
  const Integer curve = add(Shape(okBezier, {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}}).Typ(1).PenWidth(2));
  EXPECT_EQ(at(15, 1, curve), curve);
  EXPECT_EQ(at(30, 0.5f, curve), curve);
  EXPECT_EQ(at(45, 0.9f, curve), curve);
  EXPECT_EQ(at(45, 1.5f, curve), -1);

  const Integer ellipse = add(Shape(okEllipse, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}).Typ(1));
  EXPECT_EQ(at(50, 50, ellipse), ellipse);
  EXPECT_EQ(at(5, 5, ellipse), -1);  // in the box's corner, outside the ellipse
}

TEST_F(HitTesterTest, PixelAndBitmapAreHitInTheirBox)
{
  const Integer pixel = add(Shape(okPixel, {{10, 10}}).Typ(1));
  EXPECT_EQ(at(11, 9, pixel), pixel);  // a box without size is widened by 1
  EXPECT_EQ(at(11.5f, 10, pixel), -1);
  TQELMapObjectMem bitmap = Box(0, 0, 10, 10).Typ(1);
  bitmap.Tag = okBitmap;
  const Integer b = add(bitmap);
  EXPECT_EQ(at(3, 3, b), b);
}

TEST_F(HitTesterTest, TextIsHitInsideItsRotatedBox)
{
  // A label turned by 45 degrees: its box is a diamond, and the corners of the axis box
  // around it are not the label.
  const Integer i = add(Label({0, 0, 450, 0, 10, "x"}).Typ(1).Corners({{0, 10}, {10, 0}, {20, 10}, {10, 20}}));
  EXPECT_EQ(at(10, 10, i), i);
  EXPECT_EQ(at(2, 2, i), -1);
}

TEST_F(HitTesterTest, NoteIsHitWithinItsIconAtTheCurrentScale)
{
  const Integer i = add(Note(100, 100).Typ(1));
  struct Case { Integer scale; Single x, y; bool hit; };
  const Case cases[] = {
      {100, 116, 100, true}, {100, 116.5f, 100, false}, {100, 84, 84, true},
      {200, 108, 92, true},  {200, 109, 100, false},  // 32 pixels are 16 map units at 200
  };
  for (const Case& c : cases) {
    view.restoreState(c.scale, 0, 0);
    EXPECT_EQ(at(c.x, c.y, i), c.hit ? i : -1) << c.scale << ": " << c.x << "," << c.y;
  }
}

TEST_F(HitTesterTest, CategoryZeroNeedsEditing)
{
  TQELMapObjectMem o = Box(0, 0, 10, 10).Typ(1);
  o.Typ = 0;
  const Integer i = add(o);
  host.edit = false;
  EXPECT_EQ(at(5, 5, i), -1);
  EXPECT_FALSE(hits.FindObject(5, 5));
  host.edit = true;
  EXPECT_EQ(at(5, 5, i), i);
  EXPECT_TRUE(hits.FindObject(5, 5));
  EXPECT_EQ(host.afterFind, (std::vector<bool>{false, true}));
}

TEST_F(HitTesterTest, GroupAnswersItsOwnIndex)
{
  add(Box(500, 500, 510, 510).Typ(1));
  const Integer g = add(Group({Box(0, 0, 10, 10).Typ(1), Group({Box(20, 0, 30, 10).Typ(1)}).Typ(1)}).Typ(1));
  EXPECT_EQ(at(5, 5, g), g);
  EXPECT_EQ(at(25, 5, g), g);  // through a nested group
  EXPECT_EQ(at(15, 5, g), -1);  // inside the group's box, between its members
}

TEST_F(HitTesterTest, FoundIsInDrawingOrderByPlaneThenPosition)
{
  const Integer upper = add(Box(0, 0, 10, 10).Typ(1), 1);
  const Integer lower = add(Box(5, 5, 15, 15).Typ(1), 0);
  const Integer upperLater = add(Box(2, 2, 12, 12).Typ(1), 1);
  add(Box(100, 100, 110, 110).Typ(1), -3);  // not under the point
  ASSERT_TRUE(hits.FindObject(7, 7));
  EXPECT_EQ(hits.Found(), (std::vector<Integer>{lower, upper, upperLater}));
  EXPECT_FALSE(hits.FindObject(50, 50));
  EXPECT_TRUE(hits.Found().empty());
}

TEST_F(HitTesterTest, FilterHandlerDecidesEitherWay)
{
  TQELMapObjectMem o = Box(0, 0, 10, 10).Typ(1);
  o.Typ = 7;
  add(o);
  host.filter = true;
  EXPECT_FALSE(hits.FindObject(5, 5));  // category 7 is filtered out
  std::vector<bool> heard;
  host.onFiltered = [&heard](const TQELMapObjectMem&, bool& visible) {
    heard.push_back(visible);
    visible = true;
  };
  EXPECT_TRUE(hits.FindObject(5, 5));
  host.passing = 7;
  host.onFiltered = [&heard](const TQELMapObjectMem&, bool& visible) {
    heard.push_back(visible);
    visible = false;
  };
  EXPECT_FALSE(hits.FindObject(5, 5));
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(HitTesterTest, IndexCandidatesAreTestedOnce)
{
  const Integer big = add(Box(-1500, -1500, 1500, 1500).Typ(1));  // registered in many cells
  add(Box(50000, 50000, 50010, 50010).Typ(1));
  host.useIndex = true;
  index.SetActive(true);
  ASSERT_TRUE(hits.FindObject(10, 10));
  EXPECT_EQ(hits.Found(), std::vector<Integer>{big});

  // An index that is switched off answers nothing new; the list is walked instead.
  index.SetActive(false);
  const Integer late = add(Box(0, 0, 20, 20).Typ(1));
  ASSERT_TRUE(hits.FindObject(10, 10));
  EXPECT_EQ(hits.Found(), (std::vector<Integer>{big, late}));
}

}  // namespace
}  // namespace korvane
