// Tests of TQelHugeBitmap on its own: tiles and their scales, the composition of the visible
// part and its cache, deleting and clearing, and the tile readers against bad files.
#include "view/raster/hugebitmap.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "platform/bitmap.h"
#include "platform/bmpcodec.h"
#include "platform/rtl.h"

namespace korvane {
namespace {

//! A picture whose every pixel tells where it is.
QImage Gradient(int w, int h)
{
  // Red and green repeat every 256 pixels, so blue carries the block number. Pixel (300, 700)
  // becomes red 44, green 188, blue 1 * 50 + 2 * 10 = 70. Up to 1000 pixels a side no two pixels
  // share a colour, so a shifted copy cannot match by chance.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 50 + (y / 256) * 10));
  return image;
}

QImage Solid(int w, int h, QRgb color)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// Overwrites four bytes in place, lowest byte first. The array must already reach past at + 3. The
// cast to unsigned keeps the shifts well defined for negative values: -5 is stored as FB FF FF FF.
void PutLE32(QByteArray& b, int at, qint32 v)
{
  for (int i = 0; i < 4; ++i)
    b[at + i] = char((quint32(v) >> (8 * i)) & 0xFF);
}

//! A 24-bit BMP stating the given resolution in pixels per metre.
QByteArray BmpBytes(const QImage& image, qint32 ppmX, qint32 ppmY)
{
  // The encoded bytes are patched afterwards: behind the 14-byte file header, the info header
  // holds the horizontal and vertical resolution at file offsets 38 and 42.
  QByteArray b = EncodeBmp(image, 24);
  PutLE32(b, 38, ppmX);
  PutLE32(b, 42, ppmY);
  return b;
}

TColor At(const TBitmap& b, int x, int y) { return FromQRgb(b.image().pixel(x, y)); }

// GoogleTest builds a new fixture for each test, so counters, tiles and files never carry over.
// The raster is declared after the directory and is therefore destroyed before the directory is
// removed.
class HugeBitmapTest : public ::testing::Test {
 protected:
  // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. The local QFile
  // closes on return, so the bytes are on disk before the caller loads the path.
  QString write(const QString& name, const QByteArray& bytes)
  {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Uses one resolution for both axes. 1000 pixels per metre is the value at which a pixel equals
  // a map unit.
  QString bmp(const QString& name, const QImage& image, qint32 ppm) { return write(name, BmpBytes(image, ppm, ppm)); }

  //! A target of the given size with a brush colour, filled with it.
  static TBitmap Target(int w, int h, TColor color)
  {
    TBitmap t(w, h);
    // The colour stays set on the canvas after the fill, and PaintBitmap takes it as the
    // background where no tile lies.
    t.Canvas().Brush.SetColor(color);
    t.Canvas().FillRect({0, 0, w, h});
    return t;
  }

  QTemporaryDir dir;
  TQelHugeBitmap raster;
};

TEST_F(HugeBitmapTest, DisabledOrEmptyPaintLeavesTheTargetAsItWas)
{
  TBitmap target = Target(50, 40, clGreen);
  raster.SetEnabled(true);
  raster.PaintBitmap(target, 1, 0, 0, 50, 40);  // no tile
  raster.SetEnabled(false);
  // The tile covers the whole target, so a paint that ignored the disabled state would turn the
  // checked pixel red.
  raster.LoadBitmap(0, 0, bmp("red.bmp", Solid(50, 40, qRgb(255, 0, 0)), 1000));
  raster.PaintBitmap(target, 1, 0, 0, 50, 40);
  EXPECT_EQ(At(target, 10, 10), clGreen);
  EXPECT_EQ(raster.ComposeCount(), 0);
  EXPECT_EQ(raster.CacheCopyCount(), 0);
}

TEST_F(HugeBitmapTest, ATileOfAThousandPixelsAtAThousandPixelsPerMetreIsDrawnOneToOne)
{
  const QImage picture = Gradient(1000, 1000);
  raster.LoadBitmap(0, 0, bmp("plan.bmp", picture, 1000));
  ASSERT_EQ(raster.Count(), 1);
  const TQelHugeTile& tile = raster.Tiles(0);
  EXPECT_FLOAT_EQ(tile.ScaleX, 1.0f);
  EXPECT_EQ(tile.Right, 1000);
  EXPECT_EQ(tile.Bottom, 1000);
  EXPECT_EQ(tile.Header[0], 40);  // the info header's size comes first
  raster.SetEnabled(true);

  // Two windows: the corner and one in the middle of the tile.
  for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{400, 700}}) {
    // The second window starts at (400, 700), so its pixel (57, 93) must equal picture pixel (457,
    // 793), which is red 201, green 25, blue 80.
    TBitmap target = Target(200, 150, clGreen);
    raster.PaintBitmap(target, 1.0, Single(x0), Single(y0), Single(x0 + 200), Single(y0 + 150));
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{199, 149}, std::pair{57, 93}, std::pair{120, 3}})
      EXPECT_EQ(target.image().pixel(x, y), picture.pixel(x0 + x, y0 + y)) << x0 << "," << y0 << " at " << x << "," << y;
  }
}

