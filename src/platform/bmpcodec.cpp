// bmpcodec: decoding and encoding of Windows BMP files; the rules are stated in bmpcodec.h.
#include "platform/bmpcodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {
namespace {

// Turns BMP bytes into a QImage and back, raising EInvalidGraphic on input it cannot handle.
// Decoding first runs parseHeaders, which checks the headers against the data size and returns a
// Layout; decodeRows and decodeRle rely on it for offsets, strides, masks and palette. Encoding
// works out all sizes first, fills one zeroed buffer and, up to 8 bits, takes its indices from
// takeIndexed or indexColours. indexColours keeps the exact colours while they fit and otherwise
// hands over to medianCut. Nothing is shared between calls.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitfields = 6,
};

// The offset in the message is the byte position of the field or data at fault. Being noreturn, it
// also ends switch cases that have no break, such as the JPEG and PNG ones.
[[noreturn]] void fail(const std::string& what, std::size_t offset)
{
  throw EInvalidGraphic("Bitmap image is not valid: " + what + " (offset " + std::to_string(offset) + ")");
}

[[noreturn]] void failWrite(const std::string& what)
{
  throw EInvalidGraphic("Cannot write a BMP file: " + what);
}

std::string hex(std::uint32_t v)
{
  static const char digits[] = "0123456789ABCDEF";
  std::string s = "0x";
  // Always eight digits, highest nibble first: 0x7C00 gives "0x00007C00".
  for (int shift = 28; shift >= 0; shift -= 4)
    s += digits[(v >> shift) & 0xF];
  return s;
}

