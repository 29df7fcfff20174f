// GIS interchange: map layers written and read through GDAL/OGR.
#include "interop/gis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "interop/mapbuilder.h"
#include "interop/projection.h"

namespace korvane {

namespace {

// ---- formats and schema ---------------------------------------------------------------------

enum class Format { GeoPackage, GeoJson, Shapefile };

// Decides by the suffix after the last dot, in any letter case: "town.map.SHP" is a Shapefile,
// "town.gpkg.bak" is nothing known. The file itself is not opened, so the same test serves for
// targets that do not exist yet.
std::optional<Format> formatOf(const QString& path)
{
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("gpkg"))
    return Format::GeoPackage;
  if (ext == QLatin1String("geojson") || ext == QLatin1String("json"))
    return Format::GeoJson;
  if (ext == QLatin1String("shp"))
    return Format::Shapefile;
  return std::nullopt;
}

// The strings are GDAL's own driver names, looked up as they stand in ExportGis; a different
// spelling finds no driver.
const char* driverName(Format f)
{
  switch (f) {
    case Format::GeoPackage: return "GPKG";
    case Format::GeoJson: return "GeoJSON";
    case Format::Shapefile: return "ESRI Shapefile";
  }
  return "";
}

// The order is shared with kKindNames and with the exporter's layers_, both indexed by the value
// of a Kind. A new kind needs a name at the same place, and both array sizes raised.
enum class Kind { Polygons, Lines, Points, Labels, Notes, Streets };
constexpr std::array<const char*, 6> kKindNames{"polygons", "lines", "points", "labels", "notes", "streets"};

// Reads back the layer names the exporter gives: the bare kind, or a stem, an underscore and the
// kind. "streets" and "town_streets" both give Streets; "mystreets" gives nothing, because the
// character before the match is "y" and not "_".
std::optional<Kind> kindNamed(std::string_view name)
{
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    const std::string_view k = kKindNames[i];
    if (name == k || (name.size() > k.size() && name.ends_with(k) && name[name.size() - k.size() - 1] == '_'))
      return Kind(i);
  }
  return std::nullopt;
}

OGRwkbGeometryType geometryOf(Kind k)
{
  switch (k) {
    case Kind::Polygons: return wkbPolygon;
    case Kind::Lines: return wkbLineString;
    case Kind::Points: return wkbMultiPoint;
    // Labels and notes share the point geometry, so the geometry type alone cannot tell them apart
    // on import; the layer name or the "layer" field does.
    case Kind::Labels:
    case Kind::Notes: return wkbPoint;
    // A street is only a code and a name. Its layer has no geometry, which in a shapefile export
    // leaves a .dbf without a .shp.
    case Kind::Streets: return wkbNone;
  }
  return wkbUnknown;
}

struct Field {
  const char* name;
  OGRFieldType type;
};
// The names keep within ten characters, the most a DBF column name holds: "brushcolor" has exactly
// ten, "brush_color" would have eleven. The importer asks for the same names as plain strings, so
// a renamed field must be renamed there too.
constexpr auto kObjectFields = std::to_array<Field>({
    {"code", OFTInteger},      {"kind", OFTInteger},       {"category", OFTInteger},
    {"plane", OFTInteger},     {"lock", OFTInteger},       {"pen_color", OFTInteger},
    {"pen_style", OFTInteger}, {"pen_width", OFTInteger},  {"pen_flags", OFTInteger},
    {"brushcolor", OFTInteger}, {"brushstyle", OFTInteger}, {"street", OFTString},
    {"house", OFTString},      {"street2", OFTString},     {"house2", OFTString},
    {"text", OFTString},       {"angle", OFTInteger},      {"size", OFTInteger},
    {"font", OFTInteger},      {"library", OFTString},     {"icon", OFTString},
});
constexpr auto kStreetFields = std::to_array<Field>({{"code", OFTInteger}, {"name", OFTString}});

// Marks a description as written by the exporter. What follows it is either kMapUnits or the text
// of the projection, and decideUnits takes it apart in the same way.
constexpr char kDescriptionPrefix[] = "Korvane ";
constexpr char kMapUnits[] = "map units";

// ---- GDAL handles -----------------------------------------------------------------------

void registerGdal()
{
  // The once_flag lets exports and imports on several threads start together: one registers the
  // drivers, the others wait until that is done.
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

// A dataset is given back with GDALClose, which also writes out what the driver still holds in
// memory.
struct DatasetCloser {
  void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Features come from GDAL's allocator, so they go back through DestroyFeature and not through
// delete.
struct FeatureDeleter {
  void operator()(OGRFeature* f) const { OGRFeature::DestroyFeature(f); }
};
using Feature = std::unique_ptr<OGRFeature, FeatureDeleter>;

//! GDAL's messages go to the exception, not to stderr.
class QuietGdal {
 public:
  // The reset clears a message left by earlier GDAL work, which last() would otherwise report as
  // the reason of a new failure.
  QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); CPLErrorReset(); }
  ~QuietGdal() { CPLPopErrorHandler(); }
  QuietGdal(const QuietGdal&) = delete;
  QuietGdal& operator=(const QuietGdal&) = delete;
  // Returns a copy, since GDAL reuses its message buffer on the next error. It has to be called
  // before another GDAL call can replace the message.
  static std::string last()
  {
    const char* m = CPLGetLastErrorMsg();
    return m && *m ? std::string(m) : std::string("GDAL reported no reason");
  }
};

//! A GDAL configuration option set for this thread while the scope lasts.
class ConfigScope {
 public:
  // Keeps the key as a pointer, so it must outlive the scope, as a string literal does. The old
  // value is copied instead, because setting the option may free the string GDAL returned.
  ConfigScope(const char* key, const char* value) : key_(key)
  {
    if (const char* old = CPLGetThreadLocalConfigOption(key, nullptr))
      old_ = old;
    CPLSetThreadLocalConfigOption(key, value);
  }
  // A null value removes the option again, which is how a key that was not set before the scope
  // ends up unset.
  ~ConfigScope() { CPLSetThreadLocalConfigOption(key_, old_ ? old_->c_str() : nullptr); }
  ConfigScope(const ConfigScope&) = delete;
  ConfigScope& operator=(const ConfigScope&) = delete;

