// A small OpenStreetMap area written by the interop tests: addressed and unaddressed
// buildings, a corner building with two addresses, a multipolygon with a hole, named
// streets (one without buildings), a park, a river, a bakery and a few unknown tags.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace korvane::testing {

//! Node 1 … 30 lie about (13.40 E, 52.52 N); "Hauptstraße" runs due east from node 20 to 21,
//! 0.01° long; "Goethestraße" runs from node 22 north-east to node 23 (its long segment) and
//! on to node 24.
inline constexpr double kHauptLon0 = 13.400, kHauptLon1 = 13.410, kHauptLat = 52.520;
// The four numbers repeat nodes 22 and 23 of the XML below, as the Hauptstraße numbers repeat
// nodes 20 and 21. Nothing ties them together, so moving a node means editing both places. Node 24
// is left out because tests compare the label with the longest segment: 22 to 23 spans 0.003° by
// 0.002°, while 23 to 24 spans 0.0005° by 0.0002°.
inline constexpr double kGoetheLon0 = 13.401, kGoetheLat0 = 52.521, kGoetheLon1 = 13.404,
                        kGoetheLat1 = 52.523;

//! The area as OSM XML (UTF-8).
inline QByteArray SmallOsmArea()
{
  // The raw string starts right after the parenthesis because an XML declaration must stand at the
  // very first byte. The source has to stay UTF-8, since the bytes of ß, ä and ü go into the array
  // as written. Ways 200 and 201 carry no tags; relation 500 joins them and holds the building
  // tag, so together they make one object. Tests depend on exact totals of this text (5 polygons,
  // 4 lines, 5 labels, 1 note), on six names with non-ASCII letters, and on a single closing osm
  // tag, which one test replaces to append elements. Adding an element means updating those
  // expectations.
  return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6" generator="korvane tests">
  <node id="1" version="1" lat="52.5190" lon="13.4010"/>
  <node id="2" version="1" lat="52.5190" lon="13.4012"/>
  <node id="3" version="1" lat="52.5192" lon="13.4012"/>
  <node id="4" version="1" lat="52.5192" lon="13.4010"/>
  <node id="5" version="1" lat="52.5190" lon="13.4020"/>
  <node id="6" version="1" lat="52.5190" lon="13.4022"/>
  <node id="7" version="1" lat="52.5192" lon="13.4022"/>
  <node id="8" version="1" lat="52.5192" lon="13.4020"/>
  <node id="9" version="1" lat="52.5195" lon="13.4030"/>
  <node id="10" version="1" lat="52.5195" lon="13.4033"/>
  <node id="11" version="1" lat="52.5198" lon="13.4033"/>
  <node id="12" version="1" lat="52.5198" lon="13.4030"/>
  <node id="13" version="1" lat="52.5180" lon="13.4050"/>
  <node id="14" version="1" lat="52.5180" lon="13.4060"/>
  <node id="15" version="1" lat="52.5186" lon="13.4060"/>
  <node id="16" version="1" lat="52.5186" lon="13.4050"/>
  <node id="17" version="1" lat="52.5182" lon="13.4053"/>
  <node id="18" version="1" lat="52.5182" lon="13.4057"/>
  <node id="19" version="1" lat="52.5184" lon="13.4057"/>
  <node id="29" version="1" lat="52.5184" lon="13.4053"/>
  <node id="20" version="1" lat="52.5200" lon="13.4000"/>
  <node id="21" version="1" lat="52.5200" lon="13.4100"/>
  <node id="22" version="1" lat="52.5210" lon="13.4010"/>
  <node id="23" version="1" lat="52.5230" lon="13.4040"/>
  <node id="24" version="1" lat="52.5232" lon="13.4045"/>
  <node id="25" version="1" lat="52.5170" lon="13.4000"/>
  <node id="26" version="1" lat="52.5170" lon="13.4100"/>
  <node id="31" version="1" lat="52.5240" lon="13.4060"/>
  <node id="32" version="1" lat="52.5240" lon="13.4070"/>
  <node id="33" version="1" lat="52.5246" lon="13.4070"/>
  <node id="34" version="1" lat="52.5246" lon="13.4060"/>
  <node id="40" version="1" lat="52.5215" lon="13.4080"/>
  <node id="41" version="1" lat="52.5216" lon="13.4090"/>
  <node id="50" version="1" lat="52.5199" lon="13.4025">
    <tag k="shop" v="bakery"/>
    <tag k="name" v="Bäckerei Müller"/>
  </node>
  <node id="51" version="1" lat="52.5199" lon="13.4026">
    <tag k="frobnicate" v="yes"/>
  </node>
  <way id="100" version="1">
    <nd ref="1"/><nd ref="2"/><nd ref="3"/><nd ref="4"/><nd ref="1"/>
    <tag k="building" v="yes"/>
    <tag k="addr:street" v="Goethestraße"/>
    <tag k="addr:housenumber" v="5"/>
  </way>
  <way id="101" version="1">
    <nd ref="5"/><nd ref="6"/><nd ref="7"/><nd ref="8"/><nd ref="5"/>
    <tag k="building" v="house"/>
  </way>
  <way id="102" version="1">
    <nd ref="9"/><nd ref="10"/><nd ref="11"/><nd ref="12"/><nd ref="9"/>
    <tag k="building" v="yes"/>
    <tag k="addr:street" v="Hauptstraße"/>
    <tag k="addr:housenumber" v="1"/>
    <tag k="addr:street2" v="Goethestraße"/>
    <tag k="addr:housenumber2" v="2a"/>
  </way>
  <way id="200" version="1">
    <nd ref="13"/><nd ref="14"/><nd ref="15"/><nd ref="16"/><nd ref="13"/>
  </way>
  <way id="201" version="1">
    <nd ref="17"/><nd ref="18"/><nd ref="19"/><nd ref="29"/><nd ref="17"/>
  </way>
  <way id="300" version="1">
    <nd ref="20"/><nd ref="21"/>
    <tag k="highway" v="primary"/>
    <tag k="name" v="Hauptstraße"/>
  </way>
  <way id="301" version="1">
    <nd ref="22"/><nd ref="23"/><nd ref="24"/>
    <tag k="highway" v="residential"/>
    <tag k="name" v="Goethestraße"/>
  </way>
  <way id="302" version="1">
    <nd ref="40"/><nd ref="41"/>
    <tag k="highway" v="residential"/>
    <tag k="name" v="Leere Gasse"/>
  </way>
  <way id="400" version="1">
    <nd ref="31"/><nd ref="32"/><nd ref="33"/><nd ref="34"/><nd ref="31"/>
    <tag k="leisure" v="park"/>
    <tag k="name" v="Stadtpark"/>
  </way>
  <way id="401" version="1">
    <nd ref="25"/><nd ref="26"/>
    <tag k="waterway" v="river"/>
    <tag k="name" v="Spree"/>
  </way>
  <way id="402" version="1">
    <nd ref="40"/><nd ref="41"/>
    <tag k="barrier" v="fence"/>
  </way>
  <relation id="500" version="1">
    <member type="way" ref="200" role="outer"/>
    <member type="way" ref="201" role="inner"/>
    <tag k="type" v="multipolygon"/>
    <tag k="building" v="yes"/>
  </relation>
</osm>
)");
}

// Creates the file or replaces its old content, since WriteOnly alone truncates. The result is
// false if the file can't be opened or if fewer bytes were taken than given, so callers wrap it in
// ASSERT_TRUE. An empty array succeeds too: write returns 0, which equals size 0, and an empty
// file is left behind, as the "empty.osm" case needs.
inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
  // The destructor closes the file on return and hands buffered bytes to the system, so a caller
  // can open the path for reading straight afterwards.
  QFile f(path);
  // The && keeps write from running on a file that did not open.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace korvane::testing
