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
  else if (map_->ScanMap()) {
    // The tiled raster draws itself here (PaintBitmap of the picture) once it exists.
  }
}

void MapHosts::DetachFromCollection(TQelIcon* /*collection*/) { map_->SetQelMapIcon(nullptr); }

// ---- settings read by a rebuild ---------------------------------------------------------------

PaintSettings TKorvane::paintSettings() const
{
  const tQelMapOptions& o = d->options;
  PaintSettings s;
  s.ObjectView = o.ObjectView();
  s.MinScaleAddress = o.MinScaleAddress();
  s.mpNumberDom = o.mpNumberDom();
  s.mpNumberDomSizeFont = o.mpNumberDomSizeFont();
  s.mpNumberDomFill = o.mpNumberDomFill();
  s.FontSystem = o.FontSystem();
  s.FontSystem1 = o.FontSystem1();
  s.ClientWidth = ClientWidth();
  s.ClientHeight = ClientHeight();
  return s;
}

PrepareSettings TKorvane::prepareSettings() const { return {d->options.ObjectView(), d->minZametka}; }

PictureBackground TKorvane::pictureBackground() const
{
  return {d->backgroundColor, d->options.Texture() ? d->grass.Graphic() : nullptr};
}

void TKorvane::sizePicture()
{
  TBitmap& picture = Picture().Bitmap();
  if (picture.Height() != ClientHeight())
    picture.SetHeight(ClientHeight());
  if (picture.Width() != ClientWidth())
    picture.SetWidth(ClientWidth());
}

// ---- preparation and rebuilds -----------------------------------------------------------------

void TKorvane::Prepare(DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2, bool Clear)
{
  d->pipeline.prepare(Lists, FullScan, X1, Y1, X2, Y2, Clear, prepareSettings());
}

Integer TKorvane::PreparedCount() const { return d->pipeline.preparedCount(); }

void TKorvane::Risovan()
{
  PaintState& p = d->paint;
  if (!p.enabled || p.inRisovan)
    return;
  const ScopedFlag guard(p.inRisovan);
  const MapView& view = liveView();
  if (!d->redrawNeeded && Picture().Width() == view.clientWidth() && Picture().Height() == view.clientHeight())
    return;
  sizePicture();
  const IconCacheScope icons(d->icons);
  d->pipeline.rebuild(GetCanvas(), d->planes, pictureBackground(), d->painter, paintSettings(), prepareSettings());
  d->redrawNeeded = false;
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
  d->pipeline.rebuildRects(GetCanvas(), Rects, d->planes, pictureBackground(), d->painter, paintSettings(),
                           prepareSettings());
  d->redrawNeeded = false;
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

void TKorvane::GetTekObjectRect(const TQELMapObjectMem& Obj, TRect& Rect)
{
  TSize icon;
  if (Obj.Tag == okZametka) {
    TQELMapZametka note;
    korvane::DetailGetZametka(Obj, note);
    const TBitmap& picture = GetIcon(note.NameLib, note.NamePic);
    icon = {picture.Width(), picture.Height()};
  }
  Rect = ObjectClientRect(Obj, liveView(), d->options.SizeRect(), icon);
}

// ---- window paint -------------------------------------------------------------------------------

void TKorvane::paintOverlays()
{
  PaintMeasure();
  PaintRegion();
  Napravl();
  PaintFocusObject();
  PaintSelectLinza();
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
  TMyImage::Paint();
  paintOverlays();
}

void TKorvane::PaintRectangle(const TRect& R)
{
  // The handles of a selection of several objects may lie anywhere in the window.
  if (d->selectedObjects.size() > 1) {
    Paint();
    return;
  }
  PaintState& p = d->paint;
  if (p.inPaint)
    return;
  const ScopedFlag guard(p.inPaint);
  PaintRectEkran(R);
  paintOverlays();
}

void TKorvane::PaintRectangle(std::span<const TRect> Rects)
{
  if (d->selectedObjects.size() > 1) {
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

// The overlays belong to the measuring, region, guide-line, handle and lens feedback; until
// those exist the window shows the picture alone.
void TKorvane::PaintMeasure() {}
void TKorvane::PaintRegion() {}
void TKorvane::Napravl() {}
void TKorvane::PaintFocusObject() {}
void TKorvane::PaintSelectLinza() {}

// ---- switches -------------------------------------------------------------------------------------

void TKorvane::DisablePaint()
{
  d->paint.enabled = false;
  // Linked maps are switched off with this one once links exist.
}

void TKorvane::EnablePaint()
{
  d->paint.enabled = true;
  // Linked maps are switched on with this one once links exist.
  Risovan();
  Repaint();
  // Linked maps refresh their data here (LinkRefreshData(true, false)) once links exist.
}

bool TKorvane::PaintEnabled() const { return d->paint.enabled; }

TQelHugeBitmap* TKorvane::ScanMap() const { return d->scanMap; }

std::vector<Integer>& TKorvane::SelectedObjects() { return d->selectedObjects; }

// ---- object painting forwards ---------------------------------------------------------------------

void TKorvane::PaintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas)
{
  d->painter.PaintObject(Obj, Canvas, d->view, paintSettings());
}

void TKorvane::PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush)
{
  d->painter.PaintObjectEvent(Obj, Pen, Brush);
}

void TKorvane::CustomLine(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2)
{
  d->painter.CustomLine(Canvas, X1, Y1, X2, Y2, d->view, paintSettings());
}

TColor TKorvane::GetOptimalColor(TColor Color) { return korvane::GetOptimalColor(Color); }

Integer TKorvane::GetSizeNumberDom(TCanvas& Canvas, Single X, Single Y, const AnsiString& Text)
{
  return korvane::GetSizeNumberDom(Canvas, X, Y, Text);
}

}  // namespace korvane
