// ImportOsm: reading OpenStreetMap with libosmium, then projecting and styling the features.
#include "interop/osmimport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include <QDate>
#include <QFileInfo>
#include <QSaveFile>

// GCC 12's optimiser reports a false string over-read inside osmium's tag builder (a
// strlen it cannot see the bounds of); the headers are not ours to change.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
#include <osmium/area/assembler.hpp>
#include <osmium/area/multipolygon_manager.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/index/map/flex_mem.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/visitor.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include "interop/mapbuilder.h"
#include "interop/osmstyle.h"
#include "interop/projection.h"

namespace korvane {

namespace {

// Turns an OpenStreetMap file into map content in two stages, because the projection is centred on
// data whose extent is known only after reading. readFeatures() goes through the file twice, and
// its Collector matches tags against the style rules and stores each hit as a Feature in longitude
// and latitude. ImportOsm() then drops features outside the requested box, fixes the projection,
// and passes the projected vertices to a MapBuilder as polygons, lines, labels and notes. One
// OsmImportReport is filled along the way, and failures in reading leave as EOsmImportError.
constexpr Integer kCatStreet = 1, kCatBrick = 13, kCatWood = 14;
constexpr Integer kLabelPlane = 5;  //!< name labels, above buildings and below notes

//! One feature as read, in longitude and latitude, before projection.
struct Feature {
  OsmGeometry geometry = OsmGeometry::Point;
  // Both rule pointers are borrowed and are followed long after the Collector is gone, so the rule
  // table has to outlive the features.
  const OsmRule* rule = nullptr;     //!< what it becomes (a point rule for points)
  const OsmRule* poi = nullptr;      //!< areas: the note at its centre, if any
  std::vector<LonLat> points;        //!< areas: the rings one after another (see header)
  std::string name, street, house, street2, house2;  //!< UTF-8
  double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;

  // Without points the minimum stays above the maximum; such a box overlaps nothing and has no
  // effect when boxes are merged.
  void bound()
  {
    minLon = minLat = std::numeric_limits<double>::max();
    maxLon = maxLat = std::numeric_limits<double>::lowest();
    for (const LonLat& p : points) {
      minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
      minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
    }
  }
};

std::string tagOr(const osmium::TagList& tags, const char* key)
{
  const char* v = tags[key];
  return v ? std::string(v) : std::string();
}

// The returned function refers to the tag list and does not copy it, so it may be used only while
// the osmium buffer holding the object is alive.
OsmTagLookup lookupIn(const osmium::TagList& tags)
{
  return [&tags](const char* key) { return tags[key]; };
}

//! Collects the features of the second pass.
class Collector : public osmium::handler::Handler {
 public:
  Collector(OsmImportReport& report, std::vector<Feature>& features)
      : report_(report), features_(features)
  {
  }

  void node(const osmium::Node& node)
  {
    ++report_.nodes;
    // Untagged nodes are only counted here; their positions reach the ways through the location
    // handler, which sees each node first.
    if (node.tags().empty())
      return;
    const OsmRule* rule = MatchOsmRule(OsmGeometry::Point, lookupIn(node.tags()));
    if (!rule) {
      ++report_.unknownSkipped;
      return;
    }
    if (!node.location().valid()) {
      ++report_.missingNodesSkipped;
      return;
    }
    Feature f;
    f.geometry = OsmGeometry::Point;
    f.rule = rule;
    f.points.push_back({node.location().lon(), node.location().lat()});
    f.name = tagOr(node.tags(), "name");
    push(std::move(f));
  }

