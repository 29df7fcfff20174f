// Tests of undo and redo through the map control: every operation reverted and re-applied
// to the exact saved bytes, the bounded stack, the armed flag, the events, clearing, and
// steps whose positions the list no longer has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit_support.h"
#include "platform/dialogs.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using namespace edittest;
using fixtures::EveryKindMap;

// Runs edits on a map control and checks that undo and redo bring back the right state. The
// fixture loads a map, and its helpers perform edits by the same sequence of control calls a user
// command would make. Those edits feed a parameterised test, which compares saved bytes around
// undo and redo, and single tests for stack limits, events, clearing and lost positions. The
// helpers share one rule: a step is recorded before the change that would destroy what it must
// bring back, and arming is limited so that one edit yields one step.
class UndoTest : public ::testing::Test {
 public:  // the operation table drives the fixture
  void SetUp() override
  {
    map.resize(400, 300);
    LoadContent(map, EveryKindMap());
    map.SetUseIndex(true);
  }
  //! One recorded drag of object i by (dx, dy).
  void drag(Integer i, Single dx, Single dy)
  {
    // AddObjectUndo records while the flag is armed and disarms it, so the flag is set again for
    // each drag. The step is taken before EditObject and MoveObject, while the list still holds
    // the unmoved object.
    map.SetUndoArmed(true);
    map.AddObjectUndo(i, uModify);
    map.EditObject(i);
    map.MoveObject(dx, dy);
    map.PostObject();
  }
  // No undo call appears here: with the flag armed, the control records the append by itself. The
  // corners (x, y), (x+10, y) and (x+10, y+10) make a triangle.
  void appendPolygon(Single x, Single y)
  {
    map.SetInstrument(iPolygon);
    map.SetUndoArmed(true);
    map.AppendObject();
    map.DetailInsCoo(0, x, y);
    map.DetailInsCoo(1, x + 10, y);
    map.DetailInsCoo(2, x + 10, y + 10);
    map.PostObject();
  }
  //! Groups the objects at the ascending positions as the grouping command does: the step,
  //! then the objects leave and one group of them is appended.
  void groupObjects(const std::vector<Integer>& positions)
  {
    map.SetUndoArmed(true);
    map.AddObjectUndo(positions, uGroup);
    // Collected before the deletions, while the given positions still point at the intended
    // objects.
    std::vector<TQELMapObjectMem> members;
    for (Integer p : positions)
      members.push_back(map.Objects()[p]);
    // Deleting from the highest position down leaves the lower ones valid: for {2, 4, 7} the order
    // is 7, 4, 2. Going upwards, the removal of 2 would shift the object at 4 to 3.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
      map.DeleteObject(*it, false);
    // The flag is already disarmed by the grouping step, so this append adds no second step.
    map.SetInstrument(iPick);
    map.AppendObject();
    TQELMapObjectMem& g = map.TekObject();
    // The group replaces the whole buffer, so the code already in it is read first and carried
    // over; otherwise the object would lose it.
    g = TQELMapObjectMem(Group(members).Kode(g.Kode));
    map.PostObject();
  }
  //! Ungroups the group at p as the ungrouping command does.
  void ungroup(Integer p)
  {
    // Held in a local because the appends below change the list while the members are still being
    // walked.
    const TQELMapObjectMem g = map.Objects()[p];
    const Integer count = map.GetCount();
    // The step names the group and the places its members will take. With nine objects and p = 8
    // that is 8, then 9, 10 and so on, one per member.
    std::vector<Integer> positions{p};
    for (Integer i = 0; i < g.Members->Count(); ++i)
      positions.push_back(count + i);
    // The members are appended before the flag is armed, so they record nothing. The step follows
    // once they are in the list and while the group is still there, and the group leaves last.
    for (const TQELMapObjectMem& m : *g.Members) {
      map.AppendObject();
      map.TekObject() = m;
      map.PostObject();
    }
    map.SetUndoArmed(true);
    map.AddObjectUndo(positions, uUnGroup);
    map.DeleteObject(p, true);
  }

