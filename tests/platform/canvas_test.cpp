// Tests of TCanvas over the raster engine (read back from pixels), of the recording engine's
// lines, of pens, brushes and fonts, and of LineDDA.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "platform/recordingcanvas.h"

namespace korvane {
namespace {

using enum TPenStyle;
using enum TPenMode;
using enum TBrushStyle;

// QImage::pixel returns an opaque alpha for RGB32 pictures, so the alpha byte is set here to let
// the two values compare equal.
QRgb rgbOf(TColor c) { return ToQRgb(c) | 0xFF000000u; }

//! A white 64 x 64 RGB32 picture with a raster canvas on it.
class RasterCanvas : public ::testing::Test {
 protected:
  // The canvas draws into image_, so image_ is declared first: it is built before canvas_ and
  // destroyed after it.
  RasterCanvas() : image_(64, 64, QImage::Format_RGB32), canvas_(MakeImageCanvas(image_))
  {
    // A new QImage holds undefined pixels. The helpers below treat white as "not drawn on", so the
    // picture has to start out white.
    image_.fill(Qt::white);
  }

  //! The picture with all drawing finished.
  const QImage& img()
  {
    // Pixels may only be read after Flush. at, count, pixelsOf and inkBounds all go through here
    // for that reason, while the tests write to image_ directly when they reset it.
    canvas_->Flush();
    return image_;
  }
  [[nodiscard]] TColor at(int x, int y) { return FromQRgb(img().pixel(x, y)); }
  // Counts exact matches only, so a blended shade of c is not counted.
  [[nodiscard]] int count(TColor c)
  {
    const QImage& i = img();
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        n += i.pixel(x, y) == rgbOf(c) ? 1 : 0;
    return n;
  }
  [[nodiscard]] std::set<std::pair<int, int>> pixelsOf(TColor c)
  {
    std::set<std::pair<int, int>> s;
    const QImage& i = img();
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (i.pixel(x, y) == rgbOf(c))
          s.insert({x, y});
    return s;
  }
  //! Smallest rectangle around every pixel that is not white (empty when none).
  [[nodiscard]] TRect inkBounds()
  {
    const QImage& i = img();
    // Starts inside out, so that the first ink pixel sets all four sides: ink at (5, 7) alone
    // gives {5, 7, 6, 8}. Right and Bottom are one past the last ink pixel. With no ink the start
    // value {64, 64, 0, 0} comes back, which the path test compares against.
    TRect r{i.width(), i.height(), 0, 0};
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (i.pixel(x, y) != 0xFFFFFFFFu)
          r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r;
  }
  // Gives every pixel its own colour, since red encodes x and green encodes y. A pixel that is
  // moved or wrongly restored therefore shows up. The largest value is 63 * 4 = 252, which still
  // fits a colour byte.
  void fillPattern()
  {
    for (int y = 0; y < image_.height(); ++y)
      for (int x = 0; x < image_.width(); ++x)
        image_.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
  }

  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
};

// ---- lines --------------------------------------------------------------------------------
struct Segment {
  int x1, y1, x2, y2;
};
// Flat, upright, diagonal, shallow and steep lines, several of them drawn both ways. Both ends
// must lie inside the 64 x 64 picture, because the tests read the pixels there, and they must
// differ, because the LineDDA test divides by the length.
const Segment kSegments[] = {
    {2, 2, 20, 2}, {20, 5, 2, 5},  {3, 3, 3, 30},    {5, 30, 5, 3},    {2, 4, 10, 8},   {10, 8, 2, 4},
    {4, 4, 30, 30}, {30, 4, 4, 30}, {10, 40, 13, 2}, {40, 40, 3, 37}, {1, 1, 2, 2},    {7, 50, 60, 61},
    {62, 61, 9, 52},
};
//! Lines that run off the 64 x 64 picture, some very far.
const Segment kLongSegments[] = {
    {-20, 10, 80, 30}, {80, 70, -30, -5}, {30, -1000000, 31, 1000000}, {-2000000000, 5, 2000000000, 40},
    {-1500000000, -1500000000, 1500000000, 1500000001},
};

TEST_F(RasterCanvas, LineToLeavesOutItsEndPixel)
{
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    image_.fill(Qt::white);
    canvas_->Pen.SetColor(clBlack);
    canvas_->MoveTo(s.x1, s.y1);
    canvas_->LineTo(s.x2, s.y2);
    EXPECT_EQ(at(s.x1, s.y1), clBlack);
    EXPECT_EQ(at(s.x2, s.y2), clWhite);
    // One pixel for each step along the longer axis: (2,4) to (10,8) has dx 8 and dy 4, so 8
    // pixels are drawn, at x = 2 to 9.
    EXPECT_EQ(count(clBlack), std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1)));
    // The pen position moves to the end point although that pixel is not drawn, so a following
    // LineTo starts there and fills it in.
    EXPECT_EQ(canvas_->PenPos(), (TPoint{s.x2, s.y2}));
  }
}

TEST_F(RasterCanvas, LineToItsOwnStartDrawsNothing)
{
  canvas_->MoveTo(10, 10);
  canvas_->LineTo(10, 10);
  // The start is also the end, which LineTo leaves out, so not even a single dot appears.
  EXPECT_EQ(count(clBlack), 0);
}

