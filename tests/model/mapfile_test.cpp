// Tests of the binary map file codec: layout, round trips, version and count rules, legacy
// ellipses, progress, merging, writer consistency, safe saving and hostile input.
#include "model/mapfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;
using namespace korvane::testing;

namespace {

// ---- building records and files ----------------------------------------------------------

//! The text of the notes built here (a CR LF line break).
constexpr const char* kNoteText = "Остановка\r\nавтобуса";

// The length is passed explicitly, so the zero bytes that fill much of a map file do not end the
// string early.
std::string bytesOf(const TMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// Callers can pass headerV8(0) with a filled list: WriteMapFile takes Count and StreetCount from
// the lists it is given, not from the header. A file whose counts disagree with its content
// therefore has to be built with FileBuilder or patched with putLE.
std::string writeMap(const TQelMapHeader& h, const std::vector<MapStreet>& streets,
                     const TQelMapList& objects)
{
  TMemoryStream s;
  WriteMapFile(s, h, streets, objects);
  return bytesOf(s);
}

// Each call reads from a new stream at position 0, and exceptions from the reader pass through to
// the caller, which failureOf relies on.
MapFileContent readMap(const std::string& bytes, MapReadOptions o = {})
{
  TMemoryStream s(bytes);
  return ReadMapFile(s, o);
}

// Overwrites sizeof(T) bytes in place, low byte first whatever the host's byte order; b must
// already reach at + sizeof(T). T has to be 2 or 4 bytes wide, since bit_cast does not compile
// when the sizes differ. For example, putLE<Integer>(file, 41, 7) stores 07 00 00 00.
template <typename T>
void putLE(std::string& b, std::size_t at, T v)
{
  const auto u = std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    b[at + i] = char(Byte(u >> (8 * i)));
}

// The inverse of putLE, with the same limit to types of 2 or 4 bytes.
template <typename T>
T getLE(const std::string& b, std::size_t at)
{
  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t> u = 0;
  // Byte() keeps a char above 0x7F from being sign-extended into the higher bits. The outer cast
  // narrows the result again, because 16-bit operands are promoted to int by the shift and the or.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    u = decltype(u)(u | (decltype(u)(Byte(b[at + i])) << (8 * i)));
  return std::bit_cast<T>(u);
}

//! Raw bytes of a hand-made file: header, records and blocks in the order appended.
struct FileBuilder {
  // Nothing here checks that the counts in the header and records match what is appended. That is
  // what lets tests announce more, fewer or negative numbers of entries. Each method returns the
  // builder, so calls chain in file order.
  std::string bytes;
  FileBuilder& header(const TQelMapHeader& h)
  {
    const auto b = h.encode();
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    return *this;
  }
  FileBuilder& record(const TQELMapObject& head)
  {
    std::array<Byte, kObjectRecordSize> b;
    EncodeObjectRecord(head, b);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    return *this;
  }
  FileBuilder& floats(std::initializer_list<Single> values)
  {
    for (Single v : values) {
      // Grow by four bytes first, since putLE writes only into bytes that exist; the value then
      // fills the last four.
      bytes.resize(bytes.size() + 4);
      putLE(bytes, bytes.size() - 4, v);
    }
    return *this;
  }
};

// Both counts are stored as given, so they reach the file unchanged through FileBuilder::header,
// while WriteMapFile replaces them with the sizes of its lists.
TQelMapHeader headerV8(Integer count, Integer streets = 0)
{
  TQelMapHeader h;
  h.Ver = kMapFileVersion;
  h.Count = count;
  h.StreetCount = streets;
  return h;
}

// Gives just the fixed part of an object. The caller must append the data that the tag and count
// call for, such as two floats per vertex, or leave it out on purpose.
TQELMapObject head(Byte tag, Integer count, Integer kode = 0)
{
  TQELMapObject o;
  o.Tag = tag;
  o.Count = count;
  o.Kode = kode;
  return o;
}

std::vector<TQELMapPixel> verticesOf(const TQELMapObjectMem& o)
{
  std::vector<TQELMapPixel> v;
  for (Integer i = 0; i < o.vertexCount(); ++i)
    v.push_back(o.vertex(i));
  return v;
}

//! A map holding every kind: nested groups, one and two addresses, extension records,
//! Cyrillic streets and texts.
struct SampleMap {
  TQelMapHeader header;
  std::vector<MapStreet> streets;
  TQelMapList objects;

  SampleMap()
  {
    // Ver, Count and StreetCount are not set here; the round trip test fills in what the writer is
    // expected to store for them. The fractional values (45123.625, -12.5, 300.25) are exact in
    // binary, so they can be compared for equality after a round trip.
    header.Sig = "QelMap binary";
    header.Name = FromUtf8("Новгород, центр");
    header.CreatedBy = FromUtf8("Отдел картографии");
    header.SysCoord = 42;
    header.EdIzm = 3;
    header.Mashtab = 2000;
    header.Data = 45123.625;
    header.LastCode = 1000;
    header.Scale = 150;
    header.XWind = -12.5f;
    header.YWind = 300.25f;
    header.LastCodeStreet = 9;
    // The codes 0, 3 and 7 are the ones used by the addresses below, and 0 is a real street code
    // here, unlike -1, which stands for no street.
    streets = {{0, FromUtf8("ЛЕНИНА")}, {3, FromUtf8("Садовая")}, {7, "Mira"}};

    TQELMapObjectMem poly = Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}).Kode(1);
    poly.Reserved = {1, 2, 3, 4, 5};
    poly.CentreX = 5;
    poly.CentreY = 5;
    poly.Ploskost = -3;
    poly.Typ = 17;
    poly.Lock = true;
    poly.Pen = {0x112233, 2, 4, 1};
    poly.Brush = {0x445566, 6};
    poly = Obj(poly).Adres(3, "12a");
    objects.AddObjectMem(poly);

    TQELMapObjectMem line = Shape(okLine, {{1, 2}, {3, 4}, {5, 6}}).Kode(2);
    line = Obj(line).Adres(0, "1", 7, "2/4");
    line = Obj(line).Extra(10);
    objects.AddObjectMem(line);
    objects.AddObjectMem(Shape(okPixel, {{7, 8}}).Kode(3));
    objects.AddObjectMem(Text(20, 30, 450, "Площадь Победы").Kode(4));

    // Count equals the number of bytes in the block. With a larger Count the writer would pad the
    // block with zeros, and the object read back would differ from this one.
    TQELMapObjectMem bitmap;
    bitmap.Kode = 5;
    bitmap.Tag = okBitmap;
    bitmap.Count = 7;
    bitmap.Detail = MakeDetail(DetailBytes{9, 8, 7, 6, 5, 4, 3});
    objects.AddObjectMem(bitmap);
    objects.AddObjectMem(Shape(okBezier, {{0, 0}, {1, 5}, {4, 5}, {5, 0}}).Kode(6));
    objects.AddObjectMem(Shape(okEllipse, {{0, 0}, {6, 0}, {6, 4}, {0, 4}}).Kode(7));
    objects.AddObjectMem(Note(40, 41, "City", "Bus", FromUtf8(kNoteText)).Kode(8));

    // An empty text with an extension record, two groups deep, so that optional blocks and
    // zero-length data are also met while members are being read.
    TQELMapObjectMem innerText = Text(1, 1, 0, "").Kode(11);
    innerText = Obj(innerText).Extra(200);
    TQELMapObjectMem inner = Group({Shape(okLine, {{50, 50}, {60, 60}}).Kode(10), innerText}).Kode(12);
    inner = Obj(inner).Adres(7, "9");
    TQELMapObjectMem outer = Group({inner, Note(70, 71, "City", "Bus", FromUtf8(kNoteText)).Kode(13)}).Kode(14);
    outer = Obj(outer).Extra(99);
    objects.AddObjectMem(outer);
  }

