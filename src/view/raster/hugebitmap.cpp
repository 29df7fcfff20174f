// TQelHugeBitmap: the tile list, the tile readers and the composition of the visible part.
#include "view/raster/hugebitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "geometry/geometry.h"
#include "platform/bmpcodec.h"
#include "platform/canvas.h"
#include "platform/streams.h"

namespace korvane {

namespace {

//! The largest tile file read into memory: a 32-bit BMP of kMaxTilePixels and its headers.
constexpr qint64 kMaxTileFileBytes = TQelHugeBitmap::kMaxTilePixels * 4 + (qint64(1) << 20);

std::string fileText(const QString& name) { return QDir::toNativeSeparators(name).toStdString(); }

// Every text starts with "Tile ", which readBmp uses to recognise an error that already names the
// file.
[[noreturn]] void badTile(const QString& name, const std::string& what)
{
  throw EInvalidGraphic("Tile \"" + fileText(name) + "\": " + what);
}

//! Rounds to an integer, far values clamped first so the conversion stays defined.
Integer roundClamped(double v)
{
  // Two to the power of 30 leaves room for the one unit that compose adds to or takes from a
  // rounded edge.
  constexpr double kLimit = double(1 << 30);
  // NaN would pass through std::clamp unchanged, so it is turned into 0 first.
  if (std::isnan(v))
    return 0;
  return Round(std::clamp(v, -kLimit, kLimit));
}

std::uint32_t bigEndian32(const Byte* p)
{
  // Each byte is widened to unsigned before the shift, because a promoted int could not hold a
  // first byte of 128 or more shifted by 24.
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

Integer clampPels(double v)
{
  // A PNG density above the Integer range becomes the largest Integer instead of wrapping to a
  // negative one.
  return Integer(std::clamp(std::llround(v), 0LL, (long long)std::numeric_limits<Integer>::max()));
}

//! The resolution of a PNG's pHYs chunk when its unit is the metre; walks the chunks before
//! the image data, each length checked against what is left.
void pngResolution(const QByteArray& bytes, TileImage& tile)
{
  const auto* data = reinterpret_cast<const Byte*>(bytes.constData());
  const qint64 size = bytes.size();
  qint64 at = 8;  // after the signature
  // Here at stands on the start of a chunk: 4 bytes of length, 4 of type, the data, then 4 of
  // checksum.
  while (at + 8 <= size) {
    const std::uint32_t length = bigEndian32(data + at);
    const Byte* type = data + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
      return;
    // The 12 bytes are length, type and checksum. With only 10 bytes left the right side is -2, so
    // even an empty chunk ends the walk.
    if (qint64(length) > size - at - 12)
      return;  // a cut chunk: the reader reports the damage, if it matters
    if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9) {
      const Byte* p = data + at + 8;
      // Any other unit gives only the ratio of the two densities, so both fields stay 0 and
      // LoadBitmap falls back to scale 1.
      if (p[8] == 1) {
        tile.xPelsPerMeter = clampPels(bigEndian32(p));
        tile.yPelsPerMeter = clampPels(bigEndian32(p + 4));
      }
      return;
    }
    at += 12 + qint64(length);
  }
}

//! The density of a JPEG's JFIF segment (dots per inch or per centimetre).
void jpegResolution(const QByteArray& bytes, TileImage& tile)
{
  const auto* data = reinterpret_cast<const Byte*>(bytes.constData());
  const qint64 size = bytes.size();
  qint64 at = 2;  // after SOI
  // Each step expects 0xFF, a marker byte and a two-byte length; anything else ends the walk with
  // the resolution left at 0.
  while (at + 4 <= size && data[at] == 0xFF) {
    const Byte marker = data[at + 1];
    if (marker == 0xDA || marker == 0xD9)
      return;  // start of scan, end of image
    // The length counts its own two bytes but not the marker, hence the minimum of 2 and the step
    // of 2 + length: a segment of length 16 takes 18 bytes.
    const qint64 length = (qint64(data[at + 2]) << 8) | data[at + 3];
    if (length < 2 || length > size - at - 2)
      return;
    // A length of 16 guarantees that the last density byte, p[11], lies inside the segment.
    if (marker == 0xE0 && length >= 16 && std::memcmp(data + at + 4, "JFIF\0", 5) == 0) {
      const Byte* p = data + at + 4;
      const Byte units = p[7];
      const double x = (int(p[8]) << 8) | p[9];
      const double y = (int(p[10]) << 8) | p[11];
      // 300 dots per inch give 300 / 0.0254, rounded to 11811 per metre. Units of 0 state only an
      // aspect ratio and leave both fields 0.
      if (units == 1) {
        tile.xPelsPerMeter = clampPels(x / 0.0254);
        tile.yPelsPerMeter = clampPels(y / 0.0254);
      } else if (units == 2) {
        tile.xPelsPerMeter = clampPels(x * 100);
        tile.yPelsPerMeter = clampPels(y * 100);
      }
      return;
    }
    at += 2 + length;
  }
}

void checkPixels(const QString& name, qint64 width, qint64 height)
{
  if (width <= 0 || height <= 0)
    badTile(name, "the picture has no pixels");
  // The sides are tested before the product, so only sides within kBmpMaxSide are multiplied. An
  // area of exactly kMaxTilePixels still passes.
  if (width > kBmpMaxSide || height > kBmpMaxSide || width * height > TQelHugeBitmap::kMaxTilePixels)
    badTile(name, "the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels is larger than a tile may be");
}

TileImage readBmp(const QString& name, const QByteArray& bytes)
{
  TileImage tile;
  try {
    // The header is read on its own first, so an oversized picture is refused before DecodeBmp
    // runs.
    const BmpInfo head = ReadBmpInfo(bytes);
    checkPixels(name, head.width, head.height);
    BmpInfo info;
    tile.image = DecodeBmp(bytes, &info);
    tile.xPelsPerMeter = info.xPelsPerMeter;
    tile.yPelsPerMeter = info.yPelsPerMeter;
  } catch (const EInvalidGraphic& e) {
    // checkPixels throws the same exception type from inside this try block; its text already
    // names the tile and must not be wrapped twice.
    if (std::string(e.what()).rfind("Tile ", 0) == 0)
      throw;
    badTile(name, e.what());
  }
  // The 44 bytes after the file header: the info header and what follows it.
  const qint64 n = std::min<qint64>(44, std::max<qint64>(0, bytes.size() - 14));
  // A file with fewer than 44 bytes after the file header leaves the rest of the array zero.
  std::memcpy(tile.header.data(), bytes.constData() + 14, std::size_t(n));
  // LoadBitmap treats any value not above 0 as "none stated", so a negative one has to be refused
  // here.
  if (tile.xPelsPerMeter < 0 || tile.yPelsPerMeter < 0)
    badTile(name, "a negative resolution in pixels per metre");
  return tile;
}

TileImage readQtImage(const QString& name, const QByteArray& bytes, const char* format)
{
  TileImage tile;
  QByteArray copy = bytes;  // QBuffer needs a non-const array; the data is shared
  QBuffer device(&copy);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device, format);
  // The limit is in MiB and comes to 257, enough for a 32-bit picture of kMaxTilePixels. The
  // setting is static in Qt, so it applies to every QImageReader in the process.
  reader.setAllocationLimit(int(kMaxTileFileBytes >> 20));
  const QSize size = reader.size();
  if (!size.isValid())
    badTile(name, "the " + std::string(format) + " header cannot be read");
  checkPixels(name, size.width(), size.height());
  QImage image;
  if (!reader.read(&image) || image.isNull())
    badTile(name, "the " + std::string(format) + " data is not valid: " + reader.errorString().toStdString());
  tile.image = std::move(image);
  if (std::strcmp(format, "png") == 0)
    pngResolution(bytes, tile);
  else
    jpegResolution(bytes, tile);
  return tile;
}

}  // namespace

