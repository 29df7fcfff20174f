// One suite of GDI drawing rules run over every canvas engine: the Qt raster engine, a minimal
// engine that implements only what CanvasEngine leaves pure (so every other call takes its
// default), the same with a readable surface, and the recording engine where a rule is about
// calls rather than pixels.
//
// An engine joins with one factory struct in Engines:
//   kName    the suffix of its tests' names;
//   kPixels  whether picture() gives what was drawn (cases about pixels skip otherwise);
//   make()   a fresh kSide x kSide device, white, as the engine's own unique_ptr;
//   picture(canvas)  the device's pixels once drawing is done (a printer or metafile engine
//            renders its page or records here), a null image without pixels.
// Expected results are the rules themselves (which pixels a line, a fill or a clip covers),
// not a raster engine's picture, so an engine that reaches the pixels by another way can
// still be held to them.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "platform/recordingcanvas.h"

namespace korvane {
namespace {

using enum TPenStyle;
using enum TPenMode;
using enum TBrushStyle;

// Tests depend on this size. The xor background needs it to be a multiple of 8, and its largest
// colour part, (64 - 8) * 4 = 224, has to stay below 256.
constexpr int kSide = 64;

// ---- a minimal engine ---------------------------------------------------------------------
//! Implements only the pure calls, with QPainter on an RGB32 image (a painter per call):
//! one-pixel pens are walked as LineDDA walks them, wider ones are Qt's lines; brushes are
//! solid or clear; pen modes copy, xor, notxor, not and nop.
class MinimalEngine : public CanvasEngine {
 public:
  // The image is borrowed, not owned: it must outlive the engine, since each draw call opens a
  // painter on it.
  explicit MinimalEngine(QImage* image) : image_(image) {}

  [[nodiscard]] EngineCaps caps() const override { return {.xorPen = true, .paths = false, .readPixels = false}; }
  [[nodiscard]] int deviceCaps(int index) const override
  {
    switch (index) {
      case HORZRES:
      case PHYSICALWIDTH: return image_->width();
      case VERTRES:
      case PHYSICALHEIGHT: return image_->height();
      case BITSPIXEL: return 32;
      case LOGPIXELSX:
      case LOGPIXELSY: return 96;
      default: return 0;
    }
  }
  // Pen, brush and font are copied when their dirty bit is set, so the copies here stay current
  // between calls. Nothing is applied to a painter yet; each draw call sets up its own.
  void setState(const CanvasState& state, DirtyFlags changed) override
  {
    if ((changed & kDirtyPen) != 0)
      pen_ = state.pen;
    if ((changed & kDirtyBrush) != 0)
      brush_ = state.brush;
    if ((changed & kDirtyFont) != 0)
      font_ = state.font;
    copyMode_ = state.copyMode;
  }
  // Null means no clip. An empty rectangle is a different case: it is kept as a clip, and paint()
  // then lets nothing through.
  void setClip(const TRect* deviceRect) override
  {
    clip_ = deviceRect != nullptr ? std::optional<TRect>(*deviceRect) : std::nullopt;
  }
  void setWindowOrg(TPoint origin) override { origin_ = origin; }

  void drawPolyline(const TPoint* points, int count) override
  {
    if (!inked())
      return;
    paint(true, [&](QPainter& p) { outline(p, points, count, false); });
  }

  void drawPolygon(const TPoint* points, int count) override
  {
    // pmNop suppresses the fill as well as the outline, while a psClear pen suppresses the outline
    // alone.
    if (pen_.mode == pmNop)
      return;
    // The fill runs under the pen's raster operation too, so with pmXor the brush colour is xored
    // into the picture. The outline comes second so that it lies over the edge pixels of the fill.
    paint(true, [&](QPainter& p) {
      // A pattern fills even when the style is bsClear, and it takes precedence over the colour.
      if (brush_.style != bsClear || !brush_.pattern.isNull()) {
        const std::vector<QPoint> q = toQt(points, count);
        p.setPen(Qt::NoPen);
        p.setBrush(brush_.pattern.isNull() ? QBrush(ToQColor(brush_.color)) : QBrush(brush_.pattern));
        p.drawPolygon(q.data(), count, Qt::OddEvenFill);
      }
      if (inked())
        outline(p, points, count, true);
    });
  }

  void drawText(TPoint at, const QString& text) override
  {
    // Text and its background ignore the pen mode, so no raster operation is set here.
    paint(false, [&](QPainter& p) {
      const QFont font = ToQFont(font_, false);
      const QFontMetrics metrics(font);
      p.translate(at.X, at.Y);
      // Escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise with
      // y pointing down, hence the sign: 900 becomes -90.0 and the text runs upward. Translating
      // first makes the text turn about its own point.
      p.rotate(-(font_.escapement % 3600) / 10.0);
      // The text cell is filled after the rotation, so the background turns with the letters. A
      // pattern or a non-solid brush leaves the background as it is.
      if (brush_.pattern.isNull() && brush_.style == bsSolid)
        p.fillRect(QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()), ToQColor(brush_.color));
      p.setFont(font);
      p.setPen(ToQColor(font_.color));
      // QPainter places text by its baseline. Adding the ascent makes the given point the top left
      // corner of the text cell.
      p.drawText(QPoint(0, metrics.ascent()), text);
    });
  }

