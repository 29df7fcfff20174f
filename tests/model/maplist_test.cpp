// Tests of TQelMapList: storage, index errors, deletion and ownership, deep copies, clones.
#include "model/maplist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/map_builder.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Little-endian float helpers for building and reading detail blocks.
void putSingle(DetailBlock& b, std::size_t at, Single v)
{
  // The value's bit pattern is written lowest byte first with shifts, so the result does not
  // depend on the host's byte order. 42.0f is 0x42280000 and is stored as 00 00 28 42. Nothing
  // here checks that at + 4 lies within the block; the caller must see to that.
  const auto u = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    b[at + i] = Byte(u >> (8 * i));
}

Single getSingle(const DetailBlock& b, std::size_t at)
{
  // Starts at zero because the bytes are ORed in. Each byte is widened to 32 unsigned bits before
  // the shift, so a top byte of 0x80 or more does not run into the sign bit of an int.
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i)
    u |= std::uint32_t(b[at + i]) << (8 * i);
  return std::bit_cast<Single>(u);
}

// Four vertices of 8 bytes each make a block of 32 bytes. Vertex 0 is (0,0), which later tests
// rely on when they expect a zero at offset 0 of an unchanged block.
const std::vector<TQELMapPixel> kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

}  // namespace

TEST(QelMapListTest, AddObjectMemReturnsLastIndexAndGetSharesData)
{
  TQelMapList list;
  EXPECT_EQ(list.Count(), 0);
  for (Integer i = 0; i < 3; ++i) {
    // The returned index equals the count before the call, so the first record gets 0.
    EXPECT_EQ(list.AddObjectMem(RawVertices(okLine, kSquare).Kode(100 + i)), i);
    EXPECT_EQ(list.Count(), i + 1);
  }
  const TQELMapObjectMem got = list.Get(1);
  EXPECT_EQ(got.Kode, 101);
  EXPECT_EQ(got.Detail, list[1].Detail);  // a copy of the record refers to the same bytes
  EXPECT_EQ(list.GetMapObject(2).Kode, 102);
  EXPECT_EQ(list.Items(0).Kode, 100);
}

// The list goes from 1,3 to 1,2,3, then to 0,1,2,3 and last to 0,1,2,3,4, so front, middle and end
// positions are all covered.
TEST(QelMapListTest, InsertKeepsOrder)
{
  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(1));
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(3));
  list.InsertObjectMem(1, RawVertices(okLine, kSquare).Kode(2));
  list.InsertObjectMem(0, RawVertices(okLine, kSquare).Kode(0));
  list.InsertObjectMem(4, RawVertices(okLine, kSquare).Kode(4));  // at Count: appends
  std::vector<Integer> codes;
  for (const auto& o : list)
    codes.push_back(o.Kode);
  EXPECT_EQ(codes, (std::vector<Integer>{0, 1, 2, 3, 4}));
}

// The head record carries no references. They come as separate arguments, and the stored Adres and
// Extra flags follow what was really passed, not what the head says.
TEST(QelMapListTest, AddObjectFileTakesReferencesAndMakesFlagsAgree)
{
  TQelMapList list;
  TQELMapObject head;
  head.Kode = 7;
  head.Tag = okLine;
  head.Count = 1;
  head.Adres = true;  // claims an address but none is given
  auto bytes = MakeDetail(8);
  auto extra = MakeShared<ExtraRecord>();
  const Integer i = list.AddObjectFile(head, bytes, nullptr, extra);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(list[0].Detail, bytes);
  EXPECT_FALSE(list[0].Adres);
  EXPECT_TRUE(list[0].Extra);
  EXPECT_EQ(list[0].ExtraData, extra);

  // For a group the third argument is the member list instead of a detail block, and it has to end
  // up in Members while Detail stays empty.
  TQELMapObject ghead;
  ghead.Tag = okGroup;
  auto members = MakeShared<TQelMapList>();
  members->AddObjectMem(RawVertices(okLine, kSquare));
  ghead.Count = members->Count();
  list.InsertObjectFile(0, ghead, members);
  EXPECT_EQ(list[0].Members, members);
  EXPECT_FALSE(list[0].Detail);
  // The insertion at 0 moved the first record to 1, so this one lands at 2. Its head still says
  // Count = 1, but without a block the record must report that it has no detail.
  list.AddObjectFile(head, nullptr);
  EXPECT_FALSE(list[2].hasDetail());
}

