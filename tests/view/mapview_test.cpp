// Tests of the view state: the map/device transforms, zooming and moving, and the
// visibility outcode, with the guarded edge cases (scale limits, empty sizes, huge input).
#include "view/mapview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

namespace korvane {
namespace {

constexpr Single kNaN = std::numeric_limits<Single>::quiet_NaN();
constexpr Single kInf = std::numeric_limits<Single>::infinity();

// Sets the size before the scale, because setScale zooms about the centre of the client area. A
// scale other than 100 therefore leaves a non-zero origin, such as (100, 75) for 400 x 300 at 200,
// and tests that need a certain origin set it afterwards.
MapView viewOf(Integer width, Integer height, Integer scale = 100)
{
  MapView v;
  v.setClientSize(width, height);
  v.setScale(scale);
  return v;
}

// Centre comparisons tolerate the rounding of the stored Singles.
void expectCentre(MapView v, double x, double y)
{
  // centerEkran also refreshes the stored view size, so the view is taken by value and the
  // caller's object keeps its own.
  const TQelMapPoint c = v.centerEkran();
  EXPECT_NEAR(c.X, x, 1e-3 + 1e-6 * std::abs(x));
  EXPECT_NEAR(c.Y, y, 1e-3 + 1e-6 * std::abs(y));
}

TEST(MapViewTest, StartsAtScale100WithOriginZero)
{
  const MapView v;
  EXPECT_EQ(v.scale(), 100);
  EXPECT_EQ(v.xWind(), 0.0f);
  EXPECT_EQ(v.yWind(), 0.0f);
  EXPECT_EQ(v.scaleKoef(), 1.0f);
  EXPECT_EQ(v.paintKoef(), 1.0f);
}

TEST(MapViewTest, ArrayRoundsHalvesToEvenWhileSinglePointStaysFractional)
{
  const MapView v;
  Single x = 10.4f, y = 20.5f;
  v.toDevice(x, y);
  EXPECT_EQ(x, 10.4f);
  EXPECT_EQ(y, 20.5f);
  // 20.5 is a tie and goes to the even 20; rounding halves away from zero would give 21.
  const TQELMapPixel px[] = {{10.4f, 20.5f}};
  TPoint out[1];
  ASSERT_EQ(v.toDeviceArray(px, 1, out, 1), 1);
  EXPECT_EQ(out[0], (TPoint{10, 20}));
}

TEST(MapViewTest, ArrayRoundingIsHalfToEvenAfterOriginAndFactor)
{
  // k = ScaleKoef 2 * PaintKoef 2 = 4 and origin 10: x = 10 + d / 4 lands exactly on d.
  MapView v = viewOf(400, 300, 200);
  // Replaces the origin that the zoom inside viewOf left at (100, 75).
  ASSERT_TRUE(v.setXWind(10));
  ASSERT_TRUE(v.setYWind(0));
  v.setPaintKoef(2);
  struct Case { Single device; Integer rounded; };
  // Dividing these values by 4 is exact in binary (10 + 0.5 / 4 = 10.125), so the products are
  // true ties. Rounding halves up would turn 0.5 into 1 and 2.5 into 3, and truncation would turn
  // 1.5 into 1.
  const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}};
  for (const Case& c : cases) {
    const TPoint p = v.toDevicePoint(10 + c.device / 4, c.device / 4);
    EXPECT_EQ(p.X, c.rounded) << c.device;
    EXPECT_EQ(p.Y, c.rounded) << c.device;
  }
}

TEST(MapViewTest, DeviceCoordinatesAreClampedTo16000AndNaNBecomesZero)
{
  const MapView v;
  struct Case { Single in, single; Integer array; };
  // The row 15999.6 tells the two forms apart: it is inside the limit, so the single point keeps
  // its fraction while the array rounds it to 16000. The infinities and 3e38 must be limited
  // before any conversion to Integer, which could not hold them.
  const Case cases[] = {
      {1'000'000, 16000, 16000},  {-1'000'000, -16000, -16000},
      {16000.4f, 16000, 16000},   {15999.6f, 15999.6f, 16000},
      {kInf, 16000, 16000},       {-kInf, -16000, -16000},
      {3e38f, 16000, 16000},      {kNaN, 0, 0},
  };
  for (const Case& c : cases) {
    Single x = c.in, y = c.in;
    v.toDevice(x, y);
    EXPECT_EQ(x, c.single) << c.in;
    EXPECT_EQ(y, c.single) << c.in;
    const TQELMapPixel px[] = {{c.in, c.in}};
    TPoint out[1];
    v.toDeviceArray(px, 1, out, 1);
    EXPECT_EQ(out[0], (TPoint{c.array, c.array})) << c.in;
  }
}

