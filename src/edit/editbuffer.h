// EditBuffer: the one place every change of a map object passes through. It holds a working
// copy of one object record (TekObject) with its address as text and knows which stored
// object it came from (NomerEdit). Loading shares the record's detail data, address and
// extension records with the stored object, so detail changes through the buffer act on
// the stored object at once; record fields reach the list only through post(). The list
// owns what it stores: resetting the buffer only lets go of its references.
//
//   EditBuffer edit;
//   edit.load(objects, 3, streets);           // NomerEdit 3, shares object 3's vertices
//   edit.TekObject.Pen.Width = 2;             // not on the stored object yet
//   edit.post(store, host);                   // now it is, and the index knows the new box
#pragma once

#include "edit/mapstore.h"
#include "model/korvane_types.h"
#include "model/mapobject.h"
#include "model/streets.h"
#include "platform/ansistring.h"

namespace korvane {

//! What posting needs from its owner: the street codes of the address, the box of the
//! record (text labels are measured on a canvas) and the undo record of a new object.
class EditHost {
 public:
  virtual ~EditHost() = default;
  //! The code of a street name, registering a new street.
  virtual Integer streetCode(const AnsiString& Name) = 0;
  //! Recomputes the box corners of Obj.
  virtual void measure(TQELMapObjectMem& Obj) = 0;
  //! A new object was stored at Index.
  virtual void appended(Integer Index) = 0;
};

//! The kind of object the instrument draws (a polygon for the others).
[[nodiscard]] Byte KindOfInstrument(TInstrument Instrument);

//! The centre an object is given: its anchor for text and notes, else the middle of corner 0
//! and corner 2.
void ResetObjectCentre(TQELMapObjectMem& Obj);

class EditBuffer {
 public:
  TQELMapObjectMem TekObject;
  Integer NomerEdit = -1;       //!< list position of the buffered object
  bool TekObjectActive = false; //!< the buffer holds an object
  TQELMapText TekText;          //!< the label record of a buffered text object
  AnsiString TekStreet1, TekDom1, TekStreet2, TekDom2;
  //! Given to every appended object: white solid outline of width 0 ...
  TQELMapPen TekPen{clWhite, 0, 0, 0};
  //! ... and a clear fill.
  TQELMapBrush TekBrush{clBlack, 1};
  //! The label the text instrument starts from: angle 0, face 0, size 10, no text.
  TQELMapText DefaultText{0, 0, 0, 0, 10, {}};
  //! Where navigation through the list stands.
  bool bof = false;
  bool eof = false;

  // ---- loading ----------------------------------------------------------------------------
  //! Loads the stored object at Index: NomerEdit := Index, the record (sharing its data),
  //! the label record of a text, the address as text; the buffer becomes active. Raises
  //! EListError for a position outside the list and leaves the buffer as it was.
  void load(const TQelMapList& Objects, Integer Index, const StreetDirectory& Streets);
  //! Empties the buffer for a new object of kind Tag with the identifier Kode; NomerEdit
  //! becomes Count (the position it will take). Nothing is freed: the list owns its data.
  void startNew(Integer Kode, Integer Count, Byte Tag);
  //! The four address texts from the buffered record's address record (cleared without one).
  void readAddress(const StreetDirectory& Streets);

  // ---- navigation over the first Count objects ------------------------------------------
  //! Each loads the object it names and answers whether there was one.
  bool first(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets);
  bool last(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets);
  bool next(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets);
  bool prior(const TQelMapList& Objects, Integer Count, const StreetDirectory& Streets);
  //! Loads object Value when it is one of the first Count objects; else nothing.
  bool setNomerEdit(const TQelMapList& Objects, Integer Value, Integer Count, const StreetDirectory& Streets);

  // ---- storing ----------------------------------------------------------------------------
  //! What post() did.
  enum class Posted : Byte {
    Nothing,   //!< an empty object or an empty label: not stored
    Replaced,  //!< stored over the object at NomerEdit
    Appended,  //!< stored as a new object at NomerEdit
  };
  //! Stores the (active) buffer over the object at NomerEdit or, for a new object, at the end
  //! of the list, keeping the index current; the box is recomputed, the address texts become
  //! the address record, a new object gets its centre and the next LastCode. An object
  //! without points and a text label without text are not stored. The header's count is
  //! refreshed in every case.
  Posted post(MapStore& Store, EditHost& Host);

  //! Width and height of the buffered box, -1 while inactive.
  [[nodiscard]] Single width() const;
  [[nodiscard]] Single height() const;

 private:
  void storeAddress(EditHost& Host);
};

}  // namespace korvane
