// Reading a map's objects on several threads gives what reading them in file order gives:
// the same records, blocks, members, boxes, extent, streets and header, the same progress,
// and for a malformed file the same error text.
#include "model/mapfile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "model/maplist.h"
#include "model/sampletown.h"
#include "platform/qtcanvas.h"
#include "platform/streams.h"
#include "support/map_builder.h"
#include "support/map_fixtures.h"
#include "support/test_streams.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Serialises through the writer, so two contents give equal strings exactly when everything
// written from their header, streets and objects agrees. The extent is not passed to the writer,
// which is why expectSame compares it separately.
std::string bytesOf(const MapFileContent& c)
{
  TMemoryStream s;
  WriteMapFile(s, c.header, c.streets, c.objects);
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// Which stream read() builds over the bytes: a memory stream, a file in a temporary directory, or
// a PartialStream for input that falls short.
enum class From { Memory, File, Short };

//! What a read gives: the content or the error text, with the progress reported and where
//! the stream stands afterwards.
struct Outcome {
  // Set only when ReadMapFile returns; after an EReadError it stays empty and the error text is
  // filled instead.
  std::optional<MapFileContent> content;
  std::string error;
  std::vector<int> progress;
  std::int64_t position = -1;
};

// Runs one load and records what can be observed of it. With `threads` 1 it gives the reference
// the other runs are compared with, and 0 leaves the choice to the reader. Only EReadError becomes
// an Outcome; an exception of another type escapes and fails the calling test.
Outcome read(const std::string& bytes, int threads, bool withCanvas, From from = From::Memory)
{
  Outcome out;
  QImage image(64, 64, QImage::Format_RGB32);
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  MapReadOptions o;
  o.decodeThreads = threads;
  o.sourceName = QStringLiteral("town.map");
  o.canvas = withCanvas ? canvas.get() : nullptr;
  o.progress = [&](int p) { out.progress.push_back(p); };
  // Declared before the stream, so it is destroyed after it: the file is closed by the time the
  // directory is removed.
  QTemporaryDir dir;
  std::unique_ptr<TStream> s;
  if (from == From::File) {
    const QString path = dir.filePath(QStringLiteral("t.map"));
    {
      // The inner scope closes the writer before the same path is opened for reading.
      TFileStream w(path, fmCreate);
      w.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
    }
    s = std::make_unique<TFileStream>(path, fmOpenRead);
  } else if (from == From::Short) {
    s = std::make_unique<PartialStream>(bytes, PartialStream::kWhole, 1000);
  } else {
    s = std::make_unique<TMemoryStream>(bytes);
  }
  try {
    out.content = ReadMapFile(*s, o);
  } catch (const EReadError& e) {
    out.error = e.what();
  }
  // Taken after the try block, so a failed read also reports where it left the stream, and
  // expectSame compares that too.
  out.position = s->Position();
  return out;
}

// Compares everything an Outcome holds. The error, progress and position are checked first and
// without stopping, so a mismatch there is still reported when one read failed and the other did
// not.
void expectSame(const Outcome& got, const Outcome& want, const std::string& where)
{
  SCOPED_TRACE(where);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.progress, want.progress);
  EXPECT_EQ(got.position, want.position);
  // Must stop here on a mismatch, because both optionals are dereferenced below. When both reads
  // failed there is no content left to compare.
  ASSERT_EQ(bool(got.content), bool(want.content));
  if (!got.content)
    return;
  const MapFileContent& a = *got.content;
  const MapFileContent& b = *want.content;
  EXPECT_EQ(a.header, b.header);
  EXPECT_EQ(a.streets, b.streets);
  // Compared as raw bytes because == would not do: a NaN never equals itself, and -0.0 equals 0.0
  // although the two differ in their sign bit.
  EXPECT_EQ(0, std::memcmp(&a.extent, &b.extent, sizeof a.extent)) << "extents differ";
  fixtures::ExpectSameList(a.objects, b.objects, true, "object");
  EXPECT_EQ(bytesOf(a), bytesOf(b));
}

