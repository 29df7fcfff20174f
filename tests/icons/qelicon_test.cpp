// Tests of TQelIcon: libraries by name and position, the trimming rule, links, destruction,
// and the built-in "Default" library (its decoded icons and its bytes).
#include "icons/qelicon.h"

#include "icons/iconlib_builder.h"
#include "platform/bitmap.h"
#include "platform/bmpcodec.h"
#include "platform/streams.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvane {
namespace {

using testing::getLE32;
using testing::libEntry;
using testing::libHeader;
using testing::smallBmp;

//! A stand-in for a thumbnail grid or a map: links through its own setter, as they do.
struct FakeLink final : TQelIconLink {
  explicit FakeLink(bool isGrid) : grid(isGrid) {}
  // Unlinks so that a collection that outlives the link is not left with a pointer to it.
  ~FakeLink() { setCollection(nullptr); }
  FakeLink(const FakeLink&) = delete;
  FakeLink& operator=(const FakeLink&) = delete;

  // Leaves the old collection before joining the new one, so the link is registered with the
  // collection its field names. Passing null just unlinks, which the destructor and
  // DetachFromCollection rely on.
  void setCollection(TQelIcon* c)
  {
    if (collection)
      collection->DelQelViewIcon(this);
    collection = c;
    if (c)
      c->AddQelViewIcon(this);
  }
  [[nodiscard]] bool IsThumbnailGrid() const override { return grid; }
  void RefreshFromCollection() override { ++refreshes; }
  void DetachFromCollection(TQelIcon*) override
  {
    // The first way calls back into DelQelViewIcon while the collection is still detaching its
    // links; the second forgets the pointer and leaves the collection's own list untouched.
    if (unlinksItself)
      setCollection(nullptr);
    else
      collection = nullptr;
  }

