// Tests of the instruments through real mouse events: drawing each kind, the pick drags with
// their threshold, axis lock and cell snapping, the handle mode cycle, the lens bounds, the
// map drag inside the extent, the text and note dialogs, snapping, and one undo step per
// gesture. The map shows map units as pixels (scale 100, origin 0, 0) unless a test says.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>

#include <vector>

#include "control/korvane.h"
#include "design/ui/mapzamet.h"
#include "design/ui/vvodtext.h"
#include "edit/instruments/navigation.h"
#include "edit/instruments/pick.h"
#include "model/maplist.h"
#include "platform/dialogs.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using testing::Box;
using testing::GestureDriver;
using testing::MapBuilder;

// Reads the outline in vertex order so that a test can compare the whole of it with one brace
// list. The comparison is exact, so turned outlines, whose coordinates are no longer whole
// numbers, are checked vertex by vertex with EXPECT_NEAR instead. An object without vertices gives
// an empty vector.
std::vector<TQelMapPoint> verticesOf(const TQELMapObjectMem& o)
{
  std::vector<TQelMapPoint> v;
  for (Integer i = 0; i < o.vertexCount(); ++i)
    v.push_back({o.vertex(i).X, o.vertex(i).Y});
  return v;
}

// Fixture for an empty map, or, with withBuilding, for one that already holds two objects. Every
// test gets a new map, so list positions and undo counts start from the same values each time.
class InstrumentsTest : public ::testing::Test {
 protected:
  explicit InstrumentsTest(bool withBuilding = false)
  {
    map.SetBounds(0, 0, 400, 300);
    map.Options().SetmpNoScroll(true);  // presses near the edge draw instead of scrolling
    if (withBuilding) {
      MapBuilder m;
      // The building becomes object 0, with its vertices running (100, 100), (140, 100), (140,
      // 140), (100, 140). The marks become object 1, so the first object a test draws on this map
      // is object 2.
      m.Add(Box(100, 100, 140, 140).Centre(120, 120));
      // The extent (0, 0) to (1000, 1000), under the building: marks are hit by their box.
      m.Add(testing::Marks({{0, 0}, {1000, 1000}}).Plane(-5));
      m.LoadInto(map);
    }
    // SetScale zooms about the centre and so moves the origin, which is why the origin is set
    // after it and not before.
    map.SetScale(100);
    map.SetXWind(0);
    map.SetYWind(0);
  }

  // The position is not checked here, so tests that draw assert the object count before they read
  // the object.
  [[nodiscard]] TQELMapObjectMem object(Integer i) const { return map.Objects().Get(i); }

  // map must stay declared before mouse: members are initialised in declaration order, and the
  // driver is built from the map.
  TKorvane map;
  GestureDriver mouse{map};
};

using P = std::vector<TQelMapPoint>;

// ---- drawing --------------------------------------------------------------------------------

TEST_F(InstrumentsTest, PolygonEndedWithTwoVerticesBecomesALine)
{
  map.SetInstrument(iPolygon);
  mouse.click({10, 10});
  // The three moves only shift the second vertex along with the pointer. None of them adds a
  // vertex, so the right press at the same point ends the drawing with two.
  mouse.moveTo({50, 20}, 3);
  mouse.rightClick({50, 20});
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(object(0).Tag, okLine);
  EXPECT_EQ(verticesOf(object(0)), (P{{10, 10}, {50, 20}}));
  EXPECT_FALSE(map.Drawing());
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(map.Objects().Count(), 0);
}

TEST_F(InstrumentsTest, ThreeMorePressesGiveAFiveVertexPolygonEndingAtTheRightPress)
{
  map.SetInstrument(iPolygon);
  mouse.click({10, 10});
  // Each pass carries the loose last vertex to p and fixes it with a left press, which starts the
  // next one. With the first click and the right press that makes 1 + 3 + 1 = 5 vertices.
  for (TQelMapPoint p : P{{50, 10}, {50, 50}, {10, 50}}) {
    mouse.moveTo(p, 2);
    mouse.click(p);
  }
  mouse.moveTo({20, 30}, 2);
  mouse.rightClick({20, 30});
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(object(0).Tag, okPolygon);
  EXPECT_EQ(verticesOf(object(0)), (P{{10, 10}, {50, 10}, {50, 50}, {10, 50}, {20, 30}}));
  EXPECT_EQ(map.UndoCount(), 1);  // the whole polygon is one step
  map.Undo();
  EXPECT_EQ(map.Objects().Count(), 0);
}

