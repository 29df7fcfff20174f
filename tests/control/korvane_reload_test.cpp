// Tests of a map replaced by a load while copies of its records are still held on the
// user-interface thread: the replaced records are released on a helper thread, and the
// copies (the edit buffer, a record handed out by Get) keep every byte they share.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/sampletown.h"
#include "model/sharedblock.h"
#include "model/textformat.h"
#include "platform/streams.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;

namespace {

void loadBytes(TKorvane& map, const QByteArray& bytes)
{
  TMemoryStream in(bytes);
  map.LoadFromStream(in);
}

MapFileContent readBytes(const QByteArray& bytes)
{
  TMemoryStream in(bytes);
  return ReadMapFile(in, {});
}

QByteArray bytesOf(const TQelMapList& objects) { return ObjectsFileBytes(objects); }

//! Loads a large town into a map, keeps copies of two of its records (the edit buffer and a
//! record handed out by Get), lets `replace` put `second` in its place, and checks that the
//! copies keep their bytes while and after the replaced records are released. `second` is
//! what the map's objects must write afterwards.
void checkCopiesOutliveTheReplacedMap(const std::function<void(TKorvane&)>& replace, const QByteArray& second)
{
  // Large enough for the replaced records to go to the helper thread.
  const QByteArray first = MapFileBytes(MakeSampleTown({26000, 11}));
  const std::size_t base = SlabUsageNow().chunks;
  {
    TKorvane map;
    map.resize(320, 240);
    loadBytes(map, first);
    ASSERT_GE(map.Objects().Count(), 16384);
    Integer line = -1;
    for (Integer i = 0; i < map.Objects().Count() && line < 0; ++i)
      if (map.Objects()[i].Tag == okLine && map.Objects()[i].Count >= 2)
        line = i;
    ASSERT_GE(line, 0);
    map.EditObject(line);
    ASSERT_TRUE(map.TekObjectActive());
    const TQELMapObjectMem handed = map.Objects().Get(line / 2);
    TQelMapList expect;
    expect.AddObjectMem(TQelMapList::CopyObject(map.TekObject()));
    expect.AddObjectMem(TQelMapList::CopyObject(handed));
    const QByteArray expected = bytesOf(expect);

    replace(map);
    EXPECT_FALSE(map.TekObjectActive());
    EXPECT_EQ(bytesOf(map.Objects()), second);
    // The buffer still holds the replaced record, shared with the list being released.
    TQelMapList held;
    held.AddObjectMem(map.TekObject());
    held.AddObjectMem(handed);
    EXPECT_EQ(bytesOf(held), expected);
    Single x = 0, y = 0;
    DetailGetCoo(map.TekObject(), 0, x, y);
    DetailPutCoo(map.TekObject(), 0, x + 1, y, false);
    WaitForBackgroundReleases();
    DetailPutCoo(map.TekObject(), 0, x, y, false);
    held.Clear();
    held.AddObjectMem(map.TekObject());
    held.AddObjectMem(handed);
    EXPECT_EQ(bytesOf(held), expected);
  }
  WaitForBackgroundReleases();
  EXPECT_EQ(SlabUsageNow().chunks, base);
}

TEST(KorvaneReloadTest, CopiesOfAMapReplacedByALoadKeepTheirBytes)
{
  const QByteArray second = MapFileBytes(MakeSampleTown({300, 12}));
  checkCopiesOutliveTheReplacedMap([&](TKorvane& map) { loadBytes(map, second); },
                                   bytesOf(readBytes(second).objects));
}

TEST(KorvaneReloadTest, CopiesOfAMapReplacedByATextImportKeepTheirBytes)
{
  const MapFileContent town = MakeSampleTown({300, 12});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath(QStringLiteral("town.txt"));
  ExportTextFile(text, town.header, town.streets, town.objects, TextExportOptions{});
  // The text form keeps less than the binary one: the import is compared with a plain read.
  TextImportOptions options = TextImportOptions::forLocale(QLocale());
  const QByteArray expected = bytesOf(ImportTextFile(text, options).objects);
  checkCopiesOutliveTheReplacedMap([&](TKorvane& map) { map.ImportFromText(text); }, expected);
}

TEST(KorvaneReloadTest, ALoadedMapsExtentIsTheOneItsBoxesGive)
{
  // The binary and the text reader widen the extent as they read; it must be what a pass
  // over the loaded boxes gives from zeros, also after a larger map was replaced, and for a
  // map lying wholly on the negative side of both axes (the extent then still holds the
  // point (0, 0)).
  MapFileContent west = MakeSampleTown({500, 3});
  for (TQELMapObjectMem& o : west.objects) {
    if (o.Tag == okGroup && o.Members) {
      for (TQELMapObjectMem& m : *o.Members)
        ShiftDetail(m, -50000, -40000);
    } else {
      ShiftDetail(o, -50000, -40000);
    }
  }
  // The text form carries the boxes: read back, the shifted records get theirs.
  west.objects = readBytes(MapFileBytes(west)).objects;
  const MapFileContent maps[] = {MakeSampleTown({3000, 5}), EveryKindMap(), std::move(west),
                                 MakeSampleTown({40, 6})};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString text = dir.filePath(QStringLiteral("map.txt"));
  TKorvane map;
  map.resize(320, 240);
  for (const MapFileContent& content : maps)
    for (const bool fromText : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "map " << (&content - maps) << (fromText ? " as text" : ""));
      if (fromText) {
        ExportTextFile(text, content.header, content.streets, content.objects, TextExportOptions{});
        map.ImportFromText(text);
      } else {
        loadBytes(map, MapFileBytes(content));
      }
      ASSERT_EQ(map.Objects().Count(), content.objects.Count());
      MapExtent expected;
      for (const TQELMapObjectMem& o : map.Objects())
        expected.widen({o.X, o.Y}, {o.X2, o.Y2});
      EXPECT_EQ(map.MinX(), expected.MinX);
      EXPECT_EQ(map.MinY(), expected.MinY);
      EXPECT_EQ(map.MaxX(), expected.MaxX);
      EXPECT_EQ(map.MaxY(), expected.MaxY);
      if (&content == &maps[2]) {
        EXPECT_LT(map.MinX(), -1000);
        EXPECT_EQ(map.MaxX(), 0);
      }
    }
}

}  // namespace