  void drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                 bool transparent) override
  {
    // One combination gets a raster operation: cmSrcInvert on an image that is not transparent.
    // Everything else uses QPainter's default source-over, where the image's alpha decides which
    // pixels are skipped.
    paint(false, [&](QPainter& p) {
      if (!transparent && mode == cmSrcInvert)
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      p.drawImage(QRect(dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top), image,
                  QRect(source.Left, source.Top, source.Right - source.Left, source.Bottom - source.Top));
    });
  }

 protected:
  QImage* image_;

 private:
  static std::vector<QPoint> toQt(const TPoint* points, int count)
  {
    std::vector<QPoint> q;
    q.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
      q.emplace_back(points[i].X, points[i].Y);
    return q;
  }

  // The two conditions are separate: a clear pen has no line to draw, and pmNop leaves the device
  // alone whatever the pen's style.
  [[nodiscard]] bool inked() const { return pen_.style != psClear && pen_.mode != pmNop; }

  [[nodiscard]] QColor penColor() const
  {
    // pmBlack and pmWhite are handled here by replacing the colour, so paint() needs no raster
    // operation for them.
    return pen_.mode == pmBlack ? QColor(Qt::black) : pen_.mode == pmWhite ? QColor(Qt::white) : ToQColor(pen_.color);
  }

  //! A painter on the image with the origin, the clip and (withPenMode) the pen's raster
  //! operation set.
  template <typename Draw>
  void paint(bool withPenMode, Draw draw)
  {
    QPainter p(image_);
    // Logical coordinates become device pixels by subtracting the origin: with origin (5, 7) the
    // point (5, 7) lands on pixel (0, 0).
    p.setTransform(QTransform::fromTranslate(-origin_.X, -origin_.Y));
    // This cancels the translation for brush patterns, so they stay aligned to the device's corner
    // when the origin changes.
    p.setBrushOrigin(origin_.X, origin_.Y);
    // The clip is held in device pixels, but setClipRect goes through the transform, so the origin
    // is added back: left 10 with origin 5 is passed as 15 and lands on 10 again. The max() calls
    // turn a reversed rectangle into an empty one.
    if (clip_)
      p.setClipRect(QRect(clip_->Left + origin_.X, clip_->Top + origin_.Y, std::max(0, clip_->Right - clip_->Left),
                          std::max(0, clip_->Bottom - clip_->Top)));
    if (withPenMode) {
      // Modes not listed draw as a plain copy, in the colour penColor() picks.
      switch (pen_.mode) {
        case pmXor: p.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
        case pmNotXor: p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
        case pmNot: p.setCompositionMode(QPainter::RasterOp_NotDestination); break;
        default: break;
      }
    }
    draw(p);
  }