  void way(const osmium::Way& way)
  {
    ++report_.ways;
    const osmium::TagList& tags = way.tags();
    const OsmRule* lineRule = MatchOsmRule(OsmGeometry::Line, lookupIn(tags));
    const OsmRule* areaRule = MatchOsmRule(OsmGeometry::Area, lookupIn(tags));
    // A closed ring repeats its first node, so a triangle has four references; three or fewer
    // cannot enclose an area.
    const bool closed = way.nodes().size() > 3 && way.nodes().front().ref() == way.nodes().back().ref();
    // The locations were filled in by the handler that runs before this one; a node absent from
    // the file leaves its reference invalid.
    const bool complete = std::all_of(way.nodes().begin(), way.nodes().end(),
                                      [](const osmium::NodeRef& n) { return n.location().valid(); });
    // With rules of both kinds, a closed way leaves here as an area only when tagged area=yes;
    // otherwise it goes on to the line branch. Nothing is stored for an area now, since its
    // polygon arrives later through area().
    if (areaRule && closed && !way.tags().has_tag("area", "no") &&
        (!lineRule || way.tags().has_tag("area", "yes"))) {
      // The area assembler makes the polygon; one with missing nodes is not to be used.
      if (!complete) {
        ++report_.missingNodesSkipped;
        brokenWays_.insert(way.id());
      } else {
        ++areasExpected_;
      }
      return;
    }
    if (!lineRule) {
      // A tagged way with an area rule that did not qualify as an area is dropped without counting
      // as unknown, because its tags are known.
      if (!tags.empty() && !areaRule)
        ++report_.unknownSkipped;
      return;
    }
    if (!complete) {
      ++report_.missingNodesSkipped;
      return;
    }
    Feature f;
    f.geometry = OsmGeometry::Line;
    f.rule = lineRule;
    f.points.reserve(way.nodes().size());
    for (const osmium::NodeRef& n : way.nodes())
      f.points.push_back({n.location().lon(), n.location().lat()});
    f.name = tagOr(tags, "name");
    push(std::move(f));
  }

  // Only counts: the shape of a relation is put together from its member ways by the assembler and
  // comes back through area().
  void relation(const osmium::Relation& relation)
  {
    ++report_.relations;
    const char* type = relation.tags()["type"];
    const bool multipolygon = type && (std::string_view(type) == "multipolygon" ||
                                       std::string_view(type) == "boundary");
    if (!multipolygon || !MatchOsmRule(OsmGeometry::Area, lookupIn(relation.tags())))
      ++report_.unknownSkipped;
    else
      ++areasExpected_;
  }

  //! Areas expected (closed ways with area tags and all their nodes, multipolygons the table
  //! names) that the assembler did not make: incomplete relations, broken rings.
  [[nodiscard]] long long areasMissing() const { return std::max(0LL, areasExpected_ - areasMade_); }

