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

}  // namespace
}  // namespace korvane
