// Tests of snapping to the objects near the pointer: vertices before edges, the tolerance in
// pixels at the view's scale, the excluded object, the kinds that snap, and the same answers
// with the spatial index active as with a scan of the list.
#include "edit/instruments/snap.h"

#include <gtest/gtest.h>

#include "model/mapindex.h"
#include "model/maplist.h"
#include "support/map_builder.h"
#include "view/mapview.h"

namespace korvane {
namespace {

using namespace korvane::testing;

class SnapTest : public ::testing::TestWithParam<bool> {
 protected:
  SnapTest()
  {
    objects.AddObjectMem(Box(100, 100, 140, 140));                         // 0
    objects.AddObjectMem(Line({{200, 100}, {260, 100}}));                  // 1
    objects.AddObjectMem(Bezier({{300, 100}, {310, 80}, {330, 80}, {340, 100}}));  // 2
    objects.AddObjectMem(Text(400, 100, 0, "Метка"));                      // 3
    objects.AddObjectMem(Ellipse({{500, 100}, {540, 100}, {540, 140}, {500, 140}}));  // 4
    index.SetActive(GetParam());
    view.setClientSize(800, 600);
    view.restoreState(100, 0, 0);
  }
  [[nodiscard]] SnapResult at(Single x, Single y, Integer exclude = -1, Integer tolerance = 6) const
  {
    return SnapToObjects(objects, index, view, {x, y}, exclude, tolerance);
  }

  TQelMapList objects;
  TQelMapIndex index{objects};
  MapView view;
};

TEST_P(SnapTest, NearestVertexWinsOverAnEdge)
{
  const SnapResult s = at(103, 104);
  ASSERT_TRUE(s.snapped);
  EXPECT_TRUE(s.vertex);
  EXPECT_EQ(s.point, (TQelMapPoint{100, 100}));
}

TEST_P(SnapTest, EdgesTakeTheFootOfThePerpendicular)
{
  const struct {
    TQelMapPoint p, expected;
  } cases[] = {
      {{120, 144}, {120, 140}},  // the polygon's bottom edge
      {{97, 125}, {100, 125}},   // its closing edge from (100, 140) to (100, 100)
      {{230, 95}, {230, 100}},   // the line
  };
  for (const auto& c : cases) {
    const SnapResult s = at(c.p.X, c.p.Y);
    ASSERT_TRUE(s.snapped) << c.p.X << "," << c.p.Y;
    EXPECT_FALSE(s.vertex);
    EXPECT_EQ(s.point, c.expected);
  }
}

TEST_P(SnapTest, ToleranceIsInPixelsOfTheView)
{
  EXPECT_FALSE(at(120, 147).snapped);  // 7 pixels at 100 %
  view.restoreState(200, 0, 0);
  EXPECT_TRUE(at(120, 143).snapped);   // 3 units are 6 pixels at 200 %
  EXPECT_FALSE(at(120, 144).snapped);
}

TEST_P(SnapTest, TheExcludedObjectAndOtherKindsAreLeftOut)
{
  EXPECT_FALSE(at(101, 101, 0).snapped);
  EXPECT_FALSE(at(310, 82).snapped);   // a Bezier control point
  EXPECT_TRUE(at(338, 101).snapped);   // its end node
  EXPECT_FALSE(at(400, 100).snapped);  // text
  EXPECT_FALSE(at(501, 101).snapped);  // ellipse
  EXPECT_FALSE(at(120, 120, -1, 0).snapped);
}

INSTANTIATE_TEST_SUITE_P(IndexedAndScanned, SnapTest, ::testing::Bool());

}  // namespace
}  // namespace korvane
