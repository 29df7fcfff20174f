// Measuring, region, lens, guide and find feedback: the painters and the computations.
#include "edit/overlays/feedback.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/mapindex.h"
#include "view/hittest.h"
#include "view/mapview.h"

namespace korvane {

namespace {

void xorPen(TCanvas& c, Integer width, TPenStyle style)
{
  c.Pen.SetColor(clWhite);
  c.Pen.SetWidth(width);
  c.Pen.SetStyle(style);
  c.Pen.SetMode(TPenMode::pmXor);
}

void clearBrush(TCanvas& c)
{
  c.Brush.SetColor(clNone);
  c.Brush.SetStyle(TBrushStyle::bsClear);
}

}  // namespace

// ---- painters ----------------------------------------------------------------------------------

void PaintMeasureLine(TCanvas& Canvas, std::span<const TPoint> Points)
{
  if (Points.size() < 2)
    return;
  xorPen(Canvas, 3, TPenStyle::psSolid);
  Canvas.Polyline(Points);
}

void PaintRegionOutline(TCanvas& Canvas, std::span<const TPoint> Points, Integer Width)
{
  if (Points.size() < 2)
    return;
  xorPen(Canvas, Width, TPenStyle::psSolid);
  clearBrush(Canvas);
  Canvas.Polygon(Points);
}

void PaintLensFrame(TCanvas& Canvas, const TRect& Frame, Integer Width)
{
  xorPen(Canvas, Width, TPenStyle::psDot);
  clearBrush(Canvas);
  Canvas.Rectangle(Frame);
}

QString GuideLabel(double Value) { return QLocale::system().toString(Value, 'f', 2); }

void PaintGuideLines(TCanvas& Canvas, Integer Width, Integer Height, const GuideStyle& Style, Integer Scale,
                     Single XWind, Single YWind, const TRect* Area)
{
  // Within an area, everything is drawn as a full draw would draw it, clipped to the area:
  // skipping what cannot meet it keeps the pixels and saves most of the work. Clips are in
  // device pixels; the lines are drawn, and tested against the area, in logical ones.
  const TPoint origin = Canvas.WindowOrg();
  const auto shifted = [](const TRect& r, Integer dx, Integer dy) {
    return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  };
  const bool hadClip = Canvas.HasClipRect();
  const TRect oldClip = hadClip ? shifted(Canvas.ClipRect(), -origin.X, -origin.Y) : TRect{};
  TRect area;  // logical
  if (Area) {
    TRect clip = *Area;
    if ((hadClip && !IntersectRect(clip, *Area, oldClip)) || IsRectEmpty(clip))
      return;
    Canvas.SetClipRect(clip);
    area = shifted(*Area, origin.X, origin.Y);
  }
  const auto columnMeets = [&](Integer x0, Integer x1) { return !Area || (x1 >= area.Left - 1 && x0 <= area.Right); };
  const auto rowMeets = [&](Integer y0, Integer y1) { return !Area || (y1 >= area.Top - 1 && y0 <= area.Bottom); };

  Canvas.Pen.SetColor(Style.color);
  Canvas.Pen.SetWidth(1);
  Canvas.Pen.SetStyle(TPenStyle::psDot);
  Canvas.Pen.SetMode(TPenMode::pmCopy);
  clearBrush(Canvas);
  const Integer sx = Style.stepX;
  const Integer sy = Style.stepY;
  if (sx > 0)
    for (Integer i = 0; i <= Width / sx; ++i) {
      if (!columnMeets(i * sx, i * sx))
        continue;
      Canvas.MoveTo(i * sx, 0);
      Canvas.LineTo(i * sx, Height);
    }
  if (sy > 0)
    for (Integer r = 1; r <= Height / sy; ++r) {
      if (!rowMeets(r * sy, r * sy))
        continue;
      Canvas.MoveTo(0, r * sy);
      Canvas.LineTo(Width, r * sy);
    }

  Canvas.Font.SetName(Style.fontName);
  Canvas.Font.SetSize(7);
  Canvas.Font.SetColor(Style.color);
  // A label's reach: its line's height, and at most two digit widths a character (digits
  // are the widest characters a coordinate holds), with a pixel of smoothing around.
  Integer lineHeight = 0, digitWidth = 0;
  if (Area) {
    const TSize digit = Canvas.TextExtent("0");
    lineHeight = digit.cy + 2;
    digitWidth = 2 * digit.cx + 1;
  }
  const double perPixel = 100.0 / double(std::max(Scale, Integer(1)));
  if (sx > 20 && rowMeets(0, 1 + lineHeight))
    for (Integer i = 0; i <= Width / sx; ++i) {
      if (Area && i * sx + 1 > area.Right)
        break;  // this label and every one after it start right of the area
      const QString label = GuideLabel(double(i) * sx * perPixel + XWind);
      if (columnMeets(i * sx + 1, i * sx + 3 + Integer(label.size()) * digitWidth))
        Canvas.TextOut(i * sx + 2, 1, label);
    }
  if (sy > 20)
    for (Integer r = 1; r <= Height / sy; ++r) {
      if (!rowMeets(r * sy + 1, r * sy + 3 + lineHeight))
        continue;
      const QString label = GuideLabel(double(r) * sy * perPixel + YWind);
      if (columnMeets(1, 3 + Integer(label.size()) * digitWidth))
        Canvas.TextOut(2, r * sy + 2, label);
    }

  if (Area) {
    if (hadClip)
      Canvas.SetClipRect(oldClip);
    else
      Canvas.ClearClipRect();
  }
}

void PaintScrollMarker(TCanvas& Canvas, const TBitmap& Marker, TPoint At)
{
  Canvas.Draw(At.X - Marker.Width() / 2, At.Y - Marker.Height() / 2, Marker);
}

TBitmap MakeScrollMarker()
{
  // 27 x 27: a ring of radius 4 about (13, 13) and an arrowhead 5 pixels beyond it in each
  // direction, black outlines over white, on magenta (the transparent colour).
  constexpr Integer n = 27, c = 13;
  TBitmap b;
  b.SetSize(n, n);
  TCanvas& k = b.Canvas();
  k.Brush.SetColor(clFuchsia);
  k.Brush.SetStyle(TBrushStyle::bsSolid);
  k.FillRect({0, 0, n, n});
  k.Pen.SetColor(clBlack);
  k.Pen.SetWidth(1);
  k.Brush.SetColor(clWhite);
  k.Ellipse(c - 4, c - 4, c + 5, c + 5);
  k.Polygon({{c, 0}, {c + 5, 6}, {c - 5, 6}});            // up
  k.Polygon({{c, n - 1}, {c + 5, n - 7}, {c - 5, n - 7}});  // down
  k.Polygon({{0, c}, {6, c - 5}, {6, c + 5}});            // left
  k.Polygon({{n - 1, c}, {n - 7, c - 5}, {n - 7, c + 5}});  // right
  b.SetTransparentColor(clFuchsia);
  b.SetTransparent(true);
  return b;
}

void PaintCrosshair(TCanvas& Canvas, TPoint Centre, Integer Width, Integer Height)
{
  xorPen(Canvas, 1, TPenStyle::psDot);
  Canvas.Brush.SetColor(clBlack);
  Canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  Canvas.MoveTo(Centre.X, 0);
  Canvas.LineTo(Centre.X, Height);
  Canvas.MoveTo(0, Centre.Y);
  Canvas.LineTo(Width, Centre.Y);
}

// ---- region selection ----------------------------------------------------------------------

namespace {

//! The point lies on one of the outline's edges (the closing edge included).
bool onOutline(double x, double y, std::span<const TQelMapPoint> outline)
{
  const std::size_t n = outline.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TQelMapPoint a = outline[i];
    const TQelMapPoint b = outline[(i + 1) % n];
    if (x < std::min(a.X, b.X) || x > std::max(a.X, b.X) || y < std::min(a.Y, b.Y) || y > std::max(a.Y, b.Y))
      continue;
    const double cross = (double(b.X) - a.X) * (y - a.Y) - (double(b.Y) - a.Y) * (x - a.X);
    const double length = std::fabs(double(b.X) - a.X) + std::fabs(double(b.Y) - a.Y);
    if (std::fabs(cross) <= 1e-6 * std::max(length * length, 1.0))
      return true;
  }
  return false;
}

//! Inside the region: within the outline (even-odd) or on its border, so that an outline
//! drawn exactly around a box holds it.
bool inRegion(Single x, Single y, std::span<const TQelMapPoint> outline)
{
  return InObject(x, y, outline) || onOutline(x, y, outline);
}

}  // namespace

