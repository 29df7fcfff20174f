// Tests of TQelIconList: the file layout, round trips, name rules, lookups, the shared bitmap
// and hostile library files.
#include "icons/qeliconlist.h"

#include "icons/iconlib_builder.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace korvane {
namespace {

using testing::getLE32;
using testing::libEntry;
using testing::libHeader;
using testing::smallBmp;

std::string contentOf(const TMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

std::string saved(TQelIconList& lib)
{
  TMemoryStream out;
  lib.SaveToStream(out);
  return contentOf(out);
}

void load(TQelIconList& lib, const std::string& bytes)
{
  TMemoryStream in(bytes);
  lib.LoadFromStream(in);
}

// Builds a record that agrees with itself, its Size being the data's length; the test that needs a
// mismatch changes Size afterwards. The record owns its stream.
TIconRecordMem iconRecord(const AnsiString& name, const std::string& data, TColor color = 0x00FFFF00,
                          bool transparent = true)
{
  TIconRecordMem r;
  r.Name = name;
  r.TransparentColor = color;
  r.EnableTransparent = transparent;
  r.Stream = std::make_unique<TMemoryStream>(data);
  r.Size = Integer(data.size());
  return r;
}

// Signature and version stay blank in memory even though a save writes them: the next test finds
// signature text and version 1 in the file of a library just like this one.
TEST(TQelIconListTest, NewLibraryHasEveryHeaderFieldZero)
{
  TQelIconList lib;
  EXPECT_EQ(lib.Signature(), "");
  EXPECT_EQ(lib.Version(), 0);
  EXPECT_EQ(lib.GetNameLib(), "");
  EXPECT_EQ(lib.Reserved(), (std::array<Byte, 71>{}));
  EXPECT_EQ(lib.IconCount(), 0);
  EXPECT_EQ(lib.Count(), 0);
}

TEST(TQelIconListTest, EmptyLibrarySavesTo181BytesAndLoadsEmpty)
{
  TQelIconList lib;
  const std::string bytes = saved(lib);
  ASSERT_EQ(bytes.size(), 181u);
  EXPECT_EQ(Byte(bytes[0]), 51);
  EXPECT_EQ(bytes.substr(1, 7), "IconLIB");
  EXPECT_EQ(getLE32(bytes, 71), 1u);
  EXPECT_EQ(Byte(bytes[75]), 0);
  EXPECT_EQ(bytes.substr(106, 71), std::string(71, '\0'));
  EXPECT_EQ(getLE32(bytes, 177), 0u);

  TQelIconList back;
  // An icon that must be gone after the load, which shows that even an empty file replaces the
  // contents.
  back.AddIcon(iconRecord("OLD", "x"));
  load(back, bytes);
  EXPECT_EQ(back.Count(), 0);
  EXPECT_EQ(back.Version(), 1);
}

// The first record starts at 181 and takes 40 bytes plus 5 of data, so the second starts at 226.
// That one has no data, and the file ends at 266.
TEST(TQelIconListTest, SaveWritesRecordsFieldByField)
{
  TQelIconList lib;
  lib.SetNameLib("Town");
  lib.AddIcon(iconRecord("ab", "BMxyz", 0x00123456, true));
  lib.AddIcon(iconRecord("c", "", 0x00ABCDEF, false));
  const std::string bytes = saved(lib);
  ASSERT_EQ(bytes.size(), 181u + 40 + 5 + 40);
  EXPECT_EQ(getLE32(bytes, 71), 1u);
  EXPECT_EQ(Byte(bytes[75]), 4);
  EXPECT_EQ(bytes.substr(76, 4), "Town");
  EXPECT_EQ(getLE32(bytes, 177), 2u);
  const std::size_t e0 = 181;
  EXPECT_EQ(Byte(bytes[e0]), 2);
  EXPECT_EQ(bytes.substr(e0 + 1, 2), "AB");
  EXPECT_EQ(getLE32(bytes, e0 + 31), 0x00123456u);
  EXPECT_EQ(Byte(bytes[e0 + 35]), 1);
  EXPECT_EQ(getLE32(bytes, e0 + 36), 5u);
  EXPECT_EQ(bytes.substr(e0 + 40, 5), "BMxyz");
  const std::size_t e1 = e0 + 45;
  EXPECT_EQ(bytes.substr(e1 + 1, 1), "C");
  EXPECT_EQ(getLE32(bytes, e1 + 31), 0x00ABCDEFu);
  EXPECT_EQ(Byte(bytes[e1 + 35]), 0);
  EXPECT_EQ(getLE32(bytes, e1 + 36), 0u);
}

TEST(TQelIconListTest, RoundTripKeepsIconsAndReservedBytes)
{
  // The bytes run 3, 10, 17 and so on, wrapping from 255 to 6 without repeating a value, so
  // dropped, zeroed or shifted reserved bytes show up.
  std::string reserved;
  for (int i = 0; i < 71; ++i)
    reserved.push_back(char(Byte(i * 7 + 3)));
  const std::string red = smallBmp(3, 2, Qt::red);
  // The entries cover a decodable picture, data that is not a picture, and no data. " school " and
  // "school" end up with the same name, and both must survive.
  const std::string file = libHeader(1, FromUtf8("Город"), 3, reserved) + libEntry(" school ", 0x00FFFF00, 1, red) +
                           libEntry(FromUtf8("аптека"), 0x000000FF, 0, "not a bitmap") +
                           libEntry("school", 0x00010203, 1, "");
  TQelIconList lib;
  load(lib, file);
  ASSERT_EQ(lib.Count(), 3);
  EXPECT_EQ(lib.GetNameLib(), FromUtf8("Город"));
  EXPECT_EQ(lib.GetNameIcon(0), "SCHOOL");
  EXPECT_EQ(lib.GetNameIcon(1), FromUtf8("АПТЕКА"));  // upper-cased with Cyrillic on load

  TQelIconList back;
  load(back, saved(lib));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.Reserved(), lib.Reserved());
  EXPECT_EQ(std::string(back.Reserved().begin(), back.Reserved().end()), reserved);
  EXPECT_EQ(back.GetNameLib(), FromUtf8("Город"));
  const std::string data[] = {red, "not a bitmap", ""};
  for (Integer i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.GetNameIcon(i), lib.GetNameIcon(i));
    EXPECT_EQ(back.GetTransparentColor(i), lib.GetTransparentColor(i));
    EXPECT_EQ(back.GetEnableTransparent(i), lib.GetEnableTransparent(i));
    EXPECT_EQ(back.Icon(i).Size, Integer(data[i].size()));
    EXPECT_EQ(contentOf(*back.Icon(i).Stream), data[i]);
  }
}