// The leading bytes choose the reader; the file name's extension plays no part.
TileImage ReadTileFile(const QString& FileName)
{
  if (QFileInfo(FileName).isDir())
    throw EFOpenError("Cannot open file \"" + fileText(FileName) + "\". It is a directory");
  TFileStream in(FileName, fmOpenRead);
  const qint64 size = in.Size();
  // Tested before the buffer is allocated; it also keeps the size within Integer for the read
  // below.
  if (size > kMaxTileFileBytes)
    badTile(FileName, "the file of " + std::to_string(size) + " bytes is larger than a tile may be");
  QByteArray bytes(qsizetype(size), Qt::Uninitialized);
  if (size > 0 && in.Read(bytes.data(), Integer(size)) != size)
    throw EReadError("Cannot read file \"" + fileText(FileName) + "\"");
  if (bytes.startsWith("BM"))
    return readBmp(FileName, bytes);
  if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
    return readQtImage(FileName, bytes, "png");
  if (bytes.startsWith("\xFF\xD8\xFF"))
    return readQtImage(FileName, bytes, "jpeg");
  badTile(FileName, bytes.isEmpty() ? "the file is empty" : "not a BMP, PNG or JPEG picture");
}

// ---- the raster ---------------------------------------------------------------------------

TQelHugeBitmap::TQelHugeBitmap(QObject* Owner) : TComponent(Owner) {}