 private:
  const char* key_;
  std::optional<std::string> old_;
};

//! Megabytes GDAL's GeoJSON parser may spend on one feature: room for kMaxImportVertices
//! vertices, so the bound is what refuses a larger feature before it fills memory.
constexpr char kGeoJsonFeatureMegabytes[] = "64";

std::string utf8(const AnsiString& s) { return AnsiToUtf8(s); }

// ---- export ---------------------------------------------------------------------------------

class Exporter {
 public:
  // Keeps references to the header, the objects, the progress callback and the report, so the
  // arguments must outlive the exporter. When the header yields no projection, projection_ stays
  // empty and coordinates go out as map units.
  Exporter(const TQelMapHeader& header, std::span<const MapStreet> streets, const TQelMapList& objects,
           const GisProgress& progress, GisReport& report)
      : header_(header), streets_(streets), objects_(objects), progress_(progress), report_(report),
        projection_(LocalProjection::fromHeader(header))
  {
    // emplace leaves an existing entry alone: when two streets have the same code, addresses get
    // the name of the first.
    for (const MapStreet& s : streets)
      names_.emplace(s.Code, s.Name);
    if (projection_) {
      wgs84_.importFromEPSG(4326);
      // EPSG:4326 officially puts latitude first. This setting makes it longitude, latitude, the
      // order in which point() fills its results; without it the axes would be swapped.
      wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }
  }

  //! Writes everything into the dataset; layerName gives each kind's layer name.
  void write(GDALDataset& ds, Format format, const QString& stem)
  {
    format_ = format;
    // Tells a later import how the coordinates are to be read: "Korvane map units", or "Korvane "
    // followed by the projection's text.
    const std::string description =
        kDescriptionPrefix + (projection_ ? projection_->text() : std::string(kMapUnits));
    if (format == Format::GeoPackage) {
      ds.SetMetadataItem("KORVANE_NAME", utf8(header_.Name).c_str());
      ds.SetMetadataItem("KORVANE_CREATEDBY", utf8(header_.CreatedBy).c_str());
      ds.SetMetadataItem("KORVANE_MASHTAB", std::to_string(header_.Mashtab).c_str());
      ds.SetMetadataItem("KORVANE_PROJECTION", description.c_str());
    }
    // Counts objects, groups, group members and streets, as done_ does, so the percentage ends at
    // 100. The minimum of 1 keeps an empty map from dividing by zero.
    total_ = std::max<long long>(1, countAll(objects_) + Integer(streets_.size()));
    // GeoJSON gets one layer for every kind, with a "layer" field on each feature to tell them
    // apart; the loop then ends after its first pass.
    const bool single = format == Format::GeoJson;
    for (std::size_t k = 0; k < kKindNames.size(); ++k) {
      if (single && k > 0)
        break;
      const Kind kind = Kind(k);
      // Kinds without objects get no layer, and their entry in layers_ stays null. That is sound
      // because hasAny and writeList choose the kind through the same kindOf, so nothing is ever
      // written to a null entry.
      if (!single && !hasAny(kind))
        continue;
      // For a target named town, GeoJSON has the layer "town", a shapefile export "town_polygons"
      // and its fellows, a GeoPackage plain "polygons". kindNamed understands the last two forms.
      const std::string name = single ? stem.toStdString()
                               : format == Format::Shapefile ? stem.toStdString() + "_" + kKindNames[k]
                                                             : std::string(kKindNames[k]);
      char** options = nullptr;
      if (format != Format::Shapefile)
        options = CSLSetNameValue(options, "DESCRIPTION", description.c_str());
      else
        options = CSLSetNameValue(options, "ENCODING", "UTF-8");
      // The reference system is given only with a projection, and a separate street layer has none
      // because it has no geometry.
      OGRLayer* layer = ds.CreateLayer(name.c_str(),
                                       projection_ && (single || kind != Kind::Streets) ? &wgs84_ : nullptr,
                                       single ? wkbUnknown : geometryOf(kind), options);
      // CreateLayer does not take over the option list, so it is freed here, before the check that
      // may throw.
      CSLDestroy(options);
      if (!layer)
        throw EGisError("Cannot create layer " + name + ": " + QuietGdal::last());
      if (single) {
        addFields(*layer, kObjectFields);
        // Leaves out the first street field, "code", which kObjectFields has already added to this
        // layer.
        addFields(*layer, std::span(kStreetFields).subspan(1));
        addFields(*layer, std::to_array<Field>({{"layer", OFTString}}));
      } else if (kind == Kind::Streets) {
        addFields(*layer, kStreetFields);
      } else {
        addFields(*layer, kObjectFields);
      }
      layers_[k] = layer;
      // Each kind now leads to the one layer, so writeObject and the street loop need no case of
      // their own for GeoJSON.
      if (single)
        layers_.fill(layer);
    }
    // Drivers without transactions refuse here, and the writing goes on without one. Where it
    // succeeds, the features are committed together at the end, which is much faster in a
    // GeoPackage than a commit for each.
    const bool transaction = ds.StartTransaction() == OGRERR_NONE;
    writeList(objects_, false);
    for (const MapStreet& s : streets_) {
      OGRLayer* layer = layers_[std::size_t(Kind::Streets)];
      // The feature is built on the layer's own definition, so the fields must have been added to
      // the layer before this point.
      Feature f(OGRFeature::CreateFeature(layer->GetLayerDefn()));
      f->SetField("code", Integer(s.Code));
      f->SetField("name", utf8(s.Name).c_str());
      commit(*layer, *f, Kind::Streets);
      ++report_.streets;
    }
    if (transaction && ds.CommitTransaction() != OGRERR_NONE)
      throw EGisError("Cannot write the layers: " + QuietGdal::last());
  }

