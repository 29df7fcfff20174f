// TKorvane core: construction and destruction, options, the instrument, navigation through
// the edit buffer, the map extent, categories and the filter, clearing, finding by
// identifier, detail and geometry operations, the spatial index switches, the plain
// published properties and the event-firing methods.
#include <algorithm>

#include <QDate>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "view/maptools.h"
#include "platform/mapcursors.h"
#include "platform/stringlist.h"

namespace korvane {

namespace {
//! Delphi's date: whole days since 30 December 1899.
double today()
{
  return double(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
}

//! Trims characters up to and including ' ' from both ends, as names are trimmed.
QString trimBlanks(const QString& s)
{
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b].unicode() <= ' ')
    ++b;
  while (e > b && s[e - 1].unicode() <= ' ')
    --e;
  return s.mid(b, e - b);
}
}  // namespace

// ---- construction -------------------------------------------------------------------------
TKorvane::TKorvane(QWidget* Owner) : TMyImage(Owner), d(std::make_unique<Parts>())
{
  // The values a new map starts with are the initialisers of Parts and its structs
  // (korvane_p.h) and of the options; the steps below are what needs the control itself.

  // Options: the faces are set with the notification off, the rest afterwards.
  d->options.OnChange = [this] { ChangeOptions(); };
  d->options.SetNotify(false);
  d->options.SetFontSystem(FromUtf8("Arial Cyr"));
  d->options.SetFontSystem1(FromUtf8("Times New Roman Cyr"));
  d->options.SetNotify(true);
  d->options.SetRefreshLink(false);
  d->options.SetZoneScroll(30);
  d->options.SetWidthRectLinza(3);
  d->options.SetBorderSelectedObject(true);
  d->options.SetUndoLevels(20);

  // The text label and note dialogs, owned by the map.
  createDialogs();
  // The centre and vertex menus; the object menu is built at each opening.
  createMenus();
  // The instruments' state machines and the adapter they ask.
  createInstruments();

  // The blink timer runs from the start.
  d->blinkTimer.SetInterval(750);
  d->blinkTimer.SetEnabled(true);
  d->blinkTimer.OnTimer = [this](QObject* Sender) { Blink(Sender); };

  // The header: the view at the origin at 100 %, today's date.
  d->header.Scale = 100;
  d->header.Data = today();
  d->view.restoreState(100, 0, 0);

  // The spatial index over the object list (inactive) reports the cell size it took.
  d->indexSize = d->index.SizeX();

  // The painter, the pipeline and the hit tester ask the control through this adapter.
  d->hosts.attach(*this, d->icons);
  d->streets.onStreetsChanged = [this] { streetsChanged(); };

  // The picture's bitmap takes the control's size; the work bitmap starts empty.
  d->view.setClientSize(ClientWidth(), ClientHeight());
  Picture().Bitmap().SetHeight(ClientHeight());
  Picture().Bitmap().SetWidth(ClientWidth());

  // Guide lines and editing on; the filter off with every bit clear.
  d->options.SetmpGuideLines(true);
  d->options.SetmpEdit(true);
  ClearFilter(false);
  SetFilter(false);

  // The map's cursors, 1000 ... 1020, in the screen cursor table.
  RegisterMapCursors();

  // The built-in icon collection ("ICON" of type "ICONLIB") last; no external one.
  createIcons();
}

TKorvane::~TKorvane()
{
  SetKorvaneProperty(nullptr);
  // The overview, the raster and the linked maps let go of this map first.
  releaseLinks();
  // The built-in collection goes first, then the link to an external one.
  releaseIcons();
  d->blinkTimer.SetEnabled(false);
  d->blinkTimer.OnTimer = nullptr;
  // MapClear without its rebuild and repaint: the control is going away. The undo steps go
  // without a report: the host's handlers may belong to widgets already destroyed.
  d->undo.clear();
  clearMapData();
  d->options.OnChange = nullptr;
  d.reset();
}

// ---- the tails of a change ---------------------------------------------------------------------
void TKorvane::viewChanged(ViewChange what)
{
  if (what == ViewChange::Scale)
    ChangScale();
  d->settings.redrawNeeded = true;
  BorderSmallPreview();
  refreshWindow();
}

