// Tests of the map object record: vertex, text and note detail blocks, the lock rule,
// shared blocks, detail sizes, the address record and the box computation.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/qtcanvas.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using Vertices = std::vector<TQELMapPixel>;

// vertexCount() is also limited by the size of the block, so this is usable on a record whose
// Count is larger than what the block holds.
Vertices verticesOf(const TQELMapObjectMem& obj)
{
  Vertices out;
  for (Integer i = 0; i < obj.vertexCount(); ++i)
    out.push_back(obj.vertex(i));
  return out;
}

// The bytes are copied out because a field may start at an unaligned offset, such as 13 or 17 in a
// text block. The caller must make sure that offset + sizeof(T) lies within the block.
template <typename T>
T at(const DetailBlock& block, std::size_t offset)
{
  T v;
  std::memcpy(&v, block.data() + offset, sizeof v);
  return v;
}

// ---- vertices ---------------------------------------------------------------------------

struct VertexCase {
  // Printed with a failed check to tell which row of the table it came from.
  const char* what;
  Vertices before;
  Integer index;
  Vertices after;
};

// All coordinates differ, so swapped axes or a vertex moved to the wrong place cannot pass
// unnoticed.
const Vertices kTwo{{1, 2}, {3, 4}};
const Vertices kThree{{1, 2}, {3, 4}, {5, 6}};

// An index inside the range overwrites. Any index from Count upwards appends exactly one vertex at
// Count, without filling up the gap, and a negative one changes nothing.
TEST(MapObjectTest, PutCooOverwritesOrAppendsOneVertex)
{
  const std::vector<VertexCase> cases{
      {"no block, index 5: one vertex", {}, 5, {{9, 9}}},
      {"no block, index 0", {}, 0, {{9, 9}}},
      {"overwrite first", kTwo, 0, {{9, 9}, {3, 4}}},
      {"overwrite last", kTwo, 1, {{1, 2}, {9, 9}}},
      {"index = Count appends", kTwo, 2, {{1, 2}, {3, 4}, {9, 9}}},
      {"index = Count + 3 appends exactly one at 2", kTwo, 5, {{1, 2}, {3, 4}, {9, 9}}},
      {"negative index is refused", kTwo, -1, kTwo},
  };
  for (const auto& c : cases) {
    TQELMapObjectMem obj = RawVertices(okLine, c.before);
    DetailPutCoo(obj, c.index, 9, 9, false);
    EXPECT_EQ(verticesOf(obj), c.after) << c.what;
    EXPECT_EQ(obj.Count, Integer(c.after.size())) << c.what;
    // Three figures have to agree after each change: Count, the size worked out from the kind, and
    // the real size of the block. Three vertices give 24 bytes.
    EXPECT_EQ(GetSizeDetail(obj), Integer(c.after.size() * 8)) << c.what;
    EXPECT_EQ(obj.Detail->size(), c.after.size() * 8) << c.what;
  }
}

// Unlike DetailPutCoo, insertion does not refuse a negative index but moves it to the nearest end:
// -3 becomes 0, and 7 becomes 2 when there are two vertices.
TEST(MapObjectTest, InsCooInsertsBeforeIndex)
{
  const std::vector<VertexCase> cases{
      {"at the front", kTwo, 0, {{9, 9}, {1, 2}, {3, 4}}},
      {"in the middle", kTwo, 1, {{1, 2}, {9, 9}, {3, 4}}},
      {"at Count: the end", kTwo, 2, {{1, 2}, {3, 4}, {9, 9}}},
      {"no block gets one", {}, 0, {{9, 9}}},
      {"beyond Count goes to the end", kTwo, 7, {{1, 2}, {3, 4}, {9, 9}}},
      {"negative goes to the front", kTwo, -3, {{9, 9}, {1, 2}, {3, 4}}},
  };
  for (const auto& c : cases) {
    TQELMapObjectMem obj = RawVertices(okLine, c.before);
    DetailInsCoo(obj, c.index, 9, 9, false);
    EXPECT_EQ(verticesOf(obj), c.after) << c.what;
    EXPECT_EQ(obj.Count, Integer(c.after.size())) << c.what;
    EXPECT_EQ(obj.Detail->size(), c.after.size() * 8) << c.what;
  }
}

