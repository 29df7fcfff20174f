// Tests of TBitmap (canvas, size, transparency, BMP files) and TPicture.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "platform/bitmap.h"
#include "platform/qtcanvas.h"
#include "platform/streams.h"

namespace korvane {
namespace {

// Colours of this type keep red in the lowest byte: here blue and green are FF and red is 00.
constexpr TColor kAqua = 0x00FFFF00;

//! A 4 x 3 bitmap of aqua with one red pixel at (1, 1).
TBitmap makeIcon()
{
  TBitmap b(4, 3);
  b.Canvas().Brush.SetColor(kAqua);
  b.Canvas().FillRect({0, 0, 4, 3});
  b.Canvas().SetPixels(1, 1, clRed);
  return b;
}

class DrawTarget : public ::testing::Test {
 protected:
  // The canvas draws into image_, so image_ must be declared first: members are built in
  // declaration order.
  DrawTarget() : image_(16, 16, QImage::Format_RGB32), canvas_(MakeImageCanvas(image_)) { image_.fill(Qt::white); }
  [[nodiscard]] TColor at(int x, int y)
  {
    // Drawing may still be pending in the canvas, so it is flushed before the image is read.
    canvas_->Flush();
    return FromQRgb(image_.pixel(x, y));
  }
  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
};

TEST_F(DrawTarget, TransparentBitmapLeavesOutItsTransparentColour)
{
  TBitmap icon = makeIcon();
  EXPECT_EQ(icon.TransparentColor(), kAqua);  // the bottom-left pixel
  EXPECT_EQ(icon.TransparentMode(), TTransparentMode::tmAuto);

  // Drawn at (2, 2), the icon's corner lands on (2, 2) and its red pixel (1, 1) on (3, 3).
  canvas_->Draw(2, 2, icon);
  EXPECT_EQ(at(2, 2), kAqua);  // not transparent yet

  // Without clearing, the aqua of the opaque draw would still be there and hide whether
  // transparency works.
  image_.fill(Qt::white);
  icon.SetTransparent(true);
  canvas_->Draw(2, 2, icon);
  EXPECT_EQ(at(2, 2), clWhite);
  EXPECT_EQ(at(3, 3), clRed);

  image_.fill(Qt::white);
  // Doubling 4 x 3 to 8 x 6 makes the red pixel cover (2, 2) to (3, 3).
  canvas_->StretchDraw({0, 0, 8, 6}, icon);
  EXPECT_EQ(at(0, 0), clWhite);
  EXPECT_EQ(at(2, 2), clRed);
  EXPECT_EQ(at(3, 3), clRed);

  // A fixed colour: now red is left out and aqua drawn.
  image_.fill(Qt::white);
  // Setting a colour also switches the mode from automatic to fixed; the transparent flag stays
  // on.
  icon.SetTransparentColor(clRed);
  EXPECT_EQ(icon.TransparentMode(), TTransparentMode::tmFixed);
  canvas_->Draw(2, 2, icon);
  EXPECT_EQ(at(3, 3), clWhite);
  EXPECT_EQ(at(2, 2), kAqua);
}

TEST_F(DrawTarget, DrawingOnABitmapShowsInItsNextDraw)
{
  TBitmap icon = makeIcon();
  icon.SetTransparent(true);
  canvas_->Draw(0, 0, icon);
  icon.Canvas().SetPixels(2, 1, clBlue);  // the transparent picture must follow
  canvas_->Draw(0, 0, icon);
  // This pixel was aqua and so left out of the first draw; blue here proves that the second draw
  // did not reuse an earlier masked picture.
  EXPECT_EQ(at(2, 1), clBlue);
  EXPECT_EQ(at(1, 1), clRed);
}

TEST_F(DrawTarget, BrushBitmapIsACopyOfThePictureAtThatTime)
{
  TBitmap tile(2, 2);
  tile.Canvas().SetPixels(0, 0, clRed);
  canvas_->Brush.SetBitmap(&tile);
  tile.Canvas().SetPixels(1, 1, clBlue);
  canvas_->FillRect({0, 0, 4, 4});
  // The tile repeats every 2 pixels, so (2, 2) shows tile pixel (0, 0) and (3, 3) shows (1, 1),
  // which turned blue after the brush had its copy.
  EXPECT_EQ(at(2, 2), clRed);
  EXPECT_EQ(at(3, 3), clWhite);
}

TEST(TBitmapTest, CanvasStaysValidAcrossResizes)
{
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  // This reference is kept through the resizes below, so the bitmap must keep the same canvas
  // object for its whole life.
  TCanvas& canvas = b.Canvas();
  b.SetHeight(10);  // height first, then width, as a picture is sized to a control
  EXPECT_TRUE(b.Empty());
  b.SetWidth(20);
  EXPECT_EQ(b.Width(), 20);
  EXPECT_EQ(b.Height(), 10);
  canvas.Brush.SetColor(clRed);
  canvas.FillRect({0, 0, 20, 10});

  // One side grows and the other shrinks. The common 20 x 5 area survives, with (19, 4) as its
  // last corner, and the added columns start white.
  b.SetSize(30, 5);
  EXPECT_EQ(&b.Canvas(), &canvas);
  EXPECT_EQ(FromQRgb(b.image().pixel(19, 4)), clRed);    // kept
  EXPECT_EQ(FromQRgb(b.image().pixel(25, 2)), clWhite);  // new
  canvas.FillRect({20, 0, 30, 5});
  EXPECT_EQ(FromQRgb(b.image().pixel(25, 2)), clRed);
  EXPECT_EQ(b.image().format(), QImage::Format_RGB32);
}

TEST(TBitmapTest, CanvasOfAnEmptyBitmapDrawsNothing)
{
  TBitmap b;
  // A bitmap without pixels still hands out a canvas. Drawing on it has no effect, but text can be
  // measured and the resolution read.
  TCanvas& canvas = b.Canvas();
  canvas.Rectangle(0, 0, 10, 10);
  canvas.MoveTo(0, 0);
  canvas.LineTo(5, 5);
  canvas.TextOut(0, 0, "abc");
  EXPECT_GT(canvas.TextWidth("abc"), 0);
  EXPECT_EQ(canvas.Pixels(0, 0), CLR_INVALID);
  EXPECT_EQ(canvas.GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_TRUE(b.Empty());
  TMemoryStream stream;
  b.SaveToStream(stream);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(TBitmapTest, OversizedBitmapsAreRefused)
{
  TBitmap b(5, 5);
  EXPECT_THROW(b.SetSize(TBitmap::kMaxBitmapSide + 1, 1), EInvalidGraphic);
  // This one is refused for its total of 900 million pixels.
  EXPECT_THROW(b.SetSize(30000, 30000), EInvalidGraphic);
  // A refused size leaves the bitmap as it was.
  EXPECT_EQ(b.Width(), 5);
  EXPECT_THROW((void)b.ScanLine(5), EInvalidGraphic);
  // A negative side is not an error: the bitmap just becomes empty.
  b.SetSize(-3, 4);
  EXPECT_TRUE(b.Empty());
}

TEST(TBitmapTest, StreamsRoundTripAtEachPixelFormat)
{
  struct Case {
    TPixelFormat format;
    int colours;  // how many distinct colours the picture uses
  };
  // The colour counts stay within the 2, 16 and 256 entries of the palette formats, so saving has
  // nothing to reduce and pictures can be compared exactly.
  for (const Case c : {Case{TPixelFormat::pf1bit, 2}, Case{TPixelFormat::pf4bit, 16}, Case{TPixelFormat::pf8bit, 200},
                       Case{TPixelFormat::pf24bit, 600}, Case{TPixelFormat::pf32bit, 600}}) {
    SCOPED_TRACE(int(c.format));
    TBitmap b(30, 20);
    for (int i = 0; i < 600; ++i)
      b.Canvas().SetPixels(i % 30, i / 30, RGB(i % c.colours, (i % c.colours) * 7, 255 - i % c.colours));
    b.SetPixelFormat(c.format);
    TMemoryStream stream;
    b.SaveToStream(stream);
    stream.SetPosition(0);

    TBitmap loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.PixelFormat(), c.format);
    EXPECT_EQ(loaded.image(), b.image());
    // Loading must consume exactly the bytes that saving wrote.
    EXPECT_EQ(stream.Position(), stream.Size());
  }
}

TEST(TBitmapTest, EightBitFileKeepsTheTransparentColourExact)
{
  TBitmap b(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      b.Canvas().SetPixels(x, y, RGB(x * 6, y * 6, (x + y) * 3));  // far more than 256 colours
  // This is the bottom-left pixel, the one automatic mode would take as transparent; the fixed
  // colour set below overrides that.
  b.Canvas().SetPixels(0, 39, 0x00FDFE00);                         // close to aqua, not aqua
  b.Canvas().Brush.SetColor(kAqua);
  b.Canvas().FillRect({10, 10, 20, 20});
  b.SetTransparentColor(kAqua);
  b.SetTransparent(true);
  b.SetPixelFormat(TPixelFormat::pf8bit);
  TMemoryStream stream;
  b.SaveToStream(stream);
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  int aqua = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      aqua += FromQRgb(loaded.image().pixel(x, y)) == kAqua ? 1 : 0;
  // The rectangle excludes its right and bottom edges, so it covers 10 x 10 pixels. Fewer would
  // mean aqua was altered by the palette reduction, more that a near colour was merged into it.
  EXPECT_EQ(aqua, 100);
}

TEST(TBitmapTest, BitmapInsideALongerStreamLeavesThePositionAfterIt)
{
  TBitmap b = makeIcon();
  b.SetPixelFormat(TPixelFormat::pf24bit);
  TMemoryStream stream;
  // Puts the bitmap at offset 3, so offsets stored in its header must be counted from its own
  // start and not from that of the stream.
  stream.WriteBuffer("abc", 3);
  b.SaveToStream(stream);
  const int64 end = stream.Position();
  stream.WriteBuffer("tail", 4);
  stream.SetPosition(3);
  TBitmap loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), end);
  EXPECT_EQ(loaded.image(), b.image());
}

TEST(TBitmapTest, MalformedDataRaisesAndLeavesTheBitmapAlone)
{
  TBitmap b = makeIcon();
  const QImage before = b.image();
  // The explicit length of 18 keeps the zero bytes, where a plain C string would end at the first
  // one. The data stops right after the info header's size field.
  for (const std::string& bytes : {std::string(), std::string("BM"), std::string("not a bitmap at all, really"),
                                   std::string("BM\x40\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18)}) {
    TMemoryStream stream(bytes);
    EXPECT_THROW(b.LoadFromStream(stream), EInvalidGraphic) << bytes.size();
  }
  // A failed load must not touch the picture, so it is compared after all the attempts.
  EXPECT_EQ(b.image(), before);
  EXPECT_THROW(b.LoadFromFile(QStringLiteral("/nonexistent/dir/x.bmp")), EFOpenError);
}

TEST(TBitmapTest, AssignCopiesPictureAndSettings)
{
  TBitmap a = makeIcon();
  a.SetTransparent(true);
  a.SetTransparentColor(clRed);
  a.SetPixelFormat(TPixelFormat::pf8bit);
  TBitmap b;
  b.Assign(a);
  EXPECT_EQ(b.image(), a.image());
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), clRed);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
  // The copies are independent.
  b.Canvas().SetPixels(0, 0, clBlack);
  // The write to b must not show in a, even if both shared pixel data right after Assign.
  EXPECT_EQ(FromQRgb(a.image().pixel(0, 0)), kAqua);
}

TEST(TPictureTest, LoadsAFileAndAnswersItsSize)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("grass.bmp"));
  makeIcon().SaveToFile(file);

  TPicture picture;
  EXPECT_EQ(picture.Graphic(), nullptr);
  picture.LoadFromFile(file);
  EXPECT_EQ(picture.Width(), 4);
  EXPECT_EQ(picture.Height(), 3);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(FromQRgb(picture.Graphic()->image().pixel(1, 1)), clRed);

  TPicture copy(picture);
  picture.SetGraphic(nullptr);
  EXPECT_EQ(picture.Width(), 0);
  // The copy keeps its picture when the original drops its own.
  EXPECT_EQ(copy.Width(), 4);
}

}  // namespace
}  // namespace korvane
