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
#include "view/paintpipeline.h"

namespace korvane {

//! Everything a drawing reads from the map's options and settings.
struct RenderSettings {
  PaintSettings paint;
  PrepareSettings prepare;
  PictureBackground background;
};

class MapRenderer {
 public:
  //! The objects, their index and the hosts must outlive the renderer.
  MapRenderer(const TQelMapList& Objects, TQelMapIndex& Index, PaintHost& Paint, PipelineHost& Pipeline);

  //! The whole picture of View on Canvas (already of the view's client size): the objects
  //! near the window prepared into Lists, the background, the host's layer, the objects.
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

 private:
  ObjectPainter painter_;
  PaintPipeline pipeline_;
};

}  // namespace korvane
