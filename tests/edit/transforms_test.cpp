// Tests of the object transforms: moving (groups recursively), scaling, resizing by each
// kind of handle, rotating (labels below 0.1 degree untouched, there and back), and the
// same through the map control with the pointer and the drag events.
#include "edit/transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edit_support.h"
#include "geometry/geometry.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using namespace edittest;

// Recalculates an object's box. SysMoveObject takes it as a callback, and the resize tests call it
// first because the factors are worked out from the box.
void measure(TQELMapObjectMem& o) { RaschetMapObject(o, nullptr, {}); }

//! The rectangle (0, 0), (10, 0), (10, 5), (0, 5) with its box and centre.
TQELMapObjectMem rectangle()
{
  TQELMapObjectMem o = TQELMapObjectMem(Shape(okPolygon, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}).Kode(1));
  measure(o);
  ResetObjectCentre(o);
  return o;
}

// Copies the points out so that a whole outline can be compared at once. The comparison is exact,
// which is why the expected outlines use small whole numbers.
std::vector<TQELMapPixel> vertices(const TQELMapObjectMem& o)
{
  std::vector<TQELMapPixel> v;
  for (Integer i = 0; i < o.vertexCount(); ++i)
    v.push_back(o.vertex(i));
  return v;
}

// The nesting is two levels deep, so a move that reached only direct members would leave the text
// and the note behind.
TEST(Transforms, MovingAGroupMovesEveryMemberAndEveryCentre)
{
  TQELMapObjectMem inner = TQELMapObjectMem(Group({TQELMapObjectMem(Text(70, 80, 0, "Сквер").Kode(12)), TQELMapObjectMem(Note(-5, -6, "City", "Bus", FromUtf8("Вход")).Kode(13))}).Kode(11));
  TQELMapObjectMem g = TQELMapObjectMem(Group({rectangle(), inner}).Kode(9));
  // This centre is deliberately not the middle of the group: it must be shifted as stored, and a
  // centre recalculated from the box would not give 6 and -1.
  g.CentreX = 1;
  g.CentreY = 2;
  // The copy needs members of its own; if it shared them with g, they would move as well and the
  // differences below would be zero.
  const TQELMapObjectMem before = TQelMapList::CopyObject(g);
  SysMoveObject(g, 5, -3, measure);
  EXPECT_FLOAT_EQ(g.CentreX, 6);
  EXPECT_FLOAT_EQ(g.CentreY, -1);
  const TQELMapObjectMem& r = (*g.Members)[0];
  const TQELMapObjectMem& r0 = (*before.Members)[0];
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(r.vertex(i).X, r0.vertex(i).X + 5);
    EXPECT_FLOAT_EQ(r.vertex(i).Y, r0.vertex(i).Y - 3);
  }
  EXPECT_FLOAT_EQ(r.CentreX, r0.CentreX + 5);
  EXPECT_FLOAT_EQ(r.X, r0.X + 5);  // the box follows
  const TQELMapObjectMem& note = (*(*g.Members)[1].Members)[1];
  // Notes and texts keep their position in the packed Detail, so it has to be unpacked to see the
  // move: -5 + 5 = 0 and -6 - 3 = -9.
  TQELMapZametka z;
  DetailGetZametka(note, z);
  EXPECT_FLOAT_EQ(z.X, 0);
  EXPECT_FLOAT_EQ(z.Y, -9);
  TQELMapText t;
  DetailGetText((*(*g.Members)[1].Members)[0], t);
  EXPECT_FLOAT_EQ(t.X, 75);
  EXPECT_FLOAT_EQ(t.Y, 77);
}

// The same object is passed as both arguments, so scaling in place has to work. The centre is
// scaled along with the vertices, from 5 to 10 in x.
TEST(Transforms, ScalingAwayFromCornerZero)
{
  TQELMapObjectMem o = rectangle();
  SetSizeObject(o, o, 2, 1);
  EXPECT_EQ(vertices(o), (std::vector<TQELMapPixel>{{0, 0}, {20, 0}, {20, 5}, {0, 5}}));
  EXPECT_FLOAT_EQ(o.CentreX, 10);
  EXPECT_FLOAT_EQ(o.CentreY, 2.5f);
}

// Handles run clockwise from the top left, corners even and edges odd, while vertices count 0 to
// 3. Handle 4 therefore drags vertex 2, at (10, 5), and vertex 0 stays fixed.
struct ResizeCase {
  const char* name;
  Integer handle;
  bool proportional;
  TQelMapPoint pointer;
  std::vector<TQELMapPixel> expected;
};

