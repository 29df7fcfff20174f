// Painting of text labels and of the house-number label that follows most kinds.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "model/mapobject.h"
#include "view/objectpainter_p.h"

namespace korvane {

namespace {

// Character heights beyond this are clamped before truncation, so a size read from a file
// cannot overflow the conversion; the canvas draws at most kMaxFontPixels anyway.
constexpr double kMaxTextPixels = 1 << 20;

// Labels of this height in pixels or less cannot be read and are skipped.
constexpr Integer kSmallestSkippedText = 6;

// True when the canvas font already is the label font, so no new font is made.
[[nodiscard]] bool FontIs(const FontData& f, Integer height, Integer angle, std::string_view face)
{
  return f.height == height && f.escapement == angle && f.orientation == angle && f.weight == FW_NORMAL &&
         f.charset == RUSSIAN_CHARSET && std::string_view(f.name) == face.substr(0, kMaxFaceName);
}

}  // namespace

Integer LabelPixels(Integer Size, const MapView& View)
{
  // Sizes are map units: the character height grows with the zoom and the device.
  const double scaled = double(Size) * double(View.scaleKoef()) * double(View.paintKoef());
  return Trunc(std::clamp(scaled, -kMaxTextPixels, kMaxTextPixels));
}

AfterKind PaintText(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  TCanvas& canvas = ctx.canvas;
  SetObjectBrush(ctx, Obj, true);
  canvas.Font.SetColor(Obj.Pen.Color);

  // A block too short to hold a label reads as an empty label at the origin, not as the
  // previous label left in the reused record.
  TQELMapText& text = ctx.text();
  text.X = text.Y = 0;
  text.Angle = 0;
  text.Font = 0;
  text.Size = 0;
  text.Text.clear();
  DetailGetText(Obj, text);

  Single x = text.X;
  Single y = text.Y;
  ctx.view.toDevice(x, y);

  const Integer pixels = LabelPixels(text.Size, ctx.view);
  if (pixels <= kSmallestSkippedText)
    return AfterKind::Label;

  const AnsiString& face = text.Font == 1 ? ctx.settings.FontSystem1 : ctx.settings.FontSystem;
  if (!FontIs(canvas.Font.data(), -pixels, text.Angle, face)) {
    TLogFont& lf = ctx.workFont();
    lf = canvas.Font.GetDescription();
    lf.Height = -pixels;
    lf.Escapement = text.Angle;
    lf.Orientation = text.Angle;
    lf.Weight = FW_NORMAL;
    lf.CharSet = RUSSIAN_CHARSET;
    lf.Quality = 0;
    lf.FaceName = face;
    canvas.Font.SetDescription(lf);
  }
  ctx.fireEvent(Obj);
  canvas.TextOut(Round(x), Round(y), text.Text);
  return AfterKind::Label;
}

bool NumberDomShown(const TQELMapObjectMem& Obj, const MapView& View, const PaintSettings& Settings)
{
  // On the screen only when asked for and zoomed in far enough; the printer asks its own
  // setting instead.
  const bool shown = Settings.Printing ? Settings.NumberDom
                                       : (double(View.scale()) > Settings.MinScaleAddress && Settings.mpNumberDom);
  return shown && Obj.Adres && Obj.AdresData;
}

void NumberDomAnchor(const TQELMapObjectMem& Obj, Single& X, Single& Y)
{
  X = Single(double(Obj.X) + std::fabs(double(Obj.X2) - Obj.X) / 2);
  Y = Single(double(Obj.Y) + std::fabs(double(Obj.Y2) - Obj.Y) / 2);
}

void PaintNumberDom(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  const PaintSettings& s = ctx.settings;
  if (!NumberDomShown(Obj, ctx.view, s))
    return;

  const TQELMapAdres& adres = *Obj.AdresData;
  AnsiString& label = ctx.numberDomText();
  label = adres.Dom;
  if (!adres.Dom1.empty()) {
    label += '/';
    label += adres.Dom1;
  }

  Single ax = 0;
  Single ay = 0;
  NumberDomAnchor(Obj, ax, ay);
  ctx.view.toDevice(ax, ay);

  TCanvas& canvas = ctx.canvas;
  canvas.Font.SetColor(GetOptimalColor(Obj.Brush.Color));
  canvas.Font.SetName(s.FontSystem);
  canvas.Font.SetSize(s.mpNumberDomSizeFont);  // points: the label keeps its size at every zoom
  SetCanvasBrush(canvas, Obj.Brush.Color, s.mpNumberDomFill ? TBrushStyle::bsSolid : TBrushStyle::bsClear);

  // Centred by the extent of the text without its blanks; the text itself is drawn whole.
  const TSize extent = canvas.TextExtent(Trim(label));
  canvas.TextOut(Round(ax) - Div(extent.cx, 2), Round(ay) - Div(extent.cy, 2), label);
}

}  // namespace korvane
