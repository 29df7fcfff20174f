// Tests of the slab the binary reader cuts a map's blocks from: chunks live exactly as long
// as a block in them or their filler does, slab blocks grow and are shared like heap blocks,
// copies of a loaded map outlive the list it was read into, deep copies leave the slab, and
// loaded sample towns save back byte for byte.
#include "model/sharedblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/sampletown.h"
#include "platform/streams.h"
#include "support/map_fixtures.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_TEST_ASAN 1
#endif
#endif

namespace korvane {
namespace {

DetailBytes pattern(std::size_t n, Byte first)
{
  DetailBytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

std::size_t chunksNow()
{
  return SlabUsageNow().chunks;
}

std::string bytesOf(const MapFileContent& map) { return fixtures::MapFileBytes(map).toStdString(); }
std::string bytesOf(const TQelMapList& objects) { return fixtures::ObjectsFileBytes(objects).toStdString(); }

MapFileContent readBytes(const std::string& bytes)
{
  TMemoryStream s(bytes);
  return ReadMapFile(s, {});
}

//! The bytes of a sample town's file; towns are made once per size and seed.
const std::string& townBytes(int buildings, std::uint32_t seed)
{
  static std::vector<std::pair<std::pair<int, std::uint32_t>, std::string>> made;
  for (const auto& [key, bytes] : made)
    if (key == std::pair(buildings, seed))
      return bytes;
  made.emplace_back(std::pair(buildings, seed), bytesOf(MakeSampleTown({buildings, seed})));
  return made.back().second;
}

template <class Visit>
void walk(const TQelMapList& list, Visit visit)
{
  for (const TQELMapObjectMem& o : list) {
    visit(o);
    if (o.Tag == okGroup && o.Members)
      walk(*o.Members, visit);
  }
}

// ---- the slab itself ------------------------------------------------------------------------

TEST(BlockSlabTest, AChunkLivesWhileABlockInItOrItsFillerDoes)
{
  // Blocks over several chunks, let go in different orders, with the filler gone before
  // them or after them. Each block keeps its bytes until it is let go, and every chunk is
  // freed once its last block and its filler are gone.
  enum class Order { Forward, Backward, Shuffled };
  struct Case {
    Order order;
    bool fillerFirst;
  };
  const Case cases[] = {{Order::Forward, true}, {Order::Backward, true}, {Order::Shuffled, true},
                        {Order::Forward, false}, {Order::Shuffled, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "order " << int(c.order) << ", filler first " << c.fillerFirst);
    const std::size_t base = chunksNow();
    auto slab = std::make_unique<BlockSlab>();
    std::vector<DetailPtr> blocks;
    std::vector<DetailBytes> want;
    std::size_t bytes = 0;
    for (std::size_t i = 0; bytes < 3 * kSlabChunkBytes; ++i) {
      // Sizes from 1 byte up to the largest a slab serves, vertex blocks most often.
      const std::size_t n = i % 7 == 6 ? kSlabLargest - sizeof(DetailBlock) : i % 3 == 2 ? 1 + i % 61 : 40;
      want.push_back(pattern(n, Byte(i)));
      blocks.push_back(MakeDetail(*slab, want.back()));
      ASSERT_TRUE(blocks.back()->inSlab()) << n;
      bytes += BlockSlab::roomFor(sizeof(DetailBlock) + n);
    }
    EXPECT_GE(chunksNow() - base, 3u);
    std::vector<std::size_t> order(blocks.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (c.order == Order::Backward)
      std::reverse(order.begin(), order.end());
    if (c.order == Order::Shuffled)
      std::shuffle(order.begin(), order.end(), std::mt19937(7));
    if (c.fillerFirst)
      slab.reset();
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      ASSERT_EQ(*blocks[i], want[i]) << "block " << i;
      blocks[i].reset();
      if (k == order.size() / 2) {  // the blocks still held are untouched by the others' release
        for (std::size_t j = k + 1; j < order.size(); ++j)
          ASSERT_EQ(*blocks[order[j]], want[order[j]]) << "block " << order[j];
      }
    }
    // The filler still holds the chunk it fills.
    EXPECT_EQ(chunksNow() - base, c.fillerFirst ? 0u : 1u);
    slab.reset();
    EXPECT_EQ(chunksNow(), base);
  }
}

TEST(BlockSlabTest, SmallBlocksComeFromTheSlabAndLargeOnesFromTheHeap)
{
  const std::size_t base = chunksNow();
  {
    BlockSlab slab;
    struct Case {
      std::size_t n;
      bool inSlab;
    };
    const Case cases[] = {{0, true}, {8, true}, {kSlabLargest - sizeof(DetailBlock), true},
                          {kSlabLargest - sizeof(DetailBlock) + 1, false}, {3 * kSlabChunkBytes, false}};
    for (const Case& c : cases) {
      const DetailPtr block = MakeDetail(slab, c.n, Byte(0x5A));
      EXPECT_EQ(block->inSlab(), c.inSlab) << c.n;
      EXPECT_EQ(*block, DetailBytes(c.n, Byte(0x5A))) << c.n;
    }
    EXPECT_FALSE(MakeDetail(40)->inSlab());

    // Counted references from the slab count as heap ones do.
    SharedRef<TQELMapAdres> adres = MakeShared<TQELMapAdres>(slab, TQELMapAdres{4, "17", 9, "2а"});
    EXPECT_TRUE(adres.inSlab());
    EXPECT_EQ(adres.use_count(), 1);
    SharedRef<TQELMapAdres> copy = adres;
    EXPECT_EQ(copy.use_count(), 2);
    adres.reset();
    EXPECT_EQ(copy.use_count(), 1);
    EXPECT_EQ(*copy, (TQELMapAdres{4, "17", 9, "2а"}));
    EXPECT_FALSE(MakeShared<ExtraRecord>().inSlab());
  }
  EXPECT_EQ(chunksNow(), base);
}

TEST(BlockSlabTest, ASlabBlockGrowsShrinksAndEditsInPlaceForEverySharer)
{
  const std::size_t base = chunksNow();
  {
    BlockSlab slab;
    const DetailPtr neighbour = MakeDetail(slab, pattern(24, 100));  // cut right before the block
    DetailPtr block = MakeDetail(slab, pattern(40, 1));
    const DetailPtr after = MakeDetail(slab, pattern(24, 200));  // cut right after it
    const DetailPtr sharer = block;
    const DetailBlock* const at = block.get();
    DetailBytes want = pattern(40, 1);
    for (int step = 0; step < 300; ++step) {  // a line drawn vertex by vertex, out of its room
      const std::size_t n = block->size();
      block->resize(n + 8, Byte(step));
      want.resize(n + 8, Byte(step));
    }
    block->insert(block->begin() + 5, 11, Byte(0x77));
    want.insert(want.begin() + 5, 11, Byte(0x77));
    block->erase(block->begin() + 20, block->begin() + 900);
    want.erase(want.begin() + 20, want.begin() + 900);
    EXPECT_EQ(*sharer, want);
    block->resize(3);
    want.resize(3);
    EXPECT_EQ(*sharer, want);
    EXPECT_EQ(block.get(), at);
    EXPECT_TRUE(block->inSlab());
    // The blocks beside it kept their bytes while it grew out of its room.
    EXPECT_EQ(*neighbour, pattern(24, 100));
    EXPECT_EQ(*after, pattern(24, 200));
  }
  EXPECT_EQ(chunksNow(), base);
}

// ---- a loaded map -----------------------------------------------------------------------------

TEST(SlabMapTest, CopiesOutliveTheListTheMapWasReadInto)
{
  // The copies a control keeps of a loaded map's records (an undo snapshot of the list, some
  // records added to another list, an edit buffer) share its blocks. Whichever goes first,
  // the others keep every byte, and the chunks go with the last of them.
  const std::string& file = townBytes(1500, 4);
  enum Holder { kList, kSnapshot, kOther, kBuffer };
  const std::vector<std::vector<Holder>> orders = {{kList, kSnapshot, kOther, kBuffer},
                                                   {kList, kBuffer, kOther, kSnapshot},
                                                   {kSnapshot, kOther, kBuffer, kList},
                                                   {kBuffer, kList, kSnapshot, kOther}};
  for (const std::vector<Holder>& order : orders) {
    SCOPED_TRACE(::testing::Message() << "first gone " << int(order[0]));
    const std::size_t base = chunksNow();
    auto list = std::make_unique<TQelMapList>(std::move(readBytes(file).objects));
    std::size_t slabBlocks = 0;
    walk(*list, [&](const TQELMapObjectMem& o) {
      slabBlocks += (o.Detail && o.Detail->inSlab()) + o.AdresData.inSlab();
    });
    ASSERT_GT(slabBlocks, std::size_t(list->Count()));
    ASSERT_GT(chunksNow(), base);

    // Every second record in another list; a building group and a line in edit buffers.
    auto snapshot = std::make_unique<TQelMapList>(*list);
    auto other = std::make_unique<TQelMapList>();
    TQelMapList expectOther;
    for (Integer i = 0; i < list->Count(); i += 2) {
      other->AddObjectMem(list->Get(i));
      expectOther.AddObjectMem(TQelMapList::CopyObject((*list)[i]));
    }
    Integer group = -1, line = -1;
    for (Integer i = 0; i < list->Count() && (group < 0 || line < 0); ++i) {
      if ((*list)[i].Tag == okGroup && group < 0)
        group = i;
      if ((*list)[i].Tag == okLine && (*list)[i].Count >= 2 && line < 0)
        line = i;
    }
    ASSERT_GE(group, 0);
    ASSERT_GE(line, 0);
    auto buffer = std::make_unique<std::vector<TQELMapObjectMem>>();
    buffer->push_back(list->Get(group));
    buffer->push_back(list->Get(line));
    const std::string groupBytes = bytesOf([&] {
      TQelMapList one;
      one.AddObjectMem(TQelMapList::CopyObject((*list)[group]));
      return one;
    }());

    // An edit through the buffer reaches every record sharing the block, as before.
    Single x0 = 0, y0 = 0;
    DetailGetCoo((*buffer)[1], 0, x0, y0);
    DetailPutCoo((*buffer)[1], 0, x0 + 5, y0 - 5, false);
    Single x = 0, y = 0;
    DetailGetCoo((*snapshot)[line], 0, x, y);
    EXPECT_EQ(x, x0 + 5);
    DetailPutCoo((*buffer)[1], 0, x0, y0, false);
    const std::string whole = bytesOf(*list);

    for (const Holder gone : order) {
      switch (gone) {
        case kList:
          list.reset();
          break;
        case kSnapshot:
          EXPECT_EQ(bytesOf(*snapshot), whole);
          snapshot.reset();
          break;
        case kOther:
          EXPECT_EQ(bytesOf(*other), bytesOf(expectOther));
          other.reset();
          break;
        case kBuffer: {
          TQelMapList one;
          one.AddObjectMem((*buffer)[0]);
          EXPECT_EQ(bytesOf(one), groupBytes);
          Single bx = 0, by = 0;
          DetailGetCoo((*buffer)[1], 0, bx, by);
          EXPECT_EQ(bx, x0);
          EXPECT_EQ(by, y0);
          buffer.reset();
          break;
        }
      }
      if (gone != order.back()) {
        EXPECT_GT(chunksNow(), base);
      }
    }
    EXPECT_EQ(chunksNow(), base);
  }
}

TEST(SlabMapTest, CopyObjectSharesNothingWithTheLoadedRecord)
{
  const MapFileContent town = readBytes(townBytes(600, 5));
  std::vector<Byte> kinds;
  for (const TQELMapObjectMem& source : town.objects) {
    if (std::find(kinds.begin(), kinds.end(), source.Tag) != kinds.end())
      continue;
    kinds.push_back(source.Tag);
    SCOPED_TRACE(::testing::Message() << "kind " << int(source.Tag));
    TQELMapObjectMem copy = TQelMapList::CopyObject(source);
    fixtures::ExpectSameObject(copy, source, true, "copy");
    // Nothing of the copy is the source's or lives in the slab, at any depth.
    std::vector<const TQELMapObjectMem*> a{&copy}, b{&source};
    while (!a.empty()) {
      const TQELMapObjectMem& x = *a.back();
      const TQELMapObjectMem& y = *b.back();
      a.pop_back();
      b.pop_back();
      if (y.Detail) {
        EXPECT_NE(x.Detail, y.Detail);
        EXPECT_FALSE(x.Detail->inSlab());
      }
      if (y.AdresData) {
        EXPECT_NE(x.AdresData, y.AdresData);
        EXPECT_FALSE(x.AdresData.inSlab());
      }
      if (y.Members) {
        EXPECT_NE(x.Members, y.Members);
        for (Integer i = 0; i < y.Members->Count(); ++i) {
          a.push_back(&(*x.Members)[i]);
          b.push_back(&(*y.Members)[i]);
        }
      }
    }
    // Changing the copy leaves the source as it was.
    if (copy.Detail && !copy.Detail->empty()) {
      const DetailBytes before = *source.Detail;
      (*copy.Detail)[0] = Byte((*copy.Detail)[0] + 1);
      EXPECT_EQ(*source.Detail, before);
    }
  }
  EXPECT_GE(kinds.size(), 5u);
}

TEST(SlabMapTest, SampleTownsLoadAndSaveByteForByte)
{
  // Tiny to several chunks' worth; each read again from what it saved.
  struct Case {
    int buildings;
    std::uint32_t seed;
    std::size_t leastChunks;
  };
  const Case cases[] = {{1, 1, 1}, {700, 2, 1}, {26000, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.buildings << " buildings, seed " << c.seed);
    const std::size_t base = chunksNow();
    const std::string& file = townBytes(c.buildings, c.seed);
    {
      const MapFileContent first = readBytes(file);
      EXPECT_GE(chunksNow() - base, c.leastChunks);
      const std::string saved = bytesOf(first);
      EXPECT_TRUE(saved == file) << "the saved file differs from the one read";
      const MapFileContent second = readBytes(saved);
      EXPECT_TRUE(bytesOf(second) == file);
      fixtures::ExpectSameList(second.objects, first.objects, true, "reread");
    }
    EXPECT_EQ(chunksNow(), base);
  }
}

TEST(SlabMapTest, AFileThatFailsToReadLeavesNoChunk)
{
  const std::string& file = townBytes(300, 6);
  const std::size_t base = chunksNow();
  for (const std::size_t keep : {file.size() - 1, file.size() * 3 / 4, file.size() / 2, std::size_t(700)}) {
    TMemoryStream s(file.substr(0, keep));
    EXPECT_THROW(ReadMapFile(s, {}), EReadError) << keep;
    EXPECT_EQ(chunksNow(), base) << keep;
  }
}

#ifdef KORVANE_TEST_ASAN
TEST(SlabSanitizerTest, UseOfFreedSlabMemoryIsReported)
{
  // The slab room of a dead block, and a freed chunk, are reported when used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        BlockSlab slab;
        const DetailPtr keep = MakeDetail(slab, 16);
        DetailPtr block = MakeDetail(slab, 40, Byte(1));
        const volatile Byte* p = block->data();
        block.reset();
        [[maybe_unused]] const Byte b = *p;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        const volatile Byte* p = nullptr;
        {
          BlockSlab slab;
          const DetailPtr block = MakeDetail(slab, 40, Byte(1));
          p = block->data();
        }
        [[maybe_unused]] const Byte b = *p;
      },
      "use-after-free");
}
#endif

}  // namespace
}  // namespace korvane
