// Wide strokes in runs: a wide solid pen on an image strokes only the runs of segments that
// come near the visible area. Each case draws the same outline twice, with runs and with the
// whole outline stroked, and the two pictures must agree in every pixel.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "support/golden.h"

namespace korvane {
namespace {

using korvane::testing::DifferingPixels;

constexpr int kWidth = 240;
constexpr int kHeight = 180;

enum class Shape { Polyline, Polygon, Lines };

struct Pen {
  const char* name;
  bool geometric;
  TPenCap cap;
  TPenJoin join;
  TPenStyle style;
};

// The plain wide pen (round, as the system draws wider pens) and the geometric ones.
const Pen kPens[] = {
    {"plain", false, TPenCap::Round, TPenJoin::Round, TPenStyle::psSolid},
    {"round", true, TPenCap::Round, TPenJoin::Round, TPenStyle::psSolid},
    {"square", true, TPenCap::Square, TPenJoin::Round, TPenStyle::psSolid},
    {"flat-miter", true, TPenCap::Flat, TPenJoin::Miter, TPenStyle::psSolid},
    {"square-bevel", true, TPenCap::Square, TPenJoin::Bevel, TPenStyle::psSolid},
    {"dashed", true, TPenCap::Round, TPenJoin::Round, TPenStyle::psDash},
};

struct Clip {
  const char* name;
  bool set;
  TRect rect;
};

const Clip kClips[] = {
    {"device", false, {}},
    {"band", true, {0, 60, kWidth, 100}},
    {"thin band", true, {0, 89, kWidth, 91}},
    {"window", true, {50, 40, 190, 140}},
    {"empty", true, {0, 70, kWidth, 70}},
};

struct Brush {
  const char* name;
  TBrushStyle style;
};

const Brush kBrushes[] = {{"clear", TBrushStyle::bsClear}, {"solid", TBrushStyle::bsSolid}, {"hatch", TBrushStyle::bsDiagCross}};

//! A picture and its canvas, kept from drawing to drawing (making them is most of the work).
struct Surface {
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  explicit Surface(bool runs) { dynamic_cast<QtRasterEngine&>(canvas->engine()).setStrokeRuns(runs); }
};

//! The picture of one drawing, with runs on or off.
const QImage& draw(const std::vector<TPoint>& pts, Shape shape, const Pen& pen, int width, const Clip& clip,
                   const Brush& brush, bool runs, TPoint origin = {0, 0})
{
  static Surface withRuns(true);
  static Surface without(false);
  Surface& s = runs ? withRuns : without;
  s.image.fill(Qt::white);
  TCanvas& canvas = *s.canvas;
  canvas.SetWindowOrg(origin.X, origin.Y);
  if (clip.set)
    canvas.SetClipRect(clip.rect);
  else
    canvas.ClearClipRect();
  canvas.Brush.SetColor(TColor(0x3080F0));
  canvas.Brush.SetStyle(brush.style);
  canvas.Pen.SetColor(TColor(0x104020));
  canvas.Pen.SetStyle(pen.style);
  canvas.Pen.SetWidth(width);  // a plain pen, until made geometric
  if (pen.geometric)
    canvas.Pen.SetGeometric(pen.cap, pen.join);
  switch (shape) {
    case Shape::Polyline: canvas.Polyline(pts); break;
    case Shape::Polygon: canvas.Polygon(pts); break;
    case Shape::Lines:
      for (std::size_t i = 1; i < pts.size(); ++i) {
        canvas.MoveTo(pts[i - 1].X, pts[i - 1].Y);
        canvas.LineTo(pts[i].X, pts[i].Y);
      }
      break;
  }
  canvas.Flush();
  return s.image;
}

struct Outline {
  std::string name;
  std::vector<TPoint> points;
};

//! Up and down across the picture from far left to far right.
std::vector<TPoint> zigZag(int left, int right, int step, int low, int high)
{
  std::vector<TPoint> p;
  bool up = false;
  for (int x = left; x <= right; x += step, up = !up)
    p.push_back({x, up ? high : low});
  return p;
}

//! A star about (cx, cy): points alternate between the two radii.
std::vector<TPoint> star(int cx, int cy, int outer, int inner, int points)
{
  std::vector<TPoint> p;
  for (int i = 0; i < 2 * points; ++i) {
    const double a = 3.14159265358979 * i / points;
    const int r = i % 2 ? inner : outer;
    p.push_back({cx + int(std::lround(r * std::cos(a))), cy + int(std::lround(r * std::sin(a)))});
  }
  return p;
}

std::vector<Outline> outlines(int penWidth)
{
  std::vector<Outline> o;
  o.push_back({"long zig-zag", zigZag(-200, 440, 16, -150, 330)});
  o.push_back({"zig-zag about the band edges", zigZag(-40, 280, 12, 55, 105)});
  // Joints just inside and just outside the reach of a wide pen from the band's edges.
  const int reach = 2 * penWidth + 2;
  o.push_back({"joints at the reach", {{-30, 60 - reach}, {20, 60 - reach - 1}, {60, 100 + reach}, {100, 100 + reach + 1},
                                       {140, 60 - reach + 1}, {180, 100 + reach - 1}, {270, 60 - reach}}});
  // Sharp joints just above the band, outside its rows: their miters reach into it.
  const int near = std::max(2, penWidth * 6 / 10);
  o.push_back({"comb over the band", zigZag(-40, 280, 10, 60 - near, 60 - 3 * penWidth - 10)});
  o.push_back({"joints on the band's edges", {{-10, 60}, {40, 100}, {80, 59}, {120, 101}, {160, 60}, {200, 99}, {250, 61}}});
  o.push_back({"vertices far outside",
               {{-15000, 90}, {120, -15000}, {16000, 16000}, {120, 95}, {-3000, 80}, {5000, -7000}, {130, 70}}});
  o.push_back({"at the device limit",
               {{-16000, -16000}, {16000, -15999}, {16000, 16000}, {-16000, 16000}, {-15999, 80}, {16000, 81}}});
  o.push_back({"beyond the device limit", {{-1000000, 90}, {1000000, 60}, {120, 2000000}, {110, -3000000}, {-900000, 95}}});
  o.push_back({"star", star(120, 90, 300, 40, 20)});
  // A ring whose first vertex lies in the band, at a sharp corner, with segments far above.
  o.push_back({"ring from the band", {{120, 80}, {400, -300}, {300, -400}, {0, -420}, {-200, -380}, {-300, -290}}});
  o.push_back({"doubling back", {{-50, 80}, {300, 80}, {-60, 82}, {290, 75}, {120, 300}, {120, -300}}});
  o.push_back({"repeated vertices", {{-90, -90}, {-90, -90}, {30, 80}, {30, 80}, {330, 270}, {330, 270}, {-90, -90}}});
  // Random outlines reaching well beyond the picture, the same on every run.
  std::mt19937 rng(17 + penWidth);
  std::uniform_int_distribution<int> x(-400, kWidth + 400), y(-400, kHeight + 400);
  for (int r = 0; r < 3; ++r) {
    Outline out{"random " + std::to_string(r), {}};
    for (int i = 0; i < 30; ++i)
      out.points.push_back({x(rng), y(rng)});
    o.push_back(std::move(out));
  }
  return o;
}

const int kPenWidths[] = {2, 3, 5, 8, 13, 21, 40};

//! Every pen at a few widths, fewer between them, to keep the suite quick.
bool everyPen(int w) { return w == 2 || w == 8 || w == 40; }
//! The clips tried at every width; the thin and the empty one only where every pen is.
bool allWidths(const Clip& c) { return c.rect.Bottom - c.rect.Top > 2 || !c.set; }

TEST(StrokeRunsTest, PolylinesGiveThePixelsOfTheWholeStroke)
{
  for (const int w : kPenWidths)
    for (const Outline& o : outlines(w))
      for (const Pen& pen : kPens) {
        if (!everyPen(w) && pen.style != TPenStyle::psSolid)
          continue;
        for (const Clip& clip : kClips) {
          if (!everyPen(w) && !allWidths(clip))
            continue;
          const Brush& none = kBrushes[0];
          const QImage& runs = draw(o.points, Shape::Polyline, pen, w, clip, none, true);
          const QImage& whole = draw(o.points, Shape::Polyline, pen, w, clip, none, false);
          ASSERT_EQ(DifferingPixels(runs, whole), 0)
              << o.name << ", pen " << pen.name << " width " << w << ", clip " << clip.name;
        }
      }
}

TEST(StrokeRunsTest, PolygonsGiveThePixelsOfTheWholeFillAndOutline)
{
  // Pen and brush pairs: each pen with one brush, the plain pen with every brush.
  struct Pair {
    int pen;
    int brush;
  };
  const std::vector<Pair> all = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {3, 1}, {4, 2}, {5, 1}};
  const std::vector<Pair> some = {{0, 1}, {2, 0}, {3, 2}};
  for (const int w : kPenWidths)
    for (const Outline& o : outlines(w))
      for (const Pair& pair : everyPen(w) ? all : some)
        for (const Clip& clip : kClips) {
          if (!everyPen(w) && !allWidths(clip))
            continue;
          const Pen& pen = kPens[pair.pen];
          const Brush& brush = kBrushes[pair.brush];
          const QImage& runs = draw(o.points, Shape::Polygon, pen, w, clip, brush, true);
          const QImage& whole = draw(o.points, Shape::Polygon, pen, w, clip, brush, false);
          ASSERT_EQ(DifferingPixels(runs, whole), 0) << o.name << ", pen " << pen.name << " width " << w << ", clip "
                                                      << clip.name << ", brush " << brush.name;
        }
}

TEST(StrokeRunsTest, LinesGiveThePixelsOfTheWholeStroke)
{
  for (const int w : {2, 40})
    for (const Outline& o : outlines(w))
      for (const Pen& pen : kPens)
        for (const Clip& clip : kClips) {
          if (!allWidths(clip))
            continue;
          const QImage& runs = draw(o.points, Shape::Lines, pen, w, clip, kBrushes[0], true);
          const QImage& whole = draw(o.points, Shape::Lines, pen, w, clip, kBrushes[0], false);
          ASSERT_EQ(DifferingPixels(runs, whole), 0)
              << o.name << ", pen " << pen.name << " width " << w << ", clip " << clip.name;
        }
}

TEST(StrokeRunsTest, AWindowOriginMovesTheVisibleArea)
{
  // The outline's coordinates are logical: with the origin moved, other segments reach the
  // picture and the clip.
  for (const TPoint origin : {TPoint{300, -200}, TPoint{-150, 120}})
    for (const int w : {3, 16})
      for (const Clip& clip : kClips)
        for (const Outline& o : outlines(w)) {
          const QImage& runs = draw(o.points, Shape::Polygon, kPens[0], w, clip, kBrushes[1], true, origin);
          const QImage& whole = draw(o.points, Shape::Polygon, kPens[0], w, clip, kBrushes[1], false, origin);
          ASSERT_EQ(DifferingPixels(runs, whole), 0) << o.name << ", width " << w << ", clip " << clip.name;
        }
}

TEST(StrokeRunsTest, TheCasesDrawSomethingInTheClip)
{
  // The comparisons above mean something only if the outlines reach the clipped area.
  const Outline o = outlines(8).front();
  const QImage& image = draw(o.points, Shape::Polyline, kPens[0], 8, kClips[1], kBrushes[0], true);
  QImage white(kWidth, kHeight, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_GT(DifferingPixels(image, white), 500);
}

}  // namespace
}  // namespace korvane