  void outline(QPainter& p, const TPoint* points, int count, bool closed)
  {
    // Wide or geometric pens go to Qt as one call for the whole figure, with round caps and joins.
    // The remaining pens, width 0 included, are plotted point by point below.
    if (pen_.geometric || pen_.width > 1) {
      const std::vector<QPoint> q = toQt(points, count);
      p.setPen(QPen(penColor(), pen_.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // drawPolygon() leaves its fill brush on the same painter. Without this reset the closed
      // outline would fill the shape a second time, which a raster operation such as xor would
      // show.
      p.setBrush(Qt::NoBrush);
      if (closed)
        p.drawPolygon(q.data(), count);
      else
        p.drawPolyline(q.data(), count);
      return;
    }
    std::vector<QPoint> dots;
    // LineDDA leaves out the end point of each segment, so a vertex shared by two segments is
    // plotted once. Plotted twice under an xor pen, it would cancel itself out.
    const auto walk = [&](TPoint a, TPoint b) { LineDDA(a.X, a.Y, b.X, b.Y, [&](int x, int y) { dots.emplace_back(x, y); }); };
    for (int i = 1; i < count; ++i)
      walk(points[i - 1], points[i]);
    // The closing segment plots the last point, which the loop left out, and stops short of the
    // first, which is already there. An open line keeps its last pixel undrawn, as LineTo does.
    if (closed)
      walk(points[count - 1], points[0]);
    QPen dot(penColor(), 1);
    // A cosmetic pen stays one pixel wide under any painter transform.
    dot.setCosmetic(true);
    p.setPen(dot);
    p.drawPoints(dots.data(), int(dots.size()));
  }

  PenData pen_;
  BrushData brush_;
  FontData font_;
  TCopyMode copyMode_ = cmSrcCopy;
  std::optional<TRect> clip_;
  TPoint origin_;
};

//! The minimal engine with its pixels readable: Pixels and CopyRect take the defaults.
class ReadableMinimalEngine final : public MinimalEngine {
 public:
  using MinimalEngine::MinimalEngine;
  // The flag and surface() belong together: this class announces readable pixels and hands out the
  // image that holds them.
  [[nodiscard]] EngineCaps caps() const override { return {.xorPen = true, .paths = false, .readPixels = true}; }
  [[nodiscard]] const QImage* surface() override { return image_; }
};

// ---- the engines under test ---------------------------------------------------------------
template <typename Engine>
struct ImageEngineFactory {
  static constexpr bool kPixels = true;
  QImage image{kSide, kSide, QImage::Format_RGB32};
  // The engine points into this factory's image, so the factory must outlive the canvas that takes
  // the engine. Each call whitens the image again, which also wipes what an earlier engine drew.
  std::unique_ptr<CanvasEngine> make()
  {
    image.fill(Qt::white);
    return std::make_unique<Engine>(&image);
  }
  QImage picture(TCanvas& canvas)
  {
    // The flush comes before the copy so that drawing still held back reaches the image. The copy
    // is deep, so the result stays valid once the factory is gone.
    canvas.Flush();
    return image.copy();
  }
};

struct RasterFactory : ImageEngineFactory<QtRasterEngine> {
  static constexpr const char* kName = "Raster";
};
struct MinimalFactory : ImageEngineFactory<MinimalEngine> {
  static constexpr const char* kName = "Minimal";
};
struct ReadableMinimalFactory : ImageEngineFactory<ReadableMinimalEngine> {
  static constexpr const char* kName = "ReadableMinimal";
};
// The null picture makes pixel checks meaningless here: blank() would even report true for it, as
// 0 == 0. Pixel tests therefore have to look at kPixels first.
struct RecordingFactory {
  static constexpr const char* kName = "Recording";
  static constexpr bool kPixels = false;
  std::unique_ptr<CanvasEngine> make() { return std::make_unique<RecordingEngine>(kSide, kSide, 96); }
  QImage picture(TCanvas&) { return {}; }
};

using Engines = ::testing::Types<RasterFactory, MinimalFactory, ReadableMinimalFactory, RecordingFactory>;

struct EngineNames {
  template <typename Factory>
  static std::string GetName(int) { return Factory::kName; }
};

constexpr const char* kNoPixels = "the engine's pixels cannot be read back";

// ---- reading pictures ---------------------------------------------------------------------
QRgb rgbOf(TColor c) { return ToQRgb(c) | 0xFF000000u; }

// The alpha byte is dropped, so results compare directly with colour constants such as clRed.
TColor at(const QImage& image, int x, int y) { return FromQRgb(image.pixel(x, y)); }

// The comparison is on exact colour with full alpha, so a blended or antialiased pixel does not
// count.
std::set<std::pair<int, int>> pixelsOf(const QImage& image, TColor c)
{
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == rgbOf(c))
        s.insert({x, y});
  return s;
}

int count(const QImage& image, TColor c) { return int(pixelsOf(image, c).size()); }

//! Smallest rectangle around the pixels of colour c, or of any colour but white without c.
TRect inkBounds(const QImage& image, std::optional<TColor> c = std::nullopt)
{
  // The rectangle starts inside out, so the first hit sets all four sides. Right and bottom are
  // exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}. Without a hit it stays inside out,
  // {64, 64, 0, 0} on a test device.
  TRect r{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (c ? image.pixel(x, y) == rgbOf(*c) : image.pixel(x, y) != 0xFFFFFFFFu)
        r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
  return r;
}
bool blank(const QImage& image) { return count(image, clWhite) == image.width() * image.height(); }

// Builds the expected pixels of one-pixel lines. Each segment lacks its end point, and pixels met
// twice merge in the set, so the result says where ink lies, not how often it was drawn.
std::set<std::pair<int, int>> walked(std::initializer_list<std::pair<TPoint, TPoint>> segments)
{
  std::set<std::pair<int, int>> s;
  for (const auto& [a, b] : segments)
    LineDDA(a.X, a.Y, b.X, b.Y, [&](int x, int y) { s.insert({x, y}); });
  return s;
}

using Draw = std::function<void(TCanvas&)>;

template <typename Factory>
class EngineConformance : public ::testing::Test {
 protected:
  //! What draw leaves on a fresh white device of the engine (null without pixels).
  static QImage render(const Draw& draw)
  {
    // The factory is declared before the canvas so that it is destroyed after it: the canvas owns
    // an engine that may point into the factory's image. The picture is taken while both are
    // alive.
    Factory factory;
    TCanvas canvas(factory.make());
    draw(canvas);
    return factory.picture(canvas);
  }
  [[nodiscard]] static EngineCaps caps()
  {
    Factory factory;
    // The engine lives until the end of this statement, which is enough because the caps are
    // returned by value.
    return factory.make()->caps();
  }
};

// The names class replaces gtest's numeric suffixes, so a failure reads EngineConformance/Minimal
// rather than EngineConformance/1.
TYPED_TEST_SUITE(EngineConformance, Engines, EngineNames);

// ---- lines --------------------------------------------------------------------------------
TYPED_TEST(EngineConformance, LineToLeavesOutItsEndPixel)
{
  struct Segment {
    TPoint from, to;
  };
  // Lines are listed in both directions because reversing one changes which end pixel is missing.
  // The pair between (2, 4) and (10, 8) has slope 1/2, so every other step falls exactly between
  // two pixels and tests how ties are rounded.
  const Segment segments[] = {{{2, 2}, {20, 2}},  {{20, 5}, {2, 5}},    {{3, 3}, {3, 30}}, {{5, 30}, {5, 3}},
                              {{2, 4}, {10, 8}},  {{10, 8}, {2, 4}},    {{4, 4}, {30, 30}}, {{30, 4}, {4, 30}},
                              {{10, 40}, {13, 2}}, {{40, 40}, {3, 37}}, {{1, 1}, {2, 2}}};
  for (const Segment& s : segments) {
    SCOPED_TRACE(testing::Message() << s.from.X << "," << s.from.Y << " -> " << s.to.X << "," << s.to.Y);
    TPoint penPos;
    // The pen position leaves the lambda by reference, since render() returns just the picture.
    // The this-> is required: the fixture is a template, so its members are not found by plain
    // name.
    const QImage image = this->render([&](TCanvas& c) {
      c.MoveTo(s.from.X, s.from.Y);
      c.LineTo(s.to.X, s.to.Y);
      penPos = c.PenPos();
    });
    EXPECT_EQ(penPos, s.to);
    // This moves on instead of skipping the test, so that engines without pixels are still held to
    // the pen position rule for each segment.
    if (!TypeParam::kPixels)
      continue;
    EXPECT_EQ(at(image, s.from.X, s.from.Y), clBlack);
    EXPECT_EQ(at(image, s.to.X, s.to.Y), clWhite);
    // Comparing whole sets also catches stray pixels. From (2, 2) to (20, 2) the set is x = 2 to
    // 19, 18 pixels.
    EXPECT_EQ(pixelsOf(image, clBlack), walked({{s.from, s.to}}));
  }
}

TYPED_TEST(EngineConformance, PenWidthZeroDrawsOnePixel)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const auto draw = [](Integer width) {
    return [width](TCanvas& c) {
      c.Pen.SetWidth(width);
      c.Brush.SetStyle(bsClear);
      c.MoveTo(5, 5);
      c.LineTo(40, 20);
      c.Rectangle(10, 30, 30, 50);
    };
  };
  const QImage zero = this->render(draw(0));
  EXPECT_EQ(zero, this->render(draw(1)));
  // The line takes max(35, 15) = 35 steps and its end pixel is left out. The frame is 20 x 20, so
  // 76 pixels. The line stays above y = 20 and the frame starts at y = 30, so the counts add up
  // without overlap.
  EXPECT_EQ(count(zero, clBlack), 35 + (4 * 20 - 4));
}

TYPED_TEST(EngineConformance, XorPenDrawnTwiceRestoresThePixels)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  if (!this->caps().xorPen)
    GTEST_SKIP() << "the engine draws pen modes as a plain copy";
  const Draw background = [](TCanvas& c) {
    for (int y = 0; y < kSide; y += 8)
      for (int x = 0; x < kSide; x += 8) {
        // Each 8 x 8 tile gets its own colour, so the pen modes are tried on many destination
        // values instead of plain white.
        c.Brush.SetColor(RGB(x * 4, y * 4, (x ^ y) * 4));
        c.FillRect({x, y, x + 8, y + 8});
      }
  };
  // Each of these modes undoes itself: d ^ s ^ s is d, and so is a repeated not or notxor. Modes
  // without that property cannot join this list.
  for (TPenMode mode : {pmXor, pmNotXor, pmNot}) {
    for (Integer width : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " width " << width);
      // The shapes cross one another on purpose. The crossings still cancel, because the second
      // pass applies the same operations to the same pixels.
      const auto overlay = [&](TCanvas& c) {
        c.Pen.SetMode(mode);
        c.Pen.SetColor(RGB(0x33, 0xAA, 0xF0));
        c.Pen.SetWidth(width);
        c.Brush.SetStyle(bsClear);
        c.MoveTo(60, 2);
        c.LineTo(2, 20);
        c.Polyline({{3, 3}, {40, 12}, {20, 50}});
        c.Polygon({{5, 40}, {60, 45}, {30, 60}});
        c.Rectangle(8, 8, 30, 25);
        c.Ellipse(30, 2, 60, 30);
      };
      const QImage before = this->render(background);
      // Guards the next check: an overlay that drew nothing would also restore the picture.
      EXPECT_NE(this->render([&](TCanvas& c) {
        background(c);
        overlay(c);
      }),
                before);
      EXPECT_EQ(this->render([&](TCanvas& c) {
        background(c);
        overlay(c);
        overlay(c);
      }),
                before);
    }
  }
}

