// Tests of the OpenStreetMap import: object counts by kind on a small area, addresses found
// through the map's address search, street labels along their streets, multipolygon holes,
// lengths in metres, and bad files refused with nothing written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <random>

#include "interop/osmimport.h"
#include "interop/projection.h"
#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/streets.h"
#include "osm_fixture.h"
#include "support/cli_runner.h"

namespace korvane {
namespace {

using testing::SmallOsmArea;
using testing::WriteBytes;

//! Great-circle distance in metres on the mean Earth sphere.
double haversine(double lon1, double lat1, double lon2, double lat2)
{
  // Radius in metres, so the result is in metres; rad turns degrees into radians. Example:
  // Hauptstraße spans 0.01° of longitude at 52.52° N, which gives about 1112 m × cos 52.52° ≈ 677
  // m.
  constexpr double r = 6371008.8, rad = std::numbers::pi / 180;
  const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
  const double a = std::pow(std::sin(dlat / 2), 2) +
                   std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dlon / 2), 2);
  return 2 * r * std::asin(std::sqrt(a));
}

//! Even-odd point-in-polygon over the object's vertices, as the map fills polygons.
bool insideEvenOdd(const TQELMapObjectMem& o, double x, double y)
{
  // Starts as outside and flips at each edge crossed by a ray running from the point towards
  // larger x. With no vertices the loop never runs and the answer stays false.
  bool in = false;
  const Integer n = o.vertexCount();
  // j trails i by one and starts at the last vertex, so the closing edge is tested as well. For
  // two closed rings in one list, the edge from the first ring to the second and the closing edge
  // back are the same segment; a ray crossing it flips twice, so the join has no effect.
  for (Integer i = 0, j = n - 1; i < n; j = i++) {
    const TQELMapPixel a = o.vertex(i), b = o.vertex(j);
    // One strict and one non-strict comparison make a vertex lying exactly on the ray count for
    // one of its two edges when the outline passes through it. Horizontal edges fail the first
    // test, so the division never sees a zero height.
    if ((a.Y > y) != (b.Y > y) && x < (double(b.X) - a.X) * (y - a.Y) / (double(b.Y) - a.Y) + a.X)
      in = !in;
  }
  return in;
}

// Packs the data with the external bzip2 program. If the program can't be started the result is
// empty, which callers catch by asserting more than 100 bytes.
QByteArray bzip2(const QByteArray& data)
{
  QProcess p;
  p.start(QStringLiteral("bzip2"), {QStringLiteral("-c")});
  if (!p.waitForStarted())
    return {};
  p.write(data);
  // Signals end of input once the written data has gone out. Without it bzip2 would keep waiting
  // for more, and waitForFinished would run into its timeout.
  p.closeWriteChannel();
  p.waitForFinished();
  return p.readAllStandardOutput();
}

// GoogleTest builds a new fixture object for each test, so directory, report and progress list
// start fresh. Within one test they are shared by all calls of import().
class OsmImportTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can rely on area.osm
    // being there.
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(WriteBytes(path("area.osm"), SmallOsmArea()));
  }
  [[nodiscard]] QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // Runs the import with default options apart from the progress callback. Positions are appended
  // and not cleared, so a test that checks their order should import once.
  MapFileContent import(const QString& file)
  {
    OsmImportOptions options;
    options.progress = [this](int p) { positions_.push_back(p); };
    return ImportOsm(file, options, &report_);
  }

  //! The content loaded into a map control, as a user would open the saved file.
  void load(const MapFileContent& content, TKorvane& map)
  {
    // Going through a file on disk means that later queries are answered from what was saved, not
    // from the content in memory. The file name has to be set before Load.
    SaveMapFile(path("area.map"), content.header, content.streets, content.objects);
    map.SetFileName(path("area.map"));
    map.Load();
  }

  static Integer countKind(const TQelMapList& list, Byte tag)
  {
    return Integer(std::count_if(list.begin(), list.end(), [&](const TQELMapObjectMem& o) { return o.Tag == tag; }));
  }

  // Finds the first text object with exactly this text, or null. Labels hold transliterated names,
  // so ask for "Hauptstrasse", not "Hauptstraße". The pointer refers into the list, which must
  // outlive it unchanged.
  static const TQELMapObjectMem* label(const TQelMapList& list, const char* text)
  {
    for (const TQELMapObjectMem& o : list) {
      if (o.Tag != okText)
        continue;
      TQELMapText t;
      DetailGetText(o, t);
      if (t.Text == text)
        return &o;
    }
    return nullptr;
  }

  QTemporaryDir dir_;
  OsmImportReport report_;
  std::vector<int> positions_;
};