// A factor is the pointer's distance from the fixed side divided by the old size, without a sign.
// For handle 0 at (15, 8), the fixed corner is (10, 5): 5 / 10 = 0.5 and 3 / 5 = 0.6, so the
// rectangle shrinks to 5 x 3 on its old side instead of flipping over.
TEST(Transforms, ResizingByAHandle)
{
  const std::vector<ResizeCase> table{
      {"corner 2 doubles", 4, false, {20, 10}, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}},
      {"proportional takes the smaller factor", 4, true, {20, 5}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
      {"corner 0 past corner 2 does not mirror", 0, false, {15, 8}, {{5, 2}, {10, 2}, {10, 5}, {5, 5}}},
      {"edge 5 changes y only", 5, false, {99, 15}, {{0, 0}, {10, 0}, {10, 15}, {0, 15}}},
      {"edge 3 changes x only", 3, false, {30, -40}, {{0, 0}, {30, 0}, {30, 5}, {0, 5}}},
      {"edge 7 keeps the right edge", 7, false, {-10, 0}, {{-10, 0}, {10, 0}, {10, 5}, {-10, 5}}},
      {"edge 1 keeps the bottom", 1, false, {3, -5}, {{0, -5}, {10, -5}, {10, 5}, {0, 5}}},
      {"corner 6 keeps corner 1", 6, false, {-10, 10}, {{-10, 0}, {10, 0}, {10, 10}, {-10, 10}}},
      {"corner 2 keeps corner 3", 2, false, {20, -5}, {{0, -5}, {20, -5}, {20, 5}, {0, 5}}},
      {"no such handle", 8, false, {50, 50}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
  };
  for (const ResizeCase& c : table) {
    // Resizing changes the object in place, so each row needs a fresh rectangle.
    TQELMapObjectMem o = rectangle();
    CustomResizeObject(o, o, c.handle, c.proportional, c.pointer.X, c.pointer.Y);
    EXPECT_EQ(vertices(o), c.expected) << c.name;
  }
}

// A flat line has no height to divide by. Without the substitute 1, the factor would be infinite,
// and multiplied by the vertices' zero offset it would give NaN. With it the factor is 4, and the
// offset of zero leaves the line where it was.
TEST(Transforms, AZeroHeightCountsAsOne)
{
  TQELMapObjectMem o = TQELMapObjectMem(Shape(okLine, {{0, 3}, {10, 3}}).Kode(1));
  measure(o);
  CustomResizeObject(o, o, 5, false, 0, 7);  // factor |3 - 7| / 1
  EXPECT_EQ(vertices(o), (std::vector<TQELMapPixel>{{0, 3}, {10, 3}}));
  TQELMapObjectMem p = TQELMapObjectMem(Shape(okLine, {{0, 3}, {10, 3}, {5, 4}}).Kode(1));
  measure(p);
  CustomResizeObject(p, p, 5, false, 0, 5);  // factor 2 / 1: (5, 4) goes to y 3 + 2
  EXPECT_FLOAT_EQ(p.vertex(2).Y, 5);
  for (const TQELMapPixel& v : vertices(p))
    EXPECT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y));
}