  [[nodiscard]] std::string bytes() const { return writeMap(header, streets, objects); }
};

//! Raises an exception derived from korvane::Exception whose message names the source and
//! the offset; returns the message.
std::string failureOf(const std::string& bytes)
{
  // A read that succeeds is recorded as a test failure, but the caller goes on with an empty
  // message, so its own checks on the text fail too. An exception of another type is not caught
  // and fails the test as a whole.
  MapReadOptions o;
  o.sourceName = "hostile.map";
  try {
    (void)readMap(bytes, o);
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "read succeeded";
  return {};
}

bool namesOffset(const std::string& message, std::int64_t offset)
{
  // The colon after the number matters: without it, offset 41 would also be found in a message
  // about offset 410.
  return message.find("\"hostile.map\"") != std::string::npos &&
         message.find("offset " + std::to_string(offset) + ":") != std::string::npos;
}

// ---- layout ---------------------------------------------------------------------------------

TEST(MapFileTest, HeaderFieldsLieAtTheirOffsets)
{
  TQelMapHeader h;
  h.Sig = "SIG";
  // Four different bytes make the byte order visible: the file must hold 04 03 02 01. This is none
  // of the versions 1 to 8 that ReadMapFile accepts, so the comparison at the end also shows that
  // ReadHeaderOnly returns the version as stored without refusing it.
  h.Ver = 0x01020304;
  h.Name = "N";
  h.CreatedBy = "CB";
  h.SysCoord = 0x11;
  h.EdIzm = 0x22;
  h.Mashtab = 0x33;
  h.Data = 1.5;
  h.Count = 0x44;
  h.LastCode = 0x55;
  h.Scale = 0x66;
  h.XWind = 2.0f;
  h.YWind = -2.0f;
  h.StreetCount = 0x77;
  h.LastCodeStreet = 0x88;
  TMemoryStream written;
  WriteHeaderOnly(written, h);
  const std::string s = bytesOf(written);
  // The fields fill the header without gaps: a length byte and 40 characters for Sig (0 to 40), 4
  // bytes for Ver (41 to 44), 256 each for Name and CreatedBy (45 to 556), and the numbers from
  // 557 to 601.
  ASSERT_EQ(s.size(), 602u);

  struct Field { std::size_t offset; std::string bytes; };
  // The lengths are given because the expected bytes contain zeros, which would end a plain
  // literal. "\x02" and "CB" are separate literals since C and B are hex digits and would be taken
  // into the escape. As an example of a float, 1.5 is 3FF8000000000000 as a double, so its last
  // two bytes in the file are F8 3F.
  const Field fields[] = {
      {0, std::string("\x03SIG", 4)},        {41, std::string("\x04\x03\x02\x01", 4)},
      {45, std::string("\x01N", 2)},         {301, std::string("\x02" "CB", 3)},
      {557, std::string("\x11\0\0\0", 4)},   {561, std::string("\x22", 1)},
      {562, std::string("\x33\0\0\0", 4)},   {566, std::string("\0\0\0\0\0\0\xF8\x3F", 8)},
      {574, std::string("\x44\0\0\0", 4)},   {578, std::string("\x55\0\0\0", 4)},
      {582, std::string("\x66\0\0\0", 4)},   {586, std::string("\0\0\0\x40", 4)},
      {590, std::string("\0\0\0\xC0", 4)},   {594, std::string("\x77\0\0\0", 4)},
      {598, std::string("\x88\0\0\0", 4)},
  };
  for (const Field& f : fields)
    EXPECT_EQ(s.substr(f.offset, f.bytes.size()), f.bytes) << "offset " << f.offset;
  // Writing left the position at the end of the stream, so reading has to start over from 0.
  written.SetPosition(0);
  EXPECT_EQ(ReadHeaderOnly(written), h);
}

TEST(MapFileTest, ObjectRecordFieldsLieAtTheirOffsetsInAWrittenFile)
{
  TQELMapObjectMem o = Shape(okLine, {{1, 2}, {3, 4}}).Kode(0x0A0B0C0D);
  o.Reserved = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5};
  o.CentreX = 1.0f;
  o.CentreY = -1.0f;
  o.Ploskost = -2;
  o.Typ = 0x1234;
  o.Lock = true;
  o.Pen = {0x00C0FFEE, 3, 7, -1};
  o.Brush = {0x00ABCDEF, 5};
  o = Obj(o).Adres(0x0102, "5", -1, "");
  o = Obj(o).Extra(0x40);
  TQelMapList list;
  list.AddObjectMem(o);
  const std::string f = writeMap(headerV8(0, 1), {{0x0304, FromUtf8("Ёлочная")}}, list);

  // The street table follows the 602-byte header directly: a 2-byte code, then a length byte and
  // the name.
  EXPECT_EQ(getLE<SmallInt>(f, 602), 0x0304);
  // A length of 7 for seven Cyrillic letters shows that the file holds one byte per letter, not
  // UTF-8.
  EXPECT_EQ(f.substr(604, 8), "\x07" + FromUtf8("Ёлочная"));
  // One street record of 43 bytes lies between the header and the first object, so r is 645. The
  // offsets in the table below count from there.
  const std::size_t r = 602 + 43;
  struct Field { std::size_t offset; std::string bytes; };
  const Field fields[] = {
      {0, std::string("\x0D\x0C\x0B\x0A", 4)}, {4, std::string("\xE1\xE2\xE3\xE4\xE5", 5)},
      {9, std::string("\0\0\x80\x3F", 4)},     {13, std::string("\0\0\x80\xBF", 4)},
      {17, std::string("\xFE\xFF\xFF\xFF", 4)}, {21, std::string("\x34\x12\0\0", 4)},
      {25, std::string("\x01\x01", 2)},        {27, std::string("\x02\0\0\0", 4)},
      {31, std::string("\xEE\xFF\xC0\0", 4)},  {35, std::string("\x03", 1)},
      {36, std::string("\x07\0\0\0", 4)},      {40, std::string("\xFF\xFF\xFF\xFF", 4)},
      {44, std::string("\xEF\xCD\xAB\0", 4)},  {48, std::string("\x05\x01\x01", 3)},
  };
  for (const Field& fld : fields)
    EXPECT_EQ(f.substr(r + fld.offset, fld.bytes.size()), fld.bytes) << "offset " << fld.offset;
  // Trailing blocks: address, extension, then the two vertices.
  EXPECT_EQ(getLE<SmallInt>(f, r + 51), 0x0102);
  // The literal is split because "\x015" would be read as a single escape.
  EXPECT_EQ(f.substr(r + 53, 2), "\x01" "5");
  // Each half of an address takes 9 bytes, a 2-byte street code and a 7-byte house number field,
  // so the second half starts at 51 + 9 = 60 and the extension record at 51 + 18 = 69.
  EXPECT_EQ(getLE<SmallInt>(f, r + 60), -1);
  EXPECT_EQ(Byte(f[r + 69]), 0x40);
  // The vertices start after the 51-byte record, the 18-byte address and the 51-byte extension: 51
  // + 18 + 51 = 120. Each takes 8 bytes, so the y of the second one is at 120 + 8 + 4 = 132.
  EXPECT_EQ(getLE<Single>(f, r + 120), 1.0f);
  EXPECT_EQ(getLE<Single>(f, r + 132), 4.0f);
  EXPECT_EQ(f.size(), r + 120 + 16);
  EXPECT_EQ(getLE<Integer>(f, 574), 1);  // Count written from the list, not the header
  EXPECT_EQ(getLE<Integer>(f, 41), 8);
}

