// TKorvane overview window and linked maps: attaching the overview, drawing its image and
// the frame of this map's view on it, moving the view from it; linking maps to a main map
// and passing every change of the map data on between them.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "platform/dialogs.h"
#include "view/ui/smallpreview.h"

namespace korvane {

namespace {

//! Truncates toward zero, far values clamped first so the conversion stays defined.
Integer truncClamped(double v)
{
  constexpr double kLimit = double(1 << 30);
  if (std::isnan(v))
    return 0;
  return Trunc(std::clamp(v, -kLimit, kLimit));
}

//! The overview's fitted scale in percent for the extent: min(100 / (w / width), 100 / (h /
//! height)), the sizes below 1 taken as 1.
template <typename Real>
Real fittedScale(Real w, Real h, Integer width, Integer height)
{
  const Real cw = Real(std::max<Integer>(width, 1));
  const Real ch = Real(std::max<Integer>(height, 1));
  return std::min(Real(100) / (w / cw), Real(100) / (h / ch));
}

//! Switches the category filter off for the life of the guard.
class FilterOff {
 public:
  explicit FilterOff(bool& on) : on_(on), was_(on) { on_ = false; }
  ~FilterOff() { on_ = was_; }
  FilterOff(const FilterOff&) = delete;
  FilterOff& operator=(const FilterOff&) = delete;

