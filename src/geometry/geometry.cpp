// Geometry on map points: clipping codes, angles, rotation, points on a segment, an integer
// sort, curve sampling and measuring. Shared by the model, hit testing, painting and editing.
#include "geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace korvane {

namespace {

//! Hoare's quicksort with the middle element as pivot, as QuickSortInteger describes it.
//! The smaller part is sorted by recursion and the larger one by the loop, which keeps the
//! stack depth logarithmic; the parts are disjoint, so the order in which they are sorted
//! does not change the result.
template <class T, class Less>
void hoareSort(T* a, std::int64_t lo, std::int64_t hi, Less less)
{
  while (lo < hi) {
    const T pivot = a[(lo + hi) / 2];
    std::int64_t i = lo;
    std::int64_t j = hi;
    do {
      while (less(a[i], pivot))
        ++i;
      while (less(pivot, a[j]))
        --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      if (lo < j)
        hoareSort(a, lo, j, less);
      lo = i;
    } else {
      if (i < hi)
        hoareSort(a, i, hi, less);
      hi = j;
    }
  }
}

//! One raster cell entered while walking a polygon's outline.
struct Cell {
  Integer x = 0;
  Integer y = 0;
};

//! Row-major order: by y, then by x. This is the order of the key y * 60000 + x wherever
//! that key keeps rows apart (a row narrower than 60000 cells) and stays right beyond it.
[[nodiscard]] bool cellLess(const Cell& a, const Cell& b)
{
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

//! Grid steps one edge costs: 3 entries for a horizontal edge, otherwise one step per cell
//! along its major axis. Bounds both the walking time and the entries it makes.
[[nodiscard]] std::int64_t edgeWalk(const Cell& a, const Cell& b)
{
  if (a.y == b.y)
    return 3;
  const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x);
  const std::int64_t dy = std::abs(std::int64_t{b.y} - a.y);
  return std::max(dx, dy) + 1;
}

//! Enters the cells of one outline edge. The entry rules pair up the crossings of each row
//! for the scan in Square: a horizontal edge enters its first end twice and its last end
//! once; any other edge enters exactly one cell per row it covers when walked along x, or
//! every cell when walked along y.
void walkEdge(Cell a, Cell b, std::vector<Cell>& cells)
{
  if (a.y == b.y) {
    cells.push_back(a);
    cells.push_back(a);
    cells.push_back(b);
    return;
  }
  if (a.x == b.x) {
    for (Integer y = std::min(a.y, b.y), last = std::max(a.y, b.y); y <= last; ++y)
      cells.push_back({a.x, y});
    return;
  }
  // Bresenham along the major axis from the end with the smaller major coordinate. The
  // coordinates are bounded by 2^30, so the error terms fit in 64 bits with room to spare.
  const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x);
  const std::int64_t dy = std::abs(std::int64_t{b.y} - a.y);
  if (dy > dx) {
    if (a.y > b.y)
      std::swap(a, b);
    const Integer xStep = b.x > a.x ? 1 : -1;
    std::int64_t d = 2 * dx - dy;
    Integer x = a.x;
    cells.push_back(a);
    for (Integer y = a.y + 1; y <= b.y; ++y) {
      if (d < 0) {
        d += 2 * dx;
      } else {
        x += xStep;
        d += 2 * (dx - dy);
      }
      cells.push_back({x, y});
    }
  } else {
    if (a.x > b.x)
      std::swap(a, b);
    const Integer yStep = b.y > a.y ? 1 : -1;
    std::int64_t d = 2 * dy - dx;
    Integer y = a.y;
    cells.push_back(a);
    for (Integer x = a.x + 1; x <= b.x; ++x) {
      if (d < 0) {
        d += 2 * dy;
      } else {
        y += yStep;
        d += 2 * (dy - dx);
        cells.push_back({x, y});  // only where y changes: one entry per row
      }
    }
  }
}

//! Euclidean distance in double, as sqrt(dx^2 + dy^2).
[[nodiscard]] double distance(Single X1, Single Y1, Single X2, Single Y2)
{
  const double dx = double(X2) - X1;
  const double dy = double(Y2) - Y1;
  return std::sqrt(dx * dx + dy * dy);
}

