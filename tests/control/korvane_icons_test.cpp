// Tests of the map control's note icons: the built-in "Default" library, the missing-icon
// answer, the link to an external collection and the detaching of either side.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <memory>

#include "icons/iconlib_builder.h"
#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "support/map_builder.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using testing::smallBmp;

//! A collection with one library "Town" holding a blue 16 x 8 "CHURCH" and undecodable "BAD".
std::unique_ptr<TQelIcon> TownIcons()
{
  auto icons = std::make_unique<TQelIcon>();
  icons->AddEmptyLib("Town");
  TIconRecordMem church;
  church.Name = "church";
  church.Stream = std::make_unique<TMemoryStream>(smallBmp(16, 8, Qt::blue));
  icons->Libs(0)->AddIcon(std::move(church));
  TIconRecordMem bad;
  bad.Name = "bad";
  bad.Stream = std::make_unique<TMemoryStream>(std::string("BM but nothing like a picture"));
  icons->Libs(0)->AddIcon(std::move(bad));
  return icons;
}

TEST(KorvaneIconsTest, GetIconAnswersBuiltinIconsOrTheMissingIcon)
{
  TKorvane map;
  const TBitmap* missing = &map.MissingIcon();
  const struct {
    const char* lib;
    const char* pic;
    bool found;
  } cases[] = {
      {"Default", "5", true},
      {" default ", "0", true},  // names are trimmed and compared in upper case
      {"Default", "61", true},
      {"Default", "62", false},
      {"Town", "0", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lib) + "/" + c.pic);
    TBitmap& icon = map.GetIcon(c.lib, c.pic);
    EXPECT_EQ(&icon != missing, c.found);
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
  }
  // The missing icon: a white frame on the red square that reads "Error!".
  const TBitmap& icon = map.GetIcon("Nowhere", "x");
  EXPECT_EQ(icon.image().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(icon.image().pixel(2, 29) & 0xFFFFFF, 0xFF0000u);
}

TEST(KorvaneIconsTest, ExternalCollectionReplacesTheBuiltinOneWhileLinked)
{
  TKorvane map;
  auto town = TownIcons();
  map.SetQelMapIcon(town.get());
  EXPECT_EQ(map.QelMapIcon(), town.get());
  EXPECT_EQ(town->LinkCount(), 1);
  EXPECT_EQ(map.GetIcon("town", "Church").Width(), 16);
  EXPECT_EQ(&map.GetIcon("Default", "5"), &map.MissingIcon());  // the external one has no Default
  EXPECT_EQ(&map.GetIcon("Town", "Bad"), &map.MissingIcon());   // undecodable data
  map.SetQelMapIcon(nullptr);
  EXPECT_EQ(town->LinkCount(), 0);
  EXPECT_NE(&map.GetIcon("Default", "5"), &map.MissingIcon());
  map.SetQelMapIcon(nullptr);  // none linked: stays on the built-in collection
  EXPECT_NE(&map.GetIcon("Default", "5"), &map.MissingIcon());
}

TEST(KorvaneIconsTest, RelinkingLeavesThePreviousCollection)
{
  TKorvane map;
  auto a = TownIcons();
  auto b = TownIcons();
  map.SetQelMapIcon(a.get());
  map.SetQelMapIcon(b.get());
  EXPECT_EQ(a->LinkCount(), 0);
  EXPECT_EQ(b->LinkCount(), 1);
}

TEST(KorvaneIconsTest, DestroyingEitherSideDetachesTheOther)
{
  auto town = TownIcons();
  {
    TKorvane map;
    map.SetQelMapIcon(town.get());
    EXPECT_EQ(town->LinkCount(), 1);
  }
  EXPECT_EQ(town->LinkCount(), 0);  // the map unlinked itself

  TKorvane map;
  map.SetQelMapIcon(town.get());
  town.reset();
  EXPECT_EQ(map.QelMapIcon(), nullptr);
  EXPECT_NE(&map.GetIcon("Default", "5"), &map.MissingIcon());  // the built-in one again
}

// Pictures decoded for one search are kept for the next; every kind of change of the linked
// collection, and a change of collection, shows at the very next search.
// Pictures decoded for one search are kept for the next; every kind of change of the linked
// collection, and a change of collection, shows at the very next search: with the index on
// too, where the search only looks as far as the largest icon reaches.
class KeptIconSizes : public ::testing::TestWithParam<bool> {};

TEST_P(KeptIconSizes, FollowEveryChangeOfTheCollection)
{
  std::unique_ptr<TQelIcon> town = TownIcons();
  TKorvane map;
  map.SetQelMapIcon(town.get());
  TKorvaneTestAccess::add(map, testing::Note(0, 0, "Town", "church").Typ(1));
  map.SetUseIndex(GetParam());
  // At Scale 100 a picture of w x h pixels covers w x h map units around the note's point.
  const auto hit = [&map](Single x, Single y) { return map.FindObject(x, y); };
  EXPECT_TRUE(hit(7, 3));  // the 16 x 8 church
  EXPECT_FALSE(hit(9, 0));
  EXPECT_FALSE(hit(0, 5));

  TQelIconList& lib = *town->Libs(0);
  lib.Delete(0);  // wider now
  TIconRecordMem wide;
  wide.Name = "church";
  wide.Stream = std::make_unique<TMemoryStream>(smallBmp(24, 8, Qt::blue));
  lib.InsertIcon(0, std::move(wide));
  EXPECT_TRUE(hit(11, 0));
  EXPECT_FALSE(hit(0, 5));

  lib.SetNameIcon(0, "CHAPEL");  // missing now: the 32 x 32 missing icon
  EXPECT_TRUE(hit(0, 15));
  lib.SetNameIcon(0, "CHURCH");
  EXPECT_FALSE(hit(0, 15));

  town->SetNameLib(0, "Village");  // the library is not found any more
  EXPECT_TRUE(hit(0, 15));
  town->SetNameLib(0, "Town");
  EXPECT_FALSE(hit(0, 15));

  town->AddEmptyLib("Town");  // a later library of the same name changes nothing
  EXPECT_TRUE(hit(11, 0));
  town->SubLib(0);  // the empty one answers now: missing
  EXPECT_TRUE(hit(0, 15));

  // Back to the built-in collection, which has no "Town" either; then a new collection.
  map.SetQelMapIcon(nullptr);
  EXPECT_TRUE(hit(0, 15));
  std::unique_ptr<TQelIcon> other = TownIcons();
  map.SetQelMapIcon(other.get());
  EXPECT_FALSE(hit(0, 15));
  EXPECT_TRUE(hit(7, 3));
  EXPECT_FALSE(hit(9, 0));
  map.SetQelMapIcon(nullptr);
}

INSTANTIATE_TEST_SUITE_P(KorvaneIconsTest, KeptIconSizes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "IndexOn" : "IndexOff"; });

}  // namespace
}  // namespace korvane