 private:
  bool& on_;
  bool was_;
};

}  // namespace

// ---- the overview window ----------------------------------------------------------------------

TSmallPreView* TKorvane::SmallView() const { return d->overview.view; }
const TBitmap& TKorvane::OverviewBitmap() const { return d->overview.bitmap; }

void TKorvane::SetSmallView(TSmallPreView* Value)
{
  TSmallPreView*& current = d->overview.view;
  if (Value != nullptr && Value->Map() != nullptr && Value->Map() != this) {
    MessageDlg(QString::fromUtf8("Ошибка ! С компонентом ") + Value->Name() +
                   QString::fromUtf8(" уже связан другой компонент Korvane"),
               TMsgDlgType::mtError, mbOK);
    return;
  }
  if (Value != nullptr) {
    if (current != nullptr && current != Value)
      current->setMap(nullptr);
    current = Value;
    Value->setMap(this);
    return;
  }
  if (current != nullptr)
    current->setMap(nullptr);
  current = nullptr;
}

void TKorvane::SmallPreView()
{
  TSmallPreView* overview = d->overview.view;
  const MapExtent& e = d->extent;
  const Single w = std::fabs(e.MaxX - e.MinX);
  const Single h = std::fabs(e.MaxY - e.MinY);
  if (overview == nullptr || w == 0 || h == 0)
    return;
  const Integer width = std::max<Integer>(overview->ClientWidth(), 1);
  const Integer height = std::max<Integer>(overview->ClientHeight(), 1);
  const Single koef = Single(fittedScale<Single>(w, h, width, height) * 0.01);
  const Single xWind = e.MinX + w / 2 - (width * 100 / (koef * 100)) / 2;
  const Single yWind = e.MinY + h / 2 - (height * 100 / (koef * 100)) / 2;

  // The overview draws through a view of its own: the map's stays as it is.
  MapView view = d->view;
  view.setClientSize(width, height);
  view.restoreState(std::max(1, Round(koef * 100)), xWind, yWind);
  view.setScaleKoef(koef);
  view.setPaintKoef(1.0f);
  RenderSettings settings = renderSettings();
  settings.paint.mpNumberDom = false;  // house numbers are never drawn in the overview
  settings.paint.ClientWidth = width;
  settings.paint.ClientHeight = height;

  DrawLists lists;
  {
    const FilterOff filterOff(d->filter.on);
    d->renderer.prepare(view, lists, false, e.MinX, e.MinY, e.MaxX, e.MaxY, true, settings.prepare);
  }
  // Notes are never shown in the overview.
  for (DrawList& plane : lists)
    std::erase_if(plane, [this](Integer i) { return d->objects[i].Tag == okZametka; });

  TBitmap& image = d->overview.bitmap;
  image.SetSize(width, height);
  TCanvas& canvas = image.Canvas();
  canvas.ClearClipRect();
  canvas.SetCopyMode(cmSrcCopy);
  canvas.Brush.SetColor(d->settings.backgroundColor);
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  if (settings.background.texture != nullptr)
    canvas.Brush.SetBitmap(settings.background.texture);
  canvas.FillRect({0, 0, width, height});
  if (settings.background.texture != nullptr)
    canvas.Brush.SetBitmap(nullptr);
  {
    const IconCacheScope icons(d->icons);
    d->renderer.paintLists(view, lists, canvas, settings.paint);
  }
  overview->Picture().Bitmap().Assign(image);
  overview->RepaintImage();
  BorderSmallPreview();
}

void TKorvane::BorderSmallPreview()
{
  TSmallPreView* overview = d->overview.view;
  const MapExtent& e = d->extent;
  const Single w = std::fabs(e.MaxX - e.MinX);
  const Single h = std::fabs(e.MaxY - e.MinY);
  // Without its image (the overview not drawn yet) there is nothing to put the frame on.
  if (overview == nullptr || d->objects.empty() || w == 0 || h == 0 || d->overview.bitmap.Empty())
    return;
  overview->Picture().Bitmap().Assign(d->overview.bitmap);
  const Integer width = std::max<Integer>(overview->ClientWidth(), 1);
  const Integer height = std::max<Integer>(overview->ClientHeight(), 1);
  const Single S = fittedScale<Single>(w, h, width, height);
  const Single ox = e.MinX + w / 2 - width * 100 / S / 2;
  const Single oy = e.MinY + h / 2 - height * 100 / S / 2;
  const MapView& v = d->view;
  const Integer a = truncClamped(v.xWind() - ox);
  const Integer b = truncClamped(v.yWind() - oy);
  const Integer c = truncClamped(ClientWidth() * 100.0 / v.scale() + v.xWind() - ox);
  const Integer dd = truncClamped(ClientHeight() * 100.0 / v.scale() + v.yWind() - oy);
  const double k = S * 0.01;
  const Integer x1 = truncClamped(a * k), y1 = truncClamped(b * k);
  const Integer x2 = truncClamped(c * k), y2 = truncClamped(dd * k);

  TCanvas& canvas = overview->GetCanvas();
  canvas.SetCopyMode(cmSrcCopy);
  canvas.Pen.SetMode(TPenMode::pmCopy);
  canvas.Pen.SetWidth(1);
  canvas.Pen.SetColor(clWhite);
  canvas.Pen.SetStyle(TPenStyle::psDot);
  const Integer cx = x1 + std::abs(x1 - x2) / 2;
  const Integer cy = y1 + std::abs(y1 - y2) / 2;
  canvas.MoveTo(cx, 0);
  canvas.LineTo(cx, height);
  canvas.MoveTo(0, cy);
  canvas.LineTo(width, cy);

  canvas.Brush.SetStyle(TBrushStyle::bsClear);
  canvas.Pen.SetStyle(TPenStyle::psSolid);
  const std::pair<Integer, TColor> strokes[] = {{5, clBlack}, {4, clNavy}, {3, clWhite}};
  for (const auto& [penWidth, color] : strokes) {
    canvas.Pen.SetWidth(penWidth);
    canvas.Pen.SetColor(color);
    canvas.Rectangle(x1, y1, x2, y2);
  }
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  overview->RepaintImage();
}

void TKorvane::WindowToSmallView(Single X, Single Y)
{
  TSmallPreView* overview = d->overview.view;
  const MapExtent& e = d->extent;
  const double w = std::fabs(double(e.MaxX) - e.MinX);
  const double h = std::fabs(double(e.MaxY) - e.MinY);
  if (overview == nullptr || d->objects.empty() || w == 0 || h == 0)
    return;
  // An overview of no width or height counts as 1 pixel, as for its image: the quotient
  // would otherwise be infinite.
  const Integer width = std::max<Integer>(overview->ClientWidth(), 1);
  const Integer height = std::max<Integer>(overview->ClientHeight(), 1);
  const double S = fittedScale<double>(w, h, width, height);
  const double ox = e.MinX + w / 2 - width * 100 / S / 2;
  const double oy = e.MinY + h / 2 - height * 100 / S / 2;
  MapView& v = liveView();
  const double scale = v.scale();
  (void)v.setXWind(Single(X * 100 / S + ox - ClientWidth() * 100 / scale / 2));
  (void)v.setYWind(Single(Y * 100 / S + oy - ClientHeight() * 100 / scale / 2));
  d->settings.redrawNeeded = true;
  refreshWindow();
}

// ---- linked maps ----------------------------------------------------------------------------------

TKorvane* TKorvane::GetMainKorvane() const { return d->links.main; }
Integer TKorvane::LinkedCount() const { return Integer(d->links.linked.size()); }

TKorvane* TKorvane::LinkedMaps(Integer Index) const
{
  if (Index < 0 || Index >= LinkedCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return d->links.linked[std::size_t(Index)];
}

void TKorvane::AddKorvane(TKorvane* Map)
{
  std::vector<TKorvane*>& linked = d->links.linked;
  if (Map != nullptr && std::find(linked.begin(), linked.end(), Map) == linked.end())
    linked.push_back(Map);
}

void TKorvane::DelKorvane(TKorvane* Map)
{
  std::vector<TKorvane*>& linked = d->links.linked;
  const auto it = std::find(linked.begin(), linked.end(), Map);
  if (it != linked.end())
    linked.erase(it);
}

void TKorvane::takeLinkedData(const TKorvane& From)
{
  const Parts& from = *From.d;
  // The records are copied into the list object the index refers to; their detail data is
  // shared. The index is off while the list changes and re-indexes when switched back on.
  const bool indexed = d->index.Active();
  d->index.SetActive(false);
  d->objects = from.objects;
  d->streets.clear();
  for (const MapStreet& street : from.streets.records())
    d->streets.addStreet(street.Name, street.Code);
  d->header.Count = from.header.Count;
  d->header.LastCodeStreet = from.header.LastCodeStreet;
  // The object codes come from one counter, or two maps would hand out the same code.
  d->header.LastCode = from.header.LastCode;
  d->extent = from.extent;
  d->index.SetActive(indexed);
  // Selected positions the other map no longer has are dropped.
  const Integer count = d->objects.Count();
  std::erase_if(d->selection.objects, [count](Integer i) { return i < 0 || i >= count; });
  if (d->edit.NomerEdit >= 0 && d->edit.NomerEdit == from.edit.NomerEdit) {
    d->edit.TekObject = from.edit.TekObject;
    d->edit.TekText = from.edit.TekText;
    d->edit.TekStreet1 = from.edit.TekStreet1;
    d->edit.TekDom1 = from.edit.TekDom1;
  }
}

void TKorvane::LinkRefreshData(bool WholeMap, bool Repaint)
{
  if (d->links.inRefresh)
    return;
  const ScopedFlag guard(d->links.inRefresh);
  const auto pass = [&](TKorvane* to) {
    // A map being refreshed is the source of this data or has it already.
    if (to == nullptr || to->d->links.inRefresh)
      return;
    to->takeLinkedData(*this);
    to->d->settings.redrawNeeded = true;
    if (WholeMap)
      to->SmallPreView();
    to->refreshWindow();
    to->LinkRefreshData(WholeMap, Repaint);
  };
  pass(d->links.main);
  // A refresh may link or unlink maps: the list is walked as it stood.
  const std::vector<TKorvane*> linked = d->links.linked;
  for (TKorvane* map : linked)
    if (std::find(d->links.linked.begin(), d->links.linked.end(), map) != d->links.linked.end())
      pass(map);
}

void TKorvane::streetsChanged()
{
  if (d->links.inRefresh)
    return;
  const ScopedFlag guard(d->links.inRefresh);
  const std::vector<MapStreet> streets = d->streets.records();
  const auto pass = [&](TKorvane* to) {
    if (to == nullptr || to->d->links.inRefresh)
      return;
    to->d->streets.clear();
    for (const MapStreet& street : streets)
      to->d->streets.addStreet(street.Name, street.Code);
    to->d->header.LastCodeStreet = d->header.LastCodeStreet;
    to->streetsChanged();
  };
  pass(d->links.main);
  const std::vector<TKorvane*> linked = d->links.linked;
  for (TKorvane* map : linked)
    pass(map);
}

void TKorvane::SetMainKorvane(TKorvane* Value)
{
  // A map cannot be its own main map, directly or through a chain.
  for (TKorvane* m = Value; m != nullptr; m = m->d->links.main)
    if (m == this)
      return;
  LinkState& links = d->links;
  const bool indexed = d->index.Active();
  if (!links.own && Value != nullptr) {
    // The map's own data is kept aside for the time it is linked.
    d->index.SetActive(false);
    OwnMapData own;
    own.objects = std::move(d->objects);
    d->objects.Clear();
    own.streets = d->streets.records();
    own.header = currentHeader();
    own.extent = d->extent;
    links.own = std::move(own);
  }
  if (links.main != nullptr)
    links.main->DelKorvane(this);
  links.main = Value;
  if (Value != nullptr) {
    Value->AddKorvane(this);
    takeLinkedData(*Value);
    d->header = Value->currentHeader();
    d->edit.TekStreet1 = Value->d->edit.TekStreet1;
    liveView().restoreState(d->header.Scale, d->header.XWind, d->header.YWind);
  } else if (links.own) {
    d->index.SetActive(false);
    OwnMapData own = std::move(*links.own);
    links.own.reset();
    d->objects = std::move(own.objects);
    d->streets.clear();
    for (const MapStreet& street : own.streets)
      d->streets.addStreet(street.Name, street.Code);
    d->header = own.header;
    d->extent = own.extent;
    d->selection.objects.clear();
    d->selection.selectedObject = false;
    d->edit.TekObjectActive = false;
    liveView().restoreState(d->header.Scale, d->header.XWind, d->header.YWind);
  }
  d->index.SetActive(indexed);
  if (Value != nullptr)
    LinkRefreshData(true, true);
  d->settings.redrawNeeded = true;
  refreshWindow();
  BorderSmallPreview();
}

// ---- the tails and destruction --------------------------------------------------------------------

void TKorvane::dataReplaced()
{
  SmallPreView();
  LinkRefreshData(true, true);
  propertyFrameReload();
}

void TKorvane::releaseLinks()
{
  SetSmallView(nullptr);
  SetHugeBitmap(nullptr);
  LinkState& links = d->links;
  if (links.main != nullptr) {
    links.main->DelKorvane(this);
    links.main = nullptr;
  }
  // The linked maps get their own data back; their unlinking finds this list empty.
  const std::vector<TKorvane*> linked = std::exchange(links.linked, {});
  for (TKorvane* map : linked)
    if (map->d->links.main == this)
      map->SetMainKorvane(nullptr);
}

}  // namespace korvane
