// Tests of StreetDirectory: adding and looking up street names, tolerant search by words,
// address search, dropping unused streets, and codes handed out from a damaged counter.
#include "model/streets.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/map_builder.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

// Checks how a street directory hands out codes, finds streets and forgets them. Streets enter by
// two paths: GetStreetKod normalises a typed name and takes a new code from a counter the caller
// owns, while addStreet stores a name and code as given. The tests then compare the sorted
// entries, the counter and the number of change callbacks. The address searches build on the
// street lookups, and OptimizeStreet goes the other way, from the addresses in use back to the
// streets and counter worth keeping. Literals are UTF-8 and pass through u, because the directory
// works on AnsiString.
AnsiString u(const char* utf8) { return FromUtf8(utf8); }

// Lists the entries by index, so a comparison checks the sort order as well as the names and
// codes. Names go back to UTF-8 to match the literals in the expected lists.
std::vector<std::pair<std::string, Integer>> entriesOf(const StreetDirectory& d)
{
  std::vector<std::pair<std::string, Integer>> out;
  for (Integer i = 0; i < d.count(); ++i)
    out.emplace_back(AnsiToUtf8(d.name(i)), d.code(i));
  return out;
}

using Entries = std::vector<std::pair<std::string, Integer>>;

class StreetDirectoryTest : public ::testing::Test {
 protected:
  // Uses addStreet, so spelling and codes stay exactly as listed and the counter `last` does not
  // move.
  void fromFile(std::initializer_list<std::pair<const char*, Integer>> streets)
  {
    for (const auto& [name, code] : streets)
      dir.addStreet(u(name), code);
  }

  StreetDirectory dir;
  // Passed by reference to GetStreetKod, which advances it when a street is added; the directory
  // itself does not hold it.
  Integer last = 0;
};

// Four calls make two streets: the padded and lower-case repeats return the codes already given,
// so the counter stops at 2 and the callback runs twice. The Latin name comes first in the entries
// although its code is 1, since entries are ordered by name and not by code.
TEST_F(StreetDirectoryTest, GetStreetKodAddsTrimmedUpperCaseNameOnce)
{
  int refreshes = 0;
  dir.onStreetsChanged = [&] { ++refreshes; };

  EXPECT_EQ(dir.GetStreetKod(u(" Садовая "), last), 0);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(dir.GetStreetKod(u("садовая"), last), 0);
  EXPECT_EQ(dir.GetStreetKod(u("Sadovaya"), last), 1);
  EXPECT_EQ(dir.GetStreetKod(u("SADOVAYA "), last), 1);

  EXPECT_EQ(entriesOf(dir), (Entries{{"SADOVAYA", 1}, {"САДОВАЯ", 0}}));
  EXPECT_EQ(last, 2);
  EXPECT_EQ(refreshes, 2);
}

TEST_F(StreetDirectoryTest, GetStreetKodFoldsYoButKeepsItApartFromYe)
{
  const Integer yo = dir.GetStreetKod(u("ёлочная"), last);
  EXPECT_EQ(dir.GetStreetKod(u("ЁЛОЧНАЯ"), last), yo);
  EXPECT_NE(dir.GetStreetKod(u("елочная"), last), yo);
  // Ё stays a letter of its own and sorts after Е, so the street added second is listed first.
  EXPECT_EQ(entriesOf(dir), (Entries{{"ЕЛОЧНАЯ", 1}, {"ЁЛОЧНАЯ", 0}}));
}