// Deletion neither clamps nor appends. Only 0 to Count - 1 has an effect, so an index equal to
// Count leaves the object as it was.
TEST(MapObjectTest, DelCooRemovesVertexAtIndex)
{
  const std::vector<VertexCase> cases{
      {"first", kThree, 0, {{3, 4}, {5, 6}}},
      {"middle", kThree, 1, {{1, 2}, {5, 6}}},
      {"last", kThree, 2, {{1, 2}, {3, 4}}},
      {"index = Count is refused", kThree, 3, kThree},
      {"negative is refused", kThree, -1, kThree},
      {"empty object: nothing", {}, 0, {}},
  };
  for (const auto& c : cases) {
    TQELMapObjectMem obj = RawVertices(okLine, c.before);
    DetailDelCoo(obj, c.index, false);
    EXPECT_EQ(verticesOf(obj), c.after) << c.what;
    EXPECT_EQ(obj.Count, Integer(c.after.size())) << c.what;
    // The real block size is not compared here, because the row for the empty object has no block
    // to look at.
    EXPECT_EQ(GetSizeDetail(obj), Integer(c.after.size() * 8)) << c.what;
  }
}

// A record without vertices holds no block at all, rather than a block of zero bytes. Code that
// reads Detail has to expect null after a deletion.
TEST(MapObjectTest, DeletingTheOnlyVertexDropsTheBlock)
{
  TQELMapObjectMem obj = RawVertices(okLine, {{1, 2}});
  DetailDelCoo(obj, 0, false);
  EXPECT_EQ(obj.Count, 0);
  EXPECT_EQ(obj.Detail, nullptr);
  EXPECT_EQ(GetSizeDetail(obj), 0);
}

TEST(MapObjectTest, GetCooReadsInRangeAndLeavesOutParametersOtherwise)
{
  const TQELMapObjectMem line = RawVertices(okLine, kThree);
  // Start values that do not occur in the data show whether the call has written to them.
  Single x = -7, y = -8;
  DetailGetCoo(line, 2, x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);

  const TQELMapObjectMem group = Group({line}).NoBox();
  const TQELMapObjectMem empty = RawVertices(okLine, {});
  const std::vector<std::pair<const TQELMapObjectMem*, Integer>> untouched{
      {&line, -1}, {&line, 3}, {&line, 1000}, {&empty, 0}, {&group, 0}};
  for (const auto& [obj, index] : untouched) {
    // Set again for each case, so that a write in one case cannot hide or cause a failure in the
    // next.
    x = -7, y = -8;
    DetailGetCoo(*obj, index, x, y);
    EXPECT_EQ(x, -7) << "index " << index;
    EXPECT_EQ(y, -8) << "index " << index;
  }
}

TEST(MapObjectTest, VertexOperationsRefuseGroups)
{
  // Count is 2 for the group, so index 0 would be in range if members were taken for vertices. The
  // kind has to be checked first; otherwise DetailPutCoo could give the group a detail block.
  const TQELMapObjectMem member = RawVertices(okLine, kTwo);
  TQELMapObjectMem group = Group({member, member}).NoBox();
  DetailPutCoo(group, 0, 9, 9, false);
  DetailInsCoo(group, 0, 9, 9, false);
  DetailDelCoo(group, 0, false);
  EXPECT_EQ(group.Count, 2);
  EXPECT_EQ(group.Detail, nullptr);
  EXPECT_EQ(group.Members->Count(), 2);
}

// ---- lock rule --------------------------------------------------------------------------

struct ChangingOperation {
  // One row for each function that must obey the lock. The tag gives the object a kind that the
  // function accepts, so that a refusal can be put down to the lock.
  const char* name;
  Byte tag;
  std::function<void(TQELMapObjectMem&, bool mpLocked)> run;
};