TEST_F(RasterCanvas, PolylineLeavesOutOnlyTheLastPoint)
{
  canvas_->Pen.SetMode(pmXor);
  canvas_->Pen.SetColor(clWhite);
  canvas_->Polyline({{2, 2}, {10, 2}, {10, 10}});
  // XOR white on white gives black; the corner is met once, so it is black too.
  EXPECT_EQ(at(2, 2), clBlack);
  EXPECT_EQ(at(10, 2), clBlack);
  EXPECT_EQ(at(10, 9), clBlack);
  EXPECT_EQ(at(10, 10), clWhite);
  // Two legs of 8 pixels each: x = 2 to 9 on row 2, then y = 2 to 9 in column 10. A corner drawn
  // by both legs would be XORed back to white and lower the count.
  EXPECT_EQ(count(clBlack), 16);
}

TEST_F(RasterCanvas, PenModesDrawnTwiceRestoreThePixels)
{
  // These modes undo themselves: applying one twice with the same pen gives the old pixel back.
  // That holds only if both passes touch exactly the same pixels, including the dots of the dotted
  // pen.
  for (TPenMode mode : {pmXor, pmNotXor, pmNot}) {
    for (Integer width : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " width " << width);
      fillPattern();
      // A deep copy is needed because img() returns a reference to the picture that the drawing
      // below goes on changing.
      const QImage before = img().copy();
      // Sets the whole pen and brush state on each call, so the second pass repeats the first
      // exactly. The clear brush leaves only pen strokes to compare.
      const auto draw = [&] {
        canvas_->Pen.SetMode(mode);
        canvas_->Pen.SetColor(RGB(0x33, 0xAA, 0xF0));
        canvas_->Pen.SetWidth(width);
        canvas_->Pen.SetStyle(psDot);
        canvas_->Brush.SetStyle(bsClear);
        canvas_->Polyline({{3, 3}, {40, 12}, {20, 50}});
        canvas_->Polygon({{5, 40}, {60, 45}, {30, 60}});
        canvas_->Rectangle(8, 8, 30, 25);
        canvas_->Ellipse(30, 2, 60, 30);
      };
      draw();
      // Without this check the final comparison would also pass if nothing had been drawn at all.
      EXPECT_NE(img(), before);
      draw();
      EXPECT_EQ(img(), before);
    }
  }
}

TEST_F(RasterCanvas, XorWithBlackBrushOnlyInvertsTheFrame)
{
  // The handles: a white XOR frame around an unchanged inside.
  fillPattern();
  const QImage before = img().copy();
  canvas_->Pen.SetMode(pmXor);
  canvas_->Pen.SetColor(clWhite);
  // The fill is combined through the pen mode as well, and XOR with black (0) leaves a pixel as it
  // is. FillRect differs: it ignores the pen mode.
  canvas_->Brush.SetColor(clBlack);
  canvas_->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(img().pixel(15, 15), before.pixel(15, 15));
  // The mask inverts the three colour bytes and leaves the alpha byte alone, as pixel() reports it
  // opaque before and after.
  EXPECT_EQ(img().pixel(10, 10), before.pixel(10, 10) ^ 0x00FFFFFFu);
  EXPECT_EQ(img().pixel(19, 19), before.pixel(19, 19) ^ 0x00FFFFFFu);
  EXPECT_EQ(img().pixel(20, 20), before.pixel(20, 20));
}

// ---- shapes -------------------------------------------------------------------------------
TEST_F(RasterCanvas, PolygonClosesItselfAndFillsOnlyWithABrush)
{
  canvas_->Brush.SetStyle(bsClear);
  // The closing edge runs from (50, 40) back to (10, 10) and drops 3 rows for every 4 columns. At
  // x = 30 it is at y = 25, and at x = 40 it is at y = 32.5, so (40, 20) lies inside.
  canvas_->Polygon({{10, 10}, {50, 10}, {50, 40}});
  EXPECT_EQ(at(40, 20), clWhite);  // inside, not filled
  EXPECT_EQ(at(30, 25), clBlack);  // on the closing edge back to (10, 10)
  EXPECT_EQ(at(10, 10), clBlack);

  image_.fill(Qt::white);
  canvas_->Brush.SetColor(clRed);
  canvas_->Brush.SetStyle(bsSolid);
  canvas_->Polygon({{10, 10}, {50, 10}, {50, 40}});
  EXPECT_EQ(at(40, 20), clRed);
  EXPECT_EQ(at(50, 25), clBlack);
}

TEST_F(RasterCanvas, PolygonFillsEvenOdd)
{
  // No outline, so the sampled pixels show the fill alone.
  canvas_->Pen.SetStyle(psClear);
  canvas_->Brush.SetColor(clRed);
  // A five-pointed star: its centre is covered twice, so it stays empty.
  canvas_->Polygon({{32, 2}, {50, 60}, {2, 22}, {62, 22}, {14, 60}});
  EXPECT_EQ(at(32, 32), clWhite);
  EXPECT_EQ(at(32, 8), clRed);
}

TEST_F(RasterCanvas, RectangleFramesAndFillsItsBoxWithoutRightAndBottom)
{
  canvas_->Brush.SetColor(clRed);
  canvas_->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(at(10, 10), clBlack);
  EXPECT_EQ(at(19, 19), clBlack);
  EXPECT_EQ(at(15, 15), clRed);
  EXPECT_EQ(at(20, 20), clWhite);
  // The frame lies inside the box: its last column and row are 19, and 20 is already outside. The
  // width is therefore Right - Left = 10 pixels, with no extra one for the frame.
  EXPECT_EQ(inkBounds(), (TRect{10, 10, 20, 20}));
  // Reversed corners draw the same box.
  image_.fill(Qt::white);
  canvas_->Rectangle(20, 20, 10, 10);
  EXPECT_EQ(inkBounds(), (TRect{10, 10, 20, 20}));
}

