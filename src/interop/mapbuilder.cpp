// MapBuilder: imported features into map records.
#include "interop/mapbuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"

namespace korvane {

// Gathers map objects and street names piece by piece and releases them together as one
// MapFileContent. The vertex, text and note methods each fill a record and pass it to add(), which
// settles its code, has place() compute box and centre, and appends it to the list. setAddress()
// completes a record that already exists, resolving names through the street directory the builder
// keeps. finish() derives the header's counts and code counters from this shared state and then
// resets it, so it comes last for each map.
MapBuilder::MapBuilder() : measure_(std::make_unique<TBitmap>(8, 8)) {}

MapBuilder::~MapBuilder() = default;

// Has to run again whenever the detail changes after add(), as addLabelAlong() does once it has
// moved the anchor; otherwise box and centre would describe the old position.
void MapBuilder::place(TQELMapObjectMem& obj)
{
  RaschetMapObject(obj, &measure_->Canvas(), fonts_);
  obj.CentreX = Single((double(obj.X) + obj.X2) / 2);
  obj.CentreY = Single((double(obj.Y) + obj.Y2) / 2);
}

TQELMapObjectMem& MapBuilder::add(TQELMapObjectMem obj)
{
  // On an empty builder, code 0 becomes 1. A record bringing its own 7 keeps it and moves
  // nextKode_ to 8, so a second 7 is stored as 8.
  if (obj.Kode <= 0 || usedKodes_.contains(obj.Kode)) {
    while (usedKodes_.contains(nextKode_))
      ++nextKode_;
    obj.Kode = nextKode_++;
  }
  usedKodes_.insert(obj.Kode);
  if (obj.Kode >= nextKode_ && obj.Kode < std::numeric_limits<Integer>::max())
    nextKode_ = obj.Kode + 1;
  place(obj);
  const Integer i = objects_.AddObjectMem(std::move(obj));
  return objects_.ref(i);
}

TQELMapObjectMem& MapBuilder::addVertexObject(Byte tag, Integer typ, Integer plane,
                                              const TQELMapPen& pen, const TQELMapBrush& brush,
                                              std::span<const TQELMapPixel> vertices)
{
  TQELMapObjectMem obj;
  obj.Tag = tag;
  obj.Typ = typ;
  obj.Ploskost = plane;
  obj.Pen = pen;
  obj.Brush = brush;
  obj.Count = Integer(vertices.size());
  // setVertex() writes into Detail, so the block needs its full size before the loop starts.
  obj.Detail = MakeDetail(vertices.size() * kVertexRecordSize);
  for (std::size_t i = 0; i < vertices.size(); ++i)
    obj.setVertex(Integer(i), vertices[i]);
  return add(std::move(obj));
}

void MapBuilder::addStreet(const AnsiString& name, Integer code)
{
  if (code < 0 || code > kMaxStreetCode || Trim(name).empty())
    return;
  // Code 7 lifts the counter to at least 8, while a code below the counter leaves it alone.
  if (streets_.addStreet(name, code))
    lastCodeStreet_ = std::max(lastCodeStreet_, code + 1);
}

Integer MapBuilder::streetCode(const AnsiString& name)
{
  return streets_.GetStreetKod(name, lastCodeStreet_);
}

void MapBuilder::setAddress(TQELMapObjectMem& obj, const AnsiString& street, const AnsiString& house,
                            const AnsiString& street2, const AnsiString& house2)
{
  const Integer code = streetCode(street);
  if (code < 0)
    return;
  auto adres = MakeShared<TQELMapAdres>();
  adres->Ulica = SmallInt(code);
  // At most six characters survive the trimming: "123/45-A" is stored as "123/45".
  adres->Dom = Trim(house).substr(0, 6);
  const Integer code2 = streetCode(street2);
  if (code2 >= 0) {
    adres->Ulica1 = SmallInt(code2);
    adres->Dom1 = Trim(house2).substr(0, 6);
  }
  obj.Adres = true;
  obj.AdresData = std::move(adres);
}

TQELMapObjectMem& MapBuilder::addText(Integer typ, Integer plane, TColor color, const TQELMapText& text)
{
  TQELMapObjectMem obj;
  obj.Tag = okText;
  obj.Typ = typ;
  obj.Ploskost = plane;
  obj.Pen = {color, 0, 0, 0};
  obj.Brush = {0x00FFFFFF, 1};  // clear: the text is written over what lies below
  DetailPutText(obj, text, false);
  return add(std::move(obj));
}

TQELMapObjectMem& MapBuilder::addLabelAlong(Integer typ, Integer plane, TColor color, Integer size,
                                            const AnsiString& text, TQELMapPixel a, TQELMapPixel b)
{
  double dx = double(b.X) - a.X;
  double dy = double(b.Y) - a.Y;
  // From (100,0) to (0,100), dx = -100 and dy = 100 are flipped to 100 and -100, which gives 45°
  // and an Angle of 450, in tenths of a degree.
  if (dx < 0 || (dx == 0 && dy > 0)) {  // read from left to right, or upwards when vertical
    dx = -dx;
    dy = -dy;
  }
  // Angles are counter-clockwise on the screen, whose y grows down.
  const double degrees = std::atan2(-dy, dx) * 180 / std::numbers::pi;
  TQELMapText t;
  t.Angle = Integer(std::lround(degrees * 10));
  t.Size = size;
  t.Text = text;
  // The label is added before its final anchor is known, because the size of its box comes only
  // from the measuring in add(). The distance from box centre to segment centre then gives the
  // anchor, and place() measures again.
  TQELMapObjectMem& obj = addText(typ, plane, color, t);
  // The box's centre is the middle of its diagonal X,Y – X2,Y2; move the anchor so that it
  // falls on the middle of the segment.
  const double mx = (double(a.X) + b.X) / 2, my = (double(a.Y) + b.Y) / 2;
  const double cx = (double(obj.X) + obj.X2) / 2, cy = (double(obj.Y) + obj.Y2) / 2;
  t.X = Single(mx - cx);
  t.Y = Single(my - cy);
  DetailPutText(obj, t, false);
  place(obj);
  return obj;
}

TQELMapObjectMem& MapBuilder::addNote(Integer typ, Integer plane, int icon, TQELMapPixel at,
                                      const AnsiString& text)
{
  TQELMapZametka z;
  z.X = at.X;
  z.Y = at.Y;
  z.NameLib = "Default";
  z.NamePic = IntToStr(icon);
  z.Text = text;
  TQELMapObjectMem obj;
  obj.Tag = okZametka;
  obj.Typ = typ;
  obj.Ploskost = plane;
  DetailPutZametka(obj, z, false);
  return add(std::move(obj));
}

MapFileContent MapBuilder::finish(TQelMapHeader header)
{
  MapFileContent out;
  header.Ver = kMapFileVersion;
  header.Count = objects_.Count();
  header.LastCode = nextKode_;
  header.StreetCount = streets_.count();
  header.LastCodeStreet = lastCodeStreet_;
  MapRect b;
  if (header.Scale <= 0) {
    header.Scale = 100;
    header.XWind = header.YWind = 0;
    if (ObjectsBounds(objects_, b)) {
      // Fit the map into a 1024 × 768 window, in whole percent from 1 to 100.
      const double w = std::max(1.0, double(b.X2) - b.X1), h = std::max(1.0, double(b.Y2) - b.Y1);
      // Bounds of 2048 × 768 give min(0.5, 1) and so Scale 50; the window then spans 2048 map
      // units, and XWind lies 1024 left of the centre. Without bounds, Scale stays 100 and the
      // origin 0.
      const double s = std::min(1024 / w, 768 / h) * 100;
      header.Scale = Integer(std::clamp(std::floor(s), 1.0, 100.0));
      header.XWind = Single((double(b.X1) + b.X2) / 2 - 512 * 100.0 / header.Scale);
      header.YWind = Single((double(b.Y1) + b.Y2) / 2 - 384 * 100.0 / header.Scale);
    }
  }
  out.header = std::move(header);
  out.streets = streets_.records();
  out.objects = std::move(objects_);
  // The moved-from list is replaced and the counters go back to 1, so the next map starts its
  // codes afresh.
  objects_ = TQelMapList();
  streets_.clear();
  usedKodes_.clear();
  nextKode_ = 1;
  lastCodeStreet_ = 1;
  return out;
}

}  // namespace korvane
