// Tests of the focus handles: the calls each handle mode draws (positions, sizes, pens and
// the XOR mode), the frames, what suppresses the handles, the handle and cursor under the
// pointer, and that the XOR overlay drawn twice gives back the pixels.
#include "edit/handles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapcursors.h"
#include "platform/qtcanvas.h"
#include "platform/recordingcanvas.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Checks the selection overlay by what it draws. PaintFocus runs on a canvas whose engine logs its
// calls as lines of text, and the tests compare that log with strings built by box() and square(),
// so pens, brushes, positions and drawing order all count. FindHandle and HandleCursor are called
// directly with points on and near the same handles. The last test paints on a real image instead,
// since only pixels can show that an overlay drawn twice cancels out. Recorder keeps the canvas
// and a pointer to its engine together.
struct Recorder {
  Recorder() : canvas(std::make_unique<RecordingEngine>(400, 300))
  {
    // The canvas owns the engine; rec only borrows it to read the log. The cast holds because the
    // constructor has just created that engine type.
    rec = static_cast<RecordingEngine*>(&canvas.engine());
  }
  TCanvas canvas;
  RecordingEngine* rec;

  [[nodiscard]] std::vector<std::string> lines(const std::string& prefix) const
  {
    std::vector<std::string> out;
    // rfind from position 0 matches only at the start of the line, so "line" does not also pick up
    // "polyline" calls.
    for (const std::string& l : rec->log())
      if (l.rfind(prefix, 0) == 0)
        out.push_back(l);
    return out;
  }
};

MapView view100()
{
  // At the starting scale, 100, a map unit is one pixel and the origin is at (0,0), which lets the
  // tests use map coordinates as pixels.
  MapView v;
  v.setClientSize(400, 300);
  return v;
}

std::string box(int l, int t, int r, int b)
{
  return "box=(" + std::to_string(l) + "," + std::to_string(t) + ")-(" + std::to_string(r) + "," + std::to_string(b) +
         ")";
}

// s is half the side: a handle at (10,20) gives (6,16)-(14,24). The default of 4 has to match the
// sizeRect a FocusScene starts with.
std::string square(const char* pen, const char* brush, int x, int y, int s = 4)
{
  return std::string("rectangle pen=") + pen + " brush=" + brush + " " + box(x - s, y - s, x + s, y + s);
}

// Colour, width, style and drawing mode of a pen as the log writes them; a pen without the last
// part does not use XOR.
const char* const kXorWhite = "#ffffff/1/solid/xor";
const char* const kFrame = "polyline pen=#008000/1/dot/xor";

TEST(FocusHandlesTest, SizeHandlesAreEightXorSquaresAtTheCornersAndEdgeMiddles)
{
  const TQELMapObjectMem o = Box(10, 20, 50, 40);
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  Recorder r;
  PaintFocus(r.canvas, s);
  // Clockwise from the top left corner, the same order as handle numbers 0 to 7 in FindHandle; the
  // middle of the top edge is (10 + 50) / 2 = 30.
  const std::vector<std::string> expected = {
      square(kXorWhite, "#000000/solid", 10, 20), square(kXorWhite, "#000000/solid", 30, 20),
      square(kXorWhite, "#000000/solid", 50, 20), square(kXorWhite, "#000000/solid", 50, 30),
      square(kXorWhite, "#000000/solid", 50, 40), square(kXorWhite, "#000000/solid", 30, 40),
      square(kXorWhite, "#000000/solid", 10, 40), square(kXorWhite, "#000000/solid", 10, 30),
  };
  EXPECT_EQ(r.lines("rectangle"), expected);
  // The XOR squares are not overwritten by a copying fill.
  EXPECT_TRUE(r.lines("fillrect").empty());
  ASSERT_EQ(r.lines("polyline").size(), 1u);
  EXPECT_EQ(r.lines("polyline")[0], std::string(kFrame) + " pts=(10,20)(50,20)(50,40)(10,40)(10,20)");
}

TEST(FocusHandlesTest, HandleSizeFollowsSizeRectAndTheView)
{
  const TQELMapObjectMem o = Box(10, 20, 50, 40);
  MapView v = view100();
  v.setScale(200);  // about the centre: origin (100, 75)
  // Brings the origin back to (0,0) at scale 200, so map (10,20) lands on pixel (20,40) and
  // (50,40) on (100,80). The half side of 6 is in pixels and does not double.
  v.restoreState(200, 0, 0);
  FocusScene s{o, v};
  s.selectedObject = true;
  s.sizeRect = 6;
  Recorder r;
  PaintFocus(r.canvas, s);
  const auto rects = r.lines("rectangle");
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_EQ(rects[0], square(kXorWhite, "#000000/solid", 20, 40, 6));
  EXPECT_EQ(rects[4], square(kXorWhite, "#000000/solid", 100, 80, 6));
}