TEST_F(OsmImportTest, SmallAreaGivesEachKindAndCounts)
{
  const MapFileContent m = import(path("area.osm"));
  EXPECT_EQ(countKind(m.objects, okPolygon), 5);  // four buildings (one a multipolygon), a park
  EXPECT_EQ(countKind(m.objects, okLine), 4);     // three streets and a river
  EXPECT_EQ(countKind(m.objects, okText), 5);     // each named line, and the park
  EXPECT_EQ(countKind(m.objects, okZametka), 1);  // the bakery
  // The sum of the four kinds above, 5 + 4 + 5 + 1, so an object of some further kind would show
  // up here.
  EXPECT_EQ(m.objects.Count(), 15);
  EXPECT_EQ(m.header.Count, 15);
  EXPECT_EQ(report_.buildings, 4);
  // Ways 100 and 102; the corner building counts once although it has two addresses.
  EXPECT_EQ(report_.addressed, 2);
  EXPECT_EQ(report_.unknownSkipped, 2);  // frobnicate=yes and the fence
  EXPECT_EQ(report_.missingNodesSkipped, 0);
  EXPECT_EQ(report_.invalidAreasSkipped, 0);
  // Counted per occurrence, not per distinct name: two street names, three address streets (one on
  // way 100, two on way 102) and the bakery. "Bäckerei Müller" counts once despite its two
  // umlauts.
  EXPECT_EQ(report_.transliterated, 6);  // ß, ä, ü in street, address and shop names
  EXPECT_EQ(report_.streets, 3);
  // Fatal, because front() and back() on an empty vector are undefined. The order check below
  // allows repeated values.
  ASSERT_FALSE(positions_.empty());
  EXPECT_EQ(positions_.front(), 0);
  EXPECT_EQ(positions_.back(), 100);
  EXPECT_TRUE(std::is_sorted(positions_.begin(), positions_.end()));

  // The bakery's note shows picture 7 of "Default", its name transliterated.
  for (const TQELMapObjectMem& o : m.objects)
    if (o.Tag == okZametka) {
      TQELMapZametka z;
      DetailGetZametka(o, z);
      EXPECT_EQ(z.NameLib, "Default");
      EXPECT_EQ(z.NamePic, "7");
      EXPECT_EQ(z.Text, "Backerei Muller");
      EXPECT_EQ(o.Typ, 106);
    }
}

TEST_F(OsmImportTest, AddressesAreFoundAsOsmSpellsThem)
{
  TKorvane map;
  load(import(path("area.osm")), map);
  const Integer goethe5 = map.FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("Goethestraße")), "5");
  // Fatal, because the result is used as a list index next; a failed search gives -1.
  ASSERT_GE(goethe5, 0);
  EXPECT_EQ(map.Objects()[goethe5].Typ, 13);
  // The corner building answers to both of its addresses.
  const Integer corner = map.FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("Hauptstraße")), "1");
  ASSERT_GE(corner, 0);
  // Lower case and "ss" instead of ß must lead to the same street, and "2a" is the second address,
  // so this covers case folding and addr:housenumber2 together.
  EXPECT_EQ(map.FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("goethestrasse")), "2a"), corner);
  EXPECT_NE(corner, goethe5);
  EXPECT_EQ(map.FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("Goethestraße")), "7"), -1);
  // A named street without buildings is in the directory all the same.
  EXPECT_GE(map.Streets().FindStreetKod("Leere Gasse"), 0);
}