TEST(MapViewTest, ToMapIgnoresPaintKoefWhileToDeviceAppliesIt)
{
  MapView v = viewOf(400, 300, 200);
  ASSERT_TRUE(v.setXWind(10));
  ASSERT_TRUE(v.setYWind(20));
  v.setPaintKoef(3);
  Single x = 4, y = 6;
  // Pixels are divided by ScaleKoef alone: 10 + 4 / 2 = 12 and 20 + 6 / 2 = 23. With a PaintKoef
  // other than 1 the two transforms are thus not inverses, and the call below does not return to
  // (4, 6).
  v.toMap(x, y);
  EXPECT_EQ(x, 12.0f);
  EXPECT_EQ(y, 23.0f);
  v.toDevice(x, y);  // (2, 3) map units from the origin * 2 * 3
  EXPECT_EQ(x, 12.0f);
  EXPECT_EQ(y, 18.0f);
}

TEST(MapViewTest, ToMapUsesASinglePrecisionFactor)
{
  // At scale 3 the factor 100/3 is rounded to 33.3333321 first, so pixel 15 maps just
  // short of 500.
  MapView v;
  // restoreState sets the scale without zooming about a centre, so the origin stays 0 and the
  // result is the pixel times the factor alone.
  v.restoreState(3, 0, 0);
  Single x = 15, y = 15;
  v.toMap(x, y);
  // Near 500 the Singles below it are about 0.00003 apart, and 499.999969 is the next one down.
  // Working in double throughout would round to 500, so the comparison is exact on purpose.
  EXPECT_EQ(x, 499.999969f);
  EXPECT_EQ(y, 499.999969f);
}

TEST(MapViewTest, ScaleKoefIsTheSingleNearestToScaleOverHundred)
{
  struct Case { Integer scale; Single koef; };
  const Case cases[] = {{1, 0.01f}, {5, 0.05f}, {10, 0.1f}, {30, 0.3f}, {250, 2.5f}, {10000, 100.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(viewOf(400, 300, c.scale).scaleKoef(), c.koef) << c.scale;
    MapView r;
    // The factor is reached by two routes, setScale and restoreState, and both must give the same
    // Single.
    r.restoreState(c.scale, 0, 0);
    EXPECT_EQ(r.scaleKoef(), c.koef) << c.scale;
  }
}

TEST(MapViewTest, SetScaleZoomsAboutTheWindowCentre)
{
  MapView v = viewOf(400, 300);
  // The centre (200, 150) stays put while the visible area halves to 200 x 150, so the origin
  // becomes 200 - 100 = 100 and 150 - 75 = 75.
  v.setScale(200);
  EXPECT_EQ(v.xWind(), 100.0f);
  EXPECT_EQ(v.yWind(), 75.0f);
  EXPECT_EQ(v.viewWidth(), 200.0f);
  EXPECT_EQ(v.viewHeight(), 150.0f);
  EXPECT_EQ(v.scaleKoef(), 2.0f);
  EXPECT_EQ(v.centerEkran(), QelMapPoint(200, 150));
}

TEST(MapViewTest, SetScaleClampsToOneThroughTenThousand)
{
  struct Case { Integer requested, applied; };
  const Case cases[] = {{0, 1},
                        {-5, 1},
                        {std::numeric_limits<Integer>::min(), 1},
                        {10001, 10000},
                        {std::numeric_limits<Integer>::max(), 10000}};
  for (const Case& c : cases) {
    MapView v = viewOf(400, 300);
    v.setScale(c.requested);
    EXPECT_EQ(v.scale(), c.applied) << c.requested;
    // The zoom has to use the limited scale, not the requested one. At 10000 the 400 pixels show 4
    // map units, so the origin must be 198 for the centre to remain at 200.
    expectCentre(v, 200, 150);
  }
}

TEST(MapViewTest, CenterEkranRefreshesTheViewSizeWhichAResizeLeavesAlone)
{
  MapView v;
  v.setClientSize(400, 300);
  EXPECT_EQ(v.viewWidth(), 0.0f);
  EXPECT_EQ(v.centerEkran(), QelMapPoint(200, 150));
  EXPECT_EQ(v.viewWidth(), 400.0f);
  // The stored view size is a cached value: it still says 400 after the resize, until centerEkran
  // recomputes it from the client size and scale.
  v.setClientSize(800, 600);
  EXPECT_EQ(v.viewWidth(), 400.0f);
  EXPECT_EQ(v.centerEkran(), QelMapPoint(400, 300));
  EXPECT_EQ(v.viewHeight(), 600.0f);
}

TEST(MapViewTest, ViewXYRaisesScaleBelowOneAndHalvesTheIntegerQuotient)
{
  MapView a = viewOf(400, 300), b = viewOf(400, 300);
  ASSERT_TRUE(a.viewXY(500, 500, 0));
  ASSERT_TRUE(b.viewXY(500, 500, 1));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.scale(), 1);
  // At scale 1 the view spans 400 * 100 = 40000 by 30000 units, and half of that is taken from the
  // asked point: 500 - 20000 = -19500 and 500 - 15000 = -14500.
  EXPECT_EQ(a.xWind(), -19500.0f);
  EXPECT_EQ(a.yWind(), -14500.0f);

  // 40100 div 300 = 133 and 30100 div 300 = 100, halved after the division: the centre
  // lands a third of a unit right of and below the asked point.
  MapView c = viewOf(401, 301);
  ASSERT_TRUE(c.viewXY(0, 0, 300));
  EXPECT_EQ(c.scale(), 300);
  EXPECT_FLOAT_EQ(c.xWind(), -66.5f);
  EXPECT_FLOAT_EQ(c.yWind(), -50.0f);
  expectCentre(c, 401.0 / 6 - 66.5, 301.0 / 6 - 50);
}

