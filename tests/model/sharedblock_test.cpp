// Tests of the record's shared blocks: a detail block stays where it is and keeps its bytes
// through every change (sharers see them), counts free the data with the last reference, and
// a house number holds at most its 6 characters.
#include "model/sharedblock.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "model/maplist.h"
#include "model/mapobject.h"

namespace korvane {
namespace {

DetailBytes iota(std::size_t n, Byte first = 1)
{
  DetailBytes b(n);
  std::iota(b.begin(), b.end(), first);
  return b;
}

TEST(DetailBlockTest, ChangesKeepTheBlockInPlaceForEverySharer)
{
  // Growing past the bytes allocated with the header moves them to a buffer of their own,
  // several times over; shrinking and editing work on either storage.
  DetailPtr block = MakeDetail(iota(8));
  const DetailPtr sharer = block;
  const DetailBlock* const at = block.get();
  DetailBytes want = iota(8);

  block->resize(12, Byte(0xEE));
  want.resize(12, Byte(0xEE));
  EXPECT_EQ(*sharer, want);
  for (int step = 0; step < 200; ++step) {  // a line drawn vertex by vertex
    const std::size_t n = block->size();
    block->resize(n + 8);
    (*block)[n] = Byte(step);
    want.resize(n + 8);
    want[n] = Byte(step);
  }
  EXPECT_EQ(*sharer, want);
  block->insert(block->begin() + 3, 5, Byte(0x77));
  want.insert(want.begin() + 3, 5, Byte(0x77));
  block->erase(block->begin() + 10, block->begin() + 30);
  want.erase(want.begin() + 10, want.begin() + 30);
  EXPECT_EQ(*sharer, want);
  block->resize(4);
  want.resize(4);
  EXPECT_EQ(*sharer, want);
  EXPECT_EQ(DetailBytes(*sharer), want);
  EXPECT_EQ(block.get(), at);
  EXPECT_EQ(sharer.use_count(), 2);
}

TEST(DetailBlockTest, MadeBlocksHoldWhatTheyWereGiven)
{
  EXPECT_EQ(*MakeDetail(5, Byte(0xAB)), DetailBytes(5, Byte(0xAB)));
  EXPECT_EQ(*MakeDetail({1, 2, 3}), (DetailBytes{1, 2, 3}));
  EXPECT_TRUE(MakeDetail()->empty());
  const DetailPtr source = MakeDetail(iota(40));
  const DetailPtr copy = MakeDetail(*source);
  EXPECT_NE(copy, source);
  EXPECT_EQ(*copy, *source);
  (*copy)[0] = 99;
  EXPECT_EQ((*source)[0], 1);  // a copy made from a block shares nothing with it
  EXPECT_EQ(DetailPtr(), nullptr);
}

TEST(SharedRefTest, TheLastReferenceFreesTheValue)
{
  // A member list holding a record whose address is shared with a copy outside it.
  SharedRef<TQELMapAdres> adres = MakeShared<TQELMapAdres>(TQELMapAdres{3, "12", -1, ""});
  SharedRef<TQelMapList> members = MakeShared<TQelMapList>();
  TQELMapObjectMem member;
  member.AdresData = adres;
  member.Adres = true;
  members->AddObjectMem(member);
  member = TQELMapObjectMem{};
  EXPECT_EQ(adres.use_count(), 2);
  SharedRef<TQelMapList> other = members;
  members.reset();
  EXPECT_EQ(adres.use_count(), 2);  // the list lives on in `other`
  other = nullptr;
  EXPECT_EQ(adres.use_count(), 1);
  EXPECT_EQ(adres->Dom, "12");
}

TEST(HouseNumberTest, HoldsAtMostSixCharactersAndReadsAsText)
{
  struct Case { std::string given, held; };
  const Case cases[] = {{"", ""}, {"7", "7"}, {"12\xC0", "12\xC0"}, {"123456", "123456"}, {"1234567", "123456"}};
  for (const Case& c : cases) {
    const HouseNumber h = c.given;
    EXPECT_EQ(h.size(), c.held.size()) << c.given;
    EXPECT_EQ(AnsiString(h), c.held);
    EXPECT_EQ(h, c.held);
    EXPECT_EQ(h, HouseNumber(c.held.c_str()));
  }
  TQELMapAdres a{1, "10", 2, "12a"};
  a.Dom1.clear();
  EXPECT_TRUE(a.Dom1.empty());
  EXPECT_EQ("д. " + a.Dom + "/" + AnsiString("1"), "д. 10/1");
  EXPECT_EQ(a, (TQELMapAdres{1, "10", 2, ""}));
}

}  // namespace
}  // namespace korvane
