// Tests of the map control's core: a new map's state and options, the option notifications,
// navigation through the edit buffer, the extent, categories and the filter, clearing,
// finding by identifier, the spatial index switches, the instrument and the view forwards.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/map_builder.h"
#include "support/test_access.h"
#include "model/categories.h"
#include "model/mapindex.h"
#include "model/streets.h"
#include "platform/stringlist.h"

namespace korvane {

namespace {

using Access = TKorvaneTestAccess;

using namespace korvane::testing;

//! Counts the options' notifications and the rebuilds they cause.
class CountingMap : public TKorvane {
 public:
  // Counts the call and then passes it on, so the base class still does its work and the rebuild
  // that follows is counted in risovan as well. Without the forwarding, a test could not tell a
  // notification from a rebuild.
  void ChangeOptions() override
  {
    ++changeOptions;
    TKorvane::ChangeOptions();
  }
  void Risovan() override
  {
    ++risovan;
    TKorvane::Risovan();
  }
  int changeOptions = 0;
  int risovan = 0;
};

TEST(KorvaneTest, NewMapHoldsTheConstructionValues)
{
  TKorvane map;
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Scale(), 100);
  EXPECT_EQ(map.Mashtab(), 0);
  EXPECT_EQ(map.Instrument(), iPick);
  EXPECT_EQ(map.NomerEdit(), -1);
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_FALSE(map.Filter());
  // Probes both ends of the bit range and a few numbers between them. The last valid number is
  // kCategoryFilterBits - 1.
  for (Integer n : {0, 1, 16, 116, kCategoryFilterBits - 1})
    EXPECT_FALSE(map.GetFilterMassiv(n)) << n;
  EXPECT_EQ(map.MinZametka(), 1);
  EXPECT_EQ(map.ScaleFind(), 800);
  EXPECT_EQ(map.GetTimerInterval(), 750);
  EXPECT_EQ(map.Extent(), MapExtent{});
  EXPECT_EQ(map.XWind(), 0.0f);
  EXPECT_EQ(map.YWind(), 0.0f);
  EXPECT_EQ(map.BackgroundColor(), TColor(0x008000));
  EXPECT_EQ(map.GuideColor(), TColor(0xC0C0C0));
  EXPECT_EQ(map.GuideStepX(), 50);
  EXPECT_EQ(map.GuideStepY(), 50);
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_FALSE(map.UseIndex());
  EXPECT_EQ(map.IndexSize(), 1000);
  EXPECT_EQ(map.FileName(), QString());
  EXPECT_EQ(map.NameMap(), "");
  EXPECT_EQ(map.TekPen(), (TQELMapPen{0xFFFFFF, 0, 0, 0}));
  EXPECT_EQ(map.TekBrush(), (TQELMapBrush{0, 1}));
  EXPECT_EQ(map.Header().Scale, 100);
  EXPECT_GT(map.Header().Data, 40000.0);  // today, as days since 1899-12-30
  EXPECT_EQ(map.Width(), 305);
  EXPECT_EQ(map.Height(), 305);
  // With nothing resized yet, the control, the destination rectangle and the picture bitmap agree
  // on one size.
  EXPECT_EQ(map.DestRect(), Rect(0, 0, 305, 305));
  EXPECT_EQ(map.Picture().Width(), 305);
  EXPECT_EQ(map.Picture().Height(), 305);
}

TEST(KorvaneTest, NewMapOptions)
{
  TKorvane map;
  const tQelMapOptions& o = map.Options();
  EXPECT_TRUE(o.mpEdit());
  EXPECT_FALSE(o.mpGrid());
  EXPECT_FALSE(o.mpDelete());
  EXPECT_TRUE(o.mpGuideLines());
  EXPECT_FALSE(o.mpHint());
  EXPECT_FALSE(o.mpNumberDom());
  EXPECT_EQ(o.mpNumberDomSizeFont(), 8);
  EXPECT_TRUE(o.mpNumberDomFill());
  EXPECT_FALSE(o.mpLinzaDouble());
  EXPECT_FALSE(o.mpAllMapAfterLoad());
  EXPECT_FALSE(o.mpNoScroll());
  EXPECT_FALSE(o.mpLocked());
  EXPECT_FALSE(o.RefreshLink());
  EXPECT_FALSE(o.Texture());
  EXPECT_EQ(o.FontSystem(), "Arial Cyr");
  EXPECT_EQ(o.FontSystem1(), "Times New Roman Cyr");
  EXPECT_EQ(o.ObjectView(), 3);
  EXPECT_EQ(o.SizeRect(), 4);
  EXPECT_EQ(o.StepLinza(), 300);
  EXPECT_EQ(o.WidthRectLinza(), 3);
  EXPECT_EQ(o.StepScroll(), 50);
  EXPECT_EQ(o.DelayScroll(), 50);
  EXPECT_EQ(o.ZoneScroll(), 30);
  EXPECT_DOUBLE_EQ(o.MinScaleAddress(), 299.0);
  EXPECT_FALSE(o.MoveCell());
  EXPECT_TRUE(o.BorderSelectedObject());
  EXPECT_EQ(o.UndoLevels(), 20);
  EXPECT_TRUE(o.Notify());
}

struct OptionCase {
  // Printed when an expectation fails, since the cases share one loop.
  const char* name;
  std::function<void(tQelMapOptions&)> change;
  // True when the setter must reach ChangeOptions and, through it, Risovan. False when the value
  // is stored silently.
  bool notifies;
};

TEST(KorvaneTest, OptionsThatChangeThePictureRebuildAtOnce)
{
  // Each setter gets a value that differs from the default checked in NewMapOptions, for example
  // SizeRect 6 against 4 or ZoneScroll 5 against 30. A missing notification therefore can't be put
  // down to an unchanged value. An option whose default changes may need another value here.
  const std::vector<OptionCase> cases{
      {"mpGrid", [](tQelMapOptions& o) { o.SetmpGrid(true); }, true},
      {"Texture", [](tQelMapOptions& o) { o.SetTexture(true); }, true},
      {"SizeRect", [](tQelMapOptions& o) { o.SetSizeRect(6); }, true},
      {"mpNumberDomSizeFont", [](tQelMapOptions& o) { o.SetmpNumberDomSizeFont(9); }, true},
      {"FontSystem", [](tQelMapOptions& o) { o.SetFontSystem("Arial"); }, true},
      {"MinScaleAddress", [](tQelMapOptions& o) { o.SetMinScaleAddress(150); }, true},
      {"mpEdit", [](tQelMapOptions& o) { o.SetmpEdit(false); }, false},
      {"StepScroll", [](tQelMapOptions& o) { o.SetStepScroll(10); }, false},
      {"mpLocked", [](tQelMapOptions& o) { o.SetmpLocked(true); }, false},
      {"ZoneScroll", [](tQelMapOptions& o) { o.SetZoneScroll(5); }, false},
  };
  for (const OptionCase& c : cases) {
    // A new map for each case keeps one option's change from affecting the next.
    CountingMap map;
    // Cleared just before the change, so that the counts belong to that one setter.
    map.changeOptions = map.risovan = 0;
    c.change(map.Options());
    EXPECT_EQ(map.changeOptions, c.notifies ? 1 : 0) << c.name;
    EXPECT_EQ(map.risovan, c.notifies ? 1 : 0) << c.name;
  }
}

TEST(KorvaneTest, OptionsNotifyNothingWhileTheSwitchIsOff)
{
  CountingMap map;
  map.changeOptions = 0;
  // The changes made while the switch is off are not queued. Turning it on again announces nothing
  // by itself, so the final count of 1 comes from the Texture change that follows.
  map.Options().SetNotify(false);
  map.Options().SetTexture(true);
  map.Options().SetmpGrid(true);
  EXPECT_EQ(map.changeOptions, 0);
  map.Options().SetNotify(true);
  map.Options().SetTexture(false);
  EXPECT_EQ(map.changeOptions, 1);
}

TEST(KorvaneTest, AssigningOptionsCopiesTheValuesAndRebuildsOnce)
{
  CountingMap map;
  tQelMapOptions other;
  other.SetTexture(true);
  other.SetDelayScroll(5);
  map.changeOptions = 0;
  // Two values differ from the defaults, yet the assignment is announced as a whole: one call of
  // ChangeOptions, not one for each value.
  map.SetOptions(other);
  EXPECT_TRUE(map.Options().sameValues(other));
  EXPECT_EQ(map.changeOptions, 1);
  // The map's own options still notify it.
  map.Options().SetmpGrid(true);
  EXPECT_EQ(map.changeOptions, 2);
}

TEST(KorvaneTest, NumberDomSizeFontIsNeverBelowSix)
{
  tQelMapOptions o;
  // The lower bound is applied when the value is stored: 3, 5 and -1 all become 6, while 6 and 7
  // pass unchanged. Contrast MinZametka, where a value that is too small is dropped and the old
  // one stays.
  for (auto [given, stored] : std::vector<std::pair<Integer, Integer>>{{3, 6}, {5, 6}, {-1, 6}, {6, 6}, {7, 7}}) {
    o.SetmpNumberDomSizeFont(given);
    EXPECT_EQ(o.mpNumberDomSizeFont(), stored) << given;
  }
}

TEST(KorvaneTest, MinZametkaIgnoresValuesBelowOne)
{
  CountingMap map;
  map.SetMinZametka(50);
  EXPECT_EQ(map.MinZametka(), 50);
  map.risovan = 0;
  // A refused value is not raised to 1. The earlier 50 stays, and since nothing changed there is
  // no rebuild either.
  map.SetMinZametka(0);
  map.SetMinZametka(-3);
  EXPECT_EQ(map.MinZametka(), 50);
  EXPECT_EQ(map.risovan, 0);
}

// ---- navigation ---------------------------------------------------------------------------
class KorvaneNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // Three boxes side by side, at x 0 to 5, 10 to 15 and 20 to 25, with codes 100, 101 and 102.
    // Position and code differ by 100, so a test can read from Kode which object the buffer holds.
    for (Integer i = 0; i < 3; ++i)
      Access::add(map, Box(10.0f * i, 0, 10.0f * i + 5, 5).Kode(100 + i));
  }
  TKorvane map;
};