//! A map of every kind, with groups holding labels (some nested), groups without them,
//! two-point ellipses, addresses, extension records, a large bitmap, and `lead` small
//! squares in front, so that the ranges of a parallel read are cut at other entries.
std::string mixedMap(int lead, int repeats = 12)
{
  MapBuilder m;
  m.Street(1, "ЛЕНИНА").Street(2, "МИРА");
  for (int i = 0; i < lead; ++i)
    m.Add(Box(Single(i), 0, Single(i + 2), 3));
  // Each round is shifted 40 units to the right, so the same shapes recur at new coordinates:
  // round 3 starts at x = 120.
  for (int r = 0; r < repeats; ++r) {
    const auto x = Single(r * 40);
    m.Add(Text(x, 10, 0, "Площадь", 10 + r % 3));
    m.Add(Group({Box(x, 20, x + 5, 25), Text(x + 1, 21, 90, "Сквер")}).Kode(100 + r));
    m.Add(Polygon({{x, 0}, {x + 8, 0}, {x + 4, 6}}).Adres(1, "12А", 2, "3").Extra(Byte(r), 7));
    // The label sits three groups deep, so its measured box has to pass through each enclosing
    // group before the outermost box is right.
    m.Add(Group({Group({Group({Text(x, 30, 0, "Дом"), Line({{x, 30}, {x + 3, 40}})})}), Box(x, 50, x + 1, 51)}));
    m.Add(Group({Box(x, 60, x + 9, 69), Line({{x, 60}, {x + 9, 69}})}).PenWidth(3));
    m.Add(RawVertices(okEllipse, {{x, 70}, {x + 6, 75}}));
    m.Add(Note(x, 80, "Lib", "Pic", "заметка"));
    m.Add(Text(x, 90, 450, "ЛЕНИНА", 8).Adres(1, "1"));
    // Needs at least six rounds. The calls with 3 or 4 repeats therefore get no bitmap and stay
    // small, which matters where the map is read again for hundreds of damaged copies.
    if (r == 5)
      m.Add(Bitmap(std::vector<Byte>(300000, Byte(r))));  // larger than the reader's chunk
  }
  // An empty group closes the file: a record with a count of zero and nothing after it.
  m.Add(Group({}));
  const QByteArray b = m.Bytes();
  return std::string(b.constData(), std::size_t(b.size()));
}

TEST(ParallelLoadTest, SampleTownsReadAlikeOnEveryThreadCountAndSource)
{
  for (const std::uint32_t seed : {1u, 9u}) {
    const std::string bytes = bytesOf(MakeSampleTown({1200, seed}));
    for (const bool canvas : {true, false}) {
      // The single-threaded read from memory is the reference for the file reads as well, so the
      // kind of stream must not change the progress or the final position either.
      const Outcome want = read(bytes, 1, canvas);
      ASSERT_TRUE(want.content) << want.error;
      for (const int threads : {2, 3, 4})
        for (const From from : {From::Memory, From::File})
          expectSame(read(bytes, threads, canvas, from), want,
                     "seed " + std::to_string(seed) + ", " + std::to_string(threads) + " threads" +
                         (canvas ? ", canvas" : "") + (from == From::File ? ", file" : ""));
    }
  }
}

TEST(ParallelLoadTest, GroupsHoldingLabelsGetTheSameBoxesWhereverTheRangesAreCut)
{
  // Each further square moves every later entry along by one index, so a boundary between ranges
  // falls on different entries of the repeating pattern.
  for (int lead = 0; lead < 6; ++lead) {
    const std::string bytes = mixedMap(lead);
    const Outcome want = read(bytes, 1, true);
    ASSERT_TRUE(want.content) << want.error;
    // A label inside a group was measured: the group's box is not only its box member's.
    const TQELMapObjectMem& group = want.content->objects[lead + 1];
    // The `lead` squares take indexes 0 to lead - 1 and the first label takes index lead, so the
    // first group is at lead + 1; with lead 2 that is index 3. Its member 1 is the label, and a
    // nonzero X2 there shows that the reference read did measure it.
    ASSERT_EQ(group.Tag, okGroup);
    ASSERT_NE(group.Members->Items(1).X2, 0);
    for (const int threads : {2, 3, 4})
      expectSame(read(bytes, threads, true), want, "lead " + std::to_string(lead) + ", " + std::to_string(threads));
  }
}

