// One builder for the map data the tests make in memory: objects of every kind with their
// optional records, and whole maps (objects, streets, header) as a list, as file content,
// as file bytes, or loaded into a map control.
//
//   TQELMapObjectMem square = Box(0, 0, 10, 10).Kode(3).Typ(1).Fill(clRed);
//   TQELMapObjectMem house  = Polygon({{0, 0}, {8, 0}, {4, 6}}).Adres(1, "12А");
//   TQELMapObjectMem g      = Group({square, Text(5, 5, 0, "Сквер")}).Kode(9);
//
//   MapBuilder m;
//   m.Street(1, "ЛЕНИНА").Add(house).Add(g);
//   m.LoadInto(map);                 // or m.Content(), m.Bytes(), m.SaveTo(path)
//
// An `Obj` turns into the record when it is converted; the box is computed then (by the
// model's RaschetMapObject without a canvas, so after every setter, the pen's width too)
// unless Corners or NoBox says otherwise. Texts given as `const char*` are UTF-8 and stored
// in Windows-1251; AnsiString arguments are stored as they are.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <initializer_list>
#include <vector>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {
class TKorvane;
}

namespace korvane::testing {

using Vertices = std::vector<TQELMapPixel>;

//! One map object under construction.
class Obj {
 public:
  //! An object of kind `tag` with no detail block.
  explicit Obj(Byte tag);
  //! Starts from an existing record; its box is kept as it is unless computeBox.
  explicit Obj(const TQELMapObjectMem& record, bool computeBox = false);

  Obj& Kode(Integer value);
  Obj& Typ(Integer value);
  Obj& Plane(Integer ploskost);
  Obj& Lock(bool value = true);
  Obj& Pen(const TQELMapPen& pen);
  Obj& PenWidth(Integer width);
  Obj& Brush(const TQELMapBrush& brush);
  //! A solid fill of `color` with an outline of the same colour.
  Obj& Fill(TColor color);
  Obj& Reserved(const std::array<Byte, 5>& bytes);
  Obj& Centre(Single x, Single y);
  //! The address record: street codes and house numbers (UTF-8).
  Obj& Adres(SmallInt ulica, const char* dom, SmallInt ulica1 = -1, const char* dom1 = "");
  //! An address record of house numbers only (the street codes keep their defaults).
  Obj& House(AnsiString dom, AnsiString dom1 = "");
  //! The extension record, byte i holding seed + i * step.
  Obj& Extra(Byte seed, Byte step = 1);
  //! The box corners as given (X, Y), (X1, Y1), (X2, Y2), (X3, Y3); no box is computed.
  Obj& Corners(std::initializer_list<TQelMapPoint> corners);
  //! Leaves the box as it is (all zero for a new object): no box is computed.
  Obj& NoBox();

  [[nodiscard]] TQELMapObjectMem Build() const;
  operator TQELMapObjectMem() const { return Build(); }  // NOLINT: converts where a record is wanted

 private:
  TQELMapObjectMem o_;
  bool computeBox_ = true;
};

// ---- objects built through the model's own detail writers --------------------------------
//! A vertex-kind object (polygon, line, point marks, Bézier curve, ellipse, or any tag).
[[nodiscard]] Obj Shape(Byte tag, const Vertices& vertices);
[[nodiscard]] Obj Polygon(const Vertices& vertices);
[[nodiscard]] Obj Line(const Vertices& vertices);
[[nodiscard]] Obj Marks(const Vertices& vertices);
[[nodiscard]] Obj Bezier(const Vertices& vertices);
//! An ellipse given by the four corners of its frame.
[[nodiscard]] Obj Ellipse(const Vertices& frame);
//! An axis-parallel rectangle polygon (x1, y1), (x2, y1), (x2, y2), (x1, y2).
[[nodiscard]] Obj Box(Single x1, Single y1, Single x2, Single y2);
//! Box(...).Typ(1).Fill(color).Plane(plane): a filled square as the painting tests use.
[[nodiscard]] Obj Filled(Single x1, Single y1, Single x2, Single y2, TColor color, Integer plane = 0);
//! A text label (UTF-8 text) in font 1 of the given size.
[[nodiscard]] Obj Text(Single x, Single y, Integer angle, const char* utf8, Integer size = 12);
//! A text label from its block as it stands.
[[nodiscard]] Obj Label(const TQELMapText& text);
//! A note at (x, y) referring to icon `pic` of library `lib`.
[[nodiscard]] Obj Note(Single x, Single y, AnsiString lib = "Lib", AnsiString pic = "Pic", AnsiString text = "");
//! A raster object holding `bytes` as its block.
[[nodiscard]] Obj Bitmap(const std::vector<Byte>& bytes);
//! A group of the members (copied); its box (computed) encloses theirs.
[[nodiscard]] Obj Group(const std::vector<TQELMapObjectMem>& members);

// ---- objects built without the model's writers -------------------------------------------
//! A vertex-kind object whose block is encoded here, little-endian X, Y per vertex,
//! independently of the model (for the tests of the model's own block code); no box.
[[nodiscard]] Obj RawVertices(Byte tag, const Vertices& vertices);
//! A polygon without a block whose box is the rectangle (x1, y1)-(x2, y2) (for the index).
[[nodiscard]] Obj BoxOnly(Single x1, Single y1, Single x2, Single y2);

// ---- whole maps ----------------------------------------------------------------------------
//! A map: objects, streets and a header (version kMapFileVersion, Scale 100; Count and
//! StreetCount follow what is added).
class MapBuilder {
 public:
  MapBuilder();

  MapBuilder& Add(const TQELMapObjectMem& object);
  MapBuilder& Add(const std::vector<TQELMapObjectMem>& objects);
  //! A street directory entry (UTF-8 name), in the order given.
  MapBuilder& Street(Integer code, const char* utf8);
  MapBuilder& Scale(Integer scale);
  MapBuilder& Window(Single xWind, Single yWind);
  //! The header for fields the setters do not cover.
  [[nodiscard]] TQelMapHeader& Header() { return content_.header; }

  [[nodiscard]] const TQelMapList& Objects() const { return content_.objects; }
  [[nodiscard]] const MapFileContent& Content() const { return content_; }
  //! The map written as a binary map file.
  [[nodiscard]] QByteArray Bytes() const;
  //! Writes the file; false when that fails.
  [[nodiscard]] bool SaveTo(const QString& path) const;
  //! Loads the file's bytes into the control (LoadFromStream).
  void LoadInto(TKorvane& map) const;

 private:
  MapFileContent content_;
};

}  // namespace korvane::testing
