// Map fixtures: the every-kind map and deep comparisons of records and maps.
#include "support/map_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "model/mapindex.h"
#include "model/streets.h"
#include "platform/streams.h"

namespace korvane::fixtures {

using namespace korvane::testing;

// Supplies map content for file tests and the means to tell whether it survived. EveryKindMap
// gives content that MapFileBytes turns into file bytes, and ObjectsFileBytes does the same for a
// bare object list. TextCarried reduces a list to what a text file keeps, so the result can serve
// as the expected side of a comparison. ExpectSameMap compares whole maps and hands the objects to
// ExpectSameList, which calls ExpectSameObject for each pair; that in turn calls the list
// comparison for group members, so nesting is followed to its full depth.
MapFileContent EveryKindMap()
{
  MapBuilder b;
  // Directory order is the order of names; the codes are deliberately not.
  b.Street(3, "АРБАТ").Street(1, "ЛЕНИНА").Street(2, "ПРОСПЕКТ МИРА");

  // The pens are set after the boxes are computed: the boxes are the vertices' own.
  TQELMapObjectMem polygon = Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}})
                                 .Kode(1)
                                 .Reserved({1, 2, 3, 4, 5})
                                 .Centre(15, 15.5f)
                                 .Plane(-3)
                                 .Typ(13)
                                 .Brush({0x00FF00, 0})
                                 .Adres(1, "12А");
  polygon.Pen = {0x123456, 2, 3, 0};

  TQELMapObjectMem line = Line({{0, 0}, {100.5f, 50.25f}, {200, 0.1f}})
                              .Kode(2)
                              .Lock()
                              .Plane(32)
                              .Adres(2, "5", 3, "7/1")
                              .Extra(7);
  line.Pen = {0xFF, 0, 1, -1};

  const TQELMapObjectMem inner = Note(-5, -6, "City", "Bus", FromUtf8("Вход")).Kode(13).Adres(3, "1");
  // A group inside the last top-level group: copying and comparing must recurse twice to reach the
  // note in it.
  const TQELMapObjectMem nested = Group({Text(70, 80, 0, "Сквер").Kode(12), inner}).Kode(11);

  b.Add(polygon)
      .Add(line)
      .Add(Marks({{5, 5}, {6, 6}}).Kode(3))
      .Add(Text(30, 40, 900, "Главная площадь").Kode(4))
      .Add(Bitmap({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}).Kode(5).Plane(-32))
      .Add(Bezier({{0, 100}, {10, 90}, {20, 110}, {30, 100}}).Kode(6))
      .Add(Ellipse({{40, 40}, {60, 40}, {60, 50}, {40, 50}}).Kode(7).Typ(38))
      .Add(Note(50, 60, "City", "Bus", FromUtf8("Остановка\r\nавтобуса")).Kode(8))
      .Add(Group({Polygon({{300, 300}, {310, 300}, {305, 310}}).Kode(10), nested}).Kode(9).Extra(100));

  TQelMapHeader& h = b.Header();
  h.Sig = "Korvane test map";
  h.Name = FromUtf8("Тестовая карта");
  h.CreatedBy = "Korvane tests";
  h.SysCoord = 3;
  h.EdIzm = 2;
  h.Mashtab = 2000;
  h.Data = 45000.25;
  // The object codes above run from 1 to 13, so 100 leaves a gap that shows whether the stored
  // value is kept rather than derived from the objects.
  h.LastCode = 100;
  h.Scale = 150;
  h.XWind = 12.5f;
  h.YWind = -7.25f;
  h.LastCodeStreet = 4;
  return b.Content();
}

QByteArray MapFileBytes(const MapFileContent& content)
{
  TMemoryStream out;
  WriteMapFile(out, content.header, content.streets, content.objects);
  return out.toByteArray();
}

