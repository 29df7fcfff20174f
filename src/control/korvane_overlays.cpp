// TKorvane feedback on the window: the measuring and region point lists and what they
// report, the lens frame, the guide lines, locating, showing and blinking found objects, the
// find scale, the cursor, and the overlays the window paint draws over the picture in their
// order. The painters and computations are in src/edit/overlays.
#include <algorithm>
#include <cmath>
#include <optional>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "edit/overlays/feedback.h"

namespace korvane {

// Draws the temporary marks over the map and runs the searches behind the gestures. The point
// lists, lens and blink list are kept in the map's parts in map units or list positions, and
// d->view turns coordinates into window pixels just before painting. Region searches fill the
// shared selection and then pass it to the host's handlers, while locating hands its pick to the
// edit buffer. The lens frame is drawn by XOR, so its painting and erasing must stay paired
// through lensDrawn and lensShown.
Integer TKorvane::ScaleFind() const { return d->settings.scaleFind; }

void TKorvane::SetScaleFind(Integer Value) { d->settings.scaleFind = Value; }

std::vector<TQelMapPoint>& TKorvane::MeasurePoints() { return d->gesture.measure; }

std::vector<TQelMapPoint>& TKorvane::RegionPoints() { return d->gesture.region; }

// ---- the overlays ----------------------------------------------------------------------------

namespace {

//! The map points as window pixels, truncated.
std::vector<TPoint> windowPoints(const MapView& view, std::span<const TQelMapPoint> points)
{
  std::vector<TPoint> out;
  out.reserve(points.size());
  // Taken by value because toDevice overwrites its arguments; the stored map points must stay in
  // map units.
  for (TQelMapPoint p : points) {
    view.toDevice(p.X, p.Y);
    out.push_back({Trunc(p.X), Trunc(p.Y)});
  }
  return out;
}

}  // namespace

void TKorvane::PaintMeasure()
{
  const std::vector<TQelMapPoint>& points = d->gesture.measure;
  // Collected points alone do not show the line: the measuring instrument must be active too, and
  // a single point has no segment to draw.
  if (d->instrument != iMeasure || points.size() < 2)
    return;
  PaintMeasureLine(GetEkranCanvas(), windowPoints(d->view, points));
}

void TKorvane::PaintRegion()
{
  const std::vector<TQelMapPoint>& points = d->gesture.region;
  if ((d->instrument != iRegion && d->instrument != iRegionRect) || points.size() < 2)
    return;
  PaintRegionOutline(GetEkranCanvas(), windowPoints(d->view, points), d->options.WidthRectLinza());
}

void TKorvane::Napravl()
{
  FeedbackState& f = d->feedback;
  if (f.middleScroll) {
    // The marker is built the first time it is needed and reused by later paints.
    if (f.scrollMarker.Empty())
      f.scrollMarker = MakeScrollMarker();
    PaintScrollMarker(GetEkranCanvas(), f.scrollMarker, f.middleAt);
  }
  if (!d->options.mpGuideLines())
    return;
  const GuideStyle style{d->guides.color, d->guides.stepX, d->guides.stepY, d->options.FontSystem()};
  const TRect* area = d->paint.overlayArea ? &*d->paint.overlayArea : nullptr;
  PaintGuideLines(GetEkranCanvas(), ClientWidth(), ClientHeight(), style, d->view.scale(), d->view.xWind(),
                  d->view.yWind(), area);
}

void TKorvane::PaintSelectLinza()
{
  FeedbackState& f = d->feedback;
  if (!f.lensActive)
    return;
  TCanvas& window = GetEkranCanvas();
  const Integer width = d->options.WidthRectLinza();
  // Drawing the same frame a second time removes it, so the old one goes before lensShown is
  // overwritten. Otherwise its rectangle would be lost and the frame would stay on the window.
  if (f.lensDrawn)
    PaintLensFrame(window, f.lensShown, width);
  Single x1 = f.lensFrom.X, y1 = f.lensFrom.Y, x2 = f.lensTo.X, y2 = f.lensTo.Y;
  d->view.toDevice(x1, y1);
  d->view.toDevice(x2, y2);
  // Kept as whole pixels, so that erasing hits exactly the drawn frame even if the view has moved
  // since.
  f.lensShown = {Round(x1), Round(y1), Round(x2), Round(y2)};
  PaintLensFrame(window, f.lensShown, width);
  f.lensDrawn = true;
}

void TKorvane::eraseLensFrame()
{
  FeedbackState& f = d->feedback;
  // Without this test a call with no frame on the window would draw one instead of removing it.
  if (!f.lensDrawn)
    return;
  PaintLensFrame(GetEkranCanvas(), f.lensShown, d->options.WidthRectLinza());
  f.lensDrawn = false;
}

// ---- measuring and region selection ------------------------------------------------------------

void TKorvane::Measure()
{
  const std::vector<TQelMapPoint>& points = d->gesture.measure;
  const Single length = GetMeasure(Integer(points.size()), points);
  if (OnMeasure)
    OnMeasure(this, double(length));
}

Integer TKorvane::GetRegionObjects(Integer Count, std::span<const TQelMapPoint> Points)
{
  std::vector<Integer>& selected = d->selection.objects;
  // Cleared before the count is tested, so an empty outline also drops the previous selection.
  selected.clear();
  if (Count <= 0)
    return 0;
  // Count is cut to the points really given: 10 with a span of 4 uses 4, while 3 uses the first 3.
  const auto outline = Points.first(std::min(std::size_t(Count), Points.size()));
  const TQelMapIndex* index = d->useIndex ? &d->index : nullptr;
  for (Integer i : RegionObjects(d->objects, index, outline))
    AddSelected(i);
  return Integer(selected.size());
}

void TKorvane::Region()
{
  const std::vector<TQelMapPoint>& points = d->gesture.region;
  (void)GetRegionObjects(Integer(points.size()), points);
  if (OnRegion)
    OnRegion(this, d->selection.objects);
}

void TKorvane::AfterRegion()
{
  // Without a handler the selection is left alone, whereas Region() rebuilds it in either case.
  if (!OnAfterRegion)
    return;
  const std::vector<TQelMapPoint>& points = d->gesture.region;
  (void)GetRegionObjects(Integer(points.size()), points);
  OnAfterRegion(this, d->selection.objects);
}

// ---- locating and showing found objects ---------------------------------------------------------

Integer TKorvane::LocateObject(Single X, Single Y)
{
  (void)FindObject(X, Y);
  const std::vector<Integer> found = Found();  // a handler below may search again
  Integer taken = -1;
  // Walked from the end, so the last acceptable hit wins: of 4, 9 and 12, with 12 filtered out, 9
  // is taken.
  for (auto it = found.rbegin(); it != found.rend() && taken < 0; ++it) {
    const Integer i = *it;
    // Checked in each round against the present count, since a handler called in an earlier round
    // may have shortened the list.
    if (i < 0 || i >= d->objects.Count())
      continue;
    // With the filter off the first valid position is taken and OnFilteredObject is not asked.
    if (!Filter()) {
      taken = i;
      break;
    }
    const TQELMapObjectMem& o = d->objects[i];
    if (!GetFilterMassiv(o.Typ))
      continue;
    // Starts as true, so an object that passes the category filter is accepted unless a handler
    // turns it down.
    bool visible = true;
    if (OnFilteredObject)
      OnFilteredObject(o, visible);
    if (visible)
      taken = i;
  }
  if (taken >= 0)
    EditObject(taken);
  else
    d->edit.TekObjectActive = false;
  AfterLocate(taken >= 0);
  propertyFrameReload();
  return taken;
}

void TKorvane::ViewObject(const std::vector<Integer>& Indexes, Integer AScale)
{
  // When no fit can be made the view stays untouched.
  const std::optional<ViewFit> fit = FitObjects(d->objects, Indexes, liveView(), AScale, d->settings.scaleFind);
  if (!fit)
    return;
  // The origin at the scale in force, then the zoom about the window centre.
  (void)d->view.setXWind(fit->xWind);
  (void)d->view.setYWind(fit->yWind);
  SetScale(fit->scale);
}

void TKorvane::PricelObject(Integer Index)
{
  if (Index < 0 || Index >= d->objects.Count())
    return;
  const TQELMapObject& o = d->objects[Index];
  Single cx = o.X + std::fabs(o.X2 - o.X) / 2;
  Single cy = o.Y + std::fabs(o.Y2 - o.Y) / 2;
  d->view.toDevice(cx, cy);
  // Painted on the picture's canvas and sized by the picture, unlike the overlays above, which go
  // to the window canvas.
  PaintCrosshair(GetCanvas(), {Trunc(cx), Trunc(cy)}, Picture().Width(), Picture().Height());
}

// ---- blinking -------------------------------------------------------------------------------------

void TKorvane::BlinkObject(const std::vector<Integer>& Indexes) { d->feedback.blinkList = Indexes; }

void TKorvane::BlinkOff() { d->feedback.blinkList.clear(); }

const std::vector<Integer>& TKorvane::BlinkList() const { return d->feedback.blinkList; }

void TKorvane::Blink(QObject* /*Sender*/)
{
  FeedbackState& f = d->feedback;
  // With no objects left the stored positions mean nothing, so the list is dropped rather than
  // kept for a map loaded later.
  if (d->objects.empty()) {
    f.blinkList.clear();
    return;
  }
  if (f.blinkList.empty())
    return;
  // The picture is rebuilt on each call, which removes the colours painted by the previous one
  // before the phase flips.
  d->settings.redrawNeeded = true;
  Risovan();
  f.blinkPhase = !f.blinkPhase;
  SetPaintKoef(1.0f);
  // A handler may change the map or the list: both are read afresh at every step.
  for (std::size_t k = 0; k < f.blinkList.size() && !d->objects.empty(); ++k) {
    const Integer i = f.blinkList[k];
    if (i < 0 || i >= d->objects.Count())
      continue;
    // A copy, so neither the inverted colours nor what a handler does to pen and brush reaches the
    // map's own object.
    TQELMapObjectMem copy = d->objects[i];
    if (f.blinkPhase) {
      copy.Pen.Color = InvertColor(copy.Pen.Color);
      copy.Brush.Color = InvertColor(copy.Brush.Color);
      if (OnBlinkObject)
        OnBlinkObject(copy, copy.Pen, copy.Brush);
    }
    // Runs in both phases: one call paints the objects inverted, the next in their own colours.
    PaintObject(copy, GetCanvas());
  }
  Repaint();
}

}  // namespace korvane
