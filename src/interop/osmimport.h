// ImportOsm: an OpenStreetMap file (XML .osm, .osm.bz2, .osm.gz or PBF .osm.pbf) turned into a
// map of one metre per map unit: buildings with their addresses in the street directory,
// streets with their names along them, water, green areas, land use, railways and points of
// interest as notes with the icons of the built-in library "Default".
//
// The file is read twice with libosmium: first its multipolygon relations, then everything,
// node locations kept in memory for the ways, areas (closed ways and multipolygons, holes
// kept) assembled by osmium's area assembler. What each feature becomes is said by the table
// of osmstyle.h. The result is projected by a LocalProjection about the centre of the data
// (or of the bounding box given), which the header carries, so an export can go back to
// longitude and latitude.
//
// Rules for what cannot be imported as it is (each counted in the report):
// - features whose tags no rule names are skipped;
// - ways and areas that refer to nodes the file lacks are skipped;
// - multipolygons that lack member ways, and rings the area assembler cannot close, are
//   skipped;
// - features with more than kMaxImportVertices vertices are skipped;
// - with a bounding box, features lying wholly outside it are skipped;
// - names with characters Windows-1251 lacks are transliterated (UnicodeToAnsi);
// - a polygon with holes or several outer rings is one polygon whose rings follow one
//   another, each closed, joined through the first vertex: the map fills polygons even-odd,
//   so the holes stay empty.
// A file that is empty, not OpenStreetMap, truncated or malformed raises EOsmImportError
// naming the file; nothing is returned then.
//
//   OsmImportOptions opt;
//   opt.progress = [&](int position) { bar.setValue(position); };
//   OsmImportReport report;
//   MapFileContent map = ImportOsm("city.osm.pbf", opt, &report);
//   SaveMapFile("city.map", map.header, map.streets, map.objects);
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "model/mapfile.h"

namespace korvane {

class EOsmImportError : public EReadError {
  using EReadError::EReadError;
};

struct OsmBoundingBox {
  double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
};

struct OsmImportOptions {
  //! Only features reaching into this box are imported; the projection is centred on it.
  std::optional<OsmBoundingBox> bbox;
  //! Positions 0 … 100 as the map's OnProgress reports them; the last call is 100.
  std::function<void(int position)> progress;
  //! The map's name; empty takes the file's base name.
  AnsiString name;
};

struct OsmImportReport {
  long long nodes = 0, ways = 0, relations = 0;  //!< read from the file
  long long polygons = 0, lines = 0, labels = 0, notes = 0;  //!< objects made
  long long buildings = 0, addressed = 0;  //!< building polygons, those with an address
  long long streets = 0;                   //!< streets in the directory
  long long unknownSkipped = 0;       //!< features with tags no rule names
  long long missingNodesSkipped = 0;  //!< ways and areas referring to missing nodes
  long long invalidAreasSkipped = 0;  //!< multipolygons missing members, broken rings
  long long tooLargeSkipped = 0;      //!< features with too many vertices
  long long outsideSkipped = 0;       //!< features outside the bounding box
  long long transliterated = 0;       //!< names stored transliterated
  //! One line per count, for the tool and the editor.
  [[nodiscard]] std::string summary() const;
};

//! Parses "minlon,minlat,maxlon,maxlat"; none for anything else (or an empty box).
[[nodiscard]] std::optional<OsmBoundingBox> ParseOsmBoundingBox(const QString& text);

//! Reads the file into a new map. Raises EOsmImportError on bad input.
[[nodiscard]] MapFileContent ImportOsm(const QString& path, const OsmImportOptions& options,
                                       OsmImportReport* report = nullptr);

//! Writes the map (from a LocalProjection-free sample such as the sample town) as OSM XML,
//! its map units taken as metres about (lon0, lat0): buildings with addresses, streets,
//! parks, water, rivers and notes, for tests and benchmarks of the importer. Saved through
//! a temporary file; raises EWriteError.
void WriteMapAsOsm(const QString& path, const MapFileContent& map, double lon0, double lat0);

}  // namespace korvane
