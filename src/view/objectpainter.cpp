// ObjectPainter: the pen every object starts from, the dispatch on Tag, groups, the events,
// the geometric pen, and the small helpers (optimal label colour, house-number room).
#include "view/objectpainter.h"

#include <algorithm>
#include <cmath>

#include "model/maplist.h"
#include "platform/bitmap.h"
#include "view/hittest.h"
#include "view/objectpainter_p.h"

namespace korvane {

namespace {

// Pixel widths beyond this are clamped before rounding: a width read from a file must not
// overflow the integer conversion, and no device draws wider lines.
constexpr double kMaxPenPixels = 1 << 20;

[[nodiscard]] TPenStyle PenStyleOf(Byte stored)
{
  return stored <= Byte(TPenStyle::psInsideFrame) ? TPenStyle(stored) : TPenStyle::psSolid;
}

// Step 3 of PaintObject: line widths are map units and grow with the zoom and the device
// factor; a width below 1 map unit draws the thinnest line at every zoom.
void SetObjectPen(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  TPen& pen = ctx.canvas.Pen;
  const Integer width = ObjectPenPixels(Obj, ctx.view);
  // The width is written for every object: that also turns the previous object's geometric
  // pen back into a plain one. Colour, style and mode change only when they differ (the
  // setters compare).
  pen.SetWidth(width);
  pen.SetColor(Obj.Pen.Color);
  pen.SetStyle(PenStyleOf(Obj.Pen.Style));
  pen.SetMode(TPenMode::pmCopy);
}

// A group member is drawn when its box may be visible and, unless it is a note, when it is
// larger than ObjectView pixels in one direction at the zoom (the device factor is not
// applied: a printed group leaves out what the screen leaves out).
[[nodiscard]] bool MemberDrawn(const PaintContext& ctx, const TQelMapList& members, Integer i)
{
  if (!TestObject(ctx.view, members, i))
    return false;
  const TQELMapObjectMem& m = members[i];
  return m.Tag == okZametka || LargerThanPixels(ctx.view, m, ctx.settings.ObjectView);
}

void PaintOne(const PaintContext& ctx, const TQELMapObjectMem& Obj);

void PaintGroup(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  bool& painting = ctx.paintingGroup();
  painting = true;
  if (Obj.Members) {
    const TQelMapList& members = *Obj.Members;
    for (Integer i = 0; i < members.Count(); ++i)
      if (MemberDrawn(ctx, members, i))
        PaintOne(ctx, members[i]);
  }
  // A nested group clears the flag as well, so the members after it start a fresh label.
  painting = false;
}

void PaintOne(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  if (!ctx.paintingGroup())
    ctx.numberDomText().clear();

  if (Obj.Tag == okGroup) {
    PaintGroup(ctx, Obj);
    return;  // a group has no label of its own
  }

  ctx.paintedObject() = &Obj;
  SetObjectPen(ctx, Obj);

  AfterKind next = AfterKind::Label;
  switch (Obj.Tag) {
    case okPolygon: next = PaintPolygon(ctx, Obj); break;
    case okLine: next = PaintLine(ctx, Obj); break;
    case okPixel: next = PaintPixel(ctx, Obj); break;
    case okText: next = PaintText(ctx, Obj); break;
    case okBezier: next = PaintBezier(ctx, Obj); break;
    case okEllipse: next = PaintEllipse(ctx, Obj); break;
    case okZametka: next = PaintZametka(ctx, Obj); break;
    default: break;  // bitmaps and unknown kinds draw nothing but their label
  }
  if (next == AfterKind::Label)
    PaintNumberDom(ctx, Obj);
}

}  // namespace

ObjectPainter::ObjectPainter(PaintHost& host, Integer PointCapacity) : host_(host)
{
  points_.reserve(std::size_t(std::max<Integer>(PointCapacity, 0)));
}

Integer ObjectPenPixels(const TQELMapObjectMem& Obj, const MapView& View)
{
  if (Obj.Pen.Width < 1)
    return 1;
  const double pixels = double(Obj.Pen.Width) * double(View.scaleKoef()) * double(View.paintKoef());
  return Round(std::min(pixels, kMaxPenPixels));
}

void ObjectPainter::PaintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas, const MapView& View,
                                const PaintSettings& Settings)
{
  const PaintContext ctx{*this, Canvas, View, Settings};
  PaintOne(ctx, Obj);
}

void ObjectPainter::PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush)
{
  if (host_.PaintObjectAssigned())
    host_.PaintObjectEvent(Obj, Pen, Brush);
}

// ---- canvas state -------------------------------------------------------------------------

void SetCanvasBrush(TCanvas& Canvas, TColor Color, TBrushStyle Style)
{
  // The setters compare with what the brush holds (a pattern bitmap counts as different).
  Canvas.Brush.SetColor(Color);
  Canvas.Brush.SetStyle(Style);
}

void SetCanvasBrush(TCanvas& Canvas, TColor Color, Byte Style)
{
  const TBrushStyle style =
      Style <= Byte(TBrushStyle::bsDiagCross) ? TBrushStyle(Style) : TBrushStyle::bsSolid;
  SetCanvasBrush(Canvas, Color, style);
}

void SetObjectBrush(const PaintContext& ctx, const TQELMapObjectMem& Obj, bool contourRule)
{
  if (contourRule && ctx.contourOnly())
    SetCanvasBrush(ctx.canvas, Obj.Brush.Color, TBrushStyle::bsClear);
  else
    SetCanvasBrush(ctx.canvas, Obj.Brush.Color, Obj.Brush.Style);
}

void SetGeometricPen(TCanvas& Canvas, Integer Flags)
{
  // Made after OnPaintObject from the canvas pen as the handler left it. Flags -1 (a
  // patterned line's value, reaching here for polygons, curves and ellipses) and any other
  // value get round ends, the system's default end style.
  Canvas.Pen.SetGeometric(Flags == 1 ? TPenCap::Square : TPenCap::Round);
}

// ---- helpers ------------------------------------------------------------------------------

TColor GetOptimalColor(TColor Color)
{
  const int strongest = std::max({GetRValue(Color), GetGValue(Color), GetBValue(Color)});
  return strongest >= 175 ? TColor(0) : TColor(0xFFFFFF);
}

Integer GetSizeNumberDom(TCanvas& /*Canvas*/, Single /*X*/, Single /*Y*/, const AnsiString& /*Text*/)
{
  return 0;
}

}  // namespace korvane
