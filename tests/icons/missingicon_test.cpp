// Tests of the missing-icon bitmap: its frames, its red ground and its yellow text.
#include "icons/missingicon.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(MissingIconBitmapTest, RedSquareFramedWhiteThenBlack)
{
  const TBitmap bitmap = MakeMissingIconBitmap();
  ASSERT_EQ(bitmap.Width(), 32);
  ASSERT_EQ(bitmap.Height(), 32);
  const QImage& image = bitmap.image();
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);

  // Samples three nested zones: row or column 0 and 31 belong to the white frame, 1 and 30 to the
  // black one, and 2 to 29 to the ground. The last sample, (16, 27), sits low in the square, away
  // from the text near the top.
  const struct {
    int x, y;
    QRgb colour;
  } pixels[] = {
      {0, 0, white},   {31, 0, white},  {0, 31, white},  {31, 31, white}, {16, 0, white}, {0, 16, white},
      {1, 1, black},   {30, 1, black},  {1, 30, black},  {30, 30, black}, {16, 30, black}, {30, 16, black},
      {2, 2, red},     {29, 29, red},   {2, 29, red},    {29, 2, red},    {16, 27, red},
  };
  for (const auto& p : pixels)
    EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF) << p.x << "," << p.y;
}

TEST(MissingIconBitmapTest, ErrorTextIsYellowOnRedNearTheTop)
{
  const TBitmap bitmap = MakeMissingIconBitmap();
  const QImage& image = bitmap.image();
  int yellow = 0;
  // Both start at 32, one past the last pixel, so a bitmap without yellow fails the upper bounds
  // below as well as the count.
  int top = 32, left = 32;
  for (int y = 2; y < 30; ++y)
    for (int x = 2; x < 30; ++x) {
      const QRgb px = image.pixel(x, y);
      // The ground is (255, 0, 0), so the green test rejects it; the blue test rejects white.
      if (qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) < 80) {
        ++yellow;
        top = std::min(top, y);
        left = std::min(left, x);
      }
    }
  EXPECT_GT(yellow, 20);
  EXPECT_GE(top, 4);    // the text starts at (3, 4)
  EXPECT_LE(top, 10);
  EXPECT_GE(left, 3);
  EXPECT_LE(left, 6);
}

}  // namespace
}  // namespace korvane
