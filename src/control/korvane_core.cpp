// TKorvane core: construction and destruction, options, the instrument, navigation through
// the edit buffer, the map extent, categories and the filter, clearing, finding by
// identifier, detail and geometry operations, the spatial index switches, the plain
// published properties and the event-firing methods.
#include <algorithm>

#include <QDate>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "view/maptools.h"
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
  // 1. The base control paints its whole client area itself (opaque).
  // 2. The missing-icon bitmap is made with the icon collection.
  // 3. The list of linked maps belongs to the linked maps; the printing state to printing.
  d->instrument = iPick;
  // 4. The printer settings are created with the printing engine.

  // 5. Options: the faces are set with the notification off, the rest afterwards.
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

  // 6. The text label and note dialogs are created with the dialogs; Grass starts empty.

  // 7. The blink timer runs from the start; its handler is Blink of the find feedback.
  d->blinkTimer.SetInterval(750);
  d->blinkTimer.SetEnabled(true);

  // 8. The header: zeros, the view at the origin at 100 %, today's date.
  d->header = {};
  d->header.Scale = 100;
  d->header.Data = today();
  d->view.restoreState(100, 0, 0);

  // 9. The spatial index over the object list (inactive); no main map yet (linked maps).
  d->indexSize = d->index.SizeX();

  // The painter, the pipeline and the hit tester ask the control through this adapter.
  d->hosts.attach(*this);

  // 10. The 65 plane lists exist empty. 11. The street directory exists empty; its change
  // notice goes to the linked-map refresh. 12. The context menus come with the context menu.

  // 13. Edit buffer empty, drawing defaults.
  d->edit.NomerEdit = -1;
  d->backgroundColor = clGreen;
  d->edit.TekObjectActive = false;
  d->selectedObject = false;
  d->guideColor = clSilver;
  d->guideStepX = 50;
  d->guideStepY = 50;

  // 14. The map's cursors and the scroll-mark bitmap are registered with the cursors.

  // 15. The picture's bitmap takes the control's size; the work bitmap starts empty.
  d->view.setClientSize(ClientWidth(), ClientHeight());
  Picture().Bitmap().SetHeight(ClientHeight());
  Picture().Bitmap().SetWidth(ClientWidth());

  // 16. What appended objects and new labels start with.
  d->edit.TekPen = {clWhite, 0, 0, 0};
  d->edit.TekBrush = {clBlack, 1};
  d->edit.DefaultText = {0, 0, 0, 0, 10, {}};

  // 17. No measuring or region points.
  d->measurePoints.clear();
  d->regionPoints.clear();

  // 18. Guide lines and editing on. (Our bitmaps are always device-independent.)
  d->options.SetmpGuideLines(true);
  d->options.SetmpEdit(true);

  // 19. Everything drawn anew; the filter off with every bit clear.
  d->redrawNeeded = true;
  ClearFilter(false);
  SetFilter(false);
  d->minZametka = 1;
  d->scaleFind = 800;
  // The hit-test results and the selection start empty with their subsystems.

  // 20. Keeping this map's own index, list, streets and header aside is the linked maps'.
  // 21. The built-in icon collection ("ICON" of type "ICONLIB"); no external one.
  createIcons();
}

TKorvane::~TKorvane()
{
  // The built-in collection goes first, then the link to an external one.
  releaseIcons();
  // Detaching from the icon collections, the overview, the property frame and the linked
  // maps is done by those subsystems before this point.
  d->blinkTimer.SetEnabled(false);
  d->blinkTimer.OnTimer = nullptr;
  // MapClear without its rebuild and repaint: the control is going away.
  clearMapData();
  d->options.OnChange = nullptr;
  d.reset();
}

// ---- redraw helper ---------------------------------------------------------------------------
void TKorvane::changed(Redraw what)
{
  switch (what) {
    case Redraw::Full:
      d->redrawNeeded = true;
      Risovan();
      Repaint();
      break;
  }
}

bool TKorvane::RedrawNeeded() const { return d->redrawNeeded; }
void TKorvane::SetRedrawNeeded(bool Value) { d->redrawNeeded = Value; }

// ---- options ---------------------------------------------------------------------------------
tQelMapOptions& TKorvane::Options() { return d->options; }
const tQelMapOptions& TKorvane::Options() const { return d->options; }

void TKorvane::SetOptions(const tQelMapOptions& Value)
{
  d->options.Assign(Value);
  ChangeOptions();
}

void TKorvane::ChangeOptions()
{
  changed(Redraw::Full);
}