TEST_F(KorvaneNavigationTest, NextLoadsUntilTheLastThenSetsEof)
{
  map.SetNomerEdit(1);
  ASSERT_EQ(map.NomerEdit(), 1);
  // Arriving at the last object, position 2, does not set the end flag. MapEof turns true on the
  // next step, which finds nothing to load, returns false and leaves the buffer where it was. A
  // loop can thus handle the last object before it stops.
  EXPECT_TRUE(map.MapNext());
  EXPECT_EQ(map.NomerEdit(), 2);
  EXPECT_EQ(map.TekObject().Kode, 102);
  EXPECT_FALSE(map.MapEof());
  EXPECT_FALSE(map.MapNext());
  EXPECT_TRUE(map.MapEof());
  EXPECT_EQ(map.NomerEdit(), 2);
}

TEST_F(KorvaneNavigationTest, PriorFromTheFirstSetsBof)
{
  map.MapFirst();
  EXPECT_EQ(map.NomerEdit(), 0);
  // On a filled list, MapFirst loads position 0 without setting MapBof. The flag reports a failed
  // step back, not that the first object is current.
  EXPECT_FALSE(map.MapBof());
  EXPECT_FALSE(map.MapPrior());
  EXPECT_TRUE(map.MapBof());
  EXPECT_EQ(map.NomerEdit(), 0);
  map.MapLast();
  EXPECT_EQ(map.TekObject().Kode, 102);
  EXPECT_TRUE(map.MapPrior());
  EXPECT_EQ(map.NomerEdit(), 1);
}