// Little-endian reads; every caller has checked that the bytes are there.
[[nodiscard]] std::uint16_t u16(const Byte* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
[[nodiscard]] std::uint32_t u32(const Byte* p)
{
  // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or more
  // shifted by 24 would not fit.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
[[nodiscard]] std::int32_t i32(const Byte* p) { return static_cast<std::int32_t>(u32(p)); }

// One colour channel of a 16- or 32-bit pixel. A channel of n bits is scaled to 0..255 by
// rounding v * 255 / (2^n - 1), so full scale is 255 at any width and 5-bit 16 reads as 132.
struct ChannelMask {
  // The mask stays in its place within the pixel; shift moves the channel down to bit 0, and max
  // is its largest value after that.
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;  // 0 when the channel is absent

  [[nodiscard]] int extract(std::uint32_t pixel) const
  {
    if (max == 0)
      return 0;
    const std::uint64_t v = (pixel & mask) >> shift;
    // Adding max / 2 makes the division round to nearest: 6-bit 32 gives (8160 + 31) / 63 = 130.
    // The 64-bit product is needed because a mask may be up to 32 bits wide.
    return int((v * 255 + max / 2) / max);
  }
};

ChannelMask makeMask(std::uint32_t mask, const char* name, std::size_t offset)
{
  ChannelMask m;
  // A zero mask means an absent channel and must return here, since the loop below would never
  // find a set bit.
  if (mask == 0)
    return m;
  m.mask = mask;
  while (((mask >> m.shift) & 1) == 0)
    ++m.shift;
  // For 0x07E0 the shift is 5 and bits is 0x3F; 0x3F & 0x40 is 0, so it passes. For 0x0500 bits is
  // 5, and 5 & 6 is 4, so it is refused.
  const std::uint64_t bits = std::uint64_t(mask) >> m.shift;
  // A contiguous run of ones plus one is a power of two.
  if ((bits & (bits + 1)) != 0)
    fail(std::string(name) + " colour mask " + hex(mask) + " is not contiguous", offset);
  m.max = bits;
  return m;
}

// Everything the headers say, checked against the data.
struct Layout {
  BmpInfo info;
  // Held as the raw file value, so that an unlisted number reaches the default case of the switch
  // in parseHeaders.
  std::uint32_t compression = kRgb;
  std::size_t pixelOffset = 0;
  std::size_t stride = 0;  // bytes per stored row, padded to 4
  std::array<QRgb, 256> palette{};
  ChannelMask red, green, blue, alpha;
  // True only if the headers give a non-zero alpha mask; otherwise decodeRows makes each pixel
  // opaque.
  bool useAlpha = false;

  [[nodiscard]] QRgb colour(unsigned index) const
  {
    // An index past the palette is black: a clipped palette must not read beyond its entries.
    return index < unsigned(info.paletteSize) ? palette[index] : qRgb(0, 0, 0);
  }
};

Layout parseHeaders(const Byte* d, std::size_t n)
{
  // The checks run from the front of the data backwards: each length test comes before the reads
  // that depend on it, so their order matters.
  if (d == nullptr || n == 0)
    fail("the data is empty", 0);
  if (n < 2 || d[0] != 'B' || d[1] != 'M')
    fail("the signature \"BM\" is missing", 0);
  if (n < kFileHeaderSize)
    fail("the file header needs 14 bytes, the data holds " + std::to_string(n), 0);
  const std::uint32_t offBits = u32(d + 10);

  if (n < kFileHeaderSize + 4)
    fail("the info header size runs past the end of the data", kFileHeaderSize);
  const std::uint32_t headerSize = u32(d + kFileHeaderSize);
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124)
    fail("info header size " + std::to_string(headerSize) + " is none of 12, 40, 52, 56, 108, 124",
         kFileHeaderSize);
  // From here on all fields of the stated header size can be read without further tests; for the
  // non-core sizes that covers at least the 40 bytes used below.
  if (n < kFileHeaderSize + headerSize)
    fail("the info header of " + std::to_string(headerSize) + " bytes runs past the end of the data",
         kFileHeaderSize);

  const Byte* h = d + kFileHeaderSize;
  Layout l;
  const bool core = headerSize == 12;
  // 64-bit, so that negating the height and multiplying the sides below cannot overflow.
  std::int64_t width = 0, height = 0;
  std::uint32_t colorsUsed = 0;
  int bpp = 0;
  // The 12-byte header has 16-bit unsigned sides, so it is never top-down, and no compression or
  // colour count; those keep their defaults of kRgb and 0.
  if (core) {
    width = u16(h + 4);
    height = u16(h + 6);
    bpp = u16(h + 10);
  } else {
    width = i32(h + 4);
    height = i32(h + 8);
    bpp = u16(h + 14);
    l.compression = u32(h + 16);
    l.info.xPelsPerMeter = i32(h + 24);
    l.info.yPelsPerMeter = i32(h + 28);
    colorsUsed = u32(h + 32);
  }
  const std::size_t widthAt = kFileHeaderSize + 4;
  const std::size_t heightAt = kFileHeaderSize + (core ? 6 : 8);
  const std::size_t bppAt = kFileHeaderSize + (core ? 10 : 14);
  const std::size_t compressionAt = kFileHeaderSize + 16;

  if (width <= 0)
    fail("width " + std::to_string(width) + " is not positive", widthAt);
  if (width > kBmpMaxSide)
    fail("width " + std::to_string(width) + " is larger than " + std::to_string(kBmpMaxSide), widthAt);
  if (height == 0)
    fail("height is zero", heightAt);
  // The sign of the height only gives the row order, so it is stored before the height is made
  // positive.
  l.info.topDown = height < 0;
  height = height < 0 ? -height : height;  // int64: the negation of INT32_MIN is fine
  if (height > kBmpMaxSide)
    fail("height " + std::to_string(height) + " is larger than " + std::to_string(kBmpMaxSide), heightAt);
  if (width * height > kBmpMaxPixels)
    fail(std::to_string(width) + " x " + std::to_string(height) + " pixels are more than 2^28", widthAt);
  l.info.width = int(width);
  l.info.height = int(height);

  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    fail(std::to_string(bpp) + " bits per pixel are not supported", bppAt);
  // A 12-byte header has no compression field and so no way to give colour masks.
  if (core && (bpp == 16 || bpp == 32))
    fail(std::to_string(bpp) + " bits per pixel are not supported with a 12-byte header", bppAt);
  l.info.bitsPerPixel = bpp;

  switch (l.compression) {
    case kRgb:
      break;
    case kRle8:
    case kRle4:
      // RLE8 goes only with 8 bits and RLE4 only with 4; decodeRle picks its unpacking from the
      // compression alone and counts on this.
      if (bpp != (l.compression == kRle8 ? 8 : 4))
        fail(std::string(l.compression == kRle8 ? "RLE8" : "RLE4") + " compression with " + std::to_string(bpp) +
                 " bits per pixel",
             compressionAt);
      if (l.info.topDown)
        fail("a top-down bitmap cannot be RLE compressed", heightAt);
      break;
    case kBitfields:
    case kAlphaBitfields:
      if (bpp != 16 && bpp != 32)
        fail("colour masks with " + std::to_string(bpp) + " bits per pixel", compressionAt);
      break;
    case kJpeg:
    case kPng:
      fail(std::string(l.compression == kJpeg ? "JPEG" : "PNG") + " compression is not supported", compressionAt);
    default:
      fail("compression " + std::to_string(l.compression) + " is unknown", compressionAt);
  }
  l.info.compression = int(l.compression);

  // Colour masks: inside headers of 52 bytes and more, otherwise three (or, with alpha, four)
  // DWORDs right after a 40-byte header.
  std::size_t headersEnd = kFileHeaderSize + headerSize;
  if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
    // Byte 54 serves both cases: the masks that follow a 40-byte header start at the same place as
    // those inside a longer one.
    const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
    std::size_t count = headerSize >= 56 ? 4 : 3;  // a 52-byte header has no alpha mask
    if (headerSize == kInfoHeaderSize) {
      count = l.compression == kAlphaBitfields ? 4 : 3;
      // Masks after a 40-byte header push the end of the headers from 54 to 66, or to 70 with
      // alpha. The palette and pixel offset checks below use the moved end.
      headersEnd += count * 4;
      if (n < headersEnd)
        fail("the colour masks run past the end of the data", at);
    }
    l.red = makeMask(u32(d + at), "red", at);
    l.green = makeMask(u32(d + at + 4), "green", at + 4);
    l.blue = makeMask(u32(d + at + 8), "blue", at + 8);
    if (count == 4) {
      l.alpha = makeMask(u32(d + at + 12), "alpha", at + 12);
      l.useAlpha = l.alpha.max != 0;
    }
  } else if (bpp == 16) {
    // Without masks, 16-bit pixels are read as 5-5-5 and the top bit is ignored.
    l.red = makeMask(0x7C00, "red", 0);
    l.green = makeMask(0x03E0, "green", 0);
    l.blue = makeMask(0x001F, "blue", 0);
  } else if (bpp == 32) {
    // The fourth byte is ignored here: useAlpha stays false, so the pixels come out opaque.
    l.red = makeMask(0x00FF0000, "red", 0);
    l.green = makeMask(0x0000FF00, "green", 0);
    l.blue = makeMask(0x000000FF, "blue", 0);
  }

  // The palette: biClrUsed entries (0 means all 2^bpp) of B, G, R, reserved; a core header has
  // all 2^bpp entries of B, G, R. Above 8 bits a palette may be present but is not used.
  if (bpp <= 8) {
    const std::uint64_t indexable = std::uint64_t(1) << bpp;
    const std::uint64_t entries = colorsUsed == 0 ? indexable : colorsUsed;
    // This bound also keeps the entries within the 256 slots of Layout::palette and makes the size
    // product below small.
    if (entries > indexable)
      fail("a palette of " + std::to_string(entries) + " entries is more than " + std::to_string(bpp) +
               " bits per pixel can index",
           kFileHeaderSize + 32);
    const std::size_t entrySize = core ? 3 : 4;
    const std::size_t start = headersEnd;
    // The subtraction cannot wrap, as headersEnd has been checked against n. The declared length
    // must fit in the data even if fewer entries are kept below.
    if (entries * entrySize > n - start)
      fail("a palette of " + std::to_string(entries) + " entries runs past the end of the data", start);
    // Some writers leave the palette shorter than declared and start the pixels earlier; the
    // entries before the pixel offset are the palette then.
    std::uint64_t kept = entries;
    // With 256 entries declared after a 40-byte header and pixels at 118, (118 - 54) / 4 = 16
    // entries are kept. An offset before start skips this and is refused further down.
    if (offBits >= start)
      kept = std::min<std::uint64_t>(entries, (offBits - start) / entrySize);
    for (std::uint64_t i = 0; i < kept; ++i) {
      const Byte* e = d + start + i * entrySize;
      // The file stores B, G, R; qRgb sets alpha to 255, so the reserved byte has no effect.
      l.palette[i] = qRgb(e[2], e[1], e[0]);
    }
    l.info.paletteSize = int(kept);
  }

  if (offBits < headersEnd)
    fail("pixel data offset " + std::to_string(offBits) + " lies inside the headers, which end at " +
             std::to_string(headersEnd),
         10);
  // An offset equal to n passes here but fails below, because no bytes are then left for at least
  // one pixel.
  if (offBits > n)
    fail("pixel data offset " + std::to_string(offBits) + " lies past the end of the data (size " +
             std::to_string(n) + ")",
         10);
  l.pixelOffset = offBits;

  const std::uint64_t rowBits = std::uint64_t(width) * std::uint64_t(bpp);
  // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, giving 8 words or 32
  // bytes. The last row needs only its 30 bytes of pixels in the check below.
  l.stride = std::size_t((rowBits + 31) / 32 * 4);
  // Cannot wrap, since offBits is at most n by now.
  const std::uint64_t available = n - offBits;
  if (l.compression == kRle8 || l.compression == kRle4) {
    // An encoded run covers at most 255 pixels in two bytes; a stream claiming more than 255
    // pixels per byte is mostly skipped space, and is refused rather than allocated.
    if (std::uint64_t(width) * std::uint64_t(height) > available * 255)
      fail(std::to_string(available) + " bytes of RLE data cannot cover " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels",
           offBits);
  } else {
    // Every row must be there; only the padding of the last row may be missing.
    const std::uint64_t need = std::uint64_t(l.stride) * std::uint64_t(height - 1) + (rowBits + 7) / 8;
    if (need > available)
      fail("pixel data of " + std::to_string(std::uint64_t(l.stride) * std::uint64_t(height)) +
               " bytes runs past the end of the data (" + std::to_string(available) + " bytes follow the offset)",
           offBits);
  }
  return l;
}