// A name with nothing left after trimming, tabs included, gives -1 and must leave the directory,
// the counter and the callback untouched.
TEST_F(StreetDirectoryTest, GetStreetKodOfBlankNameAddsNothing)
{
  int refreshes = 0;
  dir.onStreetsChanged = [&] { ++refreshes; };
  for (const char* blank : {"", " ", "   ", "\t \t"}) {
    SCOPED_TRACE(blank);
    EXPECT_EQ(dir.GetStreetKod(u(blank), last), -1);
  }
  EXPECT_EQ(dir.count(), 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(refreshes, 0);
}

TEST_F(StreetDirectoryTest, NamesLongerThanTheFileHoldsAreStoredCut)
{
  // 45 characters; the first 40 end in two blanks, which the cut drops.
  const AnsiString longName = u("БОЛЬШАЯ ПОКРОВСКАЯ НАБЕРЕЖНАЯ РЕКИ ОКИ  ЛЕВАЯ");
  ASSERT_EQ(longName.size(), 45u);
  const Integer kod = dir.GetStreetKod(longName, last);
  EXPECT_EQ(dir.name(0), u("БОЛЬШАЯ ПОКРОВСКАЯ НАБЕРЕЖНАЯ РЕКИ ОКИ"));
  EXPECT_EQ(dir.FindStreetKod(longName), kod);
  // Differs from the stored name only after the 40th character, so after the cut it is the same
  // street and gets the same code.
  EXPECT_EQ(dir.GetStreetKod(u("большая покровская набережная реки оки  правая"), last), kod);
  EXPECT_EQ(dir.count(), 1);

  // A long name a text file brought in is found as it stands.
  const AnsiString fromText = u("ЛЕВОБЕРЕЖНАЯ ДОРОГА ВДОЛЬ СТАРОГО КАНАЛА ДО МОСТА");
  // addStreet does not cut: this 50-character name is stored whole. A lookup that tried only the
  // 40-character form would miss it, and GetStreetKod would then add a second, shortened street.
  dir.addStreet(fromText, 9);
  EXPECT_EQ(dir.FindStreetKod(fromText), 9);
  EXPECT_EQ(dir.GetStreetKod(fromText, last), 9);
}

TEST_F(StreetDirectoryTest, AddStreetFromFileKeepsFirstCodeAndSpelling)
{
  EXPECT_TRUE(dir.addStreet(u("Садовая"), 3));
  EXPECT_FALSE(dir.addStreet(u("САДОВАЯ"), 5));
  // Leading blanks from a file are kept in the stored name, and they sort before the letters.
  EXPECT_TRUE(dir.addStreet(u("  МИРА"), 4));
  EXPECT_EQ(entriesOf(dir), (Entries{{"  МИРА", 4}, {"Садовая", 3}}));
  EXPECT_EQ(dir.FindStreetKod(u("садовая")), 3);

  dir.clear();
  EXPECT_EQ(dir.count(), 0);
}

// A counter that is free and in range is used as it is. Otherwise the code is one above the
// highest in use: codes 0, 1, 2, 5 with counter 1 give 6. If that is out of range too, the lowest
// gap is taken: 0, 1, 32767 give 2. The counter ends at the larger of its old value and the new
// code plus one, so 40000 stays 40000 while -4 becomes 5.
TEST_F(StreetDirectoryTest, NewCodesNeverCollideWithCodesInUse)
{
  struct Case {
    const char* what;
    std::vector<Integer> codes;  // codes already in the directory
    Integer counter;
    Integer expectedCode;
    Integer expectedCounter;
  };
  const std::vector<Case> cases = {
      {"counter free", {0, 1}, 2, 2, 3},
      {"counter above a gap", {0, 4}, 7, 7, 8},
      {"counter left behind", {0, 1, 2, 5}, 1, 6, 7},
      {"counter negative", {0, 3}, -4, 4, 5},
      {"counter past 16 bits", {0, 3}, 40000, 4, 40000},
      {"highest code taken", {0, 1, 32767}, 32768, 2, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreetDirectory d;
    for (const Integer kod : c.codes)
      d.addStreet(u("УЛИЦА ") + IntToStr(kod), kod);
    Integer counter = c.counter;
    EXPECT_EQ(d.GetStreetKod(u("НОВАЯ"), counter), c.expectedCode);
    EXPECT_EQ(counter, c.expectedCounter);
    EXPECT_EQ(d.GetStreetName(c.expectedCode), u("НОВАЯ"));
  }
}

TEST_F(StreetDirectoryTest, NoStreetIsAddedWhenEveryCodeIsTaken)
{
  for (Integer kod = 0; kod <= kMaxStreetCode; ++kod)
  {
    char name[8];
    std::snprintf(name, sizeof name, "S%05d", int(kod));
    dir.addStreet(name, kod);
  }
  ASSERT_EQ(dir.count(), kMaxStreetCode + 1);
  // The counter is past the last code and there is no gap to fall back on, so the add has to be
  // refused.
  last = kMaxStreetCode + 1;
  int refreshes = 0;
  dir.onStreetsChanged = [&] { ++refreshes; };
  EXPECT_EQ(dir.GetStreetKod(u("НОВАЯ"), last), -1);
  EXPECT_EQ(dir.count(), kMaxStreetCode + 1);
  EXPECT_EQ(refreshes, 0);
}

// ЛЕСНАЯ and АРБАТ share code 2; АРБАТ answers because it sorts first, though it was added later.
// An unknown code gives an empty name, the same answer as for code 7, whose stored name is empty.
TEST_F(StreetDirectoryTest, GetStreetNameAnswersFirstStreetWithTheCode)
{
  fromFile({{"ЛЕСНАЯ", 2}, {"АРБАТ", 2}, {"МИРА", 0}, {"", 7}});
  const std::vector<std::pair<Integer, const char*>> cases = {
      {2, "АРБАТ"}, {0, "МИРА"}, {-1, ""}, {5, ""}, {7, ""}};
  for (const auto& [kod, name] : cases) {
    SCOPED_TRACE(kod);
    EXPECT_EQ(dir.GetStreetName(kod), u(name));
    // Starts non-empty to show that the overload overwrites its target even when no street has the
    // code.
    AnsiString out = "x";
    dir.GetStreetName(kod, out);
    EXPECT_EQ(out, u(name));
  }
}

// Blanks are ignored at the ends of a name but count inside it, so two spaces between the words
// find nothing.
TEST_F(StreetDirectoryTest, FindStreetKodIgnoresCaseAndBlanksAndNeverAdds)
{
  ASSERT_EQ(dir.GetStreetKod(u("Sadovaya"), last), 0);
  ASSERT_EQ(dir.GetStreetKod(u("Проспект Мира"), last), 1);
  dir.addStreet(u("бульвар роз"), 8);
  const std::vector<std::pair<const char*, Integer>> cases = {
      {"Sadovaya", 0},       {"  sadovaya ", 0},    {"проспект мира", 1},
      {"ПРОСПЕКТ МИРА", 1},  {"Бульвар Роз", 8},    {"проспект", -1},
      {"проспект  мира", -1}, {"", -1},
  };
  for (const auto& [name, kod] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.FindStreetKod(u(name)), kod);
  }
  EXPECT_EQ(dir.count(), 3);
  // Still 2 although code 8 is in use, because addStreet does not touch the counter.
  EXPECT_EQ(last, 2);
}

// Each word must be found after the end of the previous match: "мира мира" fails because one МИРА
// cannot serve both words, and "мир ира" because only А is left after МИР. With several matches
// the first in name order wins, so "мира" gives ПРОСПЕКТ МИРА. A blank query matches every street
// and gives "бульвар роз", which comes first because sorting ignores case.
TEST_F(StreetDirectoryTest, FindStreetKodNearestMatchesWordsInOrder)
{
  fromFile({{"УЛИЦА МИРА", 11}, {"ПРОСПЕКТ МИРА", 10}, {"бульвар роз", 12}});
  const std::vector<std::pair<const char*, Integer>> cases = {
      {"пр мир", 10},     {"мир пр", -1},      {"пр  мир", 10},   {" ул   мир ", 11},
      {"улица мира", 11}, {"мира", 10},        {"мира мира", -1}, {"мир ира", -1},
      {"бул роз", 12},    {"садовая", -1},     {"", 12},          {"   ", 12},
  };
  for (const auto& [name, kod] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(dir.FindStreetKodNearest(u(name)), kod);
  }
}

TEST_F(StreetDirectoryTest, GetStreetListReplacesTheTargetItems)
{
  fromFile({{"УЛИЦА МИРА", 11}, {"АРБАТ", 4}});
  TStringList target;
  target.Add("old");
  dir.GetStreetList(target);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target[0], u("АРБАТ"));
  EXPECT_EQ(ObjectToInt(target.Objects(0)), 4);
  EXPECT_EQ(target[1], u("УЛИЦА МИРА"));
  EXPECT_EQ(ObjectToInt(target.Objects(1)), 11);
}

