// Tests of the raster engine's direct copy of pictures whose pixels are each opaque or
// clear: it must give exactly the pixels of QPainter's drawImage, and leave every other
// picture to the painter.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"

namespace korvane {
namespace {

// Odd sizes, so that the copy's rows end between its groups of four pixels.
constexpr int kPictureWidth = 23;
constexpr int kPictureHeight = 17;
constexpr int kTargetWidth = 61;
constexpr int kTargetHeight = 47;

enum class Source {
  Opaque,          // RGB32, every alpha byte 0xFF
  OpaquePremul,    // premultiplied, every pixel opaque
  Binary,          // premultiplied, each pixel opaque or 0
  PartialMiddle,   // Binary with one half-transparent pixel in the middle row
  PartialLast,     // Binary with one half-transparent pixel as the very last
  ClearColoured,   // Binary with one pixel of alpha 0 but colour bits set
  RgbAlphaZero,    // RGB32 with one pixel whose alpha byte is 0
};

QImage makeSource(Source kind, std::mt19937& rng)
{
  const bool rgb = kind == Source::Opaque || kind == Source::RgbAlphaZero;
  QImage image(kPictureWidth, kPictureHeight, rgb ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb colour = rng() & 0x00FFFFFFu;
      const bool clear = kind != Source::Opaque && kind != Source::OpaquePremul && rng() % 5 < 2;
      row[x] = clear ? 0u : 0xFF000000u | colour;
    }
  }
  const auto set = [&image](int x, int y, QRgb v) { reinterpret_cast<QRgb*>(image.scanLine(y))[x] = v; };
  switch (kind) {
    case Source::PartialMiddle: set(kPictureWidth / 2, kPictureHeight / 2, qPremultiply(qRgba(200, 40, 90, 128))); break;
    case Source::PartialLast: set(kPictureWidth - 1, kPictureHeight - 1, qPremultiply(qRgba(10, 240, 30, 77))); break;
    case Source::ClearColoured: set(3, 5, 0x00102030u); break;
    case Source::RgbAlphaZero: set(4, 6, 0x00405060u); break;
    default: break;
  }
  return image;
}

//! A target of random pixels: opaque ones for RGB32, any valid premultiplied ones else.
QImage makeTarget(QImage::Format format, std::mt19937& rng)
{
  QImage image(kTargetWidth, kTargetHeight, format);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = rng();
      row[x] = format == QImage::Format_RGB32 ? (0xFF000000u | c) : qPremultiply(c);
    }
  }
  return image;
}

//! The first pixel where a and b differ, as text, or "" when they hold the same pixels.
std::string firstDifference(const QImage& a, const QImage& b)
{
  if (a.size() != b.size() || a.format() != b.format())
    return "sizes or formats differ";
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (ra[x] != rb[x])
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(ra[x]) +
               " against " + std::to_string(rb[x]);
  }
  return {};
}

TRect toTRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