QImage allocate(const Layout& l)
{
  // The new image's pixels are not initialised; decodeRows writes each one and decodeRle fills the
  // image first.
  QImage image(l.info.width, l.info.height, QImage::Format_ARGB32);
  if (image.isNull())
    fail("no memory for " + std::to_string(l.info.width) + " x " + std::to_string(l.info.height) + " pixels", 0);
  return image;
}

// The cast holds for 32-bit formats only, which allocate guarantees.
[[nodiscard]] QRgb* line(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }

QImage decodeRows(const Layout& l, const Byte* d)
{
  QImage image = allocate(l);
  const int w = l.info.width, h = l.info.height;
  bool anyAlpha = false;
  for (int r = 0; r < h; ++r) {
    // No bounds tests are needed in the loops: parseHeaders has checked that all rows are there.
    // Starting from the stride for each row also steps over the padding.
    const Byte* src = d + l.pixelOffset + std::size_t(r) * l.stride;
    // A bottom-up file stores the lowest row first: with 3 rows, stored row 0 goes to image row 2.
    QRgb* dst = line(image, l.info.topDown ? r : h - 1 - r);
    switch (l.info.bitsPerPixel) {
      case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        for (int x = 0; x < w; ++x)
          dst[x] = l.colour((src[x >> 3] >> (7 - (x & 7))) & 1);
        break;
      case 4:
        // Even columns are the high nibble, odd ones the low nibble.
        for (int x = 0; x < w; ++x)
          dst[x] = l.colour((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
        break;
      case 8:
        for (int x = 0; x < w; ++x)
          dst[x] = l.colour(src[x]);
        break;
      case 24:
        for (int x = 0; x < w; ++x, src += 3)
          dst[x] = qRgb(src[2], src[1], src[0]);
        break;
      default: {  // 16 and 32: through the masks
        const bool wide = l.info.bitsPerPixel == 32;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t p = wide ? u32(src + 4 * x) : u16(src + 2 * x);
          const int a = l.useAlpha ? l.alpha.extract(p) : 255;
          anyAlpha = anyAlpha || a != 0;
          dst[x] = qRgba(l.red.extract(p), l.green.extract(p), l.blue.extract(p), a);
        }
      }
    }
  }
  // If the alpha channel is zero in every pixel, it is taken as unused and the picture is made
  // opaque; otherwise it would be wholly invisible. One non-zero alpha anywhere keeps all values
  // as stored.
  if (l.useAlpha && !anyAlpha) {
    for (int y = 0; y < h; ++y) {
      QRgb* dst = line(image, y);
      for (int x = 0; x < w; ++x)
        dst[x] |= 0xFF000000u;
    }
  }
  return image;
}

// RLE8 and RLE4, bottom-up. Pixels the stream skips (delta, early end of line or of bitmap)
// take palette entry 0; pixels past the right edge or above the top row are dropped.
QImage decodeRle(const Layout& l, const Byte* d, std::size_t n)
{
  QImage image = allocate(l);
  // The fill must come before decoding, as skipped pixels are not written later.
  image.fill(l.colour(0));
  const bool rle8 = l.compression == kRle8;
  const std::int64_t w = l.info.width, h = l.info.height;
  std::int64_t x = 0, y = 0;  // y counts rows from the bottom; int64 as deltas may push far
  std::size_t p = l.pixelOffset;
  auto put = [&](unsigned index) {
    if (x < w && y < h)
      line(image, int(h - 1 - y))[x] = l.colour(index);
    // x advances even if the pixel was dropped, so that it keeps the stream's position until an
    // end of line resets it.
    ++x;
  };
  // Throughout the loop p is at most n, which keeps n - p from wrapping. Once y reaches h the rest
  // of the stream is not read, so an end of line after the top row is enough to finish.
  while (y < h) {
    if (n - p < 2) {
      if (y == h - 1 && x >= w)
        break;  // the last row is complete; only the end-of-bitmap mark is missing
      fail("RLE data ends before the end-of-bitmap mark, at row " + std::to_string(y) + " of " + std::to_string(h),
           p);
    }
    const Byte count = d[p], value = d[p + 1];
    const std::size_t codeAt = p;
    p += 2;
    if (count > 0) {  // encoded run
      // A run that starts past the right edge changes only the position, so its pixels need not be
      // visited.
      if (x >= w) {
        x += count;
        continue;
      }
      // An RLE4 run alternates the two nibbles of its value: count 5 with 0x3A gives 3, A, 3, A,
      // 3.
      for (unsigned i = 0; i < count; ++i)
        put(rle8 ? value : (i & 1) ? value & 0x0F : value >> 4);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (n - p < 2)
        fail("an RLE delta runs past the end of the data", codeAt);
      // Both steps are unsigned bytes, so a delta moves only right and up. A step above the top
      // row ends the loop.
      x += d[p];
      y += d[p + 1];
      p += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      // The value is at least 3 here, as 0, 1 and 2 are the codes above. Five RLE4 pixels take 3
      // bytes and, with the pad byte, move p by 4.
      const std::size_t bytes = rle8 ? value : (value + 1u) / 2;
      if (n - p < bytes)
        fail("an RLE absolute run of " + std::to_string(value) + " pixels runs past the end of the data", codeAt);
      for (unsigned i = 0; i < value; ++i)
        put(rle8 ? d[p + i] : (i & 1) ? d[p + i / 2] & 0x0F : d[p + i / 2] >> 4);
      // The pad byte may be missing at the very end of the data; the limit keeps p from passing n.
      p += std::min(bytes + (bytes & 1), n - p);
    }
  }
  return image;
}

// ---- palettes for writing -------------------------------------------------------------------

struct IndexedPixels {
  std::vector<QRgb> palette;
  std::vector<Byte> indices;  // width * height, top row first
};

// Alpha is forced to 255 so that colours differing only in alpha count as one.
[[nodiscard]] QRgb opaque(QRgb c) { return c | 0xFF000000u; }

//! The 5-5-5 histogram cell of a colour.
[[nodiscard]] int cellKey(QRgb c) { return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3); }

