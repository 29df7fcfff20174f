// wmfcanvas: metafile records from canvas calls, and the placeable file around them.
#include "platform/wmfcanvas.h"

#include <cmath>
#include <cstring>

#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

#include "platform/ansistring.h"
#include "platform/streams.h"

namespace korvane {

namespace {

using P = WmfRecorder::P;
using Ring = WmfRecorder::Ring;

//! Most points one POLYLINE, POLYGON or POLYPOLYGON ring holds here (its count is 16-bit).
constexpr std::size_t kMaxPoints = 32767;
//! Longest text of one TEXTOUT and of one comment, in bytes.
constexpr std::size_t kMaxTextBytes = 32766;
// The cut is made before the terminating zero is added, so the escape data can be one byte longer
// than this.
constexpr std::size_t kMaxCommentBytes = 8192;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint16_t SYMBOL_CHARSET = 2;

//! One record being built: size (filled in by done), function, parameters.
class Rec {
 public:
  // The first four bytes only hold the place of the size. done overwrites them once the length is
  // known, so nothing else may be put before them.
  explicit Rec(std::uint16_t function)
  {
    put32(0);
    put16(function);
  }
  // The range admits both signed coordinates and unsigned counts: -1 is stored as FF FF, 65535 as
  // the same two bytes, and 70000 is cut to 65535. A signed field must therefore be limited by the
  // caller, since 40000 would pass here and read back as negative.
  Rec& put16(std::int64_t v)
  {
    const auto w = std::uint16_t(std::clamp<std::int64_t>(v, -32768, 65535));
    bytes_.push_back(Byte(w & 0xFF));
    bytes_.push_back(Byte(w >> 8));
    return *this;
  }
  Rec& put32(std::uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      bytes_.push_back(Byte(v >> (8 * i)));
    return *this;
  }
  // Copies the bytes without padding. If more fields follow data of odd length, pad must be called
  // first, or they would start in the middle of a word.
  Rec& putBytes(const void* data, std::size_t size)
  {
    const auto* b = static_cast<const Byte*>(data);
    bytes_.insert(bytes_.end(), b, b + size);
    return *this;
  }
  Rec& pad()
  {
    if (bytes_.size() % 2 != 0)
      bytes_.push_back(0);
    return *this;
  }
  // Record sizes count 16-bit words and include the size field itself, hence the padding first: an
  // end record of six bytes gets size 3. The buffer is moved out, so the Rec is spent afterwards.
  [[nodiscard]] std::vector<Byte> done()
  {
    pad();
    const auto words = std::uint32_t(bytes_.size() / 2);
    for (int i = 0; i < 4; ++i)
      bytes_[std::size_t(i)] = Byte(words >> (8 * i));
    return std::move(bytes_);
  }