// ---- header and files ------------------------------------------------------------------------
const TQelMapHeader& TKorvane::Header() const { return d->header; }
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
  if (d->instrument == iMeasure) {
    d->measurePoints.clear();
    Repaint();
  }
  if (d->instrument == iRegion || d->instrument == iRegionRect) {
    d->regionPoints.clear();
    Repaint();
  }
  d->instrument = Value;
  ChangeCursor(Value == iLinza ? TCursor(1008) : crDefault);
  // The lens overlay forgets its drawn rubber band here once it exists.
  ChangeInstr();
}

void TKorvane::setInstrumentOrdinal(int Value)
{
  if (Value >= 0 && Value < kInstrumentCount)
    SetInstrument(TInstrument(Value));
}

void TKorvane::ChangeCursor(TCursor Value)
{
  TCursor wanted = Value;
  bool active = false;
  if (OnCursorChange)
    OnCursorChange(wanted, active);
  if (active) {
    if (Cursor() != wanted)
      SetCursor(wanted);
  } else {
    SetCursor(Value);  // a change the handler made without taking over is ignored
  }
}

// ---- navigation and the edit buffer ------------------------------------------------------------
TQELMapObjectMem& TKorvane::TekObject() { return d->edit.TekObject; }
const TQELMapObjectMem& TKorvane::TekObject() const { return d->edit.TekObject; }
Integer TKorvane::NomerEdit() const { return d->edit.NomerEdit; }
bool TKorvane::TekObjectActive() const { return d->edit.TekObjectActive; }
TQELMapPen& TKorvane::TekPen() { return d->edit.TekPen; }
TQELMapBrush& TKorvane::TekBrush() { return d->edit.TekBrush; }
TQELMapText& TKorvane::TekText() { return d->edit.TekText; }
AnsiString& TKorvane::TekStreet1() { return d->edit.TekStreet1; }
AnsiString& TKorvane::TekDom1() { return d->edit.TekDom1; }
AnsiString& TKorvane::TekStreet2() { return d->edit.TekStreet2; }
AnsiString& TKorvane::TekDom2() { return d->edit.TekDom2; }
bool TKorvane::MapBof() const { return d->mapBof; }
bool TKorvane::MapEof() const { return d->mapEof; }

void TKorvane::EditObject(Integer Index)
{
  // Read first: a bad position raises before the buffer changes.
  TQELMapObjectMem record = d->objects.Get(Index);
  EditBufferState& e = d->edit;
  e.NomerEdit = Index;
  e.TekObject = std::move(record);
  e.TekText = {};
  if (e.TekObject.Tag == okText)
    korvane::DetailGetText(e.TekObject, e.TekText);
  if (e.TekObject.Adres && e.TekObject.AdresData) {
    const TQELMapAdres& a = *e.TekObject.AdresData;
    e.TekStreet1 = d->streets.GetStreetName(a.Ulica);
    e.TekDom1 = a.Dom;
    e.TekStreet2 = d->streets.GetStreetName(a.Ulica1);
    e.TekDom2 = a.Dom1;
  } else {
    e.TekStreet1.clear();
    e.TekDom1.clear();
    e.TekStreet2.clear();
    e.TekDom2.clear();
  }
  e.TekObjectActive = true;
}

namespace {
//! The header's count, never beyond the list (they are kept equal; this guards the reads).
Integer navigableCount(const TQelMapHeader& header, const TQelMapList& objects)
{
  return std::clamp(header.Count, 0, objects.Count());
}
}  // namespace

void TKorvane::SetNomerEdit(Integer Value)
{
  if (Value >= 0 && Value < navigableCount(d->header, d->objects))
    EditObject(Value);
}

void TKorvane::MapFirst()
{
  const Integer count = navigableCount(d->header, d->objects);
  d->mapBof = count == 0;
  if (count > 0)
    EditObject(0);
}

void TKorvane::MapLast()
{
  const Integer count = navigableCount(d->header, d->objects);
  d->mapEof = count == 0;
  if (count > 0)
    EditObject(count - 1);
}

bool TKorvane::MapNext()
{
  const Integer count = navigableCount(d->header, d->objects);
  const Integer at = d->edit.NomerEdit;
  d->mapEof = at == count - 1;
  if (at < count - 1) {
    EditObject(std::max(at, Integer(-1)) + 1);
    return true;
  }
  return false;
}