// Median cut over a 5-5-5 histogram of the pixels that are not `skip`: appends up to
// `maxColours` entries to `out` and returns, per histogram cell, the entry it maps to (counted
// from the first appended entry).
std::vector<Byte> medianCut(const QImage& argb, int maxColours, bool haveSkip, QRgb skip, std::vector<QRgb>& out)
{
  struct Cell {
    // The sums use the full 8-bit channels, so the averages are finer than the 5-bit cells.
    std::uint64_t count = 0, r = 0, g = 0, b = 0;
  };
  std::vector<Cell> cells(1 << 15);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb c = opaque(src[x]);
      // Only the exact colour is left out; its near neighbours in the same cell are still counted.
      if (haveSkip && c == skip)
        continue;
      Cell& cell = cells[cellKey(c)];
      ++cell.count;
      cell.r += qRed(c);
      cell.g += qGreen(c);
      cell.b += qBlue(c);
    }
  }
  // The occupied cells. Each box below is a range of this list, and together the boxes cover it
  // without overlap.
  std::vector<int> used;
  for (int k = 0; k < int(cells.size()); ++k)
    if (cells[k].count)
      used.push_back(k);

  // Axis 0 is red, 1 green and 2 blue, matching the bit order of cellKey.
  auto channel = [](int k, int axis) { return (k >> (10 - 5 * axis)) & 31; };
  struct Box {
    std::size_t begin, end;
    int axis = 0, range = 0;
  };
  auto measure = [&](Box& box) {
    // Starting at -1 lets the first axis be taken even with no spread, as in a box of one cell. On
    // a tie the earlier axis stays.
    box.range = -1;
    for (int axis = 0; axis < 3; ++axis) {
      int lo = 31, hi = 0;
      for (std::size_t i = box.begin; i < box.end; ++i) {
        lo = std::min(lo, channel(used[i], axis));
        hi = std::max(hi, channel(used[i], axis));
      }
      if (hi - lo > box.range) {
        box.range = hi - lo;
        box.axis = axis;
      }
    }
  };
  std::vector<Box> boxes;
  // If every pixel was skipped there are no boxes, and no entries are appended.
  if (!used.empty()) {
    boxes.push_back({0, used.size()});
    measure(boxes.back());
  }
  // Split the box with the widest spread at its pixel-weighted median until there are enough.
  while (int(boxes.size()) < maxColours) {
    auto widest = boxes.end();
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
      if (it->end - it->begin >= 2 && (widest == boxes.end() || it->range > widest->range))
        widest = it;
    // Every box is down to one cell, so the palette ends up with fewer than maxColours entries.
    if (widest == boxes.end())
      break;
    Box box = *widest;
    // Sorts only this box's part of the list, so the other boxes keep their cells.
    std::sort(used.begin() + std::ptrdiff_t(box.begin), used.begin() + std::ptrdiff_t(box.end),
              [&](int a, int b) { return channel(a, box.axis) < channel(b, box.axis); });
    std::uint64_t total = 0, running = 0;
    for (std::size_t i = box.begin; i < box.end; ++i)
      total += cells[used[i]].count;
    std::size_t cut = box.begin + 1;
    // With cell counts 10, 1, 1 the total is 12, and the first cell alone reaches half, so the cut
    // falls after it. Stopping before the last cell leaves at least one on each side.
    for (std::size_t i = box.begin; i < box.end - 1; ++i) {
      running += cells[used[i]].count;
      cut = i + 1;
      if (running * 2 >= total)
        break;
    }
    Box low{box.begin, cut}, high{cut, box.end};
    measure(low);
    measure(high);
    *widest = low;
    // Comes after the write through widest, because push_back may move the vector's storage and
    // invalidate that iterator.
    boxes.push_back(high);
  }

  std::vector<Byte> cellIndex(cells.size(), 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    Cell sum;
    for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      const Cell& c = cells[used[i]];
      sum.count += c.count;
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
      // The box number must fit in a Byte, so maxColours may be at most 256.
      cellIndex[used[i]] = Byte(b);
    }
    // Rounded average over the box's pixels. The count is never 0, as a box holds at least one
    // occupied cell.
    const auto mean = [&](std::uint64_t s) { return int((s + sum.count / 2) / sum.count); };
    out.push_back(qRgb(mean(sum.r), mean(sum.g), mean(sum.b)));
  }
  return cellIndex;
}

