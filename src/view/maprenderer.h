// MapRenderer: draws the map as seen through a MapView onto any TCanvas. It owns the object
// painter and the paint pipeline and hands them one set of settings, so the screen picture,
// a printed page, a metafile and the overview are all drawn by the same code; each caller
// passes its own view (a copy with the page's or the overview's transform) and lists.
//
//   MapRenderer renderer(objects, index, paintHost, pipelineHost);
//   RenderSettings s = ...;                       // read from the map's options
//   renderer.render(view, picture.Canvas(), lists, s);               // the whole picture
//   renderer.renderRects(view, picture.Canvas(), {changed}, lists, s);  // clipped to each
//
// The renderer never sees the map control: what it cannot know (icons, the filter and its
// handler, the painting event, the layer under the objects) it asks the two hosts.
#pragma once

#include <span>

#include "model/korvane_types.h"
#include "view/objectpainter.h"
#include "view/paintbands.h"
#include "view/paintpipeline.h"

namespace korvane {

//! Everything a drawing reads from the map's options and settings.
struct RenderSettings {
  PaintSettings paint;
  PrepareSettings prepare;
  PictureBackground background;
  //! The host draws the background itself (OnPaintBackground): the rebuild stays on one
  //! thread, as it does while the host hears of every object drawn.
  bool hostBackground = false;
  //! Something is drawn between the background fill and the objects (the raster): the fill
  //! and that layer come first on the calling thread, and only the objects go to bands.
  bool backgroundLayer = false;
};

class MapRenderer {
 public:
  //! The objects, their index and the hosts must outlive the renderer.
  MapRenderer(const TQelMapList& Objects, TQelMapIndex& Index, PaintHost& Paint, PipelineHost& Pipeline);

  //! The whole picture of View on Canvas (already of the view's client size): the objects
  //! near the window prepared into Lists, the background, the host's layer, the objects.
  //! A large picture on a Qt raster canvas gets its objects drawn in parallel bands (see
  //! PaintBands) when the band options and the host allow, with the same pixels.
  void render(MapView& View, TCanvas& Canvas, DrawLists& Lists, const RenderSettings& Settings);
  //! The same for each client rectangle in turn, clipped to it.
  void renderRects(MapView& View, TCanvas& Canvas, std::span<const TRect> Rects, DrawLists& Lists,
                   const RenderSettings& Settings);
  //! Fills Lists with the objects to draw in the map rectangle; see PaintPipeline::prepare.
  void prepare(MapView& View, DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2,
               bool Clear, const PrepareSettings& Settings);
  //! Draws the listed objects in order (printing and export after their own preparation).
  void paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, const PaintSettings& Paint);
  //! Draws one object.
  void paintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas, const MapView& View, const PaintSettings& Paint);

  [[nodiscard]] ObjectPainter& painter() { return painter_; }
  [[nodiscard]] PaintPipeline& pipeline() { return pipeline_; }
  //! How whole rebuilds may use bands; on by default.
  [[nodiscard]] const BandOptions& bandOptions() const { return bandOptions_; }
  //! The same threads test the candidates of a large preparation (see
  //! PaintPipeline::setParallel).
  void setBandOptions(const BandOptions& Options);
  //! Bands the last whole rebuild drew in; 0 when it drew on one thread.
  [[nodiscard]] int lastBands() const { return lastBands_; }

 private:
  PaintHost& paintHost_;
  ObjectPainter painter_;
  PaintPipeline pipeline_;
  PaintBands bands_;
  BandOptions bandOptions_;
  int lastBands_ = 0;
};

}  // namespace korvane
