// MapRenderer: the painter and the pipeline behind one drawing call.
#include "view/maprenderer.h"

namespace korvane {

MapRenderer::MapRenderer(const TQelMapList& Objects, TQelMapIndex& Index, PaintHost& Paint, PipelineHost& Pipeline)
    : painter_(Paint), pipeline_(Objects, Index, Pipeline)
{
}

void MapRenderer::render(MapView& View, TCanvas& Canvas, DrawLists& Lists, const RenderSettings& Settings)
{
  pipeline_.rebuild(View, Canvas, Lists, Settings.background, painter_, Settings.paint, Settings.prepare);
}

void MapRenderer::renderRects(MapView& View, TCanvas& Canvas, std::span<const TRect> Rects, DrawLists& Lists,
                              const RenderSettings& Settings)
{
  pipeline_.rebuildRects(View, Canvas, Rects, Lists, Settings.background, painter_, Settings.paint,
                         Settings.prepare);
}

void MapRenderer::prepare(MapView& View, DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2,
                          Single Y2, bool Clear, const PrepareSettings& Settings)
{
  pipeline_.prepare(View, Lists, FullScan, X1, Y1, X2, Y2, Clear, Settings);
}

void MapRenderer::paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, const PaintSettings& Paint)
{
  pipeline_.paintLists(View, Lists, Canvas, painter_, Paint);
}

void MapRenderer::paintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas, const MapView& View,
                              const PaintSettings& Paint)
{
  painter_.PaintObject(Obj, Canvas, View, Paint);
}

}  // namespace korvane
