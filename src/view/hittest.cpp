// Hit testing: box visibility, point in polygon, point near segment, the per-kind hit test
// and the search of the map under a point.
#include "view/hittest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/geometry.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/bitmap.h"
#include "view/maptools.h"
#include "view/mapview.h"

namespace korvane {

bool TestObject(const MapView& View, const TQelMapList& List, Integer Index)
{
  if (Index < 0 || Index >= List.Count())
    return false;
  const TQELMapObjectMem& o = List[Index];
  // Either diagonal of the (possibly rotated) box not wholly beyond one side of RectView.
  if ((View.outCodeView(o.X, o.Y) & View.outCodeView(o.X2, o.Y2)) == 0)
    return true;
  return (View.outCodeView(o.X1, o.Y1) & View.outCodeView(o.X3, o.Y3)) == 0;
}

bool LargerThanPixels(const MapView& View, const TQELMapObjectMem& Obj, double Limit)
{
  const double k = View.scaleKoef();
  return std::fabs(double(Obj.X) - Obj.X2) * k > Limit || std::fabs(double(Obj.Y) - Obj.Y2) * k > Limit;
}

bool InObject(Single X, Single Y, std::span<const TQelMapPoint> Points)
{
  const std::size_t n = Points.size();
  if (n == 0)
    return false;
  const double px = X;
  const double py = Y;
  bool inside = false;
  for (std::size_t i = 0; i < n; ++i) {
    const TQelMapPoint& a = Points[i];
    const TQelMapPoint& b = Points[i + 1 < n ? i + 1 : 0];  // the last edge closes the polygon
    const double xa = a.X, ya = a.Y, xb = b.X, yb = b.Y;
    if (ya == yb)
      continue;  // horizontal edges never cross a horizontal ray
    const double top = std::min(ya, yb);
    const double bottom = std::max(ya, yb);
    if (py > bottom)
      continue;
    // A vertex at the ray's height counts once: for the edge that ends there with its larger
    // y, and not for the one that leaves it upward.
    if (py == bottom) {
      const double xEnd = ya > yb ? xa : xb;
      if (xEnd >= px)
        inside = !inside;
      continue;
    }
    if (py == top)
      continue;
    const double t = (py - ya) / (yb - ya);
    if (t > 0 && t < 1 && xa + (xb - xa) * t >= px)
      inside = !inside;
  }
  return inside;
}

bool TestLine(Single X, Single Y, Single X1, Single Y1, Single X2, Single Y2, Single Width)
{
  const double h = (Width == 0 ? 1.0 : double(Width)) / 2;
  const double px = X, py = Y, x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  if (!(std::min(x1, x2) - h <= px && px <= std::max(x1, x2) + h && std::min(y1, y2) - h <= py &&
        py <= std::max(y1, y2) + h))
    return false;

  const double a = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  const double b = std::sqrt((px - x1) * (px - x1) + (py - y1) * (py - y1));
  double d;
  if (a == 0) {
    // Two equal ends (a repeated vertex, the join of two sampled curve segments) have no
    // line; the distance is the one to the point they share.
    d = std::trunc(b);
  } else {
    // Heron's formula for the triangle's height over the segment. Rounding may make the
    // product slightly negative for a point on the line, which is a distance of 0.
    const double c = std::sqrt((px - x2) * (px - x2) + (py - y2) * (py - y2));
    const double s = (a + b + c) / 2;
    const double area2 = std::max(0.0, s * (s - a) * (s - b) * (s - c));
    d = std::trunc(2 * std::sqrt(area2) / a);
  }
  return h >= d;
}

TSize HitTestHost::GetIconSize(std::string_view NameLib, std::string_view NamePic)
{
  const TBitmap& picture = GetIcon(AnsiString(NameLib), AnsiString(NamePic));
  return {picture.Width(), picture.Height()};
}

// ---- HitTester --------------------------------------------------------------------------

HitTester::HitTester(const TQelMapList& Objects, TQelMapIndex& Index, const MapView& View, HitTestHost& Host)
    : objects_(Objects), index_(Index), view_(View), host_(Host)
{
}

Integer HitTester::TestPointFromObject(Single X, Single Y, const TQelMapList& List, Integer Index)
{
  if (Index < 0 || Index >= List.Count())
    return -1;
  const TQELMapObjectMem& o = List[Index];
  if (!host_.mpEdit() && o.Typ == 0)
    return -1;

  // The box of the four corners; a box without width or height is widened by 1 on both
  // sides, so that a horizontal or vertical line can be hit at all.
  Single minX, maxX, minY, maxY;
  MinMaxValue({o.X, o.X1, o.X2, o.X3}, minX, maxX);
  MinMaxValue({o.Y, o.Y1, o.Y2, o.Y3}, minY, maxY);
  if (minX == maxX) {
    minX -= 1;
    maxX += 1;
  }
  if (minY == maxY) {
    minY -= 1;
    maxY += 1;
  }
  // Text labels are tested against their rotated box below, notes against their icon.
  if (o.Tag != okText && o.Tag != okZametka && OutCode(X, Y, minX, minY, maxX, maxY) != 0)
    return -1;

  bool hit = false;
  switch (o.Tag) {
    case okPolygon: hit = hitsPolygon(X, Y, o); break;
    case okLine: hit = hitsLine(X, Y, o); break;
    case okPixel: hit = true; break;  // the box decides
    case okText: {
      const TQelMapPoint corners[4] = {{o.X, o.Y}, {o.X1, o.Y1}, {o.X2, o.Y2}, {o.X3, o.Y3}};
      hit = InObject(X, Y, corners);
      break;
    }
    case okBezier: hit = hitsBezier(X, Y, o); break;
    case okEllipse: hit = hitsEllipse(X, Y, o); break;
    case okZametka: hit = hitsNote(X, Y, o); break;
    case okGroup:
      // A member hit makes the group the answer, never the member.
      if (o.Members) {
        const TQelMapList& members = *o.Members;
        for (Integer j = 0; j < members.Count() && !hit; ++j)
          hit = TestPointFromObject(X, Y, members, j) >= 0;
      }
      break;
    default: hit = true; break;  // bitmaps and unknown kinds: the box decides
  }
  return hit ? Index : -1;
}

const std::vector<TQelMapPoint>& HitTester::loadOutline(const TQELMapObjectMem& Obj)
{
  const Integer n = Obj.vertexCount();
  outline_.resize(std::size_t(n));
  for (Integer i = 0; i < n; ++i) {
    const TQELMapPixel v = Obj.vertex(i);
    outline_[std::size_t(i)] = {v.X, v.Y};
  }
  return outline_;
}

bool HitTester::hitsPolygon(Single X, Single Y, const TQELMapObjectMem& Obj)
{
  // Inside only: a point on the pen but outside the outline is not a hit.
  return InObject(X, Y, loadOutline(Obj));
}

bool HitTester::hitsLine(Single X, Single Y, const TQELMapObjectMem& Obj) const
{
  const Integer n = Obj.vertexCount();
  if (n < 2)
    return false;
  const auto width = Single(Obj.Pen.Width);
  TQELMapPixel a = Obj.vertex(0);
  for (Integer i = 1; i < n; ++i) {
    const TQELMapPixel b = Obj.vertex(i);
    if (TestLine(X, Y, a.X, a.Y, b.X, b.Y, width))
      return true;
    a = b;
  }
  return false;
}

bool HitTester::hitsSampled(Single X, Single Y, Single Width) const
{
  for (std::size_t i = 1; i < curve_.size(); ++i)
    if (TestLine(X, Y, curve_[i - 1].X, curve_[i - 1].Y, curve_[i].X, curve_[i].Y, Width))
      return true;
  return false;
}

bool HitTester::hitsBezier(Single X, Single Y, const TQELMapObjectMem& Obj)
{
  const std::vector<TQelMapPoint>& control = loadOutline(Obj);
  curve_.clear();
  KorvaneBezier(control, curve_);
  const bool hit = hitsSampled(X, Y, Single(Obj.Pen.Width));
  curve_.clear();
  return hit;
}

bool HitTester::hitsEllipse(Single X, Single Y, const TQELMapObjectMem& Obj)
{
  // The detail holds the four corners of the bounding rectangle; fewer is no ellipse.
  if (Obj.vertexCount() < 4)
    return false;
  const TQELMapPixel c1 = Obj.vertex(0), c2 = Obj.vertex(1), c3 = Obj.vertex(2), c4 = Obj.vertex(3);
  TQelMapPoint p[kEllipsePointCount];
  GetEllipsePoint(c1.X, c1.Y, c2.X, c2.Y, c3.X, c3.Y, c4.X, c4.Y, p);
  curve_.clear();
  KorvaneBezier(p, kEllipsePointCount, curve_);
  const bool hit = InObject(X, Y, curve_);
  curve_.clear();
  return hit;
}

bool HitTester::hitsNote(Single X, Single Y, const TQELMapObjectMem& Obj)
{
  // The icon keeps its pixel size at every zoom, so its extent in map units shrinks as the
  // view zooms in. Centred on the note's point, where the painter draws it.
  const NoteView note = DetailNoteView(Obj);
  const TSize picture = host_.GetIconSize(note.NameLib, note.NamePic);
  const double scale = view_.scale();
  const double halfW = picture.cx * 100.0 / scale / 2;
  const double halfH = picture.cy * 100.0 / scale / 2;
  return std::fabs(double(X) - note.X) <= halfW && std::fabs(double(Y) - note.Y) <= halfH;
}

bool HitTester::passesFilter(const TQELMapObjectMem& Obj)
{
  if (!host_.Filter())
    return true;
  // Unlike the preparation for drawing, the handler also hears about filtered-out objects
  // (Visible false) and may make them findable.
  bool visible = host_.GetFilterMassiv(Obj.Typ);
  if (host_.FilteredObjectAssigned())
    host_.FilteredObjectEvent(Obj, visible);
  return visible;
}

void HitTester::test(Single X, Single Y, Integer candidate)
{
  const Integer r = TestPointFromObject(X, Y, objects_, candidate);
  if (r >= 0 && passesFilter(objects_[r]))
    found_.push_back(r);
}

TSize HitTester::largestIcon()
{
  const std::uint64_t names = index_.NoteIconNamesRevision();
  const std::uint64_t icons = host_.IconSizesRevision();
  if (icons != 0 && largestOf_ == &index_ && names == largestNames_ && icons == largestIcons_)
    return largestIcon_;
  TSize most{0, 0};
  for (const NoteIconName& n : index_.NoteIconNames()) {
    const TSize s = host_.GetIconSize(n.NameLib, n.NamePic);
    most.cx = std::max(most.cx, s.cx);
    most.cy = std::max(most.cy, s.cy);
  }
  largestIcon_ = most;
  largestNames_ = names;
  largestIcons_ = icons;
  largestOf_ = &index_;
  return most;
}


bool HitTester::FindObject(Single X, Single Y)
{
  found_.clear();
  const Integer count = objects_.Count();
  if (count > 0) {
    // The index answers for the point's cell only. It is asked only while it is active too:
    // an inactive index keeps its previous answer, which would be stale.
    if (host_.UseIndex() && index_.Active() && fast_) {
      // Every kind but the note needs the point inside its box, widened by 1 where the box
      // has no width or height: the R-tree answers those boxes for a slightly larger
      // square. A note is hit by its picture around its point: those come from the grid's
      // block, as the grid answers them, and only within the largest icon's half size of the
      // point (in map units at the current scale), as no other can be hit.
      const Single padX = 1 + std::fabs(X) * 1e-6f;
      const Single padY = 1 + std::fabs(Y) * 1e-6f;
      index_.Candidates(X - padX, Y - padY, X + padX, Y + padY, candidates_, false);
      const TSize icon = largestIcon();
      const double scale = view_.scale();
      index_.NoteCandidates(X, Y, icon.cx * 100.0 / scale / 2, icon.cy * 100.0 / scale / 2, notes_);
      if (!notes_.empty()) {
        // A note without a box comes from both answers: tested once.
        candidates_.insert(candidates_.end(), notes_.begin(), notes_.end());
        SortPositions(candidates_);
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end()), candidates_.end());
      }
      for (const Integer c : candidates_)
        test(X, Y, c);
    } else if (host_.UseIndex() && index_.Active()) {
      index_.GetObjects(X, Y, X, Y);
      candidates_ = index_.Result();
      // Ascending, an object registered in several cells repeated: test each once.
      for (std::size_t k = 0; k < candidates_.size(); ++k)
        if (k == 0 || candidates_[k] != candidates_[k - 1])
          test(X, Y, candidates_[k]);
    } else {
      for (Integer i = 0; i < count; ++i)
        test(X, Y, i);
    }
  }

  const bool result = !found_.empty();
  if (result && found_.size() > 1) {
    // Drawing order: by plane, then by list position, so the top-most hit comes last.
    const auto key = [this, count](Integer i) {
      return std::int64_t(objects_[i].Ploskost) * (std::int64_t(count) + 1) + i;
    };
    std::sort(found_.begin(), found_.end(), [&key](Integer a, Integer b) { return key(a) < key(b); });
  }
  host_.AfterFind(result);
  return result;
}

}  // namespace korvane