// Indices and palette for any image: its own colours when they fit, else median cut. With a
// reserved colour, that colour is entry 0 and only pixels of exactly that colour use it.
IndexedPixels indexColours(const QImage& source, int maxColours, bool haveReserved, QRgb reserved)
{
  const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  IndexedPixels out;
  out.indices.resize(std::size_t(w) * std::size_t(h));
  // Entry 0 is taken by the reserved colour even if no pixel has it, leaving maxColours - 1 for
  // the others.
  if (haveReserved)
    out.palette.push_back(reserved);

  std::unordered_map<QRgb, Byte> exact;
  if (haveReserved)
    exact.emplace(reserved, 0);
  bool fits = true;
  for (int y = 0; y < h && fits; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = opaque(src[x]);
      auto it = exact.find(c);
      if (it == exact.end()) {
        // Only a new colour that finds the palette full ends the exact attempt; at 256, that is
        // the 257th distinct colour. The break leaves the inner loop and the outer one stops on
        // fits.
        if (int(out.palette.size()) == maxColours) {
          fits = false;
          break;
        }
        it = exact.emplace(c, Byte(out.palette.size())).first;
        out.palette.push_back(c);
      }
      out.indices[std::size_t(y) * w + x] = it->second;
    }
  }
  if (fits)
    return out;

  // Throws away the colours gathered so far but keeps the reserved one. The indices already
  // written are all overwritten below.
  out.palette.resize(haveReserved ? 1 : 0);
  const int base = haveReserved ? 1 : 0;
  const std::vector<Byte> cellIndex = medianCut(argb, maxColours - base, haveReserved, reserved, out.palette);
  for (int y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = opaque(src[x]);
      // cellIndex counts from the first appended entry, so base moves it past the reserved one: at
      // most 1 + 254 = 255.
      out.indices[std::size_t(y) * w + x] =
          (haveReserved && c == reserved) ? Byte(0) : Byte(base + cellIndex[cellKey(c)]);
    }
  }
  return out;
}

