// TKorvane paint pipeline: the preparation of the plane lists, the whole and rectangle
// rebuilds of the picture, the window paint and its overlays, the switches that suspend
// drawing, and the adapter through which the painter, the pipeline and the hit tester ask
// the control. The logic lives in PaintPipeline and ObjectPainter; these are the forwards and
// the guards.
#include <algorithm>

#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

// ---- the adapter ------------------------------------------------------------------------------

const TBitmap& MapHosts::GetIcon(const AnsiString& NameLib, const AnsiString& NamePic)
{
  return map_->GetIcon(NameLib, NamePic);
}

TSize MapHosts::GetIconSize(std::string_view NameLib, std::string_view NamePic)
{
  const TBitmap& picture = icons_->lookup(NameLib, NamePic);
  return {picture.Width(), picture.Height()};
}

bool MapHosts::PaintObjectAssigned() const { return bool(map_->OnPaintObject); }

void MapHosts::PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush)
{
  map_->OnPaintObject(Obj, Pen, Brush);
}

bool MapHosts::PixelLineAssigned() const { return bool(map_->OnPixelLineEvent); }

void MapHosts::PixelLineEvent(const TQELMapObjectMem& Obj, Integer X, Integer Y, Integer NumberPixel, double Koef,
                              TCanvas& Canvas)
{
  map_->OnPixelLineEvent(Obj, X, Y, NumberPixel, Koef, Canvas);
}

bool MapHosts::mpEdit() const { return map_->Options().mpEdit(); }
bool MapHosts::Filter() const { return map_->Filter(); }
bool MapHosts::GetFilterMassiv(Integer Category) const { return map_->GetFilterMassiv(Category); }
bool MapHosts::FilteredObjectAssigned() const { return bool(map_->OnFilteredObject); }

void MapHosts::FilteredObjectEvent(const TQELMapObjectMem& Obj, bool& Visible)
{
  map_->OnFilteredObject(Obj, Visible);
}

bool MapHosts::UseIndex() const { return map_->UseIndex(); }
void MapHosts::AfterFind(bool Value) { map_->AfterFind(Value); }

void MapHosts::PaintBackgroundLayer(TCanvas& Canvas, const MapRect& Window)
{
  // The host's hook replaces the raster.
  if (map_->OnPaintBackground)
    map_->OnPaintBackground(Canvas, Window.X1, Window.Y1, Window.X2, Window.Y2);
  else if (TQelHugeBitmap* raster = map_->ScanMap())
    paintRaster(*raster, Canvas, Window);
}

void MapHosts::DetachFromCollection(TQelIcon* /*collection*/) { map_->SetQelMapIcon(nullptr); }

// ---- settings read by a rebuild ---------------------------------------------------------------

RenderSettings TKorvane::renderSettings() const
{
  const tQelMapOptions& o = d->options;
  RenderSettings r;
  PaintSettings& s = r.paint;
  s.ObjectView = o.ObjectView();
  s.MinScaleAddress = o.MinScaleAddress();
  s.mpNumberDom = o.mpNumberDom();
  s.mpNumberDomSizeFont = o.mpNumberDomSizeFont();
  s.mpNumberDomFill = o.mpNumberDomFill();
  s.FontSystem = o.FontSystem();
  s.FontSystem1 = o.FontSystem1();
  s.ClientWidth = ClientWidth();
  s.ClientHeight = ClientHeight();
  r.prepare = {o.ObjectView(), d->settings.minZametka};
  r.background = {d->settings.backgroundColor, o.Texture() ? d->grass.Graphic() : nullptr};
  r.hostBackground = bool(OnPaintBackground);
  r.backgroundLayer = ScanMap() != nullptr;
  return r;
}

void TKorvane::sizePicture()
{
  TBitmap& picture = Picture().Bitmap();
  // The picture is drawn at the screen's resolution (ratio 1 on a plain screen).
  picture.SetPixelRatio(devicePixelRatioF());
  if (picture.Height() != ClientHeight())
    picture.SetHeight(ClientHeight());
  if (picture.Width() != ClientWidth())
    picture.SetWidth(ClientWidth());
}

// ---- preparation and rebuilds -----------------------------------------------------------------

