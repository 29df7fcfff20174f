// PaintPipeline: picks the objects to draw and sorts them into the 65 plane lists (prepare),
// and rebuilds the map picture, whole or in some client rectangles, from those lists over the
// background (rebuild, rebuildRects).
//
// The pipeline never sees the map control. It works on the map's object list and spatial
// index, draws with the view it is given (prepare stores RectView there, a rebuild leaves
// PaintKoef at 1), and
// asks PipelineHost for the category filter, the filter handler and what lies under the map
// (the host's background hook or the raster). The caller sizes the picture and passes its
// canvas, so a test can hand it a recording canvas instead:
//
//   PaintPipeline pipeline(objects, index, host);
//   pipeline.rebuild(view, picture.Canvas(), lists, {clGreen, nullptr}, painter, paint, prepare);
//   pipeline.rebuildRects(view, picture.Canvas(), changedRects, lists, ...);   // clipped to each
//
// Drawing order: plane -32 first and +32 last; within a plane by position in the object list.
#pragma once

#include <utility>

#include <functional>
#include <span>
#include <vector>

#include "model/korvane_types.h"
#include "model/mapobject.h"
#include "platform/graphics.h"
#include "platform/rtl.h"
#include "view/mapview.h"

namespace korvane {

class ObjectPainter;
class TBitmap;
class TCanvas;
class TQelMapIndex;
class TQelMapList;
struct PaintSettings;

//! Sets a flag for the life of the guard and clears it on the way out, errors included:
//! the re-entry guards of the rebuild, the preparation and the window paint.
class ScopedFlag {
 public:
  explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~ScopedFlag() { flag_ = false; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
};

//! Gives a variable a value for the life of the guard and puts the old one back on the way
//! out, errors included.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : variable_(variable), old_(std::exchange(variable, std::move(value))) {}
  ~ScopedValue() { variable_ = std::move(old_); }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& variable_;
  T old_;
};

//! What the map control supplies to the preparation and the rebuild.
class PipelineHost {
 public:
  virtual ~PipelineHost() = default;
  //! Filter, and the filter bit of a category (GetFilterMassiv).
  [[nodiscard]] virtual bool Filter() const = 0;
  [[nodiscard]] virtual bool GetFilterMassiv(Integer Category) const = 0;
  //! OnFilteredObject: asked, with Visible true, about every object whose category passes
  //! while the filter is on; never while it is off.
  [[nodiscard]] virtual bool FilteredObjectAssigned() const { return false; }
  virtual void FilteredObjectEvent(const TQELMapObjectMem& /*Obj*/, bool& /*Visible*/) {}
  //! Draws what lies between the background fill and the objects: the host's hook
  //! (OnPaintBackground) or else the raster. Window is the whole window's map rectangle
  //! without the margin, also when only a clipped rectangle is being rebuilt.
  virtual void PaintBackgroundLayer(TCanvas& /*Canvas*/, const MapRect& /*Window*/) {}
};

//! What the preparation reads from the map's options.
struct PrepareSettings {
  Integer ObjectView = 3;  //!< objects this small (pixels, both ways) are left out
  Integer MinZametka = 1;  //!< from this Scale on notes are drawn at any size
};

//! The background of a rebuild: a solid colour, or the texture tiled over it.
struct PictureBackground {
  TColor color = clGreen;
  const TBitmap* texture = nullptr;  //!< Grass while Options.Texture is on, else nullptr
};

class PaintPipeline {
 public:
  //! The objects and their index must outlive the pipeline.
  PaintPipeline(const TQelMapList& Objects, TQelMapIndex& Index, PipelineHost& Host);

  //! Fills Lists with the positions of the objects to draw in the map rectangle
  //! (X1, Y1)-(X2, Y2), which becomes the view's RectView. Clear empties the lists and the
  //! count first. FullScan walks every object and tests only the category and the box;
  //! otherwise the candidates come from the spatial index while it is active (else every
  //! object), pass the filter handler too, and objects not larger than ObjectView pixels
  //! both ways are left out (notes only below MinZametka). A nested call returns at once.
  void prepare(MapView& View, DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2, bool Clear,
               const PrepareSettings& Settings);
  //! With the index active, prepare takes its candidates from the index's R-tree (true, the
  //! default) or from the grid's GetObjects (false); both give the same lists.
  void setFastCandidates(bool Value) { fast_ = Value; }
  //! Runs task(0) ... task(count - 1), possibly on several threads, and returns when all
  //! are done.
  using ParallelRun = std::function<void(int count, const std::function<void(int)>& task)>;
  //! Lets a preparation of at least MinCandidates index candidates test them on Ways
  //! threads through Run, while the filter is off (nothing then calls out of the library):
  //! each part of the candidates fills plane lists of its own, which are joined in order,
  //! so the lists are the same. Ways below 2 or an empty Run keep it on one thread.
  void setParallel(ParallelRun Run, int Ways, Integer MinCandidates)
  {
    parallel_ = std::move(Run);
    ways_ = Ways;
    minParallel_ = MinCandidates;
  }
  //! Positions placed since the lists were last cleared.
  [[nodiscard]] Integer preparedCount() const { return preparedCount_; }
  [[nodiscard]] bool preparing() const { return inPrepare_; }