TEST_F(InstrumentsTest, LineInstrumentDrawsALine)
{
  map.SetInstrument(iLine);
  mouse.click({10, 10});
  mouse.moveTo({60, 10});
  mouse.click({60, 10});
  mouse.moveTo({60, 40});
  mouse.rightClick({60, 40});
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(object(0).Tag, okLine);
  EXPECT_EQ(verticesOf(object(0)), (P{{10, 10}, {60, 10}, {60, 40}}));
}

TEST_F(InstrumentsTest, RectangleAndEllipseTakeTheirFourCornersFromTwoPresses)
{
  // Both instruments store four corner vertices; only the tag tells the results apart, as a
  // rectangle is kept as an ordinary polygon.
  const struct {
    TInstrument instrument;
    Byte tag;
  } cases[] = {{iRectangle, okPolygon}, {iEllipse, okEllipse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.instrument));
    // Both cases share one map, so the objects and the undo steps of the first are dropped;
    // otherwise the counts of 1 below would fail in the second. The view is set again for the same
    // reason as the map: points must equal pixels.
    map.MapClear();
    map.ClearUndo();
    map.SetScale(100);
    map.SetXWind(0);
    map.SetYWind(0);
    map.SetInstrument(c.instrument);
    mouse.click({10, 10});
    EXPECT_TRUE(map.Drawing());
    mouse.moveTo({30, 50}, 4);
    mouse.click({30, 50});
    EXPECT_FALSE(map.Drawing());
    ASSERT_EQ(map.Objects().Count(), 1);
    EXPECT_EQ(object(0).Tag, c.tag);
    // The order is the first press, the corner level with it, the opposite press, then the corner
    // below the first: (10, 10), (30, 10), (30, 50), (10, 50).
    EXPECT_EQ(verticesOf(object(0)), (P{{10, 10}, {30, 10}, {30, 50}, {10, 50}}));
    EXPECT_EQ(map.UndoCount(), 1);
  }
}

TEST_F(InstrumentsTest, BezierStartsWithFourVerticesAndEachLeftPressAddsThree)
{
  // A curve has one start node and three vertices for each segment: 1 + 3 = 4 after the first
  // click, then 7 and 10. The right press ends the drawing without adding a segment, so the count
  // stays 10.
  map.SetInstrument(iBezier);
  mouse.click({10, 10});
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(object(0).vertexCount(), 4);
  mouse.moveTo({40, 20});
  // The first control point stays at the click; the second and the end node follow.
  EXPECT_EQ(verticesOf(object(0)), (P{{10, 10}, {10, 10}, {40, 20}, {40, 20}}));
  mouse.click({40, 20});
  EXPECT_EQ(object(0).vertexCount(), 7);
  mouse.moveTo({70, 50});
  mouse.click({70, 50});
  EXPECT_EQ(object(0).vertexCount(), 10);
  mouse.rightClick({70, 50});
  EXPECT_FALSE(map.Drawing());
  EXPECT_EQ(object(0).vertexCount(), 10);
  EXPECT_EQ(object(0).Tag, okBezier);
  EXPECT_EQ(map.UndoCount(), 1);
}

TEST_F(InstrumentsTest, WithoutEditingTheDrawingInstrumentsDoNothing)
{
  map.Options().SetmpEdit(false);
  // No scripted answer is prepared for the dialogs of iText and iZametka, so their presses have to
  // be turned away before a dialog opens.
  for (TInstrument i : {iPolygon, iLine, iRectangle, iEllipse, iBezier, iText, iZametka}) {
    map.SetInstrument(i);
    mouse.click({10, 10});
    mouse.moveTo({40, 40});
    mouse.rightClick({40, 40});
  }
  EXPECT_EQ(map.Objects().Count(), 0);
  EXPECT_EQ(map.UndoCount(), 0);
}

TEST_F(InstrumentsTest, NoneAndPixelAndBitmapIgnoreTheMouse)
{
  for (TInstrument i : {iNone, iPixel, iBitmap}) {
    map.SetInstrument(i);
    mouse.click({10, 10});
    mouse.moveTo({40, 40});
  }
  EXPECT_EQ(map.Objects().Count(), 0);
}

