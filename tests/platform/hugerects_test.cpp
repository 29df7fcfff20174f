// Rectangles, clips and text points beyond the range a device needs, as a host may pass
// them through the public canvas: drawn without overflow (the sanitizers watch), with the
// pixels of the same drawing kept within reach of the device.
#include <gtest/gtest.h>

#include <QImage>

#include <climits>
#include <functional>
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
  EXPECT_FALSE(drawn(kCases[0].equivalent) == blank);
  EXPECT_FALSE(drawn(kCases[7].equivalent) == blank);
  EXPECT_FALSE(drawn(kCases[15].equivalent) == blank);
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
