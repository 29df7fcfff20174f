// Tests of the measuring, region, lens, guide and find feedback of the map control: the
// painters call by call, the XOR overlays drawn twice leaving the window exactly as it was,
// region selection of a concave outline, locating the topmost object through the filter,
// bringing objects into view without dividing by zero, and blinking through the timer.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>

#include <optional>
#include <string>
#include <vector>

#include "control/korvane_p.h"
#include "edit/overlays/feedback.h"
#include "platform/bitmap.h"
#include "platform/recordingcanvas.h"
#include "support/map_builder.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using Access = TKorvaneTestAccess;

class FeedbackTest : public ::testing::Test {
 protected:
  FeedbackTest()
  {
    map.SetBounds(0, 0, 200, 100);
    map.Options().SetmpGuideLines(false);
  }
  //! The window surface as it stands.
  [[nodiscard]] QImage window()
  {
    map.Canvas().Flush();
    return map.Canvas().engine().surface()->copy();
  }
  [[nodiscard]] TColor picture(Integer x, Integer y) { return map.Picture().Bitmap().Canvas().Pixels(x, y); }
  [[nodiscard]] FeedbackState& feedback() { return Access::parts(map).feedback; }
  void rebuildAndPaint()
  {
    map.SetRedrawNeeded(true);
    map.Risovan();
    map.Paint();
  }

  TKorvane map;
};

// ---- the painters call by call ---------------------------------------------------------------

struct Recorder {
  Recorder() : canvas(std::make_unique<RecordingEngine>(120, 60))
  {
    engine = static_cast<RecordingEngine*>(&canvas.engine());
  }
  TCanvas canvas;
  RecordingEngine* engine;
};

TEST(FeedbackPainters, XorLinesAndFramesAreWhiteWithTheirWidths)
{
  struct Case {
    const char* name;
    std::function<void(TCanvas&)> draw;
    std::vector<std::string> expected;
  };
  const std::vector<TPoint> two{{0, 0}, {30, 40}};
  const std::vector<TPoint> three{{0, 0}, {30, 40}, {30, 0}};
  const std::vector<Case> cases{
      {"measure of two points: one segment", [&](TCanvas& c) { PaintMeasureLine(c, two); },
       {"polyline pen=#ffffff/3/solid/xor pts=(0,0)(30,40)"}},
      {"measure of one point: nothing", [&](TCanvas& c) { PaintMeasureLine(c, std::span(two).first(1)); }, {}},
      {"region outline", [&](TCanvas& c) { PaintRegionOutline(c, three, 3); },
       {"polygon pen=#ffffff/3/solid/xor brush=#000000/clear pts=(0,0)(30,40)(30,0)"}},
      {"lens frame", [&](TCanvas& c) { PaintLensFrame(c, {10, 5, 50, 40}, 3); },
       {"rectangle pen=#ffffff/3/dot/xor brush=#000000/clear box=(10,5)-(50,40)"}},
      {"crosshair", [&](TCanvas& c) { PaintCrosshair(c, {30, 20}, 120, 60); },
       {"line pen=#ffffff/1/dot/xor from=(30,0) to=(30,60)", "line pen=#ffffff/1/dot/xor from=(0,20) to=(120,20)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    c.draw(r.canvas);
    std::vector<std::string> got = r.engine->log();
    // The clear brush keeps whatever colour it had: compare the style only.
    for (std::string& line : got)
      if (auto at = line.find("brush="); at != std::string::npos)
        line.replace(at + 6, 7, "#000000");
    EXPECT_EQ(got, c.expected);
  }
}

TEST(FeedbackPainters, GuideLinesAndTheirLabels)
{
  Recorder r;
  GuideStyle style{clSilver, 50, 25, "Arial Cyr"};
  PaintGuideLines(r.canvas, 120, 60, style, 200, 1000, 2000);
  std::vector<std::string> lines, labels;
  for (const std::string& l : r.engine->log())
    (l.rfind("line", 0) == 0 ? lines : labels).push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "line pen=#c0c0c0/1/dot from=(0,0) to=(0,60)",
                       "line pen=#c0c0c0/1/dot from=(50,0) to=(50,60)",
                       "line pen=#c0c0c0/1/dot from=(100,0) to=(100,60)",
                       "line pen=#c0c0c0/1/dot from=(0,25) to=(120,25)",
                       "line pen=#c0c0c0/1/dot from=(0,50) to=(120,50)",
                   }));
  // At 200 % a pixel is half a map unit: the lines lie at x = 1000, 1025, 1050 and y = 2012.5,
  // 2025 of the map.
  ASSERT_EQ(labels.size(), 5U);
  const auto label = [](double v) { return "'" + GuideLabel(v).toStdString() + "'"; };
  EXPECT_NE(labels[0].find("at=(2,1) " + label(1000)), std::string::npos) << labels[0];
  EXPECT_NE(labels[2].find("at=(102,1) " + label(1050)), std::string::npos) << labels[2];
  EXPECT_NE(labels[3].find("at=(2,27) " + label(2012.5)), std::string::npos) << labels[3];
  EXPECT_NE(labels[4].find("at=(2,52) " + label(2025)), std::string::npos) << labels[4];
  EXPECT_NE(labels[0].find("color=#c0c0c0"), std::string::npos);
  EXPECT_EQ(labels[0].find("bk="), std::string::npos);  // clear background

  // A step of 20 pixels is drawn without labels on that axis.
  Recorder narrow;
  PaintGuideLines(narrow.canvas, 120, 60, {clSilver, 20, 25, "Arial Cyr"}, 100, 0, 0);
  int texts = 0, vertical = 0;
  for (const std::string& l : narrow.engine->log()) {
    texts += l.rfind("text", 0) == 0;
    vertical += l.find("to=(", 0) != std::string::npos && l.find(",60)") != std::string::npos;
  }
  EXPECT_EQ(vertical, 120 / 20 + 1);
  EXPECT_EQ(texts, 60 / 25);
  EXPECT_EQ(GuideLabel(1234567.5), QLocale::system().toString(1234567.5, 'f', 2));
}