TEST_F(KorvaneNavigationTest, SetNomerEditLoadsOnlyPositionsOfTheList)
{
  map.SetNomerEdit(2);
  EXPECT_EQ(map.NomerEdit(), 2);
  EXPECT_TRUE(map.TekObjectActive());
  // The first value is the list's count, one past the last position. These positions are ignored
  // without an exception, unlike in EditObject, and both the number and the loaded object stay as
  // they were.
  for (Integer outside : {3, -1, 1000}) {
    map.SetNomerEdit(outside);
    EXPECT_EQ(map.NomerEdit(), 2) << outside;
    EXPECT_EQ(map.TekObject().Kode, 102) << outside;
  }
}

TEST_F(KorvaneNavigationTest, TheBufferSharesDetailDataWithTheStoredObject)
{
  map.EditObject(0);
  // The change goes through the edit buffer and is read back from the stored object with no saving
  // step between. Copying an object into the buffer does not copy its coordinates, so editing them
  // there edits the map.
  map.DetailPutCoo(0, 1.5f, 2.5f);
  Single x = 0, y = 0;
  DetailGetCoo(map.Objects()[0], 0, x, y);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(y, 2.5f);
}

TEST_F(KorvaneNavigationTest, LockedObjectsKeepTheirDetailUnderMpLocked)
{
  TQELMapObjectMem locked = Box(0, 0, 1, 1).Kode(7);
  locked.Lock = true;
  // The position returned by the helper is used below, because the fixture has already put three
  // objects in front of this one.
  const Integer at = Access::add(map, locked);
  // The object's own Lock flag is combined here with the map's mpLocked option. With both set, the
  // write of 99 is dropped and the first corner keeps its x of 0.
  map.Options().SetmpLocked(true);
  map.EditObject(at);
  map.DetailPutCoo(0, 99, 99);
  Single x = 0, y = 0;
  map.DetailGetCoo(0, x, y);
  EXPECT_EQ(x, 0.0f);
}