TQelHugeBitmap::~TQelHugeBitmap()
{
  // The list is emptied before the calls, so a map that calls DelKorvane while detaching finds
  // nothing to erase and cannot disturb this loop.
  const std::vector<TQelHugeBitmapLink*> links = std::exchange(links_, {});
  for (TQelHugeBitmapLink* link : links)
    link->DetachFromRaster(this);
  Clear();
}

// The tile list is touched only at the end, so an exception while reading leaves it as it was.
// Linked maps are not notified; only SetEnabled does that.
void TQelHugeBitmap::LoadBitmap(Integer X, Integer Y, const QString& FileName)
{
  TileImage read = ReadTileFile(FileName);
  TQelHugeTile tile;
  // The file is opened by the name as given; the upper-cased name is what is kept.
  tile.FileName = tiles_.empty() ? FileName : FileName.toUpper();
  tile.X = X;
  tile.Y = Y;
  tile.Header = read.header;
  // No stated resolution: one tile pixel per map unit.
  tile.ScaleX = read.xPelsPerMeter > 0 ? Single(read.xPelsPerMeter / 1000.0) : 1.0f;
  tile.ScaleY = read.yPelsPerMeter > 0 ? Single(read.yPelsPerMeter / 1000.0) : 1.0f;
  tile.Bitmap = std::make_unique<TBitmap>(read.image);
  read.image = {};
  tile.Right = roundClamped(double(X) + tile.Bitmap->Width() / double(tile.ScaleX));
  tile.Bottom = roundClamped(double(Y) + tile.Bitmap->Height() / double(tile.ScaleY));
  tiles_.push_back(std::move(tile));
  // The cache key says nothing about the tiles, so each change to the list must set this flag or
  // the next paint would reuse the old picture.
  changed_ = true;
}

void TQelHugeBitmap::DeleteBitmap(const QString& FileName)
{
  if (tiles_.empty())
    return;
  const QString name = FileName.toUpper();
  // The stored name is upper-cased again because a tile loaded into an empty raster keeps its name
  // as given.
  const auto it = std::find_if(tiles_.begin(), tiles_.end(),
                               [&](const TQelHugeTile& t) { return t.FileName.toUpper() == name; });
  if (it == tiles_.end())
    return;
  tiles_.erase(it);
  changed_ = true;
}

void TQelHugeBitmap::Clear()
{
  tiles_.clear();
  changed_ = true;
}

// The reference points into the tile vector, so loading, deleting or clearing tiles can invalidate
// it.
const TQelHugeTile& TQelHugeBitmap::Tiles(Integer Index) const
{
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return tiles_[std::size_t(Index)];
}

void TQelHugeBitmap::SetEnabled(bool Value)
{
  if (Value == enabled_)
    return;
  enabled_ = Value;
  const std::vector<TQelHugeBitmapLink*> links = links_;  // a repaint may unlink a map
  // The loop runs over the copy, and a link is called only if it is still registered. Links added
  // meanwhile are not called.
  for (TQelHugeBitmapLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end())
      link->RasterChanged();
}

void TQelHugeBitmap::AddKorvane(TQelHugeBitmapLink* Map)
{
  // Duplicates are ignored, so a map is notified once per change and a single DelKorvane removes
  // it.
  if (Map != nullptr && std::find(links_.begin(), links_.end(), Map) == links_.end())
    links_.push_back(Map);
}

void TQelHugeBitmap::DelKorvane(TQelHugeBitmapLink* Map)
{
  const auto it = std::find(links_.begin(), links_.end(), Map);
  if (it != links_.end())
    links_.erase(it);
}

