// Tests of pictures at a device pixel ratio above 1: drawing in logical pixels lands on the
// physical ones (a one-pixel line is two device pixels thick at ratio 2), the logical size and
// coordinates stay those of ratio 1, and copies between such pictures keep every pixel.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/graphics.h"

namespace korvane {
namespace {

constexpr TColor kInk = 0x000000FF;  // red, $00BBGGRR

//! The rows of column X of Image holding Colour.
std::vector<int> rowsOf(const QImage& image, int x, TColor colour)
{
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (FromQRgb(image.pixel(x, y)) == colour)
      rows.push_back(y);
  return rows;
}

//! A horizontal line from (2, 5) to (18, 5) of a one-pixel pen on a white 20 x 10 picture.
void drawLine(TBitmap& b)
{
  b.SetSize(20, 10);
  TCanvas& c = b.Canvas();
  c.Pen.SetColor(kInk);
  c.Pen.SetWidth(1);
  c.MoveTo(2, 5);
  c.LineTo(18, 5);
  c.Flush();
}

TEST(PixelRatio, OnePixelLineIsTwoDevicePixelsAtRatioTwo)
{
  TBitmap plain;
  drawLine(plain);
  EXPECT_EQ(plain.PixelRatio(), 1);
  ASSERT_EQ(plain.image().size(), QSize(20, 10));
  EXPECT_EQ(rowsOf(plain.image(), 10, kInk), (std::vector<int>{5}));

  TBitmap sharp;
  sharp.SetPixelRatio(2);
  drawLine(sharp);
  // Logical size as before; twice the device pixels, each logical pixel a 2 x 2 block.
  EXPECT_EQ(sharp.Width(), 20);
  EXPECT_EQ(sharp.Height(), 10);
  ASSERT_EQ(sharp.image().size(), QSize(40, 20));
  EXPECT_EQ(rowsOf(sharp.image(), 20, kInk), (std::vector<int>{10, 11}));
  // The line runs over the same logical pixels: 2 ... 17 (LineTo leaves out its end).
  EXPECT_EQ(FromQRgb(sharp.image().pixel(3, 10)), clWhite);
  EXPECT_EQ(FromQRgb(sharp.image().pixel(4, 10)), kInk);
  EXPECT_EQ(FromQRgb(sharp.image().pixel(35, 11)), kInk);
  EXPECT_EQ(FromQRgb(sharp.image().pixel(36, 11)), clWhite);
  // Reading in logical coordinates answers as at ratio 1.
  for (const auto& [x, y] : {std::pair{1, 5}, {2, 5}, {10, 5}, {17, 5}, {18, 5}, {10, 4}, {10, 6}})
    EXPECT_EQ(sharp.Canvas().Pixels(x, y), plain.Canvas().Pixels(x, y)) << x << "," << y;
}

TEST(PixelRatio, XorLineTwiceRestoresThePictureAtRatioTwo)
{
  TBitmap b;
  b.SetPixelRatio(2);
  b.SetSize(20, 10);
  const QImage before = b.image().copy();
  TCanvas& c = b.Canvas();
  c.Pen.SetColor(kInk);
  c.Pen.SetMode(TPenMode::pmXor);
  for (int i = 0; i < 2; ++i) {
    c.MoveTo(1, 1);
    c.LineTo(15, 8);
  }
  c.Flush();
  EXPECT_EQ(b.image(), before);
}

TEST(PixelRatio, CopyRectBetweenPicturesOfRatioTwoKeepsEveryDevicePixel)
{
  TBitmap source;
  source.SetPixelRatio(2);
  drawLine(source);
  TBitmap target;
  target.SetPixelRatio(2);
  target.SetSize(20, 10);
  target.Canvas().CopyRect(TRect{0, 0, 20, 10}, source.Canvas(), TRect{0, 0, 20, 10});
  target.Canvas().Flush();
  EXPECT_EQ(target.image(), source.image());
  // Part of it, to another place: logical rectangles on both sides.
  TBitmap shifted;
  shifted.SetPixelRatio(2);
  shifted.SetSize(20, 10);
  shifted.Canvas().CopyRect(TRect{0, 0, 10, 5}, source.Canvas(), TRect{5, 3, 15, 8});
  shifted.Canvas().Flush();
  EXPECT_EQ(rowsOf(shifted.image(), 4, kInk), (std::vector<int>{4, 5}));
  EXPECT_EQ(shifted.Canvas().Pixels(3, 2), kInk);
  EXPECT_EQ(shifted.Canvas().Pixels(3, 3), clWhite);
}

TEST(PixelRatio, ChangingTheRatioKeepsTheLogicalSize)
{
  TBitmap b;
  b.SetSize(30, 12);
  b.SetPixelRatio(1.5);
  EXPECT_EQ(b.Width(), 30);
  EXPECT_EQ(b.Height(), 12);
  EXPECT_EQ(b.image().size(), QSize(45, 18));
  b.SetPixelRatio(1);
  EXPECT_EQ(b.image().size(), QSize(30, 12));
  TBitmap copy;
  b.SetPixelRatio(2);
  copy.Assign(b);
  EXPECT_EQ(copy.PixelRatio(), 2);
  EXPECT_EQ(copy.Width(), 30);
}

}  // namespace
}  // namespace korvane