// ---- shapes -------------------------------------------------------------------------------
TYPED_TEST(EngineConformance, PolygonClosesItselfAndFillsEvenOdd)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  // A five-pointed star: its centre is covered twice, so it stays empty.
  const QImage star = this->render([](TCanvas& c) {
    // Without a pen the picture shows the fill alone, so the missing centre cannot be hidden by an
    // outline.
    c.Pen.SetStyle(psClear);
    c.Brush.SetColor(clRed);
    c.Polygon({{32, 2}, {50, 60}, {2, 22}, {62, 22}, {14, 60}});
  });
  EXPECT_EQ(at(star, 32, 32), clWhite);
  EXPECT_EQ(at(star, 32, 8), clRed);
  EXPECT_EQ(at(star, 8, 23), clRed);
  EXPECT_EQ(count(star, clBlack), 0);

  const QImage triangle = this->render([](TCanvas& c) {
    c.Brush.SetColor(clRed);
    c.Polygon({{10, 10}, {50, 10}, {50, 40}});
  });
  EXPECT_EQ(at(triangle, 40, 20), clRed);
  // The closing edge has slope 3/4, so at x = 30 it passes through y = 10 + 20 * 3/4 = 25 exactly,
  // with no rounding involved.
  EXPECT_EQ(at(triangle, 30, 25), clBlack);  // on the closing edge back to (10, 10)
  EXPECT_EQ(at(triangle, 10, 10), clBlack);
  EXPECT_EQ(at(triangle, 50, 40), clBlack);  // the last point: the closing edge starts there
}

