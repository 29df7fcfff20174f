// MapView: view state arithmetic and the map/device transforms.
#include "view/mapview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "view/maptools.h"

namespace korvane {

namespace {

constexpr double kFloatMax = std::numeric_limits<Single>::max();

//! Stores a double result as a Single. Finite values beyond the float range saturate at
//! +-FLT_MAX instead of overflowing (a float conversion out of range is undefined in C++).
[[nodiscard]] Single toSingle(double v)
{
  if (v > kFloatMax)
    return std::numeric_limits<Single>::max();
  if (v < -kFloatMax)
    return std::numeric_limits<Single>::lowest();
  return static_cast<Single>(v);
}

[[nodiscard]] Integer clampScale(Integer S) { return std::clamp(S, kMinScale, kMaxScale); }

//! A device coordinate limited to +-16000. NaN has no place on a device and becomes 0.
[[nodiscard]] double clampDevice(double v)
{
  if (std::isnan(v))
    return 0.0;
  return std::clamp(v, -double(kDeviceLimit), double(kDeviceLimit));
}

//! Width or height in map units of `client` pixels at scale S (floating division).
[[nodiscard]] double mapExtent(Integer client, Integer S) { return double(client) * 100.0 / S; }

//! The largest scale at which `extent` map units fit into `client` pixels, before
//! truncation; +infinity when the axis sets no limit (nothing to fit, or no pixels).
[[nodiscard]] double fitScale(double extent, Integer client)
{
  if (!(extent > 0) || client <= 0)
    return std::numeric_limits<double>::infinity();
  return 100.0 / (extent / client);
}

}  // namespace

void MapView::setClientSize(Integer Width, Integer Height)
{
  clientWidth_ = std::max(Width, 0);
  clientHeight_ = std::max(Height, 0);
}

void MapView::restoreState(Integer Scale, Single XWind, Single YWind)
{
  scale_ = clampScale(Scale);
  xWind_ = std::isfinite(XWind) ? XWind : 0.0f;
  yWind_ = std::isfinite(YWind) ? YWind : 0.0f;
  // Scale * 0.01 in double, rounded once: the Single nearest to Scale / 100 (0.1 for 10),
  // which 0.01f would miss for about a quarter of the scales.
  scaleKoef_ = toSingle(scale_ * 0.01);
}

// ---- transforms ---------------------------------------------------------------------------

void MapView::toMap(Single& X, Single& Y) const
{
  // The factor is rounded to single precision before it is applied; the product and sum
  // are rounded once, when stored.
  const Single f = Single(100.0 / scale_);
  X = toSingle(double(X) * f + xWind_);
  Y = toSingle(double(Y) * f + yWind_);
}

void MapView::toDevice(Single& X, Single& Y) const
{
  const Single k = deviceFactor();  // single-precision product
  X = Single(clampDevice((double(X) - xWind_) * k));
  Y = Single(clampDevice((double(Y) - yWind_) * k));
}

TPoint MapView::toDevicePoint(Single X, Single Y) const
{
  const Single k = deviceFactor();
  // Clamping before rounding gives the same integers as rounding first (the limits are
  // whole numbers and rounding is monotonic) and keeps huge values away from the integer
  // conversion.
  return {Round(clampDevice((double(X) - xWind_) * k)), Round(clampDevice((double(Y) - yWind_) * k))};
}

namespace {

//! The per-vertex loop shared by the array forms; `at(i)` yields vertex i.
template <class At>
void convertVertices(Single xWind, Single yWind, Single k, Integer n, At at, TPoint* out)
{
  for (Integer i = 0; i < n; ++i) {
    const auto p = at(i);
    out[i].X = Round(clampDevice((double(p.X) - xWind) * k));
    out[i].Y = Round(clampDevice((double(p.Y) - yWind) * k));
  }
}

[[nodiscard]] Integer countOf(std::size_t size)
{
  return static_cast<Integer>(std::min<std::size_t>(size, std::size_t(std::numeric_limits<Integer>::max())));
}

}  // namespace

Integer MapView::toDeviceArray(const TQELMapPixel* src, Integer count, TPoint* dest, Integer capacity) const
{
  if (!src || !dest || count <= 0 || capacity <= 0)
    return 0;
  const Integer n = std::min(count, capacity);
  convertVertices(xWind_, yWind_, deviceFactor(), n, [src](Integer i) { return src[i]; }, dest);
  return n;
}

Integer MapView::toDeviceArray(std::span<const TQELMapPixel> src, std::vector<TPoint>& dest) const
{
  const Integer n = countOf(src.size());
  dest.resize(std::size_t(n));  // keeps the capacity: no allocation once large enough
  convertVertices(xWind_, yWind_, deviceFactor(), n, [src](Integer i) { return src[std::size_t(i)]; },
                  dest.data());
  return n;
}

Integer MapView::toDeviceArray(std::span<const TQelMapPoint> src, std::vector<TPoint>& dest) const
{
  const Integer n = countOf(src.size());
  dest.resize(std::size_t(n));
  convertVertices(xWind_, yWind_, deviceFactor(), n, [src](Integer i) { return src[std::size_t(i)]; },
                  dest.data());
  return n;
}

Integer MapView::toDeviceArray(const TQELMapObjectMem& Obj, std::vector<TPoint>& dest) const
{
  const Integer n = Obj.vertexCount();
  dest.resize(std::size_t(n));
  convertVertices(xWind_, yWind_, deviceFactor(), n, [&Obj](Integer i) { return Obj.vertex(i); },
                  dest.data());
  return n;
}

// ---- moving and zooming -----------------------------------------------------------------

TQelMapPoint MapView::centerEkran()
{
  viewWidth_ = toSingle(mapExtent(clientWidth_, scale_));
  viewHeight_ = toSingle(mapExtent(clientHeight_, scale_));
  return {toSingle(viewWidth_ / 2.0 + xWind_), toSingle(viewHeight_ / 2.0 + yWind_)};
}

void MapView::setScale(Integer S)
{
  S = clampScale(S);
  const TQelMapPoint c = centerEkran();  // at the old scale
  scale_ = S;
  viewWidth_ = toSingle(mapExtent(clientWidth_, S));
  viewHeight_ = toSingle(mapExtent(clientHeight_, S));
  // The new origin puts the old centre back in the middle, from the stored Singles.
  xWind_ = toSingle(c.X - viewWidth_ / 2.0);
  yWind_ = toSingle(c.Y - viewHeight_ / 2.0);
  scaleKoef_ = toSingle(S * 0.01);  // rounded once, as in restoreState
}

bool MapView::viewXY(Single X, Single Y, Integer S)
{
  if (!std::isfinite(X) || !std::isfinite(Y))
    return false;
  S = clampScale(S);
  // Integer division first (the window size in whole map units), then a floating halving.
  const std::int64_t qx = std::int64_t(clientWidth_) * 100 / S;
  const std::int64_t qy = std::int64_t(clientHeight_) * 100 / S;
  xWind_ = toSingle(double(X) - double(qx) / 2.0);
  yWind_ = toSingle(double(Y) - double(qy) / 2.0);
  scale_ = S;
  // At the same scale setScale only recentres on the centre this origin gives, so the
  // origin above survives up to the rounding of the stored Singles.
  setScale(S);
  return true;
}

bool MapView::view(Single X1, Single Y1, Single X2, Single Y2)
{
  if (!std::isfinite(X1) || !std::isfinite(Y1) || !std::isfinite(X2) || !std::isfinite(Y2))
    return false;
  if (X1 > X2)
    std::swap(X1, X2);
  if (Y1 > Y2)
    std::swap(Y1, Y2);
  // Extents in double: the difference of two Singles is exact there and cannot overflow.
  const double dx = double(X2) - X1;
  const double dy = double(Y2) - Y1;

  Integer S = scale_;
  const double fit = std::min(fitScale(dx, clientWidth_), fitScale(dy, clientHeight_));
  if (!std::isinf(fit)) {
    // Trunc toward zero, clamped in double first so huge quotients never reach the
    // integer conversion; a rectangle too large for scale 1 gets scale 1.
    S = fit >= kMaxScale ? kMaxScale : clampScale(Trunc(fit));
  }

  // Centre the rectangle with the current scale; setScale then zooms about that centre.
  xWind_ = toSingle(X1 + dx / 2.0 - mapExtent(clientWidth_, scale_) / 2.0);
  yWind_ = toSingle(Y1 + dy / 2.0 - mapExtent(clientHeight_, scale_) / 2.0);
  setScale(S);
  return true;
}

bool MapView::setXWind(Single Value)
{
  if (!std::isfinite(Value))
    return false;
  xWind_ = Value;
  return true;
}

bool MapView::setYWind(Single Value)
{
  if (!std::isfinite(Value))
    return false;
  yWind_ = Value;
  return true;
}

// ---- visibility ---------------------------------------------------------------------------

Integer MapView::outCodeView(Single X, Single Y) const
{
  return OutCode(X, Y, rectView_.X1, rectView_.Y1, rectView_.X2, rectView_.Y2);
}

}  // namespace korvane