// The image's own table and indices, when they can be written unchanged at this depth.
bool takeIndexed(const QImage& image, int bpp, IndexedPixels& out)
{
  const bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                       image.format() == QImage::Format_MonoLSB;
  // At 4 bits a table of 16 colours passes and one of 17 does not. On false, out may be partly
  // filled, and EncodeBmp replaces it.
  const int limit = 1 << bpp;
  if (!indexed || image.colorCount() > limit)
    return false;
  const int w = image.width(), h = image.height();
  out.indices.resize(std::size_t(w) * std::size_t(h));
  for (int y = 0; y < h; ++y) {
    const uchar* src = image.constScanLine(y);
    for (int x = 0; x < w; ++x) {
      // pixelIndex deals with the differing bit order of the two Mono formats.
      const int index = image.format() == QImage::Format_Indexed8 ? src[x] : image.pixelIndex(x, y);
      // The pixels are tested as well as the table, since an index too large for the depth would
      // spill into neighbouring pixels when packed.
      if (index >= limit)
        return false;
      out.indices[std::size_t(y) * w + x] = Byte(index);
    }
  }
  const QList<QRgb> table = image.colorTable();
  out.palette.assign(table.begin(), table.end());
  return true;
}

void put16(QByteArray& out, std::size_t at, std::uint32_t v)
{
  out[qsizetype(at)] = char(v & 0xFF);
  out[qsizetype(at + 1)] = char((v >> 8) & 0xFF);
}
void put32(QByteArray& out, std::size_t at, std::uint32_t v)
{
  put16(out, at, v & 0xFFFF);
  put16(out, at + 2, v >> 16);
}

}  // namespace

