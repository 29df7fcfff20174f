// Tests of the map control's files: loading, merging, saving, the header alone and the text
// format, at the level of the map (events, progress, the lock rule, the view, streets), and
// that bad input or a failed save leaves the map and the previous file exactly as they were.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <initializer_list>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/streets.h"
#include "model/textformat.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;
using namespace korvane::testing;

namespace {

// GoogleTest builds a new fixture object for each test, so a test starts with its own empty folder
// and files from one test cannot be seen by another. The folder goes away with dir_ when the
// fixture is destroyed.
class KorvaneFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps GoogleTest from running the test body, so path() is not used on
  // a folder that could not be created.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // Only joins the names; nothing checks that the file exists. Tests use this to name files that
  // are missing or lie in folders that do not exist.
  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

  // Loads without a file or a file name. Exceptions from the load pass through to the caller, and
  // the stream lives only for the length of this call.
  static void loadBytes(TKorvane& map, const QByteArray& bytes)
  {
    TMemoryStream in(bytes);
    map.LoadFromStream(in);
  }

  //! Records the load and save events of a map as short words.
  static void recordEvents(TKorvane& map, std::vector<std::string>& log)
  {
    // The handlers hold `log` by reference, so it must outlive the loads and saves of `map`. They
    // also replace any handlers set before, so a test that needs its own handler has to set it
    // afterwards.
    map.OnBeforeLoad = [&log](QObject*) { log.push_back("BeforeLoad"); };
    map.OnAfterLoad = [&log](QObject*) { log.push_back("AfterLoad"); };
    map.OnBeforeSave = [&log](QObject*) { log.push_back("BeforeSave"); };
    map.OnAfterSave = [&log](QObject*) { log.push_back("AfterSave"); };
    map.OnProgress = [&log](QObject*, Integer p) { log.push_back("Progress " + std::to_string(p)); };
    map.OnChangeScale = [&log](QObject*) { log.push_back("ChangeScale"); };
  }

  QTemporaryDir dir_;
};

//! `count` small polygons, one of them a group of two (members are not counted by progress).
MapFileContent polygons(Integer count)
{
  MapFileContent m;
  for (Integer i = 0; i < count; ++i) {
    // Triangle i has the corners (i,0), (i+1,0) and (i,1) and the code i+1, so no two top-level
    // objects share a place or a code.
    TQELMapObjectMem o = Shape(okPolygon, {{Single(i), 0}, {Single(i + 1), 0}, {Single(i), 1}}).Kode(i + 1);
    if (i == 0)
      o = Group({o, o}).Kode(1);
    m.objects.AddObjectMem(o);
  }
  m.header.Ver = kMapFileVersion;
  // Count is the number of top-level entries: the group made at i = 0 counts once, although it
  // holds two polygons.
  m.header.Count = count;
  m.header.Scale = 100;
  return m;
}

//! A file put together by hand: a version-8 header with `count` top-level entries, then the
//! given records and blocks as they stand (for what the writer would never write).
QByteArray rawFile(Integer count, const std::vector<QByteArray>& parts)
{
  // Count is written as given and not compared with `parts`, so a caller can promise more or fewer
  // records than follow. The street count keeps the header's default, and the parts begin right
  // after the header.
  TQelMapHeader h;
  h.Ver = kMapFileVersion;
  h.Count = count;
  h.Scale = 100;
  const TQelMapHeader::Bytes head = h.encode();
  QByteArray out(reinterpret_cast<const char*>(head.data()), kMapHeaderSize);
  for (const QByteArray& p : parts)
    out += p;
  return out;
}

// Gives only the fixed-size record of an object. Whatever belongs behind it, such as vertices or
// group members, must be passed to rawFile as further parts in file order.
QByteArray recordBytes(const TQELMapObject& head)
{
  // Zeroed first, so that any byte the encoder might leave alone still has a fixed value.
  std::array<Byte, kObjectRecordSize> rec{};
  EncodeObjectRecord(head, rec);
  return QByteArray(reinterpret_cast<const char*>(rec.data()), kObjectRecordSize);
}

// Vertices are passed flat, X before Y: {2, 3, 8, 9} stands for the two corners (2,3) and (8,9).
QByteArray floatBytes(std::initializer_list<Single> values)
{
  QByteArray out;
  for (Single v : values)
    out.append(reinterpret_cast<const char*>(&v), sizeof v);  // little-endian host
  return out;
}

// ---- loading --------------------------------------------------------------------------------