TEST_F(KorvaneNavigationTest, EditObjectOutsideTheListRaisesAndKeepsTheBuffer)
{
  map.EditObject(1);
  // Position 3 is one past the end. The position has to be checked before the buffer is touched,
  // since the caller that catches the exception still finds object 101 at position 1.
  EXPECT_THROW(map.EditObject(3), EListError);
  EXPECT_EQ(map.NomerEdit(), 1);
  EXPECT_EQ(map.TekObject().Kode, 101);
}

TEST(KorvaneTest, NavigationOnAnEmptyMapOnlySetsTheFlags)
{
  TKorvane map;
  // With no object to load, both calls set their flag at once, which they don't do on a filled
  // list. The buffer stays inactive and NomerEdit keeps its -1.
  map.MapFirst();
  map.MapLast();
  EXPECT_TRUE(map.MapBof());
  EXPECT_TRUE(map.MapEof());
  EXPECT_FALSE(map.MapNext());
  EXPECT_FALSE(map.MapPrior());
  EXPECT_EQ(map.NomerEdit(), -1);
  EXPECT_FALSE(map.TekObjectActive());
}

TEST(KorvaneTest, EditObjectReadsTheLabelAndTheAddressAsText)
{
  TKorvane map;
  TQELMapObjectMem label;
  label.Tag = okText;
  DetailPutText(label, TQELMapText{5, 6, 900, 1, 12, "Park"}, false);
  // The object stores the street's code, not its name. EditObject looks the name up again, which
  // is why TekStreet1 comes back in the capitals of the street list.
  const Integer street = map.GetStreetKod(FromUtf8("Садовая"));
  label.Adres = true;
  // The second street has the code -1 and stands for no street, so its text in the buffer is
  // empty.
  label.AdresData = MakeShared<TQELMapAdres>(TQELMapAdres{SmallInt(street), "12", -1, ""});
  Access::add(map, label);
  map.EditObject(0);
  EXPECT_EQ(map.TekText().Text, "Park");
  EXPECT_EQ(map.TekText().Angle, 900);
  EXPECT_EQ(map.TekStreet1(), FromUtf8("САДОВАЯ"));
  EXPECT_EQ(map.TekDom1(), "12");
  EXPECT_EQ(map.TekStreet2(), "");
}

TEST(KorvaneTest, PriorAfterTheListShrankUnderTheBufferLoadsNothing)
{
  TKorvane map;
  for (Integer i = 0; i < 3; ++i)
    Access::add(map, Box(0, 0, 1, 1).Kode(i));
  map.MapLast();
  map.MapClear();  // keeps NomerEdit at 2
  ASSERT_EQ(map.NomerEdit(), 2);
  // The step back would lead from 2 to 1, a number that is not negative but lies outside the
  // emptied list. Checking for the lower end alone is not enough: the target must be compared with
  // the current count too.
  EXPECT_FALSE(map.MapPrior());
  EXPECT_FALSE(map.MapNext());
}