  void area(const osmium::Area& area)
  {
    // The ring of a way with missing nodes would be built from the remaining ones and have a false
    // outline. way() has already counted it, so it is left out silently.
    if (area.from_way() && brokenWays_.contains(area.orig_id()))
      return;
    const osmium::TagList& tags = area.tags();
    // The rule is looked up again because areaFilter() compares keys only, so areas can arrive
    // whose value no rule names.
    const OsmRule* rule = MatchOsmRule(OsmGeometry::Area, lookupIn(tags));
    if (!rule)
      return;
    // Counted before the checks below, so that an area dropped for missing nodes is not reported a
    // second time by areasMissing().
    ++areasMade_;
    Feature f;
    f.geometry = OsmGeometry::Area;
    f.rule = rule;
    bool complete = true;
    auto ring = [&](const osmium::NodeRefList& nodes) {
      for (const osmium::NodeRef& n : nodes) {
        if (!n.location().valid()) {
          complete = false;
          return;
        }
        f.points.push_back({n.location().lon(), n.location().lat()});
      }
    };
    // Every ring after the first starts from the first vertex and ends where it began, so
    // the joins run there and back along one segment and enclose nothing.
    const auto backToStart = [&f] {
      if (!f.points.empty() && (f.points.back().lon != f.points.front().lon ||
                                f.points.back().lat != f.points.front().lat))
        f.points.push_back(f.points.front());
    };
    // Outer ring A B C A, then inner rings P Q R P and S T U S, become A B C A P Q R P A S T U S.
    // The edges A→P and P→A cancel out, and so do A→S and the closing edge S→A that the map adds.
    for (const osmium::OuterRing& outer : area.outer_rings()) {
      backToStart();
      ring(outer);
      for (const osmium::InnerRing& inner : area.inner_rings(outer)) {
        backToStart();
        ring(inner);
      }
    }
    // A single ring need not repeat its first vertex: the map closes polygons itself.
    if (f.points.size() > 3 && f.points.back().lon == f.points.front().lon &&
        f.points.back().lat == f.points.front().lat && area.num_rings().first + area.num_rings().second == 1)
      f.points.pop_back();
    if (!complete) {
      ++report_.missingNodesSkipped;
      return;
    }
    if (f.points.size() < 3)
      return;  // an area the assembler could not build: its problems are in the file
    f.name = tagOr(tags, "name");
    if (rule->typ == kCatBrick || rule->typ == kCatWood) {
      f.street = tagOr(tags, "addr:street");
      f.house = tagOr(tags, "addr:housenumber");
      f.street2 = tagOr(tags, "addr:street2");
      f.house2 = tagOr(tags, "addr:housenumber2");
      // Second addresses are found under two tagging styles. The addr2 keys are read only when
      // addr:street2 is blank, and they then replace the house number as well, so street and
      // number come from the same style.
      if (f.street2.empty()) {
        f.street2 = tagOr(tags, "addr2:street");
        f.house2 = tagOr(tags, "addr2:housenumber");
      }
    }
    // An area may match a point rule too; ImportOsm() then puts a note at its centre in place of a
    // name label.
    f.poi = MatchOsmRule(OsmGeometry::Point, lookupIn(tags));
    push(std::move(f));
  }

 private:
  void push(Feature&& f)
  {
    // The count includes the vertices repeated to join rings. Exactly kMaxImportVertices is still
    // accepted.
    if (f.points.size() > kMaxImportVertices) {
      ++report_.tooLargeSkipped;
      return;
    }
    f.bound();
    features_.push_back(std::move(f));
  }

  OsmImportReport& report_;
  std::vector<Feature>& features_;
  // Written by way() and read by area(), which works only because a way reaches the collector
  // before the area made from it.
  std::unordered_set<osmium::object_id_type> brokenWays_;
  long long areasExpected_ = 0, areasMade_ = 0;
};

//! Throttled progress: a position is passed on only when it grows.
class Progress {
 public:
  explicit Progress(const std::function<void(int)>& sink) : sink_(sink) {}
  void operator()(int position)
  {
    position = std::clamp(position, 0, 100);
    if (sink_ && position > last_) {
      last_ = position;
      sink_(position);
    }
  }