TEST_F(KorvaneFileTest, LoadTakesEveryFieldAndSavesTheSameBytes)
{
  const MapFileContent rich = EveryKindMap();
  const QByteArray bytes = MapFileBytes(rich);
  TKorvane map;
  map.MapFirst();  // an empty map: nothing buffered
  loadBytes(map, bytes);

  EXPECT_EQ(map.Header(), rich.header);
  EXPECT_EQ(map.Scale(), 150);
  EXPECT_EQ(map.XWind(), 12.5f);  // the stored origin, not recentred
  EXPECT_EQ(map.YWind(), -7.25f);
  ASSERT_EQ(map.Streets().count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(map.Streets().name(i), rich.streets[std::size_t(i)].Name);
    EXPECT_EQ(map.Streets().code(i), rich.streets[std::size_t(i)].Code);
  }
  ExpectSameList(map.Objects(), rich.objects, false, "object");
  // After a load with objects the counter holds the number of top-level objects read, here 9.
  EXPECT_EQ(map.ProgressCounter(), 9);
  EXPECT_FALSE(map.SelectedObject());
  // The extent holds every top-level box and the origin.
  EXPECT_LE(map.MinX(), 0);
  EXPECT_GE(map.MaxX(), 310);

  // Comparing the saved bytes with the input also catches what the checks above do not name: a
  // field dropped or normalised while loading would come out different here.
  TMemoryStream out;
  map.SaveToStream(out);
  EXPECT_EQ(out.toByteArray(), bytes);
}

// State that belongs to the old objects must not survive a load, or the map would go on holding a
// buffered object that is no longer in its list.
TEST_F(KorvaneFileTest, LoadReplacesTheBufferedObjectAndTheSelectionFlag)
{
  TKorvane map;
  loadBytes(map, MapFileBytes(EveryKindMap()));
  map.MapFirst();
  map.SetSelectedObject(true);
  // Proves that an object really is buffered before the second load; without this the later
  // EXPECT_FALSE could pass for the wrong reason.
  ASSERT_TRUE(map.TekObjectActive());
  loadBytes(map, MapFileBytes(polygons(3)));
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_EQ(map.GetCount(), 3);
}

TEST_F(KorvaneFileTest, LoadAndSaveFireTheirEventsInOrder)
{
  TKorvane map;
  std::vector<std::string> log;
  recordEvents(map, log);
  loadBytes(map, MapFileBytes(EveryKindMap()));
  // Nine objects never reach a step of a hundred, so the closing 100 is the only progress report.
  // ChangeScale comes after it and before AfterLoad.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeLoad", "Progress 100", "ChangeScale", "AfterLoad"}));

  log.clear();
  TMemoryStream out;
  map.SaveToStream(out);
  // Saving reports no progress.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeSave", "AfterSave"}));

  log.clear();
  // The same events must come through the file-based calls. Save has to run first, as it creates
  // the file that Load then reads.
  map.SetFileName(path("a.map"));
  map.Save();
  map.Load();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeSave", "AfterSave", "BeforeLoad", "Progress 100",
                                           "ChangeScale", "AfterLoad"}));
}

TEST_F(KorvaneFileTest, ProgressCountsTopLevelObjectsByHundreds)
{
  TKorvane map;
  std::vector<Integer> positions;
  map.OnProgress = [&](QObject* sender, Integer p) {
    EXPECT_EQ(sender, &map);
    positions.push_back(p);
  };
  loadBytes(map, MapFileBytes(polygons(250)));
  // Reports come after 100 and 200 objects and at the end: 100 of 250 is 40 percent, 200 of 250 is
  // 80, and the last one is 100.
  EXPECT_EQ(positions, (std::vector<Integer>{40, 80, 100}));
  EXPECT_EQ(map.ProgressCounter(), 250);
}

TEST_F(KorvaneFileTest, HeaderWithoutObjectsEndsTheFile)
{
  MapFileContent m = EveryKindMap();
  m.header.Count = 0;  // the street records and objects that follow are not read
  QByteArray bytes = MapFileBytes(m);
  // Offset 574 is the header's object count. It is zeroed in the finished bytes too, so the test
  // does not depend on how the fixture fills that field.
  bytes.replace(574, 4, QByteArray(4, '\0'));
  TKorvane map;
  std::vector<Integer> positions;
  map.OnProgress = [&](QObject*, Integer p) { positions.push_back(p); };
  loadBytes(map, bytes);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.Streets().count(), 0);
  EXPECT_EQ(positions, std::vector<Integer>{100});
  // With no objects to count, the counter is left at the final 100 instead of a number of objects.
  EXPECT_EQ(map.ProgressCounter(), 100);
}