QObject* TQelHugeBitmap::LinkedMaps(Integer Index) const
{
  if (Index < 0 || Index >= LinkCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return links_[std::size_t(Index)]->LinkedComponent();
}

// ---- painting -------------------------------------------------------------------------------

void TQelHugeBitmap::PaintBitmap(TBitmap& Target, double Koef, Single X1, Single Y1, Single X2, Single Y2)
{
  PaintBitmap(Target.Canvas(), Target.Width(), Target.Height(), Koef, X1, Y1, X2, Y2);
}

void TQelHugeBitmap::PaintBitmap(TCanvas& Target, Integer Width, Integer Height, double Koef, Single X1, Single Y1,
                                 Single X2, Single Y2)
{
  if (tiles_.empty() || !enabled_ || Width <= 0 || Height <= 0)
    return;
  // The target's brush colour is part of the key because compose fills the areas without tiles
  // with it; the caller must set it before painting.
  const CacheKey key{X1, Y1, X2, Y2, Koef, Width, Height, Target.Brush.Color(), enabled_};
  if (changed_ || !(key == cacheKey_))
    compose(key);
  Target.Draw(0, 0, cache_);
  ++cacheCopyCount_;
}

void TQelHugeBitmap::compose(const CacheKey& key)
{
  changed_ = false;
  cacheKey_ = key;
  ++composeCount_;
  cache_.SetSize(key.width, key.height);
  TCanvas& canvas = cache_.Canvas();
  canvas.Brush.SetColor(key.brush);
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  canvas.SetCopyMode(cmSrcCopy);
  // Covers the whole cache, so nothing of the previous composition shows where no tile lies.
  canvas.FillRect({0, 0, key.width, key.height});

  const double X1 = key.X1, Y1 = key.Y1, X2 = key.X2, Y2 = key.Y2, k = key.koef;
  for (TQelHugeTile& tile : tiles_) {
    // A coarse test on the rounded box; the exact edges are worked out below, and a tile that only
    // seemed to meet the rectangle drops out at R <= L or B <= T.
    if (!TestObject(Single(tile.X), Single(tile.Y), Single(tile.Right), Single(tile.Bottom), key.X1, key.Y1, key.X2,
                    key.Y2))
      continue;
    const Integer w = tile.Bitmap->Width();
    const Integer h = tile.Bitmap->Height();
    const double right = tile.X + w / double(tile.ScaleX);
    const double bottom = tile.Y + h / double(tile.ScaleY);
    // Clipped to the rectangle in whole map units, one unit wider on each clipped side so
    // that stretched edges meet; never beyond the tile itself.
    const double L = tile.X < X1 ? std::max<double>(roundClamped(X1) - 1, tile.X) : tile.X;
    const double R = right > X2 ? std::min<double>(roundClamped(X2) + 1, right) : right;
    const double T = tile.Y < Y1 ? std::max<double>(roundClamped(Y1) - 1, tile.Y) : tile.Y;
    const double B = bottom > Y2 ? std::min<double>(roundClamped(Y2) + 1, bottom) : bottom;
    if (R <= L || B <= T)
      continue;
    // With a tile at 0, ScaleX 2, X1 = 250.4 and k = 2, L is 249: the source starts at pixel 498
    // and the destination at -2.8, rounded to -3, just outside the cache.
    const TRect source{std::clamp(roundClamped((L - tile.X) * tile.ScaleX), 0, w),
                       std::clamp(roundClamped((T - tile.Y) * tile.ScaleY), 0, h),
                       std::clamp(roundClamped((R - tile.X) * tile.ScaleX), 0, w),
                       std::clamp(roundClamped((B - tile.Y) * tile.ScaleY), 0, h)};
    // Both edges are rounded from map positions rather than adding a rounded width, so two tiles
    // sharing an unclipped edge meet on the same device pixel.
    const TRect dest{roundClamped((L - X1) * k), roundClamped((T - Y1) * k), roundClamped((R - X1) * k),
                     roundClamped((B - Y1) * k)};
    // At a small k a tile can shrink to nothing: 10 map units at k = 0.01 from the left edge round
    // to 0 ... 0.
    if (source.Right <= source.Left || source.Bottom <= source.Top || dest.Right <= dest.Left ||
        dest.Bottom <= dest.Top)
      continue;
    // Tiles are copied in loading order, so where two overlap the later one covers the earlier.
    canvas.CopyRect(dest, tile.Bitmap->Canvas(), source);
    ++tileCopyCount_;
  }
}

}  // namespace korvane