TEST_F(InstrumentsTest, UndoInTheMiddleOfADrawingLeavesTheNextObjectAlone)
{
  map.SetInstrument(iPolygon);
  mouse.click({10, 10});
  mouse.moveTo({50, 10});
  map.Undo();  // the polygon being drawn goes
  ASSERT_EQ(map.Objects().Count(), 0);
  // Another object takes the drawn one's position.
  map.AppendObject();
  map.DetailInsCoo(0, 200, 200);
  map.DetailInsCoo(1, 220, 200);
  map.PostObject();
  // Guards against a drawing that goes on by list position: the new object also sits at 0, and an
  // instrument still holding that position would pull one of its vertices to (80, 80).
  const auto before = verticesOf(object(0));
  mouse.moveTo({80, 80});
  mouse.click({80, 80});
  EXPECT_EQ(verticesOf(object(0)), before);
  // The click started a new polygon instead.
  EXPECT_EQ(map.Objects().Count(), 2);
}

// ---- text and notes through their dialogs ---------------------------------------------------

TEST_F(InstrumentsTest, TextPressStoresTheLabelAtTheFirstTypedCharacterAsOneStep)
{
  // The scripted answers are declared before the scope that installs them, so they are destroyed
  // after it and stay valid while it is in force.
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  // The answer runs in the middle of the mouse click below, while the dialog is open, so it can
  // look at the map as it stands at that moment. Its return value is the dialog's result.
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(map.Objects().Count(), 0);  // an empty label is not stored
    map.QelTextForm().Edit1->setText(QStringLiteral(u"Сквер"));
    return mrOk;
  });
  map.SetInstrument(iText);
  mouse.click({30, 40});
  EXPECT_EQ(ui.modalCount(), 1);
  EXPECT_FALSE(map.MousePressed());
  ASSERT_EQ(map.Objects().Count(), 1);
  TQELMapText text;
  map.DetailGetText(object(0), text);
  // The literal is UTF-8 in the source and has to go through FromUtf8 before it can equal the
  // stored text. Plain ASCII labels, as in the later label test, are compared directly.
  EXPECT_EQ(text.Text, FromUtf8("Сквер"));
  EXPECT_EQ(text.X, 30);
  EXPECT_EQ(text.Y, 40);
  EXPECT_EQ(text.Size, 10);
  EXPECT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(map.Objects().Count(), 0);
}

TEST_F(InstrumentsTest, NotePressStoresANoteWithTheFirstBuiltInIconAndOpensTheDialog)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  // Unlike a label, a note is already in the list while its dialog is open, so the text is entered
  // into an existing object.
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(map.Objects().Count(), 1);  // stored before the dialog
    map.QelZametForm().Memo1->setPlainText(QStringLiteral(u"Почта"));
    map.QelZametForm().Button1Click();
    return mrOk;
  });
  map.SetInstrument(iZametka);
  mouse.click({30, 40});
  EXPECT_EQ(ui.modalCount(), 1);
  ASSERT_EQ(map.Objects().Count(), 1);
  TQELMapZametka note;
  map.DetailGetZametka(object(0), note);
  EXPECT_EQ(note.X, 30);
  EXPECT_EQ(note.Text, FromUtf8("Почта"));
  EXPECT_FALSE(note.NameLib.empty());
  EXPECT_FALSE(note.NamePic.empty());
  // Mode 1 is the one mode a note has, as the handle mode tests below show.
  EXPECT_EQ(map.HandleMode(), 1);
  // Storing the note and then filling in its text count together as one step, so a single undo
  // removes the note altogether.
  EXPECT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(map.Objects().Count(), 0);
}

TEST_F(InstrumentsTest, TextPressOnALabelEditsItInsteadOfMakingAnother)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  ui.answerModal([&](QDialog&) {
    map.QelTextForm().Edit1->setText(QStringLiteral("Park"));
    return mrOk;
  });
  map.SetInstrument(iText);
  mouse.click({100, 100});
  ASSERT_EQ(map.Objects().Count(), 1);
  // The box of the stored label gives the point for the second press. Its middle hits the label
  // whatever size the text came out at.
  const TQELMapObjectMem label = object(0);
  // The first answer was used up by the first press, so the second dialog needs one of its own;
  // modalCount then reaches 2.
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(map.QelTextForm().Edit1->text(), QStringLiteral("Park"));
    map.QelTextForm().Edit1->setText(QStringLiteral("Parks"));
    return mrOk;
  });
  mouse.click({(label.X + label.X2) / 2, (label.Y + label.Y2) / 2});
  EXPECT_EQ(ui.modalCount(), 2);
  ASSERT_EQ(map.Objects().Count(), 1);
  TQELMapText text;
  map.DetailGetText(object(0), text);
  EXPECT_EQ(text.Text, "Parks");
}

// ---- pick: drags, threshold, axis lock, cell snapping, mode cycle ---------------------------