void TKorvane::dataChanged(DataChange what)
{
  LinkRefreshData(false, true);
  if (what == DataChange::Objects) {
    d->settings.redrawNeeded = true;
    return;
  }
  pictureChanged();
}

void TKorvane::pictureChanged()
{
  d->settings.redrawNeeded = true;
  refreshWindow();
}

void TKorvane::refreshWindow()
{
  Risovan();
  Repaint();
}

TQelMapHeader& TKorvane::currentHeader() const
{
  d->header.Scale = d->view.scale();
  d->header.XWind = d->view.xWind();
  d->header.YWind = d->view.yWind();
  return d->header;
}

// ---- options ---------------------------------------------------------------------------------
tQelMapOptions& TKorvane::Options() { return d->options; }
const tQelMapOptions& TKorvane::Options() const { return d->options; }

void TKorvane::SetOptions(const tQelMapOptions& Value)
{
  d->options.Assign(Value);
  ChangeOptions();
}

void TKorvane::ChangeOptions() { pictureChanged(); }

// ---- header and files ------------------------------------------------------------------------
const TQelMapHeader& TKorvane::Header() const { return currentHeader(); }
Integer TKorvane::GetCount() const { return d->header.Count; }
QString TKorvane::FileName() const { return d->fileName; }
void TKorvane::SetFileName(const QString& Value) { d->fileName = trimBlanks(Value); }
AnsiString TKorvane::NameMap() const { return d->header.Name; }
void TKorvane::SetNameMap(const AnsiString& Value) { d->header.Name = Value; }
AnsiString TKorvane::CreatedBy() const { return d->header.CreatedBy; }
void TKorvane::SetCreatedBy(const AnsiString& Value) { d->header.CreatedBy = Value; }
Integer TKorvane::ProgressCounter() const { return d->progressCounter; }

QString TKorvane::nameMapText() const { return AnsiToUnicode(d->header.Name); }
void TKorvane::setNameMapText(const QString& Value) { SetNameMap(UnicodeToAnsi(Value)); }
QString TKorvane::createdByText() const { return AnsiToUnicode(d->header.CreatedBy); }
void TKorvane::setCreatedByText(const QString& Value) { SetCreatedBy(UnicodeToAnsi(Value)); }

// ---- object list and spatial index --------------------------------------------------------------
const TQelMapList& TKorvane::Objects() const { return d->objects; }
const TQelMapIndex& TKorvane::MapIndex() const { return d->index; }
bool TKorvane::UseIndex() const { return d->useIndex; }

void TKorvane::SetUseIndex(bool Value)
{
  d->useIndex = Value;
  d->index.SetActive(Value);
}

Integer TKorvane::IndexSize() const { return d->indexSize; }

void TKorvane::SetIndexSize(Integer Value)
{
  const Integer size = Value / 100 * 100;
  // A size below 100 rounds to no cell at all; the index keeps its grid.
  if (size < 100 || size == d->indexSize)
    return;
  d->index.Remap(size, size);
  d->indexSize = d->index.SizeX();  // what the index took: it refuses grids it cannot lay out
}

// ---- instrument and cursor -------------------------------------------------------------------------
TInstrument TKorvane::GetInstrument() const { return d->instrument; }

void TKorvane::SetInstrument(TInstrument Value)
{
  // A lens frame left on the window goes with the instrument; the old family lets go
  // (measuring and region points emptied).
  eraseLensFrame();
  const TInstrument old = d->instrument;
  d->instrument = Value;
  d->instruments.tools->change(old, Value);
  ChangeCursor(Value == iLinza ? kCursorLens : crDefault);
  ChangeInstr();
}

void TKorvane::setInstrumentOrdinal(int Value)
{
  if (Value >= 0 && Value < kInstrumentCount)
    SetInstrument(TInstrument(Value));
}