 private:
  // A group counts as one and its members are added to it: a line beside a group of three gives 5.
  static long long countAll(const TQelMapList& list)
  {
    long long n = 0;
    for (const TQELMapObjectMem& o : list)
      n += 1 + (o.Tag == okGroup && o.Members ? countAll(*o.Members) : 0);
    return n;
  }

  // Groups and bitmaps have no kind. writeList deals with groups before it asks, so for it an
  // empty answer means an object that is left out and counted in bitmapsSkipped.
  static std::optional<Kind> kindOf(Byte tag)
  {
    switch (tag) {
      case okPolygon:
      case okEllipse: return Kind::Polygons;
      case okLine:
      case okBezier: return Kind::Lines;
      case okPixel: return Kind::Points;
      case okText: return Kind::Labels;
      case okZametka: return Kind::Notes;
      default: return std::nullopt;
    }
  }

  bool hasAny(Kind kind) const
  {
    if (kind == Kind::Streets)
      return !streets_.empty();
    // Held in a std::function so that it can call itself for nested groups. A group never matches
    // by its own tag, only through its members, and an empty one gives false.
    std::function<bool(const TQelMapList&)> any = [&](const TQelMapList& list) {
      for (const TQELMapObjectMem& o : list) {
        if (o.Tag == okGroup ? o.Members && any(*o.Members) : kindOf(o.Tag) == kind)
          return true;
      }
      return false;
    };
    return any(objects_);
  }

  static void addFields(OGRLayer& layer, std::span<const Field> fields)
  {
    for (const Field& f : fields) {
      OGRFieldDefn defn(f.name, f.type);
      // The free text is the one string field without a width of its own; names, houses and icons
      // are declared with 80.
      if (f.type == OFTString && std::string_view(f.name) != "text")
        defn.SetWidth(80);
      if (layer.CreateField(&defn) != OGRERR_NONE)
        throw EGisError(std::string("Cannot create field ") + f.name + ": " + QuietGdal::last());
    }
  }

  // Longitude goes to x and latitude to y. Without a projection only the sign of y changes, as map
  // y grows downwards: (120, 45) is written as (120, -45), and convert turns it back.
  void point(double x, double y, double& gx, double& gy) const
  {
    if (projection_) {
      const LonLat p = projection_->toLonLat({x, y});
      gx = p.lon, gy = p.lat;
    } else {
      gx = x, gy = -y;  // north up in a GIS
    }
  }

  // The last step for objects and streets alike: tags the feature for GeoJSON, writes it and
  // counts it. Progress is reported at multiples of 1024 only; with a total of 4096, the first
  // report is 25.
  void commit(OGRLayer& layer, OGRFeature& f, Kind kind)
  {
    if (format_ == Format::GeoJson)
      f.SetField("layer", kKindNames[std::size_t(kind)]);
    if (layer.CreateFeature(&f) != OGRERR_NONE)
      throw EGisError("Cannot write a feature: " + QuietGdal::last());
    if (++done_ % 1024 == 0 && progress_)
      progress_(int(done_ * 100 / total_));
  }

  // Flattens groups: members are written as objects of their own and the group itself leaves no
  // feature. The members flag stays true at deeper levels, so an object inside nested groups is
  // counted once in groupMembers.
  void writeList(const TQelMapList& list, bool members)
  {
    for (const TQELMapObjectMem& o : list) {
      if (o.Tag == okGroup) {
        // Groups and skipped bitmaps advance done_ as well, because countAll has them in the
        // total.
        ++done_;
        if (o.Members)
          writeList(*o.Members, true);
        continue;
      }
      const std::optional<Kind> kind = kindOf(o.Tag);
      if (!kind) {
        ++report_.bitmapsSkipped;
        ++done_;
        continue;
      }
      report_.groupMembers += members ? 1 : 0;
      writeObject(o, *kind);
    }
  }

