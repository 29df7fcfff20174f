// Snapping to vertices and edges of the objects near the pointer.
#include "edit/instruments/snap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

[[nodiscard]] bool snapsTo(Byte tag)
{
  return tag == okPolygon || tag == okLine || tag == okPixel || tag == okBezier;
}

[[nodiscard]] double dist2(double ax, double ay, double bx, double by)
{
  return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

}  // namespace

SnapResult SnapToObjects(const TQelMapList& Objects, const TQelMapIndex& Index, const MapView& View,
                         TQelMapPoint P, Integer Exclude, Integer Tolerance)
{
  SnapResult r;
  // The result stays unsnapped here, so a caller that tests snapped keeps its own point.
  if (Tolerance <= 0 || !std::isfinite(P.X) || !std::isfinite(P.Y))
    return r;
  // Pixels become map units: at scale 200 a Tolerance of 6 gives 6 * 100 / 200 = 3. The floor of 1
  // keeps a zero scale from dividing.
  const double tol = double(Tolerance) * 100.0 / double(std::max(View.scale(), 1));
  std::vector<Integer> candidates;
  if (Index.Active()) {
    Index.Candidates(Single(P.X - tol), Single(P.Y - tol), Single(P.X + tol), Single(P.Y + tol), candidates, false);
  } else {
    for (Integer i = 0; i < Objects.Count(); ++i)
      candidates.push_back(i);
  }
  // Both limits are squared, like dist2, so no root is needed. With <= below, a point exactly at
  // the tolerance still counts, and of equal distances the later candidate wins.
  double bestVertex = tol * tol, bestEdge = tol * tol;
  TQelMapPoint vertexAt{}, edgeAt{};
  bool haveVertex = false, haveEdge = false;
  for (Integer i : candidates) {
    if (i == Exclude || i < 0 || i >= Objects.Count())
      continue;
    const TQELMapObjectMem& o = Objects[i];
    if (!snapsTo(o.Tag))
      continue;
    const Single x1 = std::min({o.X, o.X1, o.X2, o.X3}), x2 = std::max({o.X, o.X1, o.X2, o.X3});
    const Single y1 = std::min({o.Y, o.Y1, o.Y2, o.Y3}), y2 = std::max({o.Y, o.Y1, o.Y2, o.Y3});
    if (x2 < P.X - tol || x1 > P.X + tol || y2 < P.Y - tol || y1 > P.Y + tol)
      continue;
    const Integer n = o.vertexCount();
    const bool bezier = o.Tag == okBezier;
    for (Integer k = 0; k < n; ++k) {
      // Only nodes 0, 3, 6, ... lie on the curve; the points between them are control points.
      if (bezier && k % 3 != 0)
        continue;
      const TQELMapPixel v = o.vertex(k);
      const double d = dist2(v.X, v.Y, P.X, P.Y);
      if (d <= bestVertex) {
        bestVertex = d;
        vertexAt = {v.X, v.Y};
        haveVertex = true;
      }
    }
    // A vertex beats an edge however near the edge is, so once one is found no further edges need
    // measuring.
    if (bezier || o.Tag == okPixel || haveVertex)
      continue;
    // A polygon has a closing edge from vertex n - 1 back to 0, which the % n below supplies; a
    // line stops one short.
    const Integer edges = o.Tag == okPolygon ? n : n - 1;
    for (Integer k = 0; k < edges; ++k) {
      const TQELMapPixel a = o.vertex(k), b = o.vertex((k + 1) % n);
      const double ex = double(b.X) - a.X, ey = double(b.Y) - a.Y;
      const double len2 = ex * ex + ey * ey;
      // Projects P onto the edge: for a (0, 0), b (10, 0) and P (4, 3), t is 0.4 and the squared
      // distance 9. Coinciding ends take t = 0 instead of dividing by zero.
      double t = len2 > 0 ? ((double(P.X) - a.X) * ex + (double(P.Y) - a.Y) * ey) / len2 : 0;
      // Keeps the foot between the edge's ends, not on its extension.
      t = std::clamp(t, 0.0, 1.0);
      const double qx = a.X + t * ex, qy = a.Y + t * ey;
      const double d = dist2(qx, qy, P.X, P.Y);
      if (d <= bestEdge) {
        bestEdge = d;
        edgeAt = {Single(qx), Single(qy)};
        haveEdge = true;
      }
    }
  }
  if (haveVertex) {
    r.snapped = r.vertex = true;
    r.point = vertexAt;
  } else if (haveEdge) {
    r.snapped = true;
    r.point = edgeAt;
  }
  return r;
}

}  // namespace korvane