TEST_F(OsmImportTest, ProjectionIsInTheHeaderAndLengthsAreMetres)
{
  const MapFileContent m = import(path("area.osm"));
  const std::optional<LocalProjection> p = LocalProjection::fromHeader(m.header);
  ASSERT_TRUE(p);
  EXPECT_EQ(m.header.Mashtab, 1000);
  // The origin is the middle of the area's extent: longitude 13.400 to 13.410 gives 13.405,
  // latitude 52.5170 to 52.5246 gives 52.5208.
  EXPECT_NEAR(p->lon0(), 13.405, 1e-6);
  EXPECT_NEAR(p->lat0(), 52.5208, 1e-6);

  TKorvane map;
  load(m, map);
  struct Case {
    double lon0, lat0, lon1, lat1;
  };
  // One line runs east, one diagonally and one north, so a wrong scale on either axis shows up.
  for (const Case& c : {Case{testing::kHauptLon0, testing::kHauptLat, testing::kHauptLon1, testing::kHauptLat},
                        Case{testing::kGoetheLon0, testing::kGoetheLat0, testing::kGoetheLon1, testing::kGoetheLat1},
                        Case{13.4000, 52.5170, 13.4000, 52.5240}}) {
    const MapXY a = p->toMap({c.lon0, c.lat0}), b = p->toMap({c.lon1, c.lat1});
    const std::vector<TQelMapPoint> pts{{Single(a.x), Single(a.y)}, {Single(b.x), Single(b.y)}};
    const double metres = haversine(c.lon0, c.lat0, c.lon1, c.lat1);
    // The tolerance is one percent of the length, about 6.8 m for the 677 m of Hauptstraße.
    EXPECT_NEAR(map.GetMeasure(2, pts), metres, metres * 0.01) << c.lon1 << " " << c.lat1;
  }
  // North is up: the northern end of a meridian has the smaller y.
  EXPECT_LT(p->toMap({13.4, 52.53}).y, p->toMap({13.4, 52.51}).y);
  // Every vertex lies at positive coordinates.
  for (const TQELMapObjectMem& o : m.objects) {
    EXPECT_GT(o.X, 0);
    EXPECT_GT(o.Y, 0);
  }
}

TEST_F(OsmImportTest, StreetLabelIsTurnedAlongItsLongestSegment)
{
  const MapFileContent m = import(path("area.osm"));
  const LocalProjection p = *LocalProjection::fromHeader(m.header);
  const TQELMapObjectMem* goethe = label(m.objects, "Goethestrasse");
  const TQELMapObjectMem* haupt = label(m.objects, "Hauptstrasse");
  ASSERT_TRUE(goethe && haupt);
  const MapXY a = p.toMap({testing::kGoetheLon0, testing::kGoetheLat0});
  const MapXY b = p.toMap({testing::kGoetheLon1, testing::kGoetheLat1});
  // Map y grows downwards, hence the minus sign, and angles are in tenths of a degree, hence 1800.
  // The segment rises 0.002° over 0.003° × cos 52.52° ≈ 0.00183°, which is about 47.6°, or 476.
  const double expected = std::atan2(-(b.y - a.y), b.x - a.x) * 1800 / std::numbers::pi;
  TQELMapText t;
  DetailGetText(*goethe, t);
  EXPECT_GT(expected, 300);  // the street climbs to the north-east
  EXPECT_NEAR(t.Angle, expected, 1.0);
  // The label's box is centred on the middle of that segment.
  EXPECT_NEAR((double(goethe->X) + goethe->X2) / 2, (a.x + b.x) / 2, 1.0);
  EXPECT_NEAR((double(goethe->Y) + goethe->Y2) / 2, (a.y + b.y) / 2, 1.0);
  // The distance between the first two corners is the box's top edge; this rules out a box
  // collapsed to a point, which would still pass the centre checks.
  EXPECT_GT(std::hypot(double(goethe->X1) - goethe->X, double(goethe->Y1) - goethe->Y), 20.0);
  DetailGetText(*haupt, t);
  EXPECT_EQ(t.Angle, 0);
  EXPECT_EQ(haupt->Y, haupt->Y1);  // level: its top edge runs straight east
  // A named park has its name level across its middle.
  const TQELMapObjectMem* park = label(m.objects, "Stadtpark");
  ASSERT_TRUE(park);
  const MapXY centre = p.toMap({13.4065, 52.5243});
  EXPECT_NEAR((double(park->X) + park->X2) / 2, centre.x, 1.0);
  EXPECT_NEAR((double(park->Y) + park->Y2) / 2, centre.y, 1.0);
}