std::vector<Integer> RegionObjects(const TQelMapList& Objects, const TQelMapIndex* Index,
                                   std::span<const TQelMapPoint> Outline)
{
  std::vector<Integer> out;
  if (Outline.size() < 3)
    return out;
  const auto inside = [&](Integer i) {
    const TQELMapObject& o = Objects[i];
    const Single minX = std::min({o.X, o.X1, o.X2, o.X3});
    const Single maxX = std::max({o.X, o.X1, o.X2, o.X3});
    const Single minY = std::min({o.Y, o.Y1, o.Y2, o.Y3});
    const Single maxY = std::max({o.Y, o.Y1, o.Y2, o.Y3});
    return inRegion(minX, minY, Outline) && inRegion(maxX, maxY, Outline);
  };
  if (Index && Index->Active()) {
    Single x1 = Outline[0].X, x2 = x1, y1 = Outline[0].Y, y2 = y1;
    for (const TQelMapPoint& p : Outline) {
      x1 = std::min(x1, p.X);
      x2 = std::max(x2, p.X);
      y1 = std::min(y1, p.Y);
      y2 = std::max(y2, p.Y);
    }
    std::vector<Integer> candidates;
    Index->Candidates(x1, y1, x2, y2, candidates);
    for (Integer i : candidates)
      if (i >= 0 && i < Objects.Count() && inside(i))
        out.push_back(i);
    return out;
  }
  for (Integer i = 0; i < Objects.Count(); ++i)
    if (inside(i))
      out.push_back(i);
  return out;
}