 private:
  std::vector<Byte> bytes_;
};

// Reads back the size that done stored, low byte first. The record must hold at least those four
// bytes.
std::uint32_t recordWords(const std::vector<Byte>& record)
{
  return std::uint32_t(record[0]) | std::uint32_t(record[1]) << 8 | std::uint32_t(record[2]) << 16 |
         std::uint32_t(record[3]) << 24;
}

std::int64_t clampCoord(std::int64_t v) { return std::clamp<std::int64_t>(v, -kWmfCoordLimit, kWmfCoordLimit); }

bool inside(const P& p) { return std::llabs(p.x) <= kWmfCoordLimit && std::llabs(p.y) <= kWmfCoordLimit; }

// Drops the top byte, so that the result fits the colour fields and equal colours compare equal in
// the cached state.
std::uint32_t colorRef(TColor c) { return ColorToRGB(c) & 0x00FFFFFF; }

// Removes neighbouring repeats only. A last point equal to the first stays, and callers that need
// an implicitly closed ring remove it themselves.
void dropRepeats(Ring& r)
{
  r.erase(std::unique(r.begin(), r.end()), r.end());
}

//! At most kMaxPoints points, taking every n-th (a ring that long is far finer than a pixel).
Ring thinned(const Ring& r)
{
  if (r.size() <= kMaxPoints)
    return r;
  // Rounded up so that the result cannot exceed the limit: 40000 points give step 2 and 20000
  // points, where rounding down would give step 1 and keep them all.
  const std::size_t step = (r.size() + kMaxPoints - 1) / kMaxPoints;
  Ring out;
  for (std::size_t i = 0; i < r.size(); i += step)
    out.push_back(r[i]);
  return out;
}

//! A packed DIB (BITMAPINFOHEADER and bottom-up 24-bit rows) of part of an RGB32/ARGB32 image.
std::vector<Byte> packedDib(const QImage& image, int x0, int y0, int w, int h)
{
  // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) with the
  // two low bits cleared is 16.
  const std::size_t stride = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  // Header fields not set below stay zero, which means uncompressed and no palette; the row
  // padding is zero as well.
  std::vector<Byte> dib(40 + stride * std::size_t(h), 0);
  auto put32 = [&dib](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      dib[at + std::size_t(i)] = Byte(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, std::uint32_t(w));
  // A positive height marks the rows as bottom-up, which the row order in the loop below must
  // match.
  put32(8, std::uint32_t(h));
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  put32(20, std::uint32_t(stride * std::size_t(h)));
  for (int y = 0; y < h; ++y) {
    // Reading pixels as QRgb needs a 32-bit image format. Callers convert to RGB32 or ARGB32
    // before coming here.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y0 + y));
    // Image row 0 goes into the last row of the DIB and row h - 1 directly after the 40-byte
    // header.
    Byte* row = dib.data() + 40 + stride * std::size_t(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const QRgb c = line[x0 + x];
      row[3 * x] = Byte(qBlue(c));
      row[3 * x + 1] = Byte(qGreen(c));
      row[3 * x + 2] = Byte(qRed(c));
    }
  }
  return dib;
}

//! The polygons Qt flattens a path into, rounded to whole pixels.
std::vector<Ring> flatten(const QPainterPath& path, bool closed)
{
  std::vector<Ring> rings;
  // A closed path is asked for the polygons of its filled area, an open one for its subpaths as
  // lines, which must not gain a closing segment.
  for (const QPolygonF& poly : closed ? path.toFillPolygons() : path.toSubpathPolygons()) {
    Ring r;
    r.reserve(std::size_t(poly.size()));
    for (const QPointF& q : poly)
      r.push_back({std::llround(q.x()), std::llround(q.y())});
    // Rounding can put several points of a fine curve on the same pixel, so the repeats are
    // removed after it, not before.
    dropRepeats(r);
    // Closed rings are kept without a repeated first point, because polygon records close
    // themselves and pathRings adds the point where a line needs it.
    if (closed && r.size() > 1 && r.front() == r.back())
      r.pop_back();
    if (r.size() >= 2)
      rings.push_back(std::move(r));
  }
  return rings;
}

// Sutherland-Hodgman against one edge of the box: keep points with side(p) >= 0.
template <typename Side, typename Cut>
Ring clipEdge(const Ring& in, Side side, Cut cut)
{
  Ring out;
  if (in.empty())
    return out;
  // Starting from the last point makes the closing edge, from last to first, go through the same
  // test as the others.
  P prev = in.back();
  bool prevIn = side(prev);
  for (const P& cur : in) {
    const bool curIn = side(cur);
    // An edge that crosses the side adds the crossing point. Going in, it comes before the current
    // point; going out, it stands alone, since the current point is dropped.
    if (curIn != prevIn)
      out.push_back(cut(prev, cur));
    if (curIn)
      out.push_back(cur);
    prev = cur;
    prevIn = curIn;
  }
  return out;
}

// Works in doubles and rounds to the nearest unit, so a result may land slightly off the exact
// line.
std::int64_t lerp(std::int64_t a, std::int64_t b, double t)
{
  return std::llround(double(a) + (double(b) - double(a)) * t);
}

}  // namespace

// ---- clipping -----------------------------------------------------------------------------
Ring ClipRingToBox(const Ring& ring, const WmfRecorder::Box& box)
{
  if (box.empty())
    return {};
  // A ring wholly inside is returned as it came, including repeated points. The cleaning further
  // down applies only to rings that were cut.
  if (std::all_of(ring.begin(), ring.end(), [&box](const P& p) { return box.contains(p); }))
    return ring;
  // The divisor cannot be zero: clipEdge asks for a cut only when a and b lie on different sides
  // of the line, so their x values differ. The cut point gets x itself, not a rounded value, and
  // so passes the later test exactly.
  auto atX = [](std::int64_t x) {
    return [x](const P& a, const P& b) {
      return P{x, lerp(a.y, b.y, (double(x) - double(a.x)) / (double(b.x) - double(a.x)))};
    };
  };
  auto atY = [](std::int64_t y) {
    return [y](const P& a, const P& b) {
      return P{lerp(a.x, b.x, (double(y) - double(a.y)) / (double(b.y) - double(a.y))), y};
    };
  };
  // Each pass trims the result of the one before. With a box from 0 to 5 in x and 0 to 10 in y,
  // the square (0,0) (10,0) (10,10) (0,10) becomes (0,0) (5,0) (5,10) (0,10) in the second pass.
  Ring r = clipEdge(ring, [&box](const P& p) { return p.x >= box.l; }, atX(box.l));
  r = clipEdge(r, [&box](const P& p) { return p.x <= box.r; }, atX(box.r));
  r = clipEdge(r, [&box](const P& p) { return p.y >= box.t; }, atY(box.t));
  r = clipEdge(r, [&box](const P& p) { return p.y <= box.b; }, atY(box.b));
  dropRepeats(r);
  // Clipping may bring the ends of the ring together, so the closing repeat is removed here; what
  // then has fewer than two points counts as nothing visible.
  while (r.size() > 1 && r.front() == r.back())
    r.pop_back();
  if (r.size() < 2)
    r.clear();
  return r;
}

// Splits a line into its visible runs. Unlike a ring, a line that leaves the box and comes back
// must give separate pieces, or a stroke would appear along the border.
std::vector<Ring> ClipLineToBox(const Ring& line, const WmfRecorder::Box& box)
{
  std::vector<Ring> pieces;
  if (line.size() < 2 || box.empty())
    return pieces;
  if (std::all_of(line.begin(), line.end(), [&box](const P& p) { return box.contains(p); })) {
    pieces.push_back(line);
    return pieces;
  }
  // Interpolated points are clamped, because rounding or floating-point error could otherwise
  // leave them just outside the box.
  auto inBox = [&box](std::int64_t x, std::int64_t y) {
    return P{std::clamp(x, box.l, box.r), std::clamp(y, box.t, box.b)};
  };
  bool open = false;  // the last piece ends at the current segment's start
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const P a = line[i];
    const P b = line[i + 1];
    // Liang-Barsky: the part t0 ... t1 of a -> b lies in the box.
    const double dx = double(b.x) - double(a.x);
    const double dy = double(b.y) - double(a.y);
    double t0 = 0.0;
    double t1 = 1.0;
    bool visible = true;
    // p is the movement towards one side of the box and q the distance left to it. Negative p
    // means entering, which raises t0; positive p means leaving, which lowers t1; zero runs
    // parallel and shows only if q is not negative. From (-10,5) to (10,5) with the left side at
    // 0, p is -20 and q is -10, so t0 becomes 0.5 and the line starts at x = 0.
    auto edge = [&](double p, double q) {
      if (p == 0.0) {
        if (q < 0.0)
          visible = false;
        return;
      }
      const double t = q / p;
      if (p < 0.0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    };
    edge(-dx, double(a.x) - double(box.l));
    edge(dx, double(box.r) - double(a.x));
    edge(-dy, double(a.y) - double(box.t));
    edge(dy, double(box.b) - double(a.y));
    // The segment misses the box. Closing the run here makes the next visible segment start a
    // piece of its own.
    if (!visible || t0 > t1) {
      open = false;
      continue;
    }
    // Uncut ends are taken over as they are, which lets consecutive segments meet in exactly the
    // same point.
    const P s = t0 == 0.0 ? a : inBox(lerp(a.x, b.x, t0), lerp(a.y, b.y, t0));
    const P e = t1 == 1.0 ? b : inBox(lerp(a.x, b.x, t1), lerp(a.y, b.y, t1));
    if (!open || t0 != 0.0)
      pieces.push_back({s});
    // A segment that shrinks to its start point adds nothing, so a piece can still have one point
    // at the end of the loop.
    if (pieces.back().back() != e)
      pieces.back().push_back(e);
    // Only a segment that reaches its own end inside the box can be continued by the next one.
    open = t1 == 1.0;
  }
  // Drops pieces of a single point, such as those left where a line merely touches a corner of the
  // box.
  std::erase_if(pieces, [](const Ring& r) { return r.size() < 2; });
  return pieces;
}

// ---- raster operations --------------------------------------------------------------------
std::uint16_t wmf::Rop2(TPenMode mode)
{
  using enum TPenMode;
  // The numbers are the GDI binary raster operation codes, 1 to 16, and go into the SETROP2 record
  // as they stand.
  switch (mode) {
    case pmBlack: return 1;
    case pmNotMerge: return 2;
    case pmMaskNotPen: return 3;
    case pmNotCopy: return 4;
    case pmMaskPenNot: return 5;
    case pmNot: return 6;
    case pmXor: return 7;
    case pmNotMask: return 8;
    case pmMask: return 9;
    case pmNotXor: return 10;
    case pmNop: return 11;
    case pmMergeNotPen: return 12;
    case pmCopy: return 13;
    case pmMergePenNot: return 14;
    case pmMerge: return 15;
    case pmWhite: return 16;
  }
  // Reached only for a value outside the cases above, which is then drawn as plain copying.
  return R2_COPYPEN;
}

// ---- TMetafile ----------------------------------------------------------------------------
Integer TMetafile::Width() const
{
  if (width_ > 0)
    return width_;
  // Without a pixel width it is derived from hundredths of a millimetre, 2540 to the inch, with
  // half the divisor added for rounding: 21000 gives (2016000 + 1270) / 2540 = 794 pixels.
  return Integer((std::int64_t(mmWidth_) * 96 + 1270) / 2540);
}

Integer TMetafile::Height() const
{
  if (height_ > 0)
    return height_;
  return Integer((std::int64_t(mmHeight_) * 96 + 1270) / 2540);
}

// Drops the recorded drawing and its object and record maxima. The frame size and the two texts
// stay.
void TMetafile::Clear()
{
  records_.clear();
  objects_ = 0;
  maxRecordWords_ = 0;
}

namespace {

//! The frame in hundredths of a millimetre: as set, or from the pixel frame at 96 dpi.
std::pair<std::int64_t, std::int64_t> frameMM(const TMetafile& m)
{
  // The reverse of the conversion in Width: 800 pixels give (2032000 + 48) / 96 = 21167 hundredths
  // of a millimetre.
  const std::int64_t w = m.MMWidth() > 0 ? m.MMWidth() : (std::int64_t(m.Width()) * 2540 + 48) / 96;
  const std::int64_t h = m.MMHeight() > 0 ? m.MMHeight() : (std::int64_t(m.Height()) * 2540 + 48) / 96;
  return {w, h};
}

// Units per inch tried for the bounding box, each a divisor of 2540 so that whole hundredths of
// a millimetre come out exact: 0.1 mm first, then finer, then coarser for very large frames.
constexpr int kInches[] = {254, 1270, 635, 508, 127, 20, 10, 5, 4, 2, 1};

}  // namespace

int TMetafile::divisor() const
{
  const auto [w, h] = frameMM(*this);
  // First pass: the finest fit is one where both sides divide exactly and stay within a signed
  // 16-bit value. A frame of 21000 by 29700 takes d = 10 at once and becomes 2100 by 2970 units.
  for (int inch : kInches) {
    const int d = 2540 / inch;
    if (w % d == 0 && h % d == 0 && w / d <= 32767 && h / d <= 32767)
      return d;
  }
  // Second pass, with rounding allowed: a width of 21167 divides by none of the steps, so it ends
  // here with d = 10 and 2117 units.
  for (int inch : kInches) {
    const int d = 2540 / inch;
    if ((w + d / 2) / d <= 32767 && (h + d / 2) / d <= 32767)
      return d;
  }
  // For a frame too large even at one unit per inch. Bounds then cuts the box at 32767.
  return 2540;
}

// Exact in both directions, since each step of divisor is itself 2540 divided by a whole number of
// units: d = 10 gives 254.
int TMetafile::Inch() const { return 2540 / divisor(); }

TRect TMetafile::Bounds() const
{
  const auto [w, h] = frameMM(*this);
  // Bounds and Inch must use the same divisor, as a reader works out the physical size from the
  // box divided by the units per inch.
  const int d = divisor();
  return {0, 0, Integer(std::min<std::int64_t>(32767, (w + d / 2) / d)),
          Integer(std::min<std::int64_t>(32767, (h + d / 2) / d))};
}

QByteArray TMetafile::toByteArray() const
{
  // Checked before the output is begun, so a refused metafile yields no partial data.
  if (enhanced_)
    throw EInvalidGraphic("Enhanced metafiles cannot be written: only the Windows metafile format is");
  // These pixel sizes become the window extent, the coordinate system of the recorded drawing. The
  // box from Bounds is in units of Inch instead, and the two must not be mixed.
  const Integer width = std::min<Integer>(Width(), kWmfCoordLimit);
  const Integer height = std::min<Integer>(Height(), kWmfCoordLimit);
  const TRect box = Bounds();
  if (width <= 0 || height <= 0 || box.Right <= 0 || box.Bottom <= 0)
    throw EInvalidGraphic("Metafile has an empty frame");

  std::vector<std::vector<Byte>> head;
  // Both texts are written even when empty, the creator first and the description second.
  for (const QString* text : {&createdBy_, &description_}) {
    AnsiString bytes = UnicodeToAnsi(*text);
    if (bytes.size() > kMaxCommentBytes)
      bytes.resize(kMaxCommentBytes);
    // The terminating zero is part of the counted data, so an empty text still makes a comment of
    // one byte.
    bytes.push_back('\0');
    head.push_back(Rec(wmf::META_ESCAPE)
                       .put16(wmf::MFCOMMENT)
                       .put16(std::int64_t(bytes.size()))
                       .putBytes(bytes.data(), bytes.size())
                       .done());
  }
  // The mapping mode has to come before the window records: in the fixed modes GDI ignores a
  // window extent, and the drawing would not scale to its frame.
  head.push_back(Rec(wmf::META_SETMAPMODE).put16(wmf::MM_ANISOTROPIC).done());
  head.push_back(Rec(wmf::META_SETWINDOWORG).put16(0).put16(0).done());
  // Parameters stand in the file in the reverse order of the GDI call, so the height goes before
  // the width.
  head.push_back(Rec(wmf::META_SETWINDOWEXT).put16(height).put16(width).done());
  const std::vector<Byte> eof = Rec(wmf::META_EOF).done();

  // The 9 is the standard header in words. The 22 bytes of the placeable header stand outside this
  // count and appear only in the reserve below.
  std::uint64_t words = 9 + records_.size() / 2 + eof.size() / 2;
  // The header announces the largest record so that a player can size its buffer; the records
  // added here must therefore compete with the recorded ones.
  std::uint32_t maxRecord = std::max(maxRecordWords_, recordWords(eof));
  for (const auto& r : head) {
    words += r.size() / 2;
    maxRecord = std::max(maxRecord, recordWords(r));
  }
  if (words > 0xFFFFFFFFu)
    throw EInvalidGraphic("Metafile is too large");

  QByteArray out;
  out.reserve(qsizetype(22 + words * 2));
  // Keeps the low 16 bits, low byte first. Values are not limited here, unlike in Rec.
  auto put16 = [&out](std::uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
  };
  auto put32 = [&put16](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // Placeable header: 10 words, then their XOR.
  put32(wmf::kPlaceableKey);
  put16(0);
  put16(std::uint32_t(box.Left));
  put16(std::uint32_t(box.Top));
  put16(std::uint32_t(box.Right));
  put16(std::uint32_t(box.Bottom));
  put16(std::uint32_t(Inch()));
  put32(0);
  std::uint16_t checksum = 0;
  // Covers the 20 bytes written so far, so it must run after the tenth word and before anything
  // else is appended.
  for (int i = 0; i < 10; ++i)
    checksum ^= std::uint16_t(Byte(out[2 * i]) | Byte(out[2 * i + 1]) << 8);
  put16(checksum);
  // METAHEADER.
  put16(1);
  // Header size in words, followed by the version, total size, number of object slots, largest
  // record and an unused zero.
  put16(9);
  put16(0x0300);
  put32(std::uint32_t(words));
  put16(std::uint32_t(objects_));
  put32(maxRecord);
  put16(0);
  // The mapping records go ahead of the drawing, which depends on them, and the end record closes
  // the file.
  for (const auto& r : head)
    out.append(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
  out.append(reinterpret_cast<const char*>(records_.data()), qsizetype(records_.size()));
  out.append(reinterpret_cast<const char*>(eof.data()), qsizetype(eof.size()));
  return out;
}

void TMetafile::SaveToStream(TStream& stream) const
{
  // The whole file is built before the stream is touched, so an exception from toByteArray leaves
  // the stream as it was.
  const QByteArray bytes = toByteArray();
  stream.WriteBuffer(bytes.constData(), Integer(bytes.size()));
}

void TMetafile::SaveToFile(const QString& fileName) const
{
  const TReadOnlyMemoryStream data(toByteArray());
  data.SaveToFile(fileName);
}

// ---- WmfRecorder: records and device state ------------------------------------------------
WmfRecorder::WmfRecorder(int dpi, TSize deviceSize) : dpi_(dpi > 0 ? dpi : 96), deviceSize_(deviceSize)
{
  // These two records open each recording. finish writes them again for the next one, and both
  // places must stay alike.
  simple(wmf::META_SETPOLYFILLMODE, {wmf::ALTERNATE});
  simple(wmf::META_SETTEXTALIGN, {0});  // TA_TOP | TA_LEFT, current position not used
}

WmfRecorder::~WmfRecorder() = default;

// Records reach out_ only through here, which keeps maxRecordWords_ in step with them.
void WmfRecorder::putRecord(const std::vector<Byte>& record)
{
  out_.insert(out_.end(), record.begin(), record.end());
  maxRecordWords_ = std::max(maxRecordWords_, recordWords(record));
}

// The words are given in file order, so callers list GDI parameters backwards, for example y
// before x.
void WmfRecorder::simple(std::uint16_t function, std::initializer_list<std::int64_t> words)
{
  Rec r(function);
  for (std::int64_t w : words)
    r.put16(w);
  putRecord(r.done());
}

// Hands the recording over and returns the recorder to its starting state, so that a following
// recording can be played without this one.
void WmfRecorder::finish(TMetafile& metafile)
{
  if (clipSaved_) {
    // An open clip needs its RESTOREDC to balance the SAVEDC. dc_ is not taken back from saved_
    // here, since it is reset below anyway.
    simple(wmf::META_RESTOREDC, {-1});
    clipSaved_ = false;
  }
  metafile.records_ = std::move(out_);
  metafile.objects_ = maxObjects_;
  metafile.maxRecordWords_ = maxRecordWords_;
  // Emptied explicitly, because a vector that was moved from has no guaranteed content.
  out_.clear();
  slots_.clear();
  maxObjects_ = 0;
  maxRecordWords_ = 0;
  // The next recording starts with a fresh device context on playback. Keeping the old cached
  // values would suppress records that it needs.
  dc_ = DcState{};
  simple(wmf::META_SETPOLYFILLMODE, {wmf::ALTERNATE});
  simple(wmf::META_SETTEXTALIGN, {0});
}

// Writes a record only when the value differs from dc_, the picture of what the player has at this
// point. A state record written without updating dc_ would make later changes go missing.
void WmfRecorder::setRop2(int rop2)
{
  if (dc_.rop2 != rop2) {
    simple(wmf::META_SETROP2, {rop2});
    dc_.rop2 = rop2;
  }
}

void WmfRecorder::setBkMode(int mode)
{
  if (dc_.bkMode != mode) {
    simple(wmf::META_SETBKMODE, {mode});
    dc_.bkMode = mode;
  }
}

void WmfRecorder::setTextColor(TColor color)
{
  const std::uint32_t c = colorRef(color);
  if (dc_.textColor != c) {
    putRecord(Rec(wmf::META_SETTEXTCOLOR).put32(c).done());
    dc_.textColor = c;
  }
}

void WmfRecorder::setBkColor(TColor color)
{
  const std::uint32_t c = colorRef(color);
  if (dc_.bkColor != c) {
    putRecord(Rec(wmf::META_SETBKCOLOR).put32(c).done());
    dc_.bkColor = c;
  }
}

// Makes the object described by these bytes current: an equal one already selected costs nothing,
// an equal live one is selected again, and otherwise a new one is created. The creation record
// itself serves as the key.
void WmfRecorder::select(Kind kind, const std::vector<Byte>& create)
{
  const int current = dc_.selected[kind];
  if (current >= 0 && slots_[std::size_t(current)].create == create)
    return;
  int slot = -1;
  // An unselected object is still alive mainly when the state saved for a clip holds it; collect
  // removes the others.
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].used && slots_[i].kind == kind && slots_[i].create == create) {
      slot = int(i);
      break;
    }
  if (slot < 0) {
    // Playback puts a new object into the lowest free entry of its handle table.
    for (std::size_t i = 0; i < slots_.size() && slot < 0; ++i)
      if (!slots_[i].used)
        slot = int(i);
    if (slot < 0) {
      slot = int(slots_.size());
      slots_.emplace_back();
    }
    // The create record and the slot table must agree on the number. With pen A in slot 0, pen B
    // goes to slot 1; after A is deleted, pen C is given slot 0 again.
    putRecord(create);
    slots_[std::size_t(slot)] = Slot{true, kind, create};
    // Counted before the old object is deleted, since for a moment both exist and the player needs
    // an entry for each.
    const auto alive = int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.used; }));
    maxObjects_ = std::max(maxObjects_, alive);
  }
  // The new object is selected before collect runs, because GDI does not delete an object that is
  // still selected.
  simple(wmf::META_SELECTOBJECT, {slot});
  dc_.selected[kind] = slot;
  collect();
}

