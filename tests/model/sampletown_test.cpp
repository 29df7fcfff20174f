// Tests of the sample town generator: reproducible bytes, complete content, consistent
// addresses, identifiers and boxes.
#include "model/sampletown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "model/streets.h"
#include "platform/ansistring.h"
#include "platform/streams.h"

namespace korvane {
namespace {

//! Visits every record depth first, a group before its members.
void walk(const TQelMapList& list, const std::function<void(const TQELMapObjectMem&)>& visit)
{
  // A group without a member list is still visited but not descended into, so the visitors must
  // check Members themselves before using it.
  for (const TQELMapObjectMem& obj : list) {
    visit(obj);
    if (obj.Tag == okGroup && obj.Members)
      walk(*obj.Members, visit);
  }
}

// Turns a town into its file bytes, so that two towns can be compared as strings.
std::string bytesOf(const MapFileContent& town)
{
  TMemoryStream s;
  WriteMapFile(s, town.header, town.streets, town.objects);
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

//! One town shared by the read-only tests: generating it is the expensive part.
const MapFileContent& town4000()
{
  // Built on the first call and kept for the whole run. It is const because the tests share it,
  // and a change made by one would reach the others.
  static const MapFileContent town = MakeSampleTown({});
  return town;
}

// Covers both directions: equal options must give identical bytes, and those bytes must survive
// being read and written again.
TEST(SampleTown, SameSeedGivesTheSameBytesAndOtherSeedsOtherTowns)
{
  const SampleTownOptions a{1200, 7};
  const std::string first = bytesOf(MakeSampleTown(a));
  const std::string again = bytesOf(MakeSampleTown(a));
  EXPECT_EQ(first, again);
  EXPECT_NE(first, bytesOf(MakeSampleTown({1200, 8})));

  // What was written reads back as the same town.
  TMemoryStream s(first);
  const MapFileContent back = ReadMapFile(s, {});
  // Generated afresh to compare with what was read; this relies on the equality of repeated runs
  // checked above.
  const MapFileContent town = MakeSampleTown(a);
  EXPECT_EQ(back.header, town.header);
  EXPECT_EQ(back.streets, town.streets);
  ASSERT_EQ(back.objects.Count(), town.objects.Count());
  EXPECT_EQ(bytesOf(back), first);
}

TEST(SampleTown, HoldsEveryKindOfObjectInItsCategories)
{
  const MapFileContent& town = town4000();
  // Counts by tag over all depths, so houses inside groups are included along with the groups
  // themselves.
  std::map<int, int> kinds;
  int houses = 0, brick = 0, wooden = 0, records = 0, upright = 0, level = 0;
  walk(town.objects, [&](const TQELMapObjectMem& obj) {
    ++records;
    ++kinds[obj.Tag];
    // Typ 13 is counted as brick and 14 as wooden, and both must carry an address.
    if (obj.Tag == okPolygon && (obj.Typ == 13 || obj.Typ == 14)) {
      ++houses;
      (obj.Typ == 13 ? brick : wooden) += 1;
      EXPECT_TRUE(obj.Adres);
    }
    if (obj.Tag == okText && obj.Typ == 1) {
      TQELMapText t;
      DetailGetText(obj, t);
      EXPECT_TRUE(t.Angle == 0 || t.Angle == 900) << t.Angle;
      (t.Angle == 900 ? upright : level) += 1;
      EXPECT_EQ(obj.Ploskost, 5);
    }
    if (obj.Tag == okZametka) {
      TQELMapZametka z;
      DetailGetZametka(obj, z);
      EXPECT_EQ(z.NameLib, "Default");
      const int pic = StrToInt(z.NamePic);
      EXPECT_TRUE(pic >= 0 && pic <= 61) << z.NamePic;
      EXPECT_TRUE(obj.Typ >= 100 && obj.Typ <= 116) << obj.Typ;
      EXPECT_FALSE(z.Text.empty());
    }
    if (obj.Tag == okEllipse) {
      EXPECT_EQ(obj.Count, 4);
    }
    if (obj.Tag == okBezier) {
      // A Bezier chain has one starting point and three more for each segment, so valid counts are
      // 4, 7, 10 and so on; 7 gives 6 % 3 = 0.
      EXPECT_EQ((obj.Count - 1) % 3, 0) << obj.Count;
    }
  });
  // Indexing the map creates a zero entry for a kind that was not met, so a missing kind fails the
  // check instead of throwing.
  for (int kind : {okPolygon, okLine, okPixel, okText, okBezier, okEllipse, okZametka, okGroup})
    EXPECT_GT(kinds[kind], 0) << "kind " << kind;
  EXPECT_EQ(kinds[okBitmap], 0);
  EXPECT_EQ(houses, 4000);
  EXPECT_GT(brick, 0);
  EXPECT_GT(wooden, 0);
  EXPECT_GT(upright, 0);
  EXPECT_GT(level, 0);
  // The bounds are 4600 and 5400 records, group members included, for 4000 houses. Multiplying
  // before dividing keeps the integer arithmetic exact.
  EXPECT_GT(records, 4000 * 115 / 100);
  EXPECT_LT(records, 4000 * 135 / 100);

  const TQelMapHeader& h = town.header;
  EXPECT_EQ(h.Ver, 8);
  // The header counts only top-level entries, so this is compared with the list's own count and
  // not with `records`, which includes members.
  EXPECT_EQ(h.Count, town.objects.Count());
  EXPECT_EQ(h.Scale, 100);
  EXPECT_EQ(AnsiToUtf8(h.Name), "Образцовск");
  EXPECT_GT(h.Mashtab, 0);
}

TEST(SampleTown, AddressesNameStreetsOfTheDirectoryAndCanBeFound)
{
  const MapFileContent& town = town4000();
  StreetDirectory directory;
  std::set<Integer> codes;
  for (const MapStreet& s : town.streets) {
    // addStreet must accept each street in turn; the filled directory then resolves codes to names
    // in the search below.
    EXPECT_TRUE(directory.addStreet(s.Name, s.Code)) << AnsiToUtf8(s.Name);
    EXPECT_TRUE(codes.insert(s.Code).second) << s.Code;
    // LastCodeStreet must lie above each code in use.
    EXPECT_LT(s.Code, town.header.LastCodeStreet);
  }
  EXPECT_EQ(town.header.StreetCount, Integer(town.streets.size()));
  EXPECT_GT(town.streets.size(), 20u);

  // Main and second addresses go into the same set, so a corner house cannot share a street and
  // number with any other house, whichever of its two addresses is meant.
  std::set<std::pair<Integer, AnsiString>> seen;
  int corners = 0, lettered = 0;
  walk(town.objects, [&](const TQELMapObjectMem& obj) {
    if (!obj.Adres)
      return;
    // Inside a lambda an ASSERT returns only from the lambda: this record is left and the walk
    // goes on with the next.
    ASSERT_TRUE(obj.AdresData);
    const TQELMapAdres& a = *obj.AdresData;
    EXPECT_TRUE(codes.count(a.Ulica)) << a.Ulica;
    EXPECT_FALSE(a.Dom.empty());
    EXPECT_LE(a.Dom.size(), 6u);
    EXPECT_TRUE(seen.insert({a.Ulica, a.Dom}).second) << a.Ulica << " " << a.Dom;
    // -1 stands for no second address. Otherwise it must name another known street.
    if (a.Ulica1 != -1) {
      ++corners;
      EXPECT_TRUE(codes.count(a.Ulica1)) << a.Ulica1;
      EXPECT_NE(a.Ulica1, a.Ulica);
      EXPECT_TRUE(seen.insert({a.Ulica1, a.Dom1}).second) << a.Ulica1 << " " << a.Dom1;
    }
    // A number ending in something other than a digit counts as lettered. Both comparisons are
    // needed, since a non-ASCII letter is a negative value where char is signed and a large one
    // where it is not.
    if (a.Dom.back() < '0' || a.Dom.back() > '9')
      ++lettered;
  });
  EXPECT_GT(corners, 0);
  EXPECT_GT(lettered, 0);

  // The address search finds every top-level house by either of its addresses.
  for (Integer i = 0; i < town.objects.Count(); ++i) {
    const TQELMapObjectMem& obj = town.objects[i];
    // Looks up only the houses whose index is divisible by seven, and only at the top level, as
    // the result is compared with an index into that list.
    if (!obj.Adres || i % 7 != 0)
      continue;
    const TQELMapAdres& a = *obj.AdresData;
    EXPECT_EQ(directory.FindObjectAdres(town.objects, -1, directory.GetStreetName(a.Ulica), a.Dom), i);
    if (a.Ulica1 != -1) {
      EXPECT_EQ(directory.FindObjectAdres(town.objects, -1, directory.GetStreetName(a.Ulica1), a.Dom1), i);
    }
  }
}

// Each house lies beside the streets of its addresses, odd numbers on the north or west side
// of a street and even ones on the south or east side. The streets are located through their
// name labels, which sit on the street's centre line.
TEST(SampleTown, HousesStandOnTheirStreetsOnTheSideTheirNumberSays)
{
  // Works in three passes: labels give each street's direction and position by name, the directory
  // turns names into codes, and then each address is checked against the street with its code.
  const MapFileContent& town = town4000();
  struct Line {
    bool upright = false;
    double at = 0;  // x of a vertical street, y of a horizontal one
  };
  std::map<AnsiString, Line> lines;  // by directory name
  for (const TQELMapObjectMem& obj : town.objects) {
    if (obj.Tag != okText || obj.Typ != 1)
      continue;
    TQELMapText t;
    DetailGetText(obj, t);
    const Line line{t.Angle == 900, t.Angle == 900 ? obj.CentreX : obj.CentreY};
    // Keys are upper-cased to match the names in the directory. A street may have several labels:
    // emplace keeps the first, and later ones must agree on the direction and lie within one unit
    // of its centre line.
    const auto [it, added] = lines.emplace(AnsiUpperCase(t.Text), line);
    if (!added) {
      EXPECT_EQ(it->second.upright, line.upright) << AnsiToUtf8(t.Text);
      EXPECT_NEAR(it->second.at, line.at, 1.0) << AnsiToUtf8(t.Text);
    }
  }
  std::map<Integer, Line> byCode;
  // Streets without a label are left out here; `check` fails only if some address refers to one of
  // them.
  for (const MapStreet& s : town.streets)
    if (lines.count(s.Name))
      byCode[s.Code] = lines[s.Name];

  int checked = 0;
  auto check = [&](const TQELMapObjectMem& house, Integer street, const AnsiString& dom) {
    ASSERT_TRUE(byCode.count(street)) << "street " << street << " has no label";
    const Line& line = byCode[street];
    // Only the coordinate across the street matters: x for a vertical street, y for a horizontal
    // one.
    const double centre = line.upright ? house.CentreX : house.CentreY;
    // The building line is 14 units off the centre line and no house is 30 deep.
    EXPECT_LT(std::abs(centre - line.at), 50) << house.Kode << " " << dom;
    // atoi stops at the first character that is not a digit, so a lettered number such as 12А
    // gives 12.
    const int number = std::atoi(dom.c_str());
    // Compares two truth values, so both sides of the street are tested at once: number 7 needs a
    // centre below the line's coordinate, and number 8 needs one that is not below it.
    EXPECT_EQ(number % 2 == 1, centre < line.at) << house.Kode << " " << dom;
    ++checked;
  };
  walk(town.objects, [&](const TQELMapObjectMem& obj) {
    if (!obj.Adres)
      return;
    const TQELMapAdres& a = *obj.AdresData;
    check(obj, a.Ulica, a.Dom);
    if (a.Ulica1 != -1)
      check(obj, a.Ulica1, a.Dom1);
  });
  // A corner house is checked once for each of its addresses, so a total above the 4000 houses
  // shows that second addresses were reached too.
  EXPECT_GT(checked, 4000);
}

TEST(SampleTown, IdentifiersRiseThroughTheMapAndLastCodeIsTheNextFree)
{
  const MapFileContent& town = town4000();
  Integer previous = -1;
  walk(town.objects, [&](const TQELMapObjectMem& obj) {
    // Strictly rising values also prove the identifiers unique. In walk order a group's Kode is
    // therefore lower than those of its members.
    EXPECT_GT(obj.Kode, previous);
    previous = obj.Kode;
  });
  // After the walk `previous` holds the highest identifier in use.
  EXPECT_EQ(town.header.LastCode, previous + 1);
}

TEST(SampleTown, BoxesAreComputedAndGroupsHoldTheirMembers)
{
  const MapFileContent& town = town4000();
  int groups = 0;
  walk(town.objects, [&](const TQELMapObjectMem& obj) {
    // Allows for rounding in the last places, as the centre may have been computed in another way
    // than here.
    EXPECT_FLOAT_EQ(obj.CentreX, (obj.X + obj.X2) / 2) << obj.Kode;
    EXPECT_FLOAT_EQ(obj.CentreY, (obj.Y + obj.Y2) / 2) << obj.Kode;
    if (IsVertexKind(obj.Tag)) {
      // For vertex kinds the first corner must be strictly the smaller one, which also rules out
      // boxes without width or height.
      EXPECT_LT(obj.X, obj.X2) << obj.Kode;
      EXPECT_LT(obj.Y, obj.Y2) << obj.Kode;
      // The size derived from the record must match the bytes actually held as its detail.
      EXPECT_EQ(GetSizeDetail(obj), Integer(obj.Detail->size())) << obj.Kode;
    }
    if (obj.Tag == okText) {
      // Measured: the box has both a length and a height, whatever way it is turned.
      EXPECT_NE(obj.X, obj.X2) << obj.Kode;
      EXPECT_NE(obj.Y, obj.Y2) << obj.Kode;
    }
    if (obj.Tag != okGroup)
      return;
    ++groups;
    ASSERT_TRUE(obj.Members);
    EXPECT_EQ(obj.Count, obj.Members->Count());
    EXPECT_GE(obj.Count, 2);
    for (const TQELMapObjectMem& m : *obj.Members) {
      EXPECT_TRUE(m.Typ == 13 || m.Typ == 14);
      // Plain comparisons without tolerance: a group's box must enclose each member's box, though
      // the edges may coincide.
      EXPECT_LE(obj.X, m.X);
      EXPECT_LE(obj.Y, m.Y);
      EXPECT_GE(obj.X2, m.X2);
      EXPECT_GE(obj.Y2, m.Y2);
    }
  });
  EXPECT_GT(groups, 0);
}

TEST(SampleTown, TinyAndLargerTownsAreCompleteAndScaleWithTheBuildings)
{
  for (const int buildings : {0, 1, 17, 5000}) {
    const MapFileContent town = MakeSampleTown({buildings, 3});
    int houses = 0, records = 0;
    std::map<int, int> kinds;
    walk(town.objects, [&](const TQELMapObjectMem& obj) {
      ++records;
      ++kinds[obj.Tag];
      if (obj.Tag == okPolygon && obj.Adres)
        ++houses;
    });
    // A request for 0 buildings still yields one house, so 0 and 1 both expect 1.
    EXPECT_EQ(houses, std::max(buildings, 1)) << buildings;
    EXPECT_GT(kinds[okLine], 0) << buildings;
    EXPECT_GT(kinds[okBezier], 0) << buildings;
    EXPECT_EQ(town.header.Count, town.objects.Count());
    if (buildings == 5000) {
      // The ratio of records to houses is checked only for the large town: between 5750 and 6750
      // records for 5000 houses.
      EXPECT_GT(records, 5000 * 115 / 100);
      EXPECT_LT(records, 5000 * 135 / 100);
    }
  }
}

}  // namespace
}  // namespace korvane
