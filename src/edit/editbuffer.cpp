// EditBuffer: loading an object into the buffer, moving through the list, posting.
#include "edit/editbuffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/geometry.h"

namespace korvane {

namespace {
// Trims before cutting, so leading blanks do not use up the six characters kept: "  12345678 "
// becomes "123456".
AnsiString houseNumber(const AnsiString& s) { return Trim(s).substr(0, 6); }

//! |max - min| of four values in double precision.
Single spread(Single a, Single b, Single c, Single d)
{
  const double lo = std::min({double(a), double(b), double(c), double(d)});
  const double hi = std::max({double(a), double(b), double(c), double(d)});
  return Single(std::fabs(hi - lo));
}
}  // namespace

// A rectangle is stored as a polygon, so once drawn it is edited through its vertices like one.
Byte KindOfInstrument(TInstrument Instrument)
{
  switch (Instrument) {
    case iPolygon:
    case iRectangle:
      return okPolygon;
    case iLine:
      return okLine;
    case iPixel:
      return okPixel;
    case iBezier:
      return okBezier;
    case iEllipse:
      return okEllipse;
    case iText:
      return okText;
    case iBitmap:
      return okBitmap;
    case iZametka:
      return okZametka;
    default:
      return okPolygon;
  }
}

// post() applies this to an appended object; one stored over an old object keeps the centre it has
// in the buffer.
void ResetObjectCentre(TQELMapObjectMem& Obj)
{
  if (Obj.Tag == okText || Obj.Tag == okZametka) {
    Obj.CentreX = Obj.X;
    Obj.CentreY = Obj.Y;
  } else {
    // Needs measured corners. Half the distance to corner 2 is added to corner 0: X 10 and X2 50
    // give 10 + 40 / 2 = 30.
    Obj.CentreX = Obj.X + std::fabs(Obj.X - Obj.X2) / 2;
    Obj.CentreY = Obj.Y + std::fabs(Obj.Y - Obj.Y2) / 2;
  }
}

// ---- loading --------------------------------------------------------------------------------

void EditBuffer::load(const TQelMapList& Objects, Integer Index, const StreetDirectory& Streets)
{
  // Read first: a bad position raises before the buffer changes, so a buffer left active
  // never names a position outside the list.
  TQELMapObjectMem record = Objects.Get(Index);
  NomerEdit = Index;
  TekObject = std::move(record);
  // Cleared whatever the kind, so the label of a text loaded earlier does not stay behind when the
  // new object is not a text.
  TekText = {};
  if (TekObject.Tag == okText)
    korvane::DetailGetText(TekObject, TekText);
  // Must follow the assignment of TekObject, whose address record it reads.
  readAddress(Streets);
  TekObjectActive = true;
}

void EditBuffer::readAddress(const StreetDirectory& Streets)
{
  if (TekObject.Adres && TekObject.AdresData) {
    const TQELMapAdres& a = *TekObject.AdresData;
    TekStreet1 = Streets.GetStreetName(a.Ulica);
    TekDom1 = a.Dom;
    TekStreet2 = Streets.GetStreetName(a.Ulica1);
    TekDom2 = a.Dom1;
  } else {
    TekStreet1.clear();
    TekDom1.clear();
    TekStreet2.clear();
    TekDom2.clear();
  }
}

void EditBuffer::startNew(Integer Kode, Integer Count, Byte Tag)
{
  // A fresh record also lets go of the data shared with the object loaded before, so filling the
  // new one does not change that object.
  TekObject = {};
  TekObject.Kode = Kode;
  TekObject.Pen = TekPen;
  TekObject.Brush = TekBrush;
  TekObject.Tag = Tag;
  // Count is one past the last position, which makes post() append instead of replace.
  NomerEdit = Count;
  TekStreet1.clear();
  TekDom1.clear();
  TekStreet2.clear();
  TekDom2.clear();
  TekObjectActive = true;
}

// ---- navigation -----------------------------------------------------------------------------

bool EditBuffer::first(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets)
{
  bof = Count == 0;
  if (Count <= 0)
    return false;
  load(Objects, 0, Streets);
  return true;
}

bool EditBuffer::last(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets)
{
  eof = Count == 0;
  if (Count <= 0)
    return false;
  load(Objects, Count - 1, Streets);
  return true;
}

bool EditBuffer::next(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets)
{
  const Integer at = NomerEdit;
  // Becomes true when a step is tried from the last object, not on arriving there: with Count 3,
  // next() from 1 loads 2 and leaves eof false, and the call after that sets it.
  eof = at == Count - 1;
  if (at < Count - 1) {
    load(Objects, std::max(at, Integer(-1)) + 1, Streets);
    return true;
  }
  return false;
}

bool EditBuffer::prior(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets)
{
  const Integer at = NomerEdit;
  bof = at == 0;
  // A position left beyond the list (the list shrank under it) has no previous object.
  if (at > 0 && at - 1 < Count) {
    load(Objects, at - 1, Streets);
    return true;
  }
  return false;
}

bool EditBuffer::setNomerEdit(const TQelMapList& Objects, Integer Value, Integer Count,
                              const StreetDirectory& Streets)
{
  if (Value < 0 || Value >= Count)
    return false;
  load(Objects, Value, Streets);
  return true;
}

// ---- storing --------------------------------------------------------------------------------

void EditBuffer::storeAddress(EditHost& Host)
{
  // The streets decide: house numbers without a street are dropped with the record.
  if (Trim(TekStreet1).empty() && Trim(TekStreet2).empty()) {
    TekObject.AdresData.reset();
    TekObject.Adres = false;
    return;
  }
  // A lone second street moves to the first place with its house, so a stored record has its first
  // street filled: "" with "B", "7" becomes "B", "7" with "".
  if (Trim(TekStreet1).empty()) {
    TekStreet1 = std::exchange(TekStreet2, AnsiString());
    TekDom1 = std::exchange(TekDom2, AnsiString());
  }
  // A record of its own: the stored object's record changes only when this one is posted
  // over it (another copy of the record, an undo step, keeps the old address).
  TQELMapAdres a;
  a.Ulica = SmallInt(Host.streetCode(TekStreet1));
  a.Dom = houseNumber(TekDom1);
  if (!Trim(TekStreet2).empty()) {
    a.Ulica1 = SmallInt(Host.streetCode(TekStreet2));
    a.Dom1 = houseNumber(TekDom2);
  } else {
    a.Ulica1 = -1;
    a.Dom1.clear();
  }
  TekObject.AdresData = MakeShared<TQELMapAdres>(std::move(a));
  TekObject.Adres = true;
}

EditBuffer::Posted EditBuffer::post(MapStore& Store, EditHost& Host)
{
  Posted done = Posted::Nothing;
  bool store = TekObject.Count != 0;
  if (store && TekObject.Tag == okText) {
    TQELMapText text;
    // Read back from the object's detail data, so text changed in TekText alone does not count
    // here.
    korvane::DetailGetText(TekObject, text);
    store = !text.Text.empty();
  }
  if (store) {
    // The corners must be current before ResetObjectCentre below reads them and before the store
    // receives the record.
    Host.measure(TekObject);
    storeAddress(Host);
    // A position set by startNew() equals the count and fails this test, as does one left beyond a
    // shortened list; both objects are appended.
    if (NomerEdit >= 0 && NomerEdit < Store.count()) {
      Store.replaceAt(NomerEdit, TekObject);
      done = Posted::Replaced;
    } else {
      ResetObjectCentre(TekObject);
      // Taking over the new position makes a second post() of the same buffer replace the object
      // instead of adding it twice.
      NomerEdit = Store.append(TekObject);
      ++Store.header.LastCode;
      done = Posted::Appended;
    }
  }
  // Runs before the host hears of a new object, so appended() finds the header count refreshed.
  Store.syncCount();
  if (done == Posted::Appended)
    Host.appended(NomerEdit);
  return done;
}

Single EditBuffer::width() const
{
  if (!TekObjectActive)
    return -1;
  // All four corners take part, as a rotated box can have its extremes at any of them: 2, 5, 9 and
  // 4 give 9 - 2 = 7.
  return spread(TekObject.X, TekObject.X1, TekObject.X2, TekObject.X3);
}

Single EditBuffer::height() const
{
  if (!TekObjectActive)
    return -1;
  return spread(TekObject.Y, TekObject.Y1, TekObject.Y2, TekObject.Y3);
}

}  // namespace korvane