// Comparisons with NaN are false, so a minimum or maximum built up by comparing can depend on the
// order in which boxes are merged. Merging the extents of separate ranges must still give the bits
// of one pass in file order.
TEST(ParallelLoadTest, TheExtentIsWidenedAsInFileOrderOverNaNsZerosAndLabels)
{
  const Single nan = std::numeric_limits<Single>::quiet_NaN();
  for (int variant = 0; variant < 4; ++variant) {
    MapBuilder m;
    for (int i = 0; i < 30; ++i) {
      // Gives whole numbers from -11 to 11. For variant 0, i = 0 gives -11 and i = 1 gives 37 % 23
      // - 11 = 3.
      const auto x = Single((i * 37 + variant * 11) % 23) - 11;
      // Adding the variant rotates the sequence of kinds, so each of the four maps begins with a
      // different one, and each kind occurs five times among the 30 objects.
      switch ((i + variant) % 6) {
        case 0: m.Add(RawVertices(okLine, {{nan, x}, {x, nan}})); break;
        case 1: m.Add(RawVertices(okPolygon, {{-0.0F, -0.0F}, {0.0F, x}})); break;
        case 2: m.Add(Text(x * 3, x, 0, "Мост")); break;
        case 3: m.Add(Group({Text(x, x * 2, 900, "Сад"), RawVertices(okPixel, {{nan, nan}})})); break;
        case 4: m.Add(Box(x, x, x + 1, nan)); break;
        // For a negative x the corners are passed in descending order: x = -11 gives 11, 11, -22,
        // -22.
        default: m.Add(Box(-x, -x, x * 2, x * 2)); break;
      }
    }
    const QByteArray b = m.Bytes();
    const std::string bytes(b.constData(), std::size_t(b.size()));
    for (const bool canvas : {true, false}) {
      const Outcome want = read(bytes, 1, canvas);
      ASSERT_TRUE(want.content) << want.error;
      for (const int threads : {2, 3, 4})
        expectSame(read(bytes, threads, canvas), want,
                   "variant " + std::to_string(variant) + ", " + std::to_string(threads) + " threads");
    }
  }
}

//! The offsets of every entry's record in a well-formed map file (depth first), with each
//! record's kind.
struct RecordAt {
  std::size_t offset;
  Byte tag;
};

// Walks the file layout without using the reader under test. It makes no bounds checks, so it must
// be given whole, undamaged bytes; the tests call it before they damage a copy.
std::vector<RecordAt> recordsOf(const std::string& bytes)
{
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  const TQelMapHeader h = TQelMapHeader::decode(std::span<const Byte, kMapHeaderSize>(p, kMapHeaderSize));
  // Entries begin after the fixed-size header and the street records, whose number the header
  // gives.
  std::size_t at = kMapHeaderSize + std::size_t(h.StreetCount) * kStreetRecordSize;
  std::vector<RecordAt> out;
  // A std::function rather than a plain lambda, since it calls itself for group members. It
  // captures `at` by reference, so each call leaves the offset just behind the entry it consumed.
  std::function<void()> entry = [&]() {
    const TQELMapObject r = DecodeObjectRecord(std::span<const Byte, kObjectRecordSize>(p + at, kObjectRecordSize));
    out.push_back({at, r.Tag});
    // The optional address and extension records follow the object record directly and come before
    // its detail or members.
    at += kObjectRecordSize + (r.Adres ? kAdresRecordSize : 0) + (r.Extra ? kExtraRecordSize : 0);
    // Count depends on the kind: entries that follow for a group, vertices for a vertex kind, and
    // bytes for a text, bitmap or note.
    if (r.Tag == okGroup) {
      for (Integer i = 0; i < r.Count; ++i)
        entry();
    } else if (IsVertexKind(r.Tag)) {
      at += std::size_t(r.Count) * kVertexRecordSize;
    } else if (r.Tag == okText || r.Tag == okBitmap || r.Tag == okZametka) {
      at += std::size_t(r.Count);
    }
  };
  for (Integer i = 0; i < h.Count; ++i)
    entry();
  return out;
}