// ---- round trip -------------------------------------------------------------------------------

TEST(MapFileTest, RoundTripKeepsEveryKindHeaderAndStreet)
{
  const SampleMap sample;
  const std::string file = sample.bytes();
  const MapFileContent c = readMap(file);

  // The writer must store version 8 and the real sizes of both lists, so these three fields are
  // set before the headers are compared as a whole.
  TQelMapHeader expected = sample.header;
  expected.Ver = 8;
  expected.Count = sample.objects.Count();
  expected.StreetCount = 3;
  EXPECT_EQ(c.header, expected);
  EXPECT_EQ(c.streets, sample.streets);
  ASSERT_EQ(c.objects.Count(), sample.objects.Count());
  for (Integer i = 0; i < c.objects.Count(); ++i)
    ExpectSameObject(c.objects[i], sample.objects[i], false, "object " + std::to_string(i));

  // Boxes are recomputed: the polygon with pen width 4 is widened by 2.
  EXPECT_EQ(c.objects[0].X, -2.0f);
  // The top edge of the polygon is at 10, and half the pen width of 4 is added: 10 + 2 = 12.
  EXPECT_EQ(c.objects[0].Y2, 12.0f);
  EXPECT_EQ(c.objects[7].X2, 40.0f);  // a note's box is its point

  // Reading and writing again gives the same bytes.
  const TQelMapList& objects = c.objects;
  EXPECT_EQ(writeMap(c.header, c.streets, objects), file);
}