// ---- address search ---------------------------------------------------------------------

class StreetSearchTest : public ::testing::Test {
 protected:
  // The tables below expect positions in this map, so new objects belong at the end. The streets
  // are added first because the addresses store their codes.
  StreetSearchTest()
  {
    sad = SmallInt(dir.GetStreetKod(u("Садовая"), last));
    mira = SmallInt(dir.GetStreetKod(u("Проспект Мира"), last));
    map.AddObjectMem(TQELMapObjectMem{});                         // 0: no address
    map.AddObjectMem(Obj(okPolygon).NoBox().Typ(1).Adres(sad, "5", mira, "7"));          // 1: corner building
    map.AddObjectMem(Obj(okPolygon).NoBox().Typ(3).Adres(sad, "12а"));                   // 2: lower-case letter
    map.AddObjectMem(Obj(okPolygon).NoBox().Typ(3).Adres(sad, "5"));                     // 3
    map.AddObjectMem(Group({Obj(okPolygon).NoBox().Typ(3).Adres(mira, "9")}).NoBox());         // 4: member not searched
    map.AddObjectMem(Obj(okPolygon).NoBox().Typ(2).Adres(SmallInt(-1), "", mira, "9А"));  // 5: second address only
  }

  StreetDirectory dir;
  Integer last = 0;
  SmallInt sad = -1, mira = -1;
  TQelMapList map;
};