class PickTest : public InstrumentsTest {
 protected:
  // The instrument is chosen after the base constructor has loaded the building and set the view.
  PickTest() : InstrumentsTest(true) { map.SetInstrument(iPick); }
};

TEST_F(PickTest, ObjectDragIsOneUndoStepHoweverManyMoves)
{
  int drags = 0, ends = 0;
  map.OnDragObject = [&](QObject*, double) { ++drags; };
  map.OnEndDragObject = [&](QObject*) { ++ends; };
  // The shift is (30, 50), so vertex 0 goes from (100, 100) to (130, 150). Each of the six steps
  // is 5 by about 8.3 pixels; the first already passes the three-pixel threshold, so all six
  // report a drag.
  mouse.drag({120, 120}, {150, 170}, 6);
  EXPECT_EQ(verticesOf(object(0)), (P{{130, 150}, {170, 150}, {170, 190}, {130, 190}}));
  EXPECT_EQ(drags, 6);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {140, 100}, {140, 140}, {100, 140}}));
}

TEST_F(PickTest, AnObjectMovesOnlyAfterThePointerLeavesThreePixels)
{
  // Three pixels on both axes still leave the object in place, while four on a single axis are
  // enough. Once past the threshold the object moves by the full distance: (124, 120) gives 4, not
  // 1.
  const struct {
    TQelMapPoint to;
    TQelMapPoint shift;
  } cases[] = {
      {{123, 123}, {0, 0}}, {{117, 117}, {0, 0}}, {{124, 120}, {4, 0}}, {{120, 116}, {0, -4}}, {{124, 124}, {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<float>{c.to.X, c.to.Y}));
    mouse.press({120, 120});
    mouse.moveTo(c.to);
    mouse.release(c.to);
    const TQELMapObjectMem o = object(0);
    EXPECT_EQ(o.vertex(0).X, 100 + c.shift.X);
    EXPECT_EQ(o.vertex(0).Y, 100 + c.shift.Y);
    // A press that never leaves the threshold must not record a step, or undo would appear to do
    // nothing.
    EXPECT_EQ(map.UndoCount(), c.shift.X != 0 || c.shift.Y != 0 ? 1 : 0);
    // Puts the building back at (100, 100) with no steps left, which the expected values of the
    // next case start from.
    if (map.CanUndo())
      map.Undo();
  }
}