// The name is trimmed, cut to 30 characters and upper-cased, Cyrillic included; an inner blank
// stays. Cutting first would leave 27 letters in the fourth case, since three of the 30 characters
// would be leading blanks.
TEST(TQelIconListTest, AddIconNormalisesTheName)
{
  const AnsiString forty(40, 'q');
  const struct {
    AnsiString given, stored;
  } cases[] = {
      {" pharmacy ", "PHARMACY"},
      {FromUtf8("\tаптека ё "), FromUtf8("АПТЕКА Ё")},
      {forty, AnsiString(30, 'Q')},
      {"   " + forty + "   ", AnsiString(30, 'Q')},  // trimmed before it is cut
      {"", ""},
  };
  for (const auto& c : cases) {
    TQelIconList lib;
    lib.AddIcon(iconRecord(c.given, "x"));
    // The name is held twice, as the list entry's text and in the record, and adding must set both
    // alike.
    EXPECT_EQ(lib.GetNameIcon(0), c.stored) << AnsiToUtf8(c.given);
    EXPECT_EQ(lib.Icon(0).Name, c.stored);
  }
}

// Adding strips the blanks, but a lookup does not strip its argument; TQelIcon::GetBitmap does
// that for its callers. Part of a name does not match either.
TEST(TQelIconListTest, LookupIgnoresCaseButNotBlanks)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord(" pharmacy ", smallBmp(2, 2, Qt::green)));
  EXPECT_NE(lib.GetBitmap("Pharmacy"), nullptr);
  EXPECT_NE(lib.GetBitmap("PHARMACY"), nullptr);
  EXPECT_EQ(lib.GetBitmap(" pharmacy "), nullptr);
  EXPECT_EQ(lib.GetPositionPic("pharmacy"), 0);
  EXPECT_EQ(lib.GetPositionPic("pharmac"), -1);
}

// SetNameIcon skips the normalising that AddIcon does: the entry keeps all 42 characters, the
// record the first 30.
TEST(TQelIconListTest, SetNameIconKeepsTheTextUntilReloaded)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("a", "x"));
  const AnsiString mixed = " Mixed Case " + AnsiString(30, 'n');
  lib.SetNameIcon(0, mixed);
  EXPECT_EQ(lib.GetNameIcon(0), mixed);
  EXPECT_EQ(lib.Icon(0).Name, mixed.substr(0, 30));

  TQelIconList back;
  load(back, saved(lib));
  // The file holds 30 characters, " Mixed Case " and 18 times n; the load trims the leading blank
  // and upper-cases the rest, which leaves 29.
  EXPECT_EQ(back.GetNameIcon(0), AnsiUpperCase(Trim(mixed.substr(0, 30))));
}