TEST_F(RasterCanvas, EmptyBoxShowsOneDotOfThePenWidth)
{
  struct Case {
    Integer width;
    bool ellipse;
  };
  // Width 1 covers the one-pixel dot for both shapes. The wider cases tell the square dot of a
  // rectangle from the round dot of an ellipse.
  for (const Case c : {Case{1, true}, Case{1, false}, Case{4, false}, Case{7, true}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << (c.ellipse ? " ellipse" : " rectangle"));
    image_.fill(Qt::white);
    canvas_->Pen.SetWidth(c.width);
    if (c.ellipse)
      canvas_->Ellipse(30, 30, 30, 30);
    else
      canvas_->Rectangle(30, 30, 30, 30);
    const TRect ink = inkBounds();
    EXPECT_EQ(ink.Width(), c.width);
    EXPECT_EQ(ink.Height(), c.width);
    EXPECT_TRUE(PtInRect(ink, {30, 30}));
    // A round dot of width 1 is still a single pixel with no corner to leave out, so it is checked
    // like a square, with 1 * 1 black pixels.
    if (c.ellipse && c.width > 2)
      EXPECT_EQ(at(ink.Left, ink.Top), clWhite);  // round: the corner stays empty
    else
      EXPECT_EQ(count(clBlack), c.width * c.width);
  }
}

TEST_F(RasterCanvas, FillRectUsesTheBrushOnlyWhateverThePenMode)
{
  canvas_->Pen.SetMode(pmXor);
  canvas_->Pen.SetColor(clBlue);
  canvas_->Brush.SetColor(clRed);
  canvas_->FillRect({5, 5, 15, 10});
  // 10 columns by 5 rows. XOR of red onto white would have left cyan, so finding 50 red pixels
  // proves a plain copy. The bounds below also rule out a blue frame.
  EXPECT_EQ(count(clRed), 50);
  EXPECT_EQ(inkBounds(), (TRect{5, 5, 15, 10}));
}

TEST_F(RasterCanvas, HatchBrushFillsSomePixelsButNotAll)
{
  for (TBrushStyle style : {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross}) {
    SCOPED_TRACE(int(style));
    image_.fill(Qt::white);
    canvas_->Brush.SetColor(clGreen);
    canvas_->Brush.SetStyle(style);
    canvas_->FillRect({0, 0, 32, 32});
    const int green = count(clGreen);
    // Loose bounds on the 1024 pixels filled: more than 64 and fewer than 512 must be hatch, which
    // excludes both an empty and a solid fill without fixing the exact pattern.
    EXPECT_GT(green, 32 * 32 / 16);
    EXPECT_LT(green, 32 * 32 / 2);
    EXPECT_EQ(green + count(clWhite), 64 * 64);  // the gaps are left as they were
  }
  // Horizontal hatching: each row is either all hatch or all gap.
  image_.fill(Qt::white);
  canvas_->Brush.SetStyle(bsHorizontal);
  canvas_->FillRect({0, 0, 32, 32});
  for (int y = 0; y < 32; ++y)
    for (int x = 1; x < 32; ++x)
      ASSERT_EQ(at(x, y), at(0, y)) << x << "," << y;
}

TEST_F(RasterCanvas, BitmapBrushTilesFromTheDeviceOrigin)
{
  QImage tile(2, 2, QImage::Format_RGB32);
  tile.fill(Qt::white);
  tile.setPixel(0, 0, rgbOf(clRed));
  canvas_->Brush.SetPattern(tile);
  canvas_->FillRect({0, 0, 8, 8});
  // Red sits at (0, 0) of a 2 x 2 tile, so it repeats wherever x and y are both even: 4 * 4 = 16
  // times in an 8 x 8 area. That is why (4, 6) is red and (5, 6) is not.
  EXPECT_EQ(count(clRed), 16);
  EXPECT_EQ(at(4, 6), clRed);
  EXPECT_EQ(at(5, 6), clWhite);
  // A colour change goes back to a plain brush.
  canvas_->Brush.SetColor(clBlue);
  EXPECT_FALSE(canvas_->Brush.HasBitmap());
}

TEST_F(RasterCanvas, GeometricSquareEndsReachHalfTheWidthPastTheEnds)
{
  canvas_->Pen.SetColor(clBlack);
  canvas_->Pen.SetGeometric(6, TPenCap::Square, psDash);
  canvas_->MoveTo(10, 20);
  canvas_->LineTo(30, 20);
  // A width of 6 reaches 3 pixels to each side, so rows 17 to 22 are covered. The square cap adds
  // the same 3 beyond each end: 10 - 3 = 7 and 30 + 3 = 33. The flat cap below stops at 10 and 30.
  EXPECT_EQ(inkBounds(), (TRect{7, 17, 33, 23}));

  image_.fill(Qt::white);
  canvas_->Pen.SetGeometric(6, TPenCap::Flat, psDash);
  canvas_->MoveTo(10, 20);
  canvas_->LineTo(30, 20);
  EXPECT_EQ(inkBounds(), (TRect{10, 17, 30, 23}));

  // Dashed at any width: a long line has gaps.
  image_.fill(Qt::white);
  canvas_->Pen.SetGeometric(4, TPenCap::Flat, psDash);
  canvas_->MoveTo(0, 40);
  canvas_->LineTo(64, 40);
  int gaps = 0;
  // Walks the centre row of the line and counts the white pixels between dashes, leaving out both
  // ends.
  for (int x = 1; x < 63; ++x)
    gaps += at(x, 40) == clWhite ? 1 : 0;
  EXPECT_GT(gaps, 4);
}