// ---- extent ---------------------------------------------------------------------------------
TEST(KorvaneTest, ExtentGrowsUntilTheListIsEmpty)
{
  TKorvane map;
  Access::add(map, Box(10, 10, 20, 20).Kode(1));
  // The extent starts as a rectangle of zeros, and that origin takes part in the comparison. A box
  // from 10 to 20 therefore gives minima of 0, not 10.
  map.AllMinMax();
  EXPECT_EQ(map.Extent(), (MapExtent{0, 0, 20, 20}));
  Access::removeLast(map);
  // An empty list is the case in which AllMinMax sets the extent back to zeros.
  map.AllMinMax();
  EXPECT_EQ(map.Extent(), MapExtent{});
  Access::add(map, Box(10, 10, 20, 20).Kode(2));
  map.AllMinMax();
  // AllMinMax is not called while the list is empty here, so the extent of the removed box
  // survives. The new box lowers the left side to -30. Its top of 5 does not go below 0, and its
  // right and bottom sides of -25 and 8 stay under 20.
  Access::removeLast(map);
  Access::add(map, Box(-30, 5, -25, 8).Kode(3));
  map.AllMinMax();  // the old extent is kept and widened
  EXPECT_EQ(map.Extent(), (MapExtent{-30, 0, 20, 20}));
}

TEST(KorvaneTest, KartaMinMaxTakesMinimaFromTheFirstCornerAndMaximaFromTheSecond)
{
  struct Case {
    TQelMapPoint p1, p2;
    MapExtent expected;
  };
  const std::vector<Case> cases{
      {{5, 5}, {8, 9}, {0, 0, 8, 9}},
      {{-4, -2}, {-1, -1}, {-4, -2, 0, 0}},
      // Swapped corners: the minimum comes only from P1, the maximum only from P2.
      {{8, 9}, {-4, -2}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The extent widens from what it already holds, so each case needs a map that starts from
    // zeros. In the second case the maxima stay 0 because -1 is smaller.
    TKorvane map;
    map.KartaMinMax(c.p1, c.p2);
    EXPECT_EQ(map.Extent(), c.expected);
  }
}

// ---- categories and filter -----------------------------------------------------------------
TEST(KorvaneTest, CategoryPositionsInTheFilledList)
{
  TKorvane map;
  TStringList names;
  names.Add("old");
  map.Initkateg(names);
  // The old entry is gone: the list is refilled, not extended. Codes 0 to 21 stand at their own
  // number, and 100 to 116 follow at the code minus 78, which makes 22 + 17 = 39 entries.
  ASSERT_EQ(names.Count(), 39);
  EXPECT_EQ(names.Strings(0), FromUtf8("Не определен"));
  EXPECT_EQ(names.Strings(22), FromUtf8("ТВ, видео, аудио"));
  EXPECT_EQ(names.Strings(38), FromUtf8("Культура и спорт"));
  // Since two entries share a text, a position can't be found by name. Code 108 must give 30,
  // whereas a search for the text would stop at 28.
  EXPECT_EQ(names.Strings(28), names.Strings(30));  // 106 and 108: "Продукты"
  for (auto [code, position] : std::vector<std::pair<Integer, Integer>>{
           {0, 0}, {21, 21}, {100, 22}, {108, 30}, {116, 38}, {50, -1}, {-1, -1}})
    EXPECT_EQ(map.GetNomerKategoria(names, code), position) << code;
}

TEST(KorvaneTest, FilterBitsAreIndependent)
{
  TKorvane map;
  map.SetFilterMassiv(16, true);
  // SetFilterKateg and SetFilterMassiv work on the same bits: what one sets here, the other clears
  // in the next line.
  map.SetFilterKateg(17, true);
  map.SetFilterMassiv(17, false);
  EXPECT_TRUE(map.GetFilterMassiv(16));
  EXPECT_FALSE(map.GetFilterMassiv(17));
  EXPECT_FALSE(map.GetFilterMassiv(15));
  // The argument is the value written to the bits, so true fills the filter and false empties it.
  map.ClearFilter(true);
  EXPECT_TRUE(map.GetFilterMassiv(0));
  EXPECT_TRUE(map.GetFilterMassiv(kCategoryFilterBits - 1));
  map.ClearFilter(false);
  EXPECT_FALSE(map.GetFilterMassiv(16));
}

TEST(KorvaneTest, CategoriesOutsideTheFilterHaveNoBit)
{
  TKorvane map;
  // With the bits set first, a number outside the range that was wrapped onto a valid bit would
  // read as true.
  map.ClearFilter(true);
  for (Integer n : {-1, kCategoryFilterBits, kCategoryFilterBits + 100}) {
    map.SetFilterMassiv(n, true);
    EXPECT_FALSE(map.GetFilterMassiv(n)) << n;
  }
}

TEST(KorvaneTest, SetFilterDropsTheSelectionFlagAndRebuilds)
{
  CountingMap map;
  map.SetSelectedObject(true);
  // Cleared after the selection flag is set, so that the count covers SetFilter alone.
  map.risovan = 0;
  map.SetFilter(true);
  EXPECT_TRUE(map.Filter());
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_EQ(map.risovan, 1);
}

// ---- clearing and finding -----------------------------------------------------------------------
TEST(KorvaneTest, MapClearEmptiesTheMapButKeepsTheExtent)
{
  TKorvane map;
  Access::add(map, Box(10, 10, 20, 20).Kode(1));
  Access::add(map, Box(30, 30, 40, 40).Kode(2));
  map.AllMinMax();
  Access::setLastCode(map, 3);
  map.SetMashtab(2000);
  map.SetFileName("  town.map ");
  EXPECT_EQ(map.FileName(), QStringLiteral("town.map"));
  map.SetNameMap("Town");
  map.GetStreetKod("Main");
  // Fills the index, so that the empty cell checked at the end shows that MapClear emptied it.
  map.SetUseIndex(true);
  map.MapLast();

  map.MapClear();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Objects().Count(), 0);
  EXPECT_EQ(map.Header().LastCode, 0);
  EXPECT_EQ(map.Header().LastCodeStreet, 0);
  EXPECT_EQ(map.Mashtab(), 0);
  EXPECT_EQ(map.NameMap(), "");
  EXPECT_EQ(map.FileName(), QString());
  EXPECT_EQ(map.Streets().count(), 0);
  EXPECT_EQ(map.Scale(), 100);
  EXPECT_FALSE(map.TekObjectActive());
  // The position left by MapLast is kept although no object remains. TekObjectActive, not
  // NomerEdit, tells whether the buffer holds an object.
  EXPECT_EQ(map.NomerEdit(), 1);
  EXPECT_EQ(map.Extent(), (MapExtent{0, 0, 40, 40}));
  EXPECT_EQ(map.MapIndex().Kletka(map.MapIndex().ColumnOf(15), map.MapIndex().RowOf(15)).size(), 0u);
}