  bool grid;
  bool unlinksItself = true;
  TQelIcon* collection = nullptr;
  int refreshes = 0;
};

//! A library of the given icons, each a small BMP whose width is its position + 1.
void addLib(TQelIcon& icons, const std::string& name, std::initializer_list<const char*> pics)
{
  // The count in the header must equal the number of entries appended below, as a larger one makes
  // the load run off the end.
  std::string file = libHeader(1, name, Integer(pics.size()));
  int width = 1;
  // With {"one", "two"}, "one" is 1 pixel wide and "two" is 2, so a test can tell from Width()
  // which icon it got.
  for (const char* pic : pics)
    file += libEntry(pic, 0x00FFFF00, 1, smallBmp(width++, 1, Qt::red));
  TMemoryStream in(file);
  icons.AddLibFromStream(in);
}

// "A" and "a" are the same name to a lookup, and the search ends at the first library that
// matches: an icon held just by a later namesake is reported as absent.
TEST(TQelIconTest, FirstMatchingLibraryAlwaysWins)
{
  TQelIcon icons;
  addLib(icons, "A", {"one", "two"});
  addLib(icons, "B", {"x"});
  addLib(icons, "a", {"one", "two", "three"});
  EXPECT_EQ(icons.LibCount(), 3);
  EXPECT_EQ(icons.GetLibPos("a"), 0);
  EXPECT_EQ(icons.GetLibCount("A"), 2);
  EXPECT_EQ(icons.GetBitmap("A", "three"), nullptr);  // only the third library has it
  ASSERT_NE(icons.GetBitmap("a", "TWO"), nullptr);
  EXPECT_EQ(icons.GetBitmap("a", "TWO")->Width(), 2);
  EXPECT_EQ(icons.GetPositionPic("A", "two"), 1);
  EXPECT_EQ(icons.GetPositionPic("A", "three"), -1);
  EXPECT_EQ(icons.GetPositionPic("Z", "two"), -1);
  // The icon was added as "x"; loading upper-cases icon names, while library names keep their
  // case.
  EXPECT_EQ(icons.GetNamePic("b", 0), "X");
  EXPECT_EQ(icons.GetLibCount("Z"), 0);
  EXPECT_EQ(icons.GetBitmap("Z", "x"), nullptr);
  EXPECT_EQ(icons.GetBitmap("Z", 0), nullptr);
}

TEST(TQelIconTest, LibraryNamesFoldCyrillic)
{
  TQelIcon icons;
  addLib(icons, FromUtf8("Город"), {"1"});
  EXPECT_EQ(icons.GetLibPos(FromUtf8("ГОРОД")), 0);
  EXPECT_NE(icons.GetBitmap(FromUtf8("город"), "1"), nullptr);
}

// GetBitmap strips the blanks round both names before it searches. The other calls compare the
// name as given, so " Default" matches nothing and SubLib removes nothing.
TEST(TQelIconTest, OnlyGetBitmapTrimsTheNames)
{
  TQelIcon icons;
  addLib(icons, "Default", {"5"});
  EXPECT_NE(icons.GetBitmap(" Default ", " 5 "), nullptr);
  EXPECT_NE(icons.GetBitmap(" default", 0), nullptr);
  EXPECT_EQ(icons.GetLibPos(" Default"), -1);
  EXPECT_EQ(icons.GetLibCount(" Default"), 0);
  EXPECT_EQ(icons.GetNamePic(" Default", 0), "");
  EXPECT_EQ(icons.GetPositionPic(" Default", "5"), -1);
  icons.SubLib(" Default");
  EXPECT_EQ(icons.LibCount(), 1);
}

// With one library, position 1 is the first one outside. Reads by position answer an empty name or
// null and changes are ignored, but Libs() raises EListError.
TEST(TQelIconTest, PositionsOutsideTheLibraries)
{
  TQelIcon icons;
  addLib(icons, "A", {"p", "q"});
  EXPECT_EQ(icons.GetNameLib(1), "");
  EXPECT_EQ(icons.GetNameLib(-1), "");
  EXPECT_EQ(icons.GetNamePic("A", 2), "");
  EXPECT_EQ(icons.GetNamePic("A", -1), "");
  EXPECT_EQ(icons.GetBitmap("A", 2), nullptr);
  icons.SetNameLib(1, "ignored");
  icons.SetNameLib(-1, "ignored");
  icons.SubLib(-1);
  icons.SubLib(1);
  EXPECT_EQ(icons.LibCount(), 1);
  EXPECT_EQ(icons.GetNameLib(0), "A");
  EXPECT_THROW((void)icons.Libs(1), EListError);
}

// 30 characters is the room for a library name in the file header; a longer name is cut when it is
// set, not at the next save.
TEST(TQelIconTest, NamesAreCutTo30Characters)
{
  TQelIcon icons;
  icons.AddEmptyLib(AnsiString(40, 'n'));
  EXPECT_EQ(icons.GetNameLib(0), AnsiString(30, 'n'));
  icons.SetNameLib(0, AnsiString(35, 'm'));
  EXPECT_EQ(icons.GetNameLib(0), AnsiString(30, 'm'));
  EXPECT_EQ(icons.Libs(0)->Count(), 0);
}

TEST(TQelIconTest, SubLibMovesTheOthersDown)
{
  const struct {
    Integer removed;
    const char* left0;
    const char* left1;
  } cases[] = {{2, "A", "B"}, {0, "B", "C"}, {1, "A", "C"}};
  for (const auto& c : cases) {
    TQelIcon icons;
    for (const char* name : {"A", "B", "C"})
      icons.AddEmptyLib(name);
    icons.SubLib(c.removed);
    ASSERT_EQ(icons.LibCount(), 2);
    EXPECT_EQ(icons.GetNameLib(0), c.left0);
    EXPECT_EQ(icons.GetNameLib(1), c.left1);
  }
}

TEST(TQelIconTest, FailedLoadsAddNothing)
{
  TQelIcon icons;
  icons.AddEmptyLib("kept");
  QTemporaryDir dir;
  EXPECT_THROW(icons.AddLibFromFile(dir.filePath("missing.lib")), EFOpenError);
  // The header promises two icons and one follows, so the error comes when part of the library has
  // already been read.
  TMemoryStream truncated(libHeader(1, "T", 2) + libEntry("x", 0, 0, ""));
  EXPECT_THROW(icons.AddLibFromStream(truncated), EReadError);
  EXPECT_EQ(icons.LibCount(), 1);
  EXPECT_EQ(icons.GetNameLib(0), "kept");
}

TEST(TQelIconTest, LinksAreKeptOnceAndOnlyGridsRefresh)
{
  // The links are declared first so that the collection is destroyed before them and detaches
  // `map` while it still exists.
  FakeLink grid(true), map(false);
  TQelIcon icons;
  grid.setCollection(&icons);
  icons.AddQelViewIcon(&grid);
  map.setCollection(&icons);
  EXPECT_EQ(icons.LinkCount(), 2);

  icons.AddEmptyLib("A");
  addLib(icons, "B", {"x"});
  icons.SubLib(0);  // not refreshed by the collection
  icons.Clear();
  // One refresh each from AddEmptyLib, AddLibFromStream and Clear; SubLib adds none.
  EXPECT_EQ(grid.refreshes, 3);
  EXPECT_EQ(map.refreshes, 0);

  icons.DelQelViewIcon(&grid);
  icons.DelQelViewIcon(&grid);
  EXPECT_EQ(icons.LinkCount(), 1);
  EXPECT_EQ(icons.Links(0), &map);
  // Removing the link directly bypasses setCollection, which keeps this field in step. Left set,
  // it would make the destructor of `grid` call into `icons`, which is destroyed earlier.
  grid.collection = nullptr;
}

TEST(TQelIconTest, DestructionDetachesEveryLink)
{
  FakeLink grid1(true), grid2(true), map(false), stubborn(true);
  stubborn.unlinksItself = false;  // a control that forgets to unlink must not hang the loop
  auto icons = std::make_unique<TQelIcon>();
  for (FakeLink* link : {&grid1, &grid2, &map, &stubborn})
    link->setCollection(icons.get());
  addLib(*icons, "A", {"x"});
  icons.reset();
  for (FakeLink* link : {&grid1, &grid2, &map, &stubborn})
    EXPECT_EQ(link->collection, nullptr);
}

TEST(TQelIconTest, QtOwnerDestroysTheCollection)
{
  // The link sits outside the block so that it outlives the owner, whose destructor deletes the
  // collection as its child.
  FakeLink grid(true);
  {
    QObject owner;
    auto* icons = new TQelIcon(&owner);
    icons->setObjectName("QelIcon1");
    grid.setCollection(icons);
    EXPECT_EQ(owner.findChild<TQelIcon*>("QelIcon1"), icons);
  }
  EXPECT_EQ(grid.collection, nullptr);
}

// ---- the built-in library -------------------------------------------------------------------

TEST(BuiltinIconLibraryTest, LoadsAs62TransparentIcons)
{
  TQelIcon icons;
  icons.LoadBuiltin();
  ASSERT_EQ(icons.LibCount(), 1);
  EXPECT_EQ(icons.GetNameLib(0), "Default");
  TQelIconList& lib = *icons.Libs(0);
  ASSERT_EQ(lib.Count(), 62);
  EXPECT_EQ(lib.IconCount(), 62);
  for (Integer i = 0; i < 62; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lib.GetNameIcon(i), std::to_string(i));
    TBitmap* pic = lib.GetBitmap(i);
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->Width(), 32);
    EXPECT_EQ(pic->Height(), 32);
    EXPECT_EQ(pic->TransparentColor(), 0x00FFFF00u);
    EXPECT_TRUE(pic->Transparent());
    // The corners are transparent; the middle is the symbol's ground or the symbol.
    const QImage& masked = pic->transparentImage();
    EXPECT_EQ(qAlpha(masked.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(31, 31)), 0);
    EXPECT_EQ(qAlpha(masked.pixel(16, 16)), 255);
  }
}