TEST(MapFileTest, GroupsNestUpToTheLimit)
{
  // Wraps one line object in depth groups, so depth counts the groups and not the line itself.
  auto chain = [](int depth) {
    TQELMapObjectMem o = Shape(okLine, {{1, 1}, {2, 2}}).Kode(0);
    for (int i = 0; i < depth; ++i)
      o = Group({o}).Kode(i + 1);
    TQelMapList list;
    list.AddObjectMem(o);
    return list;
  };
  const TQelMapList deepest = chain(kMaxGroupDepth);
  const MapFileContent c = readMap(writeMap(headerV8(0), {}, deepest));
  ExpectSameObject(c.objects[0], deepest[0], false, "chain");

  TMemoryStream s;
  // The limit is enforced on writing as well as on reading: one group more than kMaxGroupDepth is
  // refused, so the writer does not produce a file that the reader would reject.
  EXPECT_THROW(WriteMapFile(s, headerV8(0), {}, chain(kMaxGroupDepth + 1)), EWriteError);
}

// ---- version, count and street rules --------------------------------------------------------

TEST(MapFileTest, VersionSevenGivesHeaderAndStreetsWithoutObjects)
{
  std::vector<MapStreet> streets;
  for (int i = 0; i < 10; ++i)
    streets.push_back({SmallInt(i), "Street " + std::to_string(i)});
  TQelMapList objects;
  for (int i = 0; i < 50; ++i)
    objects.AddObjectMem(Shape(okPixel, {{Single(i), 0}}).Kode(i));
  // The file is written as version 8 with its 50 objects, and only the version number is patched.
  // The objects are really there, so an empty list after the read means they were skipped.
  std::string file = writeMap(headerV8(0), streets, objects);
  putLE<Integer>(file, 41, 7);

  std::vector<int> progress;
  MapReadOptions o;
  o.progress = [&](int p) { progress.push_back(p); };
  const MapFileContent c = readMap(file, o);
  EXPECT_EQ(c.header.Ver, 7);
  // Count keeps the stored 50 although the list stays empty, so callers cannot take it as the size
  // of the list for an older version.
  EXPECT_EQ(c.header.Count, 50);
  EXPECT_EQ(c.streets, streets);
  EXPECT_EQ(c.objects.Count(), 0);
  // Progress stops at 0 here; a version 8 file with no objects reports 100 instead.
  EXPECT_EQ(progress, std::vector<int>{0});
}