// ---- decoding ---------------------------------------------------------------------------------

BmpInfo ReadBmpInfo(const Byte* data, std::size_t size) { return parseHeaders(data, size).info; }

BmpInfo ReadBmpInfo(const QByteArray& data)
{
  return ReadBmpInfo(reinterpret_cast<const Byte*>(data.constData()), std::size_t(data.size()));
}

QImage DecodeBmp(const Byte* data, std::size_t size, BmpInfo* info)
{
  const Layout l = parseHeaders(data, size);
  QImage image = l.compression == kRle8 || l.compression == kRle4 ? decodeRle(l, data, size) : decodeRows(l, data);
  // Filled in only after decoding has succeeded; if an exception is raised, the caller's info is
  // untouched.
  if (info)
    *info = l.info;
  return image;
}

QImage DecodeBmp(const QByteArray& data, BmpInfo* info)
{
  return DecodeBmp(reinterpret_cast<const Byte*>(data.constData()), std::size_t(data.size()), info);
}

// ---- encoding ---------------------------------------------------------------------------------

QImage QuantizeToIndexed8(const QImage& image, TColor reserved)
{
  if (image.isNull())
    return {};
  // clNone means no reserved colour; keep is then not used.
  const bool haveReserved = reserved != clNone;
  const QRgb keep = qRgb(GetRValue(reserved), GetGValue(reserved), GetBValue(reserved));
  const IndexedPixels px = indexColours(image, 256, haveReserved, keep);
  QImage out(image.width(), image.height(), QImage::Format_Indexed8);
  if (out.isNull())
    throw EInvalidGraphic("Cannot quantise an image of " + std::to_string(image.width()) + " x " +
                          std::to_string(image.height()) + " pixels: no memory");
  out.setColorTable(QList<QRgb>(px.palette.begin(), px.palette.end()));
  // Copied row by row because QImage pads its scan lines to 4 bytes, while the indices are packed
  // without gaps.
  for (int y = 0; y < out.height(); ++y)
    std::copy_n(px.indices.data() + std::size_t(y) * out.width(), out.width(), out.scanLine(y));
  return out;
}

