// osmstyle: the one table that says what an OpenStreetMap feature becomes on the map — its
// kind, category (Typ), display plane, pen and brush, and for points of interest the picture
// of the built-in icon library "Default" its note shows.
//
// Rules are tried in table order and the first whose tag matches wins, so specific rules come
// before general ones (building:material=wood before building=*). A rule matches an area (a
// closed way or a multipolygon), a line (a way) or a point (a node; an area's point-of-interest
// tags also give a note at its centre). Tags no rule names are skipped and counted by the
// importer.
//
//   const OsmRule* r = MatchOsmRule(OsmGeometry::Area, [&](const char* k) { return tags[k]; });
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "model/mapobject.h"
#include "platform/rtl.h"

namespace korvane {

enum class OsmGeometry : Byte { Area, Line, Point };

struct OsmRule {
  OsmGeometry geometry;
  std::string_view key;
  //! The value the tag must have; "*" takes any value except "no".
  std::string_view value;
  Integer typ;    //!< category
  Integer plane;  //!< display plane
  TQELMapPen pen;
  TQELMapBrush brush;
  //! Points: the picture of "Default" the note shows ("0" … "61"), −1 for none.
  int icon = -1;
  //! Points: the note's text (UTF-8) when the feature has no name.
  std::string_view text = {};
  //! Lines: the size (map units) of the name label placed along the line; areas: of the
  //! level name label at its centre; 0 for no label.
  Integer labelSize = 0;
  //! The colour of that label.
  TColor labelColor = 0;
};

//! The whole table, in matching order.
[[nodiscard]] std::span<const OsmRule> OsmRules();

//! Value of a tag, or nullptr when the feature lacks it.
using OsmTagLookup = std::function<const char*(const char* key)>;

//! The first rule for that geometry whose tag the feature has; nullptr when none matches.
[[nodiscard]] const OsmRule* MatchOsmRule(OsmGeometry geometry, const OsmTagLookup& tag);

//! The first point rule whose note shows picture `icon`; nullptr when none.
[[nodiscard]] const OsmRule* OsmPointRuleForIcon(int icon);

}  // namespace korvane