TYPED_TEST(EngineConformance, ClearBrushPolygonDrawsOnlyItsOutline)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const QImage image = this->render([](TCanvas& c) {
    // The brush is given a visible colour first, so a fill that ignored bsClear would show up as
    // red pixels.
    c.Brush.SetColor(clRed);
    c.Brush.SetStyle(bsClear);
    c.Polygon({{10, 10}, {50, 10}, {50, 40}});
  });
  EXPECT_EQ(count(image, clRed), 0);
  EXPECT_EQ(at(image, 40, 20), clWhite);
  EXPECT_EQ(pixelsOf(image, clBlack), walked({{{10, 10}, {50, 10}}, {{50, 10}, {50, 40}}, {{50, 40}, {10, 10}}}));
}

TYPED_TEST(EngineConformance, RectangleFramesAndFillsItsBoxWithoutRightAndBottom)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  // The same box is given by opposite corners, so corners in reverse order must be put right
  // before drawing.
  for (const TRect corners : {TRect{10, 10, 20, 20}, TRect{20, 20, 10, 10}}) {
    const QImage image = this->render([&](TCanvas& c) {
      c.Brush.SetColor(clRed);
      c.Rectangle(corners);
    });
    EXPECT_EQ(inkBounds(image), (TRect{10, 10, 20, 20}));
    EXPECT_EQ(inkBounds(image, clRed), (TRect{11, 11, 19, 19}));
    // The box covers pixels 10 to 19 each way: 36 in the frame and 8 x 8 = 64 inside, together the
    // full 100.
    EXPECT_EQ(count(image, clBlack), 4 * 10 - 4);
    EXPECT_EQ(count(image, clRed), 8 * 8);
  }
}

TYPED_TEST(EngineConformance, EllipseStaysInsideItsBoxWithoutRightAndBottom)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const QImage image = this->render([](TCanvas& c) {
    c.Brush.SetColor(clRed);
    c.Ellipse(10, 12, 50, 40);
  });
  EXPECT_EQ(inkBounds(image), (TRect{10, 12, 50, 40}));
  EXPECT_EQ(at(image, 10, 12), clWhite);  // round: the corners stay empty
  EXPECT_EQ(at(image, 30, 26), clRed);
  // The leftmost point lies at mid height, (12 + 40) / 2 = 26, and the outline must touch the
  // box's left column there.
  EXPECT_EQ(at(image, 10, 26), clBlack);
}