  void writeObject(const TQELMapObjectMem& o, Kind kind)
  {
    OGRLayer& layer = *layers_[std::size_t(kind)];
    Feature f(OGRFeature::CreateFeature(layer.GetLayerDefn()));
    f->SetField("code", o.Kode);
    // Keeps the exact tag, since an ellipse shares the polygon layer and a bezier the line layer,
    // both written by their stored vertices. makeObject uses this field to restore them.
    f->SetField("kind", Integer(o.Tag));
    f->SetField("category", o.Typ);
    f->SetField("plane", o.Ploskost);
    f->SetField("lock", o.Lock ? 1 : 0);
    f->SetField("pen_color", Integer(o.Pen.Color));
    f->SetField("pen_style", Integer(o.Pen.Style));
    f->SetField("pen_width", o.Pen.Width);
    f->SetField("pen_flags", o.Pen.Flags);
    f->SetField("brushcolor", Integer(o.Brush.Color));
    f->SetField("brushstyle", Integer(o.Brush.Style));
    if (o.Adres && o.AdresData) {
      // Addresses hold street codes, but the file gets the names. A code without a street gives an
      // empty text.
      const auto name = [&](SmallInt code) {
        const auto it = names_.find(code);
        return it == names_.end() ? std::string() : utf8(it->second);
      };
      f->SetField("street", name(o.AdresData->Ulica).c_str());
      f->SetField("house", utf8(o.AdresData->Dom).c_str());
      // A negative code means there is no second street; both fields then stay unset, which the
      // importer reads as empty texts.
      if (o.AdresData->Ulica1 >= 0) {
        f->SetField("street2", name(o.AdresData->Ulica1).c_str());
        f->SetField("house2", utf8(o.AdresData->Dom1).c_str());
      }
    }
    double gx = 0, gy = 0;
    switch (kind) {
      case Kind::Polygons: {
        auto ring = std::make_unique<OGRLinearRing>();
        const Integer n = o.vertexCount();
        // A square with 4 vertices gets 5 points, the last from vertex(4 % 4), the first again. An
        // object without vertices gets an empty ring, and the n > 0 test keeps the loop from
        // taking a remainder by zero.
        ring->setNumPoints(n > 0 ? n + 1 : 0, FALSE);  // sized once: addPoint grows one by one
        for (Integer i = 0; i <= n && n > 0; ++i) {
          const TQELMapPixel p = o.vertex(i % n);  // closed: the first vertex again
          point(p.X, p.Y, gx, gy);
          ring->setPoint(i, gx, gy);
        }
        OGRPolygon polygon;
        // The polygon takes over the ring, hence the release. SetGeometry then copies the polygon,
        // so the local one may go at the end of the case.
        polygon.addRingDirectly(ring.release());
        f->SetGeometry(&polygon);
        ++report_.polygons;
        break;
      }
      case Kind::Lines: {
        OGRLineString line;
        // The points are allocated up front and left unset, as the loop fills each of them.
        line.setNumPoints(o.vertexCount(), FALSE);
        for (Integer i = 0; i < o.vertexCount(); ++i) {
          const TQELMapPixel p = o.vertex(i);
          point(p.X, p.Y, gx, gy);
          line.setPoint(i, gx, gy);
        }
        f->SetGeometry(&line);
        ++report_.lines;
        break;
      }
      case Kind::Points: {
        OGRMultiPoint points;
        for (Integer i = 0; i < o.vertexCount(); ++i) {
          const TQELMapPixel p = o.vertex(i);
          point(p.X, p.Y, gx, gy);
          OGRPoint pt(gx, gy);
          points.addGeometry(&pt);
        }
        f->SetGeometry(&points);
        ++report_.points;
        break;
      }
      case Kind::Labels: {
        // Text and position lie packed in the object's detail, so they are unpacked first; the
        // position comes from there and not from vertex().
        TQELMapText t;
        DetailGetText(o, t);
        point(t.X, t.Y, gx, gy);
        OGRPoint pt(gx, gy);
        f->SetGeometry(&pt);
        f->SetField("text", utf8(t.Text).c_str());
        f->SetField("angle", t.Angle);
        f->SetField("size", t.Size);
        f->SetField("font", Integer(t.Font));
        ++report_.labels;
        break;
      }
      case Kind::Notes: {
        TQELMapZametka z;
        DetailGetZametka(o, z);
        point(z.X, z.Y, gx, gy);
        OGRPoint pt(gx, gy);
        f->SetGeometry(&pt);
        f->SetField("text", utf8(z.Text).c_str());
        f->SetField("library", utf8(z.NameLib).c_str());
        f->SetField("icon", utf8(z.NamePic).c_str());
        ++report_.notes;
        break;
      }
      // Not reached with an object, since kindOf never answers Streets; write() puts out the
      // streets itself.
      case Kind::Streets: break;
    }
    commit(layer, *f, kind);
  }

  const TQelMapHeader& header_;
  std::span<const MapStreet> streets_;
  const TQelMapList& objects_;
  const GisProgress& progress_;
  GisReport& report_;
  std::optional<LocalProjection> projection_;
  OGRSpatialReference wgs84_;
  std::unordered_map<SmallInt, AnsiString> names_;
  // One entry per Kind, null where no layer was made. The layers belong to the dataset.
  std::array<OGRLayer*, 6> layers_{};
  Format format_ = Format::GeoPackage;
  long long done_ = 0, total_ = 1;
};

//! Renames from over to, replacing it.
void replaceFile(const QString& from, const QString& to)
{
  // A rename works only within one file system, which is why ExportGis makes its temporary folder
  // beside the target.
  if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
    throw EGisError("Cannot replace \"" + to.toStdString() + "\"");
}

// ---- import ---------------------------------------------------------------------------------

class Importer {
 public:
  Importer(const GisProgress& progress, GisReport& report) : progress_(progress), report_(report)
  {
    wgs84_.importFromEPSG(4326);
    wgs84_.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  }

  // Takes over the dataset and keeps it open while the importer lives; run() goes through them in
  // the order they were added.
  void add(Dataset ds) { datasets_.push_back(std::move(ds)); }

  // Call it once, after the last add(). The units must be settled before a coordinate is
  // converted, and streets are read in a pass of their own ahead of the objects; the header is
  // completed last.
  MapFileContent run()
  {
    TQelMapHeader header;
    header.Mashtab = kMetreMashtab;
    decideUnits(header);
    // Streets first, so that addresses keep the codes the file gives their streets.
    forEachLayer([&](OGRLayer& layer, std::optional<Kind> kind) {
      // A streets layer, or a layer of every kind whose "layer" field names its streets.
      if (kind == Kind::Streets || (!kind && layer.GetGeomType() == wkbNone) ||
          layer.GetLayerDefn()->GetFieldIndex("layer") >= 0)
        readStreets(layer);
    });
    forEachLayer([&](OGRLayer& layer, std::optional<Kind> kind) {
      if (kind != Kind::Streets && !(!kind && layer.GetGeomType() == wkbNone))
        readObjects(layer, kind);
    });
    if (projection_)
      projection_->store(header);
    // Overrides the default scale set above when the file carries a positive number; text that is
    // no number, zero and negative values leave it.
    if (Integer m = 0; TryStrToInt(meta("KORVANE_MASHTAB"), m) && m > 0)
      header.Mashtab = m;
    header.Name = toAnsi(meta("KORVANE_NAME"));
    header.CreatedBy = toAnsi(meta("KORVANE_CREATEDBY"));
    if (header.CreatedBy.empty())
      header.CreatedBy = "Korvane import";
    // Taken from the builder once the objects are in, not counted feature by feature as the export
    // does.
    report_.streets = builder_.streets().count();
    return builder_.finish(header);
  }

 private:
  // Hands over the kind that the layer's name tells, or none for a foreign name; the callbacks
  // then go by geometry type or by the "layer" field.
  void forEachLayer(const std::function<void(OGRLayer&, std::optional<Kind>)>& fn)
  {
    for (const Dataset& ds : datasets_)
      for (OGRLayer* layer : ds->GetLayers())
        fn(*layer, kindNamed(layer->GetName()));
  }