struct CopyCase {
  const char* name;
  Source source;
  QImage::Format target;
  QRect dest;               //!< logical
  QRect from;               //!< part of the picture
  QPoint origin{0, 0};      //!< the window origin
  bool clip = false;
  QRect clipRect;           //!< device pixels
  bool copied = true;       //!< the direct copy is expected to draw it
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

constexpr QImage::Format kRgb = QImage::Format_RGB32;
constexpr QImage::Format kPremul = QImage::Format_ARGB32_Premultiplied;
const QRect kWhole(0, 0, kPictureWidth, kPictureHeight);

const QRect kAt(5, 6, kPictureWidth, kPictureHeight);
const QRect kNoClip;

//! A case drawn at its own size with no clip, at origin (0, 0) unless given.
CopyCase plain(const char* name, Source source, QImage::Format target, QRect dest, QRect from = kWhole,
               QPoint origin = {0, 0}, bool copied = true)
{
  return {name, source, target, dest, from, origin, false, kNoClip, copied};
}
CopyCase clipped(const char* name, Source source, QImage::Format target, QRect dest, QPoint origin, QRect clip,
                 bool copied = true)
{
  return {name, source, target, dest, kWhole, origin, true, clip, copied};
}

const CopyCase kCases[] = {
    plain("opaque_inside_rgb", Source::Opaque, kRgb, QRect(7, 9, kPictureWidth, kPictureHeight)),
    plain("opaque_inside_premul", Source::Opaque, kPremul, QRect(7, 9, kPictureWidth, kPictureHeight)),
    plain("opaque_premul_source", Source::OpaquePremul, kRgb, QRect(30, 3, kPictureWidth, kPictureHeight)),
    clipped("opaque_premul_clip_cuts_columns", Source::OpaquePremul, kPremul, kAt, {0, 0}, QRect(8, 0, 13, 40)),
    plain("opaque_premul_part_of_picture", Source::OpaquePremul, kRgb, QRect(40, 30, 11, 5), QRect(7, 2, 11, 5)),
    plain("binary_inside_rgb", Source::Binary, kRgb, kAt),
    plain("binary_inside_premul", Source::Binary, kPremul, kAt),
    plain("binary_part_of_picture", Source::Binary, kRgb, QRect(10, 10, 9, 7), QRect(5, 3, 9, 7)),
    plain("binary_off_left_top", Source::Binary, kRgb, QRect(-9, -5, kPictureWidth, kPictureHeight)),
    plain("binary_off_right_bottom", Source::Binary, kPremul, QRect(50, 38, kPictureWidth, kPictureHeight)),
    plain("binary_wholly_outside", Source::Binary, kRgb, QRect(80, 10, kPictureWidth, kPictureHeight)),
    plain("binary_with_origin", Source::Binary, kRgb, QRect(1007, 2003, kPictureWidth, kPictureHeight), kWhole,
          QPoint(1000, 1990)),
    plain("binary_negative_origin", Source::Binary, kPremul, QRect(-40, -30, kPictureWidth, kPictureHeight), kWhole,
          QPoint(-45, -41)),
    clipped("binary_clip_cuts", Source::Binary, kRgb, kAt, {0, 0}, QRect(9, 10, 11, 6)),
    clipped("binary_clip_band_rows", Source::Binary, kPremul, kAt, {0, 0}, QRect(0, 12, kTargetWidth, 5)),
    clipped("binary_clip_with_origin", Source::Binary, kRgb, QRect(505, 306, kPictureWidth, kPictureHeight),
            {500, 300}, QRect(3, 8, 20, 9)),
    clipped("binary_clip_misses", Source::Binary, kRgb, kAt, {0, 0}, QRect(40, 30, 10, 10)),
    clipped("binary_clip_empty", Source::Binary, kRgb, kAt, {0, 0}, QRect(10, 10, 0, 0)),
    plain("partial_middle_falls_back", Source::PartialMiddle, kRgb, kAt, kWhole, {0, 0}, false),
    plain("partial_middle_premul", Source::PartialMiddle, kPremul, kAt, kWhole, {0, 0}, false),
    plain("partial_last_falls_back", Source::PartialLast, kRgb, kAt, kWhole, {0, 0}, false),
    clipped("partial_cut_off_falls_back", Source::PartialLast, kRgb, kAt, {0, 0}, QRect(0, 0, kTargetWidth, 20),
            false),
    plain("clear_with_colour_falls_back", Source::ClearColoured, kPremul, kAt, kWhole, {0, 0}, false),
    plain("rgb_alpha_zero_falls_back", Source::RgbAlphaZero, kRgb, kAt, kWhole, {0, 0}, false),
    plain("stretched_falls_back", Source::Binary, kRgb, QRect(5, 6, kPictureWidth * 2, kPictureHeight), kWhole,
          {0, 0}, false),
};

class PictureCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(PictureCopyTest, GivesThePaintersPixels)
{
  const CopyCase& c = GetParam();
  std::mt19937 rng(0x5eed);
  const QImage source = makeSource(c.source, rng);
  const QImage start = makeTarget(c.target, rng);

  QImage expected = start.copy();
  {
    QPainter p(&expected);
    p.setTransform(QTransform::fromTranslate(-c.origin.x(), -c.origin.y()));
    if (c.clip)
      p.setClipRect(c.clipRect.translated(c.origin));
    p.drawImage(c.dest, source, c.from);
  }

