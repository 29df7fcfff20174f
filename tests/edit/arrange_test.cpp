// Tests of the selection list, grouping and ungrouping, the drawing order, alignment and the
// map-wide transform through the map control: the positions and members that result, undo
// and redo of grouping and z-order against the saved bytes, locks, and the edge values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "edit/arrange.h"
#include "model/mapfile.h"
#include "platform/streams.h"
#include "edit_support.h"
#include "platform/dialogs.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using namespace edittest;

//! Kodes of the top-level objects, in list order.
std::vector<Integer> Kodes(const TKorvane& map)
{
  // The result follows the list, which is also the drawing order, so comparing it with an expected
  // vector checks both which objects exist and how they are stacked.
  std::vector<Integer> k;
  for (const TQELMapObjectMem& o : map.Objects())
    k.push_back(o.Kode);
  return k;
}

std::vector<Integer> MemberKodes(const TQELMapObjectMem& g)
{
  // A record without a member list gives an empty vector, so a missing group shows up as a failed
  // comparison and not as a null dereference.
  std::vector<Integer> k;
  if (g.Members)
    for (const TQELMapObjectMem& m : *g.Members)
      k.push_back(m.Kode);
  return k;
}

// Base of the map tests. LoadSquares makes position and code easy to convert: position i has code
// i + 1 and starts at x = 20 i, so position 3 is code 4 at x = 60. The gaps of 10 keep the squares
// apart.
class ArrangeTest : public ::testing::Test {
 protected:
  //! Squares 10 wide at x = 20 i, Kode i + 1; the ones in `locked` locked.
  void LoadSquares(int n, const std::vector<Integer>& locked = {})
  {
    MapBuilder m;
    for (int i = 0; i < n; ++i) {
      // `locked` holds list positions, not codes: {3} locks the square with code 4.
      const bool isLocked = std::find(locked.begin(), locked.end(), i) != locked.end();
      m.Add(Box(Single(20 * i), 0, Single(20 * i + 10), 10).Kode(i + 1).Lock(isLocked));
    }
    // The counter starts above the codes of the squares, so the code a new group takes from it
    // cannot equal one of theirs. The first group gets 100.
    m.Header().LastCode = 100;
    m.LoadInto(map);
    // The index is switched on after loading, so the operations under test have to keep it in step
    // with the list. IndexMismatch then compares the two.
    map.SetUseIndex(true);
  }

  ScriptedModalUi ui;
  // The order of these three members matters: this one is built from ui, and destruction runs
  // backwards, so map goes first, then this, then ui.
  ScopedModalUi useUi{ui};
  TKorvane map;
};

// ---- the selection list ----------------------------------------------------------------------