TEST(Transforms, ResizingAGroupResizesItsMembersAgainstItsBox)
{
  TQELMapObjectMem g = TQELMapObjectMem(Group({rectangle()}).Kode(2));
  // The members are scaled by the group's factors, so the group needs its own box first; here it
  // equals the rectangle's, and the pointer at (20, 10) doubles both sides.
  measure(g);
  CustomResizeObject(g, g, 4, false, 20, 10);
  EXPECT_EQ(vertices((*g.Members)[0]), (std::vector<TQELMapPixel>{{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
}

// Below the threshold the call returns false and changes nothing, not even the position, although
// turning about the distant point (0, 0) would have moved the label slightly.
TEST(Transforms, ALabelUnderATenthOfADegreeIsNotTurned)
{
  TQELMapObjectMem t = TQELMapObjectMem(Text(30, 40, 0, "Метка").Kode(4));
  t.X1 = 60;
  t.Y1 = 40;
  t.CentreX = 30;
  t.CentreY = 40;
  const TQELMapObjectMem before = TQelMapList::CopyObject(t);
  EXPECT_FALSE(CustomRotateObject(t, 0.05f, 0, 0));
  EXPECT_EQ(*t.Detail, *before.Detail);
  EXPECT_FLOAT_EQ(t.CentreX, 30);
  EXPECT_FLOAT_EQ(t.X1, 60);

  // Turning about the label's own anchor leaves (30, 40) in place and swings the end of the base
  // line from (60, 40) to (30, 10). The stored angle is in tenths of a degree, so 90 becomes 900.
  EXPECT_TRUE(CustomRotateObject(t, 90, 30, 40));
  TQELMapText text;
  DetailGetText(t, text);
  EXPECT_FLOAT_EQ(text.X, 30);
  EXPECT_FLOAT_EQ(text.Y, 40);
  EXPECT_NEAR(t.X1, 30, 1e-3);
  EXPECT_NEAR(t.Y1, 10, 1e-3);  // the base line now points up the screen
  EXPECT_EQ(text.Angle, 900);
}

// A positive angle turns counterclockwise on the screen, where y grows downward: an offset (dx,
// dy) becomes (dy, -dx), so (6, -1) becomes (-1, -6). The centre is set away from the middle so
// that a turn about the wrong point shows.
TEST(Transforms, NinetyThenMinusNinetyDegreesComesBack)
{
  TQELMapObjectMem o = rectangle();
  o.CentreX = 4;
  o.CentreY = 1;
  const std::vector<TQELMapPixel> before = vertices(o);
  CustomRotateObject(o, 90, o.CentreX, o.CentreY);
  EXPECT_NEAR(o.vertex(1).X, 4 - 1, 1e-4);  // (10, 0) about (4, 1): right turns to up
  EXPECT_NEAR(o.vertex(1).Y, 1 - 6, 1e-4);
  CustomRotateObject(o, -90, o.CentreX, o.CentreY);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(o.vertex(Integer(i)).X, before[i].X, 1e-4);
    EXPECT_NEAR(o.vertex(Integer(i)).Y, before[i].Y, 1e-4);
  }
  EXPECT_FLOAT_EQ(o.CentreX, 4);
  EXPECT_FLOAT_EQ(o.CentreY, 1);
}

TEST(Transforms, ABitmapMovesOnlyItsCentre)
{
  TQELMapObjectMem b = Bitmap({1, 2, 3, 4, 5, 6, 7, 8, 9}).Kode(3);
  // A copy by value, taken before the transforms, so that the final comparison is not made against
  // the changed object itself.
  const DetailBytes bytes = *b.Detail;
  SysMoveObject(b, 4, 4, measure);
  CustomRotateObject(b, 45, 0, 0);
  SetSizeObject(b, b, 3, 3);
  EXPECT_EQ(*b.Detail, bytes);
}

// Loads one rectangle into a real control and switches the index on, so the tests can check that
// edits made in the buffer reach both the list and the index.
class TransformControlTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    map.resize(400, 300);
    MapFileContent content;
    content.header.Ver = kMapFileVersion;
    content.objects.AddObjectMem(rectangle());
    content.header.Count = 1;
    LoadContent(map, content);
    map.ViewXY(200, 150, 100);
    map.SetXWind(-50);
    map.SetYWind(-50);
    map.SetUseIndex(true);
  }
  TKorvane map;
};

// The control's resize takes no coordinates and reads the pointer set just before. The change is
// made in the edit buffer, and PostObject brings it to the list.
TEST_F(TransformControlTest, TheHandleFollowsThePointer)
{
  map.EditObject(0);
  Access::setPointer(map, 20, 10);
  map.CustomResizeObject(map.TekObject(), map.TekObject(), 4, false);
  map.PostObject();
  EXPECT_FLOAT_EQ(map.Objects()[0].X2, 20);
  EXPECT_FLOAT_EQ(map.Objects()[0].Y2, 10);
  EXPECT_EQ(IndexMismatch(map), "");
}

TEST_F(TransformControlTest, RotatingTheBufferKeepsItsCentre)
{
  map.EditObject(0);
  // Cleared first, so that the flag seen afterwards can only come from the rotation.
  map.SetRedrawNeeded(false);
  map.RotateObject(90);
  EXPECT_TRUE(map.RedrawNeeded());
  EXPECT_FLOAT_EQ(map.TekObject().CentreX, 5);
  EXPECT_FLOAT_EQ(map.TekObject().CentreY, 2.5f);
  // Undoes the turn through the call with an explicit centre, which shows that RotateObject used
  // the same point. The move then takes the centre from 5 to 8, and the post has to carry it over.
  map.RotateObjectCustomCentre(-90, 5, 2.5f);
  EXPECT_NEAR(map.TekObject().vertex(2).X, 10, 1e-4);
  map.MoveObject(3, 4);
  map.PostObject();
  EXPECT_FLOAT_EQ(map.Objects()[0].CentreX, 8);
  EXPECT_EQ(IndexMismatch(map), "");
}

// The distance runs from the press point to the pointer: 30 and 40 give 50. The starting value -1
// cannot be a distance, so it would reveal a handler that was not called.
TEST_F(TransformControlTest, DragEventsReportTheDistance)
{
  double dlina = -1;
  int ended = 0;
  map.DragObject();  // no handler: nothing
  map.OnDragObject = [&](QObject* sender, double d) {
    EXPECT_EQ(sender, &map);
    dlina = d;
  };
  map.OnEndDragObject = [&](QObject*) { ++ended; };
  Access::setPress(map, 0, 0);
  Access::setPointer(map, 30, 40);
  map.DragObject();
  map.EndDragObject();
  EXPECT_DOUBLE_EQ(dlina, 50);
  EXPECT_EQ(ended, 1);
}

}  // namespace
}  // namespace korvane
