// A map large enough to be read on several threads loads into the control as a read in
// file order gives it, and a malformed one is refused with the same error text while the
// map stays as it was.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "model/mapfile.h"
#include "platform/streams.h"
#include "support/map_builder.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;
using namespace korvane::testing;

namespace {

//! Over the size from which a load decodes on several threads by itself: labels, groups
//! holding labels and large bitmaps.
QByteArray largeMap()
{
  MapBuilder m;
  m.Street(1, "ЛЕНИНА");
  for (int i = 0; i < 16; ++i) {
    const auto x = Single(i * 30);
    m.Add(Bitmap(std::vector<Byte>(300000, Byte(i))));
    m.Add(Text(x, 0, 0, "Мост")).Add(Group({Box(x, 5, x + 4, 9), Text(x, 6, 0, "Сквер", 14)}));
    m.Add(Polygon({{x, 10}, {x + 8, 10}, {x + 4, 16}}).Adres(1, "12А").Extra(Byte(i)));
  }
  return m.Bytes();
}

void loadBytes(TKorvane& map, const QByteArray& bytes)
{
  TMemoryStream in(bytes);
  map.LoadFromStream(in);
}

std::string errorOf(const QByteArray& bytes, int threads)
{
  MapReadOptions o;
  o.decodeThreads = threads;
  TMemoryStream in(bytes);
  try {
    (void)ReadMapFile(in, o);
  } catch (const Exception& e) {
    return e.what();
  }
  return {};
}

TEST(KorvaneParallelLoadTest, ALargeFileLoadsAsInFileOrder)
{
  const QByteArray bytes = largeMap();
  ASSERT_GT(bytes.size(), 4 << 20);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("large.map"));
  {
    TFileStream out(path, fmCreate);
    out.WriteBuffer(bytes.constData(), static_cast<Integer>(bytes.size()));
  }
  TKorvane map;
  map.resize(320, 240);
  map.SetFileName(path);
  map.Load();

  // The same file read in file order, measured on the map's canvas with its faces.
  MapReadOptions o;
  o.decodeThreads = 1;
  o.canvas = &map.GetCanvas();
  o.fonts = {map.Options().FontSystem(), map.Options().FontSystem1()};
  TMemoryStream in(bytes);
  const MapFileContent want = ReadMapFile(in, o);
  ExpectSameList(map.Objects(), want.objects, true, "object");
  ASSERT_GT(map.Objects().Count(), 16);
  // The groups' boxes hold their labels' measured extents.
  const TQELMapObjectMem& group = map.Objects()[2];
  ASSERT_EQ(group.Tag, okGroup);
  EXPECT_GT(group.Members->Items(1).X2, group.Members->Items(1).X);
}

TEST(KorvaneParallelLoadTest, AMalformedLargeFileLeavesTheMapAsItWas)
{
  const QByteArray good = largeMap();
  std::vector<QByteArray> bad{good.left(good.size() - 5), good.left(good.size() / 2 + 3)};
  QByteArray lying = good;
  lying[kMapHeaderSize + kStreetRecordSize + 27] = char(0x7F);  // the first count, made huge
  bad.push_back(lying);
  for (const QByteArray& bytes : bad) {
    TKorvane map, twin;
    for (TKorvane* m : {&map, &twin}) {
      m->resize(320, 240);
      loadBytes(*m, MapFileBytes(EveryKindMap()));
    }
    const std::string want = errorOf(bytes, 1);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(errorOf(bytes, 4), want);
    TMemoryStream in(bytes);
    try {
      map.LoadFromStream(in);
      ADD_FAILURE() << "loaded";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.what(), want);
    }
    ExpectSameMap(map, twin);
  }
}

}  // namespace
