// graphics: pens, brushes, fonts, font descriptions and the font substitution table.
#include "platform/graphics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include "platform/bitmap.h"

namespace korvane {

namespace {

//! Windows' MulDiv: a * b / c rounded half away from zero, in 64 bits.
Integer mulDiv(Integer a, Integer b, Integer c)
{
  if (c == 0)
    return -1;
  // The product is widened first because two 32-bit factors can overflow 32 bits. Signs are split
  // off so that adding half the divisor rounds both directions away from zero: -11 * 72 / 96 gives
  // (792 + 48) / 96 = 8, then -8.
  const std::int64_t p = std::int64_t(a) * b;
  const bool negative = (p < 0) != (c < 0);
  const std::int64_t ap = p < 0 ? -p : p;
  const std::int64_t ac = c < 0 ? -std::int64_t(c) : std::int64_t(c);
  const std::int64_t q = (ap + ac / 2) / ac;
  return Integer(std::clamp<std::int64_t>(negative ? -q : q, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- TPen ---------------------------------------------------------------------------------
void TPen::SetGeometric(TPenCap cap, TPenJoin join)
{
  // Unlike set(), which clears the geometric flag, this keeps colour, width and style and raises
  // the dirty bit only if the flag, cap or join differs.
  if (!data_.geometric || data_.cap != cap || data_.join != join) {
    data_.geometric = true;
    data_.cap = cap;
    data_.join = join;
    changed();
  }
}

void TPen::SetGeometric(Integer width, TPenCap cap, TPenStyle style, TPenJoin join)
{
  if (!data_.geometric || data_.width != width || data_.style != style || data_.cap != cap ||
      data_.join != join) {
    data_.width = width;
    data_.style = style;
    data_.geometric = true;
    data_.cap = cap;
    data_.join = join;
    changed();
  }
}

void TPen::Assign(const TPen& other)
{
  // Only the values are taken over; dirty_ and bit_ stay, so the pen goes on reporting to its own
  // canvas.
  if (!(data_ == other.data_)) {
    data_ = other.data_;
    changed();
  }
}

// ---- TBrush -------------------------------------------------------------------------------
void TBrush::SetBitmap(const TBitmap* bitmap)
{
  SetPattern(bitmap != nullptr && !bitmap->Empty() ? bitmap->image() : QImage());
}

void TBrush::SetPattern(const QImage& pattern)
{
  // Only null over null is skipped; setting the same picture again still counts as a change.
  // Colour and style stay stored underneath and apply again once the pattern is null.
  if (pattern.isNull() && data_.pattern.isNull())
    return;
  data_.pattern = pattern;
  changed();
}

void TBrush::Assign(const TBrush& other)
{
  // Patterns compare by cacheKey, so no pixels are read, and equal pictures with different keys
  // count as a change.
  if (!(data_ == other.data_)) {
    data_ = other.data_;
    changed();
  }
}

// ---- TFont --------------------------------------------------------------------------------
Integer TFont::Size() const { return -mulDiv(data_.height, 72, pixelsPerInch_); }

TFontStyles TFont::Style() const
{
  TFontStyles s = 0;
  // Weights between the two constants are possible through SetDescription: 500 reads as normal,
  // 600 as bold. SetStyle(Style()) would turn them into 400 and 700.
  if (data_.weight >= 600)
    s |= Byte(TFontStyle::fsBold);
  if (data_.italic)
    s |= Byte(TFontStyle::fsItalic);
  if (data_.underline)
    s |= Byte(TFontStyle::fsUnderline);
  if (data_.strikeOut)
    s |= Byte(TFontStyle::fsStrikeOut);
  return s;
}

void TFont::SetName(const AnsiString& name)
{
  // An empty name keeps the current one, as the VCL font does.
  if (!name.empty())
    set(data_.name, name);
}

void TFont::SetHeight(Integer height) { set(data_.height, height); }

// The negative sign selects character height rather than cell height: 8 points at 96 pixels per
// inch is (768 + 36) / 72 = 11, stored as -11, which Size() reads back as 8.
void TFont::SetSize(Integer points) { SetHeight(-mulDiv(points, pixelsPerInch_, 72)); }

void TFont::SetStyle(TFontStyles style)
{
  // Editing a copy raises at most one change for all the flags. Clearing the rotation in it means
  // a rotated font changes even when the style is the same.
  FontData d = data_;
  d.weight = (style & Byte(TFontStyle::fsBold)) != 0 ? FW_BOLD : FW_NORMAL;
  d.italic = (style & Byte(TFontStyle::fsItalic)) != 0;
  d.underline = (style & Byte(TFontStyle::fsUnderline)) != 0;
  d.strikeOut = (style & Byte(TFontStyle::fsStrikeOut)) != 0;
  d.escapement = 0;
  d.orientation = 0;
  if (!(d == data_)) {
    data_ = d;
    changed();
  }
}

void TFont::SetCharset(Byte charset) { set(data_.charset, charset); }

void TFont::SetColor(TColor c)
{
  // Bypasses set(), which would end a rotation.
  if (data_.color != c) {
    data_.color = c;
    changed();
  }
}

void TFont::SetPixelsPerInch(Integer ppi)
{
  // The stored height stays, so no dirty bit is raised; only later Size and SetSize conversions
  // differ. Height -11 reads as 8 points at 96 but 4 at 192.
  if (ppi > 0)
    pixelsPerInch_ = ppi;
}

TLogFont TFont::GetDescription() const
{
  TLogFont lf;
  lf.Height = data_.height;
  lf.Width = data_.width;
  lf.Escapement = data_.escapement;
  lf.Orientation = data_.orientation;
  lf.Weight = data_.weight;
  lf.Italic = data_.italic ? 1 : 0;
  lf.Underline = data_.underline ? 1 : 0;
  lf.StrikeOut = data_.strikeOut ? 1 : 0;
  lf.CharSet = data_.charset;
  lf.FaceName = data_.name;
  return lf;
}

void TFont::SetDescription(const TLogFont& lf)
{
  // Starting from the current data keeps the colour, which a description lacks. Going through
  // set() instead would zero the escapement and orientation.
  FontData d = data_;
  d.height = lf.Height;
  d.width = lf.Width;
  d.escapement = lf.Escapement;
  d.orientation = lf.Orientation;
  d.weight = lf.Weight;
  d.italic = lf.Italic != 0;
  d.underline = lf.Underline != 0;
  d.strikeOut = lf.StrikeOut != 0;
  d.charset = lf.CharSet;
  d.name = lf.FaceName.substr(0, kMaxFaceName);
  if (!(d == data_)) {
    data_ = std::move(d);
    changed();
  }
}

void TFont::Assign(const TFont& other)
{
  // Copied outside the comparison, so the resolution is taken over even when the font values match
  // and no change is raised.
  pixelsPerInch_ = other.pixelsPerInch_;
  if (!(data_ == other.data_)) {
    data_ = other.data_;
    changed();
  }
}

// ---- Qt fonts -----------------------------------------------------------------------------
QString ResolveFontFamily(const AnsiString& faceName)
{
  struct Substitute {
    const char* face;
    const char* family;
  };
  static constexpr Substitute kTable[] = {
      {"Arial Cyr", "Liberation Sans"},
      {"Arial", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Times New Roman Cyr", "Liberation Serif"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New Cyr", "Liberation Mono"},
      {"Courier New", "Liberation Mono"},
  };
  // The whole name must match, which is why the "Cyr" variants have rows of their own.
  for (const Substitute& s : kTable)
    if (AnsiSameText(faceName, s.face))
      return QString::fromLatin1(s.family);
  return AnsiToUnicode(faceName);
}

QFont ToQFont(const FontData& font, bool antialias)
{
  // Escapement, orientation, charset and colour do not reach the QFont; a caller that needs them
  // must take them from the FontData.
  QFont f(ResolveFontFamily(font.name));
  f.setStyleStrategy(antialias ? QFont::PreferDefault : QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  f.setKerning(false);
  f.setWeight(QFont::Weight(std::clamp(font.weight <= 0 ? FW_NORMAL : font.weight, 1, 1000)));
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikeOut);

  // Negative height: the characters' height (the em); positive: the cell, ascent + descent.
  std::int64_t pixels = 0;
  if (font.height < 0) {
    // Widened before negating, since the lowest 32-bit value has no positive counterpart.
    pixels = -std::int64_t(font.height);
  } else if (font.height > 0) {
    // The cell is measured at a trial size of 100 pixels and scaled: if it measures 115, a height
    // of 23 gives 2300 / 115 = 20 pixels.
    f.setPixelSize(100);
    const QFontMetricsF m(f);
    const double cell = m.ascent() + m.descent();
    pixels = cell > 0 ? std::llround(font.height * 100.0 / cell) : font.height;
  } else {
    pixels = 12;  // the default character height
  }
  f.setPixelSize(int(std::clamp<std::int64_t>(pixels, 1, kMaxFontPixels)));

  if (font.width > 0) {
    // Must follow the final setPixelSize, as the natural width depends on it. A natural average of
    // 8 and a wanted width of 6 give a stretch of 75 percent.
    const QFontMetricsF m(f);
    const double natural = m.averageCharWidth();
    if (natural > 0)
      f.setStretch(std::clamp(int(std::lround(font.width * 100.0 / natural)), 1, 4000));
  }
  return f;
}

}  // namespace korvane