TEST(FocusHandlesTest, DottedObjectFrameOnlyWithBorderSelectedObject)
{
  const TQELMapObjectMem o = Box(10, 20, 50, 40);
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  s.borderSelectedObject = false;
  Recorder r;
  PaintFocus(r.canvas, s);
  EXPECT_TRUE(r.lines("polyline").empty());
  EXPECT_EQ(r.lines("rectangle").size(), 8u);
}

TEST(FocusHandlesTest, VertexHandlesAreHollowSquaresAtEveryVertex)
{
  const TQELMapObjectMem o = Polygon({{10, 10}, {60, 15}, {30, 70}});
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  s.handleMode = kHandleModeVertex;
  Recorder r;
  PaintFocus(r.canvas, s);
  const std::vector<std::string> expected = {square(kXorWhite, "#ffffff/clear", 10, 10),
                                             square(kXorWhite, "#ffffff/clear", 60, 15),
                                             square(kXorWhite, "#ffffff/clear", 30, 70)};
  EXPECT_EQ(r.lines("rectangle"), expected);
}

TEST(FocusHandlesTest, BezierControlPointsAreBlueWithDashedLinesToTheirNodes)
{
  // Points 0, 3 and 6 are nodes and the rest control points. Each control point is joined to the
  // node next to it: 1 to 0, 2 to 3, 4 to 3 and 5 to 6.
  const TQELMapObjectMem o = Bezier({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 10}, {50, 10}, {60, 10}});
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  s.handleMode = kHandleModeVertex;
  Recorder r;
  PaintFocus(r.canvas, s);
  const char* hollow = "#ffffff/clear";
  const char* blue = "#0000ff/solid";
  const std::vector<std::string> rects = {square(kXorWhite, hollow, 0, 0),  square(kXorWhite, blue, 10, 0),
                                          square(kXorWhite, blue, 20, 0),   square(kXorWhite, hollow, 30, 0),
                                          square(kXorWhite, blue, 40, 10), square(kXorWhite, blue, 50, 10),
                                          square(kXorWhite, hollow, 60, 10)};
  EXPECT_EQ(r.lines("rectangle"), rects);
  const std::vector<std::string> lines = {
      "line pen=#ffffff/1/dash/xor from=(10,0) to=(0,0)", "line pen=#ffffff/1/dash/xor from=(20,0) to=(30,0)",
      "line pen=#ffffff/1/dash/xor from=(40,10) to=(30,0)", "line pen=#ffffff/1/dash/xor from=(50,10) to=(60,10)"};
  EXPECT_EQ(r.lines("line"), lines);
}

TEST(FocusHandlesTest, KindsWithoutVertexHandlesShowOnlyTheirFrameInVertexMode)
{
  // These kinds offer no single vertices to drag, so vertex mode draws the one frame polyline and
  // no squares.
  const TQELMapObjectMem kinds[] = {
      Group({Box(0, 0, 10, 10), Box(20, 20, 30, 30)}).Build(),
      Ellipse({{0, 0}, {40, 0}, {40, 20}, {0, 20}}).Build(),
      Text(10, 10, 0, "Сквер").Corners({{10, 10}, {50, 10}, {50, 25}, {10, 25}}).Build(),
      Note(10, 10).Corners({{10, 10}, {26, 10}, {26, 26}, {10, 26}}).Build(),
  };
  const MapView v = view100();
  for (const TQELMapObjectMem& o : kinds) {
    SCOPED_TRACE(int(o.Tag));
    FocusScene s{o, v};
    s.selectedObject = true;
    s.handleMode = kHandleModeVertex;
    Recorder r;
    PaintFocus(r.canvas, s);
    EXPECT_EQ(r.lines("polyline").size(), 1u);
    EXPECT_TRUE(r.lines("rectangle").empty());
  }
}