  // Declaration order matters: members are destroyed in reverse, so the map goes first, while the
  // scripted dialogs are still installed, and useUi goes before the ui it refers to.
  ScriptedModalUi ui;
  ScopedModalUi useUi{ui};
  TKorvane map;
};

// One row of the table. The run function must leave exactly one undo step and must change the
// saved bytes, as the test asserts both before it undoes anything.
struct OperationCase {
  const char* name;
  std::function<void(UndoTest&)> run;
};

// The parameter is a position in operations(), looked up by both the test body and the name
// generator.
class UndoEveryOperation : public UndoTest, public ::testing::WithParamInterface<int> {};

const std::vector<OperationCase>& operations()
{
  static const std::vector<OperationCase> table{
      {"modify (drag)", [](UndoTest& t) { t.drag(0, 5, -3); }},
      {"modify (group drag)", [](UndoTest& t) { t.drag(8, -7, 11); }},
      {"delete",
       [](UndoTest& t) {
         t.map.SetUndoArmed(true);
         t.map.AddObjectUndo(3, uDelete);
         t.map.DeleteObject(3, true);
       }},
      {"append", [](UndoTest& t) { t.appendPolygon(500, 600); }},
      {"copy",
       [](UndoTest& t) {
         // CloneObject runs unarmed here and the step is added by hand afterwards, at the position
         // the copy received. AddUndo, unlike AddObjectUndo, records without the flag.
         t.map.EditObject(7);
         t.map.CloneObject();
         t.map.AddUndo(t.map.NomerEdit(), uCopy);
       }},
      {"clone", [](UndoTest& t) {
         // The armed counterpart of the copy case: CloneObject records its own step.
         t.map.EditObject(8);
         t.map.SetUndoArmed(true);
         t.map.CloneObject();
       }},
      {"group", [](UndoTest& t) { t.groupObjects({2, 4, 7}); }},
      {"group command", [](UndoTest& t) { t.map.GroupObjects({0, 3, 4, t.map.GetCount() - 1}); }},
      {"delete of several",
       [](UndoTest& t) {
         t.map.AddUndo(std::vector<Integer>{1, 5, 6}, uDelete);
         for (Integer p : {6, 5, 1})
           t.map.DeleteObject(p, true);
       }},
      {"ungroup", [](UndoTest& t) { t.ungroup(8); }},
      {"front",
       [](UndoTest& t) {
         // Front is the last position of the list and back is position 0; the step is recorded
         // before the object moves.
         t.map.AddUndo(2, uFront);
         Access::move(t.map, 2, t.map.GetCount() - 1);
       }},
      {"back",
       [](UndoTest& t) {
         t.map.AddUndo(4, uBack);
         Access::move(t.map, 4, 0);
       }},
      {"size", [](UndoTest& t) {
         // Neither arming nor a recording call is needed, since setting the height records its own
         // step.
         t.map.EditObject(5);
         t.map.SetTekObjectHeight(40);
       }},
  };
  return table;
}

TEST_P(UndoEveryOperation, UndoRestoresAndRedoReappliesTheExactBytes)
{
  const OperationCase& op = operations()[std::size_t(GetParam())];
  SCOPED_TRACE(op.name);
  const QByteArray before = SavedBytes(map);
  // Undo does not turn LastCode back, so the comparisons with the earlier bytes put this value in
  // its place.
  const Integer lastCode0 = Access::lastCode(map);
  op.run(*this);
  ASSERT_EQ(map.UndoCount(), 1);
  const QByteArray after = SavedBytes(map);
  ASSERT_NE(after, before);

  // Codes only move forward: apart from LastCode the map is as it was.
  map.Undo();
  EXPECT_EQ(map.UndoCount(), 0);
  EXPECT_TRUE(map.CanRedo());
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_EQ(map.GetCount(), map.Objects().Count());
  EXPECT_EQ(SavedBytesWithLastCode(map, lastCode0), before);
  EXPECT_EQ(IndexMismatch(map), "");

  map.Redo();
  EXPECT_EQ(map.UndoCount(), 1);
  EXPECT_FALSE(map.CanRedo());
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");

  // The second round shows that the step rebuilt by Redo can itself be undone and redone.
  map.Undo();
  EXPECT_EQ(SavedBytesWithLastCode(map, lastCode0), before);
  map.Redo();
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");
}

