// TKorvane edit buffer: the object being edited, its address as text, loading a stored
// object into it and moving through the list.
#include <algorithm>

#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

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

bool TKorvane::MapBof() const { return d->navigation.bof; }

bool TKorvane::MapEof() const { return d->navigation.eof; }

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

void TKorvane::SetNomerEdit(Integer Value)
{
  if (Value >= 0 && Value < navigableCount(d->header, d->objects))
    EditObject(Value);
}

void TKorvane::MapFirst()
{
  const Integer count = navigableCount(d->header, d->objects);
  d->navigation.bof = count == 0;
  if (count > 0)
    EditObject(0);
}

void TKorvane::MapLast()
{
  const Integer count = navigableCount(d->header, d->objects);
  d->navigation.eof = count == 0;
  if (count > 0)
    EditObject(count - 1);
}

bool TKorvane::MapNext()
{
  const Integer count = navigableCount(d->header, d->objects);
  const Integer at = d->edit.NomerEdit;
  d->navigation.eof = at == count - 1;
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
  d->navigation.bof = at == 0;
  // A position left beyond the list (the list shrank under it) has no previous object.
  if (at > 0 && at - 1 < count) {
    EditObject(at - 1);
    return true;
  }
  return false;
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

}  // namespace korvane
