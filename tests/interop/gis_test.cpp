// Tests of the GIS interchange: map -> GeoPackage -> map keeps every attribute the layers
// carry, in longitude/latitude and in map units; ogrinfo sees the layers; GeoJSON and
// shapefiles go both ways; oversized, non-finite and unreadable input is refused or skipped.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include "interop/gis.h"
#include "interop/mapbuilder.h"
#include "interop/osmimport.h"
#include "interop/projection.h"
#include "model/mapfile.h"
#include "osm_fixture.h"
#include "support/cli_runner.h"
#include "support/map_fixtures.h"

namespace korvane {
namespace {

//! The objects a layer carries: group members in their place, bitmaps left out.
std::vector<TQELMapObjectMem> carried(const TQelMapList& list)
{
  std::vector<TQELMapObjectMem> out;
  // The lambda is held in a std::function so that it can call itself by name; an auto lambda could
  // not refer to itself in its own initialiser.
  std::function<void(const TQelMapList&)> walk = [&](const TQelMapList& l) {
    for (const TQELMapObjectMem& o : l) {
      // A group adds no object of its own: its members are collected instead, to any depth. A
      // group without a member list adds nothing.
      if (o.Tag == okGroup) {
        if (o.Members)
          walk(*o.Members);
      } else if (o.Tag != okBitmap) {
        out.push_back(o);
      }
    }
  };
  walk(list);
  // Layers are written kind by kind; compare in Kode order.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Kode < b.Kode; });
  return out;
}

// Street codes have meaning only within their own map, so addresses are compared by name. A code
// missing from the list gives an empty string, and two missing codes therefore compare equal.
AnsiString streetName(const std::vector<MapStreet>& streets, SmallInt code)
{
  for (const MapStreet& s : streets)
    if (s.Code == code)
      return s.Name;
  return {};
}

//! Every attribute the layers carry is equal: identity, kind, category, plane, lock, pen,
//! brush, vertices, addresses (by street name), label and note fields.
void expectSameAttributes(const MapFileContent& a, const MapFileContent& b)
{
  const std::vector<TQELMapObjectMem> x = carried(a.objects), y = carried(b.objects);
  // The loop below indexes y by the size of x, so unequal sizes must stop here. A fatal assertion
  // leaves this helper only; the calling test goes on.
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const TQELMapObjectMem &p = x[i], &q = y[i];
    SCOPED_TRACE("object " + std::to_string(p.Kode));
    EXPECT_EQ(p.Kode, q.Kode);
    EXPECT_EQ(p.Tag, q.Tag);
    EXPECT_EQ(p.Typ, q.Typ);
    EXPECT_EQ(p.Ploskost, q.Ploskost);
    EXPECT_EQ(p.Lock, q.Lock);
    EXPECT_EQ(p.Pen, q.Pen);
    EXPECT_EQ(p.Brush, q.Brush);
    // The kind of p decides what is compared: labels and notes through their decoded details, the
    // other kinds vertex by vertex.
    if (p.Tag == okText) {
      TQELMapText s, t;
      DetailGetText(p, s);
      DetailGetText(q, t);
      EXPECT_EQ(s, t);
    } else if (p.Tag == okZametka) {
      TQELMapZametka s, t;
      DetailGetZametka(p, s);
      DetailGetZametka(q, t);
      EXPECT_EQ(s, t);
    } else {
      // Checked fatally because the loop reads vertices of q up to the count of p.
      ASSERT_EQ(p.vertexCount(), q.vertexCount());
      for (Integer v = 0; v < p.vertexCount(); ++v)
        EXPECT_EQ(p.vertex(v), q.vertex(v)) << "vertex " << v;
    }
    // Must be fatal: below, AdresData of both objects is dereferenced after testing the flag of p
    // alone.
    ASSERT_EQ(p.Adres, q.Adres);
    if (p.Adres) {
      EXPECT_EQ(streetName(a.streets, p.AdresData->Ulica), streetName(b.streets, q.AdresData->Ulica));
      EXPECT_EQ(p.AdresData->Dom, q.AdresData->Dom);
      EXPECT_EQ(streetName(a.streets, p.AdresData->Ulica1), streetName(b.streets, q.AdresData->Ulica1));
      EXPECT_EQ(p.AdresData->Dom1, q.AdresData->Dom1);
    }
  }
  EXPECT_EQ(a.streets, b.streets);
}

// Gives each test a temporary directory of its own, removed with the fixture, so that fixed file
// names such as area.gpkg do not collide between tests.
class GisTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
  // directory.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  [[nodiscard]] QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  MapFileContent osmArea()
  {
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(testing::WriteBytes(path("area.osm"), testing::SmallOsmArea()));
    return ImportOsm(path("area.osm"), {});
  }

