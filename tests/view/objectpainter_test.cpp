// Tests of ObjectPainter, call by call on the recording engine.
#include "view/objectpainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "icons/missingicon.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/recordingcanvas.h"
#include "view/mapview.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

struct PixelCall {
  Integer x, y, n;
  double koef;
  friend bool operator==(const PixelCall&, const PixelCall&) = default;
};

// Stands in for the host and notes what the painter asks of it. As constructed it has neither
// hook: onPaint is empty and pixelHandler is false, so a test turns on just the one it needs.
class FakePaintHost final : public PaintHost {
 public:
  FakePaintHost() : missing(MakeMissingIconBitmap()) {}

  const TBitmap& GetIcon(const AnsiString& lib, const AnsiString& pic) override
  {
    // One entry per request, repeats included, in the form "lib/pic".
    asked.push_back(lib + "/" + pic);
    return missing;
  }
  // An empty std::function converts to false, so giving onPaint a value is all it takes to assign
  // the hook.
  bool PaintObjectAssigned() const override { return bool(onPaint); }
  void PaintObjectEvent(const TQELMapObjectMem& obj, TPen& pen, TBrush& brush) override
  {
    ++paintEvents;
    // Calling an empty onPaint would throw std::bad_function_call, so this relies on the painter
    // asking PaintObjectAssigned first.
    onPaint(obj, pen, brush);
  }
  bool PixelLineAssigned() const override { return pixelHandler; }
  void PixelLineEvent(const TQELMapObjectMem&, Integer x, Integer y, Integer n, double koef, TCanvas&) override
  {
    pixels.push_back({x, y, n, koef});
  }

  TBitmap missing;
  std::vector<AnsiString> asked;
  std::function<void(const TQELMapObjectMem&, TPen&, TBrush&)> onPaint;
  int paintEvents = 0;
  bool pixelHandler = false;
  std::vector<PixelCall> pixels;
};

// Joins a painter, a view and a canvas whose engine writes each drawing call as a line of text.
// Settings, view and canvas state last for the whole test, so a test looping over cases sets again
// whatever an earlier case changed, and clears the log where it counts lines.
class ObjectPainterTest : public ::testing::Test {
 protected:
  ObjectPainterTest()
  {
    auto engine = std::make_unique<RecordingEngine>(400, 300);
    // The raw pointer is taken before the engine moves into the canvas, which owns it from then
    // on; rec is good for as long as canvas lives.
    rec = engine.get();
    canvas = std::make_unique<TCanvas>(std::move(engine));
    view.setClientSize(400, 300);
    view.setRectView(-1000, -1000, 1000, 1000);
    // The window size is held twice, in the view and in the settings. Both must match the engine's
    // 400 by 300, or conversion and clipping would work with different windows.
    settings.ClientWidth = 400;
    settings.ClientHeight = 300;
  }

  void paint(const TQELMapObjectMem& o) { painter.PaintObject(o, *canvas, view, settings); }
  // Puts the view's origin at (0, 0), so a map coordinate becomes a pixel by scale / 100 alone: 20
  // at Scale 200 is pixel 40.
  void zoom(Integer scale) { view.restoreState(scale, 0, 0); }
  [[nodiscard]] const std::vector<std::string>& log() const { return rec->log(); }
  [[nodiscard]] std::vector<std::string> linesStarting(const std::string& prefix) const
  {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // rfind a prefix test. The lines are copied, so the result outlives a later clear of the log.
    for (const std::string& l : log())
      if (l.rfind(prefix, 0) == 0)
        out.push_back(l);
    return out;
  }
  //! Turns on the screen house-number labels at any zoom above 100.
  void showNumbers()
  {
    settings.mpNumberDom = true;
    settings.MinScaleAddress = 100;
    zoom(200);
  }

  // The host must be declared before the painter, whose initializer takes it: members are
  // initialized in order of declaration.
  FakePaintHost host;
  ObjectPainter painter{host};
  RecordingEngine* rec = nullptr;
  std::unique_ptr<TCanvas> canvas;
  MapView view;
  PaintSettings settings;
};