void TKorvane::Prepare(DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2, bool Clear)
{
  d->renderer.prepare(d->view, Lists, FullScan, X1, Y1, X2, Y2, Clear, renderSettings().prepare);
}

Integer TKorvane::PreparedCount() const { return d->renderer.pipeline().preparedCount(); }

void TKorvane::Risovan()
{
  PaintState& p = d->paint;
  if (!p.enabled || p.inRisovan)
    return;
  const ScopedFlag guard(p.inRisovan);
  const MapView& view = liveView();
  if (!d->settings.redrawNeeded && Picture().Width() == view.clientWidth() && Picture().Height() == view.clientHeight() &&
      Picture().Bitmap().PixelRatio() == devicePixelRatioF())
    return;
  sizePicture();
  const IconCacheScope icons(d->icons);
  d->renderer.render(d->view, GetCanvas(), d->planes, renderSettings());
  d->settings.redrawNeeded = false;
}

void TKorvane::RisovanRect(std::span<const TRect> Rects)
{
  PaintState& p = d->paint;
  if (!p.enabled || p.inRisovan || Rects.empty())
    return;
  const ScopedFlag guard(p.inRisovan);
  (void)liveView();  // the client size the rectangles are clipped to
  sizePicture();
  const IconCacheScope icons(d->icons);
  d->renderer.renderRects(d->view, GetCanvas(), Rects, d->planes, renderSettings());
  d->settings.redrawNeeded = false;
}

void TKorvane::RisovanObjectRect(Integer Index)
{
  if (d->objects.empty() || Index == -1)
    return;
  // Visibility against the window: RectView may still hold the last rectangle rebuilt, which
  // need not contain the object's new place.
  const MapRect window = PaintPipeline::windowRect(liveView());
  const Single m = PaintPipeline::margin(d->view);
  d->view.setRectView(window.X1 - m, window.Y1 - m, window.X2 + m, window.Y2 + m);
  if (!TestObject(d->objects, Index))
    return;
  TRect r;
  GetTekObjectRect(d->objects[Index], r);
  RisovanRect(r);
  PaintRectangle(r);
}


// ---- window paint -------------------------------------------------------------------------------

void TKorvane::paintOverlays()
{
  PaintMeasure();
  PaintRegion();
  Napravl();
  PaintFocusObject();
  PaintSelectLinza();
  paintSnapMarker();
}

void TKorvane::Paint()
{
  // The picture's bitmap exists from construction, so only the guard can stop a paint.
  PaintState& p = d->paint;
  if (p.inPaint)
    return;
  const ScopedFlag guard(p.inPaint);
  if (Picture().Width() != ClientWidth() || Picture().Height() != ClientHeight()) {
    Risovan();
    BorderSmallPreview();
  }
  eraseLensFrame();
  TMyImage::Paint();
  paintOverlays();
}

void TKorvane::PaintRectangle(const TRect& R)
{
  // The handles of a selection of several objects may lie anywhere in the window.
  if (d->selection.objects.size() > 1) {
    Paint();
    return;
  }
  PaintState& p = d->paint;
  if (p.inPaint)
    return;
  const ScopedFlag guard(p.inPaint);
  eraseLensFrame();
  PaintRectEkran(R);
  // Put back however the overlays end, or later full paints would draw them clipped.
  const ScopedValue area(p.overlayArea, std::optional<TRect>(R));
  paintOverlays();
}

void TKorvane::PaintRectangle(std::span<const TRect> Rects)
{
  if (d->selection.objects.size() > 1) {
    Paint();
    return;
  }
  if (Rects.empty())
    return;
  TRect all = Rects.front();
  for (const TRect& r : Rects.subspan(1)) {
    all.Left = std::min(all.Left, r.Left);
    all.Top = std::min(all.Top, r.Top);
    all.Right = std::max(all.Right, r.Right);
    all.Bottom = std::max(all.Bottom, r.Bottom);
  }
  PaintRectangle(all);
}


// ---- switches -------------------------------------------------------------------------------------

void TKorvane::DisablePaint()
{
  d->paint.enabled = false;
}

void TKorvane::EnablePaint()
{
  d->paint.enabled = true;
  refreshWindow();
  LinkRefreshData(false, true);
}

