// PaintPipeline: the preparation of the plane lists and the rebuild of the picture.
#include "view/paintpipeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <utility>

#include "geometry/geometry.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "view/hittest.h"
#include "view/maptools.h"
#include "view/objectpainter.h"
#include "view/prefetch.h"

namespace korvane {

PaintPipeline::PaintPipeline(const TQelMapList& Objects, TQelMapIndex& Index, PipelineHost& Host)
    : objects_(Objects), index_(Index), host_(Host)
{
}

// ---- preparation ----------------------------------------------------------------------------

namespace {

// Lists shorter than this always go through the index: the walk's saving is small there.
constexpr Integer kWalkFrom = 4096;

//! What decides a candidate while the filter is off: TestObject's test of the box against
//! RectView and the size rule with LargerThanPixels's arithmetic, with the view's numbers
//! read once for the whole preparation.
class Sieve {
 public:
  Sieve(const MapView& View, const PrepareSettings& Settings)
      : r_(View.rectView()), k_(View.scaleKoef()), limit_(Settings.ObjectView),
        notesAlways_(View.scale() >= Settings.MinZametka)
  {
  }

  //! Either diagonal of the box not wholly beyond one side of RectView.
  [[nodiscard]] bool meets(const TQELMapObjectMem& o) const
  {
    return (code(o.X, o.Y) & code(o.X2, o.Y2)) == 0 || (code(o.X1, o.Y1) & code(o.X3, o.Y3)) == 0;
  }
  //! Large enough, which a note is at any size from MinZametka on.
  [[nodiscard]] bool large(const TQELMapObjectMem& o) const
  {
    if (o.Tag == okZametka && notesAlways_)
      return true;
    return std::fabs(double(o.X) - o.X2) * k_ > limit_ || std::fabs(double(o.Y) - o.Y2) * k_ > limit_;
  }

 private:
  [[nodiscard]] Integer code(Single X, Single Y) const { return OutCode(X, Y, r_.X1, r_.Y1, r_.X2, r_.Y2); }

