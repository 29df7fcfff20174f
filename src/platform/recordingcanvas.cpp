// recordingcanvas: the text lines of the recording engine.
#include "platform/recordingcanvas.h"

#include <QImage>

#include <cstdio>

namespace korvane {

namespace {

// Writes the colour as red, green, blue, so a TColor of 0x0000FF, whose low byte is red, comes out
// as #ff0000.
std::string hex(TColor c)
{
  // Exactly enough for '#', six digits and the terminating zero; a longer format needs a larger
  // buffer, or snprintf cuts the text.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

std::string point(TPoint p)
{
  // The longest pair, two times -2147483648, takes 25 characters plus the terminating zero.
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%d,%d)", p.X, p.Y);
  return buf;
}

std::string box(const TRect& r) { return point(r.TopLeft()) + "-" + point(r.BottomRight()); }

// Joins the points without a separator, as in (0,0)(10,5); a count of 0 gives an empty string.
// count must not be negative, since the cast in reserve would turn it into a huge size.
std::string points(const TPoint* pts, int count)
{
  std::string s;
  s.reserve(std::size_t(count) * 10);
  for (int i = 0; i < count; ++i)
    s += point(pts[i]);
  return s;
}

// The enumerator's value is the index into the table, so the names must stay in the order of
// TPenStyle. A value beyond the table gives "?", and so does a negative one, which the cast to
// size_t makes very large.
const char* penStyleName(TPenStyle s)
{
  static constexpr const char* kNames[] = {"solid", "dash", "dot", "dashdot", "dashdotdot", "clear", "insideframe"};
  const auto i = std::size_t(s);
  return i < std::size(kNames) ? kNames[i] : "?";
}

const char* penModeName(TPenMode m)
{
  static constexpr const char* kNames[] = {"black", "white", "nop", "not", "copy", "notcopy",
                                           "mergepennot", "maskpennot", "mergenotpen", "masknotpen",
                                           "merge", "notmerge", "mask", "notmask", "xor", "notxor"};
  const auto i = std::size_t(m);
  return i < std::size(kNames) ? kNames[i] : "?";
}

const char* brushStyleName(TBrushStyle s)
{
  static constexpr const char* kNames[] = {"solid", "clear", "horizontal", "vertical",
                                           "fdiagonal", "bdiagonal", "cross", "diagcross"};
  const auto i = std::size_t(s);
  return i < std::size(kNames) ? kNames[i] : "?";
}

// The modes are matched by value in a switch, not looked up by position as the pen and brush names
// are. A mode without a name is still told apart from others by its eight hex digits, such as
// 0x00001234.
std::string copyModeName(TCopyMode m)
{
  switch (m) {
    case cmSrcCopy: return "srccopy";
    case cmSrcInvert: return "xor";
    case cmSrcAnd: return "and";
    case cmSrcPaint: return "or";
    case cmNotSrcCopy: return "notsrccopy";
    case cmSrcErase: return "srcerase";
    case cmNotSrcErase: return "notsrcerase";
    case cmMergePaint: return "mergepaint";
    case cmMergeCopy: return "mergecopy";
    case cmDstInvert: return "dstinvert";
    case cmBlackness: return "blackness";
    case cmWhiteness: return "whiteness";
    case cmPatCopy: return "patcopy";
    case cmPatInvert: return "patinvert";
    case cmPatPaint: return "patpaint";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%08x", unsigned(m));
      return buf;
    }
  }
}

}  // namespace

RecordingEngine::RecordingEngine(int width, int height, int dpi) : width_(width), height_(height), dpi_(dpi) {}

std::string RecordingEngine::text() const
{
  std::string s;
  for (const std::string& line : log_) {
    s += line;
    s += '\n';
  }
  return s;
}

// A plain pen stays short, for example #ff0000/1/solid: the mode is added only when it is not
// pmCopy, and cap and join only for a geometric pen.
std::string RecordingEngine::describe(const PenData& pen)
{
  std::string s = hex(pen.color) + "/" + std::to_string(pen.width) + "/" + penStyleName(pen.style);
  if (pen.mode != TPenMode::pmCopy)
    s += std::string("/") + penModeName(pen.mode);
  if (pen.geometric) {
    static constexpr const char* kCaps[] = {"round", "square", "flat"};
    static constexpr const char* kJoins[] = {"", "/bevel", "/miter"};
    // The remainder keeps both indexes inside their three-entry tables. The first join adds
    // nothing, so such a pen ends with its cap.
    s += std::string("/") + kCaps[std::size_t(pen.cap) % 3] + kJoins[std::size_t(pen.join) % 3];
  }
  return s;
}

// A pattern takes the place of colour and style, and only its size is written, so two patterns of
// equal size read the same.
std::string RecordingEngine::describe(const BrushData& brush)
{
  if (!brush.pattern.isNull())
    return "pattern/" + std::to_string(brush.pattern.width()) + "x" + std::to_string(brush.pattern.height());
  return hex(brush.color) + "/" + brushStyleName(brush.style);
}