// Colours are stored with red in the low byte but logged as #rrggbb, so clBlue reads #0000ff. The
// round end comes from Pen.Flags being left at 0.
TEST_F(ObjectPainterTest, PolygonConvertsVerticesAndDrawsWithGeometricPen)
{
  TQELMapObjectMem o = Shape(okPolygon, {{10, 10}, {50, 10}, {50, 40}}).Typ(1);
  o.Pen.Color = clBlue;
  o.Brush.Color = clLime;
  o.Brush.Style = Byte(TBrushStyle::bsSolid);
  paint(o);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "polygon pen=#0000ff/1/solid/round brush=#00ff00/solid pts=(10,10)(50,10)(50,40)");
}

TEST_F(ObjectPainterTest, PenWidthFollowsZoomAndDevice)
{
  // From width 1 up, the pixels are width * scale / 100 * koef, rounded: 4 * 0.5 gives 2, and 4 *
  // 2.5 gives 10.
  struct Case { Integer width; Integer scale; Single koef; Integer pixels; };
  const Case cases[] = {
      {0, 100, 1, 1}, {0, 400, 1, 1},  // below one map unit: one pixel at every zoom
      {4, 50, 1, 2},  {4, 10, 1, 0},   // 4 * 0.1 rounds to 0
      {3, 100, 1, 3}, {1, 250, 1, 2},  // 2.5 rounds half to even
      {4, 100, 2.5f, 10},              // the device factor (a printer page)
  };
  for (const Case& c : cases) {
    rec->clear();
    zoom(c.scale);
    view.setPaintKoef(c.koef);
    paint(Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}}).Typ(1).PenWidth(c.width));
    ASSERT_EQ(log().size(), 1u);
    // The slashes on both sides delimit the number, so an expected 1 cannot match a logged 10.
    EXPECT_NE(log()[0].find("pen=#000000/" + std::to_string(c.pixels) + "/solid/round "), std::string::npos)
        << "width " << c.width << " scale " << c.scale << ": " << log()[0];
  }
}

TEST_F(ObjectPainterTest, LineEndsFollowFlags)
{
  struct Case { Integer flags; const char* pen; };
  const Case cases[] = {{0, "#000000/1/solid/round"}, {1, "#000000/1/solid/square"}};
  for (const Case& c : cases) {
    rec->clear();
    TQELMapObjectMem o = Shape(okLine, {{0, 0}, {10, 0}}).Typ(1);
    o.Pen.Flags = c.flags;
    paint(o);
    EXPECT_EQ(log(), std::vector<std::string>{std::string("polyline pen=") + c.pen + " pts=(0,0)(10,0)"});
  }
}

// The logged pen has the handler's colour and width but the square end of the object's Flags. The
// geometric pen is therefore made after the handler has run, from the pen it left behind.
TEST_F(ObjectPainterTest, GeometricPenReflectsWhatTheHandlerDid)
{
  host.onPaint = [](const TQELMapObjectMem&, TPen& pen, TBrush& brush) {
    pen.SetColor(clRed);
    pen.SetWidth(5);
    brush.SetStyle(TBrushStyle::bsClear);
  };
  TQELMapObjectMem o = Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}}).Typ(1);
  o.Pen.Flags = 1;
  paint(o);
  EXPECT_EQ(host.paintEvents, 1);
  EXPECT_EQ(log(), std::vector<std::string>{"polygon pen=#ff0000/5/solid/square brush=#000000/clear "
                                            "pts=(0,0)(10,0)(10,10)"});
}

TEST_F(ObjectPainterTest, ObjectWithMoreVerticesThanTheBufferIsDrawnWhole)
{
  TQELMapObjectMem o;
  o.Tag = okLine;
  // More vertices than one buffer holds. Each vertex logs one opening bracket, so counting
  // brackets in the single log line shows that none was dropped and that the line was not split
  // into several calls.
  const Integer n = ObjectPainter::kPointBufferCapacity + 4000;
  for (Integer i = 0; i < n; ++i)
    DetailPutCoo(o, i, Single(i % 400), Single(i % 300), false);
  paint(o);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(std::count(log()[0].begin(), log()[0].end(), '('), n);
}

