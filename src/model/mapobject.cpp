// Map object record: detail block access (vertices, text label, note), detail size, the
// address record's stored form and the box computation.
#include "model/mapobject.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <limits>
#include <ostream>

#include "model/maplist.h"
#include "model/textmeasure.h"
#include "platform/canvas.h"
#include "geometry/geometry.h"

namespace korvane {

// Detail blocks and the address record are read and written field by field with memcpy at
// their stored offsets; the stored form is little-endian, and so must the host be.
static_assert(std::endian::native == std::endian::little,
              "detail blocks are accessed in host byte order, which must be little-endian");

namespace {


// Stored text block offsets.
constexpr std::size_t kTextX = 0, kTextY = 4, kTextAngle = 8, kTextFont = 12, kTextSize = 13,
                      kTextLength = 17;
// Stored note block offsets.
constexpr std::size_t kNoteX = 0, kNoteY = 4, kNoteLib = 8, kNotePic = 39, kNoteLength = 70;
// Address record offsets and the house number's capacity.
constexpr std::size_t kAdrUlica = 0, kAdrDom = 2, kAdrUlica1 = 9, kAdrDom1 = 11;
constexpr int kDomLength = 6;

static_assert(kTextLength + 4 == std::size_t(kTextBlockHeader));
static_assert(kNoteLength + 4 == std::size_t(kNoteBlockHeader));
static_assert(kNotePic == kNoteLib + kShortNameLength + 1);
static_assert(kAdrDom1 + kDomLength + 1 == std::size_t(kAdresRecordSize));
static_assert(kAdrUlica1 == kAdrDom + kDomLength + 1 && kAdrDom1 == kAdrUlica1 + 2);

template <typename T>
[[nodiscard]] T load(const Byte* p)
{
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void store(Byte* p, T v)
{
  std::memcpy(p, &v, sizeof v);
}

[[nodiscard]] bool refusedByLock(const TQELMapObjectMem& Obj, bool mpLocked)
{
  return Obj.Lock && mpLocked;
}

void writeVertex(DetailBlock& block, std::size_t i, Single X, Single Y)
{
  store(block.data() + i * std::size_t(kVertexRecordSize), X);
  store(block.data() + i * std::size_t(kVertexRecordSize) + 4, Y);
}

// The vertex count the changing operations work from. A block shorter than Count (shortened
// through a copy that shares it) is first grown back with zero vertices, so that every
// vertex up to Count can be moved and written without leaving the block.
[[nodiscard]] std::size_t prepareVertices(TQELMapObjectMem& Obj)
{
  const auto n = static_cast<std::size_t>(std::max<Integer>(Obj.Count, 0));
  if (Obj.Detail->size() < n * std::size_t(kVertexRecordSize))
    Obj.Detail->resize(n * std::size_t(kVertexRecordSize));
  return n;
}

// Length field of a stored text or note block, cut to the characters the block holds.
[[nodiscard]] std::size_t storedLength(const DetailBlock& block, std::size_t lengthAt)
{
  const std::size_t header = lengthAt + 4;
  if (block.size() < header)
    return 0;
  const Integer length = load<Integer>(block.data() + lengthAt);
  const std::size_t room = block.size() - header;
  return length <= 0 ? 0 : std::min<std::size_t>(std::size_t(length), room);
}

// Makes Obj's block exactly `size` bytes (creating it when there is none) and sets Count.
DetailBlock& sizeBlock(TQELMapObjectMem& Obj, std::size_t size)
{
  if (!Obj.Detail)
    Obj.Detail = MakeDetail(size);
  else if (Obj.Detail->size() != size)
    Obj.Detail->resize(size);
  Obj.Count = static_cast<Integer>(size);
  return *Obj.Detail;
}

// The least and greatest X and Y of the points added, found as MinMaxValue finds them over
// each axis (the first point sets both; a point lower than the least is not also compared
// with the greatest), without collecting the points first.
struct PointRange {
  Single minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool any = false;

  static void fold(Single v, Single& lo, Single& hi)
  {
    // The two tests are made independently, without a branch: a point lower than the least
    // is never greater than the greatest as well, since the least never exceeds the
    // greatest (and NaN passes neither test), so this is MinMaxValue's else-chain exactly.
    lo = v < lo ? v : lo;
    hi = hi < v ? v : hi;
  }
  void add(Single x, Single y)
  {
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
      return;
    }
    fold(x, minX, maxX);
    fold(y, minY, maxY);
  }
};

void setBox(TQELMapObjectMem& Obj, Single minX, Single minY, Single maxX, Single maxY, Single w)
{
  minX -= w;
  minY -= w;
  maxX += w;
  maxY += w;
  Obj.X = minX, Obj.Y = minY;
  Obj.X1 = maxX, Obj.Y1 = minY;
  Obj.X2 = maxX, Obj.Y2 = maxY;
  Obj.X3 = minX, Obj.Y3 = maxY;
}

// Corners of a text label: the extent measured with a font of Size*10 pixels, divided by 10,
// laid out from the anchor and turned about it by Angle tenths of a degree.
// The extent of the label at ten times its size, from the cache when one is given.
TSize labelExtent(const TQELMapText& text, TCanvas& canvas, const TextMeasureFonts& fonts, TextExtentCache* cache)
{
  const AnsiString& face = text.Font == 1 ? fonts.FontSystem1 : fonts.FontSystem;
  // Size comes from files; keep the pixel height inside Integer.
  const auto height = static_cast<Integer>(std::clamp<std::int64_t>(
      -std::int64_t(text.Size) * 10, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
  std::string key;
  if (cache) {
    // Everything the measurement reads: the surface, the face, the height and the text.
    key.reserve(face.size() + text.Text.size() + 32);
    key.append(std::to_string(reinterpret_cast<std::uintptr_t>(&canvas))).push_back('\x01');
    key.append(face).push_back('\x01');
    key.append(std::to_string(height)).push_back('\x01');
    key.append(text.Text);
    if (const TSize* known = cache->find(key))
      return *known;
  }
  canvas.Font.SetName(face);
  TLogFont lf = canvas.Font.GetDescription();
  lf.FaceName = face;
  lf.Height = height;
  lf.Escapement = 0;
  lf.Orientation = 0;
  lf.Weight = 400;
  canvas.Font.SetDescription(lf);
  const TSize extent = canvas.TextExtent(text.Text);
  if (cache)
    cache->store(std::move(key), extent);
  return extent;
}

void measureText(TQELMapObjectMem& Obj, TCanvas& canvas, const TextMeasureFonts& fonts, TextExtentCache* cache)
{
  TQELMapText text;
  DetailGetText(Obj, text);

  const TSize extent = labelExtent(text, canvas, fonts, cache);
  const Integer width = Div(extent.cx, 10);
  const Integer high = Div(extent.cy, 10);

  Obj.X = text.X;
  Obj.Y = text.Y;
  Obj.X1 = static_cast<Single>(double(text.X) + width);
  Obj.Y1 = text.Y;
  Obj.X2 = Obj.X1;
  Obj.Y2 = static_cast<Single>(double(text.Y) + high);
  Obj.X3 = text.X;
  Obj.Y3 = Obj.Y2;
  const auto angle = static_cast<Single>(text.Angle / 10.0);
  Rotate(Obj.X, Obj.Y, angle, Obj.X1, Obj.Y1);
  Rotate(Obj.X, Obj.Y, angle, Obj.X2, Obj.Y2);
  Rotate(Obj.X, Obj.Y, angle, Obj.X3, Obj.Y3);
}

}  // namespace

// ---- the record's vertex accessors ------------------------------------------------------

Integer TQELMapObjectMem::vertexCount() const
{
  if (!Detail || Count <= 0)
    return 0;
  return static_cast<Integer>(std::min<std::size_t>(std::size_t(Count), Detail->size() / std::size_t(kVertexRecordSize)));
}

TQELMapPixel TQELMapObjectMem::vertex(Integer i) const
{
  if (i < 0 || i >= vertexCount())
    return {};
  const Byte* p = Detail->data() + std::size_t(i) * std::size_t(kVertexRecordSize);
  return {load<Single>(p), load<Single>(p + 4)};
}

void TQELMapObjectMem::setVertex(Integer i, TQELMapPixel p)
{
  if (i < 0 || i >= vertexCount())
    return;
  writeVertex(*Detail, std::size_t(i), p.X, p.Y);
}

// ---- shifting -----------------------------------------------------------------------------

void ShiftDetail(TQELMapObjectMem& Obj, Single DX, Single DY)
{
  if (!Obj.Detail)
    return;
  DetailBlock& block = *Obj.Detail;
  auto shift = [&](std::size_t i) {
    const Byte* p = block.data() + i * std::size_t(kVertexRecordSize);
    writeVertex(block, i, load<Single>(p) + DX, load<Single>(p + 4) + DY);
  };
  if (Obj.Tag == okText || Obj.Tag == okZametka) {
    if (block.size() >= std::size_t(kVertexRecordSize))
      shift(0);
  } else if (IsVertexKind(Obj.Tag)) {
    // Only whole points inside the block: one shorter than its Count claims is shifted as
    // far as it goes instead of being written past its end.
    const auto n = std::size_t(Obj.vertexCount());
    for (std::size_t i = 0; i < n; ++i)
      shift(i);
  }
}

// ---- sizes and the address record -------------------------------------------------------

std::ostream& operator<<(std::ostream& os, const HouseNumber& h)
{
  return os << h.view();
}

Integer GetSizeDetail(const TQELMapObjectMem& Obj)
{
  switch (Obj.Tag) {
    case okPolygon:
    case okLine:
    case okPixel:
    case okBezier:
    case okEllipse: {
      // Count comes from files; a count too large for the byte size saturates rather than wraps.
      const std::int64_t bytes = std::int64_t(Obj.Count) * 8;
      return static_cast<Integer>(std::clamp<std::int64_t>(
          bytes, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
    }
    case okText:
    case okBitmap:
    case okZametka:
    case okGroup:
      return Obj.Count;
    default:
      return 0;
  }
}

void EncodeAdres(const TQELMapAdres& adres, std::span<Byte, kAdresRecordSize> out)
{
  std::fill(out.begin(), out.end(), Byte(0));
  store(out.data() + kAdrUlica, adres.Ulica);
  WriteShortString(out.data() + kAdrDom, kDomLength, adres.Dom);
  store(out.data() + kAdrUlica1, adres.Ulica1);
  WriteShortString(out.data() + kAdrDom1, kDomLength, adres.Dom1);
}

TQELMapAdres DecodeAdres(std::span<const Byte, kAdresRecordSize> in)
{
  TQELMapAdres adres;
  DecodeAdresInto(in.data(), adres);
  return adres;
}

void DecodeAdresInto(const Byte* in, TQELMapAdres& out)
{
  static_assert(std::endian::native == std::endian::little);
  static_assert(kDomLength == int(HouseNumber::kCapacity));
  // Bytes 2..9 hold Dom and the low byte of Ulica1, bytes 10..17 the high byte of Ulica1
  // and Dom1: two loads cover both numbers without reading past the record.
  const auto dom = load<std::uint64_t>(in + kAdrDom);
  const auto dom1 = load<std::uint64_t>(in + kAdrDom1 - 1);
  out.Ulica = load<SmallInt>(in + kAdrUlica);
  out.Dom.setStored(dom);
  out.Ulica1 = static_cast<SmallInt>(static_cast<std::uint16_t>((dom >> 56) | ((dom1 & 0xFF) << 8)));
  out.Dom1.setStored(dom1 >> 8);
}

// ---- vertices ---------------------------------------------------------------------------

void DetailGetCoo(const TQELMapObjectMem& Obj, Integer Index, Single& X, Single& Y)
{
  if (Obj.Tag == okGroup || Index < 0 || Index >= Obj.vertexCount())
    return;
  const TQELMapPixel p = Obj.vertex(Index);
  X = p.X;
  Y = p.Y;
}

void DetailPutCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y, bool mpLocked)
{
  if (refusedByLock(Obj, mpLocked) || Obj.Tag == okGroup)
    return;
  // Without a block the first vertex is created, whatever Index asked for.
  if (!Obj.Detail) {
    Obj.Detail = MakeDetail(std::size_t(kVertexRecordSize));
    writeVertex(*Obj.Detail, 0, X, Y);
    Obj.Count = 1;
    return;
  }
  if (Index < 0)
    return;
  const std::size_t n = prepareVertices(Obj);
  if (std::size_t(Index) >= n) {
    // Past the end: exactly one vertex is appended, at the new last position.
    Obj.Detail->resize((n + 1) * std::size_t(kVertexRecordSize));
    writeVertex(*Obj.Detail, n, X, Y);
    Obj.Count = static_cast<Integer>(n + 1);
    return;
  }
  writeVertex(*Obj.Detail, std::size_t(Index), X, Y);
}

void DetailInsCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y, bool mpLocked)
{
  if (refusedByLock(Obj, mpLocked) || Obj.Tag == okGroup)
    return;
  // An object without a block holds no vertices, whatever its Count says.
  if (!Obj.Detail) {
    Obj.Detail = MakeDetail();
    Obj.Count = 0;
  }
  const std::size_t n = prepareVertices(Obj);
  const std::size_t at = std::clamp<std::size_t>(std::size_t(std::max<Integer>(Index, 0)), 0, n);
  DetailBlock& block = *Obj.Detail;
  block.insert(block.begin() + std::ptrdiff_t(at * std::size_t(kVertexRecordSize)), std::size_t(kVertexRecordSize), Byte(0));
  block.resize((n + 1) * std::size_t(kVertexRecordSize));
  writeVertex(block, at, X, Y);
  Obj.Count = static_cast<Integer>(n + 1);
}

void DetailDelCoo(TQELMapObjectMem& Obj, Integer Index, bool mpLocked)
{
  if (refusedByLock(Obj, mpLocked) || Obj.Tag == okGroup || Obj.Count <= 0 || !Obj.Detail)
    return;
  if (Index < 0 || Index >= Obj.Count)
    return;
  // The last vertex: the object lets go of its block. Copies still sharing it keep it as
  // it was, so a stored object is not left referring to a block emptied under it.
  if (Obj.Count == 1) {
    Obj.Detail.reset();
    Obj.Count = 0;
    return;
  }
  const std::size_t n = prepareVertices(Obj);
  DetailBlock& block = *Obj.Detail;
  const auto from = block.begin() + std::ptrdiff_t(std::size_t(Index) * std::size_t(kVertexRecordSize));
  block.erase(from, from + std::size_t(kVertexRecordSize));
  block.resize((n - 1) * std::size_t(kVertexRecordSize));
  Obj.Count = static_cast<Integer>(n - 1);
}

// ---- text label -------------------------------------------------------------------------

void DetailGetText(const TQELMapObjectMem& Obj, TQELMapText& Text)
{
  if (!Obj.Detail || Obj.Detail->size() < std::size_t(kTextBlockHeader))
    return;
  const DetailBlock& block = *Obj.Detail;
  const Byte* p = block.data();
  Text.X = load<Single>(p + kTextX);
  Text.Y = load<Single>(p + kTextY);
  Text.Angle = load<Integer>(p + kTextAngle);
  Text.Font = p[kTextFont];
  Text.Size = load<Integer>(p + kTextSize);
  const std::size_t length = storedLength(block, kTextLength);
  Text.Text.assign(reinterpret_cast<const char*>(p + kTextBlockHeader), length);
}

void DetailPutText(TQELMapObjectMem& Obj, const TQELMapText& Text, bool mpLocked)
{
  if (refusedByLock(Obj, mpLocked))
    return;
  const std::size_t length = Text.Text.size();
  DetailBlock& block = sizeBlock(Obj, length + std::size_t(kTextBlockExtra));
  Byte* p = block.data();
  store(p + kTextX, Text.X);
  store(p + kTextY, Text.Y);
  store(p + kTextAngle, Text.Angle);
  p[kTextFont] = Text.Font;
  store(p + kTextSize, Text.Size);
  store(p + kTextLength, static_cast<Integer>(length));
  std::memcpy(p + kTextBlockHeader, Text.Text.data(), length);
  p[kTextBlockHeader + length] = 0;
}

// ---- note -------------------------------------------------------------------------------

void DetailGetZametka(const TQELMapObjectMem& Obj, TQELMapZametka& Zametka)
{
  if (!Obj.Detail || Obj.Detail->size() < std::size_t(kNoteBlockHeader))
    return;
  const DetailBlock& block = *Obj.Detail;
  const Byte* p = block.data();
  Zametka.X = load<Single>(p + kNoteX);
  Zametka.Y = load<Single>(p + kNoteY);
  Zametka.NameLib = ReadShortString(p + kNoteLib, kShortNameLength);
  Zametka.NamePic = ReadShortString(p + kNotePic, kShortNameLength);
  const std::size_t length = storedLength(block, kNoteLength);
  Zametka.Text.assign(reinterpret_cast<const char*>(p + kNoteBlockHeader), length);
}

NoteView DetailNoteView(const TQELMapObjectMem& Obj)
{
  NoteView v;
  if (!Obj.Detail || Obj.Detail->size() < std::size_t(kNoteBlockHeader))
    return v;
  const Byte* p = Obj.Detail->data();
  const auto name = [p](std::size_t at) {
    const std::size_t length = std::min<std::size_t>(p[at], std::size_t(kShortNameLength));
    return std::string_view(reinterpret_cast<const char*>(p + at + 1), length);
  };
  v.X = load<Single>(p + kNoteX);
  v.Y = load<Single>(p + kNoteY);
  v.NameLib = name(kNoteLib);
  v.NamePic = name(kNotePic);
  return v;
}

void DetailPutZametka(TQELMapObjectMem& Obj, const TQELMapZametka& Zametka, bool mpLocked)
{
  if (refusedByLock(Obj, mpLocked))
    return;
  const std::size_t length = Zametka.Text.size();
  DetailBlock& block = sizeBlock(Obj, length + std::size_t(kNoteBlockExtra));
  Byte* p = block.data();
  store(p + kNoteX, Zametka.X);
  store(p + kNoteY, Zametka.Y);
  WriteShortString(p + kNoteLib, kShortNameLength, Zametka.NameLib);
  WriteShortString(p + kNotePic, kShortNameLength, Zametka.NamePic);
  store(p + kNoteLength, static_cast<Integer>(length));
  std::memcpy(p + kNoteBlockHeader, Zametka.Text.data(), length);
  p[kNoteBlockHeader + length] = 0;
}

// ---- box --------------------------------------------------------------------------------

namespace {

void raschet(TQELMapObjectMem& Obj, TCanvas* canvas, const TextMeasureFonts& fonts, TextExtentCache* cache)
{
  const auto w = static_cast<Single>(Obj.Pen.Width / 2.0);
  switch (Obj.Tag) {
    case okPolygon:
    case okLine:
    case okPixel:
    case okBezier:
    case okEllipse: {
      const auto n = static_cast<std::size_t>(Obj.vertexCount());
      if (n == 0)
        return;
      // The vertices are read straight from the block, one after the other.
      const Byte* p = Obj.Detail->data();
      PointRange r;
      r.add(load<Single>(p), load<Single>(p + 4));
      for (std::size_t i = 1; i < n; ++i) {
        p += kVertexRecordSize;
        PointRange::fold(load<Single>(p), r.minX, r.maxX);
        PointRange::fold(load<Single>(p + 4), r.minY, r.maxY);
      }
      setBox(Obj, r.minX, r.minY, r.maxX, r.maxY, w);
      return;
    }
    case okText:
      if (canvas && Obj.Detail && Obj.Detail->size() >= std::size_t(kTextBlockHeader))
        measureText(Obj, *canvas, fonts, cache);
      return;
    case okZametka: {
      if (!Obj.Detail || Obj.Detail->size() < kNoteY + 4)
        return;
      const Single x = load<Single>(Obj.Detail->data() + kNoteX);
      const Single y = load<Single>(Obj.Detail->data() + kNoteY);
      Obj.X = Obj.X1 = Obj.X2 = Obj.X3 = x;
      Obj.Y = Obj.Y1 = Obj.Y2 = Obj.Y3 = y;
      return;
    }
    case okGroup: {
      if (!Obj.Members || Obj.Members->Count() == 0)
        return;
      PointRange r;
      for (TQELMapObjectMem& m : *Obj.Members) {
        raschet(m, canvas, fonts, cache);
        r.add(m.X, m.Y);
        r.add(m.X1, m.Y1);
        r.add(m.X2, m.Y2);
        r.add(m.X3, m.Y3);
      }
      setBox(Obj, r.minX, r.minY, r.maxX, r.maxY, w);
      return;
    }
    default:
      // Bitmaps (and unknown kinds) have no box of their own.
      return;
  }
}

}  // namespace

void RaschetMapObject(TQELMapObjectMem& Obj, TCanvas* canvas, const TextMeasureFonts& fonts)
{
  raschet(Obj, canvas, fonts, nullptr);
}

void RaschetMapObject(TQELMapObjectMem& Obj, TCanvas* canvas, const TextMeasureFonts& fonts, TextExtentCache& Cache)
{
  raschet(Obj, canvas, fonts, &Cache);
}

}  // namespace korvane