  // The first dataset that has the key wins. A missing key gives an empty string, the same as an
  // empty value.
  std::string meta(const char* key) const
  {
    for (const Dataset& ds : datasets_)
      if (const char* v = ds->GetMetadataItem(key))
        return v;
    return {};
  }

  AnsiString toAnsi(const std::string& s)
  {
    int replaced = 0;
    AnsiString a = UnicodeToAnsi(QString::fromStdString(s), replaced);
    // Counts texts, not characters: a name with five replaced letters adds 1.
    report_.transliterated += replaced > 0 ? 1 : 0;
    return a;
  }

  //! Map units or a projection, from what the export wrote, else from the data's own SRS.
  void decideUnits(TQelMapHeader&)
  {
    std::string description = meta("KORVANE_PROJECTION");
    long long total = 0;
    forEachLayer([&](OGRLayer& layer, std::optional<Kind>) {
      // The layer descriptions are tried only when the dataset metadata had nothing, and the first
      // one with the prefix is kept. GeoJSON exports are recognised this way, since the metadata
      // is written for GeoPackage only.
      if (description.empty())
        if (const char* d = layer.GetMetadataItem("DESCRIPTION"); d && std::string_view(d).starts_with(kDescriptionPrefix))
          description = d;
      // GDAL may answer -1 for a count it does not know; the zero keeps that from lowering the
      // total.
      total += std::max<GIntBig>(0, layer.GetFeatureCount(TRUE));
    });
    total_ = std::max<long long>(1, total);
    if (description.starts_with(kDescriptionPrefix)) {
      // Cuts off the prefix without its terminating zero: "Korvane map units" leaves "map units".
      const std::string rest = description.substr(sizeof kDescriptionPrefix - 1);
      if (rest == kMapUnits) {
        // Returning here keeps the layers' own reference systems out of it. That matters for
        // GeoJSON, which GDAL reads as WGS 84 even when the numbers are map units.
        mapUnits_ = true;
        return;
      }
      TQelMapHeader h;
      h.SysCoord = kSysCoordLocalEquirectangular;
      h.Sig = rest;
      // The stored text is parsed through a throwaway header. If that gives no projection, the
      // data is treated as foreign below.
      if ((projection_ = LocalProjection::fromHeader(h)))
        return;
    }
    // Foreign data: geographic or projected layers go through longitude and latitude about
    // the centre of their extent; layers without a reference system are map units.
    double minLon = 180, minLat = 90, maxLon = -180, maxLat = -90;
    bool geographic = false;
    forEachLayer([&](OGRLayer& layer, std::optional<Kind>) {
      const OGRSpatialReference* srs = layer.GetSpatialRef();
      OGREnvelope env;
      if (!srs || layer.GetGeomType() == wkbNone || layer.GetExtent(&env, TRUE) != OGRERR_NONE)
        return;
      std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(srs, &wgs84_));
      if (!ct)
        return;
      // Transforms the four corners of the extent one by one, because a box in a projected system
      // is generally no upright box in degrees. A corner that fails is passed over; a single good
      // one is enough to make the data geographic.
      for (double x : {env.MinX, env.MaxX})
        for (double y : {env.MinY, env.MaxY}) {
          double px = x, py = y;
          if (ct->Transform(1, &px, &py) && std::isfinite(px) && std::isfinite(py)) {
            geographic = true;
            minLon = std::min(minLon, px), maxLon = std::max(maxLon, px);
            minLat = std::min(minLat, py), maxLat = std::max(maxLat, py);
          }
        }
    });
    if (!geographic) {
      mapUnits_ = true;
      return;
    }
    // Holds the extent to valid longitudes and to 89 degrees of latitude, off the poles: a layer
    // reaching from -200 to 190 is cut to -180 to 180, with its centre at 0.
    minLon = std::max(minLon, -180.0), maxLon = std::min(maxLon, 180.0);
    minLat = std::max(minLat, -89.0), maxLat = std::min(maxLat, 89.0);
    const double lon0 = (minLon + maxLon) / 2, lat0 = (minLat + maxLat) / 2;
    // First measures the north-west corner with zero offsets, then builds the projection again
    // with 200 less that corner. A corner at (-5000, -3000) gives the offsets 5200 and 3200.
    const MapXY corner = LocalProjection::around(lon0, lat0, 0, 0).toMap({minLon, maxLat});
    projection_ = LocalProjection::around(lon0, lat0, 200 - corner.x, 200 - corner.y);
  }

  // The fallback covers a missing column, an unset field and a null alike, so foreign layers
  // without these columns still import.
  static int field(OGRFeature& f, const char* name, int fallback)
  {
    const int i = f.GetFieldIndex(name);
    return i >= 0 && f.IsFieldSetAndNotNull(i) ? f.GetFieldAsInteger(i) : fallback;
  }
  static std::string text(OGRFeature& f, const char* name)
  {
    const int i = f.GetFieldIndex(name);
    return i >= 0 && f.IsFieldSetAndNotNull(i) ? std::string(f.GetFieldAsString(i)) : std::string();
  }

  void readStreets(OGRLayer& layer)
  {
    layer.ResetReading();
    // The loop owns each feature for one round and ends when GDAL returns null.
    while (Feature f{layer.GetNextFeature()}) {
      // In a mixed layer only features marked "streets" are taken; a pure street layer has no such
      // field, so all its features pass.
      if (const std::string l = text(*f, "layer"); !l.empty() && l != "streets")
        continue;
      tick();
      // A street without a code is handed to the builder with -1.
      builder_.addStreet(toAnsi(text(*f, "name")), field(*f, "code", -1));
    }
  }

  //! The feature's points in map units; false when one is not finite or the map could not
  //! hold it.
  bool convert(OGRCoordinateTransformation* ct, double x, double y, TQELMapPixel& out) const
  {
    if (ct && !ct->Transform(1, &x, &y))
      return false;
    // In map units only the sign of y is turned, undoing what the exporter's point() did.
    // Otherwise x and y are longitude and latitude by now, either from the layer itself or from
    // the transformation above.
    MapXY m{x, -y};
    if (!mapUnits_ && projection_)
      m = projection_->toMap({x, y});
    // Tested on the doubles, before the narrowing to Single, so that an infinite or huge value
    // cannot get into the map.
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || std::abs(m.x) > 1e30 || std::abs(m.y) > 1e30)
      return false;
    out = {Single(m.x), Single(m.y)};
    return true;
  }

  // Adds the curve's points to what out already holds. On false, out may hold part of the curve,
  // so callers must throw the result away.
  bool appendCurve(const OGRSimpleCurve& curve, OGRCoordinateTransformation* ct, std::vector<TQELMapPixel>& out,
                   bool dropClosing) const
  {
    int n = curve.getNumPoints();
    // A closed ring repeats its first point, while a map polygon closes by itself: A B C D A
    // becomes A B C D. With 3 points or fewer nothing is dropped.
    if (dropClosing && n > 3 && curve.getX(0) == curve.getX(n - 1) && curve.getY(0) == curve.getY(n - 1))
      --n;
    // Lets one vertex more than the limit through, leaving room for a closing point; countVertices
    // applies the exact limit later.
    if (std::size_t(n) + out.size() > kMaxImportVertices + 1)
      return false;
    for (int i = 0; i < n; ++i) {
      TQELMapPixel p;
      if (!convert(ct, curve.getX(i), curve.getY(i), p))
        return false;
      out.push_back(p);
    }
    return true;
  }

  //! Rings chained through the first vertex, as the OSM import stores holes.
  bool appendPolygon(const OGRPolygon& polygon, OGRCoordinateTransformation* ct, std::vector<TQELMapPixel>& out,
                     bool& tooLarge) const
  {
    // True only for a first polygon without holes. With holes the closing vertex stays, as the
    // chain has to come back to it before it goes on.
    const bool single = polygon.getNumInteriorRings() == 0 && out.empty();
    for (const OGRLinearRing* ring : polygon) {
      // Returns to the first vertex before the next ring. Outer ring A B C D A and hole E F G E
      // become A B C D A E F G E; another ring would first add A. Where a first polygon lost its
      // closing vertex, this puts it back.
      if (!out.empty() && !(out.back() == out.front()))
        out.push_back(out.front());
      const std::size_t before = out.size();
      if (std::size_t(ring->getNumPoints()) + before > kMaxImportVertices + 1) {
        // Set here so that the caller counts the feature as too large; a plain false counts as
        // invalid geometry.
        tooLarge = true;
        return false;
      }
      if (!appendCurve(*ring, ct, out, single))
        return false;
    }
    return true;
  }

  void readObjects(OGRLayer& layer, std::optional<Kind> layerKind)
  {
    const OGRSpatialReference* srs = layer.GetSpatialRef();
    std::unique_ptr<OGRCoordinateTransformation> ct;
    // No transformation is made for map units or for data already in WGS 84; convert takes the
    // null pointer as nothing to transform.
    if (!mapUnits_ && srs && !srs->IsSame(&wgs84_))
      ct.reset(OGRCreateCoordinateTransformation(srs, &wgs84_));
    layer.ResetReading();
    std::vector<TQELMapPixel> vertices;
    while (Feature f{layer.GetNextFeature()}) {
      tick();
      std::optional<Kind> kind = layerKind;
      // A feature's own "layer" value overrides the layer's name. A value that names no kind
      // clears it, and the geometry decides.
      if (const std::string l = text(*f, "layer"); !l.empty())
        kind = kindNamed(l);
      if (kind == Kind::Streets)
        continue;  // read before the objects
      const OGRGeometry* g = f->GetGeometryRef();
      if (!g || g->IsEmpty()) {
        ++report_.invalidSkipped;
        continue;
      }
      // Drops the Z and M variants, so a 3D polygon takes the same case as a flat one.
      const OGRwkbGeometryType type = wkbFlatten(g->getGeometryType());
      // Goes by the geometry when the kind is unknown, or when a label or note is no single point.
      // Otherwise the kind stands even if the geometry differs: a line in a polygon layer becomes
      // a polygon if it has at least 3 vertices.
      if (!kind || (kind == Kind::Points && type == wkbPoint) ||
          ((kind == Kind::Labels || kind == Kind::Notes) && type != wkbPoint)) {
        switch (type) {
          case wkbPolygon:
          case wkbMultiPolygon: kind = Kind::Polygons; break;
          case wkbLineString:
          case wkbMultiLineString: kind = Kind::Lines; break;
          case wkbPoint:
            // A known kind stays. An unknown point with an icon, a text or a name becomes a note,
            // so its words are kept; a bare one becomes a point mark.
            kind = kind ? kind
                 : !text(*f, "icon").empty() || !text(*f, "text").empty() || !text(*f, "name").empty() ? Kind::Notes
                                                                                                  : Kind::Points;
            break;
          case wkbMultiPoint: kind = Kind::Points; break;
          default: ++report_.invalidSkipped; continue;
        }
      }
      vertices.clear();
      bool ok = true, tooLarge = false;
      const auto countVertices = [&]() -> bool {
        if (vertices.size() > kMaxImportVertices)
          tooLarge = true;
        return !tooLarge;
      };
      switch (type) {
        case wkbPolygon: ok = appendPolygon(*g->toPolygon(), ct.get(), vertices, tooLarge); break;
        case wkbMultiPolygon:
          // The parts are chained into one object; a part that fails drops the whole feature.
          for (const OGRPolygon* p : *g->toMultiPolygon())
            if (!(ok = appendPolygon(*p, ct.get(), vertices, tooLarge)))
              break;
          break;
        case wkbLineString:
          if (std::size_t(g->toLineString()->getNumPoints()) > kMaxImportVertices)
            tooLarge = true, ok = false;
          else
            ok = appendCurve(*g->toLineString(), ct.get(), vertices, false);
          break;
        case wkbMultiLineString: {
          bool any = false;
          // Unlike the parts of a multipolygon, each line becomes an object of its own with the
          // same fields. Parts that are too long or invalid are counted singly, and the others
          // still come in.
          for (const OGRLineString* l : *g->toMultiLineString()) {
            vertices.clear();
            if (std::size_t(l->getNumPoints()) > kMaxImportVertices) {
              ++report_.tooLargeSkipped;
              continue;
            }
            if (!appendCurve(*l, ct.get(), vertices, false) || vertices.size() < 2) {
              ++report_.invalidSkipped;
              continue;
            }
            makeObject(*f, Kind::Lines, vertices);
            any = true;
          }
          (void)any;
          // Goes on to the next feature, as the parts are stored already; leaving by break would
          // add the last one again.
          continue;
        }
        case wkbPoint: {
          TQELMapPixel p;
          ok = convert(ct.get(), g->toPoint()->getX(), g->toPoint()->getY(), p);
          vertices.push_back(p);
          break;
        }
        case wkbMultiPoint:
          if (std::size_t(g->toMultiPoint()->getNumGeometries()) > kMaxImportVertices) {
            tooLarge = true, ok = false;
            break;
          }
          for (const OGRPoint* pt : *g->toMultiPoint()) {
            TQELMapPixel p;
            if (!(ok = convert(ct.get(), pt->getX(), pt->getY(), p)))
              break;
            vertices.push_back(p);
          }
          break;
        default: ok = false; break;
      }
      ok = ok && countVertices();
      // Looked at before ok, since an oversized feature may also have ok false and would otherwise
      // be counted as invalid.
      if (tooLarge) {
        ++report_.tooLargeSkipped;
        continue;
      }
      // The fewest vertices that make the shape: 3 for a polygon, 2 for a line, 1 for the rest.
      const std::size_t least = kind == Kind::Polygons ? 3 : kind == Kind::Lines ? 2 : 1;
      if (!ok || vertices.size() < least) {
        ++report_.invalidSkipped;
        continue;
      }
      makeObject(*f, *kind, vertices);
    }
  }

  void makeObject(OGRFeature& f, Kind kind, std::span<const TQELMapPixel> vertices)
  {
    TQELMapObjectMem o;
    o.Kode = field(f, "code", 0);
    const int tag = field(f, "kind", -1);
    switch (kind) {
      // The stored tag is believed only where it fits the kind: an ellipse among polygons, a
      // bezier among lines. Other values, or none, give the plain shape.
      case Kind::Polygons: o.Tag = tag == okEllipse ? okEllipse : okPolygon; break;
      case Kind::Lines: o.Tag = tag == okBezier ? okBezier : okLine; break;
      case Kind::Points: o.Tag = okPixel; break;
      case Kind::Labels: o.Tag = okText; break;
      case Kind::Notes: o.Tag = okZametka; break;
      case Kind::Streets: return;
    }
    o.Typ = field(f, "category", 0);
    o.Ploskost = std::clamp(field(f, "plane", 0), -32, 32);
    o.Lock = field(f, "lock", 0) != 0;
    const bool filled = kind == Kind::Polygons;
    // The style is clamped before it is narrowed to a Byte: 300 becomes 6, while a bare cast would
    // turn it into 44.
    o.Pen = {TColor(field(f, "pen_color", 0)), Byte(std::clamp(field(f, "pen_style", 0), 0, 6)),
             field(f, "pen_width", 0), field(f, "pen_flags", 0)};
    // Without brush fields a polygon is grey with style 0, other objects white with style 1.
    o.Brush = {TColor(field(f, "brushcolor", filled ? 0x00C0C0C0 : 0x00FFFFFF)),
               Byte(std::clamp(field(f, "brushstyle", filled ? 0 : 1), 0, 7))};
    if (kind == Kind::Labels) {
      TQELMapText t;
      t.X = vertices[0].X, t.Y = vertices[0].Y;
      t.Angle = field(f, "angle", 0);
      t.Size = std::clamp(field(f, "size", 10), 0, 100000);
      t.Font = Byte(field(f, "font", 0));
      std::string s = text(f, "text");
      // Foreign data often has a "name" and no "text", so the name stands in as the label.
      t.Text = toAnsi(s.empty() ? text(f, "name") : s);
      DetailPutText(o, t, false);
      ++report_.labels;
    } else if (kind == Kind::Notes) {
      TQELMapZametka z;
      z.X = vertices[0].X, z.Y = vertices[0].Y;
      std::string s = text(f, "text");
      z.Text = toAnsi(s.empty() ? text(f, "name") : s);
      const std::string lib = text(f, "library"), icon = text(f, "icon");
      // Cut after the conversion, so the length counts characters of the AnsiString and not UTF-8
      // bytes.
      z.NameLib = lib.empty() ? AnsiString("Default") : toAnsi(lib).substr(0, kShortNameLength);
      z.NamePic = icon.empty() ? AnsiString("61") : toAnsi(icon).substr(0, kShortNameLength);
      DetailPutZametka(o, z, false);
      ++report_.notes;
    } else {
      // Count and the size of the detail must agree before setVertex fills the records, one of
      // kVertexRecordSize for each vertex.
      o.Count = Integer(vertices.size());
      o.Detail = MakeDetail(vertices.size() * kVertexRecordSize);
      for (std::size_t i = 0; i < vertices.size(); ++i)
        o.setVertex(Integer(i), vertices[i]);
      (kind == Kind::Polygons ? report_.polygons : kind == Kind::Lines ? report_.lines : report_.points)++;
    }
    // The object is moved into the builder, so from here on only the returned reference may be
    // used. The address is set on the placed object, and only when there is a first street.
    TQELMapObjectMem& placed = builder_.add(std::move(o));
    if (const std::string street = text(f, "street"); !street.empty())
      builder_.setAddress(placed, toAnsi(street), toAnsi(text(f, "house")), toAnsi(text(f, "street2")),
                          toAnsi(text(f, "house2")));
  }

  void tick()
  {
    // Streets in a mixed layer are ticked in both passes, so done_ can pass total_; the result is
    // held at 99, and ImportGis reports the 100.
    if (++done_ % 1024 == 0 && progress_)
      progress_(int(std::min<long long>(99, done_ * 100 / total_)));
  }

  const GisProgress& progress_;
  GisReport& report_;
  std::vector<Dataset> datasets_;
  OGRSpatialReference wgs84_;
  std::optional<LocalProjection> projection_;
  bool mapUnits_ = false;
  MapBuilder builder_;
  long long done_ = 0, total_ = 1;
};