TEST_F(ObjectPainterTest, PointMarksAreDotsOfThePenWidth)
{
  // Each vertex gives a dot of its own in the pen's colour; the red brush plays no part. 30.6
  // becomes 31, so points are rounded, not cut off.
  TQELMapObjectMem o = Shape(okPixel, {{10, 20}, {30.6f, 40}}).Typ(1).PenWidth(4);
  o.Brush.Color = clRed;
  paint(o);
  EXPECT_EQ(log(), (std::vector<std::string>{"dot pen=#000000/4/solid at=(10,20) round",
                                             "dot pen=#000000/4/solid at=(31,40) round"}));
}

TEST_F(ObjectPainterTest, EllipseFillsItsPathThenOutlinesIt)
{
  TQELMapObjectMem o = Shape(okEllipse, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}).Typ(1);
  o.Brush.Color = clRed;
  paint(o);
  // The fill and the outline are separate calls: the path is recorded and filled with the brush,
  // then the same curve is stroked with the pen. It starts at (0,50), the middle of the box's left
  // side.
  ASSERT_EQ(log().size(), 5u);
  EXPECT_EQ(log()[0], "beginPath");
  EXPECT_EQ(log()[2], "endPath");
  EXPECT_EQ(log()[3], "fillPath brush=#ff0000/solid");
  EXPECT_EQ(log()[4].rfind("bezier pen=#000000/1/solid/round pts=(0,50)", 0), 0u) << log()[4];
}

// ---- text labels ------------------------------------------------------------------------

TEST_F(ObjectPainterTest, TextOfSixPixelsOrLessIsSkipped)
{
  // The handler does nothing; it is there so that the painter fires the event and paintEvents can
  // count it.
  host.onPaint = [](const TQELMapObjectMem&, TPen&, TBrush&) {};
  struct Case { Integer size; Integer scale; bool drawn; const char* font; };
  // The limit applies to the size in pixels, size * scale / 100: 4 at Scale 200 is 8 and is drawn,
  // while 3 at Scale 200 is 6 and is not. The font height is logged negative, which asks for the
  // em height, not the cell height.
  const Case cases[] = {
      {6, 100, false, ""},
      {7, 100, true, "font=Liberation Sans/-7/esc0 "},
      {4, 200, true, "font=Liberation Sans/-8/esc0 "},
      {3, 200, false, ""},
  };
  for (const Case& c : cases) {
    rec->clear();
    host.paintEvents = 0;
    zoom(c.scale);
    paint(Label({10, 20, 0, 0, c.size, "Abc"}).Typ(1));
    const auto texts = linesStarting("text ");
    ASSERT_EQ(texts.size(), c.drawn ? 1u : 0u) << "size " << c.size;
    EXPECT_EQ(host.paintEvents, c.drawn ? 1 : 0) << "the event fires only for drawn text";
    if (c.drawn) {
      EXPECT_NE(texts[0].find(c.font), std::string::npos) << texts[0];
      EXPECT_NE(texts[0].find("'Abc'"), std::string::npos) << texts[0];
    }
  }
}

TEST_F(ObjectPainterTest, TextFontComesFromTheLabel)
{
  settings.FontSystem = "Arial Cyr";
  settings.FontSystem1 = "Times New Roman Cyr";
  struct Case { Byte font; const char* face; };
  // Only font number 1 selects FontSystem1; 0 and 2 both give FontSystem.
  const Case cases[] = {{0, "Arial Cyr"}, {1, "Times New Roman Cyr"}, {2, "Arial Cyr"}};
  for (const Case& c : cases) {
    paint(Label({10, 20, 900, c.font, 12, "x"}).Typ(1));
    // The painter leaves the label's font on the canvas, so it can be read back after the call.
    // Angles are in tenths of a degree: 900 is a quarter turn, set for both the line of text and
    // its letters.
    const FontData& f = canvas->Font.data();
    EXPECT_EQ(f.name, c.face) << int(c.font);
    EXPECT_EQ(f.height, -12);
    EXPECT_EQ(f.escapement, 900);
    EXPECT_EQ(f.orientation, 900);
    EXPECT_EQ(f.weight, FW_NORMAL);
    EXPECT_EQ(f.charset, RUSSIAN_CHARSET);
  }
}