TEST(MapObjectTest, LockRuleRefusesChangesOnlyWhileMapIsLocked)
{
  // Each call would really change the object made from kTwo, by new coordinates, another Count or
  // another block size. An operation without effect would look like a refusal.
  const std::vector<ChangingOperation> operations{
      {"DetailPutCoo", okLine, [](auto& o, bool m) { DetailPutCoo(o, 0, 9, 9, m); }},
      {"DetailInsCoo", okLine, [](auto& o, bool m) { DetailInsCoo(o, 0, 9, 9, m); }},
      {"DetailDelCoo", okLine, [](auto& o, bool m) { DetailDelCoo(o, 0, m); }},
      {"DetailPutText", okText,
       [](auto& o, bool m) { DetailPutText(o, TQELMapText{1, 2, 0, 0, 10, "new"}, m); }},
      {"DetailPutZametka", okZametka,
       [](auto& o, bool m) { DetailPutZametka(o, TQELMapZametka{1, 2, "L", "P", "new"}, m); }},
  };
  struct LockCase {
    bool objLock;
    bool mpLocked;
    bool changes;
  };
  // A change is refused only when both the object's Lock and the map's lock are set; either one
  // alone lets it through.
  const LockCase locks[]{{true, true, false}, {true, false, true}, {false, true, true}, {false, false, true}};

  for (const auto& op : operations) {
    for (const auto& l : locks) {
      TQELMapObjectMem obj = RawVertices(op.tag, kTwo);
      obj.Lock = l.objLock;
      // The bytes are copied, not the pointer, because the operations change the block in place
      // and a shared pointer would show the new contents on both sides.
      const DetailBytes before = *obj.Detail;
      op.run(obj, l.mpLocked);
      // The order matters: a null Detail counts as changed and is tested before the block is read.
      const bool changed = obj.Count != 2 || !obj.Detail || *obj.Detail != before;
      EXPECT_EQ(changed, l.changes) << op.name << " Lock=" << l.objLock << " mpLocked=" << l.mpLocked;
    }
  }
}

// ---- shared blocks ----------------------------------------------------------------------

// A copy of a record (as Get and the edit buffer make) shares the detail block: changes in
// place reach it at once, while its own Count is only updated when the record is stored.
TEST(MapObjectTest, CopySharesTheBlockChangedInPlace)
{
  TQELMapObjectMem obj = RawVertices(okLine, kTwo);
  const TQELMapObjectMem copy = obj;

  DetailPutCoo(obj, 1, 9, 9, false);
  EXPECT_EQ(copy.vertex(1), (TQELMapPixel{9, 9}));

  // With two vertices, index 10 appends at 2 and the block grows to 24 bytes. It must stay the
  // same block object, or the copy would lose touch with the edits. The copy's own Count stays 2
  // until the record is stored again.
  DetailPutCoo(obj, 10, 7, 7, false);  // grows the shared block
  EXPECT_EQ(copy.Detail, obj.Detail);
  EXPECT_EQ(copy.Detail->size(), 3u * 8);
  EXPECT_EQ(copy.Count, 2);

  DetailInsCoo(obj, 0, 5, 5, false);
  EXPECT_EQ(copy.vertex(0), (TQELMapPixel{5, 5}));
}

TEST(MapObjectTest, CopyKeepsItsBlockWhenTheOriginalCreatesOrDropsOne)
{
  // Created: the new block belongs to the record it was created for.
  TQELMapObjectMem fresh = RawVertices(okLine, {});
  const TQELMapObjectMem freshCopy = fresh;
  // With no block there was nothing to share, so the one created here is known to fresh alone.
  DetailPutCoo(fresh, 0, 1, 1, false);
  EXPECT_EQ(freshCopy.Detail, nullptr);

  // Dropped: the copy still holds the last vertex.
  TQELMapObjectMem single = RawVertices(okLine, {{4, 5}});
  const TQELMapObjectMem singleCopy = single;
  // The record lets go of its reference and leaves the block itself alone. Emptying the shared
  // block instead would take the last vertex away from the copy too.
  DetailDelCoo(single, 0, false);
  EXPECT_EQ(single.Detail, nullptr);
  EXPECT_EQ(verticesOf(singleCopy), (Vertices{{4, 5}}));
}

TEST(MapObjectTest, StaleCopyOfAShortenedBlockReadsOnlyWhatIsThere)
{
  TQELMapObjectMem obj = RawVertices(okLine, kThree);
  TQELMapObjectMem stale = obj;
  DetailDelCoo(obj, 0, false);  // shared block now holds 2 vertices; stale.Count is 3

  // The block now has 16 bytes, which limits the count to 2 although the stale Count says 3.
  // Without that limit vertex(2) would read behind the end.
  EXPECT_EQ(stale.vertexCount(), 2);
  EXPECT_EQ(stale.vertex(2), TQELMapPixel{});
  Single x = -1, y = -1;
  DetailGetCoo(stale, 2, x, y);
  EXPECT_EQ(x, -1);

  // Changing through the stale copy works from its own Count without leaving the block.
  DetailPutCoo(stale, 2, 8, 8, false);
  // Index 2 is below the stale Count of 3 but beyond the two vertices left. The block therefore
  // has to grow to 24 bytes first, and (8,8) lands in the new place.
  EXPECT_EQ(verticesOf(stale), (Vertices{{3, 4}, {5, 6}, {8, 8}}));
}