  MapRect r_;
  double k_;
  double limit_;
  bool notesAlways_;
};

}  // namespace

void PaintPipeline::place(DrawLists& Lists, Integer Index)
{
  // A plane outside -32 ... 32 (a file may hold any number) is drawn on the nearest one
  // instead of landing outside the 65 lists.
  const Integer plane = std::clamp(objects_[Index].Ploskost, -kPlaneOffset, kPlaneOffset);
  Lists[std::size_t(plane + kPlaneOffset)].push_back(Index);
  ++preparedCount_;
}

bool PaintPipeline::passes(const TQELMapObjectMem& Obj)
{
  // The category first and then the handler, which hears only of objects whose category
  // passes, and only while the filter is on.
  if (host_.Filter()) {
    if (!host_.GetFilterMassiv(Obj.Typ))
      return false;
    if (host_.FilteredObjectAssigned()) {
      bool visible = true;
      host_.FilteredObjectEvent(Obj, visible);
      if (!visible)
        return false;
    }
  }
  return true;
}

void PaintPipeline::prepare(MapView& View, DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2, bool Clear,
                            const PrepareSettings& Settings)
{
  if (inPrepare_)
    return;
  const ScopedFlag guard(inPrepare_);

  if (Clear) {
    preparedCount_ = 0;
    for (DrawList& list : Lists)
      if (!list.empty())
        list.clear();  // keeps the capacity: the next rebuild does not allocate
  }
  View.setRectView(X1, Y1, X2, Y2);
  if (objects_.empty())
    return;

  if (FullScan) {
    // The overview and the printer want everything in the rectangle: category and box only.
    const bool filter = host_.Filter();
    for (Integer i = 0; i < objects_.Count(); ++i)
      if ((!filter || host_.GetFilterMassiv(objects_[i].Typ)) && TestObject(View, objects_, i))
        place(Lists, i);
    return;
  }

  // Notes keep their pixel size at every zoom: from MinZametka on they are never too small.
  const bool notesAlways = View.scale() >= Settings.MinZametka;
  const double limit = Settings.ObjectView;
  const auto candidate = [&](Integer i) {
    // The handler may change the list; a position it removed is simply not drawn.
    if (i < 0 || i >= objects_.Count())
      return;
    const TQELMapObjectMem& o = objects_[i];
    if (!passes(o) || !TestObject(View, objects_, i))
      return;
    if (!(o.Tag == okZametka && notesAlways) && !LargerThanPixels(View, o, limit))
      return;  // too small to be seen
    place(Lists, i);
  };

  if (index_.Active() && fast_) {
    // The objects whose box meets the rectangle, ascending: TestObject keeps no other.
    // Unless a handler may change the list on the way, the index may also leave out the
    // shapes too small to be drawn at this zoom: their sizes are as the index holds them.
    //
    // When the last answer held most of the list (the whole map of a town zoomed out no
    // further than the size levels prune), every object is a candidate instead: with the
    // filter off the tests below decide alone, and the index's answer would only have
    // left out objects they drop, so the lists are the same without the query and its sort.
    const bool walk = !host_.Filter() && objects_.Count() >= kWalkFrom &&
                      4 * lastCandidates_ >= 3 * std::size_t(objects_.Count());
    if (walk) {
      candidates_.resize(std::size_t(objects_.Count()));
      std::iota(candidates_.begin(), candidates_.end(), Integer(0));
    } else if (host_.Filter() && host_.FilteredObjectAssigned()) {
      index_.Candidates(X1, Y1, X2, Y2, candidates_);
    } else if (!splitCandidates(X1, Y1, X2, Y2, double(View.scaleKoef()), limit)) {
      index_.Candidates(X1, Y1, X2, Y2, candidates_, double(View.scaleKoef()), limit);
    }
    // A walk counts, in place of the answer's size, the objects whose box meets the
    // rectangle (about what the index would have answered).
    lastCandidates_ = candidates_.size();
    if (parallel_ && ways_ > 1 && Integer(candidates_.size()) >= minParallel_ && !host_.Filter()) {
      // With the filter off nothing but the box and the size decides, and both only read
      // the record and the view: the candidates are tested in parts, each part into plane
      // lists of its own, joined part after part so that every list keeps its order.
      const int parts = ways_ * 2;
      if (int(parts_.size()) < parts)
        parts_.resize(std::size_t(parts));
      const std::size_t per = (candidates_.size() + std::size_t(parts) - 1) / std::size_t(parts);
      const Integer count = objects_.Count();
      const Sieve sieve(View, Settings);
      partMeets_.assign(std::size_t(parts), 0);
      parallel_(parts, [&](int part) {
        DrawLists& own = parts_[std::size_t(part)];
        for (DrawList& list : own)
          list.clear();
        std::size_t meets = 0;
        const std::size_t from = std::min(candidates_.size(), std::size_t(part) * per);
        const std::size_t to = std::min(candidates_.size(), from + per);
        for (std::size_t k = from; k < to; ++k) {
          if (k + kPrefetchAhead < to)
            PrefetchRecord(objects_, candidates_[k + kPrefetchAhead]);
          const Integer i = candidates_[k];
          if (i < 0 || i >= count)
            continue;
          const TQELMapObjectMem& o = objects_[i];
          if (!sieve.meets(o))
            continue;
          ++meets;
          if (!sieve.large(o))
            continue;
          const Integer plane = std::clamp(o.Ploskost, -kPlaneOffset, kPlaneOffset);
          own[std::size_t(plane + kPlaneOffset)].push_back(i);
        }
        partMeets_[std::size_t(part)] = meets;
      });
      if (walk)
        lastCandidates_ = std::accumulate(partMeets_.begin(), partMeets_.end(), std::size_t(0));
      for (std::size_t p = 0; p < Lists.size(); ++p)
        for (int part = 0; part < parts; ++part) {
          const DrawList& own = parts_[std::size_t(part)][p];
          Lists[p].insert(Lists[p].end(), own.begin(), own.end());
          preparedCount_ += Integer(own.size());
        }
      return;
    }
    const std::size_t n = candidates_.size();
    if (!host_.Filter()) {
      // Nothing outside the library is asked while the filter is off, so it stays off.
      const Sieve sieve(View, Settings);
      const Integer count = objects_.Count();
      std::size_t meets = 0;
      for (std::size_t k = 0; k < n; ++k) {
        if (k + kPrefetchAhead < n)
          PrefetchRecord(objects_, candidates_[k + kPrefetchAhead]);
        const Integer i = candidates_[k];
        if (i < 0 || i >= count || !sieve.meets(objects_[i]))
          continue;
        ++meets;
        if (sieve.large(objects_[i]))
          place(Lists, i);
      }
      if (walk)
        lastCandidates_ = meets;
      return;
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (k + kPrefetchAhead < n)
        PrefetchRecord(objects_, candidates_[k + kPrefetchAhead]);
      candidate(candidates_[k]);
    }
  } else if (index_.Active()) {
    index_.GetObjects(X1, Y1, X2, Y2);
    candidates_.assign(index_.Result().begin(), index_.Result().end());
    // Ascending, an object registered in several cells repeated: each is drawn once.
    Integer previous = -1;
    for (const Integer i : candidates_) {
      if (i == previous)
        continue;
      previous = i;
      candidate(i);
    }
  } else {
    for (Integer i = 0; i < objects_.Count(); ++i)
      candidate(i);
  }
}

bool PaintPipeline::splitCandidates(Single X1, Single Y1, Single X2, Single Y2, double Koef, double Limit)
{
  // Worth it only for answers as large as the last one was: the parts cost thread hand-offs.
  if (!parallel_ || ways_ < 2 || lastCandidates_ < 2 * std::size_t(std::max<Integer>(minParallel_, 1)))
    return false;
  const double lo = std::min(X1, X2), hi = std::max(X1, X2);
  if (!(std::isfinite(lo) && std::isfinite(hi) && lo < hi) || std::isnan(Y1) || std::isnan(Y2))
    return false;
  // Side by side strips, closed, each edge shared by the two strips beside it: an object
  // whose box meets the rectangle meets one of them at least, and no other does. Each
  // answer is ascending and each object once in it; the union of them is the answer of
  // the whole rectangle.
  const int parts = ways_;
  std::vector<Single> edges(std::size_t(parts) + 1);
  for (int p = 0; p <= parts; ++p)
    edges[std::size_t(p)] = p == parts ? Single(hi) : Single(lo + (hi - lo) * p / parts);
  if (int(stripAnswers_.size()) < parts)
    stripAnswers_.resize(std::size_t(parts));
  parallel_(parts, [&](int p) {
    index_.Candidates(edges[std::size_t(p)], Y1, edges[std::size_t(p) + 1], Y2, stripAnswers_[std::size_t(p)], Koef,
                      Limit);
  });
  candidates_.assign(stripAnswers_[0].begin(), stripAnswers_[0].end());
  for (int p = 1; p < parts; ++p) {
    const std::vector<Integer>& part = stripAnswers_[std::size_t(p)];
    merged_.clear();
    std::set_union(candidates_.begin(), candidates_.end(), part.begin(), part.end(), std::back_inserter(merged_));
    candidates_.swap(merged_);
  }
  return true;
}

// ---- rebuild --------------------------------------------------------------------------------

Single PaintPipeline::margin(const MapView& View) { return Single(500.0 / View.scale()); }

MapRect PaintPipeline::clientToMap(const MapView& View, const TRect& R)
{
  const double f = 100.0 / View.scale();
  return {Single(View.xWind() + R.Left * f), Single(View.yWind() + R.Top * f), Single(View.xWind() + R.Right * f),
          Single(View.yWind() + R.Bottom * f)};
}

MapRect PaintPipeline::windowRect(const MapView& View) { return clientToMap(View, View.clientRect()); }

void PaintPipeline::prepareAround(MapView& View, DrawLists& Lists, const MapRect& R, const PrepareSettings& Settings)
{
  const Single m = margin(View);
  prepare(View, Lists, false, R.X1 - m, R.Y1 - m, R.X2 + m, R.Y2 + m, true, Settings);
}

void PaintPipeline::FillBackground(TCanvas& Canvas, const TRect& R, const PictureBackground& Background)
{
  // The setters change the brush only when the value differs. The texture is dropped again
  // after the fill, so that it cannot go on filling the objects drawn next.
  Canvas.Brush.SetColor(Background.color);
  Canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  if (Background.texture)
    Canvas.Brush.SetBitmap(Background.texture);
  Canvas.FillRect(R);
  if (Background.texture)
    Canvas.Brush.SetBitmap(nullptr);
}

void PaintPipeline::paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, ObjectPainter& Painter,
                               const PaintSettings& Paint)
{
  for (const DrawList& list : Lists) {
    const std::size_t n = list.size();
    for (std::size_t k = 0; k < n; ++k) {
      PrefetchAhead(objects_, k, n, [&list](std::size_t j) { return list[j]; });
      const Integer i = list[k];
      if (i >= 0 && i < objects_.Count())  // lists kept from an earlier preparation may be stale
        Painter.PaintObject(objects_[i], Canvas, View, Paint);
    }
  }
}