// Deletes objects that neither the current state nor an open clip's saved state uses, which frees
// their slots for later ones.
void WmfRecorder::collect()
{
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].used)
      continue;
    const int s = int(i);
    const auto held = [s](const DcState& d) { return std::find(d.selected.begin(), d.selected.end(), s) != d.selected.end(); };
    // An object selected when the clip was saved comes back with RESTOREDC: it must live on.
    if (held(dc_) || (clipSaved_ && held(saved_)))
      continue;
    simple(wmf::META_DELETEOBJECT, {s});
    // The creation bytes remain in the slot, so code that searches slots must test used first, as
    // select does.
    slots_[i].used = false;
  }
}

std::vector<Byte> WmfRecorder::penRecord(PenUse use) const
{
  Rec r(wmf::META_CREATEPENINDIRECT);
  if (use == PenUse::Null || pen_.style == TPenStyle::psClear)
    return r.put16(wmf::PS_NULL).put16(0).put16(0).put32(0).done();
  // The enumeration value is written as the GDI style number, so the order of TPenStyle is part of
  // the file format here.
  auto style = std::uint16_t(pen_.style);
  // A width of 0 or less counts as one pixel. The rule below, that wide plain pens are solid, is
  // repeated in useBkMode and must be changed in both.
  const Integer width = std::max<Integer>(1, pen_.width);
  // A plain pen wider than one pixel is solid whatever its dash style.
  if (!pen_.geometric && width > 1 && pen_.style != TPenStyle::psInsideFrame)
    style = 0;
  // Round caps and joins add no bits, since zero stands for round in both groups.
  if (pen_.geometric) {
    if (pen_.cap == TPenCap::Square)
      style |= wmf::PS_ENDCAP_SQUARE;
    else if (pen_.cap == TPenCap::Flat)
      style |= wmf::PS_ENDCAP_FLAT;
    if (pen_.join == TPenJoin::Bevel)
      style |= wmf::PS_JOIN_BEVEL;
    else if (pen_.join == TPenJoin::Miter)
      style |= wmf::PS_JOIN_MITER;
  }
  // The width is stored as a point: x holds it, and y is an unused zero.
  return r.put16(style).put16(std::min<Integer>(width, kWmfCoordLimit)).put16(0).put32(colorRef(pen_.color)).done();
}