// The version decides whether the object records are read. The header and the streets lie before
// them and are still taken from a file of another version, with no exception raised.
TEST_F(KorvaneFileTest, OtherVersionLoadsHeaderAndStreetsOnly)
{
  QByteArray bytes = MapFileBytes(EveryKindMap());
  bytes[41] = 7;  // Ver
  TKorvane map;
  loadBytes(map, bytes);
  EXPECT_EQ(map.Header().Ver, 7);
  EXPECT_EQ(map.Header().Name, FromUtf8("Тестовая карта"));
  EXPECT_EQ(map.Streets().count(), 3);
  EXPECT_EQ(map.Objects().Count(), 0);
  EXPECT_EQ(map.GetCount(), 0);  // the header's count follows the list
}

// The rule is switched off before BeforeLoad fires and back on after AfterLoad, so both handlers
// see it off. It must return to the user's setting whether the load succeeds or throws.
TEST_F(KorvaneFileTest, LockRuleIsOffWhileLoadingAndRestoredAfterwards)
{
  // A locked legacy ellipse of two corners is converted even though mpLocked was on.
  TQELMapObject e;
  e.Kode = 1;
  e.Tag = okEllipse;
  e.Lock = true;
  // An ellipse stored as two opposite corners is the old form; the load turns it into the four
  // corners of its box.
  e.Count = 2;
  const QByteArray bytes = rawFile(1, {recordBytes(e), floatBytes({2, 3, 8, 9})});

  TKorvane map;
  map.Options().SetmpLocked(true);
  std::vector<bool> during;
  map.OnBeforeLoad = [&](QObject*) { during.push_back(map.Options().mpLocked()); };
  map.OnAfterLoad = [&](QObject*) { during.push_back(map.Options().mpLocked()); };
  loadBytes(map, bytes);
  EXPECT_EQ(during, (std::vector<bool>{false, false}));
  EXPECT_TRUE(map.Options().mpLocked());
  ASSERT_EQ(map.Objects().Count(), 1);
  const TQELMapObjectMem& o = map.Objects()[0];
  EXPECT_EQ(o.Count, 4);
  // From (2,3) and (8,9) the box is walked as (2,3), (8,3), (8,9), (2,9), starting at the first
  // stored corner.
  const std::vector<TQELMapPixel> want{{2, 3}, {8, 3}, {8, 9}, {2, 9}};
  for (Integer i = 0; i < 4; ++i)
    EXPECT_EQ(o.vertex(i), want[std::size_t(i)]) << i;

  // A load that fails restores the rule too.
  TMemoryStream bad(QByteArray(10, '\0'));
  EXPECT_THROW(map.LoadFromStream(bad), Exception);
  EXPECT_TRUE(map.Options().mpLocked());
}

TEST_F(KorvaneFileTest, WholeMapAfterLoadFitsTheExtent)
{
  TKorvane map;
  // The size of the view and the option are set before loading, because the fit is made as part of
  // the load.
  map.SetWidth(400);
  map.SetHeight(300);
  map.Options().SetmpAllMapAfterLoad(true);
  loadBytes(map, MapFileBytes(EveryKindMap()));
  const TQelMapPoint c = map.CenterEkran();
  EXPECT_NEAR(c.X, (map.MinX() + map.MaxX()) / 2, 1.0);
  EXPECT_NEAR(c.Y, (map.MinY() + map.MaxY()) / 2, 1.0);
  // The view must show the whole width of the extent but no more than twice that, which rules out
  // both a cropped map and one shrunk to a speck.
  EXPECT_LE(map.ViewWidth(), (map.MaxX() - map.MinX()) * 2);
  EXPECT_GE(map.ViewWidth(), map.MaxX() - map.MinX());
  // The fit changes the scale that came from the file, and the header has to follow, or the next
  // save would store the old one.
  EXPECT_EQ(map.Header().Scale, map.Scale());
}

// ---- bad input ------------------------------------------------------------------------------

struct HostileCase {
  // Shown through SCOPED_TRACE, so a failure inside the loop tells which case it belongs to.
  const char* name;
  QByteArray bytes;
};