// A canvas whose window origin is not (0, 0), with or without a clip of its own: within an
// area (device pixels) the guides come out as a full draw leaves them there, nothing is drawn
// outside the area and the canvas's clip, and that clip is given back as it was.
TEST(FeedbackPainters, GuideLinesInAnAreaMatchAFullDrawWhateverTheOrigin)
{
  constexpr int kW = 240, kH = 160;
  const GuideStyle style{clRed, 40, 30, "Arial Cyr"};
  const auto blank = [](TBitmap& b, TPoint origin) {
    b.SetSize(kW, kH);
    TCanvas& c = b.Canvas();
    c.SetWindowOrg(0, 0);
    c.ClearClipRect();
    c.Brush.SetColor(clBlack);
    c.Brush.SetStyle(TBrushStyle::bsSolid);
    c.FillRect({0, 0, kW, kH});
    c.SetWindowOrg(origin.X, origin.Y);
  };
  const TPoint origins[] = {{0, 0}, {37, -23}, {-55, 41}, {200, 120}};
  const TRect areas[] = {{0, 0, kW, kH}, {55, 45, 95, 85}, {60, 0, 70, 6}, {0, 62, 6, 70},
                         {96, 2, 104, 9}, {120, 60, 121, 61}, {200, 100, 400, 300}};
  const std::optional<TRect> ownClips[] = {std::nullopt, TRect{50, 20, 180, 140}};
  for (const TPoint origin : origins) {
    TBitmap full;
    blank(full, origin);
    PaintGuideLines(full.Canvas(), kW, kH, style, 100, 1000, 2000);
    const QImage want = full.image().copy();
    for (const std::optional<TRect>& own : ownClips)
      for (const TRect& area : areas) {
        TBitmap part;
        blank(part, origin);
        TCanvas& c = part.Canvas();
        if (own)
          c.SetClipRect(*own);
        const TRect clipBefore = c.ClipRect();
        PaintGuideLines(c, kW, kH, style, 100, 1000, 2000, &area);
        EXPECT_EQ(c.HasClipRect(), own.has_value());
        EXPECT_EQ(c.ClipRect(), clipBefore);
        const QImage got = part.image();
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            const TPoint p{x, y};
            const bool drawn = PtInRect(area, p) && (!own || PtInRect(*own, p));
            ASSERT_EQ(got.pixel(x, y), drawn ? want.pixel(x, y) : qRgb(0, 0, 0))
                << "origin " << origin.X << "," << origin.Y << (own ? " own clip" : "") << " area " << area.Left
                << "," << area.Top << "-" << area.Right << "," << area.Bottom << " at " << x << "," << y;
          }
      }
  }
}

