// The address hash against the walk of the list it replaces: the same answer on the sample
// town and after thousands of random edits made through the list, with no call to the hash.
#include "model/addressindex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/maplist.h"
#include "model/sampletown.h"
#include "model/streets.h"
#include "platform/ansistring.h"

namespace korvane {
namespace {

//! The first top-level record in list order with the address: the specified search.
Integer walk(const TQelMapList& objects, Integer Kategoria, Integer kod, const AnsiString& house)
{
  if (kod == -1)
    return -1;
  const AnsiString key = AnsiUpperCase(Trim(house));
  const auto same = [&key](const AnsiString& stored) { return AnsiUpperCase(stored) == key; };
  for (Integer i = 0; i < objects.Count(); ++i) {
    const TQELMapObjectMem& o = objects[i];
    if (!o.Adres || !o.AdresData || (Kategoria >= 0 && o.Typ != Kategoria))
      continue;
    if ((o.AdresData->Ulica == kod && same(o.AdresData->Dom)) ||
        (o.AdresData->Ulica1 == kod && same(o.AdresData->Dom1)))
      return i;
  }
  return -1;
}

Integer hashed(AddressIndex& index, const TQelMapList& objects, Integer Kategoria, Integer kod,
               const AnsiString& house)
{
  return index.Find(objects, Kategoria, kod, AnsiUpperCase(Trim(house)));
}

TEST(AddressIndex, AnswersAsTheWalkOnTheSampleTown)
{
  SampleTownOptions opt;
  opt.buildings = 3000;
  const MapFileContent town = MakeSampleTown(opt);
  StreetDirectory directory;
  for (const MapStreet& s : town.streets)
    (void)directory.addStreet(s.Name, s.Code);
  AddressIndex index;
  int asked = 0;
  for (Integer i = 0; i < town.objects.Count(); i += 3) {
    const TQELMapObjectMem& o = town.objects[i];
    if (!o.AdresData)
      continue;
    const TQELMapAdres& a = *o.AdresData;
    // As stored, in lower case (Cyrillic letters too), with blanks, with a letter appended,
    // in the object's category and another one, and on the second street.
    for (const AnsiString& house : {a.Dom.str(), AnsiLowerCase(a.Dom), " " + a.Dom + " ", a.Dom + "\xE0", AnsiString()})
      for (const Integer kategoria : {Integer(-1), Integer(o.Typ), Integer(o.Typ + 1)})
        for (const Integer kod : {Integer(a.Ulica), Integer(a.Ulica1), Integer(a.Ulica + 1)}) {
          ASSERT_EQ(hashed(index, town.objects, kategoria, kod, house), walk(town.objects, kategoria, kod, house))
              << "street " << kod << " house '" << house << "' category " << kategoria;
          ++asked;
        }
    EXPECT_EQ(directory.FindObjectAdres(town.objects, -1, directory.GetStreetName(a.Ulica), AnsiLowerCase(a.Dom)),
              walk(town.objects, -1, a.Ulica, a.Dom));
  }
  EXPECT_GT(asked, 1000);
}

//! A small record with or without an address from a small alphabet, so that duplicates and
//! case variants are common.
TQELMapObjectMem randomRecord(std::mt19937& rng)
{
  static const char* const houses[] = {"1", "2", "2\xE0", "2\xC0", "10", "10a", "10A", "", " 3", "\xFF"};
  TQELMapObjectMem o;
  o.Tag = okPixel;
  o.Typ = Integer(rng() % 3);
  if (rng() % 5 != 0) {
    auto a = MakeShared<TQELMapAdres>();
    a->Ulica = SmallInt(Integer(rng() % 5) - 1);
    a->Dom = houses[rng() % std::size(houses)];
    a->Ulica1 = SmallInt(rng() % 3 == 0 ? Integer(rng() % 5) - 1 : -1);
    a->Dom1 = houses[rng() % std::size(houses)];
    o.AdresData = std::move(a);
    o.Adres = true;
  }
  return o;
}

TEST(AddressIndex, FollowsEveryChangeOfTheList)
{
  std::mt19937 rng(17);
  TQelMapList list;
  AddressIndex index;
  const std::vector<AnsiString> queries = {"1", "2\xE0", "2\xC0", "10A", "10a", "", "3", "\xDF", "\xFF", "7"};
  for (int step = 0; step < 4000; ++step) {
    const Integer n = list.Count();
    switch (rng() % 8) {
      case 0:
      case 1:
        list.AddObjectMem(randomRecord(rng));
        break;
      case 2:
        list.InsertObjectMem(Integer(rng() % std::uint32_t(n + 1)), randomRecord(rng));
        break;
      case 3:
        if (n > 0)
          list.DeleteObject(Integer(rng() % std::uint32_t(n)));
        break;
      case 4:
        if (n > 0)
          list.Put(Integer(rng() % std::uint32_t(n)), randomRecord(rng));
        break;
      case 5:
        // A changed address put back, as an edit buffer posts it: a new record, not the
        // shared one changed in place.
        if (n > 0) {
          const Integer i = Integer(rng() % std::uint32_t(n));
          TQELMapObjectMem o = list.Get(i);
          auto a = MakeShared<TQELMapAdres>(o.AdresData ? *o.AdresData : TQELMapAdres{});
          a->Dom = queries[rng() % queries.size()];
          o.AdresData = std::move(a);
          o.Adres = true;
          list.Put(i, o);
        }
        break;
      case 6:
        // Direct changes through the mutable accessors.
        if (n > 0) {
          TQELMapObjectMem& o = list.ref(Integer(rng() % std::uint32_t(n)));
          o.Typ = Integer(rng() % 3);
          if (o.AdresData)
            o.AdresData->Ulica = SmallInt(Integer(rng() % 5) - 1);
        }
        break;
      default:
        if (rng() % 40 == 0) {
          // Replaced by another list, moved in, and cleared.
          TQelMapList other;
          for (int k = 0; k < 20; ++k)
            other.AddObjectMem(randomRecord(rng));
          list = rng() % 2 ? std::move(other) : TQelMapList(other);
          if (rng() % 4 == 0)
            list.Clear();
        }
        break;
    }
    const AnsiString& house = queries[rng() % queries.size()];
    const Integer kod = Integer(rng() % 5) - 1;
    const Integer kategoria = Integer(rng() % 4) - 1;
    ASSERT_EQ(hashed(index, list, kategoria, kod, house), walk(list, kategoria, kod, house))
        << "after step " << step << ": street " << kod << " house '" << house << "' category " << kategoria;
  }
}

TEST(AddressIndex, KeepsAnswersApartForTwoLists)
{
  std::mt19937 rng(5);
  TQelMapList a, b;
  for (int k = 0; k < 200; ++k) {
    a.AddObjectMem(randomRecord(rng));
    b.AddObjectMem(randomRecord(rng));
  }
  AddressIndex index;
  for (int k = 0; k < 50; ++k) {
    const TQelMapList& list = k % 2 ? a : b;
    const AnsiString house = k % 3 ? "2\xE0" : "10a";
    ASSERT_EQ(hashed(index, list, -1, k % 4, house), walk(list, -1, k % 4, house));
  }
}

}  // namespace
}  // namespace korvane