  QImage actual = start.copy();
  QImage picture = source;  // the source canvas's own surface
  auto from = MakeImageCanvas(picture);
  auto canvas = MakeImageCanvas(actual);
  canvas->SetWindowOrg(c.origin.x(), c.origin.y());
  if (c.clip)
    canvas->SetClipRect(toTRect(c.clipRect));
  canvas->CopyRect(toTRect(c.dest), *from, toTRect(c.from));
  const auto& engine = dynamic_cast<const QtRasterEngine&>(canvas->engine());
  EXPECT_EQ(engine.copiedPictures(), c.copied ? 1 : 0);
  canvas->Flush();
  EXPECT_EQ(firstDifference(actual, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureCopyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

//! A note's path: a transparent bitmap drawn at its own size, many times over a picture
//! with a band's clip, against the painter drawing its masked pixels.
TEST(PictureCopyNotes, TransparentBitmapsMatchThePainter)
{
  std::mt19937 rng(7);
  for (const QImage::Format format : {kRgb, kPremul}) {
    TBitmap icon(32, 32);
    for (int y = 0; y < 32; ++y) {
      Byte* row = icon.ScanLine(y);
      for (int x = 0; x < 32; ++x) {
        const bool key = (x - 16) * (x - 16) + (y - 16) * (y - 16) > 150 || rng() % 7 == 0;
        const QRgb c = key ? 0xFF00FFFFu : (0xFF000000u | (rng() & 0x00FFFFFFu));
        row[4 * x] = Byte(qBlue(c));
        row[4 * x + 1] = Byte(qGreen(c));
        row[4 * x + 2] = Byte(qRed(c));
        row[4 * x + 3] = 0xFF;
      }
    }
    icon.SetTransparentColor(0x00FFFF00);  // aqua, as TColor holds it
    icon.SetTransparent(true);
    const QImage start = makeTarget(format, rng);
    QImage expected = start.copy();
    QImage actual = start.copy();
    auto canvas = MakeImageCanvas(actual);
    canvas->SetClipRect({0, 11, kTargetWidth, 33});
    QPainter p(&expected);
    p.setClipRect(QRect(0, 11, kTargetWidth, 22));
    for (int i = 0; i < 40; ++i) {
      const int x = int(rng() % 90) - 30;
      const int y = int(rng() % 80) - 30;
      canvas->Draw(x, y, icon);
      p.drawImage(QPoint(x, y), icon.transparentImage());
    }
    p.end();
    const auto& engine = dynamic_cast<const QtRasterEngine&>(canvas->engine());
    EXPECT_EQ(engine.copiedPictures(), 40);
    canvas->Flush();
    EXPECT_EQ(firstDifference(actual, expected), "") << "target format " << int(format);
  }
}

//! Draws source at (4, 5) on a copy of start, through a canvas and through the painter,
//! and answers whether the canvas copied it; the pixels must match either way.
bool drawnAlike(const QImage& start, const QImage& source, QtRasterEngine*& engine, std::unique_ptr<TCanvas>& canvas,
                QImage& actual)
{
  QImage expected = start.copy();
  {
    QPainter p(&expected);
    p.drawImage(QPoint(4, 5), source);
  }
  const std::int64_t before = engine->copiedPictures();
  canvas->Draw(4, 5, source);
  const bool copied = engine->copiedPictures() > before;
  canvas->Flush();
  EXPECT_EQ(firstDifference(actual, expected), "");
  return copied;
}

TEST(PictureCopyKept, APictureIsLookedAtAgainOnceItsPixelsChange)
{
  std::mt19937 rng(5);
  QImage source = makeSource(Source::Binary, rng);
  QImage actual = makeTarget(kRgb, rng);
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(actual);
  auto* engine = &dynamic_cast<QtRasterEngine&>(canvas->engine());
  EXPECT_TRUE(drawnAlike(actual.copy(), source, engine, canvas, actual));
  // A clear pixel made opaque, then a half-transparent one: both through scanLine, as any
  // change of the pixels.
  reinterpret_cast<QRgb*>(source.scanLine(0))[0] = 0xFF123456u;
  reinterpret_cast<QRgb*>(source.scanLine(0))[1] = 0u;
  EXPECT_TRUE(drawnAlike(actual.copy(), source, engine, canvas, actual));
  reinterpret_cast<QRgb*>(source.scanLine(2))[3] = qPremultiply(qRgba(1, 2, 3, 99));
  EXPECT_FALSE(drawnAlike(actual.copy(), source, engine, canvas, actual));
}

TEST(PictureCopyKept, APictureBeingPaintedOnIsCheckedAsItIsCopied)
{
  std::mt19937 rng(9);
  for (const Source kind : {Source::Binary, Source::PartialMiddle}) {
    QImage source = makeSource(kind, rng);
    QPainter busy(&source);  // its pixels may change under a cache key that stays
    QImage actual = makeTarget(kPremul, rng);
    std::unique_ptr<TCanvas> canvas = MakeImageCanvas(actual);
    auto* engine = &dynamic_cast<QtRasterEngine&>(canvas->engine());
    EXPECT_EQ(drawnAlike(actual.copy(), source, engine, canvas, actual), kind == Source::Binary);
  }
}

TEST(PictureCopyFallback, PixelRatiosAndSelfCopiesGoThroughThePainter)
{
  std::mt19937 rng(11);
  QImage source = makeSource(Source::Binary, rng);
  {
    // A picture of pixel ratio 2.
    QImage hi = source.copy();
    hi.setDevicePixelRatio(2);
    QImage target = makeTarget(kRgb, rng);
    auto canvas = MakeImageCanvas(target);
    canvas->StretchDraw(TRect{3, 3, 3 + hi.width() / 2, 3 + hi.height() / 2}, hi);
    EXPECT_EQ(dynamic_cast<const QtRasterEngine&>(canvas->engine()).copiedPictures(), 0);
  }
  {
    // A target of pixel ratio 2.
    QImage target = makeTarget(kRgb, rng);
    target.setDevicePixelRatio(2);
    auto canvas = MakeImageCanvas(target);
    canvas->Draw(2, 2, source);
    EXPECT_EQ(dynamic_cast<const QtRasterEngine&>(canvas->engine()).copiedPictures(), 0);
  }
  {
    // A copy within the picture itself, overlapping.
    QImage target = makeTarget(kPremul, rng);
    QImage expected = target.copy();
    {
      const QImage part = expected.copy(QRect(0, 0, 20, 20));
      QPainter p(&expected);
      p.drawImage(QRect(5, 5, 20, 20), part);
    }
    auto canvas = MakeImageCanvas(target);
    canvas->CopyRect({5, 5, 25, 25}, *canvas, {0, 0, 20, 20});
    EXPECT_EQ(dynamic_cast<const QtRasterEngine&>(canvas->engine()).copiedPictures(), 0);
    canvas->Flush();
    EXPECT_EQ(firstDifference(target, expected), "");
  }
}

}  // namespace
}  // namespace korvane