TEST(MapObjectTest, VertexAccessorsIgnoreIndicesOutsideTheBlock)
{
  TQELMapObjectMem obj = RawVertices(okLine, kTwo);
  obj.setVertex(1, {7, 8});
  // setVertex never makes a block longer: an index equal to Count is ignored here, where
  // DetailPutCoo would append.
  obj.setVertex(2, {0, 0});
  obj.setVertex(-1, {0, 0});
  EXPECT_EQ(verticesOf(obj), (Vertices{{1, 2}, {7, 8}}));
  EXPECT_EQ(obj.vertex(-1), TQELMapPixel{});
  EXPECT_EQ(obj.vertex(2), TQELMapPixel{});
}

// ---- text and note blocks ---------------------------------------------------------------

TEST(MapObjectTest, TextBlockLayout)
{
  TQELMapObjectMem obj;
  obj.Tag = okText;
  // Both coordinates can be held exactly in binary, so they can be compared for equality after the
  // round trip.
  const TQELMapText text{1.5f, -2.25f, 900, 1, 12, "abc"};
  DetailPutText(obj, text, false);

  ASSERT_NE(obj.Detail, nullptr);
  const DetailBlock& b = *obj.Detail;
  // The fixed fields take 4 + 4 + 4 + 1 + 4 + 4 = 21 bytes, followed by three characters and a
  // zero byte, which makes 25.
  EXPECT_EQ(obj.Count, 25);
  // Stops the test on a wrong size, since the reads below go to fixed offsets without checking
  // them.
  ASSERT_EQ(b.size(), 25u);
  EXPECT_EQ(at<Single>(b, 0), 1.5f);
  EXPECT_EQ(at<Single>(b, 4), -2.25f);
  EXPECT_EQ(at<Integer>(b, 8), 900);
  EXPECT_EQ(b[12], 1);
  // The one-byte field at 12 puts the following integers at 13 and 17, with no padding between
  // them.
  EXPECT_EQ(at<Integer>(b, 13), 12);
  EXPECT_EQ(at<Integer>(b, 17), 3);
  EXPECT_EQ(std::string(b.begin() + 21, b.begin() + 24), "abc");
  EXPECT_EQ(b[24], 0);

  TQELMapText back;
  DetailGetText(obj, back);
  EXPECT_EQ(back, text);
}

TEST(MapObjectTest, PutTextResizesToTheNewLength)
{
  TQELMapObjectMem obj;
  obj.Tag = okText;
  DetailPutText(obj, {0, 0, 0, 0, 10, "abcdef"}, false);
  const auto block = obj.Detail;
  DetailPutText(obj, {0, 0, 0, 0, 10, "ab"}, false);
  EXPECT_EQ(obj.Detail, block);  // resized in place
  // 22 fixed bytes and two characters. The block must shrink along with the text, as Count gives
  // the size in bytes for this kind.
  EXPECT_EQ(obj.Count, 24);
  EXPECT_EQ(obj.Detail->size(), 24u);
  DetailPutText(obj, {0, 0, 0, 0, 10, ""}, false);
  EXPECT_EQ(obj.Count, 22);

  // Every field starts with a value other than the stored one, so a field that DetailGetText skips
  // would show, including the text, which has to become empty.
  TQELMapText back{5, 5, 5, 5, 5, "old"};
  DetailGetText(obj, back);
  EXPECT_EQ(back, (TQELMapText{0, 0, 0, 0, 10, ""}));
}