// Writes four bytes, lowest first, and needs all four to lie inside the string. Going through an
// unsigned type gives negative values their two's complement bytes: -3 becomes FD FF FF FF.
void putInt(std::string& bytes, std::size_t at, Integer value)
{
  for (int i = 0; i < 4; ++i)
    bytes[at + std::size_t(i)] = char(Byte(std::uint32_t(value) >> (8 * i)));
}

//! Every parallel read of `bytes` fails (or succeeds) exactly as the read in file order.
void expectSameFailure(const std::string& bytes, const std::string& where)
{
  // The reference is not required to fail. If damaged bytes still form a readable map, the
  // parallel reads must succeed with the same content.
  const Outcome want = read(bytes, 1, false);
  for (const int threads : {2, 4})
    expectSame(read(bytes, threads, false), want, where + ", " + std::to_string(threads) + " threads");
}

TEST(ParallelLoadTest, CutShortAnywhereFailsWithTheSameText)
{
  const std::string whole = mixedMap(1, 3);
  // Cuts start at the first object's record, so the header and street list are always whole.
  const std::size_t entries = recordsOf(whole).front().offset;
  int failures = 0;
  // Steps of 53 bytes cover the body quickly, then the last 200 or so bytes are cut one at a time.
  // The last long step lands at least 148 bytes before the end, so at least that many cuts are
  // single-byte steps.
  for (std::size_t size = entries; size < whole.size(); size += size < whole.size() - 200 ? 53 : 1) {
    const std::string cut = whole.substr(0, size);
    expectSameFailure(cut, "cut at " + std::to_string(size));
    failures += !read(cut, 1, false).content;
    // Stops at the first differing cut instead of repeating a similar failure for each later one.
    if (::testing::Test::HasFailure())
      return;
  }
  EXPECT_GT(failures, 100);
}

TEST(ParallelLoadTest, MalformedRecordsFailWithTheSameText)
{
  const std::string whole = mixedMap(2, 4);
  const std::vector<RecordAt> records = recordsOf(whole);
  struct Damage {
    const char* what;
    Byte tag;       // records of this kind are damaged
    Integer count;  // the count written over theirs
  };
  // A group count of 5 is more than any group in this map holds, so the reader takes the entries
  // after the group as its members. The shortened text leaves the rest of its detail to be read as
  // the next record.
  const Damage damages[] = {
      {"negative vertex count", okPolygon, -3},
      {"negative group count", okGroup, -1},
      {"lying group count", okGroup, 5},
      {"group count beyond the stream", okGroup, 0x7FFFFFFF},
      {"huge vertex count", okLine, 0x10000000},
      {"huge text size", okText, 0x7FFFFFF0},
      {"shorter detail", okText, 3},
  };
  for (const Damage& d : damages) {
    int done = 0;
    for (const RecordAt& r : records) {
      // `done` rises only for records of the wanted kind, because the tag is tested first. Its
      // value before the increment picks the first, fourth, seventh and so on.
      if (r.tag != d.tag || (done++ % 3) != 0)
        continue;
      std::string bad = whole;
      // The four count bytes start at offset 27 of the object record, right behind the tag at 26.
      putInt(bad, r.offset + 27, d.count);
      expectSameFailure(bad, std::string(d.what) + " at " + std::to_string(r.offset));
      if (::testing::Test::HasFailure())
        return;
    }
    // Guards against a damage that tests nothing because the map holds no record of its kind.
    EXPECT_GT(done, 0) << d.what;
  }
  // Random bytes over random records' heads.
  std::mt19937 random(17);
  // The generator has a fixed seed, so each run damages the same bytes and a reported trial number
  // can be reproduced.
  for (int trial = 0; trial < 150; ++trial) {
    std::string bad = whole;
    const RecordAt& r = records[random() % records.size()];
    // The new value is drawn before the position, since C++17 evaluates the right side of an
    // assignment first. The byte may land on any field, or equal the old one and change nothing.
    bad[r.offset + random() % kObjectRecordSize] = char(random());
    expectSameFailure(bad, "random byte, trial " + std::to_string(trial));
    if (::testing::Test::HasFailure())
      return;
  }
}