// Opens for reading only and never returns null: a file GDAL cannot read throws with GDAL's
// reason.
Dataset openVector(const QString& path)
{
  GDALDataset* ds = GDALDataset::FromHandle(GDALOpenEx(QFile::encodeName(path).constData(),
                                                       GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr,
                                                       nullptr, nullptr));
  if (!ds)
    throw EGisError("Cannot read \"" + path.toStdString() + "\" as a GIS file: " + QuietGdal::last());
  return Dataset(ds);
}

}  // namespace

// One line for each count that is not zero; when all are zero, the answer is "nothing".
std::string GisReport::summary() const
{
  std::string s;
  auto line = [&](const char* what, long long n) {
    if (n)
      s += std::string(what) + ": " + std::to_string(n) + "\n";
  };
  line("polygons", polygons);
  line("lines", lines);
  line("point marks", points);
  line("text labels", labels);
  line("notes", notes);
  line("streets", streets);
  line("group members written as objects", groupMembers);
  line("bitmaps left out", bitmapsSkipped);
  line("skipped, too many vertices", tooLargeSkipped);
  line("skipped, no or invalid geometry", invalidSkipped);
  line("texts transliterated", transliterated);
  return s.empty() ? "nothing\n" : s;
}

bool IsGisFileName(const QString& path) { return formatOf(path).has_value(); }