TEST(QelMapListTest, PutMapObjectAtCountAppends)
{
  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(1));
  list.PutMapObject(list.Count(), RawVertices(okLine, kSquare).Kode(2));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1].Kode, 2);
  // An index beyond Count appends one record and leaves no gap: with two records, index 5 stores
  // the new one at 2.
  list.PutMapObject(5, RawVertices(okLine, kSquare).Kode(3));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[2].Kode, 3);
  list.PutMapObject(0, RawVertices(okLine, kSquare).Kode(9));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Kode, 9);
}

TEST(QelMapListTest, PutReplacesReferencesWithoutTouchingOldData)
{
  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(1));
  const TQELMapObjectMem old = list.Get(0);
  TQELMapObjectMem edited = old;
  // The block has to be duplicated before the edit. A copied record points to the same bytes, so
  // writing through edited.Detail directly would also change old and the record in the list.
  edited.Detail = MakeDetail(*old.Detail);
  putSingle(*edited.Detail, 0, 42);
  list.Put(0, edited);
  EXPECT_EQ(getSingle(*list[0].Detail, 0), 42);
  EXPECT_EQ(getSingle(*old.Detail, 0), 0);  // the old block is still whole for its holder
}

TEST(QelMapListTest, IndexErrorsRaiseListError)
{
  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare));
  const TQELMapObjectMem o = list.Get(0);
  // InsertObjectFile takes a head without references, so one is made from the full record.
  const TQELMapObject head = o;
  EXPECT_THROW((void)list.Get(1), EListError);
  EXPECT_THROW((void)list.Get(-1), EListError);
  EXPECT_THROW((void)list.GetMapObject(1), EListError);
  EXPECT_THROW((void)list.Items(1), EListError);
  // Put refuses an index equal to Count, unlike PutMapObject, which appends there and raises an
  // error just for the negative index below.
  EXPECT_THROW(list.Put(1, o), EListError);
  EXPECT_THROW(list.Put(-1, o), EListError);
  EXPECT_THROW(list.PutMapObject(-1, o), EListError);
  // With one record the valid insert positions are 0 and 1, so 2 is the first one out of range.
  EXPECT_THROW(list.InsertObjectMem(2, o), EListError);
  EXPECT_THROW(list.InsertObjectMem(-1, o), EListError);
  EXPECT_THROW(list.InsertObjectFile(2, head, nullptr), EListError);
  EXPECT_THROW(list.DeleteObject(1), EListError);
  EXPECT_THROW(list.DeleteObject(-1), EListError);
  // None of the refused calls may have added or removed a record on its way to the error.
  EXPECT_EQ(list.Count(), 1);
}

TEST(QelMapListTest, DeleteNestedGroupReleasesEverything)
{
  // The records are built from the inside out. Group receives copies of its members, so a leaf
  // needs its address and extra data before it is put into a group; references added later would
  // not reach the group's copy.
  TQELMapObjectMem leafA = RawVertices(okPolygon, kSquare).Kode(1);
  TQELMapObjectMem leafB = Label({5, 5, 900, 0, 0, "abc"}).NoBox();
  leafA = Obj(leafA).Adres(3, "12").Extra(Byte(3), 0);
  leafB = Obj(leafB).Adres(4, "12").Extra(Byte(4), 0);
  TQELMapObjectMem inner = Group({leafB}).NoBox().Kode(2);
  inner = Obj(inner).Adres(5, "12").Extra(Byte(5), 0);
  TQELMapObjectMem outer = Group({leafA, inner}).NoBox().Kode(0);

  // Each watcher holds one more reference: the list has released the data when the watcher's
  // is the only one left. A watched member list keeps its members alive, so the lists are
  // checked and let go of first, the outer one before the inner one.
  using Watcher = std::function<long(bool drop)>;
  // The lambda takes the reference by value, so each watcher owns a share of its own. It is
  // mutable so that drop can reset that captured share without touching the others. After a drop
  // the watcher returns 0.
  const auto watch = [](auto ref) {
    return Watcher([ref](bool drop) mutable {
      if (drop)
        ref.reset();
      return ref.use_count();
    });
  };
  std::vector<Watcher> watched{
      watch(outer.Members), watch(inner.Members), watch(leafA.Detail), watch(leafA.AdresData),
      watch(leafA.ExtraData), watch(leafB.Detail), watch(leafB.AdresData), watch(leafB.ExtraData),
      watch(inner.AdresData), watch(inner.ExtraData)};

  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(10));
  list.AddObjectMem(outer);
  list.AddObjectMem(RawVertices(okLine, kSquare).Kode(11));
  // Without this the local records would keep every count above 1 and the checks after the
  // deletion could not succeed.
  leafA = leafB = inner = outer = TQELMapObjectMem{};  // the list holds the only references
  // A count above 1 here shows that the list does hold the data, so a count of 1 later can be put
  // down to DeleteObject.
  for (const auto& w : watched)
    ASSERT_GT(w(false), 1);

  list.DeleteObject(1);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Kode, 10);
  EXPECT_EQ(list[1].Kode, 11);
  // The order of the watchers matters. Dropping outer.Members destroys the outer list with its
  // records leafA and inner, which brings inner.Members down to 1; dropping that one frees leafB's
  // record. Without the drops leafA.Detail would still count 2, since the watched list would hold
  // the other share.
  for (std::size_t i = 0; i < watched.size(); ++i) {
    EXPECT_EQ(watched[i](false), 1) << "reference " << i << " still alive";
    watched[i](true);
  }
}