std::vector<Byte> WmfRecorder::solidBrushRecord(TColor color)
{
  return Rec(wmf::META_CREATEBRUSHINDIRECT).put16(wmf::BS_SOLID).put32(colorRef(color)).put16(0).done();
}

std::vector<Byte> WmfRecorder::brushRecord() const
{
  // A pattern takes precedence over style and colour, as it does in the other tests of the brush.
  if (!brush_.pattern.isNull()) {
    QImage pattern = brush_.pattern.convertToFormat(QImage::Format_RGB32);
    // Larger patterns are cut to their top left 256 by 256 pixels, not scaled, which keeps the
    // size of the brush record bounded.
    if (pattern.width() > 256 || pattern.height() > 256)
      pattern = pattern.copy(0, 0, std::min(pattern.width(), 256), std::min(pattern.height(), 256));
    const std::vector<Byte> dib = packedDib(pattern, 0, 0, pattern.width(), pattern.height());
    return Rec(wmf::META_DIBCREATEPATTERNBRUSH).put16(wmf::BS_DIBPATTERN).put16(0).putBytes(dib.data(), dib.size()).done();
  }
  switch (brush_.style) {
    case TBrushStyle::bsClear:
      return Rec(wmf::META_CREATEBRUSHINDIRECT).put16(wmf::BS_NULL).put32(0).put16(0).done();
    case TBrushStyle::bsSolid: return solidBrushRecord(brush_.color);
    default:
      // The hatch number is the distance from bsHorizontal, which makes that style 0; the hatch
      // styles have to stay consecutive and in GDI order.
      return Rec(wmf::META_CREATEBRUSHINDIRECT)
          .put16(wmf::BS_HATCHED)
          .put32(colorRef(brush_.color))
          .put16(int(brush_.style) - int(TBrushStyle::bsHorizontal))
          .done();
  }
}

std::vector<Byte> WmfRecorder::fontRecord() const
{
  // Angles are in tenths of a degree and are first reduced to one turn, so 3700 is written as 100.
  // The clamp then matters for the height and width.
  auto clamp16 = [](Integer v) { return std::clamp<Integer>(v, -32767, 32767); };
  // Starting from zeros ends a short name properly and keeps stray memory out of the file.
  Byte face[32] = {};
  const std::size_t n = std::min<std::size_t>(font_.name.size(), std::size_t(kMaxFaceName));
  std::memcpy(face, font_.name.data(), n);
  // The text is recorded in Windows-1251: its fonts must take the Cyrillic character set.
  const Byte charset = font_.charset == SYMBOL_CHARSET ? SYMBOL_CHARSET : RUSSIAN_CHARSET;
  // In file order: italic, underline, strikeout, character set, then four precision, quality and
  // pitch bytes left at their defaults.
  const Byte flags[8] = {Byte(font_.italic), Byte(font_.underline), Byte(font_.strikeOut), charset, 0, 0, 0, 0};
  return Rec(wmf::META_CREATEFONTINDIRECT)
      .put16(clamp16(font_.height))
      .put16(clamp16(font_.width))
      .put16(clamp16(font_.escapement % 3600))
      .put16(clamp16(font_.orientation % 3600))
      .put16(std::clamp<Integer>(font_.weight, 0, 1000))
      .putBytes(flags, sizeof flags)
      .putBytes(face, sizeof face)
      .done();
}