//! Malformed and truncated versions of the every-kind file.
std::vector<HostileCase> hostileFiles()
{
  const QByteArray good = MapFileBytes(EveryKindMap());
  // Copies the good file and overwrites four bytes at `offset`, low byte first. The cast to
  // unsigned gives negative values their two's complement pattern: -5 becomes FB FF FF FF.
  auto withInt = [&](int offset, qint32 v) {
    QByteArray b = good;
    for (int i = 0; i < 4; ++i)
      b[offset + i] = char((quint32(v) >> (8 * i)) & 0xFF);
    return b;
  };
  // The every-kind map has three streets, so its first object record begins after the header and
  // three street records.
  const int firstRecord = kMapHeaderSize + 3 * kStreetRecordSize;
  // The cuts end the data in a different part of the format each time. The changed counts sit at
  // 574 (objects), 594 (streets) and 27 bytes into the first object record (vertices); each is
  // tried with a value far beyond the data and with a negative one.
  std::vector<HostileCase> cases{
      {"empty", QByteArray()},
      {"header cut short", good.left(300)},
      {"inside the streets", good.left(kMapHeaderSize + 50)},
      {"inside the first record", good.left(firstRecord + 20)},
      {"inside the first address", good.left(firstRecord + kObjectRecordSize + 5)},
      {"inside the last group's members", good.left(good.size() - 10)},
      {"huge object count", withInt(574, 0x7FFFFFFF)},
      {"negative object count", withInt(574, -5)},
      {"huge street count", withInt(594, 0x7FFFFFFF)},
      {"negative street count", withInt(594, -1)},
      {"huge vertex count", withInt(firstRecord + 27, 0x10000000)},
      {"negative vertex count", withInt(firstRecord + 27, -3)},
  };
  // Groups nested far deeper than any map holds, each the only member of the one before.
  TQELMapObject group;
  group.Tag = okGroup;
  group.Count = 1;
  TQELMapObject empty;
  empty.Tag = okLine;
  // Parentheses are needed here: they ask for that many copies of one group record. As each group
  // has one member, every record nests one level deeper than the one before, going 40 past
  // kMaxGroupDepth.
  std::vector<QByteArray> chain(std::size_t(kMaxGroupDepth + 40), recordBytes(group));
  chain.push_back(recordBytes(empty));
  // The header count is 1, since only the outermost group is a top-level entry.
  const QByteArray deepBytes = rawFile(1, chain);
  cases.push_back({"groups nested too deep", deepBytes});
  return cases;
}

TEST_F(KorvaneFileTest, HostileFileLeavesTheMapAsItWas)
{
  for (const HostileCase& c : hostileFiles()) {
    SCOPED_TRACE(c.name);
    // `twin` goes through the same good load and is then left alone, so it stands for the state
    // that `map` must still have after the bad input.
    TKorvane map, twin;
    for (TKorvane* m : {&map, &twin}) {
      // The index is on and an object is buffered, so a failed load has this state to preserve as
      // well, not just the object list.
      m->SetUseIndex(true);
      loadBytes(*m, MapFileBytes(EveryKindMap()));
      m->MapFirst();
    }
    // Set after the good load, which would otherwise have raised the flag already.
    bool afterLoad = false;
    map.OnAfterLoad = [&](QObject*) { afterLoad = true; };
    TMemoryStream in(c.bytes);
    try {
      map.LoadFromStream(in);
      // ADD_FAILURE notes the failure without leaving the function, so the state checks below
      // still run for this case.
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_STRNE(e.what(), "");
    }
    EXPECT_FALSE(afterLoad);
    ExpectSameMap(map, twin);

    // The same bytes as a file to merge change nothing either.
    TMemoryStream again(c.bytes);
    // A merge may answer bad input with a message instead of an exception. The scripted interface
    // takes that message, so no real dialog waits for a click.
    ScriptedModalUi ui;
    ScopedModalUi use(ui);
    // Raising and returning are both accepted here; what counts is that the map still equals its
    // twin.
    try {
      map.MergeFromStream(10, 10, again);
    } catch (const Exception&) {
    }
    ExpectSameMap(map, twin);
  }
}

// The three ways of reading from a file share one rule: if it cannot be opened, EFOpenError is
// raised before anything in the map changes.
TEST_F(KorvaneFileTest, MissingFileRaisesAndLeavesTheMap)
{
  TKorvane map, twin;
  loadBytes(map, MapFileBytes(EveryKindMap()));
  loadBytes(twin, MapFileBytes(EveryKindMap()));
  map.SetFileName(path("missing.map"));
  // The twin gets the same file name, so the two maps differ in nothing but the failed calls.
  twin.SetFileName(path("missing.map"));
  EXPECT_THROW(map.Load(), EFOpenError);
  EXPECT_THROW(map.LoadHeader(), EFOpenError);
  EXPECT_THROW(map.ImportFromText(path("missing.txt")), EFOpenError);
  ExpectSameMap(map, twin);
}