// The pictures are 4 and 1 pixels wide, which shows which twin a lookup returned. Setting
// attributes and deleting by name act on the first match, so after one DelIcon the second twin is
// the one found.
TEST(TQelIconListTest, DuplicateNamesAlwaysFindTheFirst)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("twin", smallBmp(4, 1, Qt::red)));
  lib.AddIcon(iconRecord("TWIN", smallBmp(1, 4, Qt::blue)));
  EXPECT_EQ(lib.GetPositionPic("Twin"), 0);
  ASSERT_NE(lib.GetBitmap("twin"), nullptr);
  EXPECT_EQ(lib.GetBitmap("twin")->Width(), 4);

  lib.SetAttributesIcon("twin", 0x00112233, false);
  EXPECT_EQ(lib.GetTransparentColor(0), 0x00112233u);
  EXPECT_EQ(lib.GetTransparentColor(1), 0x00FFFF00u);

  lib.DelIcon("twin");
  ASSERT_EQ(lib.Count(), 1);
  EXPECT_EQ(lib.GetBitmap("twin")->Width(), 1);
  lib.DelIcon("absent");
  EXPECT_EQ(lib.Count(), 1);
}

// The library refills one bitmap whether GetBitmap is called by position or by name. The pointer
// from an earlier call then shows the new icon's size, colour and transparency, so a caller that
// needs both pictures must copy the first.
TEST(TQelIconListTest, GetBitmapReusesOneSharedBitmap)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("a", smallBmp(5, 3, Qt::red), 0x000000FF, true));
  lib.AddIcon(iconRecord("b", smallBmp(2, 7, Qt::blue), 0x00FF0000, false));
  TBitmap* first = lib.GetBitmap(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width(), 5);
  EXPECT_TRUE(first->Transparent());
  EXPECT_EQ(first->TransparentColor(), 0x000000FFu);

  TBitmap* second = lib.GetBitmap("B");
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->Width(), 2);
  EXPECT_EQ(second->Height(), 7);
  EXPECT_FALSE(second->Transparent());
  EXPECT_EQ(second->TransparentColor(), 0x00FF0000u);
}

// Two rules apply out of range: GetBitmap answers null and SetAttributesIcon does nothing, while
// the calls in the table below raise EListError.
TEST(TQelIconListTest, PositionsPastTheEnd)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("a", smallBmp(1, 1, Qt::red), 0x00000001, true));
  EXPECT_EQ(lib.GetBitmap(1), nullptr);
  EXPECT_EQ(lib.GetBitmap(-1), nullptr);
  lib.SetAttributesIcon(1, 0x00FFFFFF, false);
  EXPECT_EQ(lib.GetTransparentColor(0), 0x00000001u);
  EXPECT_TRUE(lib.GetEnableTransparent(0));

  // Wrapped so that each call is checked on its own. InsertIcon fails at 2 because Count is 1, and
  // Count itself is the last position it accepts.
  const std::function<void()> outOfRange[] = {
      [&] { lib.Delete(1); },
      [&] { (void)lib.GetNameIcon(1); },
      [&] { lib.SetNameIcon(-1, "x"); },
      [&] { (void)lib.GetTransparentColor(1); },
      [&] { lib.SetTransparentColor(1, 0); },
      [&] { (void)lib.GetEnableTransparent(-1); },
      [&] { lib.SetEnableTransparent(1, true); },
      [&] { lib.InsertIcon(2, iconRecord("late", "")); },
  };
  for (const auto& call : outOfRange)
    EXPECT_THROW(call(), EListError);
  EXPECT_EQ(lib.Count(), 1);
}

// IconCount is a header field kept beside the list's own Count, so each way of changing the list
// has to update it. Clear resets it but leaves the library name.
TEST(TQelIconListTest, IconCountFollowsEveryChange)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("a", ""));
  lib.AddIcon(iconRecord("c", ""));
  lib.InsertIcon(1, iconRecord("b", ""));
  lib.InsertIcon(3, iconRecord("d", ""));  // Count appends
  EXPECT_EQ(lib.IconCount(), 4);
  EXPECT_EQ(lib.Text(), "A\r\nB\r\nC\r\nD\r\n");
  lib.Delete(0);
  EXPECT_EQ(lib.IconCount(), 3);
  lib.SetNameLib("Kept");
  lib.Clear();
  EXPECT_EQ(lib.IconCount(), 0);
  EXPECT_EQ(lib.GetNameLib(), "Kept");

  load(lib, libHeader(1, "L", 2) + libEntry("x", 0, 0, "") + libEntry("y", 0, 0, ""));
  EXPECT_EQ(lib.IconCount(), 2);
}