TEST_F(HugeBitmapTest, TheSameRectangleComposesOnceAndCopiesTheCacheEachTime)
{
  raster.LoadBitmap(0, 0, bmp("a.bmp", Solid(100, 100, qRgb(255, 0, 0)), 1000));
  raster.SetEnabled(true);
  TBitmap target = Target(80, 60, clGreen);
  raster.PaintBitmap(target, 1, 10, 10, 90, 70);
  raster.PaintBitmap(target, 1, 10, 10, 90, 70);
  EXPECT_EQ(raster.ComposeCount(), 1);
  EXPECT_EQ(raster.CacheCopyCount(), 2);
  // The second paint is served from the cache, so the tile itself is copied only by the first.
  EXPECT_EQ(raster.TileCopyCount(), 1);

  // Another rectangle, another brush colour or a new tile recompose.
  raster.PaintBitmap(target, 1, 11, 10, 91, 70);
  EXPECT_EQ(raster.ComposeCount(), 2);
  // The rectangle is the one just painted, which leaves the brush colour as the only reason to
  // compose again.
  TBitmap blue = Target(80, 60, clBlue);
  raster.PaintBitmap(blue, 1, 11, 10, 91, 70);
  EXPECT_EQ(raster.ComposeCount(), 3);
  // The new tile begins at x = 100, right of the painted rectangle's edge at 91. Loading still
  // drops the cache, whether or not the tile is visible.
  raster.LoadBitmap(100, 0, bmp("b.bmp", Solid(100, 100, qRgb(0, 0, 255)), 1000));
  raster.PaintBitmap(blue, 1, 11, 10, 91, 70);
  EXPECT_EQ(raster.ComposeCount(), 4);
}

TEST_F(HugeBitmapTest, ATileLandsWhereItsResolutionPutsIt)
{
  // 100 pixels at 2000 px/m: two pixels per map unit, so 50 units from (10, 20).
  raster.LoadBitmap(10, 20, bmp("half.bmp", Solid(100, 100, qRgb(255, 0, 0)), 2000));
  const TQelHugeTile& tile = raster.Tiles(0);
  EXPECT_FLOAT_EQ(tile.ScaleX, 2.0f);
  EXPECT_EQ(tile.Right, 60);
  EXPECT_EQ(tile.Bottom, 70);
  raster.SetEnabled(true);
  TBitmap target = Target(100, 100, clGreen);
  raster.PaintBitmap(target, 1, 0, 0, 100, 100);
  // Right and Bottom are exclusive: the tile fills columns 10 to 59 and rows 20 to 69, and the
  // pixels just beyond keep the brush colour.
  EXPECT_EQ(At(target, 9, 30), clGreen);
  EXPECT_EQ(At(target, 10, 20), clRed);
  EXPECT_EQ(At(target, 59, 69), clRed);
  EXPECT_EQ(At(target, 60, 30), clGreen);
  EXPECT_EQ(At(target, 30, 70), clGreen);
}

TEST_F(HugeBitmapTest, NoStatedResolutionIsOnePixelPerMapUnit)
{
  raster.LoadBitmap(0, 0, bmp("zero.bmp", Solid(30, 20, qRgb(255, 0, 0)), 0));
  EXPECT_FLOAT_EQ(raster.Tiles(0).ScaleX, 1.0f);
  EXPECT_FLOAT_EQ(raster.Tiles(0).ScaleY, 1.0f);
  EXPECT_EQ(raster.Tiles(0).Right, 30);
  EXPECT_EQ(raster.Tiles(0).Bottom, 20);
}