TEST_F(ObjectPainterTest, TextIsDrawnAtItsConvertedReferencePointInThePenColour)
{
  // With the origin at (5, 10), the point (15.4, 30.6) lies at (10.4, 20.6) in the window, which
  // rounds to (10, 21).
  view.restoreState(100, 5, 10);
  TQELMapObjectMem o = Label({15.4f, 30.6f, 0, 0, 10, "Abc"}).Typ(1);
  o.Pen.Color = clRed;
  o.Brush.Color = clYellow;
  o.Brush.Style = Byte(TBrushStyle::bsSolid);
  paint(o);
  EXPECT_EQ(linesStarting("text "),
            std::vector<std::string>{"text font=Liberation Sans/-10/esc0 color=#ff0000 bk=#ffff00 at=(10,21) 'Abc'"});
}

// ---- printing -------------------------------------------------------------------------------

TEST_F(ObjectPainterTest, ContourOnlyPrintingClearsFillsExceptEllipses)
{
  settings.Printing = true;
  settings.ConturOnly = true;
  struct Case { TQELMapObjectMem obj; TBrushStyle style; };
  const Case cases[] = {
      {Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}}).Typ(1), TBrushStyle::bsClear},
      {Label({0, 0, 0, 0, 10, "t"}).Typ(1), TBrushStyle::bsClear},
      {Shape(okBezier, {{0, 0}, {10, 0}, {20, 0}, {30, 10}}).Typ(1), TBrushStyle::bsClear},
      {Shape(okEllipse, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Typ(1), TBrushStyle::bsSolid},
  };
  for (const Case& c : cases) {
    TQELMapObjectMem o = c.obj;
    o.Brush.Color = clRed;
    o.Brush.Style = Byte(TBrushStyle::bsSolid);
    paint(o);
    // Read from the canvas, which keeps the brush of the last object painted. The ellipse comes
    // after three cleared brushes, so finding bsSolid there means its own fill was set anew.
    EXPECT_EQ(canvas->Brush.Style(), c.style) << "kind " << int(o.Tag);
  }
}

// ---- patterned lines ------------------------------------------------------------------------

TEST_F(ObjectPainterTest, PatternedLineNumbersEachSegmentFromZeroAndHasNoLabel)
{
  host.pixelHandler = true;
  settings.mpNumberDom = true;
  // The view is at Scale 100, above this limit, so the number settings alone would allow a label;
  // its absence is due to the patterned line.
  settings.MinScaleAddress = 50;
  TQELMapObjectMem o = Shape(okLine, {{0, 0}, {3, 0}, {3, 2}}).Typ(1).House("12");
  o.Pen.Flags = -1;
  paint(o);
  EXPECT_TRUE(log().empty()) << rec->text();  // no polyline, no house number
  // A segment's last pixel is left to the next segment, which begins with it, so corners are not
  // drawn twice. The final vertex (3, 2) gets no call at all.
  const std::vector<PixelCall> expected = {
      {0, 0, 0, 1.0}, {1, 0, 1, 1.0}, {2, 0, 2, 1.0},  // first segment, end pixel left out
      {3, 0, 0, 1.0}, {3, 1, 1, 1.0},                  // the counter restarts
  };
  EXPECT_EQ(host.pixels, expected);
}

TEST_F(ObjectPainterTest, PatternedLineWithoutHandlerIsAPlainPolyline)
{
  TQELMapObjectMem o = Shape(okLine, {{0, 0}, {10, 0}}).Typ(1);
  o.Pen.Flags = -1;
  paint(o);
  // The logged pen names no end style, unlike the one for Flags 0, which ends in "/round": this
  // fallback uses the plain pen, not the geometric one.
  EXPECT_EQ(log(), std::vector<std::string>{"polyline pen=#000000/1/solid pts=(0,0)(10,0)"});
}