//! Beyond this magnitude a vertex cannot be truncated to an Integer with differences that
//! still fit; no map comes near it.
constexpr double kSquareMaxCoordinate = 1 << 30;

}  // namespace

// ---- clipping codes ---------------------------------------------------------------------

bool TestCoo(Single X, Single Y, Single XMin, Single YMin, Single XMax, Single YMax)
{
  return OutCode(X, Y, XMin, YMin, XMax, YMax) == 0;
}

bool TestObject(Single X1, Single Y1, Single X2, Single Y2,
                Single XMin, Single YMin, Single XMax, Single YMax)
{
  return (OutCode(X1, Y1, XMin, YMin, XMax, YMax) & OutCode(X2, Y2, XMin, YMin, XMax, YMax)) == 0;
}

// ---- angles, rotation, points on a segment ----------------------------------------------

Single Ugol(Single X1, Single Y1, Single X2, Single Y2)
{
  if (X1 == X2)
    return Y2 < Y1 ? 90.0f : 270.0f;
  if (Y1 == Y2)
    return X2 < X1 ? 180.0f : 0.0f;
  // Screen y grows downward, so the rise is Y1 - Y2.
  const double r = std::atan((double(Y1) - Y2) / (double(X2) - X1)) * 180.0 / std::numbers::pi;
  if (X2 < X1)
    return Single(r + 180.0);
  if (Y2 < Y1)
    return Single(r);
  return Single(r + 360.0);
}

void Rotate(Single CX, Single CY, Single Angle, Single& X, Single& Y)
{
  // Polar form about the centre. A negative radius stands for the left half-plane, where
  // the arctangent alone would point the wrong way.
  const double dx = double(X) - CX;
  const double dy = double(Y) - CY;
  double r = std::sqrt(dx * dx + dy * dy);
  if (dx < 0)
    r = -r;
  double phi;
  if (dx == 0)
    phi = dy < 0 ? -std::numbers::pi / 2 : std::numbers::pi / 2;
  else
    phi = std::atan(dy / dx);
  phi -= Angle * Rad;
  Y = Single(CY + std::sin(phi) * r);
  X = Single(CX + std::cos(phi) * r);
}

void Rotate(Single CX, Single CY, Single Angle, Integer& X, Integer& Y)
{
  // The turn is computed on Singles; only the final Singles are rounded.
  Single sx = Single(X);
  Single sy = Single(Y);
  Rotate(CX, CY, Angle, sx, sy);
  X = Round(sx);
  Y = Round(sy);
}

namespace {

//! LinePoint's result before it is stored: the rounding of the length is the one step that
//! makes a 10.4 long segment count as 10, and must stay here.
void linePointExact(Single X1, Single Y1, Single X2, Single Y2, Single Distance, double& x, double& y)
{
  const double dx = double(X2) - X1;
  const double dy = double(Y2) - Y1;
  const Integer length = Round(std::sqrt(dx * dx + dy * dy));
  const double t = length == 0 ? 0.0 : Distance / double(length);
  x = X1 + dx * t;
  y = Y1 + dy * t;
}

}  // namespace

void LinePoint(Single X1, Single Y1, Single X2, Single Y2, Single Distance, Single& X, Single& Y)
{
  double x, y;
  linePointExact(X1, Y1, X2, Y2, Distance, x, y);
  X = Single(x);
  Y = Single(y);
}

void LinePoint(Single X1, Single Y1, Single X2, Single Y2, Single Distance, Integer& X, Integer& Y)
{
  double x, y;
  linePointExact(X1, Y1, X2, Y2, Distance, x, y);
  X = Round(x);
  Y = Round(y);
}

// ---- lists of numbers ---------------------------------------------------------------------

void MinMaxValue(const Single* values, int count, Single& Min, Single& Max)
{
  if (count <= 0) {
    Min = Max = 0;
    return;
  }
  Min = Max = values[0];
  for (int k = 1; k < count; ++k) {
    const Single v = values[k];
    if (Min > v)
      Min = v;
    else if (Max < v)
      Max = v;
  }
}