TEST_F(OsmImportTest, MultipolygonKeepsItsHole)
{
  const MapFileContent m = import(path("area.osm"));
  const LocalProjection p = *LocalProjection::fromHeader(m.header);
  const TQELMapObjectMem* ring = nullptr;
  // The simple buildings and the park are closed rings of five vertices, so more than six picks
  // out the multipolygon.
  for (const TQELMapObjectMem& o : m.objects)
    if (o.Tag == okPolygon && o.Count > 6)
      ring = &o;
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->Count, 10);  // two closed rings of five, joined at the first vertex
  // The inner ring spans 13.4053 to 13.4057 and 52.5182 to 52.5184, so this is its middle. The
  // second point lies between the inner and outer rings, the third east of the outer edge at
  // 13.4060.
  const MapXY hole = p.toMap({13.4055, 52.5183});
  const MapXY solid = p.toMap({13.4051, 52.5181});
  const MapXY outside = p.toMap({13.4065, 52.5183});
  EXPECT_FALSE(insideEvenOdd(*ring, hole.x, hole.y));
  EXPECT_TRUE(insideEvenOdd(*ring, solid.x, solid.y));
  EXPECT_FALSE(insideEvenOdd(*ring, outside.x, outside.y));
}

TEST_F(OsmImportTest, BoundingBoxKeepsWhatReachesIntoIt)
{
  OsmImportOptions options;
  // The order is west, south, east, north. Building 102 starts at 13.4030, east of the box, and
  // Hauptstraße at 52.5200 lies north of it.
  options.bbox = ParseOsmBoundingBox(QStringLiteral("13.4005,52.5185,13.4025,52.5195"));
  ASSERT_TRUE(options.bbox);
  const MapFileContent m = ImportOsm(path("area.osm"), options, &report_);
  // Buildings 100 and 101, and the river and Hauptstraße do not reach it.
  EXPECT_EQ(countKind(m.objects, okPolygon), 2);
  EXPECT_EQ(countKind(m.objects, okLine), 0);
  EXPECT_GT(report_.outsideSkipped, 0);
  // In turn: too few numbers, west beyond east, not numbers, no extent, and a longitude out of
  // range.
  for (const char* bad : {"1,2,3", "13.5,52,13.4,53", "a,b,c,d", "0,0,0,0", "-200,0,10,10"})
    EXPECT_FALSE(ParseOsmBoundingBox(QString::fromLatin1(bad))) << bad;
}

