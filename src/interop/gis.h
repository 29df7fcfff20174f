// GIS interchange through GDAL/OGR: a map written to and read from GeoPackage (.gpkg),
// GeoJSON (.geojson, .json) and ESRI Shapefile (.shp).
//
// Layers, one per kind of object, with one set of attribute fields for all:
//   polygons  polygons (kind 0) and ellipses (kind 6, their stored corner points)
//   lines     lines (kind 1) and Bezier curves (kind 5, their control points)
//   points    point marks (kind 2), as multipoints
//   labels    text labels (kind 3), at their anchor
//   notes     notes (kind 7), at their anchor
//   streets   the street directory, without geometry: code and name
// Fields: code, kind, category, plane, lock, pen_color, pen_style, pen_width, pen_flags,
// brushcolor, brushstyle, street, house, street2, house2 (names, UTF-8), text, angle, size,
// font (labels), library, icon, text (notes); streets: code, name.
//
// Coordinates are longitude/latitude (EPSG:4326) when the map carries a LocalProjection (a map
// imported from OpenStreetMap or from geographic data), and map units otherwise, with y
// negated so that north is up in a GIS. The projection, name and scale travel as dataset
// metadata where the format keeps it (GeoPackage), so a map read back is the map written.
//
// Format details: a GeoJSON file holds one layer, so all kinds go into it and an extra field
// "layer" names each feature's kind. A shapefile holds one layer, so exporting OUT.shp writes
// OUT_polygons.shp, OUT_lines.shp … beside it (kinds without objects are left out), and
// importing OUT.shp reads those files (or OUT.shp itself when it exists).
//
// What a layer cannot hold: group members are exported as objects of their own (the group
// is not kept); bitmaps are left out; both are counted. Reading foreign data: polygons with
// holes and multipolygons become one polygon of chained rings (filled even-odd, as the OSM
// import does), multilines become one line each, points become notes when they carry a text
// or icon and point marks otherwise. Features with more than kMaxImportVertices vertices, or
// with non-finite coordinates, are skipped and counted. GDAL's GeoJSON parser holds a whole
// feature in memory before handing it over, so there the bound is its own: a GeoJSON feature
// that would take more than 64 MB to parse (about kMaxImportVertices vertices) makes the
// file unreadable, an error rather than a skip, so that memory stays bounded.
//
// Errors (EGisError): a file GDAL cannot open or create, a write that fails. Export writes to
// a temporary file beside the target and renames it over the target only when complete;
// import parses into new structures.
#pragma once

#include <functional>
#include <span>
#include <string>

#include <QString>

#include "model/mapfile.h"

namespace korvane {

class EGisError : public EStreamError {
  using EStreamError::EStreamError;
};

struct GisReport {
  long long polygons = 0, lines = 0, points = 0, labels = 0, notes = 0, streets = 0;
  long long groupMembers = 0;     //!< export: members of groups written as objects of their own
  long long bitmapsSkipped = 0;   //!< export
  long long tooLargeSkipped = 0;  //!< import: more than kMaxImportVertices vertices
  long long invalidSkipped = 0;   //!< import: no geometry, empty or non-finite coordinates
  long long transliterated = 0;   //!< import: texts stored transliterated
  [[nodiscard]] std::string summary() const;
};

using GisProgress = std::function<void(int position)>;

//! Whether the path's extension names a format of this module.
[[nodiscard]] bool IsGisFileName(const QString& path);

void ExportGis(const QString& path, const TQelMapHeader& header, std::span<const MapStreet> streets,
               const TQelMapList& objects, const GisProgress& progress = {},
               GisReport* report = nullptr);

[[nodiscard]] MapFileContent ImportGis(const QString& path, const GisProgress& progress = {},
                                       GisReport* report = nullptr);

}  // namespace korvane
