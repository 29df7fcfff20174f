// Rectangles, clips and text points beyond the range a device needs, as a host may pass
// them through the public canvas: drawn without overflow (the sanitizers watch), with the
// pixels of the same drawing kept within reach of the device.
#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <algorithm>
#include <functional>
#include <string_view>
#include <memory>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"

namespace korvane {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 60;

// How far beyond the device a shape's box is kept: the pen's width, two pixels and the
// engine's slack of 1 << 16 pixels.
constexpr Integer kShapeKept = 1 + 2 + (1 << 16);

constexpr Integer kFar = 2000000000;

using Draw = std::function<void(TCanvas&)>;

//! A white picture with a red one-pixel pen and a blue solid brush, after Draw.
QImage drawn(const Draw& draw)
{
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  const std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  canvas->Pen.SetColor(clRed);
  canvas->Brush.SetColor(clBlue);
  canvas->Brush.SetStyle(TBrushStyle::bsSolid);
  canvas->Font.SetName("DejaVu Sans");
  canvas->Font.SetHeight(-14);
  canvas->Font.SetColor(clBlack);
  draw(*canvas);
  canvas->Flush();
  return image;
}

struct Case {
  const char* name;
  Draw huge;        //!< the drawing with coordinates far beyond the device
  Draw equivalent;  //!< the same drawing within reach of the device
};

void wide(TCanvas& c) { c.Pen.SetWidth(5); }
//! A picture of the brush's blue all over: stretched to any size it shows blue wherever its
//! box covers the device.
QImage bluePicture()
{
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  return picture;
}
void dashed(TCanvas& c) { c.Pen.SetStyle(TPenStyle::psDash); }
void turned(TCanvas& c)
{
  TLogFont font = c.Font.GetDescription();
  font.Escapement = 900;
  font.Orientation = 900;
  c.Font.SetDescription(font);
}

const Case kCases[] = {
    {"fill across",
     [](TCanvas& c) { c.FillRect({-kFar, 10, kFar, 20}); },
     [](TCanvas& c) { c.FillRect({-3, 10, kWidth + 3, 20}); }},
    {"fill of the whole int range",
     [](TCanvas& c) { c.FillRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX}); },
     [](TCanvas& c) { c.FillRect({0, 0, kWidth, kHeight}); }},
    {"fill beyond the device",
     [](TCanvas& c) { c.FillRect({kFar, 0, INT_MAX, kHeight}); },
     [](TCanvas&) {}},
    {"rectangle across",
     [](TCanvas& c) { c.Rectangle(-kFar, 10, kFar, 30); },
     [](TCanvas& c) { c.Rectangle(-5, 10, kWidth + 5, 30); }},
    {"wide rectangle over all",
     [](TCanvas& c) { wide(c), c.Rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
     [](TCanvas& c) { wide(c), c.Rectangle(-10, -10, kWidth + 10, kHeight + 10); }},
    {"wide rectangle reaching in",
     [](TCanvas& c) { wide(c), c.Rectangle(-kFar, -kFar, 40, 30); },
     [](TCanvas& c) { wide(c), c.Rectangle(-10, -10, 40, 30); }},
    {"dashed rectangle across",
     [](TCanvas& c) { dashed(c), c.Rectangle(-kFar, 10, kFar, 30); },
     [](TCanvas& c) { dashed(c), c.Rectangle(-kShapeKept, 10, kWidth + kShapeKept, 30); }},
    {"ellipse across",
     [](TCanvas& c) { c.Ellipse(-kFar, 10, kFar, 30); },
     [](TCanvas& c) { c.Ellipse(-kShapeKept, 10, kWidth + kShapeKept, 30); }},
    {"ellipse over all",
     [](TCanvas& c) { c.Ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
     [](TCanvas& c) { c.FillRect({0, 0, kWidth, kHeight}); }},
    {"clip across",
     [](TCanvas& c) {
       c.SetClipRect({-kFar, 15, kFar, 25});
       c.Rectangle(10, 5, 100, 50);
     },
     [](TCanvas& c) {
       c.SetClipRect({0, 15, kWidth, 25});
       c.Rectangle(10, 5, 100, 50);
     }},
    {"clip of the whole int range",
     [](TCanvas& c) {
       c.SetClipRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
       c.Ellipse(10, 5, 100, 50);
       c.TextOut(20, 20, "Улица");
     },
     [](TCanvas& c) {
       c.Ellipse(10, 5, 100, 50);
       c.TextOut(20, 20, "Улица");
     }},
    {"clip beyond the device",
     [](TCanvas& c) {
       c.SetClipRect({kFar, INT_MIN, INT_MAX, INT_MAX});
       c.FillRect({0, 0, kWidth, kHeight});
     },
     [](TCanvas&) {}},
    {"picture stretched across",
     [](TCanvas& c) { c.StretchDraw({-kFar, 10, kFar, 20}, bluePicture()); },
     [](TCanvas& c) { c.FillRect({-3, 10, kWidth + 3, 20}); }},
    {"picture stretched over the whole int range",
     [](TCanvas& c) { c.StretchDraw({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, bluePicture()); },
     [](TCanvas& c) { c.FillRect({0, 0, kWidth, kHeight}); }},
    {"pictures at the ends of an int",
     [](TCanvas& c) {
       c.Draw(INT_MAX - 1, 10, bluePicture());
       c.Draw(10, INT_MAX, bluePicture());
       c.StretchDraw({INT_MIN, 10, INT_MIN + 5, 20}, bluePicture());
     },
     [](TCanvas&) {}},
    {"wide pen dots at the ends of an int",
     [](TCanvas& c) {
       c.Pen.SetWidth(9);
       c.Ellipse(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
       c.Rectangle(INT_MIN, 20, INT_MIN, 20);
       c.Pen.SetWidth(INT_MAX);
       c.Ellipse(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
     },
     [](TCanvas&) {}},
    {"inside-frame rectangle at the ends of an int",
     [](TCanvas& c) {
       c.Pen.SetStyle(TPenStyle::psInsideFrame);
       c.Pen.SetWidth(7);
       c.Rectangle(INT_MAX - 2, 10, INT_MAX, 20);
       c.Rectangle(INT_MIN, INT_MIN, INT_MIN + 3, INT_MIN + 3);
     },
     [](TCanvas&) {}},
    {"text far left", [](TCanvas& c) { c.TextOut(-kFar, 20, "Улица Ленина"); }, [](TCanvas&) {}},
    {"text at the ends of an int",
     [](TCanvas& c) {
       c.TextOut(INT_MAX, INT_MAX, "дом");
       c.TextOut(INT_MIN, INT_MIN, "дом");
       c.TextOut(10, INT_MAX - 3, "дом");
     },
     [](TCanvas&) {}},
    {"turned text on a box far below",
     [](TCanvas& c) { turned(c), c.TextOut(20, INT_MAX - 5, "Проспект"); },
     [](TCanvas&) {}},
    {"text near the device",
     [](TCanvas& c) { c.TextOut(-20, 20, "Улица Ленина"); },
     [](TCanvas& c) {
       c.SetClipRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
       c.TextOut(-20, 20, "Улица Ленина");
     }},
};

TEST(HugeRectsTest, DrawAsWithinReachOfTheDevice)
{
  const QImage blank = drawn([](TCanvas&) {});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QImage huge = drawn(c.huge);
    const QImage equivalent = drawn(c.equivalent);
    EXPECT_TRUE(huge == equivalent);
  }
  // The equivalents draw something where the device shows it, so that the comparisons
  // above are not between blank pictures only.
  for (const char* name : {"fill across", "ellipse across", "picture stretched across", "text near the device"}) {
    const auto it = std::find_if(std::begin(kCases), std::end(kCases), [&](const Case& c) { return c.name == std::string_view(name); });
    ASSERT_NE(it, std::end(kCases)) << name;
    EXPECT_FALSE(drawn(it->equivalent) == blank) << name;
  }
}

// What a host draws relative to the window origin, with the areas the canvas reports as
// touched.
struct Drawn {
  QImage image;
  std::vector<TRect> touched;  //!< device pixels, as OnTouched reports them
};

Drawn drawnAt(TPoint origin, const std::function<void(TCanvas&, Integer x, Integer y)>& draw)
{
  Drawn out;
  out.image = QImage(kWidth, kHeight, QImage::Format_RGB32);
  out.image.fill(Qt::white);
  const std::unique_ptr<TCanvas> canvas = MakeImageCanvas(out.image);
  canvas->OnTouched = [&out](const TRect& r) { out.touched.push_back(r); };
  canvas->Pen.SetColor(clRed);
  canvas->Brush.SetColor(clBlue);
  canvas->Font.SetName("DejaVu Sans");
  canvas->Font.SetHeight(-14);
  canvas->SetWindowOrg(origin.X, origin.Y);
  draw(*canvas, origin.X, origin.Y);
  canvas->Flush();
  return out;
}

TEST(HugeRectsTest, AnOriginAtTheEndsOfTheRangeShiftsTheDrawingOnly)
{
  // The device reaches beyond the last int on the right and begins at the first one on
  // top: what is drawn at int coordinates, pens and glyphs reaching beyond the range
  // included, is drawn, clipped and reported as at the origin (0, 0).
  const auto draw = [](TCanvas& c, Integer x, Integer y) {
    c.SetClipRect({2, 3, kWidth - 2, kHeight - 3});
    c.FillRect({x + 4, y + 4, x + 40, y + 12});
    c.FillRect({x + 4, INT_MIN, x + 8, y + 30});
    c.Rectangle(x + 10, y + 14, x + 60, y + 40);
    c.Pen.SetWidth(5);
    c.Ellipse(x + 20, y + 20, x + 80, y + 55);
    c.Ellipse(x + 85, y + 10, x + 85, y + 10);
    c.MoveTo(x + 2, y + 50);
    c.LineTo(x + 95, y + 45);
    c.Pen.SetWidth(1);
    c.Draw(x + 60, y + 5, bluePicture());
    c.StretchDraw({x + 70, y + 30, x + 99, y + 50}, bluePicture());
    c.SetPixels(x + 90, y + 5, clGreen);
    c.TextOut(x + 30, y + 25, "дом 5");
    TLogFont font = c.Font.GetDescription();
    font.Escapement = 900;
    c.Font.SetDescription(font);
    c.TextOut(x + 90, y + 58, "Улица");
    EXPECT_EQ(c.Pixels(x + 90, y + 5), clGreen);
  };
  const TPoint origins[] = {{INT_MAX - 100, INT_MIN}, {INT_MAX - 100, INT_MIN + 7}, {INT_MAX - 99, 0}};
  for (const TPoint origin : origins) {
    SCOPED_TRACE(testing::Message() << "origin " << origin.X << ", " << origin.Y);
    const Drawn there = drawnAt(origin, draw);
    const Drawn here = drawnAt({0, 0}, draw);
    EXPECT_TRUE(there.image == here.image);
    ASSERT_EQ(there.touched.size(), here.touched.size());
    for (std::size_t i = 0; i < here.touched.size(); ++i) {
      const TRect& a = there.touched[i];
      const TRect& b = here.touched[i];
      EXPECT_EQ(a.Left, b.Left) << i;
      EXPECT_EQ(a.Top, b.Top) << i;
      EXPECT_EQ(a.Right, b.Right) << i;
      EXPECT_EQ(a.Bottom, b.Bottom) << i;
    }
    EXPECT_FALSE(here.image == drawn([](TCanvas&) {}));
  }
}

TEST(HugeRectsTest, RecordedTextRowsStayInRange)
{
  // Recording a label's stamp notes its rows: a point at the end of an int gives rows at
  // the end of the range, not wrapped ones.
  QImage scratch(1, 1, QImage::Format_RGB32);
  TCanvas recorder(std::make_unique<QtRasterEngine>(&scratch));
  auto& engine = static_cast<QtRasterEngine&>(recorder.engine());
  TextStamps stamps;
  engine.recordTextStamps(&stamps, 1 << 20);
  recorder.Font.SetName("DejaVu Sans");
  recorder.Font.SetHeight(-14);
  recorder.TextOut(10, INT_MAX - 3, "дом");
  recorder.TextOut(10, INT_MIN, "дом");
  ASSERT_EQ(engine.textRows().size(), 2u);
  EXPECT_GT(engine.textRows()[0].top, 0);
  EXPECT_LE(engine.textRows()[0].top, engine.textRows()[0].bottom);
  EXPECT_LT(engine.textRows()[1].bottom, 0);
  EXPECT_LE(engine.textRows()[1].top, engine.textRows()[1].bottom);
}

}  // namespace
}  // namespace korvane
