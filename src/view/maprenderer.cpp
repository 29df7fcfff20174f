// MapRenderer: the painter and the pipeline behind one drawing call.
#include "view/maprenderer.h"

namespace korvane {

// The members are built in declaration order, so the body runs with bandOptions_ already holding
// its defaults. The pipeline ends up with a callback that holds this object's address, so the
// renderer must stay where it was built.
MapRenderer::MapRenderer(const TQelMapList& Objects, TQelMapIndex& Index, PaintHost& Paint, PipelineHost& Pipeline)
    : paintHost_(Paint), painter_(Paint), pipeline_(Objects, Index, Pipeline), bands_(Objects)
{
  setBandOptions(bandOptions_);
}

void MapRenderer::setBandOptions(const BandOptions& Options)
{
  bandOptions_ = Options;
  // Disabled bands give a count of 1, which the pipeline gets too. The callback below captures
  // this count by value, so new options take effect only through this method.
  const int threads = Options.enabled ? PaintBands::threadCount(Options) : 1;
  pipeline_.setParallel(
      [this, threads](int count, const std::function<void(int)>& task) { bands_.run(threads, count, task); }, threads,
      Options.minCandidates);
}

void MapRenderer::render(MapView& View, TCanvas& Canvas, DrawLists& Lists, const RenderSettings& Settings)
{
  // Cleared first, so a rebuild that takes no bands reports 0.
  lastBands_ = 0;
  pipeline_.prepareWindow(View, Lists, Settings.prepare);
  // Must follow prepareWindow, because the choice depends on how many objects it prepared.
  const bool bands = bands_.usable(Canvas, paintHost_, Settings.hostBackground, pipeline_.preparedCount(), bandOptions_);
  if (bands && !Settings.backgroundLayer) {
    // Nothing lies between the fill and the objects: the bands fill their own rows too.
    Canvas.ClearClipRect();
    // This branch skips paintBackground, so the clip and paint factor are set here before the
    // bands start.
    View.setPaintKoef(1.0f);
    bands_.paint(View, Lists, Canvas, paintHost_, Settings.paint, bandOptions_, &Settings.background);
  } else {
    pipeline_.paintBackground(View, Canvas, Settings.background);
    if (bands)
      bands_.paint(View, Lists, Canvas, paintHost_, Settings.paint, bandOptions_);
    else
      pipeline_.paintLists(View, Lists, Canvas, painter_, Settings.paint);
  }
  if (bands)
    lastBands_ = bands_.lastBands();
}

void MapRenderer::renderRects(MapView& View, TCanvas& Canvas, std::span<const TRect> Rects, DrawLists& Lists,
                              const RenderSettings& Settings)
{
  // Bands are not used here, and lastBands_ keeps the value from the last render call.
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
