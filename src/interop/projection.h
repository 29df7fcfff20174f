// LocalProjection: longitude/latitude (WGS 84) <-> map units of one metre, for maps made from
// geographic data.
//
// The projection is equirectangular about an origin (lon0, lat0): east and north distances are
// the longitude and latitude differences times the ellipsoid's radii of curvature at lat0
// (prime vertical times cos(lat0) for longitude, meridian for latitude). Over a town (a few
// tens of kilometres) lengths come out within a fraction of a percent. Map x grows east and map
// y grows south, as the screen's y grows down:
//   x = falseX + (lon - lon0) * metresPerDegreeLon,   y = falseY - (lat - lat0) * metresPerDegreeLat
// The false origin keeps every coordinate of the data positive.
//
// A map carries its projection in the header: SysCoord = kSysCoordLocalEquirectangular,
// EdIzm = kEdIzmMetre, Mashtab 1000 (so measured lengths are metres), and the parameters as
// text in Sig, "EQC <lon0> <lat0> <falseX> <falseY>" (degrees to 7 decimals, whole metres).
//
//   LocalProjection p = LocalProjection::around(13.40, 52.52, 5000, 5000);
//   p.store(header);
//   auto back = LocalProjection::fromHeader(header);   // the same projection
#pragma once

#include <optional>

#include "model/mapfile.h"

namespace korvane {

//! SysCoord of a map projected by LocalProjection.
inline constexpr Integer kSysCoordLocalEquirectangular = 1;
//! EdIzm of a map whose unit is the metre.
inline constexpr Byte kEdIzmMetre = 1;
//! Mashtab that makes GetMeasure (length * Mashtab / 1000) answer metres for metre units.
inline constexpr Integer kMetreMashtab = 1000;

struct LonLat {
  double lon = 0;
  double lat = 0;
};

struct MapXY {
  double x = 0;
  double y = 0;
};

class LocalProjection {
 public:
  //! The projection about (lon0, lat0) with the false origin (falseX, falseY); the origin is
  //! rounded as the header stores it, so a projection read back from the header is this one.
  [[nodiscard]] static LocalProjection around(double lon0, double lat0, double falseX, double falseY);
  //! The header's projection, or none when the header carries another system or its Sig
  //! does not hold valid parameters.
  [[nodiscard]] static std::optional<LocalProjection> fromHeader(const TQelMapHeader& header);
  //! Writes SysCoord, EdIzm, Mashtab and Sig.
  void store(TQelMapHeader& header) const;

  [[nodiscard]] MapXY toMap(LonLat p) const;
  [[nodiscard]] LonLat toLonLat(MapXY p) const;

  [[nodiscard]] double lon0() const { return lon0_; }
  [[nodiscard]] double lat0() const { return lat0_; }
  [[nodiscard]] double falseX() const { return falseX_; }
  [[nodiscard]] double falseY() const { return falseY_; }
  //! The Sig text, e.g. "EQC 13.4000000 52.5200000 5000 5000".
  [[nodiscard]] AnsiString text() const;

 private:
  double lon0_ = 0, lat0_ = 0, falseX_ = 0, falseY_ = 0;
  double kx_ = 1, ky_ = 1;  //!< metres per degree of longitude and of latitude at lat0
};

}  // namespace korvane