QByteArray EncodeBmp(const QImage& image, int bitsPerPixel)
{
  const int bpp = bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
    failWrite(std::to_string(bpp) + " bits per pixel is none of 1, 4, 8, 24, 32");
  if (image.isNull())
    failWrite("the image is empty");

  const int w = image.width(), h = image.height();
  // Computed in 64 bits, so that the size check below sees the true total before anything is
  // allocated.
  const std::uint64_t stride = (std::uint64_t(w) * bpp + 31) / 32 * 4;
  // The palette is written at full length even if fewer colours are used, matching the
  // colours-used field of 0. Pixels thus start at 62, 118 or 1078 for 1, 4 or 8 bits.
  const std::uint64_t paletteEntries = bpp <= 8 ? std::uint64_t(1) << bpp : 0;
  const std::uint64_t offBits = kFileHeaderSize + kInfoHeaderSize + paletteEntries * 4;
  const std::uint64_t imageBytes = stride * std::uint64_t(h);
  const std::uint64_t total = offBits + imageBytes;
  if (total > std::numeric_limits<std::uint32_t>::max())
    failWrite(std::to_string(w) + " x " + std::to_string(h) + " pixels do not fit in a BMP file");

  // The zero fill supplies the row padding, the reserved palette bytes and the unused entries. The
  // 1- and 4-bit packing below also needs it, since it ORs pixels into the bytes.
  QByteArray out(qsizetype(total), '\0');
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, std::uint32_t(total));
  put32(out, 10, std::uint32_t(offBits));
  const std::size_t ih = kFileHeaderSize;
  put32(out, ih + 0, kInfoHeaderSize);
  put32(out, ih + 4, std::uint32_t(w));
  put32(out, ih + 8, std::uint32_t(h));  // positive: rows bottom-up
  put16(out, ih + 12, 1);                // planes
  put16(out, ih + 14, std::uint32_t(bpp));
  put32(out, ih + 16, kRgb);
  put32(out, ih + 20, std::uint32_t(imageBytes));
  // Resolution (24, 28), colours used (32) and important (36) stay 0.

  Byte* file = reinterpret_cast<Byte*>(out.data());
  if (bpp <= 8) {
    IndexedPixels px;
    if (!takeIndexed(image, bpp, px))
      px = indexColours(image, int(paletteEntries), false, 0);
    for (std::size_t i = 0; i < px.palette.size(); ++i) {
      Byte* e = file + kFileHeaderSize + kInfoHeaderSize + 4 * i;
      e[0] = Byte(qBlue(px.palette[i]));
      e[1] = Byte(qGreen(px.palette[i]));
      e[2] = Byte(qRed(px.palette[i]));
    }
    for (int r = 0; r < h; ++r) {
      Byte* dst = file + offBits + std::size_t(r) * stride;
      // Indices are stored top row first but the file wants the bottom row first, so the rows are
      // taken in reverse.
      const Byte* src = px.indices.data() + std::size_t(h - 1 - r) * w;
      for (int x = 0; x < w; ++x) {
        // At 4 bits, indices 3 and 10 share the byte 0x3A. At 1 bit, pixel 0 goes to the highest
        // bit, mirroring decodeRows.
        if (bpp == 8)
          dst[x] = src[x];
        else if (bpp == 4)
          dst[x >> 1] |= Byte((x & 1) ? src[x] : src[x] << 4);
        else
          dst[x >> 3] |= Byte(src[x] << (7 - (x & 7)));
      }
    }
    return out;
  }

  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int r = 0; r < h; ++r) {
    // Each row starts again from the stride, which leaves the padding after a 24-bit row at zero.
    Byte* dst = file + offBits + std::size_t(r) * stride;
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(h - 1 - r));
    for (int x = 0; x < w; ++x) {
      *dst++ = Byte(qBlue(src[x]));
      *dst++ = Byte(qGreen(src[x]));
      *dst++ = Byte(qRed(src[x]));
      // The image's own alpha is not written: the fourth byte is constant.
      if (bpp == 32)
        *dst++ = 0xFF;
    }
  }
  return out;
}

}  // namespace korvane