TEST_F(ObjectPainterTest, CustomLineClipsToTheClientRectangle)
{
  host.pixelHandler = true;
  struct Case { Integer x1, y1, x2, y2; std::vector<TPoint> pixels; };
  const Case cases[] = {
      {-10, 5, -2, 20, {}},                            // wholly left of the window
      // inside first: the ends swap, the walk starts on the right edge (x = 400 is inside)
      {395, 5, 420, 5, {{400, 5}, {399, 5}, {398, 5}, {397, 5}, {396, 5}}},
      {-10, 5, 2, 5, {{0, 5}, {1, 5}}},                // first end moved onto the left edge
      {2, 5, -10, 5, {{0, 5}, {1, 5}}},                // swapped, then walked from the edge
      {-6, -2, 3, 1, {{0, 0}, {1, 0}, {2, 1}}},        // left, then top: (0, 0) after truncation
  };
  // The factor must reach the handler unchanged and leave the coordinates alone: the expected
  // pixels below are not doubled.
  view.setPaintKoef(2.0f);
  for (const Case& c : cases) {
    host.pixels.clear();
    painter.CustomLine(*canvas, c.x1, c.y1, c.x2, c.y2, view, settings);
    // Stops the test on a wrong count, since the loop below indexes both lists by the expected
    // length.
    ASSERT_EQ(host.pixels.size(), c.pixels.size()) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
      EXPECT_EQ(host.pixels[i].x, c.pixels[i].X);
      EXPECT_EQ(host.pixels[i].y, c.pixels[i].Y);
      EXPECT_EQ(host.pixels[i].n, Integer(i));
      EXPECT_EQ(host.pixels[i].koef, 2.0);
    }
  }
}

// ---- house numbers --------------------------------------------------------------------------

TEST_F(ObjectPainterTest, HouseNumberTextJoinsBothNumbers)
{
  showNumbers();
  struct Case { const char* dom; const char* dom1; const char* text; };
  const Case cases[] = {{"12", "3", "12/3"}, {"12", "", "12"}};
  for (const Case& c : cases) {
    rec->clear();
    paint(Box(0, 0, 40, 20).Typ(1).House(c.dom, c.dom1));
    const auto texts = linesStarting("text ");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(std::string("'") + c.text + "'"), std::string::npos) << texts[0];
    // The painter keeps the text of the last number it drew. The second case also shows that no
    // slash is left over when the second number is empty.
    EXPECT_EQ(painter.NumberDomText(), c.text);
  }
}

TEST_F(ObjectPainterTest, HouseNumberOnScreenNeedsScaleAboveMinScaleAddress)
{
  settings.mpNumberDom = true;
  settings.MinScaleAddress = 100;
  struct Case { Integer scale; bool numbers; bool drawn; };
  // The comparison is strict: 101 draws the number and 100, equal to the limit, does not. At 300
  // the scale would allow it, but the switch is off.
  const Case cases[] = {{101, true, true}, {100, true, false}, {300, false, false}};
  for (const Case& c : cases) {
    rec->clear();
    zoom(c.scale);
    settings.mpNumberDom = c.numbers;
    paint(Box(0, 0, 40, 20).Typ(1).House("7"));
    EXPECT_EQ(linesStarting("text ").size(), c.drawn ? 1u : 0u) << "scale " << c.scale;
  }
}

TEST_F(ObjectPainterTest, HouseNumberWhilePrintingAsksOnlyThePrinterSetting)
{
  settings.Printing = true;
  settings.mpNumberDom = false;  // the screen's settings do not count
  settings.MinScaleAddress = 1000;
  for (const bool numberDom : {false, true}) {
    rec->clear();
    settings.NumberDom = numberDom;
    paint(Box(0, 0, 40, 20).Typ(1).House("7"));
    EXPECT_EQ(linesStarting("text ").size(), numberDom ? 1u : 0u);
  }
}