TEST(MapFileTest, HeadersThatAreNoMapsAreRefused)
{
  std::string file = writeMap(headerV8(0), {{1, "A"}}, TQelMapList{});
  struct Case { const char* name; std::size_t at; char byte; std::int64_t offset; const char* says; };
  // Each case changes one byte. Version bytes lie at 41 to 44, low byte first, so 0x80 in byte 44
  // turns 8 into 0x80000008, which is -2147483640. Byte 0 is the length of the signature, and 41
  // is one more than its field holds.
  const Case cases[] = {
      {"version 0", 41, 0, 41, "not a Korvane map file: its format version 0 is none of 1 to 8"},
      {"version 9", 41, 9, 41, "version 9 is none"},
      {"negative version", 44, char(0x80), 41, "version -2147483640 is none"},
      {"signature longer than its field", 0, 41, 0, "signature is 41 characters long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = file;
    bad[c.at] = c.byte;
    const std::string message = failureOf(bad);
    EXPECT_TRUE(namesOffset(message, c.offset)) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
  // 2000 zero bytes are long enough for a header, so they get past the size check and fail because
  // the version is 0; the five bytes on the next line fail on size alone.
  EXPECT_NE(failureOf(std::string(2000, '\0')).find("not a Korvane map file"), std::string::npos);
  EXPECT_NE(failureOf("short").find("not a Korvane map file: it holds 5 bytes, fewer than the 602"),
            std::string::npos);
  // Every version the format has had reads; only 8 holds objects. A signature may fill its field.
  for (Integer version = 1; version <= 8; ++version) {
    std::string old = file;
    putLE<Integer>(old, 41, version);
    old[0] = char(40);
    EXPECT_EQ(readMap(old).header.Ver, version);
  }
}

TEST(MapFileTest, ZeroCountReadsNothingAfterTheHeader)
{
  // Streets are written, and the header says so, but with a Count of 0 the reader stops right
  // after the header. The street list therefore stays empty although StreetCount is 2, and the
  // trailing junk causes no error.
  const std::vector<MapStreet> streets = {{1, "A"}, {2, "B"}};
  std::string file = writeMap(headerV8(0), streets, TQelMapList{});
  file += "junk that is never read";
  std::vector<int> progress;
  MapReadOptions o;
  o.progress = [&](int p) { progress.push_back(p); };
  const MapFileContent c = readMap(file, o);
  EXPECT_EQ(c.header.StreetCount, 2);
  EXPECT_TRUE(c.streets.empty());
  EXPECT_EQ(c.objects.Count(), 0);
  EXPECT_EQ(progress, std::vector<int>{100});
}

TEST(MapFileTest, DuplicateStreetNamesKeepTheFirstCode)
{
  // The file needs at least one object, because with a Count of 0 the street table is not read at
  // all.
  TQelMapList objects;
  objects.AddObjectMem(Shape(okPixel, {{0, 0}}).Kode(1));
  const std::string file = writeMap(headerV8(0),
                                    {{3, FromUtf8("Садовая")}, {4, "Mira"}, {7, FromUtf8("САДОВАЯ")},
                                     {8, "MIRA"}, {9, FromUtf8("садовая")}, {5, FromUtf8("Сад")}},
                                    objects);
  // Names are compared without regard to case, for Cyrillic as for Latin letters, so codes 7, 8
  // and 9 are dropped. A name that is merely the beginning of another is a street of its own. The
  // order of the file is kept: code 5 stays last.
  const std::vector<MapStreet> expected = {{3, FromUtf8("Садовая")}, {4, "Mira"}, {5, FromUtf8("Сад")}};
  EXPECT_EQ(readMap(file).streets, expected);
}

TEST(MapFileTest, TwoPointEllipseOfALockedObjectGetsFourCorners)
{
  TQELMapObject e = head(okEllipse, 2, 5);
  e.Lock = true;
  FileBuilder f;
  // The pixel after the ellipse checks that just the two stored points are consumed. If the reader
  // took four points because Count becomes 4, the pixel would be read from the wrong place.
  f.header(headerV8(2)).record(e).floats({2, 3, 8, 9}).record(head(okPixel, 1)).floats({1, 1});
  const MapFileContent c = readMap(f.bytes);
  const TQELMapObjectMem& o = c.objects[0];
  EXPECT_TRUE(o.Lock);
  EXPECT_EQ(o.Count, 4);
  // The two points are opposite corners: (2, 3) and (8, 9) give the added corners (8, 3) and (2,
  // 9), in order around the box.
  EXPECT_EQ(verticesOf(o), (std::vector<TQELMapPixel>{{2, 3}, {8, 3}, {8, 9}, {2, 9}}));
  EXPECT_EQ(o.X2, 8.0f);
  EXPECT_EQ(o.Y2, 9.0f);
  EXPECT_EQ(verticesOf(c.objects[1]), (std::vector<TQELMapPixel>{{1, 1}}));
}

TEST(MapFileTest, ProgressCountsTopLevelEntriesOnly)
{
  TQelMapList objects;
  for (int i = 0; i < 250; ++i) {
    // Five of the 250 entries are groups with two members each. If members counted too, the
    // percentages would be taken from the wrong number of entries.
    if (i % 50 == 0)
      objects.AddObjectMem(Group({Shape(okPixel, {{0, 0}}).Kode(0),
                                    Shape(okPixel, {{1, 1}}).Kode(0)}).Kode(i));
    else
      objects.AddObjectMem(Shape(okPixel, {{Single(i), 0}}).Kode(i));
  }
  std::vector<int> progress;
  MapReadOptions o;
  o.progress = [&](int p) { progress.push_back(p); };
  (void)readMap(writeMap(headerV8(0), {}, objects), o);
  // 100 of 250 entries are 40 percent and 200 are 80 percent; the final 100 marks the end.
  EXPECT_EQ(progress, (std::vector<int>{40, 80, 100}));
}

// ---- merge ------------------------------------------------------------------------------------

//! A file to merge: a two-point ellipse first, then a polygon with an address, a text label
//! whose second street is unknown to the file, a group with a member, a bitmap and a note.
std::string mergeFile(Integer version = 8)
{
  // Nothing recomputes these counts, as the file is put together by hand: six entries are the five
  // in the list below plus the ellipse, and three street records include the repeated code 5. A
  // change to the entries has to be made here too.
  TQelMapHeader h = headerV8(6, 3);
  h.Ver = version;
  FileBuilder f;
  f.header(h);
  const MapStreet streets[] = {{5, FromUtf8("Лесная")}, {6, FromUtf8("Речная")}, {5, "Duplicate"}};
  for (const MapStreet& s : streets) {
    std::array<Byte, kStreetRecordSize> b;
    EncodeStreetRecord(s, b);
    f.bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  TQelMapList objects;
  TQELMapObjectMem poly = Shape(okPolygon, {{0, 0}, {10, 0}, {10, 10}}).Kode(21);
  poly.CentreX = 3;
  poly.CentreY = 4;
  poly = Obj(poly).Adres(5, "12");
  objects.AddObjectMem(poly);
  TQELMapObjectMem text = Text(1, 2, 45, "Парк").Kode(22);
  text = Obj(text).Adres(6, "1", 99, "3");
  objects.AddObjectMem(text);
  objects.AddObjectMem(Group({Shape(okLine, {{1, 1}, {2, 2}}).Kode(23)}).Kode(24));
  TQELMapObjectMem bitmap;
  bitmap.Tag = okBitmap;
  bitmap.Count = 8;
  bitmap.Detail = MakeDetail(8, Byte(0x5A));
  objects.AddObjectMem(bitmap);
  objects.AddObjectMem(Note(7, 8, "City", "Bus", FromUtf8(kNoteText)).Kode(26));
  // Each entry is written as a map of its own without streets, so its bytes start right after the
  // header and can be cut out there.
  for (const TQELMapObjectMem& rec : objects) {  // the entries, without a header
    TQelMapList one;
    one.AddObjectMem(rec);
    const std::string b = writeMap(headerV8(0), {}, one);
    f.bytes += b.substr(kMapHeaderSize);
  }
  // The ellipse goes first, before every other entry.
  FileBuilder e;
  // Encoded by hand so that the file surely holds just two points, however the writer treats such
  // an ellipse.
  e.record(head(okEllipse, 2, 20)).floats({2, 3, 8, 9});
  // The entries start after the header and three street records, at 602 + 3 * 43 = 731.
  f.bytes.insert(kMapHeaderSize + 3 * kStreetRecordSize, e.bytes);
  return f.bytes;
}

// Stands in for the receiving map's street table. It gives new names the codes 40, 41 and so on,
// the same code for a repeated name and -1 for an empty one, and it keeps every request in order
// so that tests can see when and for what it was asked.
struct StreetBook {
  std::vector<AnsiString> asked;
  std::map<AnsiString, SmallInt> codes;
  SmallInt next = 40;
  SmallInt operator()(const AnsiString& name)
  {
    asked.push_back(name);
    if (name.empty())
      return -1;
    auto [it, added] = codes.try_emplace(name, next);
    if (added)
      ++next;
    return it->second;
  }
};

TEST(MapFileTest, MergeShiftsTranslatesStreetsAndConvertsFirst)
{
  // The book is reached through a lambda that captures it by reference. Requests are thus recorded
  // in this object even if the callable itself is copied.
  StreetBook book;
  TMemoryStream s(mergeFile());
  const MapFileContent c = ReadMergeFile(
      s, 100, 50, [&](const AnsiString& n) { return book(n); }, true, MapReadOptions{});
  ASSERT_EQ(c.objects.Count(), 6);
  EXPECT_EQ(c.header.Count, 6);

  const TQELMapObjectMem& ellipse = c.objects[0];
  // The two corners become four, moved by (100, 50): (2, 3) gives (102, 53) and (8, 9) gives (108,
  // 59).
  EXPECT_EQ(verticesOf(ellipse), (std::vector<TQELMapPixel>{{102, 53}, {108, 53}, {108, 59}, {102, 59}}));
  EXPECT_EQ(ellipse.X, 102.0f);

  const TQELMapObjectMem& poly = c.objects[1];
  EXPECT_EQ(verticesOf(poly), (std::vector<TQELMapPixel>{{100, 50}, {110, 50}, {110, 60}}));
  EXPECT_EQ(poly.Kode, 21);
  // The stored centre is not moved by the shift, unlike the vertices.
  EXPECT_EQ(poly.CentreX, 3.0f);
  EXPECT_EQ(poly.CentreY, 4.0f);
  EXPECT_EQ(poly.X, 100.0f);  // the box is computed after the shift

  TQELMapText text;
  DetailGetText(c.objects[2], text);
  EXPECT_EQ(text.X, 101.0f);
  EXPECT_EQ(text.Y, 52.0f);
  // The fifth argument, true, asks for the stored 45 to be multiplied by ten; the next test passes
  // false and gets 45 back.
  EXPECT_EQ(text.Angle, 450);  // the map's own version is 5
  EXPECT_EQ(text.Text, FromUtf8("Парк"));

  const TQELMapObjectMem& group = c.objects[3];
  // Members of a group are moved as well, each once: (1, 1) becomes (101, 51).
  EXPECT_EQ(verticesOf((*group.Members)[0]), (std::vector<TQELMapPixel>{{101, 51}, {102, 52}}));
  EXPECT_EQ(group.X, 101.0f);
  EXPECT_EQ(*c.objects[4].Detail, DetailBytes(8, Byte(0x5A)));
  TQELMapZametka note;
  DetailGetZametka(c.objects[5], note);
  EXPECT_EQ(note.X, 107.0f);
  EXPECT_EQ(note.Y, 58.0f);

  // Street codes: the first record of code 5 names it; 99 is unknown and -1 is none.
  EXPECT_EQ(book.asked, (std::vector<AnsiString>{FromUtf8("Лесная"), "", FromUtf8("Речная"), ""}));
  EXPECT_EQ(*poly.AdresData, (TQELMapAdres{40, "12", -1, ""}));
  // The unknown code 99 becomes -1, but the house number that belongs to it is kept.
  EXPECT_EQ(*c.objects[2].AdresData, (TQELMapAdres{41, "1", -1, "3"}));
}

TEST(MapFileTest, MergeKeepsTheAngleForOtherMapVersions)
{
  TMemoryStream s(mergeFile());
  const MapFileContent c = ReadMergeFile(s, 0, 0, nullptr, false, MapReadOptions{});
  TQELMapText text;
  DetailGetText(c.objects[2], text);
  EXPECT_EQ(text.Angle, 45);
  EXPECT_EQ(c.objects[1].AdresData->Ulica, 5);  // no lookup given: codes as stored
}

TEST(MapFileTest, MergeRefusesOtherVersions)
{
  TMemoryStream s(mergeFile(7));
  try {
    (void)ReadMergeFile(s, 0, 0, nullptr, false, MapReadOptions{});
    FAIL() << "merge accepted version 7";
  } catch (const EMergeVersion& e) {
    // The exception carries the version found in the file, so the caller can tell the user which
    // one it was.
    EXPECT_EQ(e.version(), 7);
  }
}

TEST(MapFileTest, MergeOfACutFileAddsNoStreet)
{
  const std::string file = mergeFile();
  StreetBook book;
  // Three bytes are missing from the note, the last entry, so both addresses have already been
  // read when the error comes.
  TMemoryStream s(file.substr(0, file.size() - 3));
  EXPECT_THROW((void)ReadMergeFile(s, 0, 0, [&](const AnsiString& n) { return book(n); }, false,
                                   MapReadOptions{}),
               EReadError);
  // Streets must be looked up after all entries have been read. Looking them up along the way
  // would leave new streets in the receiving map although the merge failed.
  EXPECT_TRUE(book.asked.empty());
}

// ---- writer consistency -----------------------------------------------------------------------

TEST(MapFileTest, WriterKeepsInconsistentRecordsReadable)
{
  TQelMapList objects;
  TQELMapObjectMem shortBlock;  // the block holds 5 of the 30 bytes its Count claims
  shortBlock.Tag = okBitmap;
  shortBlock.Count = 30;
  shortBlock.Detail = MakeDetail(DetailBytes{1, 2, 3, 4, 5});
  objects.AddObjectMem(shortBlock);
  // Both errors would shift the reader if written as they are: four missing members would be taken
  // from the entries that follow, and an address flag without a record would make 18 bytes of the
  // next data pass for an address.
  TQELMapObjectMem group = Group({Shape(okPixel, {{1, 1}}).Kode(0)}).Kode(1);
  group.Count = 5;      // more than its members
  group.Adres = true;   // flag without a record
  objects.AddObjectMem(group);
  TQELMapObjectMem twoPoint = Shape(okEllipse, {{0, 0}, {4, 2}}).Kode(2);
  objects.AddObjectMem(twoPoint);
  TQELMapObjectMem negative;
  negative.Tag = okLine;
  negative.Count = -3;
  objects.AddObjectMem(negative);

  const MapFileContent c = readMap(writeMap(headerV8(0), {}, objects));
  ASSERT_EQ(c.objects.Count(), 4);
  // The missing 25 bytes are expected as zeros: Count keeps its claim of 30 and the block is
  // filled up to it.
  DetailBytes padded(30, 0);
  std::copy_n(shortBlock.Detail->begin(), 5, padded.begin());
  EXPECT_EQ(*c.objects[0].Detail, padded);
  EXPECT_EQ(c.objects[1].Count, 1);
  EXPECT_FALSE(c.objects[1].Adres);
  EXPECT_EQ(verticesOf(c.objects[2]), (std::vector<TQELMapPixel>{{0, 0}, {4, 0}, {4, 2}, {0, 2}}));
  // A negative Count is written as 0, and an object without data comes back with no block at all,
  // not an empty one.
  EXPECT_EQ(c.objects[3].Count, 0);
  EXPECT_FALSE(c.objects[3].Detail);
}

// ---- files ------------------------------------------------------------------------------------

TEST(MapFileTest, SaveHeaderRewritesOnlyTheHeader)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("city.map");
  const SampleMap sample;
  SaveMapFile(path, sample.header, sample.streets, sample.objects);
  const MapFileContent saved = LoadMapFile(path, {});
  EXPECT_EQ(saved.objects.Count(), sample.objects.Count());

  // The header to edit is the one loaded from the file, which carries the stored counts;
  // sample.header does not have them set.
  TQelMapHeader h = LoadMapHeader(path);
  EXPECT_EQ(h, saved.header);
  h.Name = FromUtf8("Другое имя");
  h.Scale = 400;
  SaveMapHeader(path, h);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray after = f.readAll();
  const std::string before = sample.bytes();
  ASSERT_EQ(std::size_t(after.size()), before.size());
  // Everything after the first 602 bytes, streets and objects, must be untouched.
  EXPECT_EQ(after.mid(kMapHeaderSize).toStdString(), before.substr(kMapHeaderSize));
  EXPECT_EQ(LoadMapHeader(path), h);
}

TEST(MapFileTest, FailedSaveLeavesTheOldFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("city.map");
  const SampleMap sample;
  SaveMapFile(path, sample.header, sample.streets, sample.objects);

  TQELMapObjectMem o = Shape(okLine, {{1, 1}, {2, 2}}).Kode(0);
  // The loop runs kMaxGroupDepth + 1 times, one group more than the writer accepts.
  for (int i = 0; i <= kMaxGroupDepth; ++i)
    o = Group({o}).Kode(i);
  TQelMapList tooDeep;
  // A valid entry comes first, so that the failure does not come at the very first object.
  tooDeep.AddObjectMem(Shape(okPixel, {{0, 0}}).Kode(0));
  tooDeep.AddObjectMem(o);
  EXPECT_THROW(SaveMapFile(path, sample.header, {}, tooDeep), EWriteError);

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), sample.bytes());
  // No partly written or temporary file may stay beside the old one either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"city.map"});
}