TEST(QelMapListTest, DeleteKeepsDataStillHeldByACopy)
{
  TQelMapList list;
  list.AddObjectMem(Group({RawVertices(okLine, kSquare).Kode(1)}).NoBox());
  // The snapshot shares the member list with the stored record, so the deletion takes away one of
  // two references and the members stay readable.
  const TQELMapObjectMem snapshot = list.Get(0);
  list.DeleteObject(0);
  ASSERT_TRUE(snapshot.Members);
  EXPECT_EQ(snapshot.Members->Count(), 1);
  EXPECT_EQ(snapshot.Members->Items(0).Detail->size(), 32u);
}

// CopyObject has to duplicate at every level: the member list, and the detail, address and extra
// data of the members as well as of the group. Pointers are compared for being different and
// contents for being equal.
TEST(QelMapListTest, CopyObjectIsIndependentOfItsSource)
{
  TQELMapObjectMem leaf = RawVertices(okPolygon, kSquare).Kode(1);
  leaf = Obj(leaf).Adres(7, "12").Extra(Byte(7), 0);
  TQELMapObjectMem group = Group({leaf, Label({1, 2, 900, 0, 0, "abc"}).NoBox()}).NoBox().Kode(9);
  group = Obj(group).Adres(8, "12").Extra(Byte(8), 0);
  TQelMapList list;
  list.AddObjectMem(group);
  leaf = group = TQELMapObjectMem{};

  TQelMapList copies;
  copies.AddObjectMem(TQelMapList::CopyObject(list[0]));
  const TQELMapObjectMem& src = list[0];
  const TQELMapObjectMem& cpy = copies[0];
  EXPECT_EQ(cpy.Kode, 9);
  EXPECT_NE(cpy.Members, src.Members);
  EXPECT_NE(cpy.AdresData, src.AdresData);
  EXPECT_NE(cpy.ExtraData, src.ExtraData);
  ASSERT_EQ(cpy.Members->Count(), 2);
  const TQELMapObjectMem& m0 = cpy.Members->Items(0);
  const TQELMapObjectMem& s0 = src.Members->Items(0);
  EXPECT_NE(m0.Detail, s0.Detail);
  EXPECT_EQ(*m0.Detail, *s0.Detail);
  EXPECT_NE(m0.AdresData, s0.AdresData);
  EXPECT_EQ(*m0.AdresData, *s0.AdresData);
  EXPECT_EQ(*m0.ExtraData, *s0.ExtraData);

  // Changing and then deleting the copy leaves the source as it was.
  putSingle(*m0.Detail, 0, 99);
  m0.AdresData->Dom = "99";
  // From here on cpy and m0 refer into a deleted record and must not be used, so the checks below
  // go through the source list.
  copies.DeleteObject(0);
  const TQELMapObjectMem& s = list[0];
  EXPECT_EQ(s.Members->Count(), 2);
  EXPECT_EQ(getSingle(*s.Members->Items(0).Detail, 0), 0);
  EXPECT_EQ(s.Members->Items(0).AdresData->Dom, "12");
  EXPECT_EQ(s.AdresData->Ulica, 8);
  EXPECT_EQ((*s.ExtraData)[50], 8);
  // A text block has 22 bytes besides its characters, so "abc" gives 25.
  EXPECT_EQ(s.Members->Items(1).Detail->size(), 25u);
}