TEST(KorvaneTest, FindObjectIdSearchesTopLevelObjectsOnly)
{
  TKorvane map;
  Access::add(map, Box(0, 0, 1, 1).Kode(10));
  Access::add(map, Group({Box(0, 0, 1, 1).Kode(21)}).Kode(20).NoBox());
  Access::add(map, Box(5, 5, 6, 6).Kode(10));
  std::vector<bool> reported;
  map.OnAfterFind = [&](QObject* sender, bool found) {
    EXPECT_EQ(sender, &map);
    reported.push_back(found);
  };
  // The result is the position in the list, and of the two objects with code 10 the first one
  // wins. Code 21 belongs to a member of the group and is not found. OnAfterFind fires for a
  // failed search as well, with false.
  EXPECT_EQ(map.FindObjectID(10), 0);
  EXPECT_EQ(map.FindObjectID(20), 1);
  EXPECT_EQ(map.FindObjectID(21), -1);
  EXPECT_EQ(reported, (std::vector<bool>{true, true, false}));
}

// ---- spatial index ------------------------------------------------------------------------------
TEST(KorvaneTest, IndexSizeRoundsDownToHundredsAndRemapsOnChange)
{
  TKorvane map;
  map.SetIndexSize(1250);
  EXPECT_EQ(map.IndexSize(), 1200);
  EXPECT_EQ(map.MapIndex().SizeX(), 1200);
  EXPECT_EQ(map.MapIndex().Columns(), 106);
  EXPECT_EQ(map.MapIndex().OffsetX(), 53);
  // 1299 rounds down to the 1200 already in use, so the grid keeps its 106 columns.
  map.SetIndexSize(1299);
  EXPECT_EQ(map.IndexSize(), 1200);
  EXPECT_EQ(map.MapIndex().Columns(), 106);
}