 private:
  // Held by reference, so the caller's function object must live as long as this one.
  const std::function<void(int)>& sink_;
  // Starts below 0 so that the first position, 0, is passed on as well.
  int last_ = -1;
};

// Maps a share of the work onto a part of the progress range: 50 of 200 between 10 and 80 gives 10
// + int(17.5) = 27. A total of 0 counts as finished, which also avoids dividing by zero.
int scaled(std::size_t done, std::size_t total, int from, int to)
{
  if (total == 0)
    return to;
  return from + int(double(std::min(done, total)) / double(total) * (to - from));
}

// Tells the assembler which closed ways and relations are worth building. Each key is entered once
// with any value, so the filter lets through more than the rules do and area() makes the final
// choice.
osmium::TagsFilter areaFilter()
{
  osmium::TagsFilter filter{false};
  std::unordered_set<std::string_view> keys;
  for (const OsmRule& r : OsmRules())
    if (r.geometry == OsmGeometry::Area && keys.insert(r.key).second)
      filter.add_rule(true, osmium::TagMatcher{std::string(r.key)});
  return filter;
}

// Relations have to be read first: only they tell the manager which member ways to keep when the
// ways come by in the second pass. The file is therefore opened twice and cannot be a one-time
// stream.
void readFeatures(const QString& path, std::vector<Feature>& features, OsmImportReport& report,
                  Progress& progress)
{
  const osmium::io::File file{QFile::encodeName(path).toStdString()};
  osmium::area::Assembler::config_type config;
  // Areas that cannot be built then produce no object at all, and areasMissing() finds them as the
  // difference between expected and made.
  config.create_empty_areas = false;
  osmium::area::MultipolygonManager<osmium::area::Assembler> manager{config, areaFilter()};

  {  // pass 1: the multipolygon relations
    osmium::io::Reader reader{file, osmium::osm_entity_bits::relation};
    while (osmium::memory::Buffer buffer = reader.read()) {
      osmium::apply(buffer, manager);
      progress(scaled(reader.offset(), reader.file_size(), 0, 10));
    }
    // Closed explicitly so that a late read error surfaces as an exception; the reader's
    // destructor would swallow it.
    reader.close();
    // The manager sorts its member tables here, which must happen after the last relation and
    // before the first way is looked up.
    manager.prepare_for_lookup();
  }

  // pass 2: everything, node locations kept for the ways
  using Index = osmium::index::map::FlexMem<osmium::unsigned_object_id_type, osmium::Location>;
  Index index;
  osmium::handler::NodeLocationsForWays<Index> locations{index};
  locations.ignore_errors();  // the collector counts and skips what misses nodes
  Collector collector{report, features};
  auto areas = manager.handler([&collector](osmium::memory::Buffer&& buffer) {
    osmium::apply(buffer, collector);
  });
  osmium::io::Reader reader{file, osmium::osm_entity_bits::nwr};
  while (osmium::memory::Buffer buffer = reader.read()) {
    // The order of handlers matters: locations fills in the node positions, collector checks them
    // and notes broken ways, and only then does areas assemble polygons. Nodes must also precede
    // ways in the file, or the ways find no positions.
    osmium::apply(buffer, locations, collector, areas);
    progress(scaled(reader.offset(), reader.file_size(), 10, 80));
  }
  reader.close();
  // Hands over the finished areas still waiting in the output buffer. Before this call they would
  // be lost to features and counted as missing.
  areas.flush();
  report.invalidAreasSkipped = collector.areasMissing();
}

AnsiString toAnsi(const std::string& utf8, OsmImportReport& report)
{
  int replaced = 0;
  AnsiString s = UnicodeToAnsi(QString::fromStdString(utf8), replaced);
  // Counts texts, not characters: a name with three replaced letters adds one.
  if (replaced > 0)
    ++report.transliterated;
  return s;
}

// Compares boxes only, and touching edges count. A diagonal line may therefore be kept although it
// passes outside, and a kept feature is not clipped.
bool overlaps(const Feature& f, const OsmBoundingBox& b)
{
  return f.maxLon >= b.minLon && f.minLon <= b.maxLon && f.maxLat >= b.minLat && f.minLat <= b.maxLat;
}

}  // namespace

std::string OsmImportReport::summary() const
{
  std::string s;
  auto line = [&](const char* what, long long n) {
    s += what;
    s += ": ";
    s += std::to_string(n);
    s += "\n";
  };
  line("nodes, ways, relations read", nodes + ways + relations);
  line("polygons", polygons);
  line("buildings", buildings);
  line("buildings with an address", addressed);
  line("lines", lines);
  line("text labels", labels);
  line("notes", notes);
  line("streets in the directory", streets);
  line("skipped, unknown tags", unknownSkipped);
  line("skipped, missing nodes", missingNodesSkipped);
  line("skipped, incomplete or invalid areas", invalidAreasSkipped);
  line("skipped, too many vertices", tooLargeSkipped);
  line("skipped, outside the box", outsideSkipped);
  line("names transliterated", transliterated);
  return s;
}

std::optional<OsmBoundingBox> ParseOsmBoundingBox(const QString& text)
{
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 4)
    return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v[i]))
      return std::nullopt;
  }
  OsmBoundingBox b{v[0], v[1], v[2], v[3]};
  // Requiring min below max rules out empty boxes and also boxes that cross the 180° meridian.
  if (b.minLon < -180 || b.maxLon > 180 || b.minLat < -90 || b.maxLat > 90 ||
      b.minLon >= b.maxLon || b.minLat >= b.maxLat)
    return std::nullopt;
  return b;
}