bool TKorvane::MapPrior()
{
  const Integer count = navigableCount(d->header, d->objects);
  const Integer at = d->edit.NomerEdit;
  d->mapBof = at == 0;
  // A position left beyond the list (the list shrank under it) has no previous object.
  if (at > 0 && at - 1 < count) {
    EditObject(at - 1);
    return true;
  }
  return false;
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

void TKorvane::SetFilterMassiv(Integer N, bool Value) { d->categories.set(N, Value); }
bool TKorvane::GetFilterMassiv(Integer N) const { return d->categories.get(N); }
void TKorvane::ClearFilter(bool Value) { d->categories.clear(Value); }
bool TKorvane::Filter() const { return d->filter; }

void TKorvane::SetFilter(bool Value)
{
  d->filter = Value;
  d->redrawNeeded = true;
  d->selectedObject = false;
  Risovan();
  Repaint();
}

// ---- clearing and finding ------------------------------------------------------------------------
void TKorvane::clearMapData()
{
  // The found-object list of the blink feedback is emptied here once it exists.
  d->index.ClearIndex();
  // Records let go of their detail data, members, address and extension records; copies
  // held elsewhere (the edit buffer) keep what they share alive.
  d->objects.Clear();
  // The undo journal is cleared here once it exists.
  d->streets.clear();
  for (DrawList& plane : d->planes)
    plane.clear();
  d->header = {};  // Mashtab, LastCode, LastCodeStreet and Data too
  d->header.Count = 0;
  d->header.XWind = 0;
  d->header.YWind = 0;
  d->view.restoreState(99, 0, 0);
  syncHeaderView();
}

void TKorvane::MapClear()
{
  clearMapData();
  // From 99, so that the view is applied anew whatever the scale was.
  SetScale(100);
  d->fileName.clear();
  d->edit.TekObjectActive = false;
  changed(Redraw::Full);
  // The linked property frame reloads, and linked maps refresh, here once they exist.
}

Integer TKorvane::FindObjectID(Integer ID)
{
  const Integer count = navigableCount(d->header, d->objects);
  for (Integer i = 0; i < count; ++i) {
    if (d->objects[i].Kode == ID) {
      AfterFind(true);
      return i;
    }
  }
  AfterFind(false);
  return -1;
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
  korvane::KorvaneBezier(Points, d->bezierPoints);
}

std::vector<TQelMapPoint>& TKorvane::BezierPoints() { return d->bezierPoints; }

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

// ---- painting properties ------------------------------------------------------------------------
TColor TKorvane::BackgroundColor() const { return d->backgroundColor; }

void TKorvane::SetBackgroundColor(TColor Value)
{
  d->backgroundColor = Value;
  changed(Redraw::Full);
}

QColor TKorvane::backgroundQColor() const { return ToQColor(d->backgroundColor); }
void TKorvane::setBackgroundQColor(const QColor& Value) { SetBackgroundColor(RGB(Value.red(), Value.green(), Value.blue())); }

TColor TKorvane::GuideColor() const { return d->guideColor; }
Integer TKorvane::GuideStepX() const { return d->guideStepX; }
Integer TKorvane::GuideStepY() const { return d->guideStepY; }

// The guide settings change only the overlay: the picture is rebuilt only if it was due.
void TKorvane::SetGuidesColor(TColor Value)
{
  d->guideColor = Value;
  Risovan();
  Repaint();
}

void TKorvane::SetGuidesStepX(Integer Value)
{
  d->guideStepX = Value;
  Risovan();
  Repaint();
}

void TKorvane::SetGuidesStepY(Integer Value)
{
  d->guideStepY = Value;
  Risovan();
  Repaint();
}

QColor TKorvane::guideQColor() const { return ToQColor(d->guideColor); }
void TKorvane::setGuideQColor(const QColor& Value) { SetGuidesColor(RGB(Value.red(), Value.green(), Value.blue())); }

Integer TKorvane::MinZametka() const { return d->minZametka; }

void TKorvane::SetMinZametka(Integer Value)
{
  if (Value < 1)
    return;
  d->minZametka = Value;
  changed(Redraw::Full);
}

const TPicture& TKorvane::Grass() const { return d->grass; }

void TKorvane::SetGrass(const TPicture& Value)
{
  d->grass.Assign(Value);
  changed(Redraw::Full);
}

Integer TKorvane::GetTimerInterval() const { return Integer(d->blinkTimer.Interval()); }

void TKorvane::SetTimerInterval(Integer Value)
{
  // A negative interval would wrap to weeks; it stops the timer instead, as 0 does.
  d->blinkTimer.SetInterval(Cardinal(std::max(Value, Integer(0))));
}

DrawLists& TKorvane::DrawListsOfScreen() { return d->planes; }
TBitmap& TKorvane::WorkBitmap() { return d->workBitmap; }

// ---- selection and find feedback -----------------------------------------------------------------
bool TKorvane::SelectedObject() const { return d->selectedObject; }
void TKorvane::SetSelectedObject(bool Value) { d->selectedObject = Value; }
Integer TKorvane::ScaleFind() const { return d->scaleFind; }
void TKorvane::SetScaleFind(Integer Value) { d->scaleFind = Value; }
std::vector<TQelMapPoint>& TKorvane::MeasurePoints() { return d->measurePoints; }
std::vector<TQelMapPoint>& TKorvane::RegionPoints() { return d->regionPoints; }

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