  // Empty when the tool is not found on the PATH.
  static QString ogrinfo() { return QStandardPaths::findExecutable(QStringLiteral("ogrinfo")); }

  QTemporaryDir dir_;
};

TEST_F(GisTest, GeoPackageRoundTripKeepsEveryAttributeInLonLat)
{
  const MapFileContent original = osmArea();
  for (const char* name : {"area.gpkg", "area.geojson"}) {
    SCOPED_TRACE(name);
    GisReport out;
    ExportGis(path(name), original.header, original.streets, original.objects, {}, &out);
    EXPECT_EQ(out.polygons, 5);
    EXPECT_EQ(out.lines, 4);
    EXPECT_EQ(out.labels, 5);
    EXPECT_EQ(out.notes, 1);
    EXPECT_EQ(out.streets, 3);
    const MapFileContent back = ImportGis(path(name));
    expectSameAttributes(original, back);
    EXPECT_EQ(back.header.Sig, original.header.Sig);
    EXPECT_EQ(back.header.SysCoord, original.header.SysCoord);
    EXPECT_EQ(back.header.Mashtab, original.header.Mashtab);
  }
  // The GeoPackage also keeps the map's name.
  EXPECT_EQ(ImportGis(path("area.gpkg")).header.Name, original.header.Name);
}