INSTANTIATE_TEST_SUITE_P(All, UndoEveryOperation, ::testing::Range(0, int(operations().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // "modify (drag)" becomes "modify__drag_". Names in the table must stay
                           // distinct after this replacement.
                           std::string n = operations()[std::size_t(info.param)].name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           return n;
                         });

TEST_F(UndoTest, TwentyFiveStepsKeepTheTwentyNewest)
{
  // Drag i moves by i + 1, so the final X tells which steps were kept: 10 + 325 = 335, less 6 +
  // ... + 25 = 310, gives 25.
  for (int i = 0; i < 25; ++i)
    drag(0, Single(i + 1), 0);
  ASSERT_EQ(map.UndoCount(), 20);
  // The oldest kept step is the sixth drag: undoing all twenty leaves the first five.
  while (map.CanUndo())
    map.Undo();
  EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).X, 10 + 1 + 2 + 3 + 4 + 5);
}

TEST_F(UndoTest, LoweringTheLevelsTakesEffectAtTheNextRecording)
{
  for (int i = 0; i < 20; ++i)
    drag(0, 1, 0);
  map.Options().SetUndoLevels(5);
  EXPECT_EQ(map.UndoCount(), 20);
  // This one recording trims the stack from 20 steps to 5, not by a single step.
  drag(0, 1, 0);
  EXPECT_EQ(map.UndoCount(), 5);
}

TEST_F(UndoTest, LevelsZeroEmptiesTheStackAndReportsIt)
{
  drag(0, 1, 0);
  drag(0, 1, 0);
  // Leaves one step on each stack, so both have something to lose. The handlers are attached
  // afterwards and miss the reports of this preparation.
  map.Undo();
  std::vector<bool> undoReports, redoReports;
  map.OnUndoAction = [&](bool a) { undoReports.push_back(a); };
  map.OnRedoAction = [&](bool a) { redoReports.push_back(a); };
  map.Options().SetUndoLevels(0);
  map.AddUndo(0, uModify);
  EXPECT_EQ(map.UndoCount(), 0);
  EXPECT_FALSE(map.CanRedo());
  EXPECT_EQ(undoReports, std::vector<bool>{false});
  EXPECT_EQ(redoReports, std::vector<bool>{false});
}

TEST_F(UndoTest, TheEventsReportBothStacks)
{
  std::vector<bool> undoReports, redoReports;
  map.OnUndoAction = [&](bool a) { undoReports.push_back(a); };
  map.OnRedoAction = [&](bool a) { redoReports.push_back(a); };
  map.AddUndo(0, uModify);  // recording alone reports nothing
  EXPECT_TRUE(undoReports.empty());
  drag(1, 1, 1);
  map.Undo();
  map.Undo();
  map.Undo();  // empty stack: nothing, not even the events
  map.Redo();
  drag(2, 1, 1);  // a new recording empties the redo stack
  map.ClearUndo();
  // In order: the drag, an undo with one step left, the undo that empties the stack, the redo, the
  // second drag and the clearing.
  EXPECT_EQ(undoReports, (std::vector<bool>{true, true, false, true, true, false}));
  // The first four entries match the first drag, two undos and the redo, which leaves one step to
  // redo. The last three all come from the second drag and ClearUndo.
  EXPECT_EQ(redoReports, (std::vector<bool>{false, true, true, true, false, false, false}));
}

