// TKorvane background raster: the ScanMap link and the raster's part of the rebuild.
#include "control/korvane.h"
#include "control/korvane_p.h"
#include "view/raster/hugebitmap.h"

namespace korvane {

TQelHugeBitmap* TKorvane::ScanMap() const { return d->scanMap; }

void TKorvane::SetHugeBitmap(TQelHugeBitmap* Value)
{
  if (d->scanMap != nullptr)
    d->scanMap->DelKorvane(&d->hosts);
  if (Value != nullptr)
    Value->AddKorvane(&d->hosts);
  d->scanMap = Value;
}

// ---- the adapter ------------------------------------------------------------------------------

QObject* MapHosts::LinkedComponent() { return map_; }

void MapHosts::RasterChanged()
{
  map_->SetRedrawNeeded(true);
  map_->Risovan();
  map_->Repaint();
}

void MapHosts::DetachFromRaster(TQelHugeBitmap* raster)
{
  if (map_->ScanMap() != raster)
    return;
  map_->SetHugeBitmap(nullptr);
  map_->SetRedrawNeeded(true);  // the picture still shows the raster
}

void MapHosts::paintRaster(TQelHugeBitmap& raster, TCanvas& Canvas, const MapRect& Window)
{
  // Window is the whole window at the view's magnification (a rectangle rebuild is clipped
  // to its rectangle), so every rebuild of one view asks for the same composed image.
  const MapView& view = map_->ViewState();
  raster.PaintBitmap(Canvas, view.clientWidth(), view.clientHeight(), view.scaleKoef(), Window.X1, Window.Y1,
                     Window.X2, Window.Y2);
}

}  // namespace korvane
