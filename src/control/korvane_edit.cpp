// TKorvane edit buffer: the object being edited, its address as text, loading a stored
// object into it, moving through the list, storing, deleting and cloning objects, and the
// size of the buffered object. The logic is EditBuffer's (src/edit); the bodies here add the
// events, the message box and the tails.
#include <cmath>

#include <QString>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "edit/transforms.h"
#include "platform/dialogs.h"

namespace korvane {

namespace {

//! What posting asks of the map control.
class PostHost final : public EditHost {
 public:
  explicit PostHost(TKorvane& map) : map_(map) {}
  // Lets post turn street names into codes through the map, which adds a name it doesn't know yet
  // to its streets.
  Integer streetCode(const AnsiString& Name) override { return map_.GetStreetKod(Name); }
  void measure(TQELMapObjectMem& Obj) override { map_.RaschetMapObject(Obj); }
  // Only an append gets its undo step here. A change to an existing object must be recorded by the
  // caller before it posts, as scaleTekObject does.
  void appended(Integer Index) override { map_.AddObjectUndo(Index, uAppend); }

 private:
  TKorvane& map_;
};

void emptyBufferError()
{
  (void)MessageDlg(QStringLiteral("Ошибка ! Нет объекта в буфере редактирования !"), TMsgDlgType::mtError, mbOK);
}

}  // namespace

// The reference gives direct access to the buffer, so edits made through it reach the list only
// when PostObject runs.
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

bool TKorvane::MapBof() const { return d->edit.bof; }

bool TKorvane::MapEof() const { return d->edit.eof; }

// ---- loading and navigation ---------------------------------------------------------------------

void TKorvane::EditObject(Integer Index) { d->edit.load(d->objects, Index, d->streets); }

void TKorvane::SetNomerEdit(Integer Value)
{
  (void)d->edit.setNomerEdit(d->objects, Value, navigableCount(d->header, d->objects), d->streets);
}

void TKorvane::MapFirst() { (void)d->edit.first(d->objects, navigableCount(d->header, d->objects), d->streets); }

void TKorvane::MapLast() { (void)d->edit.last(d->objects, navigableCount(d->header, d->objects), d->streets); }

bool TKorvane::MapNext() { return d->edit.next(d->objects, navigableCount(d->header, d->objects), d->streets); }

bool TKorvane::MapPrior() { return d->edit.prior(d->objects, navigableCount(d->header, d->objects), d->streets); }

// ---- appending, storing, deleting, cloning -------------------------------------------------------

void TKorvane::AppendObject()
{
  d->edit.startNew(d->header.LastCode, d->objects.Count(), KindOfInstrument(d->instrument));
  d->settings.redrawNeeded = true;
  AfterAppendObject();
}

void TKorvane::PostObject()
{
  EditBuffer& e = d->edit;
  if (!e.TekObjectActive) {
    emptyBufferError();
    return;
  }
  // Comes after the empty-buffer check, so the event doesn't fire for a post that is refused.
  BeforePostObject();
  PostHost host(*this);
  MapStore store = d->store();
  const EditBuffer::Posted posted = e.post(store, host);
  // The corners are read only after post, because posting can remeasure the object through
  // PostHost::measure.
  KartaMinMax({e.TekObject.X, e.TekObject.Y}, {e.TekObject.X2, e.TekObject.Y2});
  if (posted == EditBuffer::Posted::Nothing)
    d->settings.redrawNeeded = true;
  else
    dataChanged(DataChange::Objects);
  AfterPostObject();
}

void TKorvane::DeleteObject(Integer Index, bool RecalcExtent)
{
  // An index outside the list is ignored silently, so callers need not check it first.
  if (Index < 0 || Index >= d->objects.Count())
    return;
  if (d->objects[Index].Lock && d->options.mpLocked())
    return;
  MapStore store = d->store();
  store.removeAt(Index);
  store.syncCount();
  // The selection holds list positions, and those past Index have just moved down by one. With 7
  // selected and 3 deleted, 7 would now name the former object 8, so the whole selection is
  // dropped.
  d->selection.selectedObject = false;
  d->selection.objects.clear();
  // Without RecalcExtent the extent stays as it was. A caller deleting many objects can pass false
  // and call AllMinMax once at the end.
  if (RecalcExtent)
    AllMinMax();
  EditBuffer& e = d->edit;
  // Keeps the position inside the shortened list: deleting one of five objects while NomerEdit is
  // 4 leaves it at 3, and deleting the last remaining object leaves it at -1.
  if (e.NomerEdit >= d->objects.Count())
    e.NomerEdit = d->objects.Count() - 1;
  // The buffer may still hold the deleted object, so PostObject refuses it until another is loaded
  // or started.
  e.TekObjectActive = false;
  dataChanged(DataChange::Objects);
}

void TKorvane::CloneObject()
{
  EditBuffer& e = d->edit;
  if (!e.TekObjectActive) {
    emptyBufferError();
    return;
  }
  // Copied by value before AppendObject, which starts a new object in this same buffer.
  const TQELMapObjectMem source = e.TekObject;
  // 20 pixels at the current scale.
  const Single offset = Single(2000.0 / double(d->view.scale()));
  AppendObject();
  // Read after AppendObject, so this is the new object's code; the copy takes it in place of
  // whatever code cloning gave it.
  const Integer kode = e.TekObject.Kode;
  // Both offsets are equal, so the clone lands diagonally beside its source: at scale 100 each is
  // 2000 / 100 = 20 map units.
  TQELMapObjectMem copy = TQelMapList::CloneObject(source, d->header.LastCode, offset, offset);
  copy.Kode = kode;
  e.TekObject = std::move(copy);
  // The address texts sit beside the object in the buffer, so they must be reread from the copy
  // before it is posted.
  e.readAddress(d->streets);
  PostObject();
  d->settings.redrawNeeded = true;
}

// ---- rectangles, centre and size ------------------------------------------------------------------

void TKorvane::GetTekObjectRect(const TQELMapObjectMem& Obj, TRect& Rect)
{
  // Only a note fills this in, from its picture; for other kinds it keeps its initial value.
  TSize icon;
  if (Obj.Tag == okZametka) {
    TQELMapZametka note;
    korvane::DetailGetZametka(Obj, note);
    const TBitmap& picture = GetIcon(note.NameLib, note.NamePic);
    icon = {picture.Width(), picture.Height()};
  }
  Rect = ObjectClientRect(Obj, liveView(), d->options.SizeRect(), icon);
}

// The namespace qualifier is required: unqualified, the name would find this member and call
// itself without end.
void TKorvane::ResetObjectCentre(TQELMapObjectMem& Obj) { korvane::ResetObjectCentre(Obj); }

Single TKorvane::GetTekObjectWidth() const { return d->edit.width(); }

Single TKorvane::GetTekObjectHeight() const { return d->edit.height(); }

// The width is reached by scaling: going from 40 to 60 passes a factor of 1.5 and leaves the
// height factor at 1.
void TKorvane::SetTekObjectWidth(Single Value)
{
  const Single now = GetTekObjectWidth();
  // An object of no width has no size to scale from (the factor would divide by zero).
  if (d->edit.TekObjectActive && now != 0)
    scaleTekObject(Value / now, 1);
}

void TKorvane::SetTekObjectHeight(Single Value)
{
  const Single now = GetTekObjectHeight();
  if (d->edit.TekObjectActive && now != 0)
    scaleTekObject(1, Value / now);
}

void TKorvane::scaleTekObject(Single KX, Single KY)
{
  // The undo step is armed and recorded before the resize is posted, while the list still holds
  // the object at its old size.
  d->undo.arm();
  AddObjectUndo(d->edit.NomerEdit, uModify);
  // The rectangles before and after the resize are both repainted, since a shrunken object would
  // otherwise leave its old outline on the picture.
  TRect before;
  GetTekObjectRect(d->edit.TekObject, before);
  korvane::SetSizeObject(d->edit.TekObject, d->edit.TekObject, KX, KY);
  PostObject();
  TRect after;
  GetTekObjectRect(d->edit.TekObject, after);
  RisovanRect({before, after});
  PaintRectangle({before, after});
}

}  // namespace korvane