TEST_F(RasterCanvas, PlainPenWritesEndTheGeometricPen)
{
  canvas_->Pen.SetWidth(5);
  // This form takes only the cap and keeps the width set before it, as the check for 5 below
  // shows.
  canvas_->Pen.SetGeometric(TPenCap::Square);
  EXPECT_TRUE(canvas_->Pen.Geometric());
  EXPECT_EQ(canvas_->Pen.Width(), 5);
  canvas_->Pen.SetMode(pmXor);  // the surface's mode, not the pen's
  EXPECT_TRUE(canvas_->Pen.Geometric());
  canvas_->Pen.SetWidth(5);  // unchanged value, still a new plain pen
  EXPECT_FALSE(canvas_->Pen.Geometric());
}

TEST_F(RasterCanvas, AntialiasingIsOffByDefault)
{
  canvas_->Pen.SetWidth(3);
  canvas_->Ellipse(5, 5, 40, 30);
  canvas_->MoveTo(2, 60);
  canvas_->LineTo(60, 33);
  canvas_->Font.SetHeight(-16);
  canvas_->Brush.SetStyle(bsClear);
  canvas_->TextOut(5, 35, "Abc");
  // Every one of the 4096 pixels must be pure black or pure white. A single blended edge pixel
  // from the ellipse, the line or the text would make the sum fall short.
  EXPECT_EQ(count(clBlack) + count(clWhite), 64 * 64);
}

TEST_F(RasterCanvas, AntialiasingCanBeTurnedOn)
{
  canvas_->SetAntialiasing(true);
  canvas_->Pen.SetWidth(3);
  canvas_->MoveTo(2, 60);
  canvas_->LineTo(60, 33);
  EXPECT_LT(count(clBlack) + count(clWhite), 64 * 64);
}

TEST(QtRasterEngineTest, DrawsOnAPdfPageAtItsResolution)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("page.pdf"));
  {
    // The inner block ends the canvas first and the writer after it, in reverse order of creation.
    // Only then is the file closed and its size worth checking.
    QPdfWriter pdf(file);
    pdf.setResolution(300);
    auto canvas = MakeDeviceCanvas(pdf);
    EXPECT_EQ(canvas->GetDeviceCaps(LOGPIXELSX), 300);
    EXPECT_FALSE(canvas->caps().xorPen);
    EXPECT_FALSE(canvas->caps().readPixels);
    EXPECT_EQ(canvas->Font.PixelsPerInch(), 300);
    canvas->Pen.SetMode(pmXor);  // drawn as a plain copy here
    canvas->Rectangle(100, 100, 600, 400);
    canvas->MoveTo(0, 0);
    canvas->LineTo(500, 700);
    canvas->TextOut(120, 120, "Улица");
    // (1, 1) lies on the page, but this device has no readPixels capability, so the answer is
    // CLR_INVALID rather than a colour.
    EXPECT_EQ(canvas->Pixels(1, 1), CLR_INVALID);
  }
  EXPECT_GT(QFileInfo(file).size(), 500);
}

// ---- paths, clip, origin ------------------------------------------------------------------
TEST_F(RasterCanvas, PathIsFilledAndNotOutlined)
{
  canvas_->Pen.SetWidth(3);
  canvas_->Brush.SetColor(clRed);
  canvas_->BeginPath();
  // Seven points make two joined curves: a start point, then three points for each curve. The last
  // point equals the first, so the shape is closed. Between BeginPath and EndPath the call only
  // adds to the path.
  canvas_->PolyBezier({{10, 30}, {10, 5}, {50, 5}, {50, 30}, {50, 55}, {10, 55}, {10, 30}});
  canvas_->EndPath();
  EXPECT_EQ(inkBounds(), (TRect{64, 64, 0, 0}));  // nothing yet
  canvas_->FillPath();
  // The pen is black and 3 wide, so any outline drawn by FillPath would show up here.
  EXPECT_EQ(count(clBlack), 0);
  EXPECT_EQ(at(30, 30), clRed);
  EXPECT_EQ(at(3, 30), clWhite);
  // The outline comes from a separate call, as the ellipse routine draws it.
  canvas_->PolyBezier({{10, 30}, {10, 5}, {50, 5}, {50, 30}});
  EXPECT_GT(count(clBlack), 0);
}