TEST(ParallelLoadTest, GroupsTooDeepFailWithTheSameText)
{
  // The deepest nesting a file may hold, then one level more: the innermost member becomes
  // a group itself.
  TQELMapObjectMem nested = Box(0, 0, 1, 1);
  for (int level = 0; level < kMaxGroupDepth; ++level)
    nested = Group({nested});
  MapBuilder m;
  m.Add(Box(0, 0, 2, 2)).Add(nested).Add(Box(1, 1, 3, 3));
  const QByteArray b = m.Bytes();
  const std::string bytes(b.constData(), std::size_t(b.size()));
  ASSERT_TRUE(read(bytes, 1, false).content);
  expectSameFailure(bytes, "deepest");

  std::string deeper = bytes;
  const std::vector<RecordAt> records = recordsOf(bytes);
  // Depth first, record 0 is the leading square, records 1 to kMaxGroupDepth are the nested
  // groups, and the next is the square inside them.
  ASSERT_EQ(records[std::size_t(kMaxGroupDepth) + 1].tag, okPolygon);
  const std::size_t inner = records[std::size_t(kMaxGroupDepth) + 1].offset;
  deeper[inner + 26] = char(okGroup);
  // A zero count gives the new group no members of its own, so the expected error comes from its
  // depth alone. The square's old vertices stay behind it as stray bytes.
  putInt(deeper, inner + 27, 0);
  const Outcome want = read(deeper, 1, false);
  EXPECT_NE(want.error.find("groups nested deeper"), std::string::npos) << want.error;
  expectSameFailure(deeper, "deeper");
}

TEST(ParallelLoadTest, AStreamGivingLessThanItsSizeFailsAsInFileOrder)
{
  const std::string bytes = mixedMap(3, 4);
  const Outcome want = read(bytes, 1, false, From::Short);
  // Makes sure the short stream really causes an error; otherwise the comparisons below would only
  // repeat the successful case.
  ASSERT_FALSE(want.content);
  for (const int threads : {2, 4})
    expectSame(read(bytes, threads, false, From::Short), want, std::to_string(threads) + " threads");
}

TEST(ParallelLoadTest, ALargeMapIsReadOnSeveralThreadsByItself)
{
  // Over the size from which the reader uses threads unasked; the result is the same.
  const std::string bytes = mixedMap(0, 20);
  std::string big = bytes;
  {
    MapBuilder m;
    for (int i = 0; i < 16; ++i)
      m.Add(Bitmap(std::vector<Byte>(300000, Byte(i)))).Add(Text(Single(i), 0, 0, "Мост"));
    const QByteArray b = m.Bytes();
    big.assign(b.constData(), std::size_t(b.size()));
  }
  // Sixteen bitmaps of 300000 bytes are 4800000 bytes, above the 4194304 compared with here.
  ASSERT_GT(big.size(), std::size_t(4) << 20);
  // A thread count of 0 leaves the decision to the reader; 1 gives the reference.
  expectSame(read(big, 0, true), read(big, 1, true), "automatic");
}

TEST(ParallelLoadTest, ObjectsAddedAfterALoadLeaveTheReadRecordsInPlace)
{
  // The list is read with room to spare: the first objects an editor adds go into it
  // instead of moving every record read.
  const std::string bytes = bytesOf(MakeSampleTown({1200, 3}));
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    Outcome got = read(bytes, threads, false);
    ASSERT_TRUE(got.content) << got.error;
    TQelMapList& objects = got.content->objects;
    // If the list had to grow its storage, the records would move and this address would no longer
    // be that of element 0.
    const TQELMapObjectMem* first = &objects[0];
    // From here to the end of the loop body `read` is this count and hides the function of that
    // name, so the load has to come before it.
    const Integer read = objects.Count();
    // Adds a twentieth of what was read, so the spare room must be at least five percent,
    // whichever way the list was filled.
    for (Integer i = 0; i < read / 20; ++i)
      objects.AddObjectMem(TQELMapObjectMem(objects[i]));
    EXPECT_EQ(&objects[0], first);
  }
}

}  // namespace
}  // namespace korvane