TEST_F(GisTest, OgrinfoSeesTheLayersInLonLat)
{
  const MapFileContent original = osmArea();
  ExportGis(path("area.gpkg"), original.header, original.streets, original.objects);
  // The skip comes after the export, so a machine without the tool still checks that exporting
  // does not throw.
  if (ogrinfo().isEmpty())
    GTEST_SKIP() << "ogrinfo is not installed";
  QProcess p;
  p.start(ogrinfo(), {QStringLiteral("-al"), QStringLiteral("-so"), path("area.gpkg")});
  // Also false when the process could not be started; the limit is 60 seconds.
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  ASSERT_EQ(p.exitCode(), 0) << text.toStdString();
  struct Layer {
    const char* name;
    int count;
  };
  for (const Layer& l : {Layer{"polygons", 5}, Layer{"lines", 4}, Layer{"labels", 5}, Layer{"notes", 1},
                         Layer{"streets", 3}}) {
    // The newline ends the match at the full layer name, so a longer name with the same beginning
    // is not taken for it.
    const qsizetype at = text.indexOf(QStringLiteral("Layer name: %1\n").arg(QLatin1String(l.name)));
    ASSERT_GE(at, 0) << l.name << "\n" << text.toStdString();
    // Searching from the layer's own heading finds the count that belongs to this layer and not
    // that of an earlier one.
    const qsizetype count = text.indexOf(QStringLiteral("Feature Count: "), at);
    // The slice is cut at the line end and compared whole, so a count of 50 does not pass for 5.
    EXPECT_EQ(text.mid(count, 40).section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Feature Count: %1").arg(l.count)) << l.name;
  }
  EXPECT_FALSE(text.contains(QStringLiteral("Layer name: points")));  // the area has no point marks
  EXPECT_TRUE(text.contains(QStringLiteral("WGS 84")));
  // This looks at the first extent in the output. Its first number is the smallest x, here a
  // longitude in degrees, so 13.40 to 13.49 pass while map units would not start this way.
  const qsizetype extent = text.indexOf(QStringLiteral("Extent: ("));
  ASSERT_GE(extent, 0);
  EXPECT_TRUE(text.mid(extent, 30).startsWith(QStringLiteral("Extent: (13.4"))) << text.mid(extent, 60).toStdString();
}

TEST_F(GisTest, EveryKindRoundTripsInMapUnitsThroughEachFormat)
{
  const MapFileContent original = fixtures::EveryKindMap();
  for (const char* name : {"every.gpkg", "every.geojson"}) {
    SCOPED_TRACE(name);
    GisReport out;
    ExportGis(path(name), original.header, original.streets, original.objects, {}, &out);
    EXPECT_EQ(out.bitmapsSkipped, 1);
    EXPECT_EQ(out.groupMembers, 3);  // the polygon, label and note inside the groups
    const MapFileContent back = ImportGis(path(name));
    expectSameAttributes(original, back);
    // The header gives no projection, which shows that the map came back in plain map units and
    // was not given a place on the globe.
    EXPECT_FALSE(LocalProjection::fromHeader(back.header));
  }
  // A shapefile is one file per kind; its rings may be turned, so only counts are kept.
  ExportGis(path("every.shp"), original.header, original.streets, original.objects);
  // The given name serves as a stem: every.shp becomes every_polygons.shp, every_streets.dbf and
  // so on, and no file of the given name itself appears.
  EXPECT_TRUE(QFileInfo::exists(path("every_polygons.shp")));
  EXPECT_TRUE(QFileInfo::exists(path("every_streets.dbf")));
  EXPECT_FALSE(QFileInfo::exists(path("every.shp")));
  const MapFileContent back = ImportGis(path("every.shp"));
  EXPECT_EQ(carried(back.objects).size(), carried(original.objects).size());
  EXPECT_EQ(back.streets, original.streets);
  // No temporary export entry may be left behind. The Hidden filter is needed because names
  // starting with a dot are otherwise not listed.
  EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral(".korvane-export-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

//! A GeoJSON FeatureCollection of the given features (their JSON texts).
QByteArray collection(const std::vector<std::string>& features)
{
  // The feature texts are joined unchecked, so a test can put in malformed numbers such as NaN.
  std::string s = R"({"type":"FeatureCollection","features":[)";
  for (std::size_t i = 0; i < features.size(); ++i)
    s += (i ? "," : "") + features[i];
  s += "]}";
  return QByteArray::fromStdString(s);
}

// The ring has three corners and returns to its start: for (5, 5) it runs 5,5 then 15,5 then 15,15
// then 5,5. Category 13 lets a test recognise the object after import.
std::string square(double x, double y)
{
  return R"({"type":"Feature","properties":{"category":13},"geometry":{"type":"Polygon","coordinates":[[[)" +
         std::to_string(x) + "," + std::to_string(y) + "],[" + std::to_string(x + 10) + "," + std::to_string(y) +
         "],[" + std::to_string(x + 10) + "," + std::to_string(y + 10) + "],[" + std::to_string(x) + "," +
         std::to_string(y) + "]]]}}";
}

TEST_F(GisTest, GeoJsonRingOfAMillionVerticesIsRefused)
{
  // One ring of a million vertices, above kMaxImportVertices, beside an ordinary square.
  constexpr int n = 1'000'000;
  // Keeps the test meaningful if the bound is ever raised: a ring below it would no longer have to
  // be refused.
  static_assert(n > int(kMaxImportVertices));
  // Vertices on a 1000 x 1000 grid, written by hand: formatting a million numbers one by one
  // would take longer than the import.
  std::string ring = R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[)";
  // Twelve bytes is the length of one vertex with its comma, as in ",[1234,1001]"; it also fits
  // the 16-byte buffer. The 256 covers the text around the ring.
  ring.reserve(std::size_t(n) * 12 + 256);
  char buf[16];
  // Runs one step past n: the last i gives k = 0 again, which repeats the first vertex and closes
  // the ring.
  for (int i = 0; i <= n; ++i) {
    const int k = i % n;
    // For example k = 1234 gives x = 234 and y = 1, written as 1234 and 1001. Below a million both
    // stay under 1000, so three digits suffice and no vertex repeats.
    const int x = k % 1000, y = k / 1000;
    char* p = buf;
    *p++ = i ? ',' : '[';
    if (i)
      *p++ = '[';
    for (int c = 0; c < 2; ++c) {  // 1000 + x and 1000 + y: four digits, no leading zero
      const int v = c == 0 ? x : y;
      *p++ = '1', *p++ = char('0' + v / 100), *p++ = char('0' + v / 10 % 10), *p++ = char('0' + v % 10);
      *p++ = c == 0 ? ',' : ']';
    }
    ring.append(buf, std::size_t(p - buf));
  }
  // Closes the ring, the coordinates array, the geometry and the feature, in that order.
  ring += "]]}}";
  ASSERT_TRUE(testing::WriteBytes(path("huge.geojson"), collection({ring, square(0, 0)})));
  // GDAL's parser would hold the whole feature; the bound refuses it first.
  try {
    (void)ImportGis(path("huge.geojson"));
    // Reached when the import returns normally, which is the failure here.
    ADD_FAILURE() << "imported";
  } catch (const EGisError& e) {
    EXPECT_NE(std::string(e.what()).find("huge.geojson"), std::string::npos) << e.what();
  }
  // The same file through the command-line tool: the refusal must become exit status 1 and leave
  // no map file.
  const fixtures::CliResult r =
      fixtures::RunKorvane({QStringLiteral("import"), path("huge.geojson"), path("huge.map")});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(QFileInfo::exists(path("huge.map")));
}

TEST_F(GisTest, PolygonBeyondTheVertexBoundIsSkipped)
{
  // The map holds it; an import of it is skipped, and the other objects come through.
  MapBuilder builder;
  std::vector<TQELMapPixel> ring;
  // The <= makes the ring exactly one vertex longer than the bound, the smallest size that must be
  // skipped. Vertex 2345 lies at (345, 2).
  for (std::size_t i = 0; i <= kMaxImportVertices; ++i)
    ring.push_back({Single(i % 1000), Single(i / 1000)});
  builder.addVertexObject(okPolygon, 0, 0, {}, {}, ring);
  // The first three vertices of the same ring make the small polygon; its category 13, against 0
  // for the large one, tells below which of them survived.
  builder.addVertexObject(okPolygon, 13, 0, {}, {}, std::span(ring).first(3));
  const MapFileContent m = builder.finish({});
  ExportGis(path("big.gpkg"), m.header, m.streets, m.objects);
  GisReport report;
  const MapFileContent back = ImportGis(path("big.gpkg"), {}, &report);
  EXPECT_EQ(report.tooLargeSkipped, 1);
  ASSERT_EQ(back.objects.Count(), 1);
  EXPECT_EQ(back.objects[0].Typ, 13);
}



TEST_F(GisTest, NonFiniteCoordinatesAreSkippedOrRefused)
{
  // NaN is not a JSON number, and 1e400 is beyond the range of a double, so whether the file can
  // be read at all depends on the parser.
  const std::string nan =
      R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[NaN,1]]}})";
  const std::string inf =
      R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[1e400,1]}})";
  ASSERT_TRUE(testing::WriteBytes(path("nan.geojson"), collection({nan, inf, square(5, 5)})));
  // Both outcomes pass: either the file is read without the bad features, or it is refused with an
  // error naming it. A non-finite vertex in the map does not.
  try {
    GisReport report;
    const MapFileContent m = ImportGis(path("nan.geojson"), {}, &report);
    // Read: the two bad features are skipped, the square stays.
    EXPECT_EQ(m.objects.Count(), 1);
    for (const TQELMapObjectMem& o : m.objects)
      for (Integer v = 0; v < o.vertexCount(); ++v)
        EXPECT_TRUE(std::isfinite(o.vertex(v).X) && std::isfinite(o.vertex(v).Y));
  } catch (const EGisError& e) {
    EXPECT_NE(std::string(e.what()).find("nan.geojson"), std::string::npos) << e.what();
  }
}