TEST_F(RasterCanvas, NothingIsDrawnOutsideTheClipRectangle)
{
  canvas_->SetClipRect({10, 10, 30, 30});
  canvas_->Brush.SetColor(clRed);
  // Fill, wide line, text and single pixel each reach past the clip, so each kind of drawing has
  // to respect it. The fill covers the whole clip, which makes the ink bounds equal to it exactly.
  canvas_->FillRect({0, 0, 64, 64});
  canvas_->Pen.SetWidth(5);
  canvas_->MoveTo(0, 0);
  canvas_->LineTo(64, 64);
  canvas_->Font.SetHeight(-20);
  canvas_->TextOut(0, 15, "WWWWWW");
  canvas_->SetPixels(5, 5, clBlue);
  EXPECT_EQ(inkBounds(), (TRect{10, 10, 30, 30}));
  // Reading follows the clip too: (5, 5) is inside the picture but outside the clip.
  EXPECT_EQ(canvas_->Pixels(5, 5), CLR_INVALID);

  // The clip is fixed to the device: a window origin does not move it.
  canvas_->SetWindowOrg(-20, -20);
  canvas_->Brush.SetColor(clBlue);
  // With the origin at (-20, -20) this covers the device from (0, 0) to beyond the picture. If the
  // clip moved with the origin, the ink bounds would change.
  canvas_->FillRect({-20, -20, 64, 64});
  EXPECT_EQ(inkBounds(), (TRect{10, 10, 30, 30}));
  EXPECT_EQ(at(12, 12), clBlue);

  canvas_->ClearClipRect();
  // The window origin is still in force, so logical (-20, -20) is device pixel (0, 0), which at()
  // reads directly from the picture.
  canvas_->SetPixels(-20, -20, clBlue);
  EXPECT_EQ(at(0, 0), clBlue);
}

TEST_F(RasterCanvas, WindowOriginShiftsDrawing)
{
  // Returns the previous origin, so a caller can put it back later.
  EXPECT_EQ(canvas_->SetWindowOrg(10, 5), (TPoint{0, 0}));
  canvas_->Brush.SetColor(clRed);
  canvas_->FillRect({10, 5, 14, 8});
  // Device position is logical position minus origin: (10, 5) becomes (0, 0) and (14, 8) becomes
  // (4, 3).
  EXPECT_EQ(inkBounds(), (TRect{0, 0, 4, 3}));
  EXPECT_EQ(canvas_->Pixels(10, 5), clRed);
  // ClipRect answers in logical units, so the 64 x 64 surface appears shifted by the origin: 64 +
  // 10 = 74 and 64 + 5 = 69.
  EXPECT_EQ(canvas_->ClipRect(), (TRect{10, 5, 74, 69}));
  EXPECT_EQ(canvas_->SetWindowOrg(0, 0), (TPoint{10, 5}));
  EXPECT_EQ(canvas_->Pixels(0, 0), clRed);
}

TEST_F(RasterCanvas, PixelsOutsideTheSurfaceAreInvalid)
{
  canvas_->SetPixels(3, 4, clTeal);
  EXPECT_EQ(canvas_->Pixels(3, 4), clTeal);
  EXPECT_EQ(canvas_->Pixels(-1, 0), CLR_INVALID);
  EXPECT_EQ(canvas_->Pixels(0, 64), CLR_INVALID);
  canvas_->SetPixels(100, 100, clTeal);  // ignored
}

TEST_F(RasterCanvas, CopyRectOntoItselfShiftsThePicture)
{
  fillPattern();
  const QImage before = img().copy();
  // Source and destination overlap. Copying columns in place from left to right would read columns
  // already overwritten, and column 63 would end up with the old column 3 instead of 58.
  canvas_->CopyRect({5, 0, 64, 64}, *canvas_, {0, 0, 59, 64});
  EXPECT_EQ(img().pixel(5, 7), before.pixel(0, 7));
  EXPECT_EQ(img().pixel(63, 20), before.pixel(58, 20));
  EXPECT_EQ(img().pixel(2, 9), before.pixel(2, 9));
}

TEST_F(RasterCanvas, CopyRectWithInvertCopyModeRestoresWhenDoneTwice)
{
  fillPattern();
  const QImage before = img().copy();
  QImage other(16, 16, QImage::Format_RGB32);
  other.fill(qRgb(0x12, 0x34, 0x56));
  auto source = MakeImageCanvas(other);
  canvas_->SetCopyMode(cmSrcInvert);
  canvas_->CopyRect({0, 0, 16, 16}, *source, {0, 0, 16, 16});
  // The source colour has an alpha byte too, but only its colour bytes change the result, hence
  // the 00 in front.
  EXPECT_EQ(img().pixel(3, 3), before.pixel(3, 3) ^ 0x00123456u);
  canvas_->CopyRect({0, 0, 16, 16}, *source, {0, 0, 16, 16});
  // Compares the whole picture, so this also shows that nothing outside the 16 x 16 target was
  // changed.
  EXPECT_EQ(img(), before);
}