// Size is taken from the stream when the icon is added, not from the caller: 999 becomes 6, and 5
// without a stream becomes 0.
TEST(TQelIconListTest, SizeAlwaysMatchesTheStream)
{
  TQelIconList lib;
  TIconRecordMem r = iconRecord("a", "BM1234");
  r.Size = 999;  // would make the file unreadable after this icon
  lib.AddIcon(std::move(r));
  TIconRecordMem none;
  none.Name = "empty";
  none.Size = 5;
  lib.AddIcon(std::move(none));
  EXPECT_EQ(lib.Icon(0).Size, 6);
  EXPECT_EQ(lib.Icon(1).Size, 0);

  TQelIconList back;
  load(back, saved(lib));
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(contentOf(*back.Icon(0).Stream), "BM1234");
}

// Another version is not an error: the header is taken over, the old icons go, and the file's
// entry is not loaded.
TEST(TQelIconListTest, VersionOtherThanOneLoadsEmpty)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("old", ""));
  load(lib, libHeader(2, "Future", 1) + libEntry("x", 0, 0, "data"));
  EXPECT_EQ(lib.Count(), 0);
  EXPECT_EQ(lib.IconCount(), 0);
  EXPECT_EQ(lib.Version(), 2);
  EXPECT_EQ(lib.GetNameLib(), "Future");
}

// Loading does not check the picture data; decoding waits for GetBitmap, which raises
// EInvalidGraphic with the icon's upper-case name in the text.
TEST(TQelIconListTest, GarbageBitmapLoadsButDoesNotDecode)
{
  TQelIconList lib;
  load(lib, libHeader(1, "L", 2) + libEntry("bad", 0, 1, "BM garbage, not a picture") +
                libEntry("short", 0, 1, "B"));
  ASSERT_EQ(lib.Count(), 2);
  for (const char* name : {"bad", "short"}) {
    try {
      (void)lib.GetBitmap(name);
      ADD_FAILURE() << name << " decoded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_NE(std::string(e.what()).find(UpperCase(name)), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(contentOf(*lib.Icon(0).Stream), "BM garbage, not a picture");
}

TEST(TQelIconListTest, HostileFilesRaiseTheReadErrorAndLeaveTheLibraryAsItWas)
{
  const std::string ok = libEntry("ok", 0, 0, "BMok");
  // "huge size" fails at its second entry, when "ok" has already been read, so a load that filled
  // the library as it went would be caught. The last two cut the file at byte 20 of a 40-byte
  // record and after 4 of 8 data bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header cut short", libHeader(1, "L", 0).substr(0, 100)},
      {"no header at all", ""},
      {"huge icon count", libHeader(1, "L", 0x7FFFFFFF) + ok},
      {"huge size", libHeader(1, "L", 2) + ok + libEntry("big", 0, 0, "tiny", 0x7FFFFFF0)},
      {"negative size", libHeader(1, "L", 1) + libEntry("neg", 0, 0, "", -5)},
      {"ends inside a record", libHeader(1, "L", 2) + ok + libEntry("cut", 0, 0, "").substr(0, 20)},
      {"ends inside the data", libHeader(1, "L", 1) + libEntry("cut", 0, 0, "BM123456").substr(0, 44)},
  };
  const std::string before = libHeader(1, "Old", 2) + libEntry("a", 0x0000FF, 1, "BMa") + libEntry("b", 0, 0, "BMbb");
  TQelIconList reference;
  load(reference, before);
  // The old library is compared in its saved form, not with `before` itself, since loading
  // upper-cases the icon names and the bytes therefore differ.
  const std::string expected = saved(reference);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TQelIconList lib;
    load(lib, before);
    EXPECT_THROW(load(lib, c.bytes), EReadError);
    EXPECT_EQ(lib.GetNameLib(), "Old");
    ASSERT_EQ(lib.Count(), 2);
    EXPECT_EQ(lib.IconCount(), 2);
    EXPECT_EQ(lib.GetNameIcon(0), "A");
    EXPECT_EQ(lib.GetNameIcon(1), "B");
    EXPECT_EQ(saved(lib), expected);  // header, records and bytes as before
  }
}

