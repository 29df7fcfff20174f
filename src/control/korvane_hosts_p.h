// The painting, hit-testing and icon state of TKorvane::Parts (private to the TKorvane bodies):
// MapHosts, the one adapter through which the map control answers the object painter
// (PaintHost), the hit tester (HitTestHost), the paint pipeline (PipelineHost), an
// external icon collection it is linked to (TQelIconLink) and its background raster
// (TQelHugeBitmapLink); the rebuild's switch and guards.
//
// The subsystems never see TKorvane; each asks the adapter, which reads the control's
// published state and fires its events.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "icons/iconcache.h"
#include "platform/bitmap.h"
#include "view/hittest.h"
#include "view/objectpainter.h"
#include "view/paintpipeline.h"
#include "view/raster/hugebitmap.h"

namespace korvane {

class TKorvane;

class MapHosts final : public PaintHost,
                       public HitTestHost,
                       public PipelineHost,
                       public TQelIconLink,
                       public TQelHugeBitmapLink {
 public:
  //! The control answering; set by its constructor before anything is drawn or tested.
  void attach(TKorvane& map, MapIcons& icons)
  {
    map_ = &map;
    icons_ = &icons;
  }

  // Shared by painting and hit testing: the picture of a note, never missing.
  [[nodiscard]] const TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString& NamePic) override;
  [[nodiscard]] TSize GetIconSize(std::string_view NameLib, std::string_view NamePic) override;
  [[nodiscard]] std::uint64_t IconSizesRevision() override;

  // PaintHost
  [[nodiscard]] bool PaintObjectAssigned() const override;
  void PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush) override;
  [[nodiscard]] bool PixelLineAssigned() const override;
  void PixelLineEvent(const TQELMapObjectMem& Obj, Integer X, Integer Y, Integer NumberPixel, double Koef,
                      TCanvas& Canvas) override;

  // HitTestHost and PipelineHost: the filter, its handler, the index switch, the find event.
  [[nodiscard]] bool mpEdit() const override;
  [[nodiscard]] bool Filter() const override;
  [[nodiscard]] bool GetFilterMassiv(Integer Category) const override;
  [[nodiscard]] bool FilteredObjectAssigned() const override;
  void FilteredObjectEvent(const TQELMapObjectMem& Obj, bool& Visible) override;
  [[nodiscard]] bool UseIndex() const override;
  void AfterFind(bool Value) override;

  // PipelineHost: OnPaintBackground, else the raster.
  void PaintBackgroundLayer(TCanvas& Canvas, const MapRect& Window) override;

  // TQelIconLink: a map is no thumbnail grid; a collection going away sets QelMapIcon to none.
  [[nodiscard]] bool IsThumbnailGrid() const override { return false; }
  void DetachFromCollection(TQelIcon* collection) override;

  // TQelHugeBitmapLink: the map as a user of its raster.
  [[nodiscard]] QObject* LinkedComponent() override;
  void RasterChanged() override;
  void DetachFromRaster(TQelHugeBitmap* raster) override;

 private:
  //! The raster's part of the window (korvane_raster.cpp).
  void paintRaster(TQelHugeBitmap& raster, TCanvas& Canvas, const MapRect& Window);

  TKorvane* map_ = nullptr;
  MapIcons* icons_ = nullptr;  //!< the control's note icons
};

//! The rebuild's switch and the re-entry guards of the rebuild and the window paint (the
//! preparation's guard is the pipeline's).
struct PaintState {
  bool enabled = true;     //!< PaintEnabled: DisablePaint stops every rebuild
  bool inRisovan = false;  //!< InRisovan: a whole or rectangle rebuild is running
  bool inPaint = false;    //!< InPaint: a window paint is running
  //! While a rectangle of the window is repainted: that rectangle. Overlays that are drawn
  //! the same at every paint (the guide lines) redraw only there.
  std::optional<TRect> overlayArea;
};

}  // namespace korvane
