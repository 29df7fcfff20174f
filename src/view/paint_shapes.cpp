// Painting of the vertex kinds: polygon, line, point marks, Bezier curve and ellipse.
//
// Each converts its vertices into the painter's reused point buffer, lets the host adjust
// the canvas pen and brush (OnPaintObject) and then, for the outlined kinds, makes the
// geometric pen from whatever pen the handler left.
#include "model/mapobject.h"
#include "view/maptools.h"
#include "view/objectpainter_p.h"

namespace korvane {

AfterKind PaintPolygon(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  SetObjectBrush(ctx, Obj, true);
  const std::span<const TPoint> pts = ctx.devicePoints(Obj);
  ctx.fireEvent(Obj);
  SetGeometricPen(ctx.canvas, Obj.Pen.Flags);
  ctx.canvas.Polygon(pts);
  return AfterKind::Label;
}

AfterKind PaintLine(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  const std::span<const TPoint> pts = ctx.devicePoints(Obj);
  ctx.fireEvent(Obj);
  if (Obj.Pen.Flags != -1) {
    SetGeometricPen(ctx.canvas, Obj.Pen.Flags);
    ctx.canvas.Polyline(pts);
    return AfterKind::Label;
  }
  // A patterned line is the host's to draw, pixel by pixel; it carries no house number.
  if (ctx.host().PixelLineAssigned()) {
    for (std::size_t j = 1; j < pts.size(); ++j)
      ctx.painter.CustomLine(ctx.canvas, pts[j - 1].X, pts[j - 1].Y, pts[j].X, pts[j].Y, ctx.view, ctx.settings);
    return AfterKind::Done;
  }
  // Without a handler the pattern falls back to a plain line with the canvas pen as it is.
  ctx.canvas.Polyline(pts);
  return AfterKind::Label;
}

AfterKind PaintPixel(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  SetCanvasBrush(ctx.canvas, Obj.Brush.Color, TBrushStyle::bsSolid);
  ctx.fireEvent(Obj);
  // An empty ellipse box shows the pen's round dot: a point mark is as large as its pen.
  const Integer n = Obj.vertexCount();
  for (Integer i = 0; i < n; ++i) {
    const TQELMapPixel v = Obj.vertex(i);
    Single x = v.X;
    Single y = v.Y;
    ctx.view.toDevice(x, y);
    const Integer px = Round(x);
    const Integer py = Round(y);
    ctx.canvas.Ellipse(px, py, px, py);
  }
  return AfterKind::Label;
}

AfterKind PaintBezier(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  SetObjectBrush(ctx, Obj, true);
  const std::span<const TPoint> pts = ctx.devicePoints(Obj);
  ctx.fireEvent(Obj);
  SetGeometricPen(ctx.canvas, Obj.Pen.Flags);
  ctx.canvas.PolyBezier(pts);
  return AfterKind::Label;
}

AfterKind PaintEllipse(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  // An ellipse keeps its fill when the printer draws contours only.
  SetObjectBrush(ctx, Obj, false);
  // The detail holds the four corners of the (possibly rotated) bounding rectangle. A block
  // with fewer corners describes no ellipse and draws none; the label still follows.
  if (Obj.vertexCount() < 4)
    return AfterKind::Label;
  Integer c[8];
  for (Integer i = 0; i < 4; ++i) {
    const TQELMapPixel v = Obj.vertex(i);
    Single x = v.X;
    Single y = v.Y;
    ctx.view.toDevice(x, y);
    c[2 * i] = Round(x);
    c[2 * i + 1] = Round(y);
  }
  ctx.fireEvent(Obj);
  SetGeometricPen(ctx.canvas, Obj.Pen.Flags);
  KorvaneEllipse(ctx.canvas, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  return AfterKind::Label;
}

}  // namespace korvane
