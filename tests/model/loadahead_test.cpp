// Tests of the binary reader's helpers for large maps: memory prepared ahead on a helper
// thread (PageSupply) gives the same map, the same errors and no chunk left over, whatever
// the header's count claims; and a list released on a helper thread (ReleaseInBackground)
// leaves every copy kept on this thread intact while they are read, edited and dropped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/sampletown.h"
#include "model/sharedblock.h"
#include "platform/streams.h"
#include "support/map_fixtures.h"

namespace korvane {
namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kCountAt = 574;  // the header's Count

std::size_t chunksNow()
{
  return SlabUsageNow().chunks;
}

std::string bytesOf(const MapFileContent& map) { return fixtures::MapFileBytes(map).toStdString(); }
std::string bytesOf(const TQelMapList& objects) { return fixtures::ObjectsFileBytes(objects).toStdString(); }

//! The bytes of a sample town's file; towns are made once per size.
const std::string& townBytes(int buildings)
{
  static std::vector<std::pair<int, std::string>> made;
  for (const auto& [key, bytes] : made)
    if (key == buildings)
      return bytes;
  made.emplace_back(buildings, bytesOf(MakeSampleTown({buildings, 7})));
  return made.back().second;
}

MapFileContent readBytes(const std::string& bytes, std::int64_t prepareAheadFrom)
{
  TMemoryStream s(bytes);
  MapReadOptions options;
  options.prepareAheadFrom = prepareAheadFrom;
  return ReadMapFile(s, options);
}

//! What a read answers: the saved bytes of the map, or the error's text.
struct Outcome {
  std::optional<std::string> saved;
  std::string error;
};

Outcome outcomeOf(const std::string& file, std::int64_t prepareAheadFrom, bool merge)
{
  Outcome o;
  try {
    TMemoryStream s(file);
    MapReadOptions options;
    options.prepareAheadFrom = prepareAheadFrom;
    const MapFileContent content =
        merge ? ReadMergeFile(s, 3.5f, -2.0f, [](const AnsiString&) { return SmallInt(4); }, false, options)
              : ReadMapFile(s, options);
    o.saved = bytesOf(content);
  } catch (const Exception& e) {
    o.error = e.what();
  }
  return o;
}

std::string withCount(std::string file, std::int64_t count)
{
  const auto value = static_cast<std::int32_t>(count);
  std::memcpy(file.data() + kCountAt, &value, sizeof value);
  return file;
}

std::int32_t countOf(const std::string& file)
{
  std::int32_t value = 0;
  std::memcpy(&value, file.data() + kCountAt, sizeof value);
  return value;
}

// ---- memory prepared ahead ----------------------------------------------------------------

TEST(PreparedAheadTest, ReadingWithMemoryPreparedAheadGivesTheSameMap)
{
  // One chunk and a few; each read with and without the helper.
  for (const int buildings : {1, 700, 26000}) {
    SCOPED_TRACE(::testing::Message() << buildings << " buildings");
    const std::string& file = townBytes(buildings);
    const std::size_t base = chunksNow();
    {
      const MapFileContent plain = readBytes(file, kNever);
      const std::size_t plainChunks = chunksNow() - base;
      const MapFileContent ahead = readBytes(file, 0);
      // The helper's chunks are the slab's: none is left over beside the map's own.
      EXPECT_EQ(chunksNow() - base, 2 * plainChunks);
      EXPECT_TRUE(bytesOf(ahead) == file) << "the map read with the helper saves other bytes";
      fixtures::ExpectSameList(ahead.objects, plain.objects, true, "prepared ahead");
      EXPECT_EQ(ahead.streets, plain.streets);
      EXPECT_EQ(ahead.header, plain.header);
    }
    EXPECT_EQ(chunksNow(), base);
  }
}

TEST(PreparedAheadTest, AHeaderCountThatLiesReadsOrFailsAsWithoutTheHelper)
{
  // More entries claimed than follow (cut short at the end, or more than the bytes can
  // hold), fewer (the rest is not read), none; in a load and in a merge.
  const std::string& file = townBytes(26000);
  const std::int32_t count = countOf(file);
  const std::int64_t claims[] = {count + 1, std::int64_t(count) * 1000, std::numeric_limits<std::int32_t>::max(),
                                 count - 1, 1, 0, -1};
  for (const bool merge : {false, true}) {
    for (const std::int64_t claim : claims) {
      SCOPED_TRACE(::testing::Message() << (merge ? "merge" : "load") << ", count " << claim << " of " << count);
      const std::string lying = withCount(file, claim);
      const std::size_t base = chunksNow();
      const Outcome plain = outcomeOf(lying, kNever, merge);
      const Outcome ahead = outcomeOf(lying, 0, merge);
      EXPECT_EQ(ahead.error, plain.error);
      ASSERT_EQ(ahead.saved.has_value(), plain.saved.has_value());
      if (plain.saved) {
        EXPECT_TRUE(*ahead.saved == *plain.saved) << "the helper changed what was read";
      }
      EXPECT_EQ(plain.saved.has_value(), claim >= 0 && claim <= count);
      EXPECT_EQ(chunksNow(), base);
    }
  }
}

TEST(PreparedAheadTest, AFileCutShortFailsAsWithoutTheHelperAndLeavesNoChunk)
{
  const std::string& file = townBytes(26000);
  const std::size_t base = chunksNow();
  for (const std::size_t keep : {file.size() - 1, file.size() * 3 / 4, file.size() / 5, std::size_t(1000)}) {
    SCOPED_TRACE(::testing::Message() << keep << " bytes kept");
    const std::string cut = file.substr(0, keep);
    const Outcome plain = outcomeOf(cut, kNever, false);
    const Outcome ahead = outcomeOf(cut, 0, false);
    EXPECT_FALSE(ahead.saved.has_value());
    EXPECT_EQ(ahead.error, plain.error);
    EXPECT_EQ(chunksNow(), base);
  }
}

// ---- release on a helper thread -------------------------------------------------------------

TEST(BackgroundReleaseTest, CopiesKeptHereOutliveAListReleasedOnTheHelper)
{
  // An undo snapshot, records copied into another list and an edit buffer share the loaded
  // list's blocks. While the list is released on the helper, they are read, edited and
  // dropped here, in several orders; they keep every byte, and the chunks go with the last.
  const std::string& file = townBytes(26000);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::size_t base = chunksNow();
    TQelMapList list = std::move(readBytes(file, 0).objects);
    const std::string whole = bytesOf(list);
    auto snapshot = std::make_unique<TQelMapList>(list);
    auto other = std::make_unique<TQelMapList>();
    std::string expectOther;
    {
      TQelMapList deep;
      for (Integer i = round; i < list.Count(); i += 3) {
        other->AddObjectMem(list.Get(i));
        deep.AddObjectMem(TQelMapList::CopyObject(list[i]));
      }
      expectOther = bytesOf(deep);
    }
    Integer line = -1;
    for (Integer i = 0; i < list.Count() && line < 0; ++i)
      if (list[i].Tag == okLine && list[i].Count >= 2)
        line = i;
    ASSERT_GE(line, 0);
    auto buffer = std::make_unique<TQELMapObjectMem>(list.Get(line));
    Single x0 = 0, y0 = 0;
    DetailGetCoo(*buffer, 0, x0, y0);

    ReleaseInBackground(std::move(list));
    EXPECT_EQ(list.Count(), 0);  // NOLINT(bugprone-use-after-move): the list is left empty

    // An edit through the buffer reaches the snapshot that shares the block, meanwhile.
    DetailPutCoo(*buffer, 0, x0 + 5, y0 - 5, false);
    Single x = 0, y = 0;
    DetailGetCoo((*snapshot)[line], 0, x, y);
    EXPECT_EQ(x, x0 + 5);
    DetailPutCoo(*buffer, 0, x0, y0, false);
    if (round % 2 == 0)
      buffer.reset();
    EXPECT_TRUE(bytesOf(*other) == expectOther);
    if (round >= 2)
      other.reset();
    EXPECT_TRUE(bytesOf(*snapshot) == whole);

    WaitForBackgroundReleases();
    EXPECT_GT(chunksNow(), base);
    if (buffer) {
      DetailGetCoo(*buffer, 0, x, y);
      EXPECT_EQ(x, x0);
      EXPECT_EQ(y, y0);
    }
    if (other) {
      EXPECT_TRUE(bytesOf(*other) == expectOther);
    }
    EXPECT_TRUE(bytesOf(*snapshot) == whole);
    snapshot.reset();
    other.reset();
    buffer.reset();
    EXPECT_EQ(chunksNow(), base);
  }
}

TEST(BackgroundReleaseTest, ListsHandedOverBackToBackAreAllReleased)
{
  // A list handed over while the last one is still being released waits for it; a list no
  // copy shares goes whole, chunks included.
  const std::string& file = townBytes(26000);
  const std::size_t base = chunksNow();
  for (int i = 0; i < 3; ++i)
    ReleaseInBackground(std::move(readBytes(file, kNever).objects));
  TQelMapList empty;
  ReleaseInBackground(std::move(empty));
  WaitForBackgroundReleases();
  EXPECT_EQ(chunksNow(), base);
}

}  // namespace
}  // namespace korvane