// ---- map extent ------------------------------------------------------------------------------
const MapExtent& TKorvane::Extent() const { return d->extent; }
Single TKorvane::MinX() const { return d->extent.MinX; }
Single TKorvane::MinY() const { return d->extent.MinY; }
Single TKorvane::MaxX() const { return d->extent.MaxX; }
Single TKorvane::MaxY() const { return d->extent.MaxY; }

void TKorvane::KartaMinMax(const TQelMapPoint& P1, const TQelMapPoint& P2)
{
  d->extent.widen(P1, P2);
}

void TKorvane::AllMinMax()
{
  if (d->objects.empty()) {
    d->extent.reset();
    return;
  }
  for (const TQELMapObjectMem& o : d->objects)
    d->extent.widen({o.X, o.Y}, {o.X2, o.Y2});
}

// ---- categories and the filter -----------------------------------------------------------------
void TKorvane::Initkateg(TStrings& Strings) const { korvane::Initkateg(Strings); }

Integer TKorvane::GetNomerKategoria(const TStrings& Strings, Integer Code) const
{
  return korvane::GetNomerKategoria(Strings, Code);
}

void TKorvane::SetFilterMassiv(Integer N, bool Value) { d->filter.categories.set(N, Value); }
bool TKorvane::GetFilterMassiv(Integer N) const { return d->filter.categories.get(N); }
void TKorvane::ClearFilter(bool Value) { d->filter.categories.clear(Value); }
bool TKorvane::Filter() const { return d->filter.on; }

void TKorvane::SetFilter(bool Value)
{
  d->filter.on = Value;
  d->selection.selectedObject = false;
  pictureChanged();
}

// ---- clearing and finding ------------------------------------------------------------------------
void TKorvane::clearMapData()
{
  d->index.ClearIndex();
  // Records let go of their detail data, members, address and extension records; copies
  // held elsewhere (the edit buffer) keep what they share alive.
  d->objects.Clear();
  d->streets.clear();
  for (DrawList& plane : d->planes)
    plane.clear();
  d->header = {};  // Mashtab, LastCode, LastCodeStreet and Data too
  d->view.restoreState(99, 0, 0);
}

void TKorvane::MapClear()
{
  clearMapData();
  ClearUndo();
  // From 99, so that the view is applied anew whatever the scale was.
  SetScale(100);
  d->fileName.clear();
  d->edit.TekObjectActive = false;
  dataReplaced();
  pictureChanged();
}

Integer TKorvane::FindObjectID(Integer ID)
{
  const Integer at = d->objects.FindKode(ID, d->header.Count);
  AfterFind(at >= 0);
  return at;
}

// ---- details and geometry --------------------------------------------------------------------------
void TKorvane::DetailGetCoo(const TQELMapObjectMem& Obj, Integer Index, Single& X, Single& Y) const
{
  korvane::DetailGetCoo(Obj, Index, X, Y);
}
void TKorvane::DetailPutCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y) const
{
  korvane::DetailPutCoo(Obj, Index, X, Y, d->options.mpLocked());
}
void TKorvane::DetailInsCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y) const
{
  korvane::DetailInsCoo(Obj, Index, X, Y, d->options.mpLocked());
}
void TKorvane::DetailDelCoo(TQELMapObjectMem& Obj, Integer Index) const
{
  korvane::DetailDelCoo(Obj, Index, d->options.mpLocked());
}
void TKorvane::DetailGetText(const TQELMapObjectMem& Obj, TQELMapText& Text) const
{
  korvane::DetailGetText(Obj, Text);
}
void TKorvane::DetailPutText(TQELMapObjectMem& Obj, const TQELMapText& Text) const
{
  korvane::DetailPutText(Obj, Text, d->options.mpLocked());
}
void TKorvane::DetailGetZametka(const TQELMapObjectMem& Obj, TQELMapZametka& Zametka) const
{
  korvane::DetailGetZametka(Obj, Zametka);
}
void TKorvane::DetailPutZametka(TQELMapObjectMem& Obj, const TQELMapZametka& Zametka) const
{
  korvane::DetailPutZametka(Obj, Zametka, d->options.mpLocked());
}