// Category -1 accepts any type. Street and house must match within the same address: object 1 has
// Садовая 5 and Проспект Мира 7, so Садовая 7 finds nothing. The blank query must stop at the
// unknown street, since its code -1 and empty house would otherwise equal the unused first address
// of object 5.
TEST_F(StreetSearchTest, FindObjectAdres)
{
  struct Case {
    Integer kategoria;
    const char* street;
    const char* house;
    Integer expected;
  };
  const std::vector<Case> cases = {
      {-1, "садовая", "5", 1},          {3, "садовая", "5", 3},
      {2, "садовая", "5", -1},          {-1, "проспект мира", "7", 1},
      {-1, "садовая", "7", -1},         {-1, "проспект мира", "5", -1},
      {-1, "садовая", "12а", 2},        {-1, "садовая", "12А", 2},
      {-1, "САДОВАЯ", " 12а ", 2},      {-1, "садовая", "12", -1},
      {-1, "проспект мира", "9", -1},   {-1, "проспект мира", "9а", 5},
      {-1, "неизвестная", "5", -1},     {-1, "сад", "5", -1},
      {-1, "", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.street) + " / " + c.house + " / " + std::to_string(c.kategoria));
    EXPECT_EQ(dir.FindObjectAdres(map, c.kategoria, u(c.street), u(c.house)), c.expected);
  }
}

// The street is matched by words as in FindStreetKodNearest, while the house number still has to
// match whole, apart from case.
TEST_F(StreetSearchTest, FindObjectAdresNearest)
{
  struct Case {
    Integer kategoria;
    const char* street;
    const char* house;
    Integer expected;
  };
  const std::vector<Case> cases = {
      {-1, "сад", "5", 1},      {3, "сад", "5", 3},      {-1, "пр мир", "7", 1},
      {-1, "мир пр", "7", -1},  {-1, "сад", "12А", 2},   {-1, "садовая", "5", 1},
      {-1, "ле", "5", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.street) + " / " + c.house + " / " + std::to_string(c.kategoria));
    EXPECT_EQ(dir.FindObjectAdresNearest(map, c.kategoria, u(c.street), u(c.house)), c.expected);
  }
}