QByteArray ObjectsFileBytes(const TQelMapList& objects)
{
  TMemoryStream out;
  WriteMapFile(out, TQelMapHeader{}, {}, objects);
  return out.toByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
  QFile f(path);
  // A short write counts as failure too: the number of bytes taken must equal the whole size.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadFileBytes(const QString& path)
{
  QFile f(path);
  // A file that cannot be opened and an empty file give the same result, so a caller who must tell
  // them apart has to check otherwise.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- what the text format carries ---------------------------------------------------------

namespace {
// Works on a record copied by value, whose detail, address and member blocks are still shared with
// the source. Each block is therefore dropped or replaced by a copy before it changes; writing
// through the pointers would alter the caller's list.
void stripToText(TQELMapObjectMem& o)
{
  o.CentreX = o.CentreY = 0;
  o.Reserved = {};
  o.Extra = false;
  o.ExtraData.reset();
  if (o.Tag == okBitmap) {
    o.Count = 0;
    o.Detail.reset();
  }
  if (o.Tag == okZametka) {
    TQELMapZametka z;
    DetailGetZametka(o, z);
    QString text = AnsiToUnicode(z.Text);
    // The pair must be replaced before the lone line feed: "a\r\nb" becomes "a\rb", while the
    // other order would give "a\r\rb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    z.Text = UnicodeToAnsi(text);
    o.Detail = MakeDetail(*o.Detail);  // the source's own block stays
    DetailPutZametka(o, z, false);
  }
  if (o.AdresData) {
    // Only the second address is cleared, to street -1 and an empty house number; the rest of the
    // record stays as copied.
    o.AdresData = MakeShared<TQELMapAdres>(*o.AdresData);
    o.AdresData->Ulica1 = -1;
    o.AdresData->Dom1.clear();
  }
  if (o.Members)
    o.Members = MakeShared<TQelMapList>(TextCarried(*o.Members));
}
}  // namespace

TQelMapList TextCarried(const TQelMapList& objects)
{
  TQelMapList out;
  // The loop variable is a copy on purpose, since stripToText changes it in place.
  for (TQELMapObjectMem o : objects) {
    stripToText(o);
    out.AddObjectMem(o);
  }
  return out;
}

// ---- comparing ---------------------------------------------------------------------------------

void ExpectSameObject(const TQELMapObjectMem& a, const TQELMapObjectMem& b, bool withBox,
                      const std::string& where)
{
  // Adds the record's path to every failure reported until this call returns, those of nested
  // members included.
  SCOPED_TRACE(where);
  EXPECT_EQ(a.Kode, b.Kode);
  EXPECT_EQ(a.Reserved, b.Reserved);
  if (withBox) {
    // Corners are compared by their bytes, not by value: a NaN matches the same NaN, while 0 and
    // -0 differ.
    const Single boxA[] = {a.X, a.Y, a.X1, a.Y1, a.X2, a.Y2, a.X3, a.Y3};
    const Single boxB[] = {b.X, b.Y, b.X1, b.Y1, b.X2, b.Y2, b.X3, b.Y3};
    EXPECT_EQ(0, std::memcmp(boxA, boxB, sizeof boxA)) << "box corners differ";
  }
  EXPECT_EQ(a.CentreX, b.CentreX);
  EXPECT_EQ(a.CentreY, b.CentreY);
  EXPECT_EQ(a.Ploskost, b.Ploskost);
  EXPECT_EQ(a.Typ, b.Typ);
  EXPECT_EQ(a.Lock, b.Lock);
  EXPECT_EQ(a.Tag, b.Tag);
  EXPECT_EQ(a.Count, b.Count);
  EXPECT_EQ(a.Pen, b.Pen);
  EXPECT_EQ(a.Brush, b.Brush);
  EXPECT_EQ(a.Adres, b.Adres);
  EXPECT_EQ(a.Extra, b.Extra);
  // Presence is compared first and the contents only when both exist, so a block missing on one
  // side is a reported failure and not a null dereference. The blocks below follow the same
  // pattern.
  EXPECT_EQ(bool(a.AdresData), bool(b.AdresData));
  if (a.AdresData && b.AdresData) {
    EXPECT_EQ(*a.AdresData, *b.AdresData);
  }
  EXPECT_EQ(bool(a.ExtraData), bool(b.ExtraData));
  if (a.ExtraData && b.ExtraData) {
    EXPECT_EQ(*a.ExtraData, *b.ExtraData);
  }
  EXPECT_EQ(bool(a.Detail), bool(b.Detail));
  if (a.Detail && b.Detail) {
    EXPECT_EQ(*a.Detail, *b.Detail);
  }
  // The path grows with each level: the second member of object 8 is reported as "object 8 /
  // members 1".
  EXPECT_EQ(bool(a.Members), bool(b.Members));
  if (a.Members && b.Members)
    ExpectSameList(*a.Members, *b.Members, withBox, where + " / members");
}

void ExpectSameList(const TQelMapList& a, const TQelMapList& b, bool withBox, const std::string& where)
{
  // Stops this list on unequal counts, because the loop would index past the end of a shorter b.
  // The caller carries on with its own checks.
  ASSERT_EQ(a.Count(), b.Count()) << where;
  for (Integer i = 0; i < a.Count(); ++i)
    ExpectSameObject(a[i], b[i], withBox, where + " " + std::to_string(i));
}

void ExpectSameMap(const TKorvane& a, const TKorvane& b)
{
  EXPECT_EQ(a.Header(), b.Header());
  // Unequal street counts end the whole comparison here, so objects and view are then not
  // compared.
  ASSERT_EQ(a.Streets().count(), b.Streets().count());
  for (Integer i = 0; i < a.Streets().count(); ++i) {
    EXPECT_EQ(a.Streets().name(i), b.Streets().name(i)) << "street " << i;
    EXPECT_EQ(a.Streets().code(i), b.Streets().code(i)) << "street " << i;
  }
  ExpectSameList(a.Objects(), b.Objects(), true, "object");
  EXPECT_EQ(a.MinX(), b.MinX());
  EXPECT_EQ(a.MinY(), b.MinY());
  EXPECT_EQ(a.MaxX(), b.MaxX());
  EXPECT_EQ(a.MaxY(), b.MaxY());
  EXPECT_EQ(a.Scale(), b.Scale());
  EXPECT_EQ(a.XWind(), b.XWind());
  EXPECT_EQ(a.YWind(), b.YWind());
  EXPECT_EQ(a.UseIndex(), b.UseIndex());
  EXPECT_EQ(a.MapIndex().Active(), b.MapIndex().Active());
  EXPECT_EQ(a.SelectedObject(), b.SelectedObject());
  EXPECT_EQ(a.ProgressCounter(), b.ProgressCounter());
  EXPECT_EQ(a.NomerEdit(), b.NomerEdit());
  EXPECT_EQ(a.TekObjectActive(), b.TekObjectActive());
  EXPECT_EQ(a.Options().mpLocked(), b.Options().mpLocked());
}

}  // namespace korvane::fixtures