// On failure it throws before out is written, so the caller's report keeps its old content.
void ExportGis(const QString& path, const TQelMapHeader& header, std::span<const MapStreet> streets,
               const TQelMapList& objects, const GisProgress& progress, GisReport* out)
{
  const std::optional<Format> format = formatOf(path);
  if (!format)
    throw EGisError("Cannot export to \"" + path.toStdString() + "\": use .gpkg, .geojson or .shp");
  registerGdal();
  const QuietGdal quiet;
  GisReport report;
  const QFileInfo target(path);
  const QString stem = target.completeBaseName();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName(*format));
  if (!driver)
    throw EGisError(std::string("GDAL has no driver ") + driverName(*format));
  // Written into a temporary folder beside the target, moved over it only when complete.
  QTemporaryDir temp(target.absolutePath() + QStringLiteral("/.korvane-export-XXXXXX"));
  if (!temp.isValid())
    throw EGisError("Cannot create a temporary folder beside \"" + path.toStdString() + "\"");
  // A shapefile export is a folder to GDAL, with a set of files for each layer; the other formats
  // are one file.
  const QString written = *format == Format::Shapefile ? temp.path() : temp.filePath(target.fileName());
  {
    Dataset ds(driver->Create(QFile::encodeName(written).constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds)
      throw EGisError("Cannot create \"" + path.toStdString() + "\": " + QuietGdal::last());
    Exporter(header, streets, objects, progress, report).write(*ds, *format, stem);
    // Closing writes what is still buffered, so a full disk may show only now. The reset comes
    // first so that the check below sees errors of the close alone, and release() keeps the smart
    // pointer from closing a second time.
    CPLErrorReset();
    GDALClose(GDALDataset::ToHandle(ds.release()));  // flushes the file
    if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal)
      throw EGisError("Cannot write \"" + path.toStdString() + "\": " + QuietGdal::last());
  }
  if (*format == Format::Shapefile) {
    // Each layer consists of several files with the same stem, so whatever the driver has put in
    // the folder is moved.
    const QDir dir(temp.path());
    for (const QString& name : dir.entryList(QDir::Files))
      replaceFile(dir.filePath(name), target.absoluteDir().filePath(name));
  } else {
    replaceFile(written, target.absoluteFilePath());
  }
  if (progress)
    progress(100);
  if (out)
    *out = report;
}