TEST_F(OsmImportTest, WaysReferringToMissingNodesAreSkipped)
{
  QByteArray xml = SmallOsmArea();
  // The replacement ends with its own closing tag, so the document stays well formed and the
  // importer meets only the missing references.
  xml.replace("</osm>", R"(  <way id="900" version="1">
    <nd ref="1"/><nd ref="998"/><nd ref="3"/><nd ref="1"/>
    <tag k="building" v="yes"/>
  </way>
  <way id="901" version="1">
    <nd ref="20"/><nd ref="999"/>
    <tag k="highway" v="service"/>
  </way>
  <relation id="902" version="1">
    <member type="way" ref="200" role="outer"/>
    <member type="way" ref="9999" role="inner"/>
    <tag k="type" v="multipolygon"/>
    <tag k="natural" v="water"/>
  </relation>
</osm>
)");
  ASSERT_TRUE(WriteBytes(path("missing.osm"), xml));
  const MapFileContent m = import(path("missing.osm"));
  // Ways 900 and 901, one each. Neither is built from its remaining nodes, so the polygon and line
  // counts below equal those of the plain area.
  EXPECT_EQ(report_.missingNodesSkipped, 2);
  EXPECT_EQ(report_.invalidAreasSkipped, 1);  // the lake whose inner way is not in the file
  EXPECT_EQ(countKind(m.objects, okPolygon), 5);
  EXPECT_EQ(countKind(m.objects, okLine), 4);
}

TEST_F(OsmImportTest, CompressedXmlReadsAsThePlainFile)
{
  const QByteArray packed = bzip2(SmallOsmArea());
  ASSERT_GT(packed.size(), 100) << "bzip2 is needed";
  ASSERT_TRUE(WriteBytes(path("area.osm.bz2"), packed));
  const MapFileContent plain = import(path("area.osm"));
  const MapFileContent compressed = import(path("area.osm.bz2"));
  EXPECT_EQ(compressed.objects.Count(), plain.objects.Count());
  EXPECT_EQ(compressed.streets, plain.streets);
  EXPECT_EQ(compressed.header.Sig, plain.header.Sig);
}

TEST_F(OsmImportTest, BadFilesAreRefusedNamingTheFile)
{
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  QByteArray random(4096, '\0');
  for (char& c : random)
    c = char(rng());
  const QByteArray packed = bzip2(SmallOsmArea());
  ASSERT_GT(packed.size(), 100) << "bzip2 is needed";
  const QByteArray xml = SmallOsmArea();
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const std::vector<Case> cases{
      {"empty.osm", {}},
      {"random.osm.pbf", random},
      {"cut.osm.bz2", packed.left(packed.size() / 2)},
      {"cut.osm", xml.left(xml.size() / 2)},
      {"page.osm", "<html><body>not a map</body></html>"},
      {"words.osm", "this is not XML at all"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteBytes(path(c.name), c.bytes));
    // A try block instead of EXPECT_THROW, because the message is examined as well. An exception
    // of another type leaves the test body and fails the test.
    try {
      (void)import(path(c.name));
      ADD_FAILURE() << c.name << " was imported";
    } catch (const EOsmImportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW((void)import(path("absent.osm")), EOsmImportError);
}

TEST_F(OsmImportTest, ToolWritesNothingForABadFileAndFindsWhatItImported)
{
  using fixtures::RunKorvane;
  // The first 900 bytes end within the node list, so the document is never closed.
  ASSERT_TRUE(WriteBytes(path("cut.osm"), SmallOsmArea().left(900)));
  fixtures::CliResult r = RunKorvane({QStringLiteral("import-osm"), path("cut.osm"), path("cut.map")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(path("cut.osm"))) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path("cut.map")));

  r = RunKorvane({QStringLiteral("import-osm"), path("area.osm"), path("area.map")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("names transliterated: 6"))) << r.out.toStdString();
  // Progress goes to the error stream and the summary to standard output, so the two are checked
  // separately.
  EXPECT_TRUE(r.err.contains(QStringLiteral("100 %")));
  // The tool's argument goes through the same transliteration as the import did.
  r = RunKorvane({QStringLiteral("find"), path("area.map"), QStringLiteral("--street"),
                  QStringLiteral("Goethestraße"), QStringLiteral("--house"), QStringLiteral("5")});
  EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();

  r = RunKorvane({QStringLiteral("import-osm"), path("area.osm"), path("x.map"), QStringLiteral("--bbox"),
                  QStringLiteral("1,2")});
  // Status 2 stands for a bad argument, as opposed to 1 for the unreadable input above.
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(QFileInfo::exists(path("x.map")));
}

}  // namespace
}  // namespace korvane