// Holds the family that ResolveFontFamily returns, not the name asked for. The font's colour is
// left out here; drawText writes it separately.
std::string RecordingEngine::describe(const FontData& font)
{
  std::string s = ResolveFontFamily(font.name).toStdString() + "/" + std::to_string(font.height) + "/esc" +
                  std::to_string(font.escapement);
  if (font.weight >= 600)
    s += "/bold";
  if (font.italic)
    s += "/italic";
  if (font.underline)
    s += "/underline";
  if (font.strikeOut)
    s += "/strikeout";
  return s;
}

EngineCaps RecordingEngine::caps() const
{
  EngineCaps c;
  c.xorPen = true;
  c.paths = true;
  return c;
}

int RecordingEngine::deviceCaps(int index) const
{
  switch (index) {
    case HORZRES:
    case PHYSICALWIDTH: return width_;
    case VERTRES:
    case PHYSICALHEIGHT: return height_;
    // Pixels to whole millimetres, at 25.4 mm to the inch with both sides scaled by ten: 800
    // pixels at 96 dpi give 203200 / 960, cut to 211. The LL constants keep the product from
    // overflowing an int, and dpi_ must not be 0.
    case HORZSIZE: return int(width_ * 254LL / (dpi_ * 10LL));
    case VERTSIZE: return int(height_ * 254LL / (dpi_ * 10LL));
    case BITSPIXEL: return 32;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi_;
    default: return 0;
  }
}

// Copies just the groups flagged in changed and logs nothing itself; the new values show up in the
// next drawing call that describes them. A change passed without its flag leaves the earlier value
// in the log lines.
void RecordingEngine::setState(const CanvasState& state, DirtyFlags changed)
{
  if ((changed & kDirtyPen) != 0)
    pen_ = state.pen;
  if ((changed & kDirtyBrush) != 0)
    brush_ = state.brush;
  if ((changed & kDirtyFont) != 0)
    font_ = state.font;
}

void RecordingEngine::setClip(const TRect* deviceRect)
{
  add(deviceRect != nullptr ? "clip " + box(*deviceRect) : std::string("clip none"));
}

void RecordingEngine::setWindowOrg(TPoint origin) { add("origin " + point(origin)); }

void RecordingEngine::drawLine(TPoint from, TPoint to)
{
  add("line pen=" + describe(pen_) + " from=" + point(from) + " to=" + point(to));
}

void RecordingEngine::drawPolyline(const TPoint* pts, int count)
{
  add("polyline pen=" + describe(pen_) + " pts=" + points(pts, count));
}

void RecordingEngine::drawPolygon(const TPoint* pts, int count)
{
  add("polygon pen=" + describe(pen_) + " brush=" + describe(brush_) + " pts=" + points(pts, count));
}

void RecordingEngine::drawBezier(const TPoint* pts, int count)
{
  add("bezier pen=" + describe(pen_) + " pts=" + points(pts, count));
}

void RecordingEngine::drawEllipse(const TRect& r)
{
  add("ellipse pen=" + describe(pen_) + " brush=" + describe(brush_) + " box=" + box(r));
}

void RecordingEngine::drawRectangle(const TRect& r)
{
  add("rectangle pen=" + describe(pen_) + " brush=" + describe(brush_) + " box=" + box(r));
}

void RecordingEngine::drawDot(TPoint at, bool round)
{
  add("dot pen=" + describe(pen_) + " at=" + point(at) + (round ? " round" : " square"));
}

void RecordingEngine::fillRect(const TRect& r) { add("fillrect brush=" + describe(brush_) + " rect=" + box(r)); }

void RecordingEngine::drawText(TPoint at, const QString& text)
{
  // The box colour follows as bk= only for a solid brush without a pattern; with any other brush
  // the entry has no bk part.
  std::string line = "text font=" + describe(font_) + " color=" + hex(font_.color);
  if (brush_.pattern.isNull() && brush_.style == TBrushStyle::bsSolid)
    line += " bk=" + hex(brush_.color);
  line += " at=" + point(at) + " '" + text.toStdString() + "'";
  add(std::move(line));
}

// Logs the picture's size but none of its pixels, so pictures that differ only in content give
// equal lines.
void RecordingEngine::drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                                bool transparent)
{
  add("image dest=" + box(dest) + " src=" + box(source) + " of=" + std::to_string(image.width()) + "x" +
      std::to_string(image.height()) + " mode=" + copyModeName(mode) + (transparent ? " transparent" : ""));
}

void RecordingEngine::setPixel(TPoint at, TColor color) { add("pixel at=" + point(at) + " " + hex(color)); }

// No path state is kept: figures drawn between beginPath and endPath are logged like any others,
// with the pen and brush of that moment. Those that paint the path are described when it is filled
// or stroked.
void RecordingEngine::beginPath() { add("beginPath"); }
void RecordingEngine::endPath() { add("endPath"); }
void RecordingEngine::fillPath() { add("fillPath brush=" + describe(brush_)); }
void RecordingEngine::strokePath() { add("strokePath pen=" + describe(pen_)); }
void RecordingEngine::strokeAndFillPath()
{
  add("strokeAndFillPath pen=" + describe(pen_) + " brush=" + describe(brush_));
}

}  // namespace korvane