// CloneObject takes the next code by reference, gives it to the object, goes on through the
// members depth first and leaves the variable at the first unused code.
TEST(QelMapListTest, CloneOfGroupNumbersDepthFirst)
{
  TQELMapObjectMem inner = Group({RawVertices(okLine, kSquare), RawVertices(okLine, kSquare)}).NoBox();
  struct Case {
    TQELMapObjectMem obj;
    std::vector<Integer> codes;  // group, then members depth first
    Integer codeAfter;
  };
  const std::vector<Case> cases{
      {Group({RawVertices(okLine, kSquare), Label({0, 0, 900, 0, 0, "abc"}).NoBox()}).NoBox(), {10, 11, 12}, 13},
      {Group({inner, RawVertices(okLine, kSquare)}).NoBox(), {10, 11, 12, 13, 14}, 15},
      {RawVertices(okLine, kSquare), {10}, 11},
  };
  for (const Case& c : cases) {
    Integer code = 10;
    const TQELMapObjectMem clone = TQelMapList::CloneObject(c.obj, code, 0, 0);
    std::vector<Integer> got;
    // A lambda cannot name itself, so it is handed to itself as self to recurse. It records a
    // group's code before its members' codes, the same order in which the clone is expected to
    // number them.
    auto walk = [&](auto&& self, const TQELMapObjectMem& o) -> void {
      got.push_back(o.Kode);
      if (o.Tag == okGroup)
        for (const auto& m : *o.Members)
          self(self, m);
    };
    walk(walk, clone);
    EXPECT_EQ(got, c.codes);
    EXPECT_EQ(code, c.codeAfter);
  }
}

TEST(QelMapListTest, CloneShiftsDetailByKind)
{
  TQELMapObjectMem text = Label({3, 4, 900, 0, 0, "abc"}).NoBox();
  text.CentreX = 1;
  text.CentreY = 2;
  const std::vector<TQELMapPixel> five{{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}};
  TQELMapObjectMem poly = RawVertices(okPolygon, five);
  poly.CentreX = 5;
  poly.CentreY = 7;
  // The 16 bytes would hold two vertices, so a clone that shifted a bitmap as if it had
  // coordinates would show up in the comparison of contents.
  TQELMapObjectMem bitmap;
  bitmap.Tag = okBitmap;
  bitmap.Count = 16;
  bitmap.Detail = MakeDetail(16, Byte(0x11));

  Integer code = 0;
  const TQELMapObjectMem t = TQelMapList::CloneObject(text, code, 100, 200);
  EXPECT_NE(t.Detail, text.Detail);
  EXPECT_EQ(getSingle(*t.Detail, 0), 103);
  EXPECT_EQ(getSingle(*t.Detail, 4), 204);
  // Everything after the anchor is copied unchanged.
  EXPECT_TRUE(std::equal(t.Detail->begin() + 8, t.Detail->end(), text.Detail->begin() + 8));
  EXPECT_EQ(getSingle(*text.Detail, 0), 3);  // the source is untouched
  EXPECT_EQ(t.CentreX, 101);
  EXPECT_EQ(t.CentreY, 202);

  const TQELMapObjectMem p = TQelMapList::CloneObject(poly, code, 100, 200);
  for (Integer i = 0; i < 5; ++i) {
    // Vertex i starts at byte i * 8 with X, and Y follows 4 bytes later. Vertex 3, (5,15), is read
    // at 24 and 28 and must have become (105,215).
    EXPECT_EQ(getSingle(*p.Detail, i * 8), five[i].X + 100) << i;
    EXPECT_EQ(getSingle(*p.Detail, i * 8 + 4), five[i].Y + 200) << i;
  }
  EXPECT_EQ(p.CentreX, 105);
  EXPECT_EQ(p.CentreY, 207);

  const TQELMapObjectMem b = TQelMapList::CloneObject(bitmap, code, 100, 200);
  EXPECT_NE(b.Detail, bitmap.Detail);
  EXPECT_EQ(*b.Detail, *bitmap.Detail);
}