TEST(FeedbackPainters, InvertedColoursKeepTheSpecialValues)
{
  EXPECT_EQ(InvertColor(0x000000FF), 0x00FFFF00u);
  EXPECT_EQ(InvertColor(clWhite), clBlack);
  EXPECT_EQ(InvertColor(clNone), clNone);
}

// ---- the overlays on the window ----------------------------------------------------------------

class OverlayOrderMap : public TKorvane {
 public:
  std::vector<std::string> calls;
  void PaintMeasure() override { calls.push_back("measure"); }
  void PaintRegion() override { calls.push_back("region"); }
  void Napravl() override { calls.push_back("guides"); }
  void PaintFocusObject() override { calls.push_back("handles"); }
  void PaintSelectLinza() override { calls.push_back("lens"); }
};

TEST(FeedbackOverlays, TheWindowPaintDrawsTheOverlaysInTheirOrder)
{
  OverlayOrderMap map;
  map.SetBounds(0, 0, 100, 100);
  map.Paint();
  EXPECT_EQ(map.calls, (std::vector<std::string>{"measure", "region", "guides", "handles", "lens"}));
}

TEST_F(FeedbackTest, EachXorOverlayDrawnTwiceLeavesTheWindowExactlyAsBefore)
{
  Access::add(map, Filled(10, 10, 60, 60, clRed));
  Access::add(map, Filled(80, 20, 150, 90, RGB(0x12, 0x34, 0x56)));
  rebuildAndPaint();
  map.SetScale(150);
  map.Paint();
  const QImage before = window();
  map.MeasurePoints() = {{5, 5}, {60, 40}, {90, 10}};
  map.RegionPoints() = {{0, 0}, {100, 10}, {50, 60}};
  feedback().lensActive = false;
  struct Case {
    const char* name;
    TInstrument instrument;
    std::function<void()> draw;
  };
  const std::vector<Case> cases{
      {"measuring line", iMeasure, [&] { map.PaintMeasure(); }},
      {"region outline", iRegion, [&] { map.PaintRegion(); }},
      {"rectangular region", iRegionRect, [&] { map.PaintRegion(); }},
      {"crosshair on the picture", iPick,
       [&] {
         map.PricelObject(1);
         map.Paint();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Access::parts(map).instrument = c.instrument;
    c.draw();
    EXPECT_NE(window(), before) << "drawn once it shows";
    c.draw();
    EXPECT_EQ(window(), before);
  }
  // With another instrument neither line is drawn.
  Access::parts(map).instrument = iPick;
  map.PaintMeasure();
  map.PaintRegion();
  EXPECT_EQ(window(), before);
}

TEST_F(FeedbackTest, TheLensFrameMovesWithoutTrailsAndSurvivesARepaint)
{
  Access::add(map, Filled(10, 10, 60, 60, clRed));
  rebuildAndPaint();
  const QImage plain = window();
  FeedbackState& f = feedback();
  f.lensActive = true;
  f.lensFrom = {20, 20};
  f.lensTo = {80, 70};
  map.PaintSelectLinza();
  const QImage first = window();
  EXPECT_NE(first, plain);
  EXPECT_EQ(f.lensShown, (TRect{20, 20, 80, 70}));

  // Moving the corner removes the old frame: the window shows the new one only.
  f.lensTo = {120, 90};
  map.PaintSelectLinza();
  const QImage moved = window();
  f.lensDrawn = false;
  map.Paint();  // a fresh window with just the current frame (nothing to remove first)
  EXPECT_EQ(window(), moved);
  // A window paint copies the picture over the frame: the frame is drawn again, not toggled.
  map.Paint();
  EXPECT_EQ(window(), moved);
  map.PaintRectangle(TRect{0, 0, 50, 50});
  EXPECT_EQ(window(), moved);

  f.lensActive = false;
  f.lensDrawn = false;
  map.Paint();
  EXPECT_EQ(window(), plain);
}

TEST_F(FeedbackTest, GuideLinesAndTheScrollMarkerAreDrawnOnTheWindow)
{
  rebuildAndPaint();
  map.Options().SetmpGuideLines(true);
  map.SetGuidesColor(clRed);
  map.SetGuidesStepX(50);
  map.Paint();
  QImage w = window();
  // The dotted vertical line at x = 50 from the top to the bottom; none at x = 75.
  const auto redIn = [&](int x) {
    int n = 0;
    for (int y = 0; y < 100; ++y)
      n += QColor(w.pixel(x, y)) == QColor(Qt::red);
    return n;
  };
  EXPECT_GT(redIn(50), 30);
  EXPECT_EQ(redIn(75), 0);

  FeedbackState& f = feedback();
  f.middleScroll = true;
  f.middleAt = {120, 40};
  map.Paint();
  w = window();
  EXPECT_EQ(QColor(w.pixel(120, 40)), QColor(Qt::white));  // inside the marker's ring
  f.middleScroll = false;
}

TEST_F(FeedbackTest, ARepaintedRectangleGetsTheGuideLinesAFullPaintDraws)
{
  // The guides are redrawn only inside a repainted rectangle: inside it the window must come
  // out as a full paint leaves it, labels included, whichever lines and labels it meets.
  map.SetBounds(0, 0, 240, 160);
  MapBuilder().Add(Filled(10, 10, 200, 140, clYellow)).LoadInto(map);
  map.Options().SetmpGuideLines(true);
  map.SetGuidesColor(clRed);
  map.SetGuidesStepX(40);
  map.SetGuidesStepY(30);
  rebuildAndPaint();
  const QImage full = window();

  const TRect areas[] = {
      {0, 0, 240, 160},     // the whole window
      {55, 45, 95, 85},     // inside, across a line each way, away from the labels
      {60, 0, 70, 6},       // the top labels' row only
      {0, 62, 6, 70},       // the left labels' column only
      {40, 6, 75, 12},      // the bottom of the top labels
      {0, 67, 30, 74},      // the bottom of a left label
      {96, 2, 104, 9},      // the tail of the label at x = 80
      {120, 60, 121, 61},   // one pixel on a crossing
      {200, 100, 400, 300}, // partly outside the window
  };
  for (const TRect& r : areas) {
    TCanvas& c = map.Canvas();
    c.Brush.SetColor(clBlack);
    c.Brush.SetStyle(TBrushStyle::bsSolid);
    c.FillRect({0, 0, 240, 160});
    map.PaintRectangle(r);
    const QImage w = window();
    for (int y = 0; y < 160; ++y)
      for (int x = 0; x < 240; ++x) {
        const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        const QRgb want = inside ? full.pixel(x, y) : qRgb(0, 0, 0);
        ASSERT_EQ(w.pixel(x, y), want) << "area " << r.Left << "," << r.Top << "-" << r.Right << "," << r.Bottom
                                       << " at " << x << "," << y;
      }
  }
}

// ---- measuring and regions ---------------------------------------------------------------------

TEST_F(FeedbackTest, MeasureReportsTheLengthTimesMashtab)
{
  double length = -1;
  map.OnMeasure = [&](QObject* sender, double d) {
    EXPECT_EQ(sender, &map);
    length = d;
  };
  map.SetMashtab(1000);
  map.MeasurePoints() = {{0, 0}, {30, 40}, {30, 0}};
  map.Measure();
  EXPECT_DOUBLE_EQ(length, 90);
  map.SetMashtab(2000);
  map.Measure();
  EXPECT_DOUBLE_EQ(length, 180);
}

class RegionTest : public FeedbackTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override
  {
    Access::add(map, Box(5, 5, 20, 20).Kode(1));       // 0 inside the top bar
    Access::add(map, Box(40, 50, 60, 80).Kode(2));     // 1 in the notch: outside
    Access::add(map, Box(10, 40, 90, 60).Kode(3));     // 2 across the notch, corners in the arms
    Access::add(map, Box(90, 90, 120, 120).Kode(4));   // 3 across the outer border
    Access::add(map, Box(200, 200, 210, 210).Kode(5)); // 4 far away
    Access::add(map, Note(80, 50).Kode(6));            // 5 a point inside the right arm
    Access::add(map, Polygon({{75, 5}, {95, 25}, {85, 25}}).Kode(7));  // 6 inside
    Access::add(map, Box(25, 35, 35, 45).Kode(8));     // 7 its top-left in the arm, the rest out
    map.SetUseIndex(GetParam());
  }
  //! A U: a bar across the top and two arms down, the notch 30 .. 70 wide from y = 30.
  const std::vector<TQelMapPoint> u{{0, 0}, {100, 0}, {100, 100}, {70, 100}, {70, 30}, {30, 30}, {30, 100}, {0, 100}};
};

TEST_P(RegionTest, AConcaveOutlineSelectsTheObjectsWhoseExtremeCornersAreInside)
{
  EXPECT_EQ(map.GetRegionObjects(Integer(u.size()), u), 4);
  EXPECT_EQ(map.SelectedObjects(), (std::vector<Integer>{0, 2, 5, 6}));
  // The count limits the outline: the first four points make a convex quadrilateral that
  // also covers the notch.
  EXPECT_EQ(map.GetRegionObjects(4, u), 5);
  EXPECT_EQ(map.SelectedObjects(), (std::vector<Integer>{0, 1, 5, 6, 7}));
  EXPECT_EQ(map.GetRegionObjects(0, u), 0);
  EXPECT_TRUE(map.SelectedObjects().empty());
}

TEST_P(RegionTest, RegionAndAfterRegionReportTheSelection)
{
  std::vector<Integer> reported{-1};
  int afterCalls = 0;
  map.OnRegion = [&](QObject*, std::span<const Integer> s) { reported.assign(s.begin(), s.end()); };
  map.RegionPoints() = u;
  map.Region();
  EXPECT_EQ(reported, (std::vector<Integer>{0, 2, 5, 6}));
  // A region that holds no object reports an empty array.
  map.RegionPoints() = {{300, 300}, {400, 300}, {400, 400}};
  map.Region();
  EXPECT_TRUE(reported.empty());

  map.RegionPoints() = u;
  map.SelectedObjects().clear();
  map.AfterRegion();  // without a handler nothing is computed
  EXPECT_TRUE(map.SelectedObjects().empty());
  map.OnAfterRegion = [&](QObject*, std::span<const Integer> s) {
    ++afterCalls;
    reported.assign(s.begin(), s.end());
  };
  map.AfterRegion();
  EXPECT_EQ(afterCalls, 1);
  EXPECT_EQ(reported, (std::vector<Integer>{0, 2, 5, 6}));
}

TEST_P(RegionTest, ARectangleExactlyAroundABoxSelectsItAndOneCornerShortDoesNot)
{
  const std::vector<TQelMapPoint> exact{{200, 200}, {210, 200}, {210, 210}, {200, 210}};
  EXPECT_EQ(map.GetRegionObjects(4, exact), 1);
  EXPECT_EQ(map.SelectedObjects(), (std::vector<Integer>{4}));
  const std::vector<TQelMapPoint> short1{{200, 200}, {209, 200}, {209, 210}, {200, 210}};
  EXPECT_EQ(map.GetRegionObjects(4, short1), 0);
}

INSTANTIATE_TEST_SUITE_P(IndexOnAndOff, RegionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "indexed" : "scanned"; });