MapFileContent ImportOsm(const QString& path, const OsmImportOptions& options, OsmImportReport* out)
{
  const auto fail = [&](const std::string& reason) -> EOsmImportError {
    return EOsmImportError("Cannot import OpenStreetMap file \"" + path.toStdString() + "\": " + reason);
  };
  const QFileInfo info(path);
  if (!info.isFile())
    throw fail("no such file");
  if (info.size() == 0)
    throw fail("the file is empty");

  OsmImportReport report;
  Progress progress(options.progress);
  progress(0);
  std::vector<Feature> features;
  try {
    readFeatures(path, features, report, progress);
  } catch (const std::bad_alloc&) {
    throw fail("out of memory");
  } catch (const std::exception& e) {
    throw fail(e.what());
  }
  // Untagged nodes count here too, so a valid file without any matching feature passes and yields
  // an empty map.
  if (report.nodes + report.ways + report.relations == 0)
    throw fail("the file holds no OpenStreetMap nodes, ways or relations");

  if (options.bbox) {
    const auto kept = std::remove_if(features.begin(), features.end(),
                                     [&](const Feature& f) { return !overlaps(f, *options.bbox); });
    report.outsideSkipped = features.end() - kept;
    features.erase(kept, features.end());
  }

  // The projection about the centre of the box, or of the data.
  double minLon = 180, minLat = 90, maxLon = -180, maxLat = -90;
  // With a box given, the centre depends on the box alone, so features reaching beyond it may lie
  // outside the margin or at negative coordinates.
  if (options.bbox) {
    minLon = options.bbox->minLon, maxLon = options.bbox->maxLon;
    minLat = options.bbox->minLat, maxLat = options.bbox->maxLat;
  } else {
    for (const Feature& f : features) {
      minLon = std::min(minLon, f.minLon), maxLon = std::max(maxLon, f.maxLon);
      minLat = std::min(minLat, f.minLat), maxLat = std::max(maxLat, f.maxLat);
    }
    // Otherwise the inverted starting values, 180 and -180, would be projected as a corner.
    if (features.empty())
      minLon = maxLon = minLat = maxLat = 0;
  }
  const double lon0 = (minLon + maxLon) / 2, lat0 = (minLat + maxLat) / 2;
  const LocalProjection unshifted = LocalProjection::around(lon0, lat0, 0, 0);
  const MapXY corner = unshifted.toMap({minLon, maxLat});  // north-west: both negative
  constexpr double margin = 200;
  // The first projection serves only to find the corner. If that lies at (-3000, -2000), the
  // shifts are 3200 and 2200, which bring it to (200, 200).
  const LocalProjection projection =
      LocalProjection::around(lon0, lat0, margin - corner.x, margin - corner.y);

  MapBuilder builder;
  std::vector<TQELMapPixel> vertices;
  // Refills the shared vertices buffer, whose content is valid only for the feature in hand.
  const auto project = [&](const std::vector<LonLat>& points) {
    vertices.clear();
    for (const LonLat& p : points) {
      const MapXY m = projection.toMap(p);
      vertices.push_back({Single(m.x), Single(m.y)});
    }
  };
  const auto note = [&](const OsmRule& rule, TQELMapPixel at, const std::string& name) {
    builder.addNote(rule.typ, rule.plane, rule.icon, at,
                    name.empty() ? FromUtf8(rule.text) : toAnsi(name, report));
    ++report.notes;
  };

  std::size_t done = 0;
  for (const Feature& f : features) {
    // Reports every 4096 features and stops at 99; 100 is kept for the finished content.
    if (++done % 4096 == 0)
      progress(scaled(done, features.size(), 80, 99));
    const OsmRule& rule = *f.rule;
    project(f.points);
    switch (f.geometry) {
      case OsmGeometry::Area: {
        TQELMapObjectMem& obj = builder.addVertexObject(okPolygon, rule.typ, rule.plane, rule.pen,
                                                        rule.brush, vertices);
        ++report.polygons;
        if (rule.typ == kCatBrick || rule.typ == kCatWood) {
          ++report.buildings;
          if (!f.street.empty()) {
            builder.setAddress(obj, toAnsi(f.street, report), toAnsi(f.house, report),
                               toAnsi(f.street2, report), toAnsi(f.house2, report));
            // Asks the object itself, because setAddress() leaves it unchanged when the street
            // turns out blank after trimming.
            report.addressed += obj.Adres ? 1 : 0;
          }
        }
        // Copied out before a note or label is appended, so the position does not depend on obj
        // staying valid while the list grows. For a label, two points one unit to either side of
        // it give a level segment with this centre.
        const TQELMapPixel centre{obj.CentreX, obj.CentreY};
        if (f.poi) {
          note(*f.poi, centre, f.name);
        } else if (rule.labelSize > 0 && !f.name.empty()) {
          // A level label across the middle of the area's box.
          builder.addLabelAlong(rule.typ, kLabelPlane, rule.labelColor, rule.labelSize,
                                toAnsi(f.name, report), {centre.X - 1, centre.Y},
                                {centre.X + 1, centre.Y});
          ++report.labels;
        }
        break;
      }
      case OsmGeometry::Line: {
        builder.addVertexObject(okLine, rule.typ, rule.plane, rule.pen, rule.brush, vertices);
        ++report.lines;
        if (f.name.empty())
          break;
        const AnsiString name = toAnsi(f.name, report);
        // Comes before the label checks, so streets too short or not styled for a label are
        // entered as well.
        if (rule.typ == kCatStreet)
          (void)builder.streetCode(name);  // every named street enters the directory
        if (rule.labelSize <= 0 || vertices.size() < 2)
          break;
        std::size_t best = 0;
        // Starting at -1 lets even a segment of length 0 be chosen. Ties go to the first: lengths
        // 30, 80, 80 select index 1.
        double bestLength = -1;
        for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
          const double len = std::hypot(double(vertices[i + 1].X) - vertices[i].X,
                                        double(vertices[i + 1].Y) - vertices[i].Y);
          if (len > bestLength)
            bestLength = len, best = i;
        }
        builder.addLabelAlong(rule.typ, kLabelPlane, rule.labelColor, rule.labelSize, name, vertices[best],
                              vertices[best + 1]);
        ++report.labels;
        break;
      }
      case OsmGeometry::Point:
        // A point feature holds exactly one position, so front() exists.
        note(rule, vertices.front(), f.name);
        break;
    }
  }
  features.clear();

  TQelMapHeader header;
  projection.store(header);
  // "city.osm.pbf" has the complete base name "city.osm", of which the part before the first dot,
  // "city", is used.
  header.Name = options.name.empty() ? UnicodeToAnsi(info.completeBaseName().section(QLatin1Char('.'), 0, 0))
                                     : options.name;
  header.CreatedBy = "Korvane import-osm (OpenStreetMap contributors, ODbL)";
  // Dates are stored as days since 30 December 1899, so 1 January 1900 is 2.
  header.Data = double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
  // Has to be read before finish(), which clears the directory.
  report.streets = builder.streets().count();
  MapFileContent content = builder.finish(header);
  progress(100);
  // Reached only on success; after an exception the caller's report is untouched.
  if (out)
    *out = report;
  return content;
}

}  // namespace korvane
