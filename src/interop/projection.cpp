// LocalProjection: the equirectangular projection about an origin, and its header text.
#include "interop/projection.h"

#include <cmath>
#include <algorithm>
#include <numbers>
#include <sstream>

#include <QString>

namespace korvane {

namespace {

// The WGS 84 ellipsoid: equatorial radius in metres, flattening, and the squared eccentricity
// derived from it, about 0.00669438.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1 / 298.257223563;
constexpr double kWgs84E2 = kWgs84F * (2 - kWgs84F);
constexpr char kSigTag[] = "EQC";

double roundTo(double v, double step) { return std::round(v / step) * step; }

}  // namespace

LocalProjection LocalProjection::around(double lon0, double lat0, double falseX, double falseY)
{
  LocalProjection p;
  // Rounding comes before the scales are computed, so a projection read back from its
  // seven-decimal text gets the same scales.
  p.lon0_ = roundTo(lon0, 1e-7);
  // The clamp keeps cos(phi) clear of zero at the poles, where toLonLat() would divide by a
  // vanishing kx_.
  p.lat0_ = roundTo(std::clamp(lat0, -89.0, 89.0), 1e-7);
  p.falseX_ = std::round(falseX);
  p.falseY_ = std::round(falseY);
  const double phi = p.lat0_ * std::numbers::pi / 180;
  const double s = std::sin(phi);
  const double w = 1 - kWgs84E2 * s * s;
  const double primeVertical = kWgs84A / std::sqrt(w);
  const double meridian = kWgs84A * (1 - kWgs84E2) / (w * std::sqrt(w));
  // Radius times one degree in radians. At the equator this gives about 111319.5 m per degree of
  // longitude and 110574.3 m per degree of latitude.
  p.kx_ = primeVertical * std::cos(phi) * std::numbers::pi / 180;
  p.ky_ = meridian * std::numbers::pi / 180;
  return p;
}

std::optional<LocalProjection> LocalProjection::fromHeader(const TQelMapHeader& header)
{
  if (header.SysCoord != kSysCoordLocalEquirectangular)
    return std::nullopt;
  std::istringstream in(header.Sig);
  // The classic locale reads "52.52" with a point even if the program's global locale uses a
  // decimal comma.
  in.imbue(std::locale::classic());
  std::string tag;
  double lon = 0, lat = 0, fx = 0, fy = 0;
  if (!(in >> tag >> lon >> lat >> fx >> fy) || tag != kSigTag)
    return std::nullopt;
  // The latitude limit equals the clamp in around(), so an accepted header is never moved to
  // another origin.
  if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(fx) || !std::isfinite(fy) ||
      std::abs(lon) > 180 || std::abs(lat) > 89 || std::abs(fx) > 1e7 || std::abs(fy) > 1e7)
    return std::nullopt;
  return around(lon, lat, fx, fy);
}

AnsiString LocalProjection::text() const
{
  // QString::number spells numbers the same under every locale.
  return QStringLiteral("%1 %2 %3 %4 %5")
      .arg(QLatin1String(kSigTag), QString::number(lon0_, 'f', 7), QString::number(lat0_, 'f', 7),
           QString::number(falseX_, 'f', 0), QString::number(falseY_, 'f', 0))
      .toStdString();
}

void LocalProjection::store(TQelMapHeader& header) const
{
  header.SysCoord = kSysCoordLocalEquirectangular;
  header.EdIzm = kEdIzmMetre;
  header.Mashtab = kMetreMashtab;
  header.Sig = text();
}

// Latitude is subtracted because map y grows south: a point north of the origin gets a y below
// falseY_.
MapXY LocalProjection::toMap(LonLat p) const
{
  return {falseX_ + (p.lon - lon0_) * kx_, falseY_ - (p.lat - lat0_) * ky_};
}

// Solves toMap() for longitude and latitude; the minus sign on y returns for the same reason.
LonLat LocalProjection::toLonLat(MapXY p) const
{
  return {lon0_ + (p.x - falseX_) / kx_, lat0_ - (p.y - falseY_) / ky_};
}

}  // namespace korvane