TEST_F(PickTest, ShiftLocksTheDragToTheAxisOfItsFirstStep)
{
  // The first step is more vertical: every later step moves only vertically.
  mouse.press({120, 120}, Qt::LeftButton, Qt::ShiftModifier);
  // This step is (2, 10) from the press, so the drag becomes vertical. The later x values 160 and
  // 90 are dropped, and the last y, 155, is 35 below the press: 100 + 35 = 135.
  mouse.moveTo({122, 130}, 1, Qt::ShiftModifier);
  mouse.moveTo({160, 150}, 1, Qt::ShiftModifier);
  mouse.moveTo({90, 155}, 1, Qt::ShiftModifier);
  mouse.release({90, 155}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(object(0).vertex(0).X, 100);
  EXPECT_EQ(object(0).vertex(0).Y, 135);
  // A horizontal first step keeps y for the whole drag.
  mouse.press({120, 140}, Qt::LeftButton, Qt::ShiftModifier);
  // The first step is (10, 2), so y stays at 135 even when the pointer goes down to 180. The last
  // x, 140, is 20 right of the press, giving 100 + 20 = 120.
  mouse.moveTo({130, 142}, 1, Qt::ShiftModifier);
  mouse.moveTo({140, 180}, 1, Qt::ShiftModifier);
  mouse.release({140, 180}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(object(0).vertex(0).X, 120);
  EXPECT_EQ(object(0).vertex(0).Y, 135);
  // Released Shift: both axes again.
  mouse.press({130, 150});
  mouse.moveTo({140, 160});
  mouse.release({140, 160});
  EXPECT_EQ(object(0).vertex(0).X, 130);
  EXPECT_EQ(object(0).vertex(0).Y, 145);
  EXPECT_EQ(map.UndoCount(), 3);
}

TEST_F(PickTest, MoveCellSnapsObjectAndVertexDragsToThreePixels)
{
  map.Options().SetMoveCell(true);
  // The pointer's pixels are reduced to multiples of three before the shift is taken: 129 - 120 =
  // 9 and 123 - 120 = 3, so vertex 0 lands on (109, 103).
  mouse.drag({120, 120}, {131, 125}, 1);
  // 131 and 125 pixels reduce to 129 and 123.
  EXPECT_EQ(object(0).vertex(0).X, 109);
  EXPECT_EQ(object(0).vertex(0).Y, 103);
  map.Undo();
  // Vertex mode: a second click on the selected object; then drag vertex 0.
  mouse.click({120, 120});
  mouse.click({120, 120});
  ASSERT_EQ(map.HandleMode(), 1);
  // A vertex goes to the reduced pointer position itself: 113 becomes 111 and 107 becomes 105. The
  // neighbouring vertex 1 keeps its x of 140.
  mouse.drag({100, 100}, {113, 107}, 1);
  EXPECT_EQ(object(0).vertex(0).X, 111);
  EXPECT_EQ(object(0).vertex(0).Y, 105);
  EXPECT_EQ(object(0).vertex(1).X, 140);
  map.Options().SetMoveCell(false);
  // This drag is only two pixels on each axis and still moves the vertex, so the three-pixel
  // threshold of object drags does not hold for vertex drags.
  mouse.drag({111, 105}, {113, 107}, 1);
  EXPECT_EQ(object(0).vertex(0).X, 113);
  EXPECT_EQ(object(0).vertex(0).Y, 107);
}

TEST_F(PickTest, ClicksOnAPolygonCycleItsHandleModes)
{
  // The first click only selects the polygon and leaves it in mode 0; each further click on it
  // moves one mode on, and after 2 comes 0 again.
  std::vector<Integer> modes;
  for (int i = 0; i < 4; ++i) {
    mouse.click({130, 112});  // away from the handles of every mode
    modes.push_back(map.HandleMode());
  }
  EXPECT_EQ(modes, (std::vector<Integer>{0, 1, 2, 0}));
  EXPECT_TRUE(map.SelectedObject());
  EXPECT_EQ(map.SelectedObjects(), (std::vector<Integer>{0}));
  // A point far from both objects: the click drops the selection and puts the mode back to 0, so
  // the next object starts its cycle afresh.
  mouse.click({2000, 2000});
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_EQ(map.HandleMode(), 0);
}

TEST_F(PickTest, HandlesResizeRotateAndMoveTheCentreEachAsOneStep)
{
  mouse.click({120, 120});  // mode 0: size handles
  // Only X2 and Y2 follow the handle; the opposite corner (100, 100) stays fixed, and the box
  // stretches from 40 by 40 to 60 by 70.
  mouse.drag({140, 140}, {160, 170}, 3);  // handle 4, the corner (X2, Y2)
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {160, 100}, {160, 170}, {100, 170}}));
  EXPECT_EQ(map.UndoCount(), 1);
  // A second handle drag right after it is a step of its own.
  mouse.drag({160, 170}, {150, 150}, 2);
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {150, 100}, {150, 150}, {100, 150}}));
  EXPECT_EQ(map.UndoCount(), 2);
  // Undone one at a time: x = 160 after the first undo shows that the second drag was recorded
  // apart from the first. The second undo restores the original square, which the turn below
  // needs.
  map.Undo();
  EXPECT_EQ(object(0).vertex(2).X, 160);
  map.Undo();

  mouse.click({130, 112});
  mouse.click({130, 112});
  mouse.click({130, 112});
  ASSERT_EQ(map.HandleMode(), 2);
  // A corner turns the box about its centre: a quarter turn maps it onto itself.
  mouse.drag({100, 100}, {140, 100}, 4);
  const TQELMapObjectMem turned = object(0);
  EXPECT_NEAR(turned.vertex(0).X, 140, 0.01);
  EXPECT_NEAR(turned.vertex(0).Y, 100, 0.01);
  EXPECT_EQ(map.UndoCount(), 1);
  // The centre handle moves the centre alone.
  mouse.drag({120, 120}, {130, 125}, 2);
  EXPECT_EQ(object(0).CentreX, 130);
  EXPECT_EQ(object(0).CentreY, 125);
  EXPECT_NEAR(object(0).vertex(0).X, 140, 0.01);
  EXPECT_EQ(map.UndoCount(), 2);
}

