// Tests of the geometry toolkit: published values as tables plus derived properties.
#include "view/maptools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/recordingcanvas.h"

namespace korvane {
namespace {

using Poly = std::vector<TQelMapPoint>;

TEST(MaptoolsTest, OutCodeSetsOneBitPerSideAndCountsEdgesInside)
{
  struct Case { Single x, y; Integer code; };
  const Case cases[] = {
      {5, 5, 0},   {-1, 5, 1},  {5, -1, 2},  {11, 5, 4},  {5, 11, 8},  {-1, -1, 3},
      {11, 11, 12}, {-1, 11, 9}, {11, -1, 6}, {0, 0, 0},   {10, 10, 0}, {0, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutCode(c.x, c.y, 0, 0, 10, 10), c.code) << c.x << "," << c.y;
    EXPECT_EQ(TestCoo(c.x, c.y, 0, 0, 10, 10), c.code == 0) << c.x << "," << c.y;
  }
}

TEST(MaptoolsTest, TestObjectRejectsOnlySegmentsWhollyBeyondOneSide)
{
  struct Case { Single x1, y1, x2, y2; bool visible; };
  const Case cases[] = {
      {-5, -5, -1, 20, false},  // both ends left
      {-5, 5, 15, 5, true},     // crosses the rectangle
      {2, 2, 3, 3, true},       // inside
      {-5, -1, 15, -2, false},  // both above
      {11, 0, 20, 10, false},   // both right
      {0, 11, 10, 30, false},   // both below
      {-5, 5, 5, -5, true},     // left and above: not rejected, though it only touches a corner
      {-1, -1, 11, 11, true},   // the diagonal
  };
  for (const Case& c : cases)
    EXPECT_EQ(TestObject(c.x1, c.y1, c.x2, c.y2, 0, 0, 10, 10), c.visible)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

TEST(MaptoolsTest, UgolCountsCounterClockwiseOnScreen)
{
  struct Case { Single x1, y1, x2, y2, degrees; };
  const Case cases[] = {
      {0, 0, 10, 0, 0},     {0, 0, 0, -10, 90},    {0, 0, -10, 0, 180},  {0, 0, 0, 10, 270},
      {0, 0, 10, -10, 45},  {0, 0, -10, -10, 135}, {0, 0, -10, 10, 225}, {0, 0, 10, 10, 315},
      {3, 3, 3, 3, 270},    {5, 5, 15, 5, 0},      {5, 5, -5, 5, 180},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Ugol(c.x1, c.y1, c.x2, c.y2), c.degrees, 1e-4)
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  // Off the diagonals: 30 degrees up and to the right, and its mirror images.
  const double s = 10 * std::sqrt(3.0);
  EXPECT_NEAR(Ugol(0, 0, Single(s), -10), 30, 1e-4);
  EXPECT_NEAR(Ugol(0, 0, Single(-s), -10), 150, 1e-4);
  EXPECT_NEAR(Ugol(0, 0, Single(-s), 10), 210, 1e-4);
  EXPECT_NEAR(Ugol(0, 0, Single(s), 10), 330, 1e-4);
}

TEST(MaptoolsTest, RotateTurnsCounterClockwiseInUgolsSense)
{
  Single x = 10, y = 0;
  Rotate(0, 0, 90, x, y);
  EXPECT_NEAR(x, 0, 1e-5);
  EXPECT_NEAR(y, -10, 1e-5);

  // Starting points in every quadrant and on both vertical half-axes: the rotated point keeps
  // its distance and its direction grows by the angle.
  struct Case { Single x, y, angle; };
  const Case cases[] = {
      {10, 0, 30}, {-7, 3, 45}, {4, -9, 120}, {-5, -5, 200}, {0, -8, 60}, {0, 8, 60}, {3, 4, -30},
  };
  const Single cx = 2, cy = -1;
  for (const Case& c : cases) {
    Single rx = cx + c.x, ry = cy + c.y;
    Rotate(cx, cy, c.angle, rx, ry);
    EXPECT_NEAR(std::hypot(rx - cx, ry - cy), std::hypot(c.x, c.y), 1e-4);
    const double expected = std::fmod(Ugol(0, 0, c.x, c.y) + c.angle + 720.0, 360.0);
    EXPECT_NEAR(Ugol(cx, cy, rx, ry), expected, 1e-3) << c.x << "," << c.y << " by " << c.angle;
  }

  Single px = 4, py = 7;
  Rotate(4, 7, 33, px, py);  // the centre stays where it is
  EXPECT_EQ(px, 4);
  EXPECT_EQ(py, 7);
}

TEST(MaptoolsTest, RotateOnIntegersRoundsTheRotatedSingles)
{
  Integer x = 10, y = 0;
  Rotate(0, 0, 90, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -10);
  x = 10, y = 0;
  Rotate(0, 0, 45, x, y);  // (7.07, -7.07)
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -7);
}

TEST(MaptoolsTest, LinePointMeasuresAgainstTheRoundedLength)
{
  struct Case { Single x1, y1, x2, y2, d, x, y; };
  const Case cases[] = {
      {0, 0, 10.4f, 0, 5, 5.2f, 0},  // counted as 10 long
      {0, 0, 10.6f, 0, 5.5f, 5.3f, 0},  // counted as 11 long
      {0, 0, 3, 4, 10, 6, 8},         // beyond the far end along the line
      {2, 2, 2, 12, 0, 2, 2},
      {3, 4, 3.2f, 4.2f, 1, 3, 4},    // rounded length 0: the first end
      {5, 5, 5, 5, 7, 5, 5},
  };
  for (const Case& c : cases) {
    Single x = -1, y = -1;
    LinePoint(c.x1, c.y1, c.x2, c.y2, c.d, x, y);
    EXPECT_FLOAT_EQ(x, c.x) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    EXPECT_FLOAT_EQ(y, c.y) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
  // The Integer overload rounds halves to even.
  struct IntCase { Single d; Integer x; };
  for (const IntCase& c : {IntCase{2.5f, 2}, IntCase{3.5f, 4}, IntCase{3.4f, 3}}) {
    Integer x = -1, y = -1;
    LinePoint(0, 0, 10, 0, c.d, x, y);
    EXPECT_EQ(x, c.x) << c.d;
    EXPECT_EQ(y, 0);
  }
}

TEST(MaptoolsTest, MinMaxValueFindsExtremes)
{
  struct Case { std::vector<Single> values; Single min, max; };
  const Case cases[] = {
      {{4}, 4, 4},
      {{5, 3, 7, 1}, 1, 7},
      {{-2, -2, -2}, -2, -2},
      {{1, 2, 3, 4}, 1, 4},
      {{4, 3, 2, 1}, 1, 4},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    Single mn = 99, mx = -99;
    MinMaxValue(c.values, mn, mx);
    EXPECT_EQ(mn, c.min);
    EXPECT_EQ(mx, c.max);
  }
  Single mn = 0, mx = 0;
  MinMaxValue({3.5f, -1, 8, 2}, mn, mx);
  EXPECT_EQ(mn, -1);
  EXPECT_EQ(mx, 8);
}

TEST(MaptoolsTest, QuickSortIntegerSortsRandomArraysWithDuplicates)
{
  std::mt19937 rng(12345);
  for (int size : {0, 1, 2, 3, 7, 64, 1000}) {
    for (int range : {3, 1000000}) {
      std::uniform_int_distribution<Integer> value(-range, range);
      std::vector<Integer> a(static_cast<std::size_t>(size));
      for (Integer& v : a)
        v = value(rng);
      std::vector<Integer> expected = a;
      std::sort(expected.begin(), expected.end());
      QuickSortInteger(a);
      EXPECT_EQ(a, expected) << "size " << size << " range " << range;
    }
  }
  std::vector<Integer> already(500, 7);
  QuickSortInteger(already);
  EXPECT_EQ(already, std::vector<Integer>(500, 7));
}

TEST(MaptoolsTest, QuickSortIntegerTouchesOnlyTheGivenRange)
{
  Integer a[] = {9, 5, 3, 8, 1, 0};
  QuickSortInteger(a, 1, 4);
  EXPECT_EQ(std::vector<Integer>(a, a + 6), (std::vector<Integer>{9, 1, 3, 5, 8, 0}));
  Integer one[] = {42};
  QuickSortInteger(one, 0, -1);  // empty range: nothing is read
  QuickSortInteger(one, 0, 0);
  EXPECT_EQ(one[0], 42);
}

TEST(MaptoolsTest, ChangeCharStrReplacesEveryOccurrence)
{
  struct Case { std::string in; char from, to; std::string out; };
  const Case cases[] = {
      {"a,b,,c", ',', ';', "a;b;;c"}, {"", 'x', 'y', ""}, {"abc", 'z', 'q', "abc"},
      {"\xC0\xC0", '\xC0', 'A', "AA"},
  };
  for (Case c : cases) {
    ChangeCharStr(c.in, c.from, c.to);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(MaptoolsTest, GetRectPictureCentresAndOnlyShrinks)
{
  const TRect r = Rect(0, 0, 100, 50);
  EXPECT_EQ(GetRectPicture(r, nullptr), r);
  struct Case { Integer w, h; TRect expected; };
  const Case cases[] = {
      {20, 20, Rect(40, 15, 60, 35)},    // fits: natural size, centred
      {200, 200, Rect(25, 0, 75, 50)},   // e = min(0.5, 0.25)
      {100, 50, Rect(0, 0, 100, 50)},    // exactly fits
      {300, 30, Rect(0, 20, 100, 30)},   // too wide only: e = 1/3
      {21, 21, Rect(40, 15, 60, 35)},    // odd sizes lose a pixel to the integer halving
      {0, 0, Rect(50, 25, 50, 25)},      // an empty bitmap shrinks to the centre
  };
  for (const Case& c : cases) {
    TBitmap bitmap(c.w, c.h);
    EXPECT_EQ(GetRectPicture(r, &bitmap), c.expected) << c.w << "x" << c.h;
  }
  // Corners given the other way round still measure the same sides from Left/Top.
  TBitmap small(20, 20);
  EXPECT_EQ(GetRectPicture(Rect(100, 50, 0, 0), &small), Rect(140, 65, 160, 85));
}

TEST(MaptoolsTest, KorvaneBezierTakesWholeSegmentsOnly)
{
  struct Case { int controls; std::size_t samples; };
  const Case cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 21}, {5, 21}, {6, 21}, {7, 42}, {10, 63}};
  Poly controls;
  for (int k = 0; k < 10; ++k)
    controls.push_back({Single(k * 10), Single(k % 2 ? 5 : -5)});
  for (const Case& c : cases) {
    std::vector<TQelMapPoint> out;
    KorvaneBezier(controls.data(), c.controls, out);
    ASSERT_EQ(out.size(), c.samples) << c.controls << " control points";
    for (std::size_t s = 0; s < c.samples / 21; ++s) {
      EXPECT_EQ(out[21 * s], controls[3 * s]);            // t = 0 starts the segment
      EXPECT_EQ(out[21 * s + 20], controls[3 * s + 3]);   // its end point exactly
    }
  }
}

TEST(MaptoolsTest, KorvaneBezierSamplesAtStepsOfOneTwentieth)
{
  // Evenly spaced collinear control points make the curve linear in t.
  const Poly line{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  std::vector<TQelMapPoint> out{{-1, -1}};
  KorvaneBezier(line, out);
  ASSERT_EQ(out.size(), 22u);
  EXPECT_EQ(out[0], (TQelMapPoint{-1, -1}));  // appended after what was there
  for (int k = 0; k < 20; ++k)
    EXPECT_NEAR(out[std::size_t(k + 1)].X, 1.5 * k, 1e-4) << k;
  EXPECT_EQ(out[21], (TQelMapPoint{30, 0}));
}

TEST(MaptoolsTest, GetEllipsePointOfSquareTouchesTheSideMidpoints)
{
  TQelMapPoint p[kEllipsePointCount];
  GetEllipsePoint(0, 0, 100, 0, 100, 100, 0, 100, p);
  struct Expect { int index; Single x, y; };
  const Expect expected[] = {
      {0, 0, 50},      {3, 50, 0},       {6, 100, 50},     {9, 50, 100},     {12, 0, 50},
      {1, 0, 22.386f}, {2, 22.386f, 0},  {4, 77.614f, 0},  {5, 100, 22.386f}, {7, 100, 77.614f},
      {8, 77.614f, 100}, {10, 22.386f, 100}, {11, 0, 77.614f},
  };
  for (const Expect& e : expected) {
    EXPECT_NEAR(p[e.index].X, e.x, 1e-3) << "P" << e.index;
    EXPECT_NEAR(p[e.index].Y, e.y, 1e-3) << "P" << e.index;
  }
}

TEST(MaptoolsTest, GetEllipsePointFollowsARotatedRectangle)
{
  // A 100 x 60 rectangle turned by 30 degrees about the origin: the midpoints of its sides
  // must come out as the midpoints of the rotated corners.
  TQelMapPoint c[4] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
  for (TQelMapPoint& q : c)
    Rotate(0, 0, 30, q.X, q.Y);
  TQelMapPoint p[kEllipsePointCount];
  GetEllipsePoint(c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X, c[3].Y, p);
  auto mid = [](TQelMapPoint a, TQelMapPoint b) { return TQelMapPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
  const std::pair<int, TQelMapPoint> expected[] = {
      {0, mid(c[0], c[3])}, {3, mid(c[0], c[1])}, {6, mid(c[2], c[1])}, {9, mid(c[2], c[3])}};
  for (const auto& [index, q] : expected) {
    EXPECT_NEAR(p[index].X, q.X, 1e-3) << "P" << index;
    EXPECT_NEAR(p[index].Y, q.Y, 1e-3) << "P" << index;
  }
}

TEST(MaptoolsTest, KorvaneEllipseFillsThePathThenOutlinesIt)
{
  auto engine = std::make_unique<RecordingEngine>();
  RecordingEngine& rec = *engine;
  TCanvas canvas(std::move(engine));
  KorvaneEllipse(canvas, 0, 0, 100, 0, 100, 100, 0, 100);

  // The curve points rounded to pixels: 22.386 -> 22, 77.614 -> 78.
  const std::string pts =
      "pts=(0,50)(0,22)(22,0)(50,0)(78,0)(100,22)(100,50)(100,78)(78,100)(50,100)(22,100)(0,78)(0,50)";
  std::vector<std::string> calls;
  for (const std::string& line : rec.log())
    calls.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(calls, (std::vector<std::string>{"beginPath", "bezier", "endPath", "fillPath", "bezier"}))
      << rec.text();
  ASSERT_EQ(rec.log().size(), 5u);
  EXPECT_NE(rec.log()[1].find(pts), std::string::npos) << rec.log()[1];
  EXPECT_NE(rec.log()[4].find(pts), std::string::npos) << rec.log()[4];
}

TEST(MaptoolsTest, SquareCountsRasterCells)
{
  struct Case { const char* name; Poly points; Integer mashtab; Single area; };
  const Case cases[] = {
      {"10x10", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1000, 113},
      {"10x10 below 1:1000", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 500, 113},
      {"100x100", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1000, 10103},
      {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 1000, 66},
      // Walked along x, the slanted edge enters one cell per row and leaves out its far end
      // (0,0) (1,1) (3,2); walked along y it enters every cell (0,0) (1,1) (1,2) (2,3) (2,4).
      {"shallow triangle", {{0, 0}, {4, 2}, {0, 2}}, 1000, 6},
      {"steep triangle", {{0, 0}, {2, 4}, {0, 4}}, 1000, 10},
      {"10x10 at 1:2000", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2000, 423},
      {"10x10 truncated to cells", {{0.9f, 0.9f}, {10.9f, 0.9f}, {10.9f, 10.9f}, {0.9f, 10.9f}}, 1000, 113},
      // A row wider than 60000 cells still sorts apart from the next row: 1 + 60011 + 1 + 1.
      {"wide strip", {{0, 0}, {60010, 0}, {60010, 1}, {0, 1}}, 1000, 60014},
  };
  for (const Case& c : cases) {
    Poly points = c.points;
    EXPECT_EQ(Square(points, c.mashtab), c.area) << c.name;
  }
}

TEST(MaptoolsTest, SquareAboveOneToThousandScalesTheCallersVertices)
{
  Poly points{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(Square(points, 2000), 423);
  EXPECT_EQ(points, (Poly{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));

  // Rounded to whole units, halves to even: 1.25 * 2 = 2.5 -> 2, 1.75 * 2 = 3.5 -> 4.
  Poly halves{{1.25f, 1.75f}, {10.3f, 1.75f}, {10.3f, 9}};
  (void)Square(halves, 2000);
  EXPECT_EQ(halves, (Poly{{2, 4}, {21, 4}, {21, 18}}));

  Poly unscaled{{0.5f, 0.5f}, {10.5f, 0.5f}, {10.5f, 10.5f}};
  (void)Square(unscaled, 1000);
  EXPECT_EQ(unscaled, (Poly{{0.5f, 0.5f}, {10.5f, 0.5f}, {10.5f, 10.5f}}));
}

TEST(MaptoolsTest, SquareOfSlantedPolygonIsIndependentOfStartAndDirection)
{
  // Without horizontal edges every edge enters the same cells whichever way it is walked,
  // so turning the vertex list or reversing it must not change the count.
  const Poly shapes[] = {
      {{50, 0}, {100, 50}, {50, 100}, {0, 50}},               // square turned by 45 degrees
      {{3, 1}, {40, 7}, {55, 33}, {21, 60}, {8, 29}},         // irregular, mixed slopes
      {{10, 0}, {70, 5}, {12, 9}, {65, 40}, {0, 30}},         // self-crossing
  };
  for (const Poly& shape : shapes) {
    Poly first = shape;
    const Single area = Square(first, 1000);
    for (std::size_t shift = 1; shift < shape.size(); ++shift) {
      Poly turned = shape;
      std::rotate(turned.begin(), turned.begin() + std::ptrdiff_t(shift), turned.end());
      EXPECT_EQ(Square(turned, 1000), area) << "shift " << shift;
    }
    Poly reversed(shape.rbegin(), shape.rend());
    EXPECT_EQ(Square(reversed, 1000), area);
    Poly moved = shape;  // moved by whole cells
    for (TQelMapPoint& q : moved)
      q.X += 300, q.Y += 200;
    EXPECT_EQ(Square(moved, 1000), area);
  }
  // The turned square (exact area 5000) counts its outline cells too, once per row.
  Poly diamond = shapes[0];
  const Single area = Square(diamond, 1000);
  EXPECT_GT(area, 5000);
  EXPECT_LT(area, 5000 + 2 * 101);
}

TEST(MaptoolsTest, SquareRefusesDegenerateAndUnboundedPolygons)
{
  const Single huge = 1e12f;
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  struct Case { const char* name; Poly points; Integer mashtab; };
  const Case cases[] = {
      {"empty", {}, 1000},
      {"one point", {{5, 5}}, 1000},
      {"two points", {{0, 0}, {10, 10}}, 2000},
      {"walk beyond the cap", {{0, 0}, {1e7f, 0}, {1e7f, 1e7f}, {0, 1e7f}}, 1000},
      {"long slanted edge", {{0, 0}, {2e7f, 1}, {0, 2}}, 1000},
      {"beyond Integer", {{0, 0}, {huge, 0}, {0, huge}}, 1000},
      {"beyond Integer once scaled", {{0, 0}, {1e9f, 0}, {0, 1}}, 100000},
      {"not a number", {{0, 0}, {nan, 0}, {0, 10}}, 1000},
      {"infinite", {{0, 0}, {std::numeric_limits<Single>::infinity(), 0}, {0, 10}}, 1000},
  };
  for (const Case& c : cases) {
    Poly points = c.points;
    EXPECT_EQ(Square(points, c.mashtab), 0) << c.name;
  }
  // Refused before scaling: the caller's vertices stay as they were.
  Poly two{{1, 1}, {3, 3}};
  (void)Square(two, 2000);
  EXPECT_EQ(two, (Poly{{1, 1}, {3, 3}}));
}

TEST(MaptoolsTest, GetMeasureSumsSegmentsAndScales)
{
  const Poly path{{0, 0}, {3, 4}, {3, 10}};
  struct Case { Integer count; Integer mashtab; Single length; };
  const Case cases[] = {
      {3, 1000, 11}, {3, 100, 1.1f}, {2, 1000, 5}, {1, 1000, 0}, {0, 1000, 0},
      {-4, 1000, 0}, {50, 1000, 11},  // more than the array holds: clamped
      {3, 2500, 27.5f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GetMeasure(c.count, path, c.mashtab), c.length) << c.count << " at " << c.mashtab;
  EXPECT_EQ(GetMeasure(1, Poly{{4, 4}}, 1000), 0);
  EXPECT_EQ(GetMeasure(5, Poly{}, 1000), 0);
}

}  // namespace
}  // namespace korvane