TEST_F(GisTest, UnreadableFilesRaiseAndNothingIsWritten)
{
  ASSERT_TRUE(testing::WriteBytes(path("empty.gpkg"), {}));
  ASSERT_TRUE(testing::WriteBytes(path("words.geojson"), "not json"));
  // An empty file, text that is not JSON, and two absent files must all raise the same exception
  // type, so callers need one handler.
  for (const char* name : {"empty.gpkg", "words.geojson", "absent.gpkg", "absent.shp"})
    EXPECT_THROW((void)ImportGis(path(name)), EGisError) << name;
  EXPECT_THROW(ExportGis(path("map.xyz"), {}, {}, {}), EGisError);

  using fixtures::RunKorvane;
  const fixtures::CliResult r =
      RunKorvane({QStringLiteral("import"), path("words.geojson"), path("words.map")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("words.geojson"))) << r.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(path("words.map")));
}

TEST_F(GisTest, ToolExportsAndImportsBack)
{
  using fixtures::RunKorvane;
  const MapFileContent original = osmArea();
  SaveMapFile(path("area.map"), original.header, original.streets, original.objects);
  fixtures::CliResult r = RunKorvane({QStringLiteral("export"), path("area.map"), path("area.gpkg")});
  // Fatal, because the next run reads the file this one writes.
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  r = RunKorvane({QStringLiteral("import"), path("area.gpkg"), path("back.map")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // The attributes have now passed through the map file format twice and the GeoPackage once, in
  // separate runs of the tool, so nothing can survive merely by staying in memory.
  expectSameAttributes(original, LoadMapFile(path("back.map"), {}));
}

}  // namespace
}  // namespace korvane