TEST(KorvaneTest, IndexSizesWithoutCellsAreRefused)
{
  TKorvane map;
  // 99 rounds down to 0 and is refused like 0 itself, while 200000 is too large to leave any
  // cells. A refusal leaves both the map's setting and the index's cell size at 1000.
  for (Integer refused : {99, 0, -500, 200000}) {
    map.SetIndexSize(refused);
    EXPECT_EQ(map.IndexSize(), 1000) << refused;
    EXPECT_EQ(map.MapIndex().SizeX(), 1000) << refused;
  }
}

TEST(KorvaneTest, UseIndexRebuildsFromTheCurrentList)
{
  TKorvane map;
  Access::add(map, Box(0, 0, 10, 10).Kode(1));
  // The reference is held across both switches, so the index has to be refilled and emptied in
  // place.
  const TQelMapIndex& index = map.MapIndex();
  EXPECT_TRUE(index.Kletka(index.ColumnOf(5), index.RowOf(5)).empty());
  map.SetUseIndex(true);
  EXPECT_TRUE(map.UseIndex());
  EXPECT_EQ(index.Kletka(index.ColumnOf(5), index.RowOf(5)).size(), 1u);
  map.SetUseIndex(false);
  EXPECT_TRUE(index.Kletka(index.ColumnOf(5), index.RowOf(5)).empty());
}

// ---- instrument ---------------------------------------------------------------------------------
TEST(KorvaneTest, SetInstrumentEmptiesTheListsOfTheInstrumentLeft)
{
  TKorvane map;
  int changes = 0;
  map.OnChangeInstrument = [&](QObject*) { ++changes; };
  map.SetInstrument(iMeasure);
  map.MeasurePoints() = {{1, 1}, {2, 2}};
  map.RegionPoints() = {{3, 3}};
  // Leaving the measuring instrument empties its own points and leaves the region's alone. Those
  // go when the region instrument is left in turn.
  map.SetInstrument(iRegion);
  EXPECT_TRUE(map.MeasurePoints().empty());
  EXPECT_EQ(map.RegionPoints().size(), 1u);
  map.SetInstrument(iPick);
  EXPECT_TRUE(map.RegionPoints().empty());
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(map.GetInstrument(), iPick);
}

TEST(KorvaneTest, TheLensInstrumentShowsTheLensCursor)
{
  TKorvane map;
  map.SetInstrument(iLinza);
  EXPECT_EQ(map.Cursor(), 1008);
  map.SetInstrument(iDragMap);
  EXPECT_EQ(map.Cursor(), crDefault);
}

TEST(KorvaneTest, ChangeCursorLetsTheHandlerTakeOver)
{
  struct Case {
    TCursor handlerCursor;
    bool handlerActive;
    TCursor expected;
  };
  for (const Case& c : std::vector<Case>{{crCross, true, crCross}, {crCross, false, crHandPoint}}) {
    TKorvane map;
    // The handler may write a cursor and still decline: the cursor counts when active is true,
    // otherwise the requested crHandPoint is used.
    map.OnCursorChange = [&](TCursor& cursor, bool& active) {
      cursor = c.handlerCursor;
      active = c.handlerActive;
    };
    map.ChangeCursor(crHandPoint);
    EXPECT_EQ(map.Cursor(), c.expected);
  }
}

// ---- view forwards -------------------------------------------------------------------------------
TEST(KorvaneTest, SetScaleZoomsAboutTheCentreAndFiresOnChangeScale)
{
  CountingMap map;
  map.SetWidth(400);
  map.SetHeight(300);
  int scaleEvents = 0;
  map.OnChangeScale = [&](QObject*) {
    ++scaleEvents;
    EXPECT_EQ(map.Scale(), 200);  // the new view is in place when the event fires
  };
  map.risovan = 0;
  map.SetScale(200);
  // At scale 100 the window shows 400 by 300 map units, at 200 half of that, 200 by 150. Keeping
  // the centre moves the corner by half the difference: (400 - 200) / 2 = 100 and (300 - 150) / 2
  // = 75.
  EXPECT_EQ(map.XWind(), 100.0f);
  EXPECT_EQ(map.YWind(), 75.0f);
  EXPECT_EQ(map.ViewWidth(), 200.0f);
  EXPECT_EQ(scaleEvents, 1);
  EXPECT_EQ(map.risovan, 1);
  EXPECT_EQ(map.Header().Scale, 200);
  EXPECT_EQ(map.Header().XWind, 100.0f);
  EXPECT_EQ(map.DestRect(), Rect(0, 0, 400, 300));
}