// Brings the device state in line for one shape. BrushUse::Any leaves the selected brush alone,
// which saves records for lines, where no brush takes part.
void WmfRecorder::prepare(PenUse pen, BrushUse brush, bool penMode)
{
  select(kPen, penRecord(pen));
  if (brush == BrushUse::Real)
    select(kBrush, brushRecord());
  else if (brush == BrushUse::Null)
    select(kBrush, Rec(wmf::META_CREATEBRUSHINDIRECT).put16(wmf::BS_NULL).put32(0).put16(0).done());
  setRop2(penMode ? wmf::Rop2(pen_.mode) : wmf::R2_COPYPEN);
  useBkMode(pen == PenUse::Real, brush == BrushUse::Real);
}

void WmfRecorder::useBkMode(bool pen, bool brush)
{
  // GDI fills the gaps of dashes and hatches with the background colour unless the mode is
  // transparent; other drawing ignores the mode, and there opaque is kept, since libwmf draws
  // every fill half transparent under the transparent mode.
  const bool dashed = pen && pen_.style >= TPenStyle::psDash && pen_.style <= TPenStyle::psDashDotDot &&
                      (pen_.geometric || pen_.width <= 1);
  // A pattern brush is excluded whatever its style says, because it has no gaps to fill.
  const bool hatched = brush && brush_.pattern.isNull() && brush_.style >= TBrushStyle::bsHorizontal;
  setBkMode(dashed || hatched ? wmf::TRANSPARENT : wmf::OPAQUE);
}

// The region, both ends included, that coordinates may occupy. The margin widens the clip for
// things whose reference point may lie outside while part of them still shows.
WmfRecorder::Box WmfRecorder::limits(std::int64_t margin) const
{
  Box box{-kWmfCoordLimit, -kWmfCoordLimit, kWmfCoordLimit, kWmfCoordLimit};
  if (clipSaved_) {
    box.l = std::max<std::int64_t>(box.l, std::int64_t(clip_.Left) - margin);
    box.t = std::max<std::int64_t>(box.t, std::int64_t(clip_.Top) - margin);
    // The clip's right side is exclusive and the box inclusive, hence the -1: a clip from 10 to 20
    // with margin 0 gives 10 to 19.
    box.r = std::min<std::int64_t>(box.r, std::int64_t(clip_.Right) - 1 + margin);
    box.b = std::min<std::int64_t>(box.b, std::int64_t(clip_.Bottom) - 1 + margin);
    // Tested after the margin is applied, since the margin could make an empty clip look as if it
    // had room.
    if (clip_.Right <= clip_.Left || clip_.Bottom <= clip_.Top)
      box = {1, 1, 0, 0};  // nothing shows
  }
  return box;
}

// ---- WmfRecorder: engine state --------------------------------------------------------------
EngineCaps WmfRecorder::caps() const
{
  EngineCaps c;
  c.xorPen = true;  // the pen mode is recorded (SETROP2) and combines on playback
  c.paths = false;
  c.readPixels = false;
  return c;
}

int WmfRecorder::deviceCaps(int index) const
{
  switch (index) {
    case HORZRES:
    case PHYSICALWIDTH: return deviceSize_.cx;
    case VERTRES:
    case PHYSICALHEIGHT: return deviceSize_.cy;
    // Pixels times 25.4 over dpi in whole numbers: 960 pixels at 96 dpi give 960 * 254 / 960 = 254
    // mm. The 64-bit product avoids overflow for large devices.
    case HORZSIZE: return int(std::int64_t(deviceSize_.cx) * 254 / (10 * dpi_));
    case VERTSIZE: return int(std::int64_t(deviceSize_.cy) * 254 / (10 * dpi_));
    case BITSPIXEL: return 24;
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi_;
    default: return 0;
  }
}

// Only copies what changed; no record is written. Objects are created when something is drawn, so
// a pen that is set but not used costs nothing.
void WmfRecorder::setState(const CanvasState& state, DirtyFlags changed)
{
  if ((changed & kDirtyPen) != 0)
    pen_ = state.pen;
  if ((changed & kDirtyBrush) != 0)
    brush_ = state.brush;
  if ((changed & kDirtyFont) != 0) {
    font_ = state.font;
    // textExtent builds its QFont lazily and would keep measuring with the old font without this.
    fontReady_ = false;
  }
}

void WmfRecorder::setClip(const TRect* deviceRect)
{
  // The old clip must be undone first, as INTERSECTCLIPRECT can only shrink a region.
  if (clipSaved_) {
    simple(wmf::META_RESTOREDC, {-1});
    // RESTOREDC brings back the whole state of the player, so the cached state has to follow. With
    // clipSaved_ cleared, collect can then delete objects that only the clipped drawing used.
    dc_ = saved_;
    clipSaved_ = false;
    collect();
  }
  if (deviceRect == nullptr)
    return;
  // Taken right before SAVEDC, so that saved_ matches exactly what the player saves.
  saved_ = dc_;
  simple(wmf::META_SAVEDC, {});
  clipSaved_ = true;
  clip_ = {Integer(clampCoord(deviceRect->Left)), Integer(clampCoord(deviceRect->Top)),
           Integer(clampCoord(deviceRect->Right)), Integer(clampCoord(deviceRect->Bottom))};
  simple(wmf::META_INTERSECTCLIPRECT, {clip_.Bottom, clip_.Right, clip_.Top, clip_.Left});
}

void WmfRecorder::setWindowOrg(TPoint origin) { origin_ = origin; }

// ---- WmfRecorder: lines and shapes ------------------------------------------------------------
Ring WmfRecorder::devRing(const TPoint* points, int count) const
{
  Ring r;
  r.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i)
    r.push_back(dev(points[i]));
  return r;
}

void WmfRecorder::emitPolylines(const Ring& points, const Box& box)
{
  for (const Ring& piece : ClipLineToBox(points, box)) {
    // Pieces longer than one record can hold go out in parts sharing their end points.
    for (std::size_t start = 0; start + 1 < piece.size(); start += kMaxPoints - 1) {
      // The step is one less than the limit, so parts overlap by one point: 40000 points go out as
      // 0 to 32766 and 32766 to 39999, the second with 7234 points.
      const std::size_t n = std::min(kMaxPoints, piece.size() - start);
      Rec r(wmf::META_POLYLINE);
      r.put16(std::int64_t(n));
      for (std::size_t i = start; i < start + n; ++i)
        r.put16(piece[i].x).put16(piece[i].y);
      putRecord(r.done());
    }
  }
}

void WmfRecorder::emitPolygons(const std::vector<Ring>& rings, const Box& box)
{
  std::vector<Ring> kept;
  for (const Ring& ring : rings) {
    // Clipping comes first, since it may remove most of a long ring and make thinning unnecessary.
    Ring c = thinned(ClipRingToBox(ring, box));
    if (c.size() >= 2)
      kept.push_back(std::move(c));
  }
  if (kept.size() == 1) {
    Rec r(wmf::META_POLYGON);
    r.put16(std::int64_t(kept[0].size()));
    for (const P& p : kept[0])
      r.put16(p.x).put16(p.y);
    putRecord(r.done());
    return;
  }
  // Rings go into one record so that the alternate fill mode can leave holes where they overlap;
  // as separate polygons the holes would be filled. With no ring left, nothing is written.
  for (std::size_t first = 0; first < kept.size(); first += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, kept.size() - first);
    Rec r(wmf::META_POLYPOLYGON);
    r.put16(std::int64_t(n));
    // All ring sizes stand before the first point, which is why the rings are walked twice.
    for (std::size_t i = first; i < first + n; ++i)
      r.put16(std::int64_t(kept[i].size()));
    for (std::size_t i = first; i < first + n; ++i)
      for (const P& p : kept[i])
        r.put16(p.x).put16(p.y);
    putRecord(r.done());
  }
}