TEST_F(ObjectPainterTest, HouseNumberIsCentredInTheReadableColourOnTheFill)
{
  showNumbers();
  settings.mpNumberDomSizeFont = 8;
  TQELMapObjectMem o = Box(0, 0, 40, 20).Typ(1).House("12");
  o.Brush.Color = RGB(0, 0, 200);
  paint(o);
  const auto texts = linesStarting("text ");
  ASSERT_EQ(texts.size(), 1u);
  // The font of the number is still on the canvas after painting, so this measures the text at the
  // size it was drawn. Text is placed by its top left corner, hence half the extent is taken off
  // the centre, in whole pixels.
  const TSize extent = canvas->TextExtent("12");
  // Box centre (20, 10) at Scale 200 is the pixel (40, 20).
  const std::string at = "at=(" + std::to_string(40 - extent.cx / 2) + "," + std::to_string(20 - extent.cy / 2) + ")";
  EXPECT_NE(texts[0].find(at), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("color=#000000 bk=#0000c8"), std::string::npos) << texts[0];  // blue 200: black
  EXPECT_EQ(canvas->Font.Size(), 8);

  rec->clear();
  // Without the fill no bk= part is logged, so the search text has "at=" directly after the
  // colour. A fill of 100 in each channel is too dark for black text and gives white.
  settings.mpNumberDomFill = false;
  o.Brush.Color = RGB(100, 100, 100);
  paint(o);
  ASSERT_EQ(linesStarting("text ").size(), 1u);
  EXPECT_NE(linesStarting("text ")[0].find("color=#ffffff at="), std::string::npos) << "clear brush, white text";
}

TEST(GetOptimalColorTest, BlackOnStrongColoursWhiteOnDarkOnes)
{
  struct Case { TColor in, out; };
  // One channel at 0xAF (175) is enough for black, whichever channel it is, while 0xAE (174) in
  // all three still gives white. The brightness of the whole colour is not weighed.
  const Case cases[] = {
      {0x00AF0000, 0x000000}, {0x00AEAEAE, 0xFFFFFF}, {0x000000AF, 0x000000}, {0x0000AF00, 0x000000},
      {0x00000000, 0xFFFFFF}, {0x00FFFFFF, 0x000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetOptimalColor(c.in), c.out) << std::hex << c.in;
}

// ---- groups and notes ---------------------------------------------------------------------

TEST_F(ObjectPainterTest, GroupLeavesOutSmallMembersButDrawsNotes)
{
  // A member must be larger than 5 pixels: the 3 by 3 box is dropped and the 10 by 10 box is kept.
  // The box at 5000 is large enough but lies outside the window, so two calls remain, in member
  // order.
  settings.ObjectView = 5;
  paint(Group({Box(0, 0, 3, 3).Typ(1), Note(50, 50).Typ(1), Box(100, 100, 110, 110).Typ(1), Box(5000, 0, 5100, 100).Typ(1)}).Typ(1));
  ASSERT_EQ(log().size(), 2u) << rec->text();
  EXPECT_EQ(log()[0].rfind("image ", 0), 0u);                            // the note, at any size
  EXPECT_NE(log()[1].find("pts=(100,100)(110,100)"), std::string::npos);  // larger than 5 px
  EXPECT_FALSE(painter.PaintingGroup());
}

TEST_F(ObjectPainterTest, MissingIconIsCentredOnTheNoteAndScalesWithTheDevice)
{
  struct Case { Single koef; const char* dest; };
  // Half of the 32 pixel icon is taken off the note's point: 100 - 16 = 84 and 50 - 16 = 34. At
  // factor 2 both the point and the icon double, 200 - 32 = 168, while the source rectangle stays
  // 32 by 32.
  const Case cases[] = {
      {1.0f, "image dest=(84,34)-(116,66) src=(0,0)-(32,32) of=32x32 mode=srccopy"},
      {2.0f, "image dest=(168,68)-(232,132) src=(0,0)-(32,32) of=32x32 mode=srccopy"},
  };
  host.onPaint = [](const TQELMapObjectMem&, TPen&, TBrush&) {};
  settings.mpNumberDom = true;
  settings.MinScaleAddress = 50;
  for (const Case& c : cases) {
    rec->clear();
    view.setPaintKoef(c.koef);
    // A copy mode left on the canvas by earlier drawing must not affect the icon, which is still
    // logged as srccopy.
    canvas->SetCopyMode(cmSrcInvert);
    paint(Note(100, 50, "Town", "Church").Typ(1).House("1"));
    EXPECT_EQ(log(), std::vector<std::string>{c.dest});  // no house number either
  }
  // A handler is assigned, yet notes never fire the paint event.
  EXPECT_EQ(host.paintEvents, 0);
  EXPECT_EQ(host.asked.back(), "Town/Church");
}

}  // namespace
}  // namespace korvane