void PaintPipeline::rebuild(MapView& View, TCanvas& Canvas, DrawLists& Lists, const PictureBackground& Background,
                            ObjectPainter& Painter, const PaintSettings& Paint, const PrepareSettings& Prepare)
{
  prepareWindow(View, Lists, Prepare);
  paintBackground(View, Canvas, Background);
  paintLists(View, Lists, Canvas, Painter, Paint);
}

void PaintPipeline::paintBackground(MapView& View, TCanvas& Canvas, const PictureBackground& Background)
{
  const MapRect window = windowRect(View);
  // A rectangle rebuild may have been cut short with its clip still set; the whole picture
  // is drawn whatever came before.
  Canvas.ClearClipRect();
  FillBackground(Canvas, View.clientRect(), Background);
  host_.PaintBackgroundLayer(Canvas, window);
  View.setPaintKoef(1.0f);
}

namespace {
//! Removes the canvas clip when the rectangle is done, also when drawing raises.
class ClipRelease {
 public:
  explicit ClipRelease(TCanvas& canvas) : canvas_(canvas) {}
  ~ClipRelease() { canvas_.ClearClipRect(); }
  ClipRelease(const ClipRelease&) = delete;
  ClipRelease& operator=(const ClipRelease&) = delete;

 private:
  TCanvas& canvas_;
};
}  // namespace