// The shift is handed down to the members, while the group's own centre stays as it was: (50,60)
// is unchanged, but the member's centre (5,5) becomes (15,25).
TEST(QelMapListTest, CloneOfGroupKeepsItsCentreAndMovesMembers)
{
  TQELMapObjectMem member = RawVertices(okLine, kSquare);
  member.CentreX = 5;
  member.CentreY = 5;
  member = Obj(member).Adres(2, "12").Extra(Byte(2), 0);
  TQELMapObjectMem group = Group({member}).NoBox();
  group.CentreX = 50;
  group.CentreY = 60;
  group = Obj(group).Adres(3, "12").Extra(Byte(3), 0);
  Integer code = 1;
  const TQELMapObjectMem g = TQelMapList::CloneObject(group, code, 10, 20);
  EXPECT_EQ(g.CentreX, 50);
  EXPECT_EQ(g.CentreY, 60);
  EXPECT_NE(g.AdresData, group.AdresData);
  EXPECT_NE(g.ExtraData, group.ExtraData);
  const TQELMapObjectMem& m = g.Members->Items(0);
  EXPECT_EQ(m.CentreX, 15);
  EXPECT_EQ(m.CentreY, 25);
  EXPECT_EQ(getSingle(*m.Detail, 16), 20);  // vertex (10,10) moved
  EXPECT_EQ(getSingle(*m.Detail, 20), 30);
  EXPECT_NE(m.AdresData, member.AdresData);
  EXPECT_EQ(getSingle(*member.Detail, 16), 10);
}

TEST(QelMapListTest, CloneOfShortBlockStaysInsideIt)
{
  // A block holding fewer vertices than Count says: only the vertices present move.
  TQELMapObjectMem o = RawVertices(okLine, {{1, 1}, {2, 2}});
  // Ten vertices would need 80 bytes and the block has 16. Trusting Count would read and write
  // past its end.
  o.Count = 10;
  TQELMapObjectMem t;
  t.Tag = okText;
  t.Count = 25;
  // Four bytes cannot hold the 8-byte anchor of a text, so the clone must copy the block without
  // shifting anything.
  t.Detail = MakeDetail(4);
  Integer code = 0;
  const TQELMapObjectMem c = TQelMapList::CloneObject(o, code, 1, 1);
  EXPECT_EQ(c.Detail->size(), 16u);
  EXPECT_EQ(getSingle(*c.Detail, 8), 3);
  const TQELMapObjectMem ct = TQelMapList::CloneObject(t, code, 1, 1);
  EXPECT_EQ(*ct.Detail, *t.Detail);
}

// A vertex kind takes 8 bytes for each Count, so 3 gives 24. A group returns its Count as it is,
// and an unknown kind has size 0.
TEST(QelMapListTest, GetSizeDetailFollowsTheKind)
{
  TQELMapObjectMem o;
  o.Count = 3;
  o.Tag = okGroup;
  EXPECT_EQ(TQelMapList::GetSizeDetail(o), 3);
  o.Tag = okPolygon;
  EXPECT_EQ(TQelMapList::GetSizeDetail(o), 24);
  o.Tag = 9;
  EXPECT_EQ(TQelMapList::GetSizeDetail(o), 0);
}

TEST(QelMapListTest, ClearEmptiesAndReleases)
{
  TQelMapList list;
  list.AddObjectMem(RawVertices(okLine, kSquare));
  const DetailPtr watcher = list[0].Detail;
  // One share belongs to the list and one to the watcher, as the temporary record from the builder
  // is gone by now.
  ASSERT_EQ(watcher.use_count(), 2);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(watcher.use_count(), 1);
}