// ---- blinking ---------------------------------------------------------------------------------

TColor InvertColor(TColor Color)
{
  if ((Color & 0xFF000000u) != 0)
    return Color;
  return Color ^ 0x00FFFFFFu;
}

// ---- bringing objects into view ----------------------------------------------------------

std::optional<ViewFit> FitObjects(const TQelMapList& Objects, std::span<const Integer> Indexes, const MapView& View,
                                  Integer AScale, Integer ScaleFind)
{
  bool any = false;
  Single minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (Integer i : Indexes) {
    if (i < 0 || i >= Objects.Count())
      continue;
    const TQELMapObject& o = Objects[i];
    if (!std::isfinite(o.X) || !std::isfinite(o.Y) || !std::isfinite(o.X2) || !std::isfinite(o.Y2))
      continue;
    if (!any) {
      minX = o.X, minY = o.Y, maxX = o.X2, maxY = o.Y2;
      any = true;
      continue;
    }
    minX = std::min(minX, o.X);
    minY = std::min(minY, o.Y);
    maxX = std::max(maxX, o.X2);
    maxY = std::max(maxY, o.Y2);
  }
  if (!any)
    return std::nullopt;
  const double w = std::fabs(double(minX) - double(maxX));
  const double h = std::fabs(double(minY) - double(maxY));
  const Integer cw = View.clientWidth();
  const Integer ch = View.clientHeight();
  const Integer scale = std::max(View.scale(), Integer(1));

  ViewFit fit;
  fit.xWind = Single(minX + w / 2 - double(cw * 100 / scale) / 2);
  fit.yWind = Single(minY + h / 2 - double(ch * 100 / scale) / 2);
  if (AScale >= 0) {
    fit.scale = AScale;
    return fit;
  }
  // The scale at which an axis fills the window; none for an axis without extent.
  const auto fitting = [](double extent, Integer client) -> std::optional<Integer> {
    if (extent <= 0 || client <= 0)
      return std::nullopt;
    const double s = 100.0 / (extent / double(client));
    return Trunc(std::min(s, double(std::numeric_limits<Integer>::max())));
  };
  Integer s = ScaleFind;
  if (const auto sx = fitting(w, cw))
    s = std::min(s, *sx);
  if (const auto sy = fitting(h, ch))
    s = std::min(s, *sy);
  fit.scale = s;
  return fit;
}

}  // namespace korvane