void WmfRecorder::emitBox(std::uint16_t function, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b,
                          const Box& box)
{
  // A box's right and bottom edges lie outside it: they may reach one past the limits.
  l = std::max(l, box.l);
  t = std::max(t, box.t);
  r = std::min(r, box.r + 1);
  b = std::min(b, box.b + 1);
  // Nothing is left of a box that lies outside the limits or has no area.
  if (r <= l || b <= t)
    return;
  simple(function, {b, r, t, l});
}

void WmfRecorder::addFigure(Ring points, bool closed, bool join)
{
  // Empty figures are never stored, and the join test below relies on that when it reads the last
  // point of the previous figure.
  if (points.empty())
    return;
  // Successive lines become one figure when each starts where the last ended: (0,0) to (5,0) and
  // (5,0) to (5,5) give three points, the shared one once. Closed figures are not extended.
  if (join && !path_.empty() && !path_.back().closed && path_.back().points.back() == points.front()) {
    path_.back().points.insert(path_.back().points.end(), points.begin() + 1, points.end());
    return;
  }
  path_.push_back({std::move(points), closed});
}

void WmfRecorder::drawLine(TPoint from, TPoint to)
{
  if (pathOpen_) {
    addFigure({dev(from), dev(to)}, false, true);
    return;
  }
  prepare(PenUse::Real, BrushUse::Any);
  // A single segment yields at most one piece, and that piece has exactly two points, so indexing
  // 0 and 1 holds.
  for (const Ring& piece : ClipLineToBox({dev(from), dev(to)}, limits(0))) {
    simple(wmf::META_MOVETO, {piece[0].y, piece[0].x});
    simple(wmf::META_LINETO, {piece[1].y, piece[1].x});
  }
}

void WmfRecorder::drawPolyline(const TPoint* points, int count)
{
  if (pathOpen_) {
    addFigure(devRing(points, count), false, false);
    return;
  }
  prepare(PenUse::Real, BrushUse::Any);
  emitPolylines(devRing(points, count), limits(0));
}

void WmfRecorder::drawPolygon(const TPoint* points, int count)
{
  if (pathOpen_) {
    addFigure(devRing(points, count), true, false);
    return;
  }
  emitShape({devRing(points, count)});
}

void WmfRecorder::emitShape(const std::vector<Ring>& rings)
{
  const Box box = limits(0);
  // If no point needs cutting, a single record draws fill and outline together.
  const bool within = std::all_of(rings.begin(), rings.end(), [&box](const Ring& r) {
    return std::all_of(r.begin(), r.end(), [&box](const P& p) { return box.contains(p); });
  });
  if (within) {
    prepare(PenUse::Real, BrushUse::Real);
    emitPolygons(rings, box);
    return;
  }
  // Cut at the limits: the fill up to them, the outline only along the shape's own edges, so
  // that no outline runs along the cut.
  if (!brush_.pattern.isNull() || brush_.style != TBrushStyle::bsClear) {
    // The fill goes first and without a pen, so that the outline lies on top of it, as in a single
    // shape record.
    prepare(PenUse::Null, BrushUse::Real);
    emitPolygons(rings, box);
  }
  if (pen_.style != TPenStyle::psClear) {
    prepare(PenUse::Real, BrushUse::Any);
    for (const Ring& r : rings) {
      Ring closed = r;
      // A polyline does not close itself, so the first point is repeated to draw the last edge.
      closed.push_back(r.front());
      emitPolylines(closed, box);
    }
  }
}

void WmfRecorder::drawBezier(const TPoint* points, int count)
{
  QPainterPath curve;
  const P s = dev(points[0]);
  curve.moveTo(double(s.x), double(s.y));
  // After the start point, points come in threes: two control points and an end. Seven points give
  // two curves; an incomplete group at the end is ignored. The start point itself must exist.
  for (int i = 1; i + 2 < count; i += 3) {
    const P a = dev(points[i]);
    const P b = dev(points[i + 1]);
    const P c = dev(points[i + 2]);
    curve.cubicTo(double(a.x), double(a.y), double(b.x), double(b.y), double(c.x), double(c.y));
  }
  // The format has no curve record, so the curve is stored as straight pieces in whole pixels.
  std::vector<Ring> lines = flatten(curve, false);
  if (pathOpen_) {
    for (Ring& line : lines)
      addFigure(std::move(line), false, false);
    return;
  }
  prepare(PenUse::Real, BrushUse::Any);
  for (const Ring& line : lines)
    emitPolylines(line, limits(0));
}

void WmfRecorder::drawEllipse(const TRect& bounds)
{
  const P tl = dev(bounds.TopLeft());
  const P br = dev(bounds.BottomRight());
  const Box box = limits(0);
  // Right and bottom are exclusive, so the last pixel covered is br - 1, and that is what has to
  // lie within the limits.
  const bool fits = box.contains(tl) && box.contains({br.x - 1, br.y - 1});
  if (pathOpen_ || !fits) {
    QPainterPath e;
    e.addEllipse(QRectF(double(tl.x), double(tl.y), double(br.x - tl.x - 1), double(br.y - tl.y - 1)));
    std::vector<Ring> rings = flatten(e, true);
    if (pathOpen_) {
      for (Ring& r : rings)
        addFigure(std::move(r), true, false);
      return;
    }
    // An ellipse over the limits goes out as a polygon, because emitBox would cut its bounds and
    // so draw a smaller ellipse of another shape.
    emitShape(rings);
    return;
  }
  prepare(PenUse::Real, BrushUse::Real);
  emitBox(wmf::META_ELLIPSE, tl.x, tl.y, br.x, br.y, box);
}

void WmfRecorder::drawRectangle(const TRect& bounds)
{
  const P tl = dev(bounds.TopLeft());
  const P br = dev(bounds.BottomRight());
  if (pathOpen_) {
    addFigure({tl, {br.x, tl.y}, br, {tl.x, br.y}}, true, false);
    return;
  }
  const Box box = limits(0);
  if (!box.contains(tl) || !box.contains({br.x - 1, br.y - 1})) {
    // Polygon points lie on the outline itself, while a RECTANGLE record excludes its right and
    // bottom edges. Bounds from 0 to 10 therefore get corners at 0 and 9.
    emitShape({{tl, {br.x - 1, tl.y}, {br.x - 1, br.y - 1}, {tl.x, br.y - 1}}});
    return;
  }
  prepare(PenUse::Real, BrushUse::Real);
  emitBox(wmf::META_RECTANGLE, tl.x, tl.y, br.x, br.y, box);
}

void WmfRecorder::drawDot(TPoint at, bool round)
{
  if (pathOpen_ || pen_.style == TPenStyle::psClear)
    return;
  const Integer w = std::max<Integer>(1, pen_.width);
  const P c = dev(at);
  // For width 3 at x = 10 the left side is 9 and the box passed below ends at 13. Without a pen
  // this fills 9, 10 and 11, centred on the point.
  const std::int64_t left = c.x - w / 2;
  const std::int64_t top = c.y - w / 2;
  // A shape without a pen fills one pixel less to the right and below: the box is one larger.
  select(kPen, penRecord(PenUse::Null));
  // The dot is a filled area, so the pen's colour goes into a brush, and the pen's mode still
  // applies through setRop2.
  select(kBrush, solidBrushRecord(pen_.color));
  setRop2(wmf::Rop2(pen_.mode));
  setBkMode(wmf::OPAQUE);
  // Up to two pixels a round dot is drawn as a square. The margin w + 2 lets a dot across the clip
  // edge keep its full box, as emitBox would otherwise squeeze the ellipse; the recorded clip does
  // the cutting.
  emitBox(round && w > 2 ? wmf::META_ELLIPSE : wmf::META_RECTANGLE, left, top, left + w + 1, top + w + 1,
          limits(w + 2));
}