// The text is wrong in a different section each time, and the last case ends before its closing
// marks. All four must raise EConvertError and not reach AfterLoad.
TEST_F(KorvaneFileTest, HostileTextLeavesTheMapAsItWas)
{
  const std::vector<std::pair<const char*, const char*>> cases{
      {"text for a number", "[HEADER+]\nSCALE=big\n[HEADER-]\n"},
      {"blank street line", "[STREET+]\n\n[STREET-]\n"},
      {"empty coordinate", "[START_OBJECT]\nTAG=0\nCOUNT=2\n[COORD+]\n1;;\n[COORD-]\n[END_OBJECT]\n"},
      {"cut inside an object",
       "[HEADER+]\nCOUNT=1\n[HEADER-]\n[START_OBJECT]\nTAG=0\nCOUNT=1\n[COORD+]\n1;2\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    TKorvane map, twin;
    loadBytes(map, MapFileBytes(EveryKindMap()));
    loadBytes(twin, MapFileBytes(EveryKindMap()));
    const QString file = path("bad.txt");
    ASSERT_TRUE(WriteFileBytes(file, text));
    bool afterLoad = false;
    map.OnAfterLoad = [&](QObject*) { afterLoad = true; };
    EXPECT_THROW(map.ImportFromText(file), EConvertError);
    EXPECT_FALSE(afterLoad);
    ExpectSameMap(map, twin);
  }
}

// ---- merging --------------------------------------------------------------------------------

TEST_F(KorvaneFileTest, MergeOfAnotherVersionShowsTheMessageAndChangesNothing)
{
  TKorvane map, twin;
  loadBytes(map, MapFileBytes(EveryKindMap()));
  loadBytes(twin, MapFileBytes(EveryKindMap()));
  std::vector<std::string> log;
  recordEvents(map, log);
  QByteArray old = MapFileBytes(polygons(3));
  // Byte 41 is the version. The file is otherwise well formed, so the refusal rests on the version
  // alone.
  old[41] = 5;
  TMemoryStream in(old);
  // The scripted interface must be in place before the merge, which shows its message while it
  // runs; it serves until `use` goes out of scope.
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  map.MergeFromStream(100, 50, in);

  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, QString::fromUtf8(kMergeVersionMessage));
  EXPECT_EQ(ui.messages()[0].text,
            QString::fromUtf8("Ошибка загрузки схемы!\rОбъединение возможно только для сохраненных в новом формате схем!"));
  EXPECT_EQ(ui.messages()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(ui.messages()[0].buttons, TMsgDlgButtons(mbOK));
  // Even a refused merge fires the closing event, so handlers that pair the two stay balanced.
  // There is no Progress, as no object is taken.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeLoad", "AfterLoad"}));
  ExpectSameMap(map, twin);
}

TEST_F(KorvaneFileTest, MergeAddsShiftedObjectsAndTranslatesStreets)
{
  TKorvane map;
  map.SetUseIndex(true);
  loadBytes(map, MapFileBytes(EveryKindMap()));
  // A copy, because the merge changes the map's own header.
  const TQelMapHeader before = map.Header();

  MapFileContent other;
  // These codes belong to the merged file only. Its 1 is САДОВАЯ while the map's 1 is another
  // street, so addresses must be translated by name; keeping the numbers would move the house to
  // the wrong street.
  other.streets = {{1, FromUtf8("САДОВАЯ")}, {7, FromUtf8("Ленина")}};
  TQELMapObjectMem house = Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}}).Kode(500);
  house.CentreX = 5;
  house.CentreY = 5;
  house = Obj(house).Adres(1, "3", 7, "9");
  TQELMapObjectMem label = Text(1, 2, 45, "Сад").Kode(501);
  other.objects.AddObjectMem(house);
  other.objects.AddObjectMem(label);
  other.header.Ver = kMapFileVersion;
  other.header.Count = 2;

  std::vector<std::string> log;
  recordEvents(map, log);
  TMemoryStream in(MapFileBytes(other));
  map.MergeFromStream(100, 50, in);

  // Unlike a load, a merge fires no ChangeScale.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeLoad", "Progress 100", "AfterLoad"}));
  EXPECT_EQ(map.GetCount(), before.Count + 2);
  // The merged objects keep their codes 500 and 501, and the map's LastCode does not move.
  EXPECT_EQ(map.Header().LastCode, before.LastCode);
  // The map had nine objects and the two new ones go to the end, at positions 9 and 10.
  ASSERT_EQ(map.Objects().Count(), 11);
  const TQELMapObjectMem& h = map.Objects()[9];
  EXPECT_EQ(h.Kode, 500);
  // Each vertex moves by (100,50): (0,0) goes to (100,50), and (10,10) to (110,60).
  EXPECT_EQ(h.vertex(0), (TQELMapPixel{100, 50}));
  EXPECT_EQ(h.vertex(2), (TQELMapPixel{110, 60}));
  EXPECT_EQ(h.CentreX, 5);  // centres stay as stored
  EXPECT_EQ(h.X, 100);      // the box follows the shifted vertices
  // САДОВАЯ is new: it takes the next street code; ЛЕНИНА is the map's code 1.
  EXPECT_EQ(map.Header().LastCodeStreet, 5);
  EXPECT_EQ(map.FindStreetKod(FromUtf8("садовая")), 4);
  // Both street codes of the address are translated: 1 becomes 4, and 7 becomes 1, since Ленина
  // matches the map's own entry whatever the letter case.
  ASSERT_TRUE(h.AdresData);
  EXPECT_EQ(h.AdresData->Ulica, 4);
  EXPECT_EQ(h.AdresData->Ulica1, 1);
  TQELMapText t;
  DetailGetText(map.Objects()[10], t);
  // A label's position moves like a vertex, from (1,2) to (101,52), while its angle stays 45 in a
  // map of the current version.
  EXPECT_EQ(t.X, 101);
  EXPECT_EQ(t.Y, 52);
  EXPECT_EQ(t.Angle, 45);
  EXPECT_GE(map.MaxX(), 110);
  // The new positions are in the index.
  EXPECT_EQ(map.MapIndex().Active(), true);
  // The point (105,55) is the middle of the house's shifted box, so its cell must hold something.
  EXPECT_FALSE(map.MapIndex().Kletka(map.MapIndex().ColumnOf(105), map.MapIndex().RowOf(55)).empty());
}