TEST_F(PickTest, ShiftLocksAVertexDragToTheAxisOfItsFirstStep)
{
  mouse.click({120, 120});
  mouse.click({120, 120});
  ASSERT_EQ(map.HandleMode(), 1);
  mouse.press({140, 140}, Qt::LeftButton, Qt::ShiftModifier);
  // The step is (10, 2) from the press on vertex 2, so the later y of 170 is ignored and only x
  // follows, to 155.
  mouse.moveTo({150, 142}, 1, Qt::ShiftModifier);  // more horizontal: y stays
  mouse.moveTo({155, 170}, 1, Qt::ShiftModifier);
  mouse.release({155, 170}, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(object(0).vertex(2).X, 155);
  EXPECT_EQ(object(0).vertex(2).Y, 140);
  EXPECT_EQ(map.UndoCount(), 1);
}

TEST(PickModeCycleTest, TextsAlternateOneAndTwoAndNotesStayInOne)
{
  TKorvane map;
  map.SetBounds(0, 0, 400, 300);
  map.Options().SetmpNoScroll(true);  // presses near the edge draw instead of scrolling
  MapBuilder m;
  m.Add(testing::Text(50, 100, 0, "Сквер", 20));
  m.Add(testing::Note(250, 100));
  m.LoadInto(map);
  map.SetScale(100);
  map.SetXWind(0);
  map.SetYWind(0);
  map.SetInstrument(iPick);
  GestureDriver mouse(map);
  const TQELMapObjectMem text = map.Objects().Get(0);
  const TQelMapPoint onText{(text.X + text.X2) / 2 + 3, (text.Y + text.Y2) / 2 + 2};
  // Here the first click already gives 1, where a polygon starts at 0. Texts and notes never show
  // mode 0.
  const struct {
    TQelMapPoint at;
    std::vector<Integer> modes;
  } cases[] = {{onText, {1, 2, 1, 2}}, {{251, 101}, {1, 1, 1, 1}}};
  for (const auto& c : cases) {
    std::vector<Integer> got;
    for (std::size_t i = 0; i < c.modes.size(); ++i) {
      mouse.click(c.at);
      got.push_back(map.HandleMode());
    }
    EXPECT_EQ(got, c.modes);
    EXPECT_TRUE(map.SelectedObject());
  }
}

// Checks the mode rule by itself, feeding each result back in as the next start. Polygons and
// lines go through all three modes, texts leave 0 and do not come back to it, notes stay in 1, and
// groups and ellipses skip 1.
TEST(HandleModeTest, KindsCycleTheirOwnWay)
{
  const struct {
    Byte tag;
    std::vector<Integer> modes;  // from 0, one click each
  } cases[] = {
      {okPolygon, {1, 2, 0, 1}}, {okLine, {1, 2, 0, 1}}, {okText, {1, 2, 1, 2}},
      {okZametka, {1, 1, 1, 1}}, {okGroup, {2, 0, 2, 0}}, {okEllipse, {2, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    Integer mode = 0;
    std::vector<Integer> got;
    for (std::size_t i = 0; i < c.modes.size(); ++i)
      got.push_back(mode = NextHandleMode(c.tag, mode));
    EXPECT_EQ(got, c.modes) << int(c.tag);
  }
}

TEST_F(PickTest, ALockedObjectIsSelectedButNotDraggedUnderMpLocked)
{
  // The lock is set through the edit buffer without arming undo, so it records no step of its own
  // and the count of 0 at the end speaks for the refused drag alone.
  map.EditObject(0);
  map.TekObject().Lock = true;
  map.PostObject();
  map.Options().SetmpLocked(true);
  mouse.drag({120, 120}, {160, 160}, 3);
  EXPECT_TRUE(map.SelectedObject());
  EXPECT_EQ(object(0).vertex(0).X, 100);
  EXPECT_EQ(map.UndoCount(), 0);
}

// ---- lens, map drag, middle button ----------------------------------------------------------

TEST(LensArithmeticTest, StepsStayWithinOneAndTenThousand)
{
  // Without doubling the step is added or subtracted, with it the scale is doubled or halved and
  // the step is ignored. Results are held to the bounds: 9990 + 50 = 10040 gives 10000, 6000 * 2 =
  // 12000 gives 10000, 40 - 50 = -10 gives 1, and half of 1 also gives 1.
  EXPECT_EQ(LensZoomIn(9990, 50, false), 10000);
  EXPECT_EQ(LensZoomIn(9950, 50, false), 10000);
  EXPECT_EQ(LensZoomIn(100, 50, false), 150);
  EXPECT_EQ(LensZoomIn(100, 50, true), 200);
  EXPECT_EQ(LensZoomIn(6000, 50, true), 10000);
  EXPECT_EQ(LensZoomOut(40, 50, false), 1);
  EXPECT_EQ(LensZoomOut(50, 50, false), 1);
  EXPECT_EQ(LensZoomOut(100, 50, false), 50);
  EXPECT_EQ(LensZoomOut(100, 50, true), 50);
  EXPECT_EQ(LensZoomOut(1, 50, true), 1);
}

TEST_F(InstrumentsTest, LensClickZoomsInToTenThousandAndRightPressOutToOne)
{
  map.SetInstrument(iLinza);
  EXPECT_EQ(map.Cursor(), TCursor(1008));
  map.Options().SetStepLinza(50);
  map.ViewXY(50, 50, 9990);
  // A press and release at one point is a zoom step, not a rectangle, and the lens must be
  // inactive again after it.
  mouse.click({50, 50});
  EXPECT_FALSE(map.LensActive());
  EXPECT_EQ(map.Scale(), 10000);
  map.ViewXY(50, 50, 40);
  mouse.rightClick({50, 50});
  EXPECT_EQ(map.Scale(), 1);
  map.ViewXY(50, 50, 100);
  // From 100 the step of 50 would give 150; doubling gives 200, and the right press halves that
  // back to 100.
  map.Options().SetmpLinzaDouble(true);
  mouse.click({50, 50});
  EXPECT_EQ(map.Scale(), 200);
  mouse.rightClick({50, 50});
  EXPECT_EQ(map.Scale(), 100);
}

TEST_F(InstrumentsTest, LensRectangleFitsTheView)
{
  map.SetInstrument(iLinza);
  // The rectangle from (100, 100) to (150, 130) is much smaller than the 400 by 300 window, so
  // fitting it has to raise the scale. Its middle is (125, 115).
  mouse.press({100, 100});
  EXPECT_TRUE(map.LensActive());
  mouse.moveTo({150, 130}, 3);
  mouse.release({150, 130});
  EXPECT_FALSE(map.LensActive());
  EXPECT_GT(map.Scale(), 100);
  // The rectangle's centre is in the middle of the window.
  const TQelMapPoint c = map.CenterEkran();
  EXPECT_NEAR(c.X, 125, 2);
  EXPECT_NEAR(c.Y, 115, 2);
}

TEST_F(PickTest, MapDragMovesTheViewButNeverItsCentreOutOfTheExtent)
{
  map.SetInstrument(iDragMap);
  // The extent of 1000 by 1000 comes from the fixture's marks; the view starts at its middle.
  map.ViewXY(500, 500, 100);
  mouse.press({500, 500});
  EXPECT_TRUE(map.MapDragging());
  // The pointer goes 100 left and 50 up, so the centre moves from (500, 500) to (600, 550).
  mouse.moveTo({400, 450});  // the map follows: the centre goes the other way
  TQelMapPoint c = map.CenterEkran();
  EXPECT_NEAR(c.X, 600, 1);
  EXPECT_NEAR(c.Y, 550, 1);
  // The move is refused as a whole: the centre stays at its last accepted place and is not pulled
  // to the edge at 1000.
  mouse.moveTo({-5000, 450});  // would put the centre far right of the extent
  c = map.CenterEkran();
  EXPECT_NEAR(c.X, 600, 1);
  EXPECT_NEAR(c.Y, 550, 1);
  mouse.release({-5000, 450});
  EXPECT_FALSE(map.MapDragging());
  EXPECT_EQ(map.Objects().Count(), 2);
  EXPECT_EQ(map.UndoCount(), 0);
}

TEST(MiddleScrollTest, DirectionDistanceAndCursorTowardThePointer)
{
  // Directions 0 to 3 are left, up, right and down; 4 to 7 are up-left, up-right, down-right and
  // down-left, and -1 means the pointer has not left the start. The distance is the straight line:
  // (97, 96) is 3 and 4 away, which gives 5.
  const struct {
    TPoint to;
    Integer direction, distance;
  } cases[] = {
      {{100, 100}, -1, 0}, {{90, 100}, 0, 10}, {{100, 93}, 1, 7},  {{112, 100}, 2, 12},
      {{100, 105}, 3, 5},  {{97, 96}, 4, 5},   {{103, 96}, 5, 5},  {{103, 104}, 6, 5}, {{97, 104}, 7, 5},
  };
  for (const auto& c : cases) {
    const MiddleScrollStep s = MiddleScrollToward({100, 100}, c.to);
    EXPECT_EQ(s.direction, c.direction) << c.to.X << "," << c.to.Y;
    EXPECT_EQ(s.distance, c.distance) << c.to.X << "," << c.to.Y;
    if (c.direction >= 0) {
      // The cursors follow the directions in order, from 1011 for left to 1018 for down-left.
      EXPECT_EQ(s.cursor, TCursor(1011 + c.direction));
    }
  }
}

TEST_F(InstrumentsTest, HostMouseEventsComeFirstOnDownAndMoveAndLastOnUp)
{
  std::vector<std::string> log;
  map.SetInstrument(iPolygon);
  map.OnMouseDown = [&](QObject*, TMouseButton, TShiftState, Integer, Integer) {
    log.push_back("down " + std::to_string(map.Objects().Count()));
  };
  map.OnMouseMove = [&](QObject*, TShiftState, Integer, Integer) {
    // Logs where vertex 1 is while the handler runs. The value 10 shows that the instrument has
    // not yet handled the move to 30; -1 would mean that there is no object.
    log.push_back("move " + std::to_string(int(map.Objects().Count() ? object(0).vertex(1).X : -1)));
  };
  map.OnMouseUp = [&](QObject*, TMouseButton, TShiftState, Integer, Integer) {
    log.push_back("up " + std::to_string(int(map.MousePressed())));
  };
  mouse.click({10, 10});
  mouse.moveTo({30, 10});
  // "down 0" means the polygon did not exist yet when the host was told of the press, and "up 0"
  // that the pressed flag was already cleared when it was told of the release.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0", "up 0", "move 10"}));
  EXPECT_EQ(object(0).vertex(1).X, 30);
}

TEST_F(InstrumentsTest, LeavingMeasureOrRegionEmptiesTheirPoints)
{
  map.SetInstrument(iMeasure);
  mouse.click({10, 10});
  mouse.moveTo({40, 10});
  mouse.click({40, 10});
  // The last point is the loose one that follows the pointer, so it equals the point just fixed by
  // the second click.
  EXPECT_EQ(map.MeasurePoints(), (P{{10, 10}, {40, 10}, {40, 10}}));
  map.SetInstrument(iRegion);
  EXPECT_TRUE(map.MeasurePoints().empty());
  mouse.click({10, 10});
  // A region starts with three points from its first click.
  EXPECT_EQ(map.RegionPoints().size(), 3u);
  map.SetInstrument(iPick);
  EXPECT_TRUE(map.RegionPoints().empty());
}

TEST_F(InstrumentsTest, RegionRectangleFollowsThePointerAndEndsOnRelease)
{
  map.SetInstrument(iRegionRect);
  mouse.press({10, 10});
  mouse.moveTo({40, 30});
  EXPECT_EQ(map.RegionPoints(), (P{{10, 10}, {40, 10}, {40, 30}, {10, 30}}));
  mouse.release({40, 30});
  EXPECT_TRUE(map.RegionPoints().empty());
}

// ---- snapping -------------------------------------------------------------------------------

TEST_F(PickTest, SnappingDrawsToNearVerticesAndEdgesOnlyWhenOn)
{
  // Two units from the vertex (100, 100) on each axis would be near enough to snap, so the
  // unchanged x shows that snapping is off.
  map.SetInstrument(iPolygon);
  mouse.click({103, 102});  // off: exactly where pressed
  mouse.rightClick({103, 102});
  EXPECT_EQ(object(2).vertex(0).X, 103);
  // Removes the trial polygon so that the line drawn next is object 2 again.
  map.Undo();

  map.SetSnapToObjects(true);
  map.SetInstrument(iLine);
  // The marker appears while only hovering, before any press, and shows the point a click would
  // take.
  mouse.moveTo({102, 97});
  TQelMapPoint marker;
  ASSERT_TRUE(map.SnapMarker(marker));
  EXPECT_EQ(marker, (TQelMapPoint{100, 100}));
  mouse.click({102, 97});                 // vertex (100, 100)
  // Both vertices of the lower edge are 20 away in x, so the point goes straight up onto the edge,
  // to (120, 140).
  mouse.moveTo({120, 143});                // edge y = 140
  mouse.click({120, 143});
  mouse.moveTo({300, 300});                // nothing near: as it is
  mouse.rightClick({300, 300});
  EXPECT_EQ(verticesOf(object(2)), (P{{100, 100}, {120, 140}, {300, 300}}));
  EXPECT_FALSE(map.SnapMarker(marker));

  map.SetInstrument(iPick);  // vertex drags snap too, never to their own object
  mouse.click({120, 120});
  mouse.click({120, 120});
  ASSERT_EQ(map.HandleMode(), 1);
  // The end of the line drawn above, (300, 300), is 2 and 3 units from the release point and draws
  // the vertex to it.
  mouse.drag({140, 140}, {298, 303}, 2);
  EXPECT_EQ(object(0).vertex(2).X, 300);
  EXPECT_EQ(object(0).vertex(2).Y, 300);
}

}  // namespace
}  // namespace korvane