bool TKorvane::PaintEnabled() const { return d->paint.enabled; }


// ---- object painting forwards ---------------------------------------------------------------------

void TKorvane::PaintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas)
{
  d->renderer.paintObject(Obj, Canvas, d->view, renderSettings().paint);
}

void TKorvane::PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush)
{
  d->renderer.painter().PaintObjectEvent(Obj, Pen, Brush);
}

void TKorvane::CustomLine(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2)
{
  d->renderer.painter().CustomLine(Canvas, X1, Y1, X2, Y2, d->view, renderSettings().paint);
}

TColor TKorvane::GetOptimalColor(TColor Color) { return korvane::GetOptimalColor(Color); }

Integer TKorvane::GetSizeNumberDom(TCanvas& Canvas, Single X, Single Y, const AnsiString& Text)
{
  return korvane::GetSizeNumberDom(Canvas, X, Y, Text);
}

// ---- painting properties ----------------------------------------------------------------------

bool TKorvane::RedrawNeeded() const { return d->settings.redrawNeeded; }

void TKorvane::SetRedrawNeeded(bool Value) { d->settings.redrawNeeded = Value; }

TColor TKorvane::BackgroundColor() const { return d->settings.backgroundColor; }

void TKorvane::SetBackgroundColor(TColor Value)
{
  d->settings.backgroundColor = Value;
  pictureChanged();
}

QColor TKorvane::backgroundQColor() const { return ToQColor(d->settings.backgroundColor); }

void TKorvane::setBackgroundQColor(const QColor& Value) { SetBackgroundColor(RGB(Value.red(), Value.green(), Value.blue())); }

TColor TKorvane::GuideColor() const { return d->guides.color; }

Integer TKorvane::GuideStepX() const { return d->guides.stepX; }

Integer TKorvane::GuideStepY() const { return d->guides.stepY; }

// The guide settings change only the overlay: the picture is rebuilt only if it was due.
void TKorvane::SetGuidesColor(TColor Value)
{
  d->guides.color = Value;
  refreshWindow();
}

void TKorvane::SetGuidesStepX(Integer Value)
{
  d->guides.stepX = Value;
  refreshWindow();
}

void TKorvane::SetGuidesStepY(Integer Value)
{
  d->guides.stepY = Value;
  refreshWindow();
}

QColor TKorvane::guideQColor() const { return ToQColor(d->guides.color); }

void TKorvane::setGuideQColor(const QColor& Value) { SetGuidesColor(RGB(Value.red(), Value.green(), Value.blue())); }

Integer TKorvane::MinZametka() const { return d->settings.minZametka; }

void TKorvane::SetMinZametka(Integer Value)
{
  if (Value < 1)
    return;
  d->settings.minZametka = Value;
  pictureChanged();
}

const TPicture& TKorvane::Grass() const { return d->grass; }

void TKorvane::SetGrass(const TPicture& Value)
{
  d->grass.Assign(Value);
  pictureChanged();
}

Integer TKorvane::GetTimerInterval() const { return Integer(d->blinkTimer.Interval()); }

void TKorvane::SetTimerInterval(Integer Value)
{
  // A negative interval would wrap to weeks; it stops the timer instead, as 0 does.
  d->blinkTimer.SetInterval(Cardinal(std::max(Value, Integer(0))));
}

bool TKorvane::ParallelBands() const { return d->renderer.bandOptions().enabled; }

void TKorvane::SetParallelBands(bool Value)
{
  // The pixels are the same either way: nothing to rebuild.
  BandOptions o = d->renderer.bandOptions();
  o.enabled = Value;
  d->renderer.setBandOptions(o);
}

Integer TKorvane::BandThreads() const { return d->renderer.bandOptions().threads; }

void TKorvane::SetBandThreads(Integer Value)
{
  BandOptions o = d->renderer.bandOptions();
  o.threads = std::clamp<Integer>(Value, 0, kMaxBandThreads);
  d->renderer.setBandOptions(o);
}

DrawLists& TKorvane::DrawListsOfScreen() { return d->planes; }

TBitmap& TKorvane::WorkBitmap() { return d->workBitmap; }

}  // namespace korvane