namespace {

//! Ten records with codes 0 .. 9, each with a detail block of its own.
TQelMapList tenRecords()
{
  TQelMapList list;
  for (Integer i = 0; i < 10; ++i)
    list.AddObjectMem(RawVertices(okLine, kSquare).Kode(i));
  return list;
}

//! Codes and detail blocks in list order: what two lists must share to be the same.
std::vector<std::pair<Integer, const DetailBlock*>> contentOf(const TQelMapList& list)
{
  // The block addresses are compared, not the bytes, so two lists match only if they share the
  // same blocks. The pointers own nothing and are good only while a list still holds the blocks.
  std::vector<std::pair<Integer, const DetailBlock*>> out;
  for (const TQELMapObjectMem& o : list)
    out.emplace_back(o.Kode, o.Detail.get());
  return out;
}

}  // namespace

TEST(QelMapListTest, BatchDeleteAndInsertEndAsOneByOne)
{
  const std::vector<std::vector<Integer>> deletions{{}, {0}, {9}, {0, 9}, {3, 4, 5}, {1, 4, 8}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  for (const auto& positions : deletions) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    TQelMapList batch = tenRecords();
    TQelMapList single = batch;  // the same records, sharing their blocks
    batch.DeleteObjects(positions);
    // Deleting from the back keeps the remaining positions valid. For {1, 4, 8}, taking 1 out
    // first would move the record at 4 to 3, and the next deletion would hit the wrong one.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
      single.DeleteObject(*it);
    EXPECT_EQ(contentOf(batch), contentOf(single));
  }
  // Positions are final places: each at most the count before plus the records before it.
  const std::vector<std::vector<Integer>> insertions{{0}, {10}, {0, 1, 2}, {10, 11}, {2, 5, 7}, {0, 4, 12}};
  for (const auto& positions : insertions) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    std::vector<TQELMapObjectMem> added;
    for (std::size_t i = 0; i < positions.size(); ++i)
      added.push_back(RawVertices(okPolygon, kSquare).Kode(100 + Integer(i)));
    TQelMapList batch = tenRecords();
    TQelMapList single = batch;
    batch.InsertObjects(positions, added);
    // Going upwards, each insertion lands behind the earlier ones and does not move them, so
    // one-by-one inserts reach the final places too. For {0, 4, 12} the list has 12 records before
    // the last insert, which makes 12 the end.
    for (std::size_t i = 0; i < positions.size(); ++i)
      single.InsertObjectMem(positions[i], added[i]);
    EXPECT_EQ(contentOf(batch), contentOf(single));
    for (std::size_t i = 0; i < positions.size(); ++i)
      EXPECT_EQ(batch[positions[i]].Detail, added[i].Detail);  // the inserted records share theirs
  }
}

TEST(QelMapListTest, BatchPositionsOutOfRangeOrOrderChangeNothing)
{
  // Beside negative, too large, repeated and falling positions, {0, 4, 10} has its bad entry last:
  // 0 and 4 must not be deleted before 10 is found to be out of range.
  const std::vector<std::vector<Integer>> badDeletions{{-1}, {10}, {2, 2}, {5, 3}, {0, 4, 10}};
  for (const auto& positions : badDeletions) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    TQelMapList list = tenRecords();
    const auto before = contentOf(list);
    const std::uint64_t revision = list.Revision();
    EXPECT_THROW(list.DeleteObjects(positions), EListError);
    EXPECT_EQ(contentOf(list), before);
    EXPECT_EQ(list.Revision(), revision);
  }
  // {10, 12} fails on its second entry, because ten records plus the one inserted before it allow
  // at most 11.
  const std::vector<std::vector<Integer>> badInsertions{{-1}, {11}, {3, 3}, {4, 2}, {10, 12}};
  for (const auto& positions : badInsertions) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    // There is one record for each position, so the error can come only from the positions and not
    // from a difference in number.
    const std::vector<TQELMapObjectMem> added(positions.size(), RawVertices(okPolygon, kSquare).Kode(100));
    TQelMapList list = tenRecords();
    const auto before = contentOf(list);
    EXPECT_THROW(list.InsertObjects(positions, added), EListError);
    EXPECT_EQ(contentOf(list), before);
  }
  TQelMapList list = tenRecords();
  const std::vector<TQELMapObjectMem> one(1, RawVertices(okPolygon, kSquare).Kode(100));
  // Both positions are valid here; two positions for one record is what has to be refused.
  EXPECT_THROW(list.InsertObjects(std::vector<Integer>{1, 2}, one), EListError);
  EXPECT_EQ(list.Count(), 10);
}