TYPED_TEST(EngineConformance, EmptyBoxShowsOneDotOfThePenWidth)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  struct Case {
    Integer width;
    bool ellipse;
  };
  for (const Case k : {Case{1, true}, Case{1, false}, Case{4, false}, Case{7, true}}) {
    SCOPED_TRACE(testing::Message() << "width " << k.width << (k.ellipse ? " ellipse" : " rectangle"));
    const QImage image = this->render([&](TCanvas& c) {
      c.Pen.SetWidth(k.width);
      if (k.ellipse)
        c.Ellipse(30, 30, 30, 30);
      else
        c.Rectangle(30, 30, 30, 30);
    });
    const TRect ink = inkBounds(image);
    // The box has no area, so the ink comes from the pen alone and its size must equal the pen
    // width.
    EXPECT_EQ(ink.Width(), k.width);
    EXPECT_EQ(ink.Height(), k.width);
    EXPECT_TRUE(PtInRect(ink, {30, 30}));
    // An ellipse's dot is round, so a wide one leaves its corners white. A rectangle's dot is a
    // full square, 4 x 4 = 16 pixels for width 4, and a one-pixel dot is the same for both.
    if (k.ellipse && k.width > 2)
      EXPECT_EQ(at(image, ink.Left, ink.Top), clWhite);
    else
      EXPECT_EQ(count(image, clBlack), k.width * k.width);
  }
}

TYPED_TEST(EngineConformance, FillRectFillsExactlyItsRectWhateverThePenMode)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const QImage image = this->render([](TCanvas& c) {
    // The xor mode is a trap: if it reached the fill, red on white would come out as cyan and the
    // count of red would be 0.
    c.Pen.SetMode(pmXor);
    c.Pen.SetColor(clBlue);
    c.Brush.SetColor(clRed);
    c.FillRect({5, 5, 15, 10});
  });
  EXPECT_EQ(count(image, clRed), 50);
  EXPECT_EQ(inkBounds(image), (TRect{5, 5, 15, 10}));
}

// ---- clip and origin ----------------------------------------------------------------------
TYPED_TEST(EngineConformance, ClipRectangleLimitsDrawing)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  // Fill, wide line, polygon and text all reach beyond the clip, so each kind of drawing must
  // respect it. The blue square drawn after ClearClipRect lies outside the old clip and proves
  // that it was lifted.
  const QImage image = this->render([](TCanvas& c) {
    c.SetClipRect({10, 10, 30, 30});
    c.Brush.SetColor(clRed);
    c.FillRect({0, 0, kSide, kSide});
    c.Pen.SetWidth(5);
    c.MoveTo(0, 0);
    c.LineTo(kSide, kSide);
    c.Pen.SetWidth(1);
    c.Polygon({{0, 12}, {60, 12}, {60, 40}});
    c.Font.SetHeight(-20);
    c.TextOut(0, 15, "WWWWWW");
    c.ClearClipRect();
    c.Brush.SetColor(clBlue);
    c.FillRect({40, 40, 50, 50});
  });
  EXPECT_EQ(inkBounds(image), (TRect{10, 10, 50, 50}));
  EXPECT_EQ(inkBounds(image, clRed), (TRect{10, 10, 30, 30}));
  EXPECT_GT(count(image, clBlack), 0);
  EXPECT_EQ(count(image, clBlue), 100);
  // Nothing between the clip and the blue square.
  EXPECT_TRUE(blank(image.copy(0, 30, kSide, 10)));
}

TYPED_TEST(EngineConformance, WindowOriginShiftsDrawingButNotTheClip)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const QImage shifted = this->render([](TCanvas& c) {
    c.SetWindowOrg(5, 7);
    c.Brush.SetColor(clRed);
    c.FillRect({5, 7, 15, 17});
    c.Brush.SetStyle(bsClear);
    c.Rectangle(20, 20, 30, 30);
  });
  EXPECT_EQ(inkBounds(shifted, clRed), (TRect{0, 0, 10, 10}));
  EXPECT_EQ(count(shifted, clRed), 100);
  // The frame moves by the origin: 20 - 5 = 15 and 20 - 7 = 13, up to 25 and 23.
  EXPECT_EQ(inkBounds(shifted, clBlack), (TRect{15, 13, 25, 23}));

  // The clip is in device pixels: the origin does not move it.
  const QImage clipped = this->render([](TCanvas& c) {
    c.SetClipRect({10, 10, 30, 30});
    // With this origin, logical -20 is device 0, so the fill covers the whole device and the clip
    // alone limits it, to 20 x 20 = 400 pixels. A clip that moved along would sit at 30 to 50.
    c.SetWindowOrg(-20, -20);
    c.Brush.SetColor(clBlue);
    c.FillRect({-20, -20, kSide, kSide});
  });
  EXPECT_EQ(inkBounds(clipped), (TRect{10, 10, 30, 30}));
  EXPECT_EQ(count(clipped, clBlue), 400);
}

