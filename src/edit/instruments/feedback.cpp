// Measuring and region point collection.
#include "edit/instruments/feedback.h"

namespace korvane {

namespace {
//! Empties a point list and repaints when it held any.
void empty(InstrumentHost& host, std::vector<TQelMapPoint>& points)
{
  points.clear();
  host.repaint();
}
}  // namespace

void MeasureInstrument::press(const PointerEvent& e)
{
  auto& pts = host_.measurePoints();
  if (e.right()) {
    empty(host_, pts);
    return;
  }
  if (!e.left())
    return;
  // The first press stores its point twice, so the last entry can follow the pointer while the one
  // before it stays fixed. Press at A gives {A, A}, a move to B gives {A, B}, and a press at B
  // gives {A, B, B}.
  if (pts.empty())
    pts.push_back(e.map);
  pts.push_back(e.map);
  host_.repaint();
  host_.measure();
}

void MeasureInstrument::move(const PointerEvent& e)
{
  auto& pts = host_.measurePoints();
  if (pts.size() < 2)
    return;
  pts.back() = e.map;
  host_.measure();
  host_.repaint();
}

void MeasureInstrument::deactivate() { empty(host_, host_.measurePoints()); }

void RegionInstrument::press(const PointerEvent& e)
{
  auto& pts = host_.regionPoints();
  if (e.left()) {
    // An outline starts with three copies of the point, two from here and one from the push below;
    // only the last follows the pointer.
    if (pts.empty())
      pts.insert(pts.end(), 2, e.map);
    pts.push_back(e.map);
  } else if (e.right()) {
    // There is no early return, so the host also gets region() for the emptied outline.
    pts.clear();
  }
  host_.repaint();
  host_.region();
}

void RegionInstrument::move(const PointerEvent& e)
{
  auto& pts = host_.regionPoints();
  if (pts.size() < 2)
    return;
  pts.back() = e.map;
  host_.repaint();
  host_.region();
}

void RegionInstrument::deactivate() { empty(host_, host_.regionPoints()); }

void RegionRectInstrument::press(const PointerEvent& e)
{
  auto& pts = host_.regionPoints();
  if (pts.empty())
    pts.assign(4, e.map);
  host_.repaint();
}

void RegionRectInstrument::move(const PointerEvent& e)
{
  auto& pts = host_.regionPoints();
  if (pts.size() < 2)
    return;
  // The press corner stays fixed. Pressed at (10, 10) with the pointer at (30, 20), the others
  // become (30, 10), (30, 20) and (10, 20).
  const TQelMapPoint p0 = pts[0];
  pts.resize(4, p0);
  pts[1] = {e.map.X, p0.Y};
  pts[2] = e.map;
  pts[3] = {p0.X, e.map.Y};
  host_.repaint();
  host_.region();
}

void RegionRectInstrument::release(const PointerEvent&)
{
  // The host gets its call while the corners are still in the list; emptying first would leave it
  // no rectangle.
  host_.afterRegion();
  empty(host_, host_.regionPoints());
}

void RegionRectInstrument::deactivate() { empty(host_, host_.regionPoints()); }

}  // namespace korvane
