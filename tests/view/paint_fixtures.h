// Small map objects built in code for the painting and hit-testing tests.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>

#include "model/maplist.h"
#include "model/mapobject.h"

namespace korvane::testing {

//! A vertex-kind object with its box computed from the vertices (widened by half the pen).
inline TQELMapObjectMem Shape(Byte tag, std::initializer_list<TQELMapPixel> vertices, Integer penWidth = 0)
{
  TQELMapObjectMem o;
  o.Tag = tag;
  o.Typ = 1;
  o.Pen.Width = penWidth;
  for (const TQELMapPixel& v : vertices)
    DetailPutCoo(o, o.Count, v.X, v.Y, false);
  RaschetMapObject(o, nullptr, {});
  return o;
}

//! An axis-parallel rectangle polygon.
inline TQELMapObjectMem Box(Single x1, Single y1, Single x2, Single y2)
{
  return Shape(okPolygon, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

//! A text label whose box corners are given directly (measuring needs no canvas here).
inline TQELMapObjectMem Label(const TQELMapText& text, std::initializer_list<TQelMapPoint> corners = {})
{
  TQELMapObjectMem o;
  o.Tag = okText;
  o.Typ = 1;
  DetailPutText(o, text, false);
  Single* c[4][2] = {{&o.X, &o.Y}, {&o.X1, &o.Y1}, {&o.X2, &o.Y2}, {&o.X3, &o.Y3}};
  int k = 0;
  for (const TQelMapPoint& p : corners) {
    *c[k][0] = p.X;
    *c[k][1] = p.Y;
    ++k;
  }
  return o;
}

//! A note at (x, y) referring to an icon.
inline TQELMapObjectMem Note(Single x, Single y, const AnsiString& lib = "Lib", const AnsiString& pic = "Pic")
{
  TQELMapObjectMem o;
  o.Tag = okZametka;
  o.Typ = 1;
  TQELMapZametka z;
  z.X = x;
  z.Y = y;
  z.NameLib = lib;
  z.NamePic = pic;
  DetailPutZametka(o, z, false);
  RaschetMapObject(o, nullptr, {});
  return o;
}

//! A group of the given members, its box enclosing theirs.
inline TQELMapObjectMem Group(std::initializer_list<TQELMapObjectMem> members)
{
  TQELMapObjectMem o;
  o.Tag = okGroup;
  o.Typ = 1;
  o.Members = std::make_shared<TQelMapList>();
  for (const TQELMapObjectMem& m : members)
    o.Members->AddObjectMem(m);
  o.Count = o.Members->Count();
  RaschetMapObject(o, nullptr, {});
  return o;
}

//! Gives the object a house number.
inline TQELMapObjectMem WithAddress(TQELMapObjectMem o, AnsiString dom, AnsiString dom1 = "")
{
  auto adres = std::make_shared<TQELMapAdres>();
  adres->Dom = std::move(dom);
  adres->Dom1 = std::move(dom1);
  o.Adres = true;
  o.AdresData = std::move(adres);
  return o;
}

}  // namespace korvane::testing