MapFileContent ImportGis(const QString& path, const GisProgress& progress, GisReport* out)
{
  const std::optional<Format> format = formatOf(path);
  if (!format)
    throw EGisError("Cannot import \"" + path.toStdString() + "\": use .gpkg, .geojson or .shp");
  registerGdal();
  const QuietGdal quiet;
  // Must stay in force until run() has finished, because the features are read there and not only
  // when the file is opened.
  const ConfigScope geoJsonBound("OGR_GEOJSON_MAX_OBJ_SIZE", kGeoJsonFeatureMegabytes);
  GisReport report;
  Importer importer(progress, report);
  const QFileInfo info(path);
  if (*format == Format::Shapefile && !info.exists()) {
    // The files an export of this name wrote: NAME_polygons.shp … NAME_streets.dbf.
    bool any = false;
    for (const char* kind : kKindNames) {
      const QString base = info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('_') +
                                                       QLatin1String(kind));
      // The .shp is tried first and opens together with its .dbf; the break keeps the same layer
      // from being added twice. A .dbf alone is the street table.
      for (const char* ext : {".shp", ".dbf"}) {
        if (QFileInfo::exists(base + QLatin1String(ext))) {
          importer.add(openVector(base + QLatin1String(ext)));
          any = true;
          break;
        }
      }
    }
    if (!any)
      throw EGisError("Cannot read \"" + path.toStdString() + "\": no such file");
  } else {
    if (!info.isFile())
      throw EGisError("Cannot read \"" + path.toStdString() + "\": no such file");
    importer.add(openVector(path));
  }
  MapFileContent content;
  try {
    content = importer.run();
  } catch (const Exception&) {
    // Errors of the program's own Exception type pass unchanged; other standard ones, such as
    // std::bad_alloc, become an EGisError that names the file.
    throw;
  } catch (const std::exception& e) {
    throw EGisError("Cannot read \"" + path.toStdString() + "\": " + e.what());
  }
  if (progress)
    progress(100);
  if (out)
    *out = report;
  return content;
}

}  // namespace korvane