void MinMaxValue(std::span<const Single> values, Single& Min, Single& Max)
{
  MinMaxValue(values.data(), int(values.size()), Min, Max);
}

void MinMaxValue(std::initializer_list<Single> values, Single& Min, Single& Max)
{
  MinMaxValue(values.begin(), int(values.size()), Min, Max);
}

void QuickSortInteger(Integer* a, int Lo, int Hi)
{
  hoareSort(a, Lo, Hi, [](Integer l, Integer r) { return l < r; });
}

void QuickSortInteger(std::vector<Integer>& a)
{
  if (!a.empty())
    hoareSort(a.data(), 0, std::int64_t(a.size()) - 1, [](Integer l, Integer r) { return l < r; });
}

void SortPositions(std::vector<Integer>& v)
{
  if (v.size() > 32) {
    std::sort(v.begin(), v.end());
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i) {
    const Integer x = v[i];
    std::size_t j = i;
    for (; j > 0 && v[j - 1] > x; --j)
      v[j] = v[j - 1];
    v[j] = x;
  }
}


// ---- curves ---------------------------------------------------------------------------------

void KorvaneBezier(const TQelMapPoint* Points, int n, std::vector<TQelMapPoint>& BezierPoints)
{
  for (int s = 0; 3 * s + 3 <= n - 1; ++s) {
    const TQelMapPoint& p0 = Points[3 * s];
    const TQelMapPoint& p1 = Points[3 * s + 1];
    const TQelMapPoint& p2 = Points[3 * s + 2];
    const TQelMapPoint& p3 = Points[3 * s + 3];
    // Polynomial coefficients per coordinate.
    const double cx = 3.0 * (double(p1.X) - p0.X);
    const double bx = 3.0 * (double(p2.X) - p1.X) - cx;
    const double ax = double(p3.X) - p0.X - cx - bx;
    const double cy = 3.0 * (double(p1.Y) - p0.Y);
    const double by = 3.0 * (double(p2.Y) - p1.Y) - cy;
    const double ay = double(p3.Y) - p0.Y - cy - by;
    // t accumulates in steps of 0.05; the bound 0.9999 absorbs the accumulated error so
    // that exactly 20 samples are taken, and the end point is appended exactly.
    for (double t = 0.0; t <= 0.9999; t += 0.05) {
      const double t2 = t * t;
      const double t3 = t2 * t;
      BezierPoints.push_back({Single(ax * t3 + bx * t2 + cx * t + p0.X),
                              Single(ay * t3 + by * t2 + cy * t + p0.Y)});
    }
    BezierPoints.push_back(p3);
  }
}

void KorvaneBezier(std::span<const TQelMapPoint> Points, std::vector<TQelMapPoint>& BezierPoints)
{
  KorvaneBezier(Points.data(), int(Points.size()), BezierPoints);
}

void GetEllipsePoint(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3,
                     Single X4, Single Y4, TQelMapPoint Points[kEllipsePointCount])
{
  // Half of the constant that makes one cubic segment a quarter circle.
  constexpr double K = 0.2761423749154;
  const double l1 = distance(X1, Y1, X2, Y2);  // side C1C2
  const double l2 = distance(X1, Y1, X4, Y4);  // side C1C4
  const Single half1 = Single(l1 / 2);
  const Single half2 = Single(l2 / 2);
  const Single k1 = Single(K * l1);
  const Single k2 = Single(K * l2);
  TQelMapPoint* P = Points;
  // Every step goes through LinePoint, so each one measures against its rounded length.
  // Side midpoints: the points where the curve touches the rectangle.
  LinePoint(X1, Y1, X4, Y4, half2, P[0].X, P[0].Y);
  LinePoint(X1, Y1, X2, Y2, half1, P[3].X, P[3].Y);
  LinePoint(X3, Y3, X2, Y2, half2, P[6].X, P[6].Y);
  LinePoint(X3, Y3, X4, Y4, half1, P[9].X, P[9].Y);
  // Control points: from each midpoint toward the neighbouring corners.
  LinePoint(P[0].X, P[0].Y, X1, Y1, k2, P[1].X, P[1].Y);
  LinePoint(P[3].X, P[3].Y, X1, Y1, k1, P[2].X, P[2].Y);
  LinePoint(P[3].X, P[3].Y, X2, Y2, k1, P[4].X, P[4].Y);
  LinePoint(P[6].X, P[6].Y, X2, Y2, k2, P[5].X, P[5].Y);
  LinePoint(P[6].X, P[6].Y, X3, Y3, k2, P[7].X, P[7].Y);
  LinePoint(P[9].X, P[9].Y, X3, Y3, k1, P[8].X, P[8].Y);
  LinePoint(P[9].X, P[9].Y, X4, Y4, k1, P[10].X, P[10].Y);
  LinePoint(P[0].X, P[0].Y, X4, Y4, k2, P[11].X, P[11].Y);
  P[12] = P[0];
}