TEST_F(HugeBitmapTest, PngAndJpegTilesKeepTheirStatedResolution)
{
  QImage picture = Solid(40, 40, qRgb(0, 0, 255));
  // The axes get different resolutions so that swapping them would show: 40 pixels span 20 map
  // units across but only 10 down.
  picture.setDotsPerMeterX(2000);
  picture.setDotsPerMeterY(4000);
  QByteArray png, jpeg;
  QBuffer pb(&png), jb(&jpeg);
  ASSERT_TRUE(pb.open(QIODevice::WriteOnly) && picture.save(&pb, "PNG"));
  ASSERT_TRUE(jb.open(QIODevice::WriteOnly) && picture.save(&jb, "JPEG"));
  raster.LoadBitmap(0, 0, write("t.png", png));
  raster.LoadBitmap(0, 0, write("t.jpg", jpeg));
  ASSERT_EQ(raster.Count(), 2);
  // PNG stores whole pixels per metre, so these scales come back exactly.
  EXPECT_FLOAT_EQ(raster.Tiles(0).ScaleX, 2.0f);
  EXPECT_FLOAT_EQ(raster.Tiles(0).ScaleY, 4.0f);
  EXPECT_EQ(raster.Tiles(0).Right, 20);
  // 2000 pixels per metre are 50.8 dots per inch, stored as 51, which reads back as about 2.008.
  // On the other axis 101.6 becomes 102, about 4.016. Both stay within the tolerance.
  EXPECT_NEAR(raster.Tiles(1).ScaleX, 2.0, 0.02);  // JFIF stores whole dots per inch
  EXPECT_NEAR(raster.Tiles(1).ScaleY, 4.0, 0.02);
  EXPECT_EQ(raster.Tiles(1).Bitmap->Width(), 40);
}

TEST_F(HugeBitmapTest, NamesAreUpperCasedAfterTheFirstAndDeletedInAnyCase)
{
  const QString first = bmp("First.bmp", Solid(10, 10, qRgb(255, 0, 0)), 1000);
  const QString second = bmp("Second.bmp", Solid(10, 10, qRgb(0, 0, 255)), 1000);
  raster.LoadBitmap(0, 0, first);
  raster.LoadBitmap(10, 0, second);
  EXPECT_EQ(raster.Tiles(0).FileName, first);
  // The whole path is upper-cased, directories included, so a stored name need not open the file
  // again on a case-sensitive system.
  EXPECT_EQ(raster.Tiles(1).FileName, second.toUpper());

  raster.SetEnabled(true);
  TBitmap target = Target(20, 10, clGreen);
  raster.PaintBitmap(target, 1, 0, 0, 20, 10);
  ASSERT_EQ(raster.ComposeCount(), 1);

  raster.DeleteBitmap(dir.filePath("nothing.bmp"));
  EXPECT_EQ(raster.Count(), 2);
  raster.PaintBitmap(target, 1, 0, 0, 20, 10);
  EXPECT_EQ(raster.ComposeCount(), 1);  // nothing changed, the cache is still good

  raster.DeleteBitmap(first.toLower());  // the first kept its case; any case finds it
  // The remaining tile moves down to index 0 but keeps its upper-cased name.
  ASSERT_EQ(raster.Count(), 1);
  EXPECT_EQ(raster.Tiles(0).FileName, second.toUpper());
  TBitmap after = Target(20, 10, clGreen);
  raster.PaintBitmap(after, 1, 0, 0, 20, 10);
  EXPECT_EQ(raster.ComposeCount(), 2);  // the deleted tile is gone at the next paint
  EXPECT_EQ(At(after, 5, 5), clGreen);
  EXPECT_EQ(At(after, 15, 5), clBlue);

  raster.Clear();
  EXPECT_EQ(raster.Count(), 0);
  raster.LoadBitmap(0, 0, first);
  raster.PaintBitmap(after, 1, 0, 0, 20, 10);
  // The target still held blue here from the paint before, so green shows that the area without a
  // tile was repainted after Clear.
  EXPECT_EQ(At(after, 15, 5), clGreen);
}

//! One PNG chunk: length, type, data, CRC.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
  // The checksum covers the type and the data but not the length field, hence the separate body.
  QByteArray body = type + data;
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : body) {
    crc ^= quint8(c);
    // Bitwise CRC-32, lowest bit first. The subtraction yields a mask of all ones when the low bit
    // is set and zero otherwise, so the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  QByteArray b;
  for (const quint32 v : {quint32(data.size()), crc}) {
    QByteArray be;
    for (int i = 3; i >= 0; --i)
      be.append(char((v >> (8 * i)) & 0xFF));
    // On the first pass the result is empty, so the length goes in, followed by the body; the
    // second pass adds only the checksum. A chunk without data thus comes to 12 bytes.
    b.append(b.isEmpty() ? be + body : be);
  }
  return b;
}

//! A PNG claiming a picture of w x h pixels, with an empty image data chunk.
QByteArray PngHeader(quint32 w, quint32 h)
{
  QByteArray ihdr;
  for (const quint32 v : {w, h})
    for (int i = 3; i >= 0; --i)
      ihdr.append(char((v >> (8 * i)) & 0xFF));
  // The explicit length is needed because the literal contains zero bytes. With the eight size
  // bytes this makes the 13 that an IHDR chunk must have.
  ihdr.append("\x08\x02\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", {}) + PngChunk("IEND", {});
}

