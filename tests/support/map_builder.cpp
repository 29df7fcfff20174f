// The objects and maps the tests build in memory.
#include "support/map_builder.h"

#include <QFile>

#include <bit>
#include <cstdint>
#include <memory>
#include <utility>

#include "control/korvane.h"
#include "platform/streams.h"

namespace korvane::testing {

// Builds map objects and whole maps in memory for tests. The free functions fill a record with its
// kind and detail block and wrap it in an Obj, whose setters change that record and return the
// object for chaining. Build then yields a copy, with the box computed last unless that was
// switched off. MapBuilder gathers such records and streets, keeps the header counts in step, and
// passes everything through WriteMapFile for bytes, a file or a control.
Obj::Obj(Byte tag) { o_.Tag = tag; }

Obj::Obj(const TQELMapObjectMem& record, bool computeBox) : o_(record), computeBox_(computeBox) {}

Obj& Obj::Kode(Integer value)
{
  o_.Kode = value;
  return *this;
}

Obj& Obj::Typ(Integer value)
{
  o_.Typ = value;
  return *this;
}

Obj& Obj::Plane(Integer ploskost)
{
  o_.Ploskost = ploskost;
  return *this;
}

Obj& Obj::Lock(bool value)
{
  o_.Lock = value;
  return *this;
}

Obj& Obj::Pen(const TQELMapPen& pen)
{
  o_.Pen = pen;
  return *this;
}

Obj& Obj::PenWidth(Integer width)
{
  o_.Pen.Width = width;
  return *this;
}

Obj& Obj::Brush(const TQELMapBrush& brush)
{
  o_.Brush = brush;
  return *this;
}

Obj& Obj::Fill(TColor color)
{
  o_.Pen.Color = color;
  o_.Brush.Color = color;
  o_.Brush.Style = Byte(TBrushStyle::bsSolid);
  return *this;
}

Obj& Obj::Reserved(const std::array<Byte, 5>& bytes)
{
  o_.Reserved = bytes;
  return *this;
}

Obj& Obj::Centre(Single x, Single y)
{
  o_.CentreX = x;
  o_.CentreY = y;
  return *this;
}

Obj& Obj::Adres(SmallInt ulica, const char* dom, SmallInt ulica1, const char* dom1)
{
  o_.Adres = true;
  // A new record replaces the old one whole, so calling House after Adres drops the street codes
  // given here.
  o_.AdresData = MakeShared<TQELMapAdres>(TQELMapAdres{ulica, FromUtf8(dom), ulica1, FromUtf8(dom1)});
  return *this;
}

Obj& Obj::House(AnsiString dom, AnsiString dom1)
{
  auto adres = MakeShared<TQELMapAdres>();
  adres->Dom = std::move(dom);
  adres->Dom1 = std::move(dom1);
  o_.Adres = true;
  o_.AdresData = std::move(adres);
  return *this;
}

Obj& Obj::Extra(Byte seed, Byte step)
{
  o_.Extra = true;
  o_.ExtraData = MakeShared<ExtraRecord>();
  // The cast wraps at 256: seed 250 with step 3 gives 250, 253, 0, 3 and so on.
  for (std::size_t i = 0; i < o_.ExtraData->size(); ++i)
    (*o_.ExtraData)[i] = Byte(seed + i * step);
  return *this;
}

Obj& Obj::Corners(std::initializer_list<TQelMapPoint> corners)
{
  Single* c[4][2] = {{&o_.X, &o_.Y}, {&o_.X1, &o_.Y1}, {&o_.X2, &o_.Y2}, {&o_.X3, &o_.Y3}};
  std::size_t k = 0;
  for (const TQelMapPoint& p : corners) {
    // Corners past the fourth are ignored, and with fewer than four the remaining ones keep their
    // values.
    if (k == 4)
      break;
    *c[k][0] = p.X;
    *c[k][1] = p.Y;
    ++k;
  }
  // Without this, Build would compute a box over the corners just set.
  computeBox_ = false;
  return *this;
}

Obj& Obj::NoBox()
{
  computeBox_ = false;
  return *this;
}

TQELMapObjectMem Obj::Build() const
{
  // Works on a copy, so one Obj can be built, changed further and built again.
  TQELMapObjectMem o = o_;
  if (computeBox_)
    RaschetMapObject(o, nullptr, {});
  return o;
}

// ---- objects ---------------------------------------------------------------------------------

Obj Shape(Byte tag, const Vertices& vertices)
{
  TQELMapObjectMem o;
  o.Tag = tag;
  // The index is o.Count, read afresh for each vertex; the loop does not raise it itself and
  // relies on DetailPutCoo for that.
  for (const TQELMapPixel& v : vertices)
    DetailPutCoo(o, o.Count, v.X, v.Y, false);
  // The flag must be given, because this constructor leaves the box alone by default.
  return Obj(o, true);
}

Obj Polygon(const Vertices& vertices) { return Shape(okPolygon, vertices); }
Obj Line(const Vertices& vertices) { return Shape(okLine, vertices); }
Obj Marks(const Vertices& vertices) { return Shape(okPixel, vertices); }
Obj Bezier(const Vertices& vertices) { return Shape(okBezier, vertices); }
Obj Ellipse(const Vertices& frame) { return Shape(okEllipse, frame); }

Obj Box(Single x1, Single y1, Single x2, Single y2)
{
  return Shape(okPolygon, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

Obj Filled(Single x1, Single y1, Single x2, Single y2, TColor color, Integer plane)
{
  // The setters return a reference to the temporary Box, so the move lets the result take over its
  // contents instead of copying them.
  return std::move(Box(x1, y1, x2, y2).Typ(1).Fill(color).Plane(plane));
}

Obj Text(Single x, Single y, Integer angle, const char* utf8, Integer size)
{
  return Label(TQELMapText{x, y, angle, 1, size, FromUtf8(utf8)});
}

Obj Label(const TQELMapText& text)
{
  TQELMapObjectMem o;
  o.Tag = okText;
  DetailPutText(o, text, false);
  return Obj(o, true);
}

Obj Note(Single x, Single y, AnsiString lib, AnsiString pic, AnsiString text)
{
  TQELMapObjectMem o;
  o.Tag = okZametka;
  DetailPutZametka(o, TQELMapZametka{x, y, std::move(lib), std::move(pic), std::move(text)}, false);
  return Obj(o, true);
}

Obj Bitmap(const std::vector<Byte>& bytes)
{
  TQELMapObjectMem o;
  o.Tag = okBitmap;
  o.Count = Integer(bytes.size());
  o.Detail = MakeDetail(bytes);
  return Obj(o, true);
}

Obj Group(const std::vector<TQELMapObjectMem>& members)
{
  TQELMapObjectMem g;
  g.Tag = okGroup;
  // Created even when there are no members, so an empty group has a list and a Count of 0.
  g.Members = MakeShared<TQelMapList>();
  for (const TQELMapObjectMem& m : members)
    g.Members->AddObjectMem(m);
  g.Count = g.Members->Count();
  return Obj(g, true);
}

Obj RawVertices(Byte tag, const Vertices& vertices)
{
  TQELMapObjectMem o;
  o.Tag = tag;
  o.Count = Integer(vertices.size());
  if (!vertices.empty()) {
    // Vertex i starts at i * kVertexRecordSize, with Y four bytes after X; with no vertices, no
    // block is made at all.
    o.Detail = MakeDetail(vertices.size() * kVertexRecordSize);
    auto put = [&o](std::size_t at, Single v) {
      // Takes the bits of the float and stores the lowest byte first: 1.0 is 0x3F800000 and
      // becomes 00 00 80 3F.
      const auto u = std::bit_cast<std::uint32_t>(v);
      for (std::size_t i = 0; i < 4; ++i)
        (*o.Detail)[at + i] = Byte(u >> (8 * i));
    };
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      put(i * kVertexRecordSize, vertices[i].X);
      put(i * kVertexRecordSize + 4, vertices[i].Y);
    }
  }
  return Obj(o, false);
}

Obj BoxOnly(Single x1, Single y1, Single x2, Single y2)
{
  // Corners also turns the box computation off, which matters here because the polygon has no
  // vertices to compute one from.
  return std::move(Obj(okPolygon).Corners({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}));
}

// ---- maps --------------------------------------------------------------------------------------

MapBuilder::MapBuilder()
{
  content_.header.Ver = kMapFileVersion;
  content_.header.Scale = 100;
}

MapBuilder& MapBuilder::Add(const TQELMapObjectMem& object)
{
  content_.objects.AddObjectMem(object);
  // Taken from the list on each Add, so a Count set through Header() lasts only until the next
  // object is added.
  content_.header.Count = content_.objects.Count();
  return *this;
}

MapBuilder& MapBuilder::Add(const std::vector<TQELMapObjectMem>& objects)
{
  // Goes through the single Add, which keeps the header count right; an empty vector changes
  // nothing.
  for (const TQELMapObjectMem& o : objects)
    Add(o);
  return *this;
}

MapBuilder& MapBuilder::Street(Integer code, const char* utf8)
{
  content_.streets.push_back(MapStreet{SmallInt(code), FromUtf8(utf8)});
  content_.header.StreetCount = Integer(content_.streets.size());
  return *this;
}

MapBuilder& MapBuilder::Scale(Integer scale)
{
  content_.header.Scale = scale;
  return *this;
}

MapBuilder& MapBuilder::Window(Single xWind, Single yWind)
{
  content_.header.XWind = xWind;
  content_.header.YWind = yWind;
  return *this;
}

QByteArray MapBuilder::Bytes() const
{
  TMemoryStream out;
  WriteMapFile(out, content_.header, content_.streets, content_.objects);
  return out.toByteArray();
}

bool MapBuilder::SaveTo(const QString& path) const
{
  const QByteArray bytes = Bytes();
  QFile f(path);
  // The file is written only if it opened, and a short write also gives false.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void MapBuilder::LoadInto(TKorvane& map) const
{
  // The control reads freshly written bytes, not content_ itself, so later changes to the builder
  // do not reach it.
  TMemoryStream in(Bytes());
  map.LoadFromStream(in);
}

}  // namespace korvane::testing