TEST(FocusHandlesTest, RotationHandlesAreCopyCirclesAndTheCentreMarkInBlackThenWhite)
{
  const TQELMapObjectMem o =
      Text(10, 10, 0, "Сквер").Corners({{10, 10}, {50, 10}, {50, 30}, {10, 30}}).Centre(30, 20).Build();
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  s.handleMode = kHandleModeRotate;
  Recorder r;
  PaintFocus(r.canvas, s);
  // Four corner circles of radius 6, so (10,10) gives (4,4)-(16,16), then the centre mark twice:
  // black at (30,20) and white moved one pixel right and down, which keeps it visible on light and
  // dark ground. The pens copy instead of using XOR.
  const std::vector<std::string> ellipses = {
      "ellipse pen=#000000/1/solid brush=#000000/clear " + box(4, 4, 16, 16),
      "ellipse pen=#000000/1/solid brush=#000000/clear " + box(44, 4, 56, 16),
      "ellipse pen=#000000/1/solid brush=#000000/clear " + box(44, 24, 56, 36),
      "ellipse pen=#000000/1/solid brush=#000000/clear " + box(4, 24, 16, 36),
      "ellipse pen=#000000/1/solid brush=#000000/clear " + box(26, 16, 35, 25),
      "ellipse pen=#ffffff/1/solid brush=#000000/clear " + box(27, 17, 36, 26),
  };
  EXPECT_EQ(r.lines("ellipse"), ellipses);
  const std::vector<std::string> lines = {
      "line pen=#000000/1/solid from=(30,13) to=(30,28)", "line pen=#000000/1/solid from=(23,20) to=(38,20)",
      "line pen=#ffffff/1/solid from=(31,14) to=(31,29)", "line pen=#ffffff/1/solid from=(24,21) to=(39,21)"};
  EXPECT_EQ(r.lines("line"), lines);
}

TEST(FocusHandlesTest, NoteInRotationModeHasNoCentreMark)
{
  const TQELMapObjectMem o = Note(10, 10).Corners({{10, 10}, {26, 10}, {26, 26}, {10, 26}}).Build();
  const MapView v = view100();
  FocusScene s{o, v};
  s.selectedObject = true;
  s.handleMode = kHandleModeRotate;
  Recorder r;
  PaintFocus(r.canvas, s);
  // Four corner circles alone; a centre mark would make it six ellipses and add cross lines.
  EXPECT_EQ(r.lines("ellipse").size(), 4u);
  EXPECT_TRUE(r.lines("line").empty());
}

TEST(FocusHandlesTest, SeveralSelectedGetOneFrameRoundAllAndTheCurrentKeepsItsHandles)
{
  const TQELMapObjectMem a = Box(10, 10, 30, 30), b = Box(60, 40, 90, 80);
  const std::vector<TQELMapObjectMem> selection = {a, b};
  const MapView v = view100();
  FocusScene s{b, v, selection};
  s.selectedObject = true;
  Recorder r;
  PaintFocus(r.canvas, s);
  // The frame joins both boxes, from (10,10) of a to (90,80) of b, and b gets no frame of its own,
  // though its eight squares stay.
  const std::vector<std::string> frames = {std::string(kFrame) + " pts=(10,10)(90,10)(90,80)(10,80)(10,10)"};
  EXPECT_EQ(r.lines("polyline"), frames);
  EXPECT_EQ(r.lines("rectangle").size(), 8u);
  // The frame round the selection is drawn even when no object is current.
  s.selectedObject = false;
  Recorder r2;
  PaintFocus(r2.canvas, s);
  EXPECT_EQ(r2.lines("polyline"), frames);
  EXPECT_TRUE(r2.lines("rectangle").empty());
}

TEST(FocusHandlesTest, LockedUnderMpLockedOrEditingOffShowsTheFrameWithoutHandles)
{
  const TQELMapObjectMem locked = Box(10, 10, 30, 30).Lock();
  const TQELMapObjectMem open = Box(10, 10, 30, 30);
  const MapView v = view100();
  struct Case {
    const TQELMapObjectMem& o;
    bool mpEdit, mpLocked;
    size_t squares;
  };
  // Editing off removes the handles even from an unlocked object; the lock does so only together
  // with mpLocked, and mpLocked alone leaves an unlocked object its eight.
  const Case cases[] = {{locked, true, true, 0}, {locked, true, false, 8}, {open, false, false, 0}, {open, true, true, 8}};
  for (const Case& c : cases) {
    FocusScene s{c.o, v};
    s.selectedObject = true;
    s.mpEdit = c.mpEdit;
    s.mpLocked = c.mpLocked;
    Recorder r;
    PaintFocus(r.canvas, s);
    EXPECT_EQ(r.lines("polyline").size(), 1u);
    EXPECT_EQ(r.lines("rectangle").size(), c.squares);
  }
}

