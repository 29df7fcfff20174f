// Geometry on map points: clipping codes, angles, rotation, points along a segment, an
// integer sort, curve sampling and measuring. Pure functions of their arguments; the model,
// the view and editing share them.
//
// Coordinates come in as Singles; every intermediate is computed in double. A few routines
// round to whole numbers at one fixed step (the segment length in LinePoint, the scaled
// vertices in Square). Results that other parts of the map rely on depend on exactly where
// that rounding happens, so each place is marked.
//
//   Single x = 10, y = 0;
//   Rotate(0, 0, 90, x, y);         // a quarter turn counter-clockwise on screen: (0, -10)
//   std::vector<TQelMapPoint> sq{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
//   Single area = Square(sq, 1000); // 113 raster cells
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "geometry/point.h"
#include "platform/rtl.h"

namespace korvane {

//! Degrees to radians (pi / 180).
inline constexpr double Rad = 0.017453292519943295;

// ---- clipping codes ---------------------------------------------------------------------

//! Outcode bits of a point against a rectangle. Map y grows downward, so "above" is the
//! smaller y. The comparisons are strict: the edges count as inside.
enum TOutCodeBit : Integer { ocLeft = 1, ocAbove = 2, ocRight = 4, ocBelow = 8 };

//! The four-bit outcode of (X, Y) against (XMin, YMin)-(XMax, YMax). Inline: the paint
//! preparation asks it for every candidate's corners.
[[nodiscard]] inline Integer OutCode(Single X, Single Y, Single XMin, Single YMin, Single XMax, Single YMax)
{
  Integer code = 0;
  if (X < XMin)
    code |= ocLeft;
  else if (X > XMax)
    code |= ocRight;
  if (Y < YMin)
    code |= ocAbove;
  else if (Y > YMax)
    code |= ocBelow;
  return code;
}
//! True when (X, Y) lies inside the rectangle or on its edge.
[[nodiscard]] bool TestCoo(Single X, Single Y, Single XMin, Single YMin, Single XMax, Single YMax);
//! The trivial-reject test of Cohen-Sutherland clipping: false when the segment (or box
//! diagonal) lies wholly beyond one side of the rectangle. True means "may be visible".
[[nodiscard]] bool TestObject(Single X1, Single Y1, Single X2, Single Y2,
                              Single XMin, Single YMin, Single XMax, Single YMax);

// ---- angles, rotation, points on a segment ----------------------------------------------

//! Direction of the vector from point 1 to point 2 in degrees, 0 <= result < 360, counted
//! counter-clockwise on screen: 0 right, 90 up (smaller y). Two equal points give 270.
[[nodiscard]] Single Ugol(Single X1, Single Y1, Single X2, Single Y2);

//! Turns (X, Y) about (CX, CY) by Angle degrees counter-clockwise on screen (Ugol's sense).
void Rotate(Single CX, Single CY, Single Angle, Single& X, Single& Y);
//! As above on integer pixels: rotates the Single values and rounds both results.
void Rotate(Single CX, Single CY, Single Angle, Integer& X, Integer& Y);

//! The point Distance units from (X1, Y1) toward (X2, Y2), measured against the segment
//! length rounded to a whole number (a segment 10.4 long counts as 10). A segment whose
//! rounded length is 0 gives the first end.
void LinePoint(Single X1, Single Y1, Single X2, Single Y2, Single Distance, Single& X, Single& Y);
//! As above, both results rounded to the nearest integer.
void LinePoint(Single X1, Single Y1, Single X2, Single Y2, Single Distance, Integer& X, Integer& Y);

// ---- lists of numbers ---------------------------------------------------------------------

//! Smallest and largest of `values`. An empty list gives Min = Max = 0.
void MinMaxValue(const Single* values, int count, Single& Min, Single& Max);
void MinMaxValue(std::span<const Single> values, Single& Min, Single& Max);
void MinMaxValue(std::initializer_list<Single> values, Single& Min, Single& Max);

//! Sorts a[Lo..Hi] ascending with Hoare's quicksort (middle pivot). Lo > Hi sorts nothing.
void QuickSortInteger(Integer* a, int Lo, int Hi);
void QuickSortInteger(std::vector<Integer>& a);
//! Sorts list positions ascending: an insertion sort for a handful (a point search's
//! candidates, mostly in order already), the general sort above 32.
void SortPositions(std::vector<Integer>& v);

// ---- curves ---------------------------------------------------------------------------------

//! Samples the cubic segments Points[3s..3s+3] into BezierPoints (appended, not cleared):
//! 20 samples per segment at t = 0, 0.05 .. 0.95, then the segment's end point. Control
//! points after the last whole segment are ignored.
void KorvaneBezier(const TQelMapPoint* Points, int n, std::vector<TQelMapPoint>& BezierPoints);
void KorvaneBezier(std::span<const TQelMapPoint> Points, std::vector<TQelMapPoint>& BezierPoints);

//! Number of points GetEllipsePoint writes: four cubic segments, the last ending at the start.
inline constexpr int kEllipsePointCount = 13;

//! The 13 Bezier points of the ellipse inscribed in the (possibly rotated) rectangle with
//! corners C1..C4 in order: P0, P3, P6, P9 are the side midpoints, P12 = P0.
void GetEllipsePoint(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3,
                     Single X4, Single Y4, TQelMapPoint Points[kEllipsePointCount]);

// ---- measuring -------------------------------------------------------------------------------

//! Largest number of grid steps Square walks along a polygon's edges. A polygon whose walk
//! would be longer (its extent in cells is far beyond any map) gives 0 instead of an
//! unbounded cell list.
inline constexpr long long kSquareMaxWalk = 1LL << 24;

//! Area of a polygon by counting raster cells along its outline. With Mashtab > 1000 the
//! vertices are first scaled by Mashtab / 1000 and rounded IN Points, which the caller then
//! holds. Fewer than 3 vertices, a vertex that is not finite or lies beyond +-2^30 after
//! scaling, or a walk longer than kSquareMaxWalk give 0 (and leave Points as they were in
//! the first two cases).
[[nodiscard]] Single Square(std::vector<TQelMapPoint>& Points, Integer Mashtab);

//! Length of the polyline Points[0 .. Count-1] times Mashtab / 1000. Count is clamped to the
//! array; fewer than two points give 0.
[[nodiscard]] Single GetMeasure(Integer Count, const std::vector<TQelMapPoint>& Points, Integer Mashtab);

}  // namespace korvane