TEST(MapFileTest, ShortHeaderRaises)
{
  // 601 is one byte short of a full header.
  for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(601)}) {
    TMemoryStream s(std::string(size, '\0'));
    EXPECT_THROW((void)ReadHeaderOnly(s, "h.map"), EReadError) << size;
  }
}

// ---- hostile input ----------------------------------------------------------------------------

TEST(MapFileTest, EveryCutOfAValidFileRaisesNamingTheOffset)
{
  const std::string file = SampleMap().bytes();
  // Starts with an empty file and ends one byte short of the whole one, so cuts fall inside every
  // kind of record and block.
  for (std::size_t size = 0; size < file.size(); ++size) {
    const std::string message = failureOf(file.substr(0, size));
    const std::string lead = "\"hostile.map\", offset ";
    const std::size_t at = message.find(lead);
    // A digit must follow directly, which rules out a negative offset. The cast to Byte is needed
    // because isdigit is undefined for negative char values.
    EXPECT_TRUE(at != std::string::npos && std::isdigit(Byte(message[at + lead.size()])))
        << size << ": " << message;
  }
}

TEST(MapFileTest, ReadingStopsAfterTheMapInALongerStream)
{
  // The reader reads ahead; what it did not use is left to the stream's next reader.
  const std::string file = SampleMap().bytes();
  const std::string trailer = "after the map";
  TMemoryStream s(file + trailer);
  const MapFileContent c = ReadMapFile(s, {});
  EXPECT_EQ(c.objects.Count(), readMap(file).objects.Count());
  // The position must be the end of the map and not the end of what was read ahead, or the next
  // reader would miss the start of the trailer.
  EXPECT_EQ(s.Position(), std::int64_t(file.size()));
  EXPECT_EQ(s.readBytes(Integer(trailer.size())), trailer);
}

