// Tests of the BMP reader and writer: round trips, byte layout, files from other writers, and
// hostile input (every failure must be an EInvalidGraphic, never a crash).
#include "platform/bmpcodec.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// ---- building files by hand -----------------------------------------------------------------

void set16(QByteArray& b, int at, std::uint32_t v)
{
  // BMP numbers are little-endian: 0x1234 is stored as 34 12. The array must already reach at + 1.
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
void set32(QByteArray& b, int at, std::uint32_t v)
{
  set16(b, at, v & 0xFFFF);
  set16(b, at + 2, v >> 16);
}
std::uint32_t get32(const QByteArray& b, int at)
{
  // Starts at the highest byte and shifts down to the lowest. The cast to Byte is needed because a
  // negative char would extend its sign over the upper bits.
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | Byte(b[at + i]);
  return v;
}

// Describes a file for build(), which does not validate it, so tests can also describe files that
// break the format. The defaults give a 1 x 1 picture of 24 bits without compression; the caller
// supplies row padding and row order in pixels.
struct BmpFields {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  // Positive for rows stored bottom first, negative for top first.
  std::int32_t height = 1;
  std::uint16_t bpp = 24;
  std::uint32_t compression = 0;
  // Zero stands for the full palette of the depth, 256 entries at 8 bits.
  std::uint32_t colorsUsed = 0;
  std::int32_t xPelsPerMeter = 0;
  std::vector<QRgb> palette;          // B, G, R (, 0)
  std::vector<std::uint32_t> masks;   // inside headers of 52 bytes and more, else after the header
  std::vector<Byte> pixels;           // stored rows as they go in the file
};

// Assembles file header, info header, masks, palette and pixels in that order. The pixel offset
// and the file size are filled in only when the parts they measure have been appended.
QByteArray build(const BmpFields& s)
{
  // The 12-byte header has 16-bit sides, no compression field, and palette entries of three bytes
  // instead of four.
  const bool core = s.headerSize == 12;
  // Zero filling gives fields that are not set below a defined value.
  QByteArray b(14 + int(s.headerSize), '\0');
  b[0] = 'B';
  b[1] = 'M';
  set32(b, 14, s.headerSize);
  if (core) {
    set16(b, 18, std::uint32_t(s.width));
    set16(b, 20, std::uint32_t(s.height));
    set16(b, 22, 1);
    set16(b, 24, s.bpp);
  } else {
    set32(b, 18, std::uint32_t(s.width));
    set32(b, 22, std::uint32_t(s.height));
    set16(b, 26, 1);
    set16(b, 28, s.bpp);
    set32(b, 30, s.compression);
    set32(b, 38, std::uint32_t(s.xPelsPerMeter));
    set32(b, 46, s.colorsUsed);
    // Headers of 52 bytes and more have room for the masks, from byte 14 + 40 = 54. With a shorter
    // header each mask is appended as four new bytes; after a 40-byte header the first one lands
    // on 54 as well.
    for (std::size_t i = 0; i < s.masks.size(); ++i) {
      if (s.headerSize < 52)
        b.append(4, '\0');
      set32(b, s.headerSize >= 52 ? 54 + 4 * int(i) : int(b.size()) - 4, s.masks[i]);
    }
  }
  for (QRgb c : s.palette) {
    b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    if (!core)
      b.append('\0');
  }
  // The array ends where the pixels will start, so this must run before they are appended. With a
  // full 8-bit palette the offset is 54 + 1024 = 1078.
  set32(b, 10, std::uint32_t(b.size()));
  b.append(reinterpret_cast<const char*>(s.pixels.data()), qsizetype(s.pixels.size()));
  set32(b, 2, std::uint32_t(b.size()));
  return b;
}

QImage decode(const QByteArray& b, BmpInfo* info = nullptr) { return DecodeBmp(b, info); }

std::vector<QRgb> pixels(const QImage& image)
{
  // Converting to one format lets images of different depths be compared by colour, top row first.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRgb> out;
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x)
      out.push_back(argb.pixel(x, y));
  return out;
}

//! `count` distinct opaque colours, spread over the cube.
QRgb distinctColour(int i) { return qRgb((i * 37) & 0xFF, (i * 91 + 17) & 0xFF, (i * 53 + i / 7) & 0xFF); }

QImage colourImage(int w, int h, int colours)
{
  QImage image(w, h, QImage::Format_ARGB32);
  // The multipliers mix the colours over rows and columns: with 5 colours, a row of four pixels
  // gets the numbers 0, 2, 4, 1 and the next row 3, 0, 2, 4.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, distinctColour((x * 7 + y * 3) % colours));
  return image;
}

// ---- round trips and layout -----------------------------------------------------------------