// Expects device coordinates. The limits are inclusive and the rectangle is not, hence the + 1 on
// the right and bottom.
void WmfRecorder::patBlt(const TRect& r, std::uint32_t rop)
{
  const Box box = limits(0);
  const std::int64_t l = std::max<std::int64_t>(r.Left, box.l);
  const std::int64_t t = std::max<std::int64_t>(r.Top, box.t);
  const std::int64_t w = std::min<std::int64_t>(r.Right, box.r + 1) - l;
  const std::int64_t h = std::min<std::int64_t>(r.Bottom, box.b + 1) - t;
  if (w <= 0 || h <= 0)
    return;
  putRecord(Rec(wmf::META_PATBLT).put32(rop).put16(h).put16(w).put16(t).put16(l).done());
}

void WmfRecorder::fillRect(const TRect& rect)
{
  if (pathOpen_ || (brush_.pattern.isNull() && brush_.style == TBrushStyle::bsClear))
    return;
  // No pen or ROP2 is set, as PATBLT uses only the brush and carries its own raster operation.
  select(kBrush, brushRecord());
  useBkMode(false, true);
  const P tl = dev(rect.TopLeft());
  const P br = dev(rect.BottomRight());
  // Clamped before the conversion to Integer, so that a far-off coordinate cannot wrap around to
  // the other side.
  patBlt({Integer(clampCoord(tl.x)), Integer(clampCoord(tl.y)), Integer(clampCoord(br.x)), Integer(clampCoord(br.y))},
         kPatCopy);
}

// ---- WmfRecorder: text ------------------------------------------------------------------------
void WmfRecorder::drawText(TPoint at, const QString& text)
{
  const P p = dev(at);
  if (pathOpen_ || !inside(p))
    return;
  if (clipSaved_) {
    // Left out when even its turned box cannot reach the clip.
    const TSize size = textExtent(text);
    // Width plus height bounds the distance to the far corner at any angle: text of 100 by 20
    // pixels is kept up to 122 pixels from the clip. Measuring is needed only when a clip is set.
    const std::int64_t reach = std::int64_t(std::abs(size.cx)) + std::abs(size.cy) + 2;
    const Box box = limits(reach);
    if (!box.contains(p))
      return;
  }
  select(kFont, fontRecord());
  setTextColor(font_.color);
  // Only a plain solid brush paints behind the letters; with others the background shows through.
  if (brush_.pattern.isNull() && brush_.style == TBrushStyle::bsSolid) {
    setBkMode(wmf::OPAQUE);
    setBkColor(brush_.color);
  } else {
    setBkMode(wmf::TRANSPARENT);
  }
  AnsiString bytes = UnicodeToAnsi(text);
  if (bytes.size() > kMaxTextBytes)
    bytes.resize(kMaxTextBytes);
  Rec r(wmf::META_TEXTOUT);
  // The count is that of the text alone, without the pad byte, and the position follows on a word
  // boundary with y first.
  r.put16(std::int64_t(bytes.size())).putBytes(bytes.data(), bytes.size()).pad().put16(p.y).put16(p.x);
  putRecord(r.done());
}

TSize WmfRecorder::textExtent(const QString& text)
{
  // The font is kept between calls, since text drawn under a clip is measured each time. setState
  // clears the flag.
  if (!fontReady_) {
    qfont_ = ToQFont(font_, false);
    fontReady_ = true;
  }
  const QFontMetrics m(qfont_);
  // The height is that of the font's line, not of the particular letters, so even an empty text
  // has one.
  return {m.horizontalAdvance(text), m.height()};
}

// ---- WmfRecorder: pictures and pixels ---------------------------------------------------------
void WmfRecorder::stretchDib(const TRect& dest, const QImage& image, std::uint32_t rop)
{
  const std::vector<Byte> dib = packedDib(image, 0, 0, image.width(), image.height());
  // After the raster operation come source height, width, y and x, then the same four for the
  // destination, then the DIB. The source offset is zero because callers cut the image beforehand.
  putRecord(Rec(wmf::META_DIBSTRETCHBLT)
           .put32(rop)
           .put16(image.height())
           .put16(image.width())
           .put16(0)
           .put16(0)
           .put16(std::int64_t(dest.Bottom) - dest.Top)
           .put16(std::int64_t(dest.Right) - dest.Left)
           .put16(dest.Top)
           .put16(dest.Left)
           .putBytes(dib.data(), dib.size())
           .done());
}