// ---- dropping unused streets ----------------------------------------------------------

TEST(StreetOptimizeTest, KeepsOnlyStreetsSomeAddressUses)
{
  struct Case {
    const char* what;
    std::vector<TQELMapObjectMem> objects;
    Entries expected;
    Integer expectedCounter;
  };
  const std::vector<Case> cases = {
      {"codes 2 and 5",
       {Obj(okPolygon).NoBox().Typ(0).Adres(2, "1"), TQELMapObjectMem{}, Obj(okPolygon).NoBox().Typ(0).Adres(2, "3", 5, "4")},
       {{"ЛЕСНАЯ", 5}, {"МИРА", 2}},
       6},
      {"no addresses", {TQELMapObjectMem{}}, {}, 1},
      {"empty map", {}, {}, 1},
      {"second address inside nested groups",
       {Group({Group({Obj(okPolygon).NoBox().Typ(0).Adres(1, "1", 4, "2")}).NoBox()}).NoBox()},
       {{"АРБАТ", 1}, {"ЗЕЛЁНАЯ", 4}},
       5},
      {"address with a code the directory lacks", {Obj(okPolygon).NoBox().Typ(0).Adres(9, "1"), Obj(okPolygon).NoBox().Typ(0).Adres(0, "2")},
       {{"САДОВАЯ", 0}},
       10},
      {"group record carrying an address itself",
       {[] {
         TQELMapObjectMem g = Group({Obj(okPolygon).NoBox().Typ(0).Adres(3, "1")}).NoBox();
         g.Adres = true;
         // The second address has code -1, meaning none. The group's own code 0 and its member's
         // code 3 must both be kept.
         g.AdresData = MakeShared<TQELMapAdres>(TQELMapAdres{0, "1", -1, ""});
         return g;
       }()},
       {{"САДОВАЯ", 0}, {"ТВЕРСКАЯ", 3}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreetDirectory dir;
    // Two streets share code 5; when it is in use, only ЛЕСНАЯ, the first by name, stays.
    for (const auto& [name, kod] : std::initializer_list<std::pair<const char*, Integer>>{
             {"САДОВАЯ", 0}, {"АРБАТ", 1}, {"МИРА", 2}, {"ТВЕРСКАЯ", 3}, {"ЗЕЛЁНАЯ", 4},
             {"ЛЕСНАЯ", 5}, {"ЛЕСНАЯ ВТОРАЯ", 5}})
      dir.addStreet(u(name), kod);
    TQelMapList map;
    for (const auto& o : c.objects)
      map.AddObjectMem(o);
    // Higher than any expected result, so a counter left unchanged would show.
    Integer counter = 77;
    dir.OptimizeStreet(map, counter);
    EXPECT_EQ(entriesOf(dir), c.expected);
    EXPECT_EQ(counter, c.expectedCounter);
  }
}

TEST(StreetOptimizeTest, StreetsOfRecordsHeldOutsideTheMapStay)
{
  StreetDirectory dir;
  Integer last = 0;
  const SmallInt sad = SmallInt(dir.GetStreetKod(u("Садовая"), last));
  const SmallInt mira = SmallInt(dir.GetStreetKod(u("Мира"), last));
  TQelMapList map;
  map.AddObjectMem(Obj(okPolygon).NoBox().Typ(0).Adres(sad, "1"));
  TQelMapList undoSnapshot;
  undoSnapshot.AddObjectMem(Obj(okPolygon).NoBox().Typ(0).Adres(mira, "2"));

  const TQelMapList* held[] = {&undoSnapshot};
  // Going by the map alone, only code 0 is in use: МИРА would be dropped and the counter would
  // fall back to 1.
  dir.OptimizeStreet(map, last, held);
  EXPECT_EQ(entriesOf(dir), (Entries{{"МИРА", 1}, {"САДОВАЯ", 0}}));
  EXPECT_EQ(last, 2);
  // The next new street does not take the code an undo step may bring back.
  EXPECT_EQ(dir.GetStreetKod(u("Лесная"), last), 2);
}

}  // namespace