TEST(BmpCodecTest, RoundTripKeepsPixelsWhenColoursFit)
{
  struct Case {
    int bpp, colours;
  };
  for (Case c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{24, 5000}, Case{32, 5000}}) {
    // Widths chosen so that rows need every amount of padding at each depth.
    for (int w : {1, 2, 3, 5, 17, 33}) {
      for (int h : {1, 3}) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bpp, " + std::to_string(w) + " x " + std::to_string(h));
        // A picture cannot hold more colours than pixels, so small sizes use fewer than the depth
        // allows.
        const QImage image = colourImage(w, h, std::min(c.colours, w * h));
        BmpInfo info;
        const QImage back = decode(EncodeBmp(image, c.bpp), &info);
        EXPECT_EQ(back.format(), QImage::Format_ARGB32);
        // The last value is the palette size: a paletted file gets the full table, 256 entries at
        // 8 bits, even if the picture uses fewer. Deeper formats report 0.
        EXPECT_EQ(info, (BmpInfo{w, h, c.bpp, false, 0, 0, 0, c.bpp <= 8 ? 1 << c.bpp : 0}));
        EXPECT_EQ(pixels(back), pixels(image));
      }
    }
  }
}

TEST(BmpCodecTest, EightBitIconIsByteExact)
{
  QImage icon(32, 32, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i)
    table.append(qRgb(i, 255 - i, (i * 7) & 0xFF));
  icon.setColorTable(table);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      icon.setPixel(x, y, uint((x * 5 + y * 11) & 0xFF));

  const QByteArray file = EncodeBmp(icon, 8);
  // 14 + 40 bytes of headers, 256 * 4 of palette and 32 * 32 of pixels make 2102. Rows of 32 bytes
  // need no padding.
  ASSERT_EQ(file.size(), 2102);
  EXPECT_EQ(file.left(2), QByteArray("BM"));
  struct Field {
    int offset;
    std::uint32_t value;
  };
  // The pixels start at 54 + 1024 = 1078, and the size stored at offset 34 is that of the pixel
  // data alone, 32 * 32 = 1024.
  for (Field f : {Field{2, 2102}, {6, 0}, {10, 1078}, {14, 40}, {18, 32}, {22, 32}, {30, 0}, {34, 1024},
                  {38, 0}, {42, 0}, {46, 0}, {50, 0}}) {
    EXPECT_EQ(get32(file, f.offset), f.value) << "offset " << f.offset;
  }
  // Two 16-bit fields are read as one number, so the second, at offset 28, appears in the upper
  // half.
  EXPECT_EQ(get32(file, 26), 1u | (8u << 16));  // planes 1, 8 bits per pixel
  for (int i = 0; i < 256; ++i) {
    // An entry is stored as blue, green, red and zero. Read as a little-endian number that is
    // 0x00RRGGBB, the layout of QRgb without its alpha.
    EXPECT_EQ(get32(file, 54 + 4 * i), table[i] & 0xFFFFFFu) << "palette entry " << i;
  }
  // The first stored row is the bottom one; the indices are written unchanged.
  for (int row = 0; row < 32; ++row)
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(Byte(file[1078 + row * 32 + x]), icon.pixelIndex(x, 31 - row)) << x << "," << row;
}