void WmfRecorder::drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                            bool transparent)
{
  if (pathOpen_)
    return;
  // Device destination and source as exact numbers, then both cut to what can show.
  double dl = double(dest.Left) - origin_.X, dt = double(dest.Top) - origin_.Y;
  double dr = double(dest.Right) - origin_.X, db = double(dest.Bottom) - origin_.Y;
  double sl = source.Left, st = source.Top, sr = source.Right, sb = source.Bottom;
  // With a clip, pixels outside it are not even stored, which can make the file much smaller.
  const TRect area = clipSaved_ ? clip_ : TRect{-kWmfCoordLimit, -kWmfCoordLimit, kWmfCoordLimit, kWmfCoordLimit};

  if (!transparent && (mode == cmBlackness || mode == cmWhiteness || mode == cmPatCopy || mode == cmPatInvert ||
                       mode == cmDstInvert)) {
    // These modes take nothing from the image. Only the two pattern modes read the brush, so the
    // others leave the selected one alone.
    if (mode == cmPatCopy || mode == cmPatInvert)
      select(kBrush, brushRecord());
    // Converting a double beyond the range of Integer is undefined, so it is limited first; patBlt
    // does the exact cut.
    patBlt({Integer(std::clamp(dl, -1e9, 1e9)), Integer(std::clamp(dt, -1e9, 1e9)), Integer(std::clamp(dr, -1e9, 1e9)),
            Integer(std::clamp(db, -1e9, 1e9))},
           mode);
    return;
  }
  // Source within the image: the destination shrinks in proportion.
  const double kx = (dr - dl) / (sr - sl);
  const double ky = (db - dt) / (sb - st);
  // Moves each destination edge by the amount cut from the source times the scale. With source -10
  // to 90 and destination 0 to 200, k is 2, so the source starts at 0 and the destination at 20.
  auto cutSource = [&](double& s0, double& s1, double& d0, double& d1, double lo, double hi, double k) {
    const double n0 = std::max(s0, lo), n1 = std::min(s1, hi);
    d0 += (n0 - s0) * k;
    d1 -= (s1 - n1) * k;
    s0 = n0;
    s1 = n1;
  };
  cutSource(sl, sr, dl, dr, 0, image.width(), kx);
  cutSource(st, sb, dt, db, 0, image.height(), ky);
  // An empty or reversed source ends here. Its scale factor may not be finite, but the source
  // edges do not depend on it, so the test still holds.
  if (sr <= sl || sb <= st)
    return;
  // Destination within the area, keeping whole source pixels.
  auto cutDest = [&](double& s0, double& s1, double& d0, double& d1, double lo, double hi, double k) {
    if (d0 < lo) {
      // Rounded down to whole source pixels so that the scale stays the same, which leaves less
      // than one source pixel sticking out. With k = 4 and an edge 10 before the limit, two pixels
      // go and the edge moves to 2 before it.
      const double n = s0 + std::floor((lo - d0) / k);
      d0 += (n - s0) * k;
      s0 = n;
    }
    if (d1 > hi) {
      const double n = s1 - std::floor((d1 - hi) / k);
      d1 -= (s1 - n) * k;
      s1 = n;
    }
  };
  cutDest(sl, sr, dl, dr, area.Left, area.Right, kx);
  cutDest(st, sb, dt, db, area.Top, area.Bottom, ky);
  if (sr <= sl || sb <= st || dr <= dl || db <= dt)
    return;
  const auto limit = double(32767);
  const TRect d{Integer(std::clamp(std::round(dl), -limit, limit)), Integer(std::clamp(std::round(dt), -limit, limit)),
                Integer(std::clamp(std::round(dr), -limit, limit)), Integer(std::clamp(std::round(db), -limit, limit))};
  // Rounding to whole device pixels can leave a strongly reduced picture without any width or
  // height.
  if (d.Right <= d.Left || d.Bottom <= d.Top)
    return;
  // The source edges are whole numbers by now, so the casts lose nothing. The 32-bit formats are
  // what packedDib and the alpha test below read.
  QImage piece = image.copy(int(sl), int(st), int(sr - sl), int(sb - st))
                     .convertToFormat(transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (piece.width() > 32767 || piece.height() > 32767)
    piece = piece.scaled(std::min(piece.width(), 32767), std::min(piece.height(), 32767));

  if (!transparent) {
    stretchDib(d, piece, mode);
    return;
  }
  // One record per rectangle of opaque pixels: runs of a row, merged with the same runs below.
  const int w = piece.width();
  const int h = piece.height();
  const std::int64_t dw = std::int64_t(d.Right) - d.Left;
  const std::int64_t dh = std::int64_t(d.Bottom) - d.Top;
  // Rounds x * dw / w to the nearest unit: 3 source pixels over 100 units have edges at 0, 33, 67
  // and 100. Neighbouring rectangles map their common edge to the same value, so no gap or overlap
  // appears between them.
  auto mapX = [&](int x) { return Integer(d.Left + (2 * x * dw + w) / (2 * std::int64_t(w))); };
  auto mapY = [&](int y) { return Integer(d.Top + (2 * y * dh + h) / (2 * std::int64_t(h))); };
  auto put = [&](int x0, int y0, int x1, int y1) {
    const TRect to{mapX(x0), mapY(y0), mapX(x1), mapY(y1)};
    // In a reduced picture a small rectangle may round to nothing and is left out.
    if (to.Right > to.Left && to.Bottom > to.Top)
      stretchDib(to, piece.copy(x0, y0, x1 - x0, y1 - y0), cmSrcCopy);
  };
  // x1 is the first column after the run and y0 the row where it began.
  struct Run {
    int x0, x1, y0;
  };
  std::vector<Run> open;
  // The extra round at y = h finds no runs and so writes out those still open at the bottom edge.
  for (int y = 0; y <= h; ++y) {
    std::vector<std::pair<int, int>> runs;
    if (y < h) {
      const auto* line = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
      for (int x = 0; x < w;) {
        // Transparency is all or nothing here: alpha from 128 up is copied, anything lower is
        // skipped.
        if (qAlpha(line[x]) < 128) {
          ++x;
          continue;
        }
        const int x0 = x;
        while (x < w && qAlpha(line[x]) >= 128)
          ++x;
        runs.emplace_back(x0, x);
      }
    }
    std::vector<Run> next;
    for (const Run& r : open) {
      // A rectangle goes on only if the next row has a run with the very same ends. Columns 3 and
      // 4 opaque in rows 0 to 4 thus make one record, written at y = 5.
      const auto same = std::find(runs.begin(), runs.end(), std::pair{r.x0, r.x1});
      if (same != runs.end()) {
        next.push_back(r);
        // Removed so that what remains in runs afterwards are the new rectangles beginning in this
        // row.
        runs.erase(same);
      } else {
        put(r.x0, r.y0, r.x1, y);
      }
    }
    for (const auto& [x0, x1] : runs)
      next.push_back({x0, x1, y});
    open = std::move(next);
  }
}

// There is no surface to read from, in keeping with readPixels being false in caps.
TColor WmfRecorder::pixel(TPoint) { return CLR_INVALID; }

void WmfRecorder::setPixel(TPoint at, TColor color)
{
  const P p = dev(at);
  // Pixels outside the clip are left out, as they could not show on playback.
  if (!limits(0).contains(p))
    return;
  putRecord(Rec(wmf::META_SETPIXEL).put32(colorRef(color)).put16(p.y).put16(p.x).done());
}

// ---- WmfRecorder: paths -----------------------------------------------------------------------
void WmfRecorder::beginPath()
{
  // Starting a path discards an earlier one, even if it was finished but not yet painted.
  path_.clear();
  pathOpen_ = true;
  pathReady_ = false;
}

void WmfRecorder::endPath()
{
  // Without an open path this does nothing, and a finished path stays ready.
  if (pathOpen_) {
    pathOpen_ = false;
    pathReady_ = true;
  }
}

std::vector<Ring> WmfRecorder::pathRings(bool closeAll) const
{
  std::vector<Ring> rings;
  for (const Figure& f : path_) {
    if (f.points.size() < 2)
      continue;
    // Polygons close themselves and need no repeated point. For stroking, closed figures get it
    // and open ones stay open.
    Ring r = f.points;
    if (!closeAll && f.closed)
      r.push_back(r.front());
    rings.push_back(std::move(r));
  }
  return rings;
}

void WmfRecorder::fillPath()
{
  if (!pathReady_)
    return;
  // Painting uses up the path, so a second paint call without a new path does nothing.
  pathReady_ = false;
  // The path is dropped even when the brush would draw nothing, so it cannot turn up in a later
  // call.
  if (brush_.pattern.isNull() && brush_.style == TBrushStyle::bsClear) {
    path_.clear();
    return;
  }
  prepare(PenUse::Null, BrushUse::Real);
  emitPolygons(pathRings(true), limits(0));
  path_.clear();
}

void WmfRecorder::strokePath()
{
  if (!pathReady_)
    return;
  pathReady_ = false;
  prepare(PenUse::Real, BrushUse::Any);
  for (const Ring& r : pathRings(false))
    emitPolylines(r, limits(0));
  path_.clear();
}

void WmfRecorder::strokeAndFillPath()
{
  if (!pathReady_)
    return;
  pathReady_ = false;
  // Open figures are closed for both fill and outline here, unlike in strokePath.
  emitShape(pathRings(true));
  path_.clear();
}

// ---- TMetafileCanvas --------------------------------------------------------------------------
namespace {

std::unique_ptr<WmfRecorder> makeRecorder(const TMetafile& metafile, int dpi)
{
  // A metafile without a frame reports the coordinate limit as device size, so that code asking
  // for the size does not get zero.
  const TSize size{metafile.Width() > 0 ? metafile.Width() : kWmfCoordLimit,
                   metafile.Height() > 0 ? metafile.Height() : kWmfCoordLimit};
  return std::make_unique<WmfRecorder>(dpi, size);
}

}  // namespace

// The metafile is held by reference and must outlive the canvas, as the destructor may still write
// to it. The cast holds because makeRecorder creates the engine passed to the base, which is
// constructed first.
TMetafileCanvas::TMetafileCanvas(TMetafile& metafile, int referenceDpi, const QString& createdBy,
                                 const QString& description)
    : TCanvas(makeRecorder(metafile, referenceDpi)),
      metafile_(metafile),
      recorder_(static_cast<WmfRecorder*>(&engine())),
      createdBy_(createdBy),
      description_(description)
{
}

TMetafileCanvas::~TMetafileCanvas()
{
  // An exception leaving a destructor would end the program, so it is stopped here. A caller who
  // wants to see the failure calls Finish directly.
  try {
    Finish();
  } catch (...) {
    // Out of memory while closing the clip: the metafile keeps what it had.
  }
}

void TMetafileCanvas::Finish()
{
  if (finished_)
    return;
  // Set before the work, so a failed call is not repeated by the destructor. What is drawn after
  // Finish no longer reaches the metafile.
  finished_ = true;
  recorder_->finish(metafile_);
  metafile_.createdBy_ = createdBy_;
  metafile_.description_ = description_;
}

}  // namespace korvane