// The receiving map's version decides the unit of label angles. In a version 5 map an incoming 90
// is stored as 900; in the current version, as the test above shows, the angle is taken unchanged.
TEST_F(KorvaneFileTest, MergeIntoAVersionFiveMapScalesLabelAngles)
{
  QByteArray v5 = MapFileBytes(polygons(1));
  v5[41] = 5;
  TKorvane map;
  loadBytes(map, v5);
  ASSERT_EQ(map.Header().Ver, 5);
  MapFileContent other;
  other.objects.AddObjectMem(Text(0, 0, 90, "A").Kode(1));
  other.header.Ver = kMapFileVersion;
  other.header.Count = 1;
  TMemoryStream in(MapFileBytes(other));
  map.MergeFromStream(0, 0, in);
  // The map's own polygon was not read, because its file has version 5, so the merged label is the
  // only object.
  ASSERT_EQ(map.Objects().Count(), 1);
  TQELMapText t;
  DetailGetText(map.Objects()[0], t);
  EXPECT_EQ(t.Angle, 900);
}

// ---- saving ---------------------------------------------------------------------------------

//! Runs `save` while the process may not grow a file beyond `limit` bytes; answers whether
//! it raised a stream error.
template <class F>
bool writesFailBeyond(rlim_t limit, F&& save)
{
  struct rlimit old {};
  // If the limit cannot be read, `save` is not run and the answer is false, which fails the
  // caller's EXPECT_TRUE.
  if (getrlimit(RLIMIT_FSIZE, &old) != 0)
    return false;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without special rights.
  struct rlimit small = old;
  small.rlim_cur = limit;
  bool raised = false;
  if (setrlimit(RLIMIT_FSIZE, &small) == 0) {
    try {
      save();
    } catch (const EStreamError&) {
      raised = true;
    }
    // The limit goes back before the signal handler does; in the other order a write in between
    // could still hit the small limit and end the process.
    setrlimit(RLIMIT_FSIZE, &old);
  }
  std::signal(SIGXFSZ, previousHandler);
  return raised;
}