void TKorvane::DetailGetCoo(Integer Index, Single& X, Single& Y) const { DetailGetCoo(d->edit.TekObject, Index, X, Y); }
void TKorvane::DetailPutCoo(Integer Index, Single X, Single Y) { DetailPutCoo(d->edit.TekObject, Index, X, Y); }
void TKorvane::DetailInsCoo(Integer Index, Single X, Single Y) { DetailInsCoo(d->edit.TekObject, Index, X, Y); }
void TKorvane::DetailDelCoo(Integer Index) { DetailDelCoo(d->edit.TekObject, Index); }
void TKorvane::DetailGetText(TQELMapText& Text) const { DetailGetText(d->edit.TekObject, Text); }
void TKorvane::DetailPutText(const TQELMapText& Text) { DetailPutText(d->edit.TekObject, Text); }
void TKorvane::DetailGetZametka(TQELMapZametka& Zametka) const { DetailGetZametka(d->edit.TekObject, Zametka); }
void TKorvane::DetailPutZametka(const TQELMapZametka& Zametka) { DetailPutZametka(d->edit.TekObject, Zametka); }

Integer TKorvane::GetSizeDetail(const TQELMapObjectMem& Obj) const { return korvane::GetSizeDetail(Obj); }

void TKorvane::RaschetMapObject(TQELMapObjectMem& Obj)
{
  const TextMeasureFonts fonts{d->options.FontSystem(), d->options.FontSystem1()};
  korvane::RaschetMapObject(Obj, &GetCanvas(), fonts);
}

void TKorvane::Raschet() { RaschetMapObject(d->edit.TekObject); }

Single TKorvane::Square(std::vector<TQelMapPoint>& Points) const
{
  return korvane::Square(Points, d->header.Mashtab);
}

Single TKorvane::GetMeasure(Integer Count, const std::vector<TQelMapPoint>& Points) const
{
  return korvane::GetMeasure(Count, Points, d->header.Mashtab);
}

void TKorvane::KorvaneBezier(std::span<const TQelMapPoint> Points)
{
  korvane::KorvaneBezier(Points, d->gesture.bezier);
}

std::vector<TQelMapPoint>& TKorvane::BezierPoints() { return d->gesture.bezier; }

void TKorvane::GetEllipsePoint(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3, Single X4,
                               Single Y4, TQelMapPoint Points[kEllipsePointCount]) const
{
  korvane::GetEllipsePoint(X1, Y1, X2, Y2, X3, Y3, X4, Y4, Points);
}

void TKorvane::KorvaneEllipse(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3,
                              Integer Y3, Integer X4, Integer Y4) const
{
  korvane::KorvaneEllipse(Canvas, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

// ---- events ----------------------------------------------------------------------------------------
void TKorvane::BeforeLoad() { if (OnBeforeLoad) OnBeforeLoad(this); }
void TKorvane::AfterLoad() { if (OnAfterLoad) OnAfterLoad(this); }
void TKorvane::BeforeSave() { if (OnBeforeSave) OnBeforeSave(this); }
void TKorvane::AfterSave() { if (OnAfterSave) OnAfterSave(this); }
void TKorvane::BeforeScroll() { if (OnBeforeScroll) OnBeforeScroll(this); }
void TKorvane::AfterScroll() { if (OnAfterScroll) OnAfterScroll(this); }
void TKorvane::AfterFind(bool Value) { if (OnAfterFind) OnAfterFind(this, Value); }
void TKorvane::AfterLocate(bool Value) { if (OnAfterLocate) OnAfterLocate(this, Value); }
void TKorvane::BeforePostObject() { if (OnBeforePostObject) OnBeforePostObject(this); }
void TKorvane::AfterPostObject() { if (OnAfterPostObject) OnAfterPostObject(this); }
void TKorvane::AfterAppendObject() { if (OnAfterAppendObject) OnAfterAppendObject(this); }
void TKorvane::Progress(Integer Position) { if (OnProgress) OnProgress(this, Position); }
void TKorvane::ChangeInstr() { if (OnChangeInstrument) OnChangeInstrument(this); }
void TKorvane::ChangScale() { if (OnChangeScale) OnChangeScale(this); }

}  // namespace korvane