TEST_F(UndoTest, AWholeGestureIsOneStep)
{
  map.SetUndoArmed(true);
  map.AddObjectUndo(0, uModify);
  EXPECT_FALSE(map.UndoArmed());
  map.EditObject(0);
  for (int i = 0; i < 5; ++i) {
    map.AddObjectUndo(0, uModify);  // later calls of the gesture record nothing
    map.MoveObject(1, 1);
    map.PostObject();
  }
  EXPECT_EQ(map.UndoCount(), 1);
  map.Undo();
  // Five moves took X from 10 to 15; had each been its own step, one undo would have stopped at
  // 14.
  EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).X, 10);
}

TEST_F(UndoTest, OneUndoRevertsOnlyTheSecondDrag)
{
  drag(0, 5, 0);
  drag(0, 0, 7);
  map.Undo();
  EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).X, 15);
  EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).Y, 10);
}

TEST_F(UndoTest, UndoOfAnAppendDropsTheCountAndLeavesTheBufferEmpty)
{
  const Integer count = map.GetCount();
  appendPolygon(50, 50);
  map.Undo();
  EXPECT_EQ(map.GetCount(), count);
  EXPECT_EQ(map.Objects().Count(), count);
  // The edit position must not keep pointing at the place that has just gone.
  EXPECT_LT(map.NomerEdit(), count);
  map.PostObject();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Ошибка ! Нет объекта в буфере редактирования !"));
}

TEST_F(UndoTest, UndoOfADeleteRestoresAnEqualObjectAndTheExtent)
{
  const TQELMapObjectMem gone = TQelMapList::CopyObject(map.Objects()[0]);
  map.SetUndoArmed(true);
  map.AddObjectUndo(0, uDelete);
  map.DeleteObject(0, true);
  map.Undo();
  fixtures::ExpectSameObject(map.Objects()[0], gone, true, "restored");
  // Inequalities, because other objects may reach further than the restored one.
  EXPECT_LE(map.MinX(), gone.X);
  EXPECT_GE(map.MaxX(), gone.X2);
}

TEST_F(UndoTest, ClearingTheMapOrLoadingAnotherEmptiesBothStacks)
{
  drag(0, 1, 1);
  drag(0, 1, 1);
  map.Undo();
  map.MapClear();
  EXPECT_FALSE(map.CanUndo());
  EXPECT_FALSE(map.CanRedo());
  LoadContent(map, EveryKindMap());
  drag(0, 1, 1);
  LoadContent(map, EveryKindMap());
  EXPECT_FALSE(map.CanUndo());
}

TEST_F(UndoTest, AStepWhosePositionsAreGoneIsDroppedUntouched)
{
  drag(8, 1, 1);
  appendPolygon(0, 0);
  // Changes nobody recorded take the positions away.
  for (Integer i = map.GetCount() - 1; i >= 3; --i)
    map.DeleteObject(i, true);
  // Positions 0 to 2 remain, so neither recorded position exists. The unarmed deletions added no
  // steps, which leaves exactly the two undone below.
  const QByteArray bytes = SavedBytes(map);
  map.Undo();  // the append at 9
  map.Undo();  // the drag of 8
  EXPECT_FALSE(map.CanUndo());
  EXPECT_EQ(SavedBytes(map), bytes);
  EXPECT_EQ(IndexMismatch(map), "");
}

TEST_F(UndoTest, FreedStepsHoldNothing)
{
  drag(0, 1, 1);
  drag(8, 1, 1);
  // Empties the step but keeps its slot: the count stays 2 and the neighbouring step keeps its
  // saved object.
  map.FreeUndo(1);
  EXPECT_EQ(map.UndoCount(), 2);
  EXPECT_TRUE(map.UndoStep(1).Indexes.empty());
  EXPECT_EQ(map.UndoStep(1).Objects.Count(), 0);
  EXPECT_EQ(map.UndoStep(0).Objects.Count(), 1);
}