TEST(MapObjectTest, NoteBlockLayout)
{
  TQELMapObjectMem obj;
  obj.Tag = okZametka;
  // Longer than the 30 characters a name field holds, so it is cut to 30 when it is written.
  const std::string longName(40, 'p');
  DetailPutZametka(obj, {3, 4, "lib", longName, ""}, false);

  ASSERT_NE(obj.Detail, nullptr);
  const DetailBlock& b = *obj.Detail;
  // Two coordinates take 8 bytes, two name fields 31 each with their length byte, the text length
  // 4 and the final zero 1: 8 + 62 + 4 + 1 = 75 for an empty text.
  EXPECT_EQ(obj.Count, 75);
  ASSERT_EQ(b.size(), 75u);
  EXPECT_EQ(at<Single>(b, 0), 3.0f);
  EXPECT_EQ(at<Single>(b, 4), 4.0f);
  EXPECT_EQ(b[8], 3);
  EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 12), "lib");
  EXPECT_EQ(b[39], 30);
  EXPECT_EQ(std::string(b.begin() + 40, b.begin() + 70), std::string(30, 'p'));
  EXPECT_EQ(at<Integer>(b, 70), 0);
  EXPECT_EQ(b[74], 0);

  DetailPutZametka(obj, {3, 4, "lib", "pic", "line 1\r\nline 2"}, false);
  // The line break counts as two characters, so the text has 6 + 2 + 6 = 14. The short name leaves
  // the total alone because name fields have a fixed width.
  EXPECT_EQ(obj.Count, 14 + 75);
  EXPECT_EQ(at<Integer>(*obj.Detail, 70), 14);
  EXPECT_EQ(std::string(obj.Detail->begin() + 74, obj.Detail->begin() + 88), "line 1\r\nline 2");

  TQELMapZametka back;
  DetailGetZametka(obj, back);
  EXPECT_EQ(back, (TQELMapZametka{3, 4, "lib", "pic", "line 1\r\nline 2"}));
}

TEST(MapObjectTest, ReadingWithoutABlockLeavesTheOutParameter)
{
  // A default record has no block, and a reader must then leave the caller's values alone instead
  // of clearing them.
  const TQELMapObjectMem obj;
  TQELMapText text{1, 2, 3, 4, 5, "keep"};
  DetailGetText(obj, text);
  EXPECT_EQ(text, (TQELMapText{1, 2, 3, 4, 5, "keep"}));
  TQELMapZametka note{1, 2, "a", "b", "keep"};
  DetailGetZametka(obj, note);
  EXPECT_EQ(note, (TQELMapZametka{1, 2, "a", "b", "keep"}));
}

TEST(MapObjectTest, StoredLengthBeyondTheBlockIsCut)
{
  TQELMapObjectMem text;
  text.Tag = okText;
  DetailPutText(text, {0, 0, 0, 0, 10, "abc"}, false);
  const Integer huge = 1 << 30;
  // Offset 17 holds the text length. The characters start at 21 and the block ends at 25, so
  // whatever the stored length claims, at most 4 bytes can be read.
  std::memcpy(text.Detail->data() + 17, &huge, 4);
  TQELMapText t;
  DetailGetText(text, t);
  EXPECT_EQ(t.Text, std::string("abc") + '\0');  // the characters and the trailing byte

  TQELMapObjectMem note;
  note.Tag = okZametka;
  DetailPutZametka(note, {0, 0, "", "", "xy"}, false);
  const Integer negative = -5;
  // Offset 70 holds the note's text length. A negative one has to give an empty text; converted to
  // an unsigned size it would turn into a huge number.
  std::memcpy(note.Detail->data() + 70, &negative, 4);
  TQELMapZametka z;
  DetailGetZametka(note, z);
  EXPECT_EQ(z.Text, "");
}

// ---- sizes and the address record -------------------------------------------------------

TEST(MapObjectTest, SizeDetailByKind)
{
  struct Case {
    Byte tag;
    Integer count;
    Integer size;
  };
  // Kinds made of vertices take 8 bytes for each Count, so 7 gives 56. For text, bitmap and note
  // Count already is the size in bytes, a group returns its number of members, and unknown tags
  // give 0.
  const Case cases[]{
      {okPolygon, 4, 32}, {okLine, 2, 16},   {okPixel, 1, 8},     {okBezier, 7, 56},
      {okEllipse, 4, 32}, {okText, 25, 25},  {okBitmap, 100, 100}, {okZametka, 75, 75},
      {okGroup, 3, 3},    {9, 12, 0},        {255, 12, 0},
  };
  for (const auto& c : cases) {
    TQELMapObjectMem obj;
    obj.Tag = c.tag;
    obj.Count = c.count;
    EXPECT_EQ(GetSizeDetail(obj), c.size) << "Tag " << int(c.tag);
  }
}