// The error gives the entry's zero-based position, the offset where its record starts, right after
// the 181-byte header, and the name as the file spells it, not upper-cased.
TEST(TQelIconListTest, ReadErrorNamesTheEntryAndOffset)
{
  TQelIconList lib;
  try {
    load(lib, libHeader(1, "L", 1) + libEntry("big", 0, 0, "", 1000));
    FAIL() << "no error";
  } catch (const EReadError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("entry 0"), std::string::npos) << message;
    EXPECT_NE(message.find("offset 181"), std::string::npos) << message;
    EXPECT_NE(message.find("\"big\""), std::string::npos) << message;
  }
}

TEST(TQelIconListTest, NegativeIconCountIsRefusedWithTheCount)
{
  // Read as no icons, such a file would lose the icons that follow its header at the next save.
  const std::string icons = libEntry("a", 0, 0, "BMa") + libEntry("b", 0, 0, "BMbb");
  for (const std::int32_t count : {std::int32_t(-3), std::int32_t(-1), INT32_MIN}) {
    SCOPED_TRACE(count);
    TQelIconList lib;
    load(lib, libHeader(1, "Old", 1) + libEntry("keep", 0, 0, "BMk"));
    try {
      load(lib, libHeader(1, "L", count) + icons);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("negative icon count (" + std::to_string(count) + ")"), std::string::npos) << message;
      // The offset is that of the header, not of the count field at 177.
      EXPECT_NE(message.find("offset 0"), std::string::npos) << message;
    }
    ASSERT_EQ(lib.Count(), 1);
    EXPECT_EQ(lib.GetNameIcon(0), "KEEP");
  }
}

TEST(TQelIconListTest, FilesOnDisk)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bmpPath = dir.filePath("School.bmp");
  const std::string bmp = smallBmp(2, 2, Qt::yellow);
  {
    // Leaving the block closes the file, which flushes it, before AddIconFromFile reads it.
    QFile f(bmpPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bmp.data(), qint64(bmp.size()));
  }
  TQelIconList lib;
  lib.AddIcon(iconRecord("z", ""));
  // Returns the new icon's position, 1 after "z". The insert at 0 then moves both up, so the
  // file's icon stands at 0 and 2 and "Z" at 1. The icon name is the file name with its extension
  // but without the directory.
  EXPECT_EQ(lib.AddIconFromFile(bmpPath), 1);
  lib.InsertIconFromFile(0, bmpPath);
  ASSERT_EQ(lib.Count(), 3);
  EXPECT_EQ(lib.GetNameIcon(0), "SCHOOL.BMP");
  EXPECT_EQ(lib.GetNameIcon(2), "SCHOOL.BMP");
  EXPECT_EQ(lib.Icon(2).Size, Integer(bmp.size()));
  EXPECT_EQ(contentOf(*lib.Icon(2).Stream), bmp);
  EXPECT_EQ(lib.GetBitmap(2)->Width(), 2);

  EXPECT_THROW(lib.AddIconFromFile(dir.filePath("missing.bmp")), EFOpenError);
  EXPECT_EQ(lib.Count(), 3);

  const QString libPath = dir.filePath("town.lib");
  lib.Save(libPath);
  TQelIconList back;
  back.Load(libPath);
  EXPECT_EQ(back.Count(), 3);
  // A file that cannot be opened leaves the icons loaded before in place.
  EXPECT_THROW(back.Load(dir.filePath("missing.lib")), EFOpenError);
  EXPECT_EQ(back.Count(), 3);
  EXPECT_THROW(lib.Save(dir.filePath("no/such/dir/town.lib")), EStreamError);
}

// An entry's object must be its icon record. The string-list calls that would attach some other
// pointer, or take entries from a plain list without records, raise instead and leave the icons as
// they were.
TEST(TQelIconListTest, EntriesCarryOnlyTheirOwnRecords)
{
  TQelIconList lib;
  lib.AddIcon(iconRecord("a", ""));
  lib.AddIcon(iconRecord("b", ""));
  TStringList other;
  int foreign = 0;
  EXPECT_THROW(lib.AddObject("x", &foreign), EListError);
  EXPECT_THROW(lib.InsertObject(0, "x", &foreign), EListError);
  EXPECT_THROW(lib.PutObject(0, &foreign), EListError);
  EXPECT_THROW(lib.Assign(other), EListError);
  EXPECT_EQ(lib.Count(), 2);

  other.Assign(lib);  // the editor fills its name list this way
  EXPECT_EQ(other.Text(), "A\r\nB\r\n");
  lib.Exchange(0, 1);  // the records travel with their names
  EXPECT_EQ(lib.Icon(0).Name, "B");
}

}  // namespace
}  // namespace korvane