TEST(FocusHandlesTest, HandleAndCursorUnderThePointer)
{
  const TQELMapObjectMem o = Polygon({{10, 20}, {50, 20}, {50, 40}, {10, 40}}).Centre(30, 30);
  const MapView v = view100();
  struct Case {
    Integer mode;
    TPoint at;
    HandleHit hit;
    TCursor cursor;
  };
  // Opposite size handles share a cursor, 0 with 4 up to 3 with 7. Points may be up to 4 pixels
  // off: (34,16) still takes the top middle handle at (30,20). The centre answers only in mode 2,
  // with index -1, and an edge middle only in mode 0.
  const Case cases[] = {
      {0, {10, 20}, {HandleHit::Size, 0}, crSizeNWSE}, {0, {34, 16}, {HandleHit::Size, 1}, crSizeNS},
      {0, {54, 24}, {HandleHit::Size, 2}, crSizeNESW}, {0, {46, 30}, {HandleHit::Size, 3}, crSizeWE},
      {0, {50, 40}, {HandleHit::Size, 4}, crSizeNWSE}, {0, {30, 44}, {HandleHit::Size, 5}, crSizeNS},
      {0, {6, 40}, {HandleHit::Size, 6}, crSizeNESW},  {0, {10, 30}, {HandleHit::Size, 7}, crSizeWE},
      {0, {15, 30}, {}, crDefault},                    {0, {30, 30}, {}, crDefault},
      {1, {50, 40}, {HandleHit::Vertex, 2}, kCursorMovePixel}, {1, {12, 38}, {HandleHit::Vertex, 3}, kCursorMovePixel},
      {1, {30, 20}, {}, crDefault},
      {2, {30, 30}, {HandleHit::Centre, -1}, crSizeAll}, {2, {51, 21}, {HandleHit::Corner, 1}, kCursorRotate},
      {2, {10, 40}, {HandleHit::Corner, 3}, kCursorRotate}, {2, {30, 20}, {}, crDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.at.X << "," << c.at.Y);
    const HandleHit hit = FindHandle(o, c.mode, v, c.at, 4);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(HandleCursor(hit), c.cursor);
  }
  // The square's edges count: 4 pixels off hits, 5 does not.
  EXPECT_EQ(FindHandle(o, 0, v, {14, 24}, 4).kind, HandleHit::Size);
  EXPECT_EQ(FindHandle(o, 0, v, {15, 24}, 4).kind, HandleHit::None);
  // An ellipse has no vertex handles to take.
  const TQELMapObjectMem e = Ellipse({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
  EXPECT_EQ(FindHandle(e, 1, v, {0, 0}, 4).kind, HandleHit::None);
}

//! A picture with something in it: stripes of several colours.
QImage stripes()
{
  // Varied colours make the check sharper: an overlay that wrote fixed colours could pass
  // unnoticed where the ground already had them.
  QImage image(200, 120, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, ((x + y) * 5) & 0xff));
  return image;
}

TEST(FocusHandlesTest, XorOverlayDrawnTwiceGivesBackEveryPixel)
{
  const TQELMapObjectMem a = Box(10, 10, 60, 50);
  const TQELMapObjectMem b = Bezier({{70, 20}, {90, 10}, {110, 30}, {130, 20}, {150, 60}, {170, 90}, {190, 100}});
  const std::vector<TQELMapObjectMem> both = {a, b};
  MapView v;
  v.setClientSize(200, 120);
  // Rotation mode is left out because its circles and centre mark copy their colour, and a second
  // pass would not undo them.
  for (Integer mode : {kHandleModeSize, kHandleModeVertex}) {
    for (const TQELMapObjectMem* current : {&a, &b}) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " kind " << int(current->Tag));
      for (bool several : {false, true}) {
        QImage image = stripes();
        // A deep copy, so painting into image cannot change the reference.
        const QImage before = image.copy();
        {
          TCanvas canvas(std::make_unique<QtRasterEngine>(&image));
          FocusScene s{*current, v};
          if (several)
            s.selection = both;
          s.selectedObject = true;
          s.handleMode = mode;
          PaintFocus(canvas, s);
          canvas.Flush();
          // Guards against an overlay that draws nothing, which would pass the comparison below.
          EXPECT_NE(image, before) << "the overlay shows";
          // The scene must be unchanged: XOR with the same value restores a pixel only when the
          // second pass covers exactly the pixels of the first.
          PaintFocus(canvas, s);
          canvas.Flush();
        }
        EXPECT_EQ(image, before);
      }
    }
  }
}

}  // namespace
}  // namespace korvane