// ---- locating and showing objects ---------------------------------------------------------------

TEST_F(FeedbackTest, LocateTakesTheTopmostObjectThatTheFilterLetsThrough)
{
  Access::add(map, Box(0, 0, 50, 50).Kode(1).Typ(2));
  Access::add(map, Box(20, 20, 70, 70).Kode(2).Typ(3));  // drawn over the first
  Access::add(map, Box(100, 0, 120, 20).Kode(3).Typ(2).Plane(5));
  Access::add(map, Box(105, 5, 125, 25).Kode(4).Typ(3));  // later in the list, lower plane
  std::vector<bool> located;
  map.OnAfterLocate = [&](QObject*, bool v) { located.push_back(v); };

  EXPECT_EQ(map.LocateObject(30, 30), 1);
  EXPECT_TRUE(map.TekObjectActive());
  EXPECT_EQ(map.TekObject().Kode, 2);
  EXPECT_EQ(map.LocateObject(110, 10), 2);  // the higher plane is on top

  // The top object's category filtered out: the one below is taken.
  map.ClearFilter(true);
  map.SetFilterMassiv(3, false);
  map.SetFilter(true);
  EXPECT_EQ(map.LocateObject(30, 30), 0);
  // The handler hides the one below too: nothing.
  map.SetFilterMassiv(3, true);
  map.OnFilteredObject = [](const TQELMapObjectMem& o, bool& visible) { visible = o.Kode != 2 && o.Kode != 1; };
  EXPECT_EQ(map.LocateObject(30, 30), -1);
  EXPECT_FALSE(map.TekObjectActive());
  map.OnFilteredObject = nullptr;

  EXPECT_EQ(map.LocateObject(500, 500), -1);
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_EQ(located, (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(FeedbackTest, ViewObjectFitsLargeObjectsAndCentresPointObjectsWithoutDividingByZero)
{
  Access::add(map, Box(1000, 1000, 2000, 1500).Kode(1));  // 1000 x 500 in a 200 x 100 window
  Access::add(map, Note(300, 400).Kode(2));
  Access::add(map, Marks({{700, 800}}).Kode(3));          // one vertex
  Access::add(map, Line({{0, 50}, {400, 50}}).Kode(4));     // no height
  map.SetScaleFind(800);
  struct Case {
    const char* name;
    std::vector<Integer> indexes;
    Integer scale;
    Integer expectedScale;
    TQelMapPoint centre;
  };
  const std::vector<Case> cases{
      {"large object fills the window", {0}, -1, 20, {1500, 1250}},
      {"large object at a given scale", {0}, 250, 250, {1500, 1250}},
      {"one note: ScaleFind", {1}, -1, 800, {300, 400}},
      {"one pixel object: ScaleFind", {2}, -1, 800, {700, 800}},
      {"a line without height: fitted by its width", {3}, -1, 50, {200, 50}},
      {"note and pixel object together", {1, 2}, -1, 25, {500, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.SetScale(100);
    map.ViewObject(c.indexes, c.scale);
    EXPECT_EQ(map.Scale(), c.expectedScale);
    const TQelMapPoint centre = map.CenterEkran();
    EXPECT_NEAR(centre.X, c.centre.X, 100.0 / c.expectedScale + 0.5);
    EXPECT_NEAR(centre.Y, c.centre.Y, 100.0 / c.expectedScale + 0.5);
    EXPECT_TRUE(std::isfinite(map.XWind()) && std::isfinite(map.YWind()));
  }
  // Nothing to show: the view stays.
  map.SetScale(100);
  const Single x = map.XWind();
  map.ViewObject({}, -1);
  map.ViewObject({9}, -1);
  EXPECT_EQ(map.Scale(), 100);
  EXPECT_EQ(map.XWind(), x);
}

// ---- blinking -------------------------------------------------------------------------------------

TEST_F(FeedbackTest, BlinkingAlternatesInvertedAndOwnColoursOnTheTimer)
{
  Access::add(map, Filled(10, 10, 60, 60, 0x000000FF));
  Access::add(map, Filled(100, 10, 150, 60, clBlue));
  rebuildAndPaint();
  TTimer& timer = Access::parts(map).blinkTimer;
  EXPECT_EQ(timer.Interval(), 750U);
  EXPECT_TRUE(timer.Enabled());

  std::vector<TColor> pens;
  map.OnBlinkObject = [&](const TQELMapObjectMem&, TQELMapPen& pen, TQELMapBrush&) { pens.push_back(pen.Color); };
  map.BlinkObject({0});
  timer.Timer();
  EXPECT_EQ(picture(30, 30), 0x00FFFF00u);  // inverted red
  EXPECT_EQ(picture(120, 30), clBlue);       // not listed
  EXPECT_EQ(pens, (std::vector<TColor>{0x00FFFF00}));
  timer.Timer();
  EXPECT_EQ(picture(30, 30), 0x000000FFu);
  EXPECT_EQ(pens.size(), 1U);  // the handler is asked in the inverted phase only

  // The host chooses the colours.
  map.OnBlinkObject = [](const TQELMapObjectMem&, TQELMapPen&, TQELMapBrush& brush) { brush.Color = clYellow; };
  timer.Timer();
  EXPECT_EQ(picture(30, 30), clYellow);
  EXPECT_EQ(map.Objects()[0].Brush.Color, 0x000000FFu);  // the stored object never changes

  // An empty list stops like BlinkOff: the next tick draws nothing.
  map.BlinkObject({});
  timer.Timer();
  EXPECT_EQ(picture(30, 30), clYellow);
  map.BlinkObject({0, 7});  // a position the list does not have is passed over
  timer.Timer();
  EXPECT_EQ(picture(30, 30), 0x000000FFu);
  map.BlinkOff();
  EXPECT_TRUE(map.BlinkList().empty());

  // A map without objects ends the blinking.
  map.BlinkObject({0});
  map.MapClear();
  timer.Timer();
  EXPECT_TRUE(map.BlinkList().empty());
}

}  // namespace
}  // namespace korvane