  //! The whole picture on Canvas (already of the client size): prepares the window widened
  //! by the margin, fills the client rectangle with the background, lets the host draw its
  //! layer, then draws every listed object with PaintKoef 1. Any clip is removed first.
  void rebuild(MapView& View, TCanvas& Canvas, DrawLists& Lists, const PictureBackground& Background, ObjectPainter& Painter,
               const PaintSettings& Paint, const PrepareSettings& Prepare);
  //! The steps of rebuild after prepareWindow and before the objects, which the caller
  //! then draws from the lists (with paintLists, or in bands): the clip removed, the
  //! background filled, the host's layer, PaintKoef 1.
  void paintBackground(MapView& View, TCanvas& Canvas, const PictureBackground& Background);
  //! The same for each client rectangle in turn, clipped to it: prepares the rectangle
  //! widened by the margin, fills it, the host's layer for the whole window (the clip keeps
  //! it inside), the objects. The clip is removed after each rectangle, errors included.
  void rebuildRects(MapView& View, TCanvas& Canvas, std::span<const TRect> Rects, DrawLists& Lists,
                    const PictureBackground& Background, ObjectPainter& Painter, const PaintSettings& Paint,
                    const PrepareSettings& Prepare);

  //! The preparation of a whole rebuild: the window widened by the margin.
  void prepareWindow(MapView& View, DrawLists& Lists, const PrepareSettings& Prepare)
  {
    prepareAround(View, Lists, windowRect(View), Prepare);
  }
  //! The background fill of a rebuild: colour, or the texture tiled over it, in R.
  static void FillBackground(TCanvas& Canvas, const TRect& R, const PictureBackground& Background);

  //! Draws the listed objects: the lists in order, each list in order.
  void paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, ObjectPainter& Painter, const PaintSettings& Paint);

  //! 5 pixels in map units at the view's scale (500 / Scale): how far outside the window or
  //! rectangle an object may start and still reach into it with its pen or label.
  [[nodiscard]] static Single margin(const MapView& View);
  //! The map rectangle of client rectangle R: XWind + R.Left * 100 / Scale ... (no margin).
  [[nodiscard]] static MapRect clientToMap(const MapView& View, const TRect& R);
  //! The map rectangle of the whole window.
  [[nodiscard]] static MapRect windowRect(const MapView& View);

 private:
  [[nodiscard]] bool passes(const TQELMapObjectMem& Obj);
  void place(DrawLists& Lists, Integer Index);
  void prepareAround(MapView& View, DrawLists& Lists, const MapRect& R, const PrepareSettings& Settings);
  //! The index's size-level candidates of the rectangle asked in strips on the parallel
  //! threads and joined, when the last answer was large; false (nothing done) otherwise.
  [[nodiscard]] bool splitCandidates(Single X1, Single Y1, Single X2, Single Y2, double Koef, double Limit);

  const TQelMapList& objects_;
  TQelMapIndex& index_;
  PipelineHost& host_;
  Integer preparedCount_ = 0;
  bool inPrepare_ = false;
  bool fast_ = true;
  std::vector<Integer> candidates_;  //!< the index's answer, copied: a handler may ask again
  ParallelRun parallel_;
  int ways_ = 1;
  Integer minParallel_ = 0;
  std::vector<DrawLists> parts_;  //!< the lists of each part of a parallel preparation
  std::vector<std::vector<Integer>> stripAnswers_;  //!< the index's answer for each strip
  std::vector<Integer> merged_;                     //!< joining the strips' answers
  std::size_t lastCandidates_ = 0;                  //!< candidates of the last preparation
  std::vector<std::size_t> partMeets_;              //!< boxes meeting the rectangle, per part
};

//! The client rectangle an object covers together with its handles (SizeRect pixels) and a
//! margin for its pen and label, clipped to the client area; NoteIcon is the size of the
//! note's picture (only read for notes). Text labels use the bounds of their four corners,
//! Bezier curves and ellipses the bounds of their points widened by half the pen width.
[[nodiscard]] TRect ObjectClientRect(const TQELMapObjectMem& Obj, const MapView& View, Integer SizeRect,
                                     TSize NoteIcon);

//! The map rectangle the boxes of the top-level objects cover (all four corners of each);
//! false, leaving Bounds as it is, for an empty list. Unlike the map extent it holds the
//! origin only when an object reaches it, so fitting it into a window shows just the map.
[[nodiscard]] bool ObjectsBounds(const TQelMapList& Objects, MapRect& Bounds);

}  // namespace korvane