TEST_F(KorvaneFileTest, FailedSaveLeavesThePreviousFile)
{
  TKorvane map;
  loadBytes(map, MapFileBytes(EveryKindMap()));
  const QString file = path("town.map");
  map.SetFileName(file);
  map.Save();
  const QByteArray previous = ReadFileBytes(file);
  ASSERT_FALSE(previous.isEmpty());
  bool afterSave = false;
  // Set after the first, successful save, so from here on the flag can only come from one of the
  // saves meant to fail.
  map.OnAfterSave = [&](QObject*) { afterSave = true; };

  // Writing stops part way: the file system refuses to grow a file beyond 700 bytes.
  const QString text = path("town.txt");
  map.ExportToText(text);
  const QByteArray previousText = ReadFileBytes(text);
  // Loaded before the limit applies. As the content differs from what was saved, any part of it
  // that reached the old files would show in the comparisons below.
  loadBytes(map, MapFileBytes(polygons(50)));  // a different, larger map
  EXPECT_TRUE(writesFailBeyond(700, [&] { map.Save(); }));
  EXPECT_TRUE(writesFailBeyond(700, [&] { map.ExportToText(text); }));
  EXPECT_FALSE(afterSave);
  EXPECT_EQ(ReadFileBytes(file), previous);
  EXPECT_EQ(ReadFileBytes(text), previousText);
  // entryList sorts by name, so the expected order is fixed.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"town.map", "town.txt"}));  // no temporary left

  // A folder that cannot be written to (root may write anywhere, so only as another user).
  if (geteuid() != 0) {
    // Without the write right no new file can be made in the folder, though the existing ones can
    // still be read.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_THROW(map.Save(), EFCreateError);
    // Write access is given back so that the folder can be removed with its files at the end of
    // the test.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFileBytes(file), previous);
  }

  // A path that cannot exist.
  map.SetFileName(path("no/such/folder/town.map"));
  EXPECT_THROW(map.Save(), EFCreateError);
  EXPECT_FALSE(afterSave);
}

TEST_F(KorvaneFileTest, SaveHeaderChangesOnlyTheHeaderBytes)
{
  TKorvane map;
  loadBytes(map, MapFileBytes(EveryKindMap()));
  const QString file = path("town.map");
  map.SetFileName(file);
  map.Save();
  const QByteArray before = ReadFileBytes(file);

  map.SetNameMap(FromUtf8("Новое имя"));
  map.SetMashtab(5000);
  map.SaveHeader();
  const QByteArray after = ReadFileBytes(file);
  // Fatal on purpose: comparing the rest makes sense only if the file neither grew nor shrank.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.mid(kMapHeaderSize), before.mid(kMapHeaderSize));
  // Read back by a separate map, so the values can only have come from the file.
  TKorvane again;
  again.SetFileName(file);
  again.Load();
  EXPECT_EQ(again.NameMap(), FromUtf8("Новое имя"));
  EXPECT_EQ(again.Mashtab(), 5000);
  EXPECT_EQ(again.GetCount(), 9);

  // A map of other content keeps the file's own counts, so the file stays readable.
  TKorvane other;
  // This map has two objects and the file has nine. Writing its own count into the header would
  // make the next load stop after two objects.
  loadBytes(other, MapFileBytes(polygons(2)));
  other.SetFileName(file);
  other.SaveHeader();
  again.Load();
  EXPECT_EQ(again.GetCount(), 9);
  EXPECT_EQ(again.Streets().count(), 3);
  EXPECT_EQ(ReadFileBytes(file).mid(kMapHeaderSize), before.mid(kMapHeaderSize));
}

// Takes the name, the scale and the view origin from the file but leaves the object list alone.
// The count must go on matching that list, so it stays 4 although the file's header says 9.
TEST_F(KorvaneFileTest, LoadHeaderTakesTheHeaderButKeepsTheObjects)
{
  TKorvane source;
  loadBytes(source, MapFileBytes(EveryKindMap()));
  source.SetFileName(path("town.map"));
  source.Save();

  TKorvane map;
  loadBytes(map, MapFileBytes(polygons(4)));
  std::vector<std::string> log;
  recordEvents(map, log);
  map.SetFileName(path("town.map"));
  map.LoadHeader();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(map.NameMap(), FromUtf8("Тестовая карта"));
  EXPECT_EQ(map.Mashtab(), 2000);
  EXPECT_EQ(map.Scale(), 150);
  EXPECT_EQ(map.XWind(), 12.5f);
  EXPECT_EQ(map.GetCount(), 4);
  EXPECT_EQ(map.Objects().Count(), 4);
}