TEST_F(RasterCanvas, DeviceResolutionComesFromTheImage)
{
  EXPECT_EQ(canvas_->GetDeviceCaps(LOGPIXELSX), 96);
  EXPECT_EQ(canvas_->GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(canvas_->GetDeviceCaps(HORZRES), 64);
  EXPECT_TRUE(canvas_->caps().xorPen);
  EXPECT_TRUE(canvas_->caps().readPixels);

  QImage argb(8, 8, QImage::Format_ARGB32);  // no raster operations on this format
  EXPECT_FALSE(MakeImageCanvas(argb)->caps().xorPen);
}

TEST_F(RasterCanvas, TouchedRectangleCoversWhatChanged)
{
  std::vector<TRect> touched;
  canvas_->OnTouched = [&](const TRect& r) { touched.push_back(r); };
  canvas_->Pen.SetWidth(3);
  canvas_->MoveTo(10, 10);
  canvas_->LineTo(30, 20);
  // MoveTo changes no pixels and is not reported. Only LineTo calls back, once.
  ASSERT_EQ(touched.size(), 1u);
  TRect both;
  const TRect ink = inkBounds();
  IntersectRect(both, ink, touched[0]);
  // The reported rectangle may be larger than the ink but must contain it, which is so exactly
  // when their intersection is the ink itself.
  EXPECT_EQ(both, ink);

  touched.clear();
  canvas_->SetClipRect({0, 0, 20, 64});
  canvas_->SetWindowOrg(100, 0);
  canvas_->FillRect({110, 5, 150, 8});
  ASSERT_EQ(touched.size(), 1u);
  // The origin turns x = 110 to 150 into 10 to 50, and the clip cuts that off at 20. Listeners get
  // device pixels and need not know the origin.
  EXPECT_EQ(touched[0], (TRect{10, 5, 20, 8}));  // device pixels, clipped

  touched.clear();
  canvas_->FillRect({150, 5, 160, 8});  // wholly outside the clip
  EXPECT_TRUE(touched.empty());
}

// ---- text ---------------------------------------------------------------------------------
TEST_F(RasterCanvas, NegativeFontHeightIsTheCharacterHeightInPixels)
{
  canvas_->Font.SetName("Arial Cyr");
  canvas_->Font.SetHeight(-40);
  // The old face name resolves to this family. The pixel size is the character height without the
  // extra line spacing, which is what a negative Height stands for.
  QFont expected("Liberation Sans");
  expected.setPixelSize(40);
  const QFontMetrics m(expected);
  EXPECT_EQ(canvas_->TextHeight("H"), m.height());
  EXPECT_EQ(canvas_->TextWidth("HHH"), m.horizontalAdvance("HHH"));

  canvas_->Brush.SetStyle(bsClear);
  canvas_->TextOut(5, 5, "H");
  const TRect big = inkBounds();
  EXPECT_NEAR(big.Height(), 0.73 * 40, 2.5);  // capital height of the face
  // An H has no part below the baseline, so the bottom of its ink marks where the baseline lies.
  EXPECT_NEAR(big.Bottom, 5 + m.ascent(), 1);  // sits on the baseline below the top
}

TEST_F(RasterCanvas, TextBackgroundIsFilledOnlyWithASolidBrush)
{
  canvas_->Font.SetHeight(-14);
  canvas_->Brush.SetColor(clYellow);
  canvas_->TextOut(4, 4, "ab");
  const TSize size = canvas_->TextExtent("ab");
  // The background covers exactly the measured text box and the letters stay within it, so yellow
  // and black together add up to its area.
  EXPECT_EQ(count(clYellow) + count(clBlack), size.cx * size.cy);
  EXPECT_EQ(inkBounds(), (TRect{4, 4, 4 + size.cx, 4 + size.cy}));

  // A hatch brush counts as not solid here, so it leaves the background alone just as a clear
  // brush does.
  for (TBrushStyle style : {bsClear, bsCross}) {
    image_.fill(Qt::white);
    canvas_->Brush.SetStyle(style);
    canvas_->TextOut(4, 4, "ab");
    EXPECT_EQ(count(clYellow), 0);
    EXPECT_GT(count(clBlack), 0);
  }
}

TEST_F(RasterCanvas, EscapementTurnsTextCounterClockwiseAboutItsTopLeft)
{
  TLogFont lf = canvas_->Font.GetDescription();
  lf.Height = -16;
  // Escapement is in tenths of a degree, so 900 is a quarter turn.
  lf.Escapement = 900;
  lf.FaceName = "Arial";
  canvas_->Font.SetDescription(lf);
  canvas_->Brush.SetStyle(bsClear);
  canvas_->TextOut(20, 60, "WWWW");
  // The line runs upward from (20, 60); the letters' tops face left, so ink lies to the right.
  const TRect ink = inkBounds();
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  EXPECT_LE(ink.Bottom, 61);
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + canvas_->TextHeight("W") + 1);
}

TEST_F(RasterCanvas, XorPenModeLeavesTextAlone)
{
  canvas_->Pen.SetMode(pmXor);
  canvas_->Font.SetColor(clRed);
  canvas_->Brush.SetStyle(bsClear);
  canvas_->TextOut(5, 5, "X");
  // XORed onto white, red would come out as cyan. Finding red pixels shows that text is drawn as a
  // plain copy.
  EXPECT_GT(count(clRed), 0);
}

// ---- fonts --------------------------------------------------------------------------------
TEST(TFontTest, DescriptionRoundTripsAndPlainSettersEndTheRotation)
{
  TFont font;
  font.SetName("Times New Roman Cyr");
  font.SetSize(12);
  // Height in pixels is -size * 96 / 72, so 12 points give -16.
  EXPECT_EQ(font.Height(), -16);
  EXPECT_EQ(font.Size(), 12);
  font.SetColor(clRed);

  TLogFont lf = font.GetDescription();
  EXPECT_EQ(lf.FaceName, "Times New Roman Cyr");
  EXPECT_EQ(lf.Height, -16);
  lf.Escapement = 450;
  lf.Orientation = 450;
  lf.Weight = FW_BOLD;
  lf.CharSet = RUSSIAN_CHARSET;
  font.SetDescription(lf);
  EXPECT_EQ(font.GetDescription(), lf);
  EXPECT_EQ(font.Color(), clRed);  // a description has no colour
  EXPECT_EQ(font.Style(), Byte(TFontStyle::fsBold));

  font.SetColor(clBlue);  // colour keeps the rotation
  EXPECT_EQ(font.GetDescription().Escapement, 450);
  font.SetSize(12);  // same size, but a plain font from the properties
  EXPECT_EQ(font.GetDescription().Escapement, 0);
  EXPECT_EQ(font.GetDescription().Orientation, 0);
}