TEST(BmpCodecTest, IndexedImagesKeepTheirTableAndIndices)
{
  // A 16-entry table written at 4 bits; nibbles pack high first, rows pad to 4 bytes.
  QImage image(3, 2, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 16; ++i)
    table.append(qRgb(i * 16, 0, 255 - i));
  image.setColorTable(table);
  const int indices[2][3] = {{15, 0, 7}, {1, 2, 3}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      image.setPixel(x, y, uint(indices[y][x]));
  const QByteArray four = EncodeBmp(image, 4);
  ASSERT_EQ(four.size(), 14 + 40 + 64 + 2 * 4);
  // The pixels start at 54 + 64 = 118. The bottom row 1, 2, 3 comes first and packs to 12 30; the
  // top row 15, 0, 7 packs to F0 70. Two zero bytes fill up each row.
  EXPECT_EQ(four.mid(118), QByteArray::fromHex("12300000" "f0700000"));
  EXPECT_EQ(get32(four, 54 + 4 * 15), table[15] & 0xFFFFFFu);

  // Unused entries of a short table are black.
  const QByteArray eight = EncodeBmp(image, 8);
  EXPECT_EQ(get32(eight, 54 + 4 * 16), 0u);

  // A Mono image is written with its two entries, whichever order they are in.
  QImage mono(10, 1, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  mono.setPixel(0, 0, 1);
  mono.setPixel(9, 0, 1);
  const QByteArray one = EncodeBmp(mono, 1);
  EXPECT_EQ(get32(one, 54), 0xFFFFFFu);
  // Two entries end the headers at 62. Pixels 0 and 9 are the top bit of the first byte (80) and
  // the second bit of the next (40), followed by two padding bytes.
  EXPECT_EQ(one.mid(62), QByteArray::fromHex("80400000"));
  EXPECT_EQ(pixels(decode(one)), pixels(mono));
}

TEST(BmpCodecTest, WritesOpaqueBgrAndDropsAlpha)
{
  QImage image(1, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x80));
  // At 24 bits the pixel takes three bytes and the final 00 is row padding. At 32 bits the fourth
  // byte belongs to the pixel and is written as FF whatever the source alpha was.
  EXPECT_EQ(EncodeBmp(image, 24).mid(54), QByteArray::fromHex("33221100"));
  EXPECT_EQ(EncodeBmp(image, 32).mid(54), QByteArray::fromHex("332211ff"));
}

TEST(BmpCodecTest, ManyColoursAreReducedByMedianCut)
{
  // A smooth 64 x 64 gradient has 4096 colours; 256 boxes keep every pixel close.
  QImage image(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
  const std::vector<QRgb> before = pixels(image);
  struct Case {
    int bpp, maxError;
  };
  // 4 bits leave 16 colours instead of 256, so the permitted error is wider.
  for (Case c : {Case{8, 8}, Case{4, 36}}) {
    SCOPED_TRACE(c.bpp);
    const std::vector<QRgb> after = pixels(decode(EncodeBmp(image, c.bpp)));
    ASSERT_EQ(after.size(), before.size());
    int worst = 0;
    // Keeps the largest difference found in any channel of any pixel, so a single badly matched
    // pixel fails the test where an average would hide it.
    for (std::size_t i = 0; i < before.size(); ++i)
      worst = std::max({worst, std::abs(qRed(before[i]) - qRed(after[i])),
                        std::abs(qGreen(before[i]) - qGreen(after[i])), std::abs(qBlue(before[i]) - qBlue(after[i]))});
    EXPECT_LE(worst, c.maxError);
  }
}

TEST(BmpCodecTest, QuantizeKeepsTheReservedColourExact)
{
  const QRgb cyan = qRgb(0, 255, 255);
  // Differs from cyan by one step of green, so an inexact match with the reserved colour would
  // show.
  const QRgb nearCyan = qRgb(0, 254, 255);
  struct Case {
    const char* name;
    int colours;  // besides cyan and near-cyan
  };
  // 20 colours and the two cyans fit into 256 entries, so the palette can be exact; 3000 force a
  // reduction. The reserved colour must survive both ways.
  for (Case c : {Case{"exact palette", 20}, Case{"median cut", 3000}}) {
    SCOPED_TRACE(c.name);
    QImage image(64, 64, QImage::Format_RGB32);
    for (int i = 0; i < 64 * 64; ++i)
      image.setPixel(i % 64, i / 64, distinctColour(i % c.colours));
    image.setPixel(5, 5, cyan);
    image.setPixel(6, 5, nearCyan);
    image.setPixel(63, 63, cyan);

    // The reserved colour is passed as a TColor, built by RGB(), while the image uses QRgb. The
    // two types order their bytes differently.
    const QImage out = QuantizeToIndexed8(image, RGB(0, 255, 255));
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    // The limit of 256 includes the reserved entry.
    ASSERT_LE(out.colorCount(), 256);
    EXPECT_EQ(out.color(0), cyan);
    // Checks both directions: cyan pixels must get index 0, and pixels of another colour must not.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(out.pixelIndex(x, y) == 0, image.pixel(x, y) == cyan) << x << "," << y;
  }
  // Without a reserved colour, few colours come out unchanged in order of first appearance.
  const QImage small = colourImage(4, 2, 5);
  const QImage out = QuantizeToIndexed8(small);
  EXPECT_EQ(out.colorCount(), 5);
  // The top-left pixel is the first one met, so its colour becomes entry 0.
  EXPECT_EQ(out.color(0), small.pixel(0, 0));
  EXPECT_EQ(pixels(out), pixels(small));
}

TEST(BmpCodecTest, EncodeRejectsWhatItCannotWrite)
{
  const QImage image = colourImage(2, 2, 4);
  // 16 bits can be read, as later tests show, but not written.
  for (int bpp : {0, 2, 16, 64})
    EXPECT_THROW((void)EncodeBmp(image, bpp), EInvalidGraphic) << bpp;
  EXPECT_THROW((void)EncodeBmp(QImage(), 24), EInvalidGraphic);
}

// ---- reading ----------------------------------------------------------------------------------

TEST(BmpCodecTest, TopDownRowsAreReadTopFirst)
{
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
  BmpFields truecolour;
  truecolour.width = 2;
  // The negative sign marks top-down storage; the reader reports the height as 2 and sets topDown
  // instead.
  truecolour.height = -2;
  // Two 24-bit pixels take 6 bytes and 2 more complete the row to a multiple of 4.
  truecolour.pixels = {0, 0, 255, 0, 255, 0, 0, 0,  // top row: red, green, padding
                       255, 0, 0, 255, 255, 255, 0, 0};
  BmpFields paletted;
  paletted.width = 2;
  paletted.height = -2;
  paletted.bpp = 8;
  paletted.colorsUsed = 4;
  paletted.palette = {red, green, blue, white};
  paletted.pixels = {0, 1, 0, 0, 2, 3, 0, 0};
  for (const BmpFields& s : {truecolour, paletted}) {
    SCOPED_TRACE(s.bpp);
    BmpInfo info;
    const QImage image = decode(build(s), &info);
    EXPECT_TRUE(info.topDown);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(pixels(image), (std::vector<QRgb>{red, green, blue, white}));
  }
}

// Pixel (x, y) of the "cube" fixtures (see tests/data/bmp/README.md).
QRgb cube(int x, int y)
{
  // The three bits of i switch red, green and blue. At (3, 1) i is 5, binary 101, which gives red
  // and blue together.
  const int i = (x + 2 * y) % 8;
  return qRgb(i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0);
}
QRgb grey(int x, int y)
{
  // Solid rows, a ramp and a row that is half of each give run-length coding both runs and
  // changing stretches. In row 2, x = 5 yields (17, 100, 3).
  switch (y) {
    case 0: return qRgb(200, 10, 10);
    case 1: return qRgb(12 * x, 12 * x, 12 * x);
    case 2: return x < 4 ? qRgb(10, 200, 10) : qRgb(12 * (x - 4) + 5, 100, 3 * (x - 4));
    default: return qRgb(10, 10, 200);
  }
}
QRgb mono(int x, int y)
{
  static const char* rows[] = {"10110011101", "01001100010"};
  return rows[y][x] == '1' ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}
QRgb alpha(int x, int y)
{
  // Stored row by row at 3 pixels each, so (2, 1) is entry 5.
  static const QRgb px[] = {qRgba(255, 0, 0, 255),     qRgba(0, 255, 0, 128), qRgba(0, 0, 255, 0),
                            qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 64),    qRgba(18, 52, 86, 200)};
  return px[y * 3 + x];
}

TEST(BmpCodecTest, ReadsFilesWrittenByImageMagick)
{
  struct Case {
    const char* file;
    int width, height, bpp, compression;
    QRgb (*expected)(int, int);
  };
  // The expected picture comes from a function and not from a second file. pal8 and rle8 share
  // one, so the compressed file must decode to the same pixels as the plain one.
  const Case cases[] = {
      {"rgb24.bmp", 5, 3, 24, 0, cube},  {"pal4.bmp", 5, 3, 4, 0, cube},     {"pal8.bmp", 9, 4, 8, 0, grey},
      {"rle8.bmp", 9, 4, 8, 1, grey},    {"rgb565.bmp", 5, 3, 16, 3, cube}, {"rgb555.bmp", 5, 3, 16, 3, cube},
      {"mono.bmp", 11, 2, 1, 0, mono},   {"core24.bmp", 5, 3, 24, 0, cube}, {"core4.bmp", 5, 3, 4, 0, cube},
      {"argb32.bmp", 3, 2, 32, 3, alpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The macro must expand to a string literal, because it is joined with the rest of the path at
    // compile time.
    QFile f(QStringLiteral(KORVANE_TEST_DATA "/bmp/") + QString::fromLatin1(c.file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    BmpInfo info;
    const QImage image = decode(f.readAll(), &info);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bpp);
    EXPECT_EQ(info.compression, c.compression);
    // Fatal on a mismatch, since the loop below would otherwise ask for pixels outside the image.
    ASSERT_EQ(image.size(), QSize(c.width, c.height));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_EQ(image.pixel(x, y), c.expected(x, y)) << x << "," << y;
  }
}

TEST(BmpCodecTest, ReadsFilesWrittenByQt)
{
  QImage indexed(7, 3, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(1, 2, 3), qRgb(200, 100, 50), qRgb(0, 255, 0)});
  for (int i = 0; i < 21; ++i)
    indexed.setPixel(i % 7, i / 7, uint(i % 3));
  QImage mono(9, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  mono.fill(0);
  mono.setPixel(3, 1, 1);
  // Covers direct colour, an indexed image with just three entries, and two colours; rows of 7, 6
  // and 9 pixels need padding.
  for (const QImage& image : {colourImage(7, 3, 21).convertToFormat(QImage::Format_RGB32),
                              colourImage(6, 5, 30).convertToFormat(QImage::Format_RGB888), indexed, mono}) {
    SCOPED_TRACE(int(image.format()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    EXPECT_EQ(pixels(decode(bytes)), pixels(image));
  }
}

TEST(BmpCodecTest, SixteenBitChannelsScaleToFullRange)
{
  struct Case {
    const char* name;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    std::uint16_t pixel;
    QRgb expected;
  };
  // A channel of n bits is scaled to 0..255 with rounding: 16 of 31 gives 131.6, so 132; 32 of 63
  // gives 129.5, so 130; 8 of 15 gives exactly 136. Without compression the layout is 5-5-5 and
  // the top bit is ignored.
  const Case cases[] = {
      {"555 white", 0, {}, 0x7FFF, qRgb(255, 255, 255)},
      {"555 top bit unused", 0, {}, 0x8000, qRgb(0, 0, 0)},
      {"555 red 16", 0, {}, 16 << 10, qRgb(132, 0, 0)},
      {"555 blue 1", 0, {}, 1, qRgb(0, 0, 8)},
      {"565 white", 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, qRgb(255, 255, 255)},
      {"565 green 32", 3, {0xF800, 0x07E0, 0x001F}, 32 << 5, qRgb(0, 130, 0)},
      {"444 in the high bits", 3, {0xF000, 0x0F00, 0x00F0}, 0x8F10, qRgb(136, 255, 17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields s;
    s.bpp = 16;
    s.compression = c.compression;
    s.masks = c.masks;
    // The low byte goes first, and two zero bytes complete the 4-byte row.
    s.pixels = {Byte(c.pixel & 0xFF), Byte(c.pixel >> 8), 0, 0};
    EXPECT_EQ(decode(build(s)).pixel(0, 0), c.expected);
  }
}

TEST(BmpCodecTest, AlphaIsReadOnlyFromAnAlphaMask)
{
  struct Case {
    const char* name;
    std::uint32_t headerSize, compression;
    std::vector<std::uint32_t> masks;
    std::vector<Byte> pixels;  // two 32-bit pixels, B G R A
    QRgb first, second;
  };
  const std::vector<std::uint32_t> argbMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // Alpha counts only with an alpha mask and at least one nonzero value. In the second case the 9
  // of the second pixel makes the 0 of the first real transparency; when both are 0, the picture
  // is taken as opaque. The swapped masks show that channels go by mask and not by position.
  const Case cases[] = {
      {"plain 32 bits ignore the fourth byte", 40, 0, {}, {1, 2, 3, 0, 4, 5, 6, 9}, qRgb(3, 2, 1), qRgb(6, 5, 4)},
      {"V5 alpha mask is used", 124, 3, argbMasks, {1, 2, 3, 0, 4, 5, 6, 9}, qRgba(3, 2, 1, 0), qRgba(6, 5, 4, 9)},
      {"alpha zero everywhere means opaque", 124, 3, argbMasks, {1, 2, 3, 0, 4, 5, 6, 0}, qRgb(3, 2, 1),
       qRgb(6, 5, 4)},
      {"masks after a 40-byte header have no alpha", 40, 3, {0xFF0000, 0xFF00, 0xFF}, {1, 2, 3, 0, 4, 5, 6, 9},
       qRgb(3, 2, 1), qRgb(6, 5, 4)},
      {"BI_ALPHABITFIELDS", 40, 6, argbMasks, {1, 2, 3, 7, 4, 5, 6, 9}, qRgba(3, 2, 1, 7), qRgba(6, 5, 4, 9)},
      {"swapped masks", 108, 3, {0xFF, 0xFF00, 0xFF0000, 0}, {1, 2, 3, 0, 4, 5, 6, 9}, qRgb(1, 2, 3), qRgb(4, 5, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields s;
    s.headerSize = c.headerSize;
    s.width = 2;
    s.bpp = 32;
    s.compression = c.compression;
    s.masks = c.masks;
    s.pixels = c.pixels;
    const QImage image = decode(build(s));
    EXPECT_EQ(image.pixel(0, 0), c.first);
    EXPECT_EQ(image.pixel(1, 0), c.second);
  }
}

TEST(BmpCodecTest, RleStreamsDecode)
{
  // Entry 0 is a visible grey, not black, so pixels that a stream leaves out show as background.
  const std::vector<QRgb> palette = {qRgb(9, 9, 9), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  const QRgb o = palette[0], r = palette[1], g = palette[2], b = palette[3];
  struct Case {
    const char* name;
    std::uint32_t compression;
    std::vector<Byte> stream;
    std::vector<QRgb> expected;  // 4 x 3, top row first
  };
  // A pair (n, c) is a run, and a leading 0 is a command. In the first case 4, 1 fills the bottom
  // row red and 0, 0 ends it; 0, 3 copies the three indices 2, 3, 2 plus a pad byte that keeps the
  // length even; after the next line end 2, 3 writes two blue pixels and 0, 1 finishes. In the
  // delta case, 2 right and 1 up from x = 1 lead to x = 3 of the middle row.
  const Case cases[] = {
      {"RLE8 run, absolute with padding, end of line",
       1,
       {4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 0, 2, 3, 0, 1},
       {b, b, o, o, g, b, g, o, r, r, r, r}},
      {"RLE8 delta and early end of bitmap", 1, {1, 2, 0, 2, 2, 1, 1, 3, 0, 1}, {o, o, o, o, o, o, o, b, g, o, o, o}},
      {"RLE8 run past the right edge is cut", 1, {9, 1, 0, 0, 2, 2, 0, 1}, {o, o, o, o, g, g, o, o, r, r, r, r}},
      {"RLE4 runs alternate nibbles", 2, {4, 0x12, 0, 0, 3, 0x30, 0, 1}, {o, o, o, o, b, o, b, o, r, g, r, g}},
      {"RLE4 absolute of 3 nibbles takes two bytes", 2, {0, 3, 0x12, 0x30, 1, 0x20, 0, 1},
       {o, o, o, o, o, o, o, o, r, g, b, g}},
      {"RLE4 absolute of 5 nibbles skips a pad byte", 2, {0, 0, 0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 1, 0x30, 0, 1},
       {b, o, o, o, r, g, b, r, o, o, o, o}},
      {"stream ends after the last row without a mark", 1, {0, 0, 0, 0, 4, 3}, {b, b, b, b, o, o, o, o, o, o, o, o}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields s;
    s.width = 4;
    s.height = 3;
    // Each compression belongs to one depth: RLE8 to 8 bits and RLE4 to 4.
    s.bpp = c.compression == 1 ? 8 : 4;
    s.compression = c.compression;
    s.colorsUsed = 4;
    s.palette = palette;
    s.pixels = c.stream;
    EXPECT_EQ(pixels(decode(build(s))), c.expected);
  }
}

TEST(BmpCodecTest, ToleratesAShortPaletteAndAMissingLastPadding)
{
  // The palette says 256 entries, the pixels start after two: those two are the palette and
  // other indices are black.
  BmpFields paletted;
  paletted.width = 3;
  paletted.bpp = 8;
  paletted.palette = {qRgb(10, 20, 30), qRgb(40, 50, 60)};
  // Indices 1, 0 and 7 plus a padding byte; 7 lies beyond the two stored entries.
  paletted.pixels = {1, 0, 7, 0};
  QByteArray file = build(paletted);
  // The file is now long enough for 256 entries, so the reader has to notice the pixel offset of
  // 62, which leaves (62 - 54) / 4 = 2.
  file.append(QByteArray(1024, '\x7f'));  // room for a full palette, after the pixels
  BmpInfo info;
  EXPECT_EQ(pixels(decode(file, &info)), (std::vector<QRgb>{qRgb(40, 50, 60), qRgb(10, 20, 30), qRgb(0, 0, 0)}));
  EXPECT_EQ(info.paletteSize, 2);

  // Only the last stored row (the top one) may lack its padding.
  BmpFields truecolour;
  truecolour.height = 2;
  // Each row holds one pixel of 3 bytes and a padding byte, which the second row lacks. The first
  // stored row is the bottom one, so 6, 5, 4 comes out on top.
  truecolour.pixels = {1, 2, 3, 0, 4, 5, 6};
  EXPECT_EQ(pixels(decode(build(truecolour))), (std::vector<QRgb>{qRgb(6, 5, 4), qRgb(3, 2, 1)}));
  // Six bytes remain, so the last row now lacks part of its pixel and not just padding.
  truecolour.pixels.pop_back();
  EXPECT_THROW((void)decode(build(truecolour)), EInvalidGraphic);
}

TEST(BmpCodecTest, ReadBmpInfoReportsTheHeaders)
{
  BmpFields s;
  s.width = 3;
  s.height = -2;
  s.xPelsPerMeter = 3780;
  // A row of 3 pixels has 9 bytes, padded to 12, and there are two rows.
  s.pixels.assign(24, 0);
  EXPECT_EQ(ReadBmpInfo(build(s)), (BmpInfo{3, 2, 24, true, 0, 3780, 0, 0}));
}

// ---- hostile input ----------------------------------------------------------------------------

// A valid 4 x 2, 8-bit file with a full palette: headers 0..53, palette 54..1077, pixels 1078..1085.
QByteArray validEightBit()
{
  BmpFields s;
  s.width = 4;
  s.height = 2;
  s.bpp = 8;
  for (int i = 0; i < 256; ++i)
    s.palette.push_back(qRgb(i, i, i));
  // A width of 4 needs no padding, so the pixel data is exactly the 8 bytes named in the messages
  // below.
  s.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  return build(s);
}

QByteArray validRle8()
{
  BmpFields s;
  s.width = 4;
  s.height = 2;
  s.bpp = 8;
  s.compression = 1;
  s.colorsUsed = 2;
  s.palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
  // One run of 4, an end of line, 4 copied indices and the end mark. Cutting at 66 keeps the run
  // and the end of line, so decoding stops at row 1 of 2.
  s.pixels = {4, 1, 0, 0, 0, 4, 1, 0, 1, 0, 0, 1};  // pixels at 62
  return build(s);
}

QByteArray validBitfields()
{
  BmpFields s;
  s.width = 1;
  s.bpp = 32;
  s.compression = 3;
  // Three masks of 4 bytes put the pixels at 66; a cut at 60 falls inside the second mask.
  s.masks = {0xFF0000, 0xFF00, 0xFF};  // at 54, 58, 62
  s.pixels = {1, 2, 3, 0};
  return build(s);
}

TEST(BmpCodecTest, HostileInputRaisesInvalidGraphic)
{
  using Edit = std::function<void(QByteArray&)>;
  // The helpers capture their arguments by value, because the returned edit runs long after the
  // helper call has ended.
  auto cut = [](int n) { return Edit([n](QByteArray& b) { b.truncate(n); }); };
  auto put32 = [](int at, std::uint32_t v) { return Edit([at, v](QByteArray& b) { set32(b, at, v); }); };
  auto put16 = [](int at, std::uint32_t v) { return Edit([at, v](QByteArray& b) { set16(b, at, v); }); };
  struct Case {
    const char* name;
    QByteArray (*base)();
    Edit edit;
    const char* message;  // the part of the message after "Bitmap image is not valid: "
    // Rows that leave this out get true; the damaged RLE streams set it to false because their
    // headers are intact.
    bool inHeaders = true;  // ReadBmpInfo sees it too (it does not walk an RLE stream)
  };
  // Each row spoils one valid file and names the check that must catch it, so the order of checks
  // matters. 20000 x 10000 is 200 million pixels, below the limit of 2^28 = 268,435,456, and so
  // fails on the absent data; 30000 x 30000 exceeds the limit. The lowest 32-bit height has no
  // positive counterpart in 32 bits, yet must be reported as 2147483648.
  const Case cases[] = {
      {"empty", validEightBit, cut(0), "the data is empty (offset 0)"},
      {"other signature", validEightBit, [](QByteArray& b) { b[1] = 'A'; }, "the signature \"BM\" is missing"},
      {"cut in the file header", validEightBit, cut(13), "the file header needs 14 bytes, the data holds 13"},
      {"cut at the info header", validEightBit, cut(14), "the info header size runs past the end of the data (offset 14)"},
      {"cut in the info header", validEightBit, cut(53), "the info header of 40 bytes runs past the end of the data"},
      {"cut before the palette", validEightBit, cut(54),
       "palette of 256 entries runs past the end of the data (offset 54)"},
      {"cut in the palette", validEightBit, cut(600), "palette of 256 entries runs past the end of the data"},
      {"cut before the pixels", validEightBit, cut(1078),
       "pixel data of 8 bytes runs past the end of the data (0 bytes follow the offset) (offset 1078)"},
      {"pixels cut short", validEightBit, cut(1083), "pixel data of 8 bytes runs past the end of the data"},
      {"offset past the end", validEightBit, put32(10, 0x80000000u), "pixel data offset 2147483648 lies past the end"},
      {"offset inside the headers", validEightBit, put32(10, 20), "pixel data offset 20 lies inside the headers"},
      {"unknown header size", validEightBit, put32(14, 41), "info header size 41 is none of"},
      {"huge header size", validEightBit, put32(14, 0xFFFFFFFFu), "info header size 4294967295"},
      {"width 0", validEightBit, put32(18, 0), "width 0 is not positive (offset 18)"},
      {"width -5", validEightBit, put32(18, std::uint32_t(-5)), "width -5 is not positive"},
      {"width 100000", validEightBit, put32(18, 100000), "width 100000 is larger than 32768"},
      {"height 0", validEightBit, put32(22, 0), "height is zero (offset 22)"},
      {"height -100000", validEightBit, put32(22, std::uint32_t(-100000)), "height 100000 is larger than 32768"},
      {"lowest height", validEightBit, put32(22, 0x80000000u), "height 2147483648 is larger than 32768"},
      {"100000 x 100000", validEightBit, [](QByteArray& b) { set32(b, 18, 100000), set32(b, 22, 100000); },
       "width 100000"},
      {"30000 x 30000", validEightBit, [](QByteArray& b) { set32(b, 18, 30000), set32(b, 22, 30000); },
       "30000 x 30000 pixels are more than 2^28"},
      {"20000 x 10000 without the data", validEightBit,
       [](QByteArray& b) { set32(b, 18, 20000), set32(b, 22, 10000); }, "pixel data of 200000000 bytes runs past"},
      {"palette of 2^30 entries", validEightBit, put32(46, 1u << 30),
       "palette of 1073741824 entries is more than 8 bits per pixel can index (offset 46)"},
      {"palette of 257 entries", validEightBit, put32(46, 257), "palette of 257 entries is more than"},
      {"7 bits per pixel", validEightBit, put16(28, 7), "7 bits per pixel are not supported (offset 28)"},
      {"0 bits per pixel", validEightBit, put16(28, 0), "0 bits per pixel are not supported"},
      {"compression 99", validEightBit, put32(30, 99), "compression 99 is unknown (offset 30)"},
      {"JPEG", validEightBit, put32(30, 4), "JPEG compression is not supported"},
      {"RLE4 at 8 bits", validEightBit, put32(30, 2), "RLE4 compression with 8 bits per pixel"},
      {"masks at 8 bits", validEightBit, put32(30, 3), "colour masks with 8 bits per pixel"},
      {"core header of 32 bits", validEightBit,
       [](QByteArray& b) { set32(b, 14, 12), set16(b, 18, 4), set16(b, 20, 2), set16(b, 24, 32); },
       "32 bits per pixel are not supported with a 12-byte header"},
      {"masks cut off", validBitfields, cut(60), "the colour masks run past the end of the data (offset 54)"},
      {"mask with a gap", validBitfields, put32(54, 0x00FF00FF), "red colour mask 0x00FF00FF is not contiguous"},
      {"RLE top-down", validRle8, put32(22, std::uint32_t(-2)), "a top-down bitmap cannot be RLE compressed"},
      {"RLE claims too many pixels", validRle8, [](QByteArray& b) { set32(b, 18, 30000), set32(b, 22, 8000); },
       "12 bytes of RLE data cannot cover 30000 x 8000 pixels (offset 62)"},
      {"RLE stream cut", validRle8, cut(66), "RLE data ends before the end-of-bitmap mark, at row 1 of 2", false},
      {"RLE absolute run cut", validRle8, [](QByteArray& b) { b.truncate(66), b.append("\x00\x05\x01", 3); },
       "an RLE absolute run of 5 pixels runs past the end of the data (offset 66)", false},
      {"RLE delta cut", validRle8, [](QByteArray& b) { b.truncate(66), b.append("\x00\x02\x01", 3); },
       "an RLE delta runs past the end of the data (offset 66)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own newly built file, so changes do not add up.
    QByteArray file = c.base();
    c.edit(file);
    try {
      (void)decode(file);
      ADD_FAILURE() << "decoded";
    } catch (const EInvalidGraphic& e) {
      const std::string message = e.what();
      // rfind with position 0 can match only at the start, so this tests for a prefix.
      EXPECT_EQ(message.rfind("Bitmap image is not valid: ", 0), 0u) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      // Messages must also give the byte offset, even where the expected fragment leaves it out.
      EXPECT_NE(message.find("(offset "), std::string::npos) << message;
    }
    if (c.inHeaders)
      EXPECT_THROW((void)ReadBmpInfo(file), EInvalidGraphic);
    else
      EXPECT_NO_THROW((void)ReadBmpInfo(file));
  }
  // A null pointer must be refused even when the size claims there is data.
  EXPECT_THROW((void)DecodeBmp(nullptr, 10), EInvalidGraphic);
}

// Every prefix of a few valid files, and every header byte set to a handful of edge values,
// either decodes or raises EInvalidGraphic; under the sanitizers this also shows no read goes
// past the data.
TEST(BmpCodecTest, TruncatedOrMutatedFilesNeverCrash)
{
  // An unreadable fixture yields an empty array, which the ASSERT_FALSE below reports. Without
  // that check the loops would run zero times and the test would pass.
  auto fixture = [](const char* name) {
    QFile f(QStringLiteral(KORVANE_TEST_DATA "/bmp/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto tryDecode = [](const QByteArray& file) {
    // An exact-size copy, so that ASan sees any read past the end.
    std::vector<Byte> exact(file.begin(), file.end());
    // Only the expected exception is swallowed; one of another type leaves the lambda and fails
    // the test.
    try {
      (void)DecodeBmp(exact.data(), exact.size());
    } catch (const EInvalidGraphic&) {
    }
  };
  for (const QByteArray& file : {validEightBit(), validRle8(), validBitfields(), fixture("rle8.bmp"),
                                 fixture("rgb565.bmp"), fixture("core4.bmp"), fixture("argb32.bmp")}) {
    ASSERT_FALSE(file.isEmpty());
    // Runs from the empty file up to one byte short of the whole.
    for (qsizetype n = 0; n < file.size(); ++n)
      tryDecode(file.left(n));
    // Covers the file header, the info header and 16 bytes more, the room of four masks: 14 + 40 +
    // 16 = 70 for a 40-byte header. The minimum keeps the index inside short files.
    const int headers = std::min<int>(int(file.size()), 14 + int(get32(file, 14) & 0xFF) + 16);
    for (int at = 0; at < headers; ++at) {
      for (Byte v : {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF}) {
        // Starts again from the intact file, so exactly one byte is set per attempt.
        QByteArray mutated = file;
        mutated[at] = char(v);
        tryDecode(mutated);
      }
    }
  }
}

}  // namespace
}  // namespace korvane