// ---- text format ----------------------------------------------------------------------------

TEST_F(KorvaneFileTest, ExportAndImportRoundTripThroughTheMap)
{
  TKorvane map;
  map.SetUseIndex(true);
  loadBytes(map, MapFileBytes(EveryKindMap()));
  const QString file = path("town.txt");
  map.ExportToText(file);

  TKorvane back;
  back.SetUseIndex(true);
  std::vector<std::string> log;
  recordEvents(back, log);
  back.ImportFromText(file);
  // Only the two ends are pinned; the events between them are left open here.
  EXPECT_EQ(log.front(), "BeforeLoad");
  EXPECT_EQ(log.back(), "AfterLoad");

  TQelMapHeader want = map.Header();
  // The whole part of the value is the day and the fraction the time of day: 45000.75 would come
  // back as 45000.
  want.Data = double(Integer(want.Data));  // the format carries the date, not the time
  EXPECT_EQ(back.Header(), want);
  ASSERT_EQ(back.Streets().count(), map.Streets().count());
  for (Integer i = 0; i < map.Streets().count(); ++i)
    EXPECT_EQ(back.Streets().code(i), map.Streets().code(i));
  // The imported list is compared with what the text can carry, not with the full original, since
  // the format does not hold every field.
  ExpectSameList(back.Objects(), TextCarried(map.Objects()), true, "object");
  EXPECT_EQ(back.Scale(), 150);
  EXPECT_EQ(back.XWind(), 12.5f);
  // The extent is worked out again on import and must match the one the binary load gave.
  EXPECT_EQ(back.MinX(), map.MinX());
  EXPECT_EQ(back.MaxY(), map.MaxY());
  EXPECT_TRUE(back.MapIndex().Active());
}

// A comma is the decimal sign and a semicolon separates coordinates, so "120,5;300;" is the point
// (120.5, 300). The closing semicolon may be there or not.
TEST_F(KorvaneFileTest, ImportReadsCommaFractions)
{
  const QString file = path("comma.txt");
  ASSERT_TRUE(WriteFileBytes(file,
                             "[HEADER+]\nSCALE=250\nXWIND=12,5\nYWIND=-0,25\nCOUNT=1\n[HEADER-]\n"
                             "[STREET+]\nSADOVAYA=3\n[STREET-]\n"
                             "[START_OBJECT]\nKODE=7\nX=120,5\nY=300\nX2=130,75\nY2=310\nTAG=1\nCOUNT=2\n"
                             "ADRES=TRUE\nULICA=3\nDOM=12\n[COORD+]\n120,5;300;\n130,75;310\n[COORD-]\n"
                             "[END_OBJECT]\n"));
  TKorvane map;
  map.ImportFromText(file);
  EXPECT_EQ(map.Scale(), 250);
  EXPECT_EQ(map.XWind(), 12.5f);
  EXPECT_EQ(map.YWind(), -0.25f);
  ASSERT_EQ(map.Objects().Count(), 1);
  const TQELMapObjectMem& o = map.Objects()[0];
  EXPECT_EQ(o.Kode, 7);
  EXPECT_EQ(o.vertex(0), (TQELMapPixel{120.5f, 300}));
  EXPECT_EQ(o.vertex(1), (TQELMapPixel{130.75f, 310}));
  EXPECT_EQ(o.X2, 130.75f);
  ASSERT_TRUE(o.AdresData);
  // ULICA=3 is looked up among the codes of the [STREET+] section, where a line has the form
  // name=code.
  EXPECT_EQ(map.GetStreetName(o.AdresData->Ulica), "SADOVAYA");
  EXPECT_EQ(map.MaxX(), 130.75f);
}

// The header's COUNT is a claim that the import does not rely on: 1000 is announced, one object
// follows, and the map ends up with a count of 1. An object with an empty coordinate section is
// valid.
TEST_F(KorvaneFileTest, ImportKeepsCountEqualToTheObjects)
{
  const QString file = path("count.txt");
  ASSERT_TRUE(WriteFileBytes(file,
                             "[HEADER+]\nCOUNT=1000\n[HEADER-]\n"
                             "[START_OBJECT]\nTAG=4\n[COORD+]\n[COORD-]\n[END_OBJECT]\n"));
  TKorvane map;
  map.ImportFromText(file);
  EXPECT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(map.GetCount(), 1);
  // With no SCALE line in the header section the scale is 100.
  EXPECT_EQ(map.Scale(), 100);
}

}  // namespace