TEST(MapFileTest, HostileFilesRaiseNamingTheOffset)
{
  // The lambda returns a copy: its deduced type drops the reference that header() gives, so the
  // result outlives the temporary builder.
  auto withHeader = [](const TQelMapHeader& h) { return FileBuilder().header(h); };
  // Makes depth groups, each announcing one member, with a pixel innermost. The records are 51
  // bytes apart, so the first group beyond the limit lies at 602 + kMaxGroupDepth * 51, where the
  // error is expected.
  auto nested = [](int depth) {
    FileBuilder f;
    f.header(headerV8(1));
    for (int i = 0; i < depth; ++i)
      f.record(head(okGroup, 1));
    return f.record(head(okPixel, 1)).floats({0, 0}).bytes;
  };
  // A fixed seed gives the same bytes on every run, so the offsets expected below stay valid.
  std::mt19937 random(20240611);
  std::string noise(300, '\0');
  for (char& c : noise)
    c = char(random());
  // The body has the size of 40 bare records of 51 bytes, matching the count in the header, so
  // that count is accepted and the error comes from the first record.
  std::string noisyBody = withHeader(headerV8(40)).bytes;
  for (int i = 0; i < 40 * 51; ++i)
    noisyBody += char(random());
  // Group records throughout, each claiming more members than the rest of the stream holds.
  for (std::size_t at = 602 + 26; at < noisyBody.size(); at += 51)
    noisyBody[at] = char(okGroup);

  const std::int64_t record = kMapHeaderSize;
  struct Case { const char* name; std::string bytes; std::int64_t offset; };
  // The expected offset tells which check must fire. Negative counts and member counts are
  // reported at the Count field, record + 27; text and vertex counts too large for the stream at
  // the start of their data, record + 51. 0x7FFFFFFF vertices of 8 bytes are 17179869176 bytes,
  // more than 32 bits hold. In the two-level case 3 * 59 = 177 bytes remain: enough for three
  // records (153), but not for those and the outer group's other two (255).
  const Case cases[] = {
      {"empty stream", "", 0},
      {"random bytes shorter than a header", noise, 0},
      {"huge object count", withHeader(headerV8(0x7FFFFFFF)).bytes + std::string(10, 'x'), 574},
      {"negative object count", withHeader(headerV8(-1)).bytes, 574},
      {"negative street count", withHeader(headerV8(1, -5)).bytes, 594},
      {"huge street count", withHeader(headerV8(1, 1000000)).bytes + std::string(100, '\0'), 594},
      {"huge text count", withHeader(headerV8(1)).record(head(okText, 1000000000)).bytes,
       record + 51},
      {"negative vertex count", withHeader(headerV8(1)).record(head(okLine, -4)).bytes,
       record + 27},
      {"negative member count", withHeader(headerV8(1)).record(head(okGroup, -1)).bytes,
       record + 27},
      {"huge member count", withHeader(headerV8(1)).record(head(okGroup, 50000000)).bytes,
       record + 27},
      {"huge vertex count", withHeader(headerV8(1)).record(head(okBezier, 0x7FFFFFFF)).bytes,
       record + 51},
      {"groups nested 300 deep", nested(300), record + kMaxGroupDepth * 51},
      // The inner group's three members fit in the rest, but not beside the outer group's
      // two members still to come: it fails at its own count.
      {"members announced at two levels beyond the stream",
       withHeader(headerV8(1)).record(head(okGroup, 3)).record(head(okGroup, 3))
           .record(head(okPixel, 1)).floats({0, 0}).record(head(okPixel, 1)).floats({0, 0})
           .record(head(okPixel, 1)).floats({0, 0}).bytes,
       record + 51 + 27},
      {"random records", noisyBody, record + 27},
  };
  for (const Case& c : cases) {
    const std::string message = failureOf(c.bytes);
    EXPECT_TRUE(namesOffset(message, c.offset)) << c.name << ": " << message;
  }
}

TEST(MapFileTest, MutatedFilesRaiseOrLoadButNeverCrash)
{
  const std::string file = SampleMap().bytes();
  // The seed is fixed, so a round that fails can be repeated.
  std::mt19937 random(7);
  int raised = 0;
  for (int round = 0; round < 400; ++round) {
    std::string bytes = file;
    // Between one and four bytes are replaced; a replacement may equal the old byte or hit the
    // same place twice, so some rounds can leave the file valid.
    for (int flips = 1 + int(random() % 4); flips > 0; --flips)
      bytes[random() % bytes.size()] = char(random());
    // Loading and raising korvane::Exception are both accepted. Any other exception, such as one
    // from a failed huge allocation, is not caught and fails the test.
    try {
      (void)readMap(bytes);
    } catch (const Exception&) {
      ++raised;
    }
  }
  // Guards against a test that proves nothing: if no round raised, the changes would not be
  // reaching the reader's checks.
  EXPECT_GT(raised, 0);
}

}  // namespace