TEST(TFontTest, LongFaceNamesAreCutAndPixelSizesBounded)
{
  TFont font;
  TLogFont lf;
  lf.FaceName = std::string(80, 'x');
  lf.Height = -100000000;
  font.SetDescription(lf);
  EXPECT_EQ(font.Name().size(), std::size_t(kMaxFaceName));
  // The requested height is far beyond the limit, so the size handed to Qt is held at
  // kMaxFontPixels.
  EXPECT_EQ(ToQFont(font.data(), false).pixelSize(), kMaxFontPixels);
}

TEST(TFontTest, OldFaceNamesDrawWithTheLiberationFamilies)
{
  // Matching ignores case, as "arial" shows, and a face with no replacement passes through under
  // its own name.
  const std::pair<const char*, const char*> cases[] = {
      {"Arial Cyr", "Liberation Sans"},       {"arial", "Liberation Sans"},
      {"Times New Roman Cyr", "Liberation Serif"}, {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},     {"DejaVu Sans", "DejaVu Sans"},
  };
  for (const auto& [face, family] : cases)
    EXPECT_EQ(ResolveFontFamily(face), QString::fromLatin1(family)) << face;
}

// ---- recording engine ---------------------------------------------------------------------
class RecordingCanvas : public ::testing::Test {
 protected:
  RecordingCanvas()
  {
    auto engine = std::make_unique<RecordingEngine>();
    // Taken before the engine is moved away. The canvas owns the engine from then on, so rec_ is
    // only valid while canvas_ lives.
    rec_ = engine.get();
    canvas_ = std::make_unique<TCanvas>(std::move(engine));
  }
  RecordingEngine* rec_ = nullptr;
  std::unique_ptr<TCanvas> canvas_;
};

TEST_F(RecordingCanvas, WritesOneLinePerCall)
{
  canvas_->Brush.SetColor(RGB(0xff, 0xcc, 0x00));
  canvas_->Polygon({{10, 10}, {50, 10}, {50, 40}});
  canvas_->Pen.SetColor(clWhite);
  canvas_->Pen.SetStyle(psDot);
  canvas_->Pen.SetMode(pmXor);
  canvas_->MoveTo(1, 2);
  canvas_->LineTo(3, 4);
  canvas_->Pen.SetWidth(6);
  canvas_->Pen.SetGeometric(TPenCap::Square);
  canvas_->Polyline({{0, 0}, {5, 0}});
  canvas_->Ellipse(7, 7, 7, 7);

  TLogFont lf = canvas_->Font.GetDescription();
  lf.FaceName = "Arial Cyr";
  lf.Height = -20;
  lf.Escapement = 900;
  canvas_->Font.SetDescription(lf);
  canvas_->Brush.SetStyle(bsClear);
  // The two bytes are Cyrillic letters in Windows-1251. The log holds them as UTF-8, so the
  // expected line ends in 'Аб'.
  canvas_->TextOut(5, 5, AnsiString("abc \xC0\xE1"));
  canvas_->SetWindowOrg(3, 4);

  // Changes to pen, brush and font and calls to MoveTo write no line. Each drawing line carries
  // the state in force at that moment instead, with the font under its resolved family name. An
  // origin change does get its own line.
  const std::vector<std::string> expected = {
      "polygon pen=#000000/1/solid brush=#ffcc00/solid pts=(10,10)(50,10)(50,40)",
      "line pen=#ffffff/1/dot/xor from=(1,2) to=(3,4)",
      "polyline pen=#ffffff/6/dot/xor/square pts=(0,0)(5,0)",
      "dot pen=#ffffff/6/dot/xor/square at=(7,7) round",
      "text font=Liberation Sans/-20/esc900 color=#000000 at=(5,5) 'abc Аб'",
      "origin (3,4)",
  };
  EXPECT_EQ(rec_->log(), expected);
  rec_->clear();
  EXPECT_TRUE(rec_->log().empty());
}

TEST_F(RecordingCanvas, MeasuresTextAsTheRasterEngineDoes)
{
  canvas_->Font.SetName("Times New Roman");
  canvas_->Font.SetHeight(-18);
  // The picture may be tiny because text is only measured here, never drawn.
  QImage image(10, 10, QImage::Format_RGB32);
  auto raster = MakeImageCanvas(image);
  raster->Font.Assign(canvas_->Font);
  EXPECT_EQ(canvas_->TextExtent("Улица Ленина"), raster->TextExtent("Улица Ленина"));
  // Rules out both engines agreeing on a useless size such as zero.
  EXPECT_GT(canvas_->TextWidth("Улица Ленина"), 50);
}

TEST_F(RecordingCanvas, PathsAndPicturesAreRecorded)
{
  canvas_->BeginPath();
  canvas_->PolyBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 9}});  // the extra point is left out
  canvas_->EndPath();
  canvas_->FillPath();
  QImage picture(4, 3, QImage::Format_RGB32);
  canvas_->SetCopyMode(cmSrcInvert);
  // StretchDraw takes the whole picture as its source, so the log shows all 4 x 3 pixels going to
  // an 8 x 6 target.
  canvas_->StretchDraw({0, 0, 8, 6}, picture);
  const std::vector<std::string> expected = {
      "beginPath",
      "bezier pen=#000000/1/solid pts=(0,0)(1,1)(2,2)(3,3)",
      "endPath",
      "fillPath brush=#ffffff/solid",
      "image dest=(0,0)-(8,6) src=(0,0)-(4,3) of=4x3 mode=xor",
  };
  EXPECT_EQ(rec_->log(), expected);
}