//! 150 triangles in a grid of 15 columns, codes 1 .. 150, LastCode 200.
MapFileContent triangleGrid()
{
  MapFileContent content;
  content.header.Ver = kMapFileVersion;
  for (Integer i = 0; i < 150; ++i) {
    // Remainder gives the column and integer division the row: i = 31 lands in column 1, row 2, at
    // (30, 60). Sides of 20 on a pitch of 30 leave gaps between neighbours.
    const Single x = Single(i % 15) * 30, y = Single(i / 15) * 30;
    content.objects.AddObjectMem(TQELMapObjectMem(Shape(okPolygon, {{x, y}, {x + 20, y}, {x + 20, y + 20}}).Kode(i + 1)));
  }
  content.header.Count = content.objects.Count();
  // The tests below pass this same 200 to SavedBytesWithLastCode, so the two must change together.
  content.header.LastCode = 200;
  return content;
}

TEST_F(UndoTest, UndoOfABigGroupKeepsTheIndexInStep)
{
  const MapFileContent content = triangleGrid();
  LoadContent(map, content);
  map.SetUseIndex(true);
  std::vector<Integer> all;
  for (Integer i = 0; i < 150; i += 1)
    all.push_back(i);
  const QByteArray before = SavedBytes(map);
  groupObjects(all);
  ASSERT_EQ(map.GetCount(), 1);
  const QByteArray after = SavedBytes(map);
  map.Undo();
  EXPECT_TRUE(map.MapIndex().Active());
  EXPECT_EQ(IndexMismatch(map), "");
  EXPECT_EQ(map.GetCount(), 150);
  map.Redo();
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");
  map.Undo();
  EXPECT_EQ(SavedBytesWithLastCode(map, 200), before);
}

TEST_F(UndoTest, GroupingKeepsTheIndexInStepFewOrMany)
{
  // The index follows the objects out of the list and back, for few of them and for more
  // than an undo step's bulk size, and answers as the list says through the grouping, its
  // undo and redo, and an ungrouping and its undo and redo.
  const MapFileContent content = triangleGrid();
  // A stride of 31 picks 15, 46, 77, 108 and 139; 2 picks the 75 odd positions; 1 picks all 150.
  // After grouping, 146, 76 and 1 objects remain.
  for (const Integer every : {31, 2, 1}) {
    SCOPED_TRACE(every);
    LoadContent(map, content);
    map.SetUseIndex(true);
    std::vector<Integer> positions;
    for (Integer i = every / 2; i < 150; i += every)
      positions.push_back(i);
    const QByteArray before = SavedBytes(map);
    map.GroupObjects(positions);
    ASSERT_EQ(map.GetCount(), 150 - Integer(positions.size()) + 1);
    const auto consistent = [&] {
      EXPECT_EQ(IndexMismatch(map), "");
      for (const Single at : {0.0f, 100.0f, 250.0f})
        EXPECT_EQ(QueryMismatch(map, at, at, at + 120, at + 90), "");
    };
    consistent();
    const QByteArray after = SavedBytes(map);
    map.Undo();
    EXPECT_EQ(SavedBytesWithLastCode(map, 200), before);
    consistent();
    map.Redo();
    EXPECT_EQ(SavedBytes(map), after);
    consistent();
    // And apart again: the members return at the end, the group leaves its place.
    map.EditObject(map.GetCount() - 1);
    // UngroupObject works on the buffered object, which is the group just appended at the end, and
    // records its own step when armed.
    map.SetUndoArmed(true);
    map.UngroupObject();
    ASSERT_EQ(map.GetCount(), 150);
    consistent();
    map.Undo();
    // Compared without replacing LastCode, unlike the undo of the grouping, so LastCode too must
    // equal its value after grouping.
    EXPECT_EQ(SavedBytes(map), after);
    consistent();
    map.Redo();
    consistent();
  }
}

}  // namespace
}  // namespace korvane