// ---- text ---------------------------------------------------------------------------------
TYPED_TEST(EngineConformance, TextAtEscapement900RunsUpward)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  // The cell height is written through a reference while the picture is rendered, so the variable
  // must outlive the returned lambda and holds its value only after render() has run.
  const auto text = [](TPoint at, Integer escapement, Integer& cell) {
    return [at, escapement, &cell](TCanvas& c) {
      TLogFont lf = c.Font.GetDescription();
      lf.Height = -16;
      lf.Escapement = escapement;
      lf.FaceName = "Arial";
      c.Font.SetDescription(lf);
      c.Brush.SetStyle(bsClear);
      c.TextOut(at.X, at.Y, "WWW");
      cell = c.TextHeight("W");
    };
  };
  Integer cell = 0;
  const TRect level = inkBounds(this->render(text({2, 10}, 0, cell)));
  EXPECT_GT(level.Width(), 2 * level.Height());
  EXPECT_GE(level.Top, 10);
  EXPECT_GE(level.Left, 2);

  // The line runs upward from (20, 60); the letters' tops face left, so ink lies to the right.
  const TRect up = inkBounds(this->render(text({20, 60}, 900, cell)));
  EXPECT_GT(up.Height(), 2 * up.Width());
  // Bottom is exclusive, so 61 allows ink in row 60, where the line starts, and none below it.
  EXPECT_LE(up.Bottom, 61);
  EXPECT_GE(up.Left, 20);
  EXPECT_LE(up.Right, 20 + cell + 1);
  // Turned text must be as long as level text. The two pixels of slack allow for the different
  // rasterising of rotated glyphs.
  EXPECT_NEAR(up.Height(), level.Width(), 2);
}

// No pixels are needed here, so the recording engine is measured too. Layout computed from text
// sizes then agrees whichever engine the canvas has.
TYPED_TEST(EngineConformance, TextExtentIsTheRasterEnginesMeasure)
{
  QImage device(kSide, kSide, QImage::Format_RGB32);
  auto raster = MakeImageCanvas(device);
  TypeParam factory;
  TCanvas canvas(factory.make());
  for (const Integer height : {-11, -16, 20}) {
    for (const char* face : {"Arial", "Times New Roman Cyr"}) {
      SCOPED_TRACE(testing::Message() << face << " " << height);
      // Both canvases get the same font before measuring, so a difference can come from the
      // engines alone.
      for (TCanvas* c : {raster.get(), &canvas}) {
        c->Font.SetName(face);
        c->Font.SetHeight(height);
      }
      const QString text = QStringLiteral("Улица Wq");
      EXPECT_EQ(canvas.TextExtent(text), raster->TextExtent(text));
    }
  }
}

// ---- pictures -----------------------------------------------------------------------------
TYPED_TEST(EngineConformance, TransparentBitmapSkipsItsTransparentColour)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  TBitmap bitmap(8, 8);
  bitmap.Canvas().Brush.SetColor(clLime);
  bitmap.Canvas().FillRect({0, 0, 8, 8});
  bitmap.Canvas().Brush.SetColor(clRed);
  bitmap.Canvas().FillRect({2, 2, 6, 6});
  bitmap.SetTransparentColor(clLime);
  // The bitmap is shared by both calls, so the flag is set on each one. The blue ground makes a
  // skipped pixel distinguishable from one painted white.
  const auto draw = [&](bool transparent) {
    bitmap.SetTransparent(transparent);
    return this->render([&](TCanvas& c) {
      c.Brush.SetColor(clBlue);
      c.FillRect({0, 0, kSide, kSide});
      c.Draw(10, 10, bitmap);
    });
  };
  const QImage over = draw(true);
  EXPECT_EQ(count(over, clLime), 0);
  // The red square lies at 2 to 6 inside the bitmap, which is drawn at 10, hence 12 to 16.
  EXPECT_EQ(inkBounds(over, clRed), (TRect{12, 12, 16, 16}));
  EXPECT_EQ(count(over, clRed), 16);
  EXPECT_EQ(at(over, 10, 10), clBlue);

  const QImage opaque = draw(false);
  EXPECT_EQ(count(opaque, clLime), 64 - 16);
  EXPECT_EQ(count(opaque, clRed), 16);
}