TEST_F(HugeBitmapTest, BadTileFilesRaiseAClearErrorAndAddNothing)
{
  const QByteArray good = BmpBytes(Solid(64, 64, qRgb(1, 2, 3)), 1000, 1000);
  // Keeps only the 14 + 40 header bytes; width and height sit at offsets 18 and 22.
  QByteArray huge = good.left(54);
  PutLE32(huge, 18, 30000);  // 30000 x 30000: beyond what a tile may be
  PutLE32(huge, 22, 30000);
  // An RLE8 file of 10000 x 10000 pixels is valid BMP but more than a tile may hold.
  QByteArray rle = EncodeBmp(Solid(4, 4, qRgb(9, 9, 9)), 8).left(14 + 40 + 1024);
  PutLE32(rle, 18, 10000);
  PutLE32(rle, 22, 10000);
  // Compression 1 is RLE8, whose data may be far shorter than its pixels: here 400000 bytes stand
  // for 100 million. The data size at offset 34 and the file size at offset 2 are patched to
  // agree, leaving the dimensions as the reason for refusal.
  PutLE32(rle, 30, 1);
  PutLE32(rle, 34, 400000);
  rle.append(QByteArray(400000, '\0'));
  PutLE32(rle, 2, qint32(rle.size()));
  // Everything but the horizontal resolution is intact, so no other check can reject this file.
  QByteArray negative = good;
  PutLE32(negative, 38, -5);
  QDir(dir.path()).mkdir("folder");

  struct Case {
    const char* name;
    QString path;
    const char* says;
  };
  const Case cases[] = {
      {"truncated BMP", write("cut.bmp", good.left(good.size() / 2)), "not valid"},
      {"header only", write("head.bmp", good.left(30)), "not valid"},
      {"empty file", write("empty.bmp", {}), "empty"},
      {"huge BMP", write("huge.bmp", huge), "pixels"},
      {"RLE beyond a tile", write("rle.bmp", rle), "larger than a tile"},
      {"negative resolution", write("neg.bmp", negative), "negative resolution"},
      {"not a picture", write("text.bmp", "just some text"), "not a BMP, PNG or JPEG"},
      {"huge PNG", write("huge.png", PngHeader(60000, 60000)), "larger than a tile"},
      {"cut PNG", write("cut.png", PngHeader(64, 64)), "png"},
      {"directory", dir.filePath("folder"), "directory"},
      {"missing file", dir.filePath("missing.bmp"), "Cannot open"},
  };
  for (const Case& c : cases) {
    try {
      raster.LoadBitmap(0, 0, c.path);
      // Reached only when the load did not throw.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Exception& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
      // The message must name the file as the user sees it, with the platform's own separators.
      EXPECT_NE(what.find(QDir::toNativeSeparators(c.path).toStdString()), std::string::npos) << c.name << ": " << what;
    }
    // All cases share one raster, so a tile left behind by a failed load would show up here.
    EXPECT_EQ(raster.Count(), 0) << c.name;
  }
  // The loop catches the base class, so the concrete exception types are checked separately.
  EXPECT_THROW(raster.LoadBitmap(0, 0, write("cut2.bmp", good.left(100))), EInvalidGraphic);
  EXPECT_THROW(raster.LoadBitmap(0, 0, dir.filePath("missing.bmp")), EFOpenError);
  EXPECT_THROW(raster.LoadBitmap(0, 0, dir.filePath("folder")), EFOpenError);
}

TEST_F(HugeBitmapTest, FarPositionsAndExtremeScalesStayDefined)
{
  // One pixel per metre is a scale of 0.001, so 50 pixels span 50000 map units and the right edge,
  // 2000050000, still fits a 32-bit integer. The next tile is the opposite: at a scale of 2000000
  // it covers a tiny fraction of one unit.
  raster.LoadBitmap(2'000'000'000, -2'000'000'000, bmp("far.bmp", Solid(50, 50, qRgb(255, 0, 0)), 1));
  raster.LoadBitmap(0, 0, bmp("dense.bmp", Solid(50, 50, qRgb(0, 0, 255)), 2'000'000'000));
  raster.SetEnabled(true);
  TBitmap target = Target(40, 40, clGreen);
  // These bounds lie far outside the integer range, and the factor of 100 pushes them further. No
  // pixel is compared; the paints must return and leave both tiles in place.
  raster.PaintBitmap(target, 100, -1e30f, -1e30f, 1e30f, 1e30f);
  raster.PaintBitmap(target, 1, 0, 0, 40, 40);
  EXPECT_EQ(raster.Count(), 2);
}

}  // namespace
}  // namespace korvane