TEST(MapObjectTest, AdresRecordLayout)
{
  // The -1 shows that the second number is a signed 16-bit value, stored as FF FF at offsets 9 and
  // 10. The field before it keeps its full width: a length byte at 2 and six characters from 3 to
  // 8, even if just three are used.
  const TQELMapAdres adres{12, "15a", -1, ""};
  std::array<Byte, kAdresRecordSize> bytes{};
  EncodeAdres(adres, bytes);
  EXPECT_EQ(bytes[0], 12);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 6), "15a");
  EXPECT_EQ(bytes[9], 0xFF);
  EXPECT_EQ(bytes[10], 0xFF);
  EXPECT_EQ(bytes[11], 0);
  EXPECT_EQ(DecodeAdres(bytes), adres);

  // The seventh character does not fit the six-character field and is lost, while -300 survives in
  // two bytes.
  const TQELMapAdres corner{-300, "1234567", 7, "12/3"};
  EncodeAdres(corner, bytes);
  EXPECT_EQ(DecodeAdres(bytes), (TQELMapAdres{-300, "123456", 7, "12/3"}));

  bytes[2] = 200;  // a length byte beyond the field's capacity
  EXPECT_EQ(DecodeAdres(bytes).Dom.size(), 6u);

  // Characters after the stored length are not part of the number, nor written back.
  bytes[2] = 2;
  const char stored[] = "12xyz!";
  // Copies six characters without the literal's terminator, which would otherwise overwrite the
  // number at offset 9.
  std::memcpy(bytes.data() + 3, stored, 6);
  const TQELMapAdres cut = DecodeAdres(bytes);
  EXPECT_EQ(cut.Dom, "12");
  std::array<Byte, kAdresRecordSize> again{};
  EncodeAdres(cut, again);
  EXPECT_EQ(again[2], 2);
  for (int i = 5; i < 9; ++i)
    EXPECT_EQ(again[std::size_t(i)], 0) << i;
}

// ---- box --------------------------------------------------------------------------------

void expectBox(const TQELMapObjectMem& obj, std::array<Single, 8> corners, const char* what)
{
  // The corners run top left, top right, bottom right, bottom left, with Y growing downwards. They
  // are compared as one array, so a failure prints all eight values together.
  const std::array<Single, 8> got{obj.X, obj.Y, obj.X1, obj.Y1, obj.X2, obj.Y2, obj.X3, obj.Y3};
  EXPECT_EQ(got, corners) << what;
}

TEST(MapObjectTest, RaschetVertexKindsWidenByHalfThePen)
{
  struct Case {
    const char* what;
    Byte tag;
    Vertices vertices;
    Integer penWidth;
    std::array<Single, 8> corners;
  };
  const Vertices square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // In the row with pen 3, X runs from -4 to 2 and Y from 3 to 8, and 1.5 is added on each side:
  // -5.5 to 3.5 and 1.5 to 9.5. Halving the width as an integer would give 1 and fail.
  const std::vector<Case> cases{
      {"square, pen 2", okPolygon, square, 2, {-1, -1, 11, -1, 11, 11, -1, 11}},
      {"square, pen 0", okPolygon, square, 0, {0, 0, 10, 0, 10, 10, 0, 10}},
      {"odd pen 3 gives 1.5", okLine, {{2, 3}, {-4, 8}}, 3, {-5.5, 1.5, 3.5, 1.5, 3.5, 9.5, -5.5, 9.5}},
      {"single point mark", okPixel, {{5, 5}}, 0, {5, 5, 5, 5, 5, 5, 5, 5}},
      {"extremes not at vertex 0", okBezier, {{5, 5}, {1, 9}, {8, 2}, {3, 3}}, 0, {1, 2, 8, 2, 8, 9, 1, 9}},
      {"rotated ellipse frame", okEllipse, {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, 4, {-2, -2, 12, -2, 12, 12, -2, 12}},
  };
  for (const auto& c : cases) {
    TQELMapObjectMem obj = RawVertices(c.tag, c.vertices);
    obj.Pen.Width = c.penWidth;
    // Vertex kinds need no measuring, so they must work without a canvas.
    RaschetMapObject(obj, nullptr, {});
    expectBox(obj, c.corners, c.what);
  }
}

TEST(MapObjectTest, RaschetNoteTakesItsPointWhateverThePen)
{
  TQELMapObjectMem note;
  note.Tag = okZametka;
  // Widening by half of this pen would move each side by 4, so the box collapsing to one point
  // shows that the pen is ignored for notes.
  note.Pen.Width = 8;
  DetailPutZametka(note, {7, -3, "lib", "pic", "text"}, false);
  RaschetMapObject(note, nullptr, {});
  expectBox(note, {7, -3, 7, -3, 7, -3, 7, -3}, "note");
}

TEST(MapObjectTest, RaschetGroupSpansItsMembers)
{
  TQELMapObjectMem group = Group({RawVertices(okPolygon, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}), RawVertices(okPolygon, {{10, 10}, {20, 10}, {20, 15}, {10, 15}})}).NoBox();
  RaschetMapObject(group, nullptr, {});
  expectBox(group, {0, 0, 20, 0, 20, 15, 0, 15}, "two rectangles");
  // The members' boxes were computed first.
  expectBox((*group.Members)[1], {10, 10, 20, 10, 20, 15, 10, 15}, "member");

  group.Pen.Width = 2;
  // The second run must start from the members again. Widening by 1 turns (0,0)-(20,15) into
  // (-1,-1)-(21,16).
  RaschetMapObject(group, nullptr, {});
  expectBox(group, {-1, -1, 21, -1, 21, 16, -1, 16}, "widened by the group's pen");
}