// ---- paths --------------------------------------------------------------------------------
TYPED_TEST(EngineConformance, PathFillsEvenOddWithoutOutline)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  const auto figures = [](TCanvas& c) {
    // The wide black pen would leave black pixels if FillPath also drew the outline; the count of
    // black below checks for that.
    c.Pen.SetWidth(3);
    c.Brush.SetColor(clRed);
    c.BeginPath();
    // A square ring, and a triangle of connected lines.
    c.Polygon({{4, 4}, {40, 4}, {40, 40}, {4, 40}});
    // The inner square runs in the same direction as the outer one. A nonzero winding rule would
    // therefore fill the hole, and just the even-odd rule leaves it empty.
    c.Polygon({{14, 14}, {30, 14}, {30, 30}, {14, 30}});
    c.MoveTo(44, 46);
    c.LineTo(62, 46);
    c.LineTo(62, 62);
    c.LineTo(44, 46);
    c.FillRect({50, 0, 60, 10});  // not a figure: left out
    c.EndPath();
  };
  EXPECT_TRUE(blank(this->render(figures)));  // nothing until the path is used

  const QImage filled = this->render([&](TCanvas& c) {
    figures(c);
    c.FillPath();
  });
  EXPECT_EQ(count(filled, clBlack), 0);
  EXPECT_EQ(at(filled, 8, 8), clRed);
  EXPECT_EQ(at(filled, 22, 22), clWhite);  // the hole: inside both squares
  EXPECT_EQ(at(filled, 60, 50), clRed);
  // Below the slanted side: at x = 46 it passes near y = 48, so y = 58 is outside the triangle.
  EXPECT_EQ(at(filled, 46, 58), clWhite);
  // The ring's right and bottom edges are left out, as a polygon's are.
  EXPECT_EQ(at(filled, 4, 4), clRed);
  EXPECT_EQ(at(filled, 39, 39), clRed);
  EXPECT_EQ(at(filled, 40, 39), clWhite);
  EXPECT_EQ(at(filled, 39, 40), clWhite);

  const QImage stroked = this->render([&](TCanvas& c) {
    figures(c);
    c.StrokePath();
  });
  EXPECT_EQ(count(stroked, clRed), 0);
  EXPECT_EQ(at(stroked, 22, 4), clBlack);
  EXPECT_EQ(at(stroked, 22, 14), clBlack);
  // Four pixels from the nearest edge, beyond the reach of a pen three wide, so it stays white
  // unless the stroke also fills.
  EXPECT_EQ(at(stroked, 8, 8), clWhite);
}

// ---- what any engine answers --------------------------------------------------------------
TYPED_TEST(EngineConformance, DeviceCapsDescribeTheDevice)
{
  TypeParam factory;
  TCanvas canvas(factory.make());
  EXPECT_EQ(canvas.GetDeviceCaps(HORZRES), kSide);
  EXPECT_EQ(canvas.GetDeviceCaps(VERTRES), kSide);
  EXPECT_EQ(canvas.GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(canvas.Font.PixelsPerInch(), 96);
  // With no clip set, the canvas reports the whole device.
  EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, kSide, kSide}));
}

TYPED_TEST(EngineConformance, PixelsAreReadWhereTheEngineCanReadThem)
{
  TypeParam factory;
  // The canvas is made here instead of through render(), because pixels are read back between
  // drawing calls and engines without a picture take part too.
  TCanvas canvas(factory.make());
  const bool readable = canvas.caps().readPixels;
  canvas.SetWindowOrg(10, 5);
  canvas.Brush.SetColor(clRed);
  canvas.FillRect({10, 5, 14, 8});
  // With origin (10, 5) this is device pixel (10, 15), where the picture is checked at the end.
  canvas.SetPixels(20, 20, clTeal);
  EXPECT_EQ(canvas.Pixels(10, 5), readable ? clRed : CLR_INVALID);
  EXPECT_EQ(canvas.Pixels(20, 20), readable ? clTeal : CLR_INVALID);
  EXPECT_EQ(canvas.Pixels(9, 5), CLR_INVALID);  // device (-1, 0)
  // Logical 74 is device 64, the first column past the right edge.
  EXPECT_EQ(canvas.Pixels(10 + kSide, 5), CLR_INVALID);
  // The clip is in device pixels. Logical (13, 5) is device (3, 0), red but outside it, while (11,
  // 6) is device (1, 1), inside.
  canvas.SetClipRect({0, 0, 2, 2});
  EXPECT_EQ(canvas.Pixels(13, 5), CLR_INVALID);  // outside the clip
  EXPECT_EQ(canvas.Pixels(11, 6), readable ? clRed : CLR_INVALID);
  if (TypeParam::kPixels) {
    const QImage image = factory.picture(canvas);
    EXPECT_EQ(inkBounds(image, clRed), (TRect{0, 0, 4, 3}));
    EXPECT_EQ(at(image, 10, 15), clTeal);
  }
}

TYPED_TEST(EngineConformance, CopyRectCopiesReadablePixels)
{
  if (!TypeParam::kPixels)
    GTEST_SKIP() << kNoPixels;
  bool readable = false;
  const QImage image = this->render([&](TCanvas& c) {
    readable = c.caps().readPixels;
    c.Brush.SetColor(clRed);
    c.FillRect({0, 0, 4, 4});
    c.CopyRect({10, 10, 14, 14}, c, {0, 0, 4, 4});
  });
  // With readable pixels the 4 x 4 square appears twice, 2 * 16 = 32. Otherwise the copy draws no
  // red and the original 16 remain.
  EXPECT_EQ(count(image, clRed), readable ? 32 : 16);
}

}  // namespace
}  // namespace korvane