TEST(BuiltinIconLibraryTest, DefaultFiveIsTheSixthIcon)
{
  TQelIcon icons;
  icons.LoadBuiltin();
  TBitmap* byName = icons.GetBitmap("default", "5");
  ASSERT_NE(byName, nullptr);
  // A deep copy, because the next GetBitmap call on the library loads another icon into the same
  // shared bitmap.
  const QImage five = byName->image().copy();
  const QImage sixth = icons.Libs(0)->GetBitmap(5)->image();
  EXPECT_EQ(five, sixth);
  EXPECT_NE(five, icons.Libs(0)->GetBitmap(4)->image());
  EXPECT_EQ(icons.GetLibPos(" Default"), -1);
  EXPECT_NE(icons.GetBitmap(" Default", "5"), nullptr);
  EXPECT_EQ(icons.GetBitmap("Default", "62"), nullptr);
}

// The header is 71 bytes of signature, 4 of version, 31 of library name, 71 reserved and 4 of icon
// count, 181 in all, which puts those fields at 0, 71, 75, 106 and 177.
TEST(BuiltinIconLibraryTest, BytesFollowTheFileLayout)
{
  TResourceStream resource("ICON", "ICONLIB");
  const std::string bytes(reinterpret_cast<const char*>(resource.Memory()), std::size_t(resource.Size()));
  // 181 + 62 * (40 + 2102) = 132985, so nothing follows the last icon.
  ASSERT_EQ(bytes.size(), 132985u);
  EXPECT_EQ(Byte(bytes[0]), 51);
  EXPECT_EQ(bytes.substr(1, 7), "IconLIB");
  EXPECT_EQ(getLE32(bytes, 71), 1u);
  EXPECT_EQ(Byte(bytes[75]), 7);
  EXPECT_EQ(bytes.substr(76, 7), "Default");
  EXPECT_EQ(bytes.substr(106, 71), std::string(71, '\0'));
  EXPECT_EQ(getLE32(bytes, 177), 62u);

  for (std::size_t i = 0; i < 62; ++i) {
    SCOPED_TRACE(i);
    // Works because the 62 pictures have the same length; icon 1, for example, starts at 181 +
    // 2142 = 2323. Inside a record the name takes bytes 0 to 30, the colour starts at 31, the flag
    // is at 35, the size at 36 and the data at 40.
    const std::size_t at = 181 + i * (40 + 2102);
    const std::string name = std::to_string(i);
    EXPECT_EQ(std::size_t(Byte(bytes[at])), name.size());
    EXPECT_EQ(bytes.substr(at + 1, name.size()), name);
    EXPECT_EQ(getLE32(bytes, at + 31), 0x00FFFF00u);
    EXPECT_EQ(Byte(bytes[at + 35]), 1);
    EXPECT_EQ(getLE32(bytes, at + 36), 2102u);
    const auto* bmp = reinterpret_cast<const Byte*>(bytes.data() + at + 40);
    EXPECT_EQ(bytes.substr(at + 40, 2), "BM");
    const BmpInfo info = ReadBmpInfo(bmp, 2102);
    EXPECT_EQ(info.width, 32);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.bitsPerPixel, 8);
    EXPECT_EQ(info.compression, 0);
    EXPECT_EQ(getLE32(bytes, at + 40 + 2), 2102u);  // the BMP's own stated length
  }
}

}  // namespace
}  // namespace korvane