TEST(MapObjectTest, RaschetNestedGroupComputesInnerGroupsFirst)
{
  TQELMapObjectMem inner = Group({RawVertices(okPolygon, {{-4, 2}, {0, 2}, {0, 3}, {-4, 3}})}).NoBox();
  inner.Pen.Width = 2;  // the inner group's box is (-5,1)-(1,4)
  // The outer box takes in the inner group's widened box: -5 comes from there, while 0, 5 and 5
  // come from the square. If the inner group were not computed first, its left side would be
  // missing.
  TQELMapObjectMem outer = Group({inner, RawVertices(okPolygon, {{0, 0}, {5, 0}, {5, 5}, {0, 5}})}).NoBox();
  RaschetMapObject(outer, nullptr, {});
  expectBox(outer, {-5, 0, 5, 0, 5, 5, -5, 5}, "nested");
}

TEST(MapObjectTest, RaschetLeavesBoxlessObjectsUnchanged)
{
  // Eight different values that form no rectangle, so a single overwritten corner is noticed.
  const std::array<Single, 8> marker{1, 2, 3, 4, 5, 6, 7, 8};
  auto marked = [&](TQELMapObjectMem obj) {
    obj.X = 1, obj.Y = 2, obj.X1 = 3, obj.Y1 = 4, obj.X2 = 5, obj.Y2 = 6, obj.X3 = 7, obj.Y3 = 8;
    return obj;
  };
  TQELMapObjectMem bitmap = RawVertices(okBitmap, {});
  // The vertex builder was given no points, so the block and its Count are set by hand.
  bitmap.Detail = MakeDetail(100, Byte(0xAB));
  bitmap.Count = 100;
  TQELMapObjectMem emptyGroup = Group({}).NoBox();
  TQELMapObjectMem text;
  text.Tag = okText;
  // This text has a complete block, so the missing canvas is the only reason left for its box to
  // stay unchanged.
  DetailPutText(text, {0, 0, 0, 0, 10, "abc"}, false);

  const std::vector<std::pair<const char*, TQELMapObjectMem>> cases{
      {"bitmap", marked(bitmap)},
      {"unknown kind", marked(RawVertices(9, kTwo))},
      {"polygon without vertices", marked(RawVertices(okPolygon, {}))},
      {"group without members", marked(emptyGroup)},
      {"group without a member list", marked(RawVertices(okGroup, {}))},
      {"text without a canvas", marked(text)},
      {"text without a block", marked(RawVertices(okText, {}))},
      {"note without a block", marked(RawVertices(okZametka, {}))},
  };
  // Taken by value, since the computation works on the object itself and the table is const.
  for (auto [what, obj] : cases) {
    RaschetMapObject(obj, nullptr, {});
    expectBox(obj, marker, what);
  }
}

// Text labels are measured with the canvas's real fonts, so these tests assert how the
// corners relate to the anchor and to the measured extent, not pixel counts.
class MapObjectTextTest : public ::testing::Test {
 protected:
  // Has to be declared before the canvas made from it: members are created in this order and
  // destroyed in reverse, so the canvas goes before its image.
  QImage image{64, 64, QImage::Format_RGB32};
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  TextMeasureFonts fonts;