TEST(MapViewTest, ViewFitsTheRectangleInEitherCornerOrder)
{
  MapView a = viewOf(200, 100), b = viewOf(200, 100);
  ASSERT_TRUE(a.view(0, 0, 100, 100));
  ASSERT_TRUE(b.view(100, 100, 0, 0));
  EXPECT_EQ(a, b);
  // Sx = 200, Sy = 100: the height limits.
  EXPECT_EQ(a.scale(), 100);
  // At scale 100 the view is 200 units wide around the rectangle's centre 50, hence 50 - 100 =
  // -50; the height fits exactly and starts at 0.
  EXPECT_EQ(a.xWind(), -50.0f);
  EXPECT_EQ(a.yWind(), 0.0f);
  EXPECT_EQ(a.centerEkran(), QelMapPoint(50, 50));

  // Starting from another scale only the intermediate origin differs.
  MapView c = viewOf(200, 100, 37);
  ASSERT_TRUE(c.view(0, 0, 100, 100));
  EXPECT_EQ(c.scale(), 100);
  expectCentre(c, 50, 50);
}

TEST(MapViewTest, ViewEdgeCasesNeverLeaveTheScaleRange)
{
  struct Case {
    const char* what;
    Integer width, height;
    Single x1, y1, x2, y2;
    Integer scale;
    double cx, cy;
  };
  // Each starts at scale 250.
  const Case cases[] = {
      {"truncated toward zero", 200, 100, 0, 0, 300, 100, 66, 150, 50},
      {"zero width: height limits", 200, 100, 0, 0, 0, 100, 100, 0, 50},
      {"zero height: width limits", 200, 100, 0, 0, 100, 0, 200, 50, 0},
      {"a point: scale kept, centred", 200, 100, 30, 40, 30, 40, 250, 30, 40},
      {"too large for scale 1", 200, 100, 0, 0, 1e7f, 1e7f, 1, 5e6, 5e6},
      {"tiny: largest scale", 200, 100, 0, 0, 0.001f, 0.001f, 10000, 0.0005, 0.0005},
      {"whole float range", 200, 100, -3e38f, -3e38f, 3e38f, 3e38f, 1, 0, 0},
      {"no client area", 0, 0, 0, 0, 100, 100, 250, 50, 50},
      {"no client width", 0, 100, 0, 0, 100, 50, 200, 50, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapView v = viewOf(c.width, c.height, 250);
    ASSERT_TRUE(v.view(c.x1, c.y1, c.x2, c.y2));
    EXPECT_EQ(v.scale(), c.scale);
    // For the centre 5e6 the tolerance grows to about 5 units, since neighbouring Singles there
    // are already 0.5 apart.
    expectCentre(v, c.cx, c.cy);
  }
}

TEST(MapViewTest, NonFiniteCoordinatesLeaveTheViewUnchanged)
{
  const MapView before = viewOf(400, 300, 150);
  for (const Single bad : {kNaN, kInf, -kInf}) {
    MapView v = before;
    EXPECT_FALSE(v.view(bad, 0, 10, 10));
    EXPECT_FALSE(v.view(0, 0, 10, bad));
    EXPECT_FALSE(v.viewXY(bad, 0, 100));
    EXPECT_FALSE(v.viewXY(0, bad, 100));
    EXPECT_FALSE(v.setXWind(bad));
    EXPECT_FALSE(v.setYWind(bad));
    // A refusal must be complete: viewXY(0, bad, 100) has a usable x and scale, but neither may be
    // applied before y is found to be bad.
    EXPECT_EQ(v, before);
  }
  MapView v = before;
  // Finiteness is the condition, not size, so a huge origin is accepted and stored as given.
  EXPECT_TRUE(v.setXWind(1e30f));
  EXPECT_EQ(v.xWind(), 1e30f);
}

TEST(MapViewTest, EmptyClientAreaDividesByNothing)
{
  // The negative width is stored as 0, so half the view size is 0 too and viewXY below puts the
  // origin on the asked point itself.
  MapView v = viewOf(-20, 0);
  EXPECT_EQ(v.clientWidth(), 0);
  v.setScale(400);
  EXPECT_EQ(v.viewWidth(), 0.0f);
  ASSERT_TRUE(v.viewXY(5, 6, 100));
  EXPECT_EQ(v.centerEkran(), QelMapPoint(5, 6));
}

TEST(MapViewTest, RestoreStateTakesAHeaderAsItStands)
{
  MapView v = viewOf(400, 300);
  // Scale 0 is raised to 1 and the NaN origin becomes 0, while the valid 7 is kept. Unlike
  // setScale, nothing is shifted to hold the centre.
  v.restoreState(0, kNaN, 7);
  EXPECT_EQ(v.scale(), 1);
  EXPECT_EQ(v.scaleKoef(), 0.01f);
  EXPECT_EQ(v.xWind(), 0.0f);
  EXPECT_EQ(v.yWind(), 7.0f);
  EXPECT_EQ(v.viewWidth(), 400.0f);  // until the next centerEkran
}

TEST(MapViewTest, OutCodeViewCountsEdgesInside)
{
  MapView v;
  v.setRectView(0, 0, 100, 50);
  struct Case { Single x, y; Integer code; };
  // The code is a sum of bits: 1 left of the rectangle, 2 above, 4 right, 8 below, so (-1, -1)
  // gives 1 + 2 = 3 and (101, 51) gives 4 + 8 = 12. NaN compares false with each bound and so sets
  // no bit.
  const Case cases[] = {
      {0, 25, 0},      {-0.001f, 25, 1}, {100, 25, 0}, {100.001f, 25, 4}, {50, 0, 0},
      {50, -1, 2},     {50, 50, 0},      {50, 51, 8},  {-1, -1, 3},       {101, 51, 12},
      {kNaN, kNaN, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(v.outCodeView(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST(MapViewTest, PointerPixelsGoBackToTheMapWithoutThePaintFactor)
{
  // toMap overwrites its arguments, so the by-value parameters serve as the working copies.
  const auto toMap = [](const MapView& v, Single x, Single y) {
    v.toMap(x, y);
    return QelMapPoint(x, y);
  };
  MapView v = viewOf(400, 300);
  ASSERT_TRUE(v.setXWind(123.5f));
  ASSERT_TRUE(v.setYWind(-8));
  EXPECT_EQ(toMap(v, 0, 0), QelMapPoint(123.5f, -8));

  MapView z = viewOf(400, 300, 200);
  ASSERT_TRUE(z.setXWind(5));
  ASSERT_TRUE(z.setYWind(7));
  z.setPaintKoef(4);  // a printer factor does not move the pointer
  // 5 + 10 / 2 = 10 and 7 + 20 / 2 = 17; using the factor 4 as well would give 6.25 and 9.5.
  EXPECT_EQ(toMap(z, 10, 20), QelMapPoint(10, 17));
}

TEST(MapViewTest, FixedBufferNeverTakesMoreThanItsCapacity)
{
  const MapView v;
  std::vector<TQELMapPixel> src(20'000, TQELMapPixel{3, 4});
  // The extra last element is a sentinel: it must still hold (-7, -7) after the call, which shows
  // that writing stopped at the capacity.
  std::vector<TPoint> buffer(kScreenPointCapacity + 1, TPoint{-7, -7});
  EXPECT_EQ(v.toDeviceArray(src.data(), Integer(src.size()), buffer.data(), kScreenPointCapacity),
            kScreenPointCapacity);
  EXPECT_EQ(buffer[kScreenPointCapacity - 1], (TPoint{3, 4}));
  EXPECT_EQ(buffer[kScreenPointCapacity], (TPoint{-7, -7}));

  // A null pointer or negative count on either side yields 0 points.
  EXPECT_EQ(v.toDeviceArray(nullptr, 5, buffer.data(), 5), 0);
  EXPECT_EQ(v.toDeviceArray(src.data(), 5, nullptr, 5), 0);
  EXPECT_EQ(v.toDeviceArray(src.data(), -1, buffer.data(), 5), 0);
  EXPECT_EQ(v.toDeviceArray(src.data(), 5, buffer.data(), -1), 0);
}

TEST(MapViewTest, BigObjectConvertsWholeThroughAReusedVector)
{
  MapView v = viewOf(400, 300, 200);
  constexpr Integer n = 20'000;
  std::vector<TQELMapPixel> src(n);
  // With origin (100, 75) and factor 2, x becomes i % 1000 + 0.25 and y becomes 2 * (i / 1000).
  // For i = 1999, x = 599.625 gives 999.25, rounded to 999, and y = 76 gives 2.
  for (Integer i = 0; i < n; ++i)
    src[std::size_t(i)] = {Single(i % 1000) / 2 + 100.125f, Single(i / 1000) + 75};

  std::vector<TPoint> dest;
  ASSERT_EQ(v.toDeviceArray(src, dest), n);
  ASSERT_EQ(dest.size(), std::size_t(n));
  for (Integer i = 0; i < n; ++i)
    ASSERT_EQ(dest[std::size_t(i)], (TPoint{i % 1000, 2 * (i / 1000)})) << i;  // 0.25 rounds down

  // Smaller objects reuse the grown storage; growing back to the largest does not move it.
  const TPoint* storage = dest.data();
  EXPECT_EQ(v.toDeviceArray(std::span(src).first(10), dest), 10);
  EXPECT_EQ(v.toDeviceArray(src, dest), n);
  // Holds because shrinking a vector keeps its capacity, so a caller can pass the same one for
  // object after object without new allocations.
  EXPECT_EQ(dest.data(), storage);

  const std::vector<TQelMapPoint> curve{{100, 75}, {101, 76}};
  EXPECT_EQ(v.toDeviceArray(curve, dest), 2);
  EXPECT_EQ(dest[1], (TPoint{2, 2}));
}

TEST(MapViewTest, ObjectVerticesComeFromItsReadableBlock)
{
  const MapView v;
  TQELMapObjectMem obj;
  obj.Tag = okPolygon;
  obj.Count = 20'000;
  // A vertex takes 8 bytes, two Singles of 4.
  obj.Detail = MakeDetail(std::size_t(obj.Count) * 8);
  for (Integer i = 0; i < obj.Count; ++i)
    obj.setVertex(i, {Single(i % 100), Single(i)});

  std::vector<TPoint> dest;
  ASSERT_EQ(v.toDeviceArray(obj, dest), 20'000);
  EXPECT_EQ(dest[15'999], (TPoint{99, 15'999}));
  EXPECT_EQ(dest[19'999], (TPoint{99, 16'000}));  // clamped

  // Room for three vertices while Count still says 20000; trusting Count would read past the end
  // of the block.
  obj.Detail->resize(3 * 8);  // a block shorter than Count: only what can be read
  EXPECT_EQ(v.toDeviceArray(obj, dest), 3);
  obj.Detail.reset();
  // Without a block the destination is emptied, so points of the previous object cannot be drawn
  // again.
  EXPECT_EQ(v.toDeviceArray(obj, dest), 0);
  EXPECT_TRUE(dest.empty());
}

}  // namespace
}  // namespace korvane