void PaintPipeline::rebuildRects(MapView& View, TCanvas& Canvas, std::span<const TRect> Rects, DrawLists& Lists,
                                 const PictureBackground& Background, ObjectPainter& Painter,
                                 const PaintSettings& Paint, const PrepareSettings& Prepare)
{
  const MapRect window = windowRect(View);
  for (const TRect& r : Rects) {
    const ClipRelease release(Canvas);
    Canvas.SetClipRect(r);
    prepareAround(View, Lists, clientToMap(View, r), Prepare);
    FillBackground(Canvas, r, Background);
    host_.PaintBackgroundLayer(Canvas, window);
    View.setPaintKoef(1.0f);
    paintLists(View, Lists, Canvas, Painter, Paint);
  }
}

// ---- object rectangle -------------------------------------------------------------------------

TRect ObjectClientRect(const TQELMapObjectMem& Obj, const MapView& View, Integer SizeRect, TSize NoteIcon)
{
  TRect r;
  if (Obj.Tag == okZametka) {
    // A note covers its icon, which keeps its pixel size; the room around it is generous.
    Single x = Obj.X;
    Single y = Obj.Y;
    View.toDevice(x, y);
    const Integer halfW = Round(NoteIcon.cx * double(View.paintKoef())) + 40;
    const Integer halfH = Round(NoteIcon.cy * double(View.paintKoef())) + 40;
    r = {Round(double(x) - halfW), Round(double(y) - halfH), Round(double(x) + halfW), Round(double(y) + halfH)};
  } else {
    Single x1 = Obj.X, y1 = Obj.Y, x2 = Obj.X2, y2 = Obj.Y2;
    if (Obj.Tag == okText) {
      // A turned label: the bounds of its four corners.
      MinMaxValue({Obj.X, Obj.X1, Obj.X2, Obj.X3}, x1, x2);
      MinMaxValue({Obj.Y, Obj.Y1, Obj.Y2, Obj.Y3}, y1, y2);
    } else if ((Obj.Tag == okBezier || Obj.Tag == okEllipse) && Obj.vertexCount() > 0) {
      // A curve may bulge beyond its box corners: the bounds of its control points, widened
      // by half the pen.
      const TQELMapPixel first = Obj.vertex(0);
      x1 = x2 = first.X;
      y1 = y2 = first.Y;
      for (Integer i = 1; i < Obj.vertexCount(); ++i) {
        const TQELMapPixel p = Obj.vertex(i);
        x1 = std::min(x1, p.X);
        x2 = std::max(x2, p.X);
        y1 = std::min(y1, p.Y);
        y2 = std::max(y2, p.Y);
      }
      const auto half = Single(Obj.Pen.Width / 2.0);
      x1 -= half;
      y1 -= half;
      x2 += half;
      y2 += half;
    }
    View.toDevice(x1, y1);
    View.toDevice(x2, y2);
    // Corners given the other way round (a turned box) still cover the object.
    if (x1 > x2)
      std::swap(x1, x2);
    if (y1 > y2)
      std::swap(y1, y2);
    const Integer pad = SizeRect + 25;
    r = {Trunc(x1) - pad, Trunc(y1) - pad, Trunc(x2) + pad, Trunc(y2) + pad};
  }
  r.Left = std::max(r.Left, Integer(0));
  r.Top = std::max(r.Top, Integer(0));
  r.Right = std::min(r.Right, View.clientWidth());
  r.Bottom = std::min(r.Bottom, View.clientHeight());
  return r;
}

bool ObjectsBounds(const TQelMapList& Objects, MapRect& Bounds)
{
  if (Objects.empty())
    return false;
  const TQELMapObjectMem& first = Objects[0];
  MapRect r{first.X, first.Y, first.X, first.Y};
  for (const TQELMapObjectMem& o : Objects)
    for (const auto& [x, y] : {std::pair{o.X, o.Y}, {o.X1, o.Y1}, {o.X2, o.Y2}, {o.X3, o.Y3}}) {
      r.X1 = std::min(r.X1, x);
      r.Y1 = std::min(r.Y1, y);
      r.X2 = std::max(r.X2, x);
      r.Y2 = std::max(r.Y2, y);
    }
  Bounds = r;
  return true;
}

}  // namespace korvane
