// Parallel bands with long wide lines and outlines of many vertices, which each band strokes
// only in the runs of segments near its rows: the picture is the one-thread rebuild's.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <QImage>

#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/maprenderer.h"
#include "view/mapview.h"
#include "view/paintbands.h"
#include "support/map_builder.h"
#include "support/golden.h"
#include "support/plain_hosts.h"
#include "band_render.h"

namespace korvane {
namespace {

using namespace korvane::testing;

//! Up and down between y0 and y1 from x0 to x1, a vertex every step.
Vertices zigZag(Single x0, Single x1, Single step, Single y0, Single y1)
{
  Vertices v;
  bool up = false;
  for (Single x = x0; x <= x1; x += step, up = !up)
    v.push_back({x, up ? y1 : y0});
  return v;
}

//! A winding ring about (cx, cy) of n vertices.
Vertices ring(Single cx, Single cy, Single r, int n)
{
  Vertices v;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    const double rr = r * (1 + 0.3 * std::sin(7 * a));
    v.push_back({Single(cx + rr * std::cos(a)), Single(cy + rr * std::sin(a))});
  }
  return v;
}

TQELMapPen widePen(TColor color, Integer width, Integer flags)
{
  TQELMapPen pen;
  pen.Color = color;
  pen.Width = width;
  pen.Flags = flags;
  return pen;
}

struct Scene {
  Scene()
  {
    objects.AddObjectMem(Filled(-5000, -5000, 5000, 5000, clWhite).Plane(-10));
    // Round and square ends, crossing every band many times and running far outside.
    objects.AddObjectMem(Line(zigZag(-4000, 4000, 60, -900, 900)).Pen(widePen(clNavy, 5, 0)));
    objects.AddObjectMem(Line(zigZag(-3000, 3500, 35, -150, 170)).Pen(widePen(clMaroon, 9, 1)).Plane(1));
    objects.AddObjectMem(Line(zigZag(-300, 300, 7, -4000, 4000)).Pen(widePen(clTeal, 2, 0)).Plane(2));
    // Filled and hollow outlines of many vertices, larger than the window.
    objects.AddObjectMem(Polygon(ring(0, 0, 700, 400)).Fill(clLime).Pen(widePen(clGreen, 7, 0)).Plane(-2));
    TQELMapBrush hollow;
    hollow.Style = Byte(TBrushStyle::bsClear);
    objects.AddObjectMem(Polygon(ring(150, -100, 2500, 900)).Brush(hollow).Pen(widePen(clPurple, 12, 1)).Plane(3));
    objects.AddObjectMem(Polygon(zigZag(-2500, 2500, 45, -400, 600)).Fill(clYellow).Pen(widePen(clOlive, 4, 0)).Plane(-1));
    index.SetActive(true);
    view.setClientSize(640, 480);
    settings.paint.ClientWidth = 640;
    settings.paint.ClientHeight = 480;
  }

  QImage render(int threads) { return RenderBanded(renderer, view, lists, settings, threads); }

  TQelMapList objects;
  TQelMapIndex index{objects};
  RedIconHosts hosts;
  MapRenderer renderer{objects, index, hosts, hosts};
  MapView view;
  DrawLists lists;
  RenderSettings settings;
};

TEST(PaintBandsStrokesTest, LongWideOutlinesKeepTheirPixelsInBands)
{
  Scene s;
  // From the whole scene down to a window onto a few segments.
  for (const Single half : {4000.0f, 1200.0f, 300.0f, 90.0f}) {
    SCOPED_TRACE(half);
    ASSERT_TRUE(s.view.view(120 - half, -80 - half * 0.75f, 120 + half, -80 + half * 0.75f));
    const QImage one = s.render(1);
    QImage black(one.size(), one.format());
    black.fill(Qt::black);
    ASSERT_GT(DifferingPixels(one, black), 1000);  // the scene reaches the window
    for (const int threads : {2, 3, 5, 8}) {
      const QImage banded = s.render(threads);
      ASSERT_GT(s.renderer.lastBands(), 1);
      EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace korvane