// ---- measuring -------------------------------------------------------------------------------

Single Square(std::vector<TQelMapPoint>& Points, Integer Mashtab)
{
  const std::size_t n = Points.size();
  if (n < 3)
    return 0;

  // Above 1:1000 the vertices are scaled to thousandths of Mashtab and rounded to whole
  // units in the caller's array: the caller keeps the scaled polygon, and the cell count
  // below depends on this rounding happening before the truncation to cells.
  const bool scaled = Mashtab > 1000;
  auto scale = [&](Single v) { return scaled ? double(v) * Mashtab / 1000.0 : double(v); };
  for (const TQelMapPoint& p : Points) {
    const double x = scale(p.X);
    const double y = scale(p.Y);
    if (!(std::fabs(x) <= kSquareMaxCoordinate && std::fabs(y) <= kSquareMaxCoordinate))
      return 0;  // also catches NaN
  }
  if (scaled) {
    for (TQelMapPoint& p : Points) {
      p.X = Single(Round(scale(p.X)));
      p.Y = Single(Round(scale(p.Y)));
    }
  }

  // Vertices on the integer grid, truncated toward zero.
  std::vector<Cell> corners(n);
  for (std::size_t k = 0; k < n; ++k)
    corners[k] = {Trunc(Points[k].X), Trunc(Points[k].Y)};

  // Edges k -> k+1, then the closing edge from the first vertex to the last.
  std::int64_t walk = edgeWalk(corners[0], corners[n - 1]);
  for (std::size_t k = 0; k + 1 < n; ++k)
    walk += edgeWalk(corners[k], corners[k + 1]);
  if (walk > kSquareMaxWalk)
    return 0;

  std::vector<Cell> cells;
  cells.reserve(std::size_t(walk));
  for (std::size_t k = 0; k + 1 < n; ++k)
    walkEdge(corners[k], corners[k + 1], cells);
  walkEdge(corners[0], corners[n - 1], cells);

  const std::int64_t count = std::int64_t(cells.size());
  hoareSort(cells.data(), 0, count - 1, cellLess);

  // Each row's entries pair up into runs from one crossing to the next; a run counts its
  // cells with both ends. An entry left without a partner adds its gap to the entry before
  // it in the same row. The last one or two entries never start a pair.
  double area = 0;
  std::int64_t i = 0;
  while (i < count - 2) {
    const Cell& c = cells[std::size_t(i)];
    const Cell& next = cells[std::size_t(i + 1)];
    if (c.y == next.y) {
      area += std::abs(std::int64_t{next.x} - c.x) + 1;
      i += 2;
    } else {
      if (i > 0 && cells[std::size_t(i - 1)].y == c.y)
        area += std::abs(std::int64_t{c.x} - cells[std::size_t(i - 1)].x);
      i += 1;
    }
  }
  return Single(area);
}

Single GetMeasure(Integer Count, const std::vector<TQelMapPoint>& Points, Integer Mashtab)
{
  if (Points.size() < 2)
    return 0;
  const std::int64_t count = std::min<std::int64_t>(Count, std::int64_t(Points.size()));
  double length = 0;
  for (std::int64_t k = 1; k < count; ++k) {
    const TQelMapPoint& a = Points[std::size_t(k - 1)];
    const TQelMapPoint& b = Points[std::size_t(k)];
    length += distance(a.X, a.Y, b.X, b.Y);
  }
  return Single(length * Mashtab / 1000.0);
}

}  // namespace korvane