TEST(SelectionList, AddInvertAndDeleteKeepOneEntryEachInOrder)
{
  // One call sequence on a plain vector; `run` changes the copy made from `start`.
  struct Case {
    const char* name;
    std::vector<Integer> start;
    std::function<void(std::vector<Integer>&)> run;
    std::vector<Integer> expected;
  };
  // The numbers passed are entries, not places in the vector: deleting 9 from {4, 9, 6} removes
  // the middle entry and leaves {4, 6} in their old order.
  const std::vector<Case> cases{
      {"add twice", {}, [](auto& s) { AddSelected(s, 5); AddSelected(s, 5); }, {5}},
      {"add then invert", {}, [](auto& s) { AddSelected(s, 5); InvSelected(s, 5); }, {}},
      {"invert adds at the end", {3, 1}, [](auto& s) { InvSelected(s, 2); }, {3, 1, 2}},
      {"delete a missing one", {1, 2, 3}, [](auto& s) { DelSelected(s, 7); }, {1, 2, 3}},
      {"delete closes the gap", {4, 9, 6}, [](auto& s) { DelSelected(s, 9); }, {4, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A working copy, because the table is const.
    std::vector<Integer> s = c.start;
    c.run(s);
    EXPECT_EQ(s, c.expected);
  }
}

// The same rules through the control. The list goes {5}, still {5} after the second add, {5, 2},
// then {2} once the inversion takes 5 out. Deleting 7, which is not there, leaves {2}.
TEST_F(ArrangeTest, TheControlsSelectionIsTheListTheOperationsChange)
{
  LoadSquares(10);
  map.AddSelected(5);
  map.AddSelected(5);
  map.AddSelected(2);
  map.InvSelected(5);
  map.DelSelected(7);
  EXPECT_EQ(map.SelectedObjects(), (std::vector<Integer>{2}));
}

// ---- grouping ----------------------------------------------------------------------------------

struct GroupCase {
  const char* name;
  // Positions locked before the call. With mpLocked on, these must stay where they are and never
  // become members.
  std::vector<Integer> locked;
  // Positions passed to GroupObjects, in any order, possibly repeated or out of range.
  std::vector<Integer> indexes;
  // A locked object that was named stays in this list: with position 4 locked, code 5 is still
  // here after {2, 4, 7} is grouped.
  std::vector<Integer> remaining;  //!< kodes of the objects left, group not included
  std::vector<Integer> members;    //!< kodes of the members; empty when nothing is grouped
};

// Each case runs twice, with the spatial index on and off, since the resulting list and bytes must
// not depend on it.
class GroupObjectsTest : public ArrangeTest, public ::testing::WithParamInterface<std::tuple<GroupCase, bool>> {};

TEST_P(GroupObjectsTest, MembersPositionsUndoAndRedo)
{
  const auto& [c, useIndex] = GetParam();
  LoadSquares(10, c.locked);
  // Overrides the setting LoadSquares made.
  map.SetUseIndex(useIndex);
  map.Options().SetmpLocked(true);
  // Something is selected beforehand, so that the check for an empty selection after grouping has
  // something to prove.
  map.AddSelected(0);
  const QByteArray before = SavedBytes(map);
  // Grouping uses up a code. The undo check therefore saves with this earlier counter value, so
  // that the comparison with `before` is about the objects alone.
  const Integer lastCode0 = Access::lastCode(map);

  map.GroupObjects(c.indexes);

  // An empty member list marks a refused call: the bytes must be untouched and no undo step may be
  // left, or the user would undo a step that did nothing.
  if (c.members.empty()) {
    EXPECT_EQ(SavedBytes(map), before);
    EXPECT_EQ(map.UndoCount(), 0);
    return;
  }
  std::vector<Integer> expected = c.remaining;
  expected.push_back(Access::lastCode(map) - 1);  // the group took the next code
  EXPECT_EQ(Kodes(map), expected);
  // The group goes to the end of the list, which makes it the topmost object.
  const TQELMapObjectMem& g = map.Objects()[map.GetCount() - 1];
  EXPECT_EQ(g.Tag, okGroup);
  // For a group record, Count holds the number of members.
  EXPECT_EQ(g.Count, Integer(c.members.size()));
  // Members come in list order, not in the order named. As the squares run from left to right, the
  // first member also has the smallest x, which the next check relies on.
  EXPECT_EQ(MemberKodes(g), c.members);
  // The group's box encloses its members: the first member starts it.
  EXPECT_FLOAT_EQ(std::min({g.X, g.X1, g.X2, g.X3}), g.Members->Items(0).X);
  // Positions shift when members leave the list, so an old selection entry or buffer number would
  // point at another object. Both are therefore dropped.
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_TRUE(map.SelectedObjects().empty());
  // Grouping must leave the index switched as it was, and in agreement with the list either way.
  EXPECT_EQ(map.MapIndex().Active(), useIndex);
  EXPECT_EQ(IndexMismatch(map), "");
  ASSERT_EQ(map.UndoCount(), 1);
  EXPECT_EQ(map.UndoStep(0).Operation, uGroup);
  // Kept for the redo, which must give the same bytes, the group's code included.
  const QByteArray after = SavedBytes(map);

  map.Undo();
  EXPECT_EQ(SavedBytesWithLastCode(map, lastCode0), before);
  const std::vector<Integer> kodes = Kodes(map);
  // The locked object was never removed, so undo must not insert it a second time. Positions
  // become codes by adding 1.
  for (Integer l : c.locked)  // a locked object exists exactly once
    EXPECT_EQ(std::count(kodes.begin(), kodes.end(), l + 1), 1) << "kode " << l + 1;
  EXPECT_EQ(IndexMismatch(map), "");

  map.Redo();
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");
}

// Positions 2, 7 and 4 are codes 3, 8 and 5, stored as {3, 5, 8}. A group needs two different
// positions that are in range and not locked: {7, 2, 7} still has two, and {-1, 3, 12, 1} keeps 3
// and 1 of the ten squares, while {2, 4} with 4 locked has only one and is refused.
const GroupCase kGroupCases[] = {
    {"two_seven_four", {}, {2, 7, 4}, {1, 2, 4, 6, 7, 9, 10}, {3, 5, 8}},
    {"locked_member_left_in_place", {4}, {2, 4, 7}, {1, 2, 4, 5, 6, 7, 9, 10}, {3, 8}},
    {"a_position_named_twice", {}, {7, 2, 7}, {1, 2, 4, 5, 6, 7, 9, 10}, {3, 8}},
    {"positions_outside_the_list_ignored", {}, {-1, 3, 12, 1}, {1, 3, 5, 6, 7, 8, 9, 10}, {2, 4}},
    {"one_unlocked_does_nothing", {4}, {2, 4}, {}, {}},
    {"two_locked_do_nothing", {2, 4}, {2, 4}, {}, {}},
};

// Six cases times two index settings give twelve tests.
INSTANTIATE_TEST_SUITE_P(Cases, GroupObjectsTest,
                         ::testing::Combine(::testing::ValuesIn(kGroupCases), ::testing::Bool()),
                         [](const auto& info) {
                           // The suffix keeps the names distinct, as both runs of a case share its
                           // name and gtest refuses duplicates.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_indexed" : "_unindexed");
                         });

// The shape, the address and the extra data hang off the record through pointers. Moving a record
// from the list into a group must carry them along, not release them with the old entry.
TEST_F(ArrangeTest, GroupMembersKeepTheirDataWhenTheObjectsLeave)
{
  MapBuilder m;
  m.Street(1, "ЛЕНИНА");
  for (int i = 0; i < 3; ++i)
    m.Add(Polygon({{Single(i), 0}, {Single(i + 5), 0}, {Single(i), 5}}).Kode(i + 1).Adres(1, "7").Extra(Byte(i)));
  m.LoadInto(map);
  // Objects 0 and 2 leave, so object 1 slides to position 0 and the group lands at position 1.
  map.GroupObjects({0, 2});
  const TQELMapObjectMem& g = map.Objects()[1];
  ASSERT_EQ(g.Tag, okGroup);
  for (const TQELMapObjectMem& member : *g.Members) {
    // Asserted, not merely expected, because the lines below read through these pointers.
    ASSERT_TRUE(member.Detail);
    EXPECT_EQ(member.vertexCount(), 3);
    ASSERT_TRUE(member.AdresData);
    EXPECT_EQ(member.AdresData->Dom, "7");
    EXPECT_TRUE(member.ExtraData);
  }
}

TEST_F(ArrangeTest, GroupingStopsAtTheDeepestNestingAFileHolds)
{
  // Each step groups the last group with the next square, one level deeper each time. A
  // group of kMaxGroupDepth levels is left out of a new group, so the map always saves and
  // reads back.
  LoadSquares(kMaxGroupDepth + 2);
  // This builds the one-level group. It leaves kMaxGroupDepth squares in front and the group last.
  map.GroupObjects({0, 1});
  // Each pass names the last object, which is the group so far, and the square at 0. The pass for
  // level kMaxGroupDepth + 1 is the refused one: with the full group left out, a single square
  // remains, too few to group.
  for (int level = 2; level <= kMaxGroupDepth + 1; ++level)
    map.GroupObjects({map.Objects().Count() - 1, 0});
  const TQelMapList& objects = map.Objects();
  ASSERT_EQ(objects.Count(), 2);
  EXPECT_EQ(objects[0].Tag, okPolygon);  // the last square stayed out of the refused group
  // The second argument caps the count, as the call with 3 shows. It is set above the limit here,
  // so a group nested too deeply would be seen and not cut down to the expected value.
  EXPECT_EQ(GroupLevels(objects[1], kMaxGroupDepth + 5), kMaxGroupDepth);
  EXPECT_EQ(GroupLevels(objects[1], 3), 3);
  EXPECT_EQ(GroupLevels(objects[0], 3), 0);

  // A map at the limit must pass through saving and loading with its nesting unchanged.
  TMemoryStream out;
  ASSERT_NO_THROW(map.SaveToStream(out));
  TKorvane again;
  // Saving leaves the stream at its end; reading has to start from the beginning.
  out.SetPosition(0);
  again.LoadFromStream(out);
  ASSERT_EQ(again.Objects().Count(), 2);
  EXPECT_EQ(GroupLevels(again.Objects()[1], kMaxGroupDepth + 5), kMaxGroupDepth);
}

// ---- ungrouping ----------------------------------------------------------------------------------

class UngroupTest : public ArrangeTest {
 protected:
  //! Five objects, the one at 3 a group of two (kodes 41, 42).
  void LoadWithGroup(bool lockGroup)
  {
    MapBuilder m;
    m.Add(Box(0, 0, 10, 10).Kode(1)).Add(Box(20, 0, 30, 10).Kode(2)).Add(Box(40, 0, 50, 10).Kode(3));
    // The member codes 41 and 42 differ from every top-level code, so the code list shows where
    // the members end up.
    m.Add(Group({Box(60, 0, 70, 10).Kode(41), Box(80, 0, 90, 10).Kode(42)}).Kode(4).Lock(lockGroup));
    m.Add(Box(100, 0, 110, 10).Kode(5));
    m.Header().LastCode = 100;
    m.LoadInto(map);
    map.SetUseIndex(true);
  }
};

TEST_F(UngroupTest, TheGroupAtThreeGivesSixObjectsMembersLast)
{
  LoadWithGroup(false);
  const QByteArray before = SavedBytes(map);
  // UngroupObject takes no position: it works on the object held in the buffer, so the group has
  // to be loaded first.
  map.EditObject(3);
  // Set so that the later check that the flag is off is a real one.
  map.SetSelectedObject(true);
  map.UngroupObject();
  // The members are appended at the end and do not take the group's old place: code 4 goes, 5
  // moves up to position 3, and 41 and 42 follow. Five objects minus one plus two gives six.
  EXPECT_EQ(Kodes(map), (std::vector<Integer>{1, 2, 3, 5, 41, 42}));
  EXPECT_EQ(map.GetCount(), 6);
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_EQ(IndexMismatch(map), "");
  ASSERT_EQ(map.UndoCount(), 1);
  EXPECT_EQ(map.UndoStep(0).Operation, uUnGroup);
  // The step holds the group's old position 3, then 5 and 6, the places the members get when
  // appended to the five objects with the group still among them. Once the group is gone they are
  // at 4 and 5.
  EXPECT_EQ(map.UndoStep(0).Indexes, (std::vector<Integer>{3, 5, 6}));
  const QByteArray after = SavedBytes(map);

  map.Undo();
  EXPECT_EQ(SavedBytes(map), before);
  EXPECT_EQ(IndexMismatch(map), "");
  map.Redo();
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");
}

// The refusal needs both conditions, a locked group and mpLocked on; with either one missing the
// group is taken apart.
TEST_F(UngroupTest, ALockedGroupUnderMpLockedIsRefusedBeforeAnythingChanges)
{
  struct Case {
    const char* name;
    bool lockGroup;
    bool mpLocked;
    bool ungroups;
  };
  for (const Case c : {Case{"locked, mpLocked", true, true, false}, Case{"locked, mpLocked off", true, false, true},
                       Case{"unlocked, mpLocked", false, true, true}}) {
    SCOPED_TRACE(c.name);
    // The three cases share one map, so a step left by the previous case would spoil the undo
    // count.
    map.ClearUndo();
    LoadWithGroup(c.lockGroup);
    map.Options().SetmpLocked(c.mpLocked);
    const QByteArray before = SavedBytes(map);
    map.EditObject(3);
    map.UngroupObject();
    // Six is five objects less the group plus its two members.
    EXPECT_EQ(map.GetCount(), c.ungroups ? 6 : 5);
    EXPECT_EQ(map.UndoCount(), c.ungroups ? 1 : 0);
    if (!c.ungroups) {
      EXPECT_EQ(SavedBytes(map), before);
    }
  }
}

TEST_F(UngroupTest, NothingWithoutAStoredGroupInTheBuffer)
{
  LoadWithGroup(false);
  const QByteArray before = SavedBytes(map);
  map.UngroupObject();  // inactive buffer
  map.EditObject(2);    // not a group
  map.UngroupObject();
  map.EditObject(3);    // a group not yet stored (a new object in the buffer)
  // Copied out first, because AppendObject starts a new object in the buffer. Put back afterwards,
  // it gives an active buffer that holds a group with no place in the list, so there is nothing
  // stored to replace.
  const TQELMapObjectMem group = map.TekObject();
  map.AppendObject();
  map.TekObject() = group;
  map.UngroupObject();
  EXPECT_EQ(SavedBytes(map), before);
  // None of the three refused calls may leave an undo step either.
  EXPECT_EQ(map.UndoCount(), 0);
}

// ---- drawing order ------------------------------------------------------------------------------

struct OrderCase {
  const char* name;
  bool front;
  // Position of the object before the move.
  Integer index;
  // Codes of the whole list after the move.
  std::vector<Integer> kodes;
};

class OrderTest : public ArrangeTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(OrderTest, MovesTheObjectAndUndoAndRedoRestoreTheBytes)
{
  const OrderCase& c = GetParam();
  LoadSquares(6);
  const QByteArray before = SavedBytes(map);
  // The move needs an active buffer; with an inactive one it does nothing, as
  // ZOrderChangesNothingWhenItMayNot shows.
  map.EditObject(c.index);
  // Recorded as the context menu records it, before the move.
  map.SetUndoArmed(true);
  map.AddObjectUndo(c.index, c.front ? uFront : uBack);
  if (c.front)
    map.ToFront(c.index);
  else
    map.ToBack(c.index);
  EXPECT_EQ(Kodes(map), c.kodes);
  EXPECT_EQ(map.NomerEdit(), c.front ? 5 : 0);  // the buffer still names its object
  EXPECT_EQ(map.Objects()[map.NomerEdit()].Kode, map.TekObject().Kode);
  EXPECT_EQ(IndexMismatch(map), "");
  // The rectangle covers all six squares, the last of which ends at x = 110, so the query has to
  // return every object under its new position.
  EXPECT_EQ(QueryMismatch(map, 0, 0, 200, 10), "");
  const QByteArray after = SavedBytes(map);

  map.Undo();
  EXPECT_EQ(SavedBytes(map), before);
  EXPECT_EQ(IndexMismatch(map), "");
  map.Redo();
  EXPECT_EQ(SavedBytes(map), after);
  EXPECT_EQ(IndexMismatch(map), "");
}

// Moving to the back makes an object first in the list and moving to the front makes it last:
// position 4 is code 5, giving {5, 1, 2, 3, 4, 6}. Two cases move an object to where it already
// is; the order stays, and undo and redo must still give the same bytes.
INSTANTIATE_TEST_SUITE_P(Cases, OrderTest,
                         ::testing::Values(OrderCase{"ToBack_4", false, 4, {5, 1, 2, 3, 4, 6}},
                                           OrderCase{"ToBack_0", false, 0, {1, 2, 3, 4, 5, 6}},
                                           OrderCase{"ToFront_1", true, 1, {1, 3, 4, 5, 6, 2}},
                                           OrderCase{"ToFront_last", true, 5, {1, 2, 3, 4, 5, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArrangeTest, TheBufferFollowsItsObjectWhenAnotherMoves)
{
  LoadSquares(6);
  map.EditObject(2);
  // The codes now run 5 1 2 3 4 6, and after the ToFront below 1 2 3 4 6 5, so code 3 goes from
  // position 2 to 3 and back.
  map.ToBack(4);  // 0 .. 3 move up: the buffered object is now at 3
  EXPECT_EQ(map.NomerEdit(), 3);
  map.ToFront(0);  // 1 .. 5 move down
  EXPECT_EQ(map.NomerEdit(), 2);
  EXPECT_EQ(map.Objects()[map.NomerEdit()].Kode, 3);
  // A post now stores the buffer over its own object, not over a neighbour.
  map.PostObject();
  EXPECT_EQ(Kodes(map), (std::vector<Integer>{1, 2, 3, 4, 6, 5}));
}

TEST_F(ArrangeTest, ZOrderChangesNothingWhenItMayNot)
{
  struct Case {
    const char* name;
    Integer index;
    bool loadBuffer;
    bool mpLocked;
  };
  // Six squares have positions 0 to 5, so 6 is the first one past the end. Only the last case
  // turns mpLocked on, so the other refusals cannot come from the lock.
  const std::vector<Case> cases{
      {"index past the end", 6, true, false},
      {"negative index", -1, true, false},
      {"inactive buffer", 2, false, false},
      {"locked object under mpLocked", 3, true, true},
  };
  LoadSquares(6, {3});
  const QByteArray before = SavedBytes(map);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    map.Options().SetmpLocked(c.mpLocked);
    // Loads the buffer again for each case, as an earlier one may have switched it off.
    map.MapFirst();
    if (!c.loadBuffer)
      Access::parts(map).edit.TekObjectActive = false;
    map.ToFront(c.index);
    map.ToBack(c.index);
    EXPECT_EQ(SavedBytes(map), before);
  }
}

// ---- alignment ------------------------------------------------------------------------------------

struct AlignCase {
  const char* name;
  // As the cases show, 1, 2 and 3 mean left, centre and right in horz, and 4, 2 and 5 mean top,
  // centre and bottom in vert. Other values leave that axis alone.
  Integer horz, vert;
  // Expected min corners of the two aligned objects.
  Single ax, ay, bx, by;
};

class AlignTest : public ArrangeTest, public ::testing::WithParamInterface<AlignCase> {
 protected:
  // The three boxes differ in size, so aligning by an edge and aligning by the centre give
  // different corners.
  void SetUp() override
  {
    MapBuilder m;
    m.Add(Box(0, 0, 10, 10).Kode(1));      // a: 10 x 10
    m.Add(Box(50, 70, 70, 90).Kode(2));    // b: 20 x 20
    m.Add(Box(100, 200, 140, 260).Kode(3));  // reference: 40 x 60, centre (120, 230)
    m.LoadInto(map);
  }
};

TEST_P(AlignTest, TheSelectionIsAlignedOnItsLastObject)
{
  const AlignCase& c = GetParam();
  map.AddSelected(0);
  map.AddSelected(1);
  // The entry added last is the reference the others are moved to.
  map.AddSelected(2);
  // Object 1 is itself moved, so the buffer must end up with its new position; a stale copy would
  // put the old one back at the next post.
  map.EditObject(1);
  map.AlignObjects(c.horz, c.vert, {0, 1});
  const ObjectBounds a = BoundsOf(map.Objects()[0]);
  const ObjectBounds b = BoundsOf(map.Objects()[1]);
  EXPECT_FLOAT_EQ(a.minX, c.ax);
  EXPECT_FLOAT_EQ(a.minY, c.ay);
  EXPECT_FLOAT_EQ(b.minX, c.bx);
  EXPECT_FLOAT_EQ(b.minY, c.by);
  // The reference stays, the buffer holds the object it held, nothing is recorded.
  EXPECT_FLOAT_EQ(BoundsOf(map.Objects()[2]).minX, 100);
  EXPECT_TRUE(map.TekObjectActive());
  EXPECT_EQ(map.NomerEdit(), 1);
  EXPECT_FLOAT_EQ(BoundsOf(map.TekObject()).minX, c.bx);
  EXPECT_EQ(map.UndoCount(), 0);
}

// The reference spans x 100 to 140 and y 200 to 260. Right puts a at 140 - 10 = 130 and b at 140 -
// 20 = 120; centres put a at 120 - 5 = 115 and 230 - 5 = 225; bottom puts a at 260 - 10 = 250. Top
// means the smallest y.
INSTANTIATE_TEST_SUITE_P(Modes, AlignTest,
                         ::testing::Values(AlignCase{"left", 1, 0, 100, 0, 100, 70},
                                           AlignCase{"centres", 2, 2, 115, 225, 110, 220},
                                           AlignCase{"right", 3, 0, 130, 0, 120, 70},
                                           AlignCase{"top", 0, 4, 0, 200, 50, 200},
                                           AlignCase{"bottom", 0, 5, 0, 250, 50, 240},
                                           AlignCase{"right_bottom", 3, 5, 130, 250, 120, 240},
                                           AlignCase{"no_mode", 7, 1, 0, 0, 50, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArrangeTest, AlignmentIsGatedByTheArgumentsLengthAndActsOnTheSelection)
{
  MapBuilder m;
  m.Add(Box(0, 0, 10, 10).Kode(1)).Add(Box(50, 0, 60, 10).Kode(2)).Add(Box(100, 0, 110, 10).Kode(3));
  m.LoadInto(map);
  map.AddSelected(0);
  map.AddSelected(2);
  const QByteArray before = SavedBytes(map);
  // The selection holds two objects, so it is the length of the list that stops this call.
  map.AlignObjects(1, 0, {0});  // one element: nothing
  EXPECT_EQ(SavedBytes(map), before);
  // A list naming other objects: still the selection (0 on 2) is aligned, object 1 stays.
  map.AlignObjects(1, 0, {1, 1});
  EXPECT_FLOAT_EQ(BoundsOf(map.Objects()[0]).minX, 100);
  EXPECT_FLOAT_EQ(BoundsOf(map.Objects()[1]).minX, 50);
  EXPECT_FALSE(map.TekObjectActive());  // the buffer was empty and stays so
}

TEST_F(ArrangeTest, AlignmentLeavesLockedObjectsUnderMpLocked)
{
  LoadSquares(3, {0});
  map.Options().SetmpLocked(true);
  map.AddSelected(0);
  map.AddSelected(1);
  map.AddSelected(2);
  map.AlignObjects(0, 4, {0, 1});
  // The reference is the square at x = 40. The unlocked one moves there from 20, while the locked
  // one stays at 0.
  map.AlignObjects(1, 0, {0, 1});
  EXPECT_FLOAT_EQ(BoundsOf(map.Objects()[0]).minX, 0);
  EXPECT_FLOAT_EQ(BoundsOf(map.Objects()[1]).minX, 40);
}

// ---- the map-wide transform -------------------------------------------------------------------

//! A rounded size and the least value it may take.
struct Size {
  Integer value;
  // 0 for a pen width, 1 for a text size.
  Integer least;
};

//! Every coordinate and size of a record, members included, in a fixed order.
void Collect(const TQELMapObjectMem& o, std::vector<double>& coords, std::vector<Size>& sizes)
{
  // Read for each record, groups and their members included. The fixed order lets a list taken
  // before the transform be compared entry by entry with one taken after it.
  sizes.push_back({o.Pen.Width, 0});
  coords.push_back(o.CentreX);
  coords.push_back(o.CentreY);
  switch (o.Tag) {
    case okText: {
      // A text keeps its anchor and size in its detail data, so they have to be unpacked first.
      TQELMapText t;
      DetailGetText(o, t);
      coords.push_back(t.X);
      coords.push_back(t.Y);
      sizes.push_back({t.Size, 1});
      break;
    }
    case okZametka: {
      TQELMapZametka z;
      DetailGetZametka(o, z);
      coords.push_back(z.X);
      coords.push_back(z.Y);
      break;
    }
    case okBitmap:
      // A bitmap is placed by the four corners in the record, so these are read in place of
      // vertices.
      for (Single v : {o.X, o.Y, o.X1, o.Y1, o.X2, o.Y2, o.X3, o.Y3})
        coords.push_back(v);
      break;
    case okGroup:
      // Only the members are visited here; the group's own box is checked by
      // TransformOfAGroupMovesItsMembersAndItsBox.
      for (const TQELMapObjectMem& m : *o.Members)
        Collect(m, coords, sizes);
      break;
    default:
      for (Integer i = 0; i < o.vertexCount(); ++i) {
        coords.push_back(o.vertex(i).X);
        coords.push_back(o.vertex(i).Y);
      }
  }
}

struct TransformCase {
  const char* name;
  // 1 adds, 2 subtracts, 3 multiplies and 4 divides; other modes change nothing.
  Integer mode;
  Single value;
  std::function<double(double)> op;
};

TEST_F(ArrangeTest, TransformAppliesItsOperationToEveryCoordinateOfTheMap)
{
  const std::vector<TransformCase> cases{
      {"times 2", 3, 2, [](double v) { return v * 2; }},
      {"plus 5", 1, 5, [](double v) { return v + 5; }},
      {"minus 3", 2, 3, [](double v) { return v - 3; }},
      {"divided by 4", 4, 4, [](double v) { return v / 4; }},
      {"divided by 0: no change", 4, 0, [](double v) { return v; }},
      {"mode 7: no change", 7, 2, [](double v) { return v; }},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Loaded anew for each case, or the transforms would add up.
    LoadContent(map, fixtures::EveryKindMap());
    std::vector<double> coords0;
    std::vector<Size> sizes0;
    for (const TQELMapObjectMem& o : map.Objects())
      Collect(o, coords0, sizes0);
    int posts = 0;
    map.OnAfterPostObject = [&](QObject*) { ++posts; };
    map.Transform(c.mode, c.value);
    // The handler refers to the local `posts`, so it must be gone before that variable is.
    map.OnAfterPostObject = nullptr;
    // One post for each top-level object, also in the cases where no value changes; members are
    // not posted separately.
    EXPECT_EQ(posts, map.GetCount());
    std::vector<double> coords;
    std::vector<Size> sizes;
    for (const TQELMapObjectMem& o : map.Objects())
      Collect(o, coords, sizes);
    // Asserted, because the loop below indexes both lists.
    ASSERT_EQ(coords.size(), coords0.size());
    for (std::size_t i = 0; i < coords.size(); ++i)
      EXPECT_FLOAT_EQ(Single(coords[i]), Single(c.op(coords0[i]))) << "coordinate " << i;
    ASSERT_EQ(sizes.size(), sizes0.size());
    // Sizes are rounded first and then held at their minimum: a pen width of 2 minus 3 gives -1
    // and is stored as 0, a text size of 2 as 1.
    for (std::size_t i = 0; i < sizes.size(); ++i)
      EXPECT_EQ(sizes[i].value, std::max(Round(c.op(sizes0[i].value)), sizes0[i].least)) << "size " << i;
    EXPECT_EQ(IndexMismatch(map), "");
  }
}

TEST_F(ArrangeTest, TransformOfAGroupMovesItsMembersAndItsBox)
{
  MapBuilder m;
  m.Add(Group({Box(10, 10, 20, 20).Kode(2), Box(30, 10, 40, 30).Kode(3)}).Kode(1));
  m.LoadInto(map);
  // The members span x 10 to 40 and y 10 to 30, so doubling gives a box from 20 to 80 with its
  // largest y at 60. The map's own extent must follow.
  map.Transform(3, 2);
  const TQELMapObjectMem& g = map.Objects()[0];
  EXPECT_FLOAT_EQ(std::min({g.X, g.X2}), 20);
  EXPECT_FLOAT_EQ(std::max({g.X, g.X2}), 80);
  EXPECT_FLOAT_EQ(std::max({g.Y, g.Y2}), 60);
  EXPECT_FLOAT_EQ(map.MaxX(), 80);
}

TEST_F(ArrangeTest, TransformKeepsSizesValidAndLockedObjectsWhole)
{
  MapBuilder m;
  m.Add(Box(0, 0, 10, 10).Kode(1).PenWidth(2));
  m.Add(Text(5, 5, 0, "Сквер", 2).Kode(2));
  m.Add(Box(100, 100, 110, 110).Kode(3).PenWidth(4).Lock());
  m.Add(Note(50, 60).Kode(4).Lock());
  m.LoadInto(map);
  map.Options().SetmpLocked(true);
  // Copied before the transform, to compare the locked box field by field afterwards.
  const TQELMapObjectMem locked = TQelMapList::CopyObject(map.Objects()[2]);
  // Mode 2 subtracts: the pen width goes from 2 to -8 and is held at 0, the text size from 2 to -8
  // and is held at 1. Coordinates have no such limit, so the text's x becomes -5.
  map.Transform(2, 10);  // widths and sizes would go below zero
  EXPECT_EQ(map.Objects()[0].Pen.Width, 0);
  TQELMapText t;
  DetailGetText(map.Objects()[1], t);
  EXPECT_EQ(t.Size, 1);
  EXPECT_FLOAT_EQ(t.X, -5);
  fixtures::ExpectSameObject(map.Objects()[2], locked, true, "locked box");
  TQELMapZametka z;
  DetailGetZametka(map.Objects()[3], z);
  EXPECT_FLOAT_EQ(z.X, 50);  // a locked note keeps its anchor
}

TEST(TransformValue, DivisionByZeroAndOtherModesChangeNothing)
{
  // The arguments are the mode, the operand and the value to change.
  EXPECT_DOUBLE_EQ(TransformValue(4, 0, 12.5), 12.5);
  EXPECT_DOUBLE_EQ(TransformValue(4, 2, 12.5), 6.25);
  EXPECT_DOUBLE_EQ(TransformValue(0, 2, 12.5), 12.5);
  EXPECT_DOUBLE_EQ(TransformValue(5, 2, 12.5), 12.5);
  EXPECT_FALSE(TransformChanges(4, 0));
  // Adding 0 still counts as a change, although it alters no number, while a division by 0 does
  // not.
  EXPECT_TRUE(TransformChanges(1, 0));
}

}  // namespace
}  // namespace korvane