// ---- LineDDA ------------------------------------------------------------------------------
TEST(LineDDATest, VisitsEachPixelOfTheLineOnceWithoutTheEnd)
{
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    std::vector<std::pair<int, int>> visited;
    LineDDA(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) { visited.emplace_back(x, y); });
    const int dx = s.x2 - s.x1;
    const int dy = s.y2 - s.y1;
    // Has to stop the test on failure, since front() on an empty list is undefined.
    ASSERT_EQ(int(visited.size()), std::max(std::abs(dx), std::abs(dy)));
    EXPECT_EQ(visited.front(), std::make_pair(s.x1, s.y1));
    const double length = std::hypot(dx, dy);
    for (std::size_t i = 0; i < visited.size(); ++i) {
      const auto [x, y] = visited[i];
      EXPECT_NE(std::make_pair(x, y), std::make_pair(s.x2, s.y2));
      // Within half a pixel of the exact line, measured along the minor axis.
      const double across = std::abs(double(dx) * (y - s.y1) - double(dy) * (x - s.x1)) / length;
      // The distance is measured at right angles to the line, so the half pixel is scaled by
      // longer axis / length. For (2,4) to (10,8) the limit is 0.5 * 8 / 8.94 = 0.447. Pixel (3,
      // 4) lies exactly on it, and 1e-9 absorbs the rounding in such ties.
      EXPECT_LE(across, 0.5 * std::max(std::abs(dx), std::abs(dy)) / length + 1e-9);
      if (i > 0) {
        // Steps of at most one pixel on either axis mean that the walk leaves no holes.
        EXPECT_LE(std::abs(x - visited[i - 1].first), 1);
        EXPECT_LE(std::abs(y - visited[i - 1].second), 1);
      }
    }
  }
  int calls = 0;
  LineDDA(5, 5, 5, 5, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
}

TEST_F(RasterCanvas, LineDDAWalksThePixelsLineToDraws)
{
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    image_.fill(Qt::white);
    canvas_->MoveTo(s.x1, s.y1);
    canvas_->LineTo(s.x2, s.y2);
    std::set<std::pair<int, int>> walked;
    LineDDA(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) { walked.insert({x, y}); });
    // Comparing positions also pins the rounding of ties: LineDDA and LineTo must pick the same
    // pixel when the exact line runs midway between two.
    EXPECT_EQ(walked, pixelsOf(clBlack));
  }
}

TEST(QtRasterEngineTest, PainterDrawnPixelsMatchTheDirectOnes)
{
  // RGB32 with copy mode takes the direct path; the other format and mode go through
  // QPainter. Both must give the same pixels.
  for (const Segment& s : kSegments) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    QImage direct(64, 64, QImage::Format_RGB32);
    QImage painted(64, 64, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::white);
    painted.fill(Qt::white);
    auto a = MakeImageCanvas(direct);
    auto b = MakeImageCanvas(painted);
    b->Pen.SetMode(pmMask);  // white AND black = black, as a copy would give
    for (TCanvas* c : {a.get(), b.get()}) {
      c->Pen.SetStyle(psDashDotDot);
      c->MoveTo(s.x1, s.y1);
      c->LineTo(s.x2, s.y2);
      // These pictures are read directly instead of through the fixture's img(), so each canvas
      // has to be flushed here.
      c->Flush();
    }
    // QImage equality includes the format, so the painted picture is converted before comparing.
    EXPECT_EQ(painted.convertToFormat(QImage::Format_RGB32), direct);
  }
}

TEST_F(RasterCanvas, LinesFarOutsideThePictureDrawTheirVisiblePixels)
{
  for (const Segment& s : kLongSegments) {
    SCOPED_TRACE(testing::Message() << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2);
    image_.fill(Qt::white);
    canvas_->Pen.SetStyle(psDashDot);
    canvas_->MoveTo(s.x1, s.y1);
    canvas_->LineTo(s.x2, s.y2);
    // The dash pattern must still leave visible dashes when the line starts up to two thousand
    // million pixels away. The differences below are taken in 64 bits, because 2000000000 -
    // (-2000000000) does not fit an int.
    EXPECT_GT(count(clBlack), 0);
    // The visible pixels are those of the whole line, whatever lies outside.
    if (std::abs(std::int64_t(s.x2) - s.x1) < 1000 && std::abs(std::int64_t(s.y2) - s.y1) < 1000) {
      // Only the first two lines get this far; walking the others pixel by pixel would take
      // millions of callbacks or more. The line is drawn again with a solid pen because LineDDA
      // also visits the pixels that a dashed pen skips.
      image_.fill(Qt::white);
      canvas_->Pen.SetStyle(psSolid);
      canvas_->MoveTo(s.x1, s.y1);
      canvas_->LineTo(s.x2, s.y2);
      std::set<std::pair<int, int>> walked;
      LineDDA(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) {
        // LineDDA knows nothing of the picture and reports every position on the line, so those
        // outside are dropped here.
        if (x >= 0 && y >= 0 && x < 64 && y < 64)
          walked.insert({x, y});
      });
      EXPECT_EQ(walked, pixelsOf(clBlack));
    }
  }
}

}  // namespace
}  // namespace korvane