  TQELMapObjectMem label(Integer angle, Byte font = 0)
  {
    TQELMapObjectMem obj;
    obj.Tag = okText;
    obj.Pen.Width = 6;  // text boxes are not widened by the pen
    DetailPutText(obj, {100, 50, angle, font, 10, "Hello"}, false);
    return obj;
  }
};

TEST_F(MapObjectTextTest, UnrotatedBoxRunsRightAndDownFromTheAnchor)
{
  TQELMapObjectMem obj = label(0);
  RaschetMapObject(obj, canvas.get(), fonts);

  // The font stays on the canvas: Size 10 means characters of 100 pixels.
  EXPECT_EQ(canvas->Font.Height(), -100);
  // Works only because the computation above leaves its font selected; with another font the
  // extent would not match the box.
  const TSize extent = canvas->TextExtent(AnsiString("Hello"));
  // Measured with characters ten times the text size and scaled back here. The division comes
  // before the conversion to Single, which matters because the corners are compared for exact
  // equality.
  const Single width = Single(extent.cx / 10);
  const Single height = Single(extent.cy / 10);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  expectBox(obj, {100, 50, 100 + width, 50, 100 + width, 50 + height, 100, 50 + height}, "angle 0");
}

TEST_F(MapObjectTextTest, QuarterTurnTurnsCornersAboutTheAnchor)
{
  TQELMapObjectMem flat = label(0);
  RaschetMapObject(flat, canvas.get(), fonts);
  // The unrotated box supplies the measurements: its top edge is the text width and its left edge
  // the height.
  const Single width = flat.X1 - flat.X;
  const Single height = flat.Y3 - flat.Y;

  // Angles are in tenths of a degree, so 900 is a quarter turn.
  TQELMapObjectMem turned = label(900);
  RaschetMapObject(turned, canvas.get(), fonts);
  EXPECT_EQ(turned.X, 100);
  EXPECT_EQ(turned.Y, 50);
  // Counter-clockwise on screen: the baseline now runs straight up from the anchor.
  EXPECT_NEAR(turned.X1, 100, 1e-3);
  // The turned corners are compared with a tolerance because rotation may leave small rounding
  // errors; the anchor itself must not move at all. What ran right by width now runs up, and what
  // ran down by height now runs right.
  EXPECT_NEAR(turned.Y1, 50 - width, 1e-3);
  EXPECT_NEAR(turned.X2, 100 + height, 1e-3);
  EXPECT_NEAR(turned.Y2, 50 - width, 1e-3);
  EXPECT_NEAR(turned.X3, 100 + height, 1e-3);
  EXPECT_NEAR(turned.Y3, 50, 1e-3);
}

TEST_F(MapObjectTextTest, MeasuresWithAPlainFontOfTheChosenFace)
{
  struct Case {
    Byte font;
    AnsiString face;
  };
  fonts.FontSystem = "Liberation Sans";
  fonts.FontSystem1 = "Liberation Mono";
  // Font 1 selects FontSystem1, and the unknown number 7 falls back to FontSystem just as 0 does.
  const Case cases[]{{0, "Liberation Sans"}, {1, "Liberation Mono"}, {7, "Liberation Sans"}};
  for (const auto& c : cases) {
    // A rotated bold font left on the canvas must not shape the measurement.
    TLogFont previous = canvas->Font.GetDescription();
    previous.Escapement = previous.Orientation = 450;
    previous.Weight = 700;
    // Done again in every round, because each measurement replaces the canvas font with a plain
    // one.
    canvas->Font.SetDescription(previous);

    TQELMapObjectMem obj = label(0, c.font);
    RaschetMapObject(obj, canvas.get(), fonts);
    const TLogFont lf = canvas->Font.GetDescription();
    EXPECT_EQ(lf.FaceName, c.face) << int(c.font);
    EXPECT_EQ(lf.Height, -100);
    EXPECT_EQ(lf.Escapement, 0);
    EXPECT_EQ(lf.Orientation, 0);
    EXPECT_EQ(lf.Weight, 400);
    EXPECT_EQ(obj.X1 - obj.X, Single(canvas->TextExtent(AnsiString("Hello")).cx / 10));
    // The top edge is level, so the 45 degree slant left on the canvas did not get into the box.
    EXPECT_EQ(obj.Y1, obj.Y);
  }
}

}  // namespace
}  // namespace korvane