TEST(KorvaneTest, ViewFitsTheRectangleAndMovesFireNoScaleEvent)
{
  TKorvane map;
  map.SetWidth(200);
  map.SetHeight(100);
  int scaleEvents = 0;
  map.OnChangeScale = [&](QObject*) { ++scaleEvents; };
  // The corners are given in reverse order. The square of 100 units would fit the width at scale
  // 200 but the height at 100, and the smaller scale wins. The scale was 100 before, yet the event
  // fires.
  map.View(100, 100, 0, 0);
  EXPECT_EQ(map.Scale(), 100);
  EXPECT_EQ(map.CenterEkran(), (TQelMapPoint{50, 50}));
  EXPECT_EQ(scaleEvents, 1);
  map.SetXWind(7);
  map.SetYWind(8);
  EXPECT_EQ(scaleEvents, 1);
  EXPECT_EQ(map.Header().YWind, 8.0f);
  EXPECT_FALSE(map.RedrawNeeded());
}

TEST(KorvaneTest, MapClearAppliesTheViewAnew)
{
  TKorvane map;
  int scaleEvents = 0;
  map.OnChangeScale = [&](QObject*) { ++scaleEvents; };
  map.SetScale(250);
  scaleEvents = 0;
  map.MapClear();
  EXPECT_EQ(scaleEvents, 1);
  EXPECT_EQ(map.Scale(), 100);
}

// ---- details, geometry, streets -------------------------------------------------------------------
TEST(KorvaneTest, RaschetMeasuresLabelsOnThePicture)
{
  TKorvane map;
  // This is a reference to the edit buffer, so the corners that Raschet computes can be read
  // through it.
  TQELMapObjectMem& label = map.TekObject();
  label.Tag = okText;
  map.DetailPutText(TQELMapText{10, 20, 0, 0, 10, "Label"});
  map.Raschet();
  EXPECT_EQ(label.X, 10.0f);
  // The size comes from measuring text, which depends on the font, so the test checks the
  // direction in which the label extends and not exact numbers.
  EXPECT_GT(label.X1, label.X);
  EXPECT_GT(label.Y3, label.Y);
}

TEST(KorvaneTest, MeasuresUseTheHeadersMashtab)
{
  TKorvane map;
  const std::vector<TQelMapPoint> path{{0, 0}, {3, 4}, {3, 10}};
  map.SetMashtab(1000);
  // The path is 5 + 6 = 11 map units long. The result is that length times Mashtab / 1000, hence
  // 11 here and 1.1 at 100.
  EXPECT_FLOAT_EQ(map.GetMeasure(3, path), 11.0f);
  map.SetMashtab(100);
  EXPECT_FLOAT_EQ(map.GetMeasure(3, path), 1.1f);
  std::vector<TQelMapPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  map.SetMashtab(2000);
  EXPECT_EQ(map.Square(square), 423.0f);
}

TEST(KorvaneTest, KorvaneBezierAppendsToBezierPoints)
{
  TKorvane map;
  const std::vector<TQelMapPoint> curve{{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  map.KorvaneBezier(curve);
  map.KorvaneBezier(curve);
  // Each call adds 21 points, so index 20 is the end of the first curve and the second one starts
  // at 21.
  EXPECT_EQ(map.BezierPoints().size(), 42u);
  EXPECT_EQ(map.BezierPoints()[20], (TQelMapPoint{3, 0}));
}

TEST(KorvaneTest, NewStreetsTakeTheirCodeFromTheHeader)
{
  TKorvane map;
  // Names are compared without outer spaces or case, so the second call finds the first street and
  // uses up no code. LastCodeStreet holds the next free code: 0 and 1 are given out, and 2
  // remains.
  EXPECT_EQ(map.GetStreetKod(FromUtf8(" Садовая ")), 0);
  EXPECT_EQ(map.GetStreetKod(FromUtf8("садовая")), 0);
  EXPECT_EQ(map.GetStreetKod("Main"), 1);
  EXPECT_EQ(map.Header().LastCodeStreet, 2);
  EXPECT_EQ(map.GetStreetName(1), "MAIN");
  EXPECT_EQ(map.FindStreetKod("main"), 1);
}

}  // namespace
}  // namespace korvane
