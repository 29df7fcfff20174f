// Tests of the text interchange format codec: key and section rules, coordinate blocks per
// kind, streets, addresses, groups, round trips under both decimal separators and line
// ends, progress, and hostile input.
#include "model/textformat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;
using namespace korvane::testing;

namespace {

// ---- building files and maps --------------------------------------------------------------

std::string joinLines(const std::vector<std::string>& lines, std::string_view eol = "\n")
{
  // The last line gets the ending too, so entry i of the vector is line i + 1 of the text. The
  // line numbers the error tests expect rest on that.
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += eol;
  }
  return text;
}

// Reads from memory with the reader's default options unless a test passes its own. An
// ETextFormatError goes through to the caller, which the tests of bad input depend on.
MapFileContent importText(const std::string& text, const TextImportOptions& options = {})
{
  TMemoryStream s{std::string_view(text)};
  return ImportText(s, options);
}

MapFileContent importLines(const std::vector<std::string>& lines, std::string_view eol = "\n")
{
  return importText(joinLines(lines, eol));
}

std::string exportText(const TQelMapHeader& header, const std::vector<MapStreet>& streets,
                       const TQelMapList& objects, const TextExportOptions& options = {})
{
  TMemoryStream s;
  ExportText(s, header, streets, objects, options);
  // The string is built from pointer and size rather than as a C string, so its length is exactly
  // that of the stream, and CR, LF and 0x01 bytes reach the comparisons unchanged.
  const QByteArray bytes = s.toByteArray();
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

//! One object section: the key lines, then the coordinate block lines (without its markers).
std::vector<std::string> section(const std::vector<std::string>& keys,
                                 const std::vector<std::string>& block)
{
  std::vector<std::string> l{"[START_OBJECT]"};
  l.insert(l.end(), keys.begin(), keys.end());
  l.push_back("[COORD+]");
  l.insert(l.end(), block.begin(), block.end());
  l.push_back("[COORD-]");
  l.push_back("[END_OBJECT]");
  return l;
}

//! The single object a file of one section yields.
TQELMapObjectMem onlyObject(const std::vector<std::string>& lines)
{
  const MapFileContent c = importLines(lines);
  // EXPECT rather than ASSERT, because a function that returns a value cannot leave through
  // ASSERT. On a wrong count the caller gets a default record and goes on, with the failure
  // already recorded.
  EXPECT_EQ(c.objects.Count(), 1);
  return c.objects.Count() == 1 ? c.objects.Get(0) : TQELMapObjectMem{};
}

void setBox(TQELMapObjectMem& o, Single x0, Single y0, Single x2, Single y2)
{
  // The corners run round the box from (x0, y0): first along x, then along y, then back. X and X2
  // are therefore opposite corners.
  o.X = x0; o.Y = y0; o.X1 = x2; o.Y1 = y0; o.X2 = x2; o.Y2 = y2; o.X3 = x0; o.Y3 = y2;
}

//! What an imported object must equal: the key fields, first address and detail data of
//! the original; no centre, second address or extension record; bitmaps without data.
void expectCarried(const TQELMapObjectMem& want, const TQELMapObjectMem& got, const std::string& where)
{
  // The trace carries the path through nested groups: "object 8/1/1" is the text label within the
  // inner group of SampleMap. Without it a failure deep in the recursion would not tell which
  // record differs.
  SCOPED_TRACE(where);
  EXPECT_EQ(got.Kode, want.Kode);
  EXPECT_EQ(got.X, want.X); EXPECT_EQ(got.Y, want.Y);
  EXPECT_EQ(got.X1, want.X1); EXPECT_EQ(got.Y1, want.Y1);
  EXPECT_EQ(got.X2, want.X2); EXPECT_EQ(got.Y2, want.Y2);
  EXPECT_EQ(got.X3, want.X3); EXPECT_EQ(got.Y3, want.Y3);
  EXPECT_EQ(got.Ploskost, want.Ploskost);
  EXPECT_EQ(got.Typ, want.Typ);
  EXPECT_EQ(got.Lock, want.Lock);
  EXPECT_EQ(got.Tag, want.Tag);
  EXPECT_EQ(got.Pen, want.Pen);
  EXPECT_EQ(got.Brush, want.Brush);
  EXPECT_EQ(got.CentreX, 0.0f);
  EXPECT_EQ(got.CentreY, 0.0f);
  EXPECT_FALSE(got.Extra);
  EXPECT_FALSE(got.ExtraData);
  // ASSERT leaves this function before the address is dereferenced below. The flag and the
  // presence of the record are checked apart, as they are two fields that must agree.
  ASSERT_EQ(got.Adres, want.Adres);
  ASSERT_EQ(bool(got.AdresData), want.Adres);
  if (want.Adres) {
    EXPECT_EQ(got.AdresData->Ulica, want.AdresData->Ulica);
    EXPECT_EQ(got.AdresData->Dom, want.AdresData->Dom);
    EXPECT_EQ(got.AdresData->Ulica1, -1);
    EXPECT_EQ(got.AdresData->Dom1, "");
  }
  // Must come before the comparison of Count: the sample's bitmap has three bytes and Count 3,
  // while the one read back has neither.
  if (want.Tag == okBitmap) {
    EXPECT_EQ(got.Count, 0);
    EXPECT_FALSE(got.Detail);
    return;
  }
  EXPECT_EQ(got.Count, want.Count);
  if (want.Tag == okGroup) {
    // The list must exist even when it has no members, as for the last group of SampleMap. The
    // counts are asserted before the loop, since it indexes both lists.
    ASSERT_TRUE(got.Members);
    ASSERT_EQ(got.Members->Count(), want.Members->Count());
    for (Integer i = 0; i < want.Members->Count(); ++i)
      expectCarried((*want.Members)[i], (*got.Members)[i], where + "/" + std::to_string(i));
    return;
  }
  // Presence first, as either side may have no detail; then the contents are compared, not the
  // pointers.
  ASSERT_EQ(bool(got.Detail), bool(want.Detail));
  if (want.Detail) {
    EXPECT_EQ(*got.Detail, *want.Detail);
  }
}

//! A map with every kind, a nested group, addresses, Cyrillic streets, odd floats.
struct SampleMap {
  TQelMapHeader header;
  std::vector<MapStreet> streets;
  TQelMapList objects;

  SampleMap()
  {
    header.Sig = "Korvane map";
    header.Ver = 8;
    header.Name = FromUtf8("Город Н");
    header.CreatedBy = FromUtf8("Картограф");
    header.SysCoord = 42;
    header.EdIzm = 3;
    header.Mashtab = 2000;
    header.Data = 45296;  // 5 January 2024
    header.LastCode = 77;
    header.Scale = 150;
    header.XWind = 0.1f;
    header.YWind = -3.25e-7f;
    header.LastCodeStreet = 9;
    // The third name holds the sign that parts name from code, so it survives only if the reader
    // splits the line at the last "=". The codes 1, 2 and 8 are the ones the addresses below use.
    streets = {{1, FromUtf8("САДОВАЯ")}, {2, FromUtf8("ПРОСПЕКТ МИРА")}, {8, "A=B"}};

    TQELMapObjectMem poly = Shape(okPolygon, {{0.1f, 0.2f}, {10, 0}, {10, 10.75f}}).Kode(1);
    poly.Ploskost = -3;
    poly.Typ = 108;
    poly.Lock = true;
    poly.Pen = {0x00ABCDEF, 2, 3, -1};
    poly.Brush = {0xFF00000F, 7};  // a system colour: the top bit set
    poly.CentreX = 5;              // not carried
    poly.Extra = true;             // not carried
    poly.ExtraData = MakeShared<ExtraRecord>();
    objects.AddObjectMem(Obj(poly).Adres(1, "12а"));

    // Very large and very small magnitudes, and a fraction that float cannot hold exactly. As
    // expectCarried compares vertex data without tolerance, the writer must give enough digits to
    // get the same float back.
    objects.AddObjectMem(Shape(okLine, {{-1e6f, 3.3333333f}, {1.5e-30f, 7}}).Kode(2));
    objects.AddObjectMem(Shape(okPixel, {{1, 1}}).Kode(3));
    objects.AddObjectMem(Shape(okBezier, {{0, 0}, {1, 2}, {3, 4}, {5, 6}}).Kode(4));
    objects.AddObjectMem(Shape(okEllipse, {{0, 0}, {4, 0}, {4, 2}, {0, 2}}).Kode(5));

    TQELMapObjectMem text;
    text.Kode = 6;
    text.Tag = okText;
    // Blanks at the start, in the middle and at the end are part of a label's text, so any
    // trimming or folding of them on the way shows as a difference.
    DetailPutText(text, TQELMapText{12.5f, -4, 900, 1, 14, FromUtf8("  Площадь  Мира ")}, false);
    setBox(text, 12.5f, -4, 30.25f, 3);
    objects.AddObjectMem(text);

    TQELMapObjectMem bitmap;
    bitmap.Kode = 7;
    bitmap.Tag = okBitmap;
    // Data and Count are set on purpose so that their loss can be seen: the text format does not
    // carry bitmap bytes, and expectCarried wants both gone after reading.
    bitmap.Detail = MakeDetail(DetailBytes{1, 2, 3});
    bitmap.Count = 3;
    objects.AddObjectMem(bitmap);

    TQELMapObjectMem note;
    note.Kode = 8;
    note.Tag = okZametka;
    DetailPutZametka(note, TQELMapZametka{3, 4, "City", FromUtf8("Автобус"),
                                          FromUtf8("Остановка\rавтобуса\r№ 5")}, false);
    setBox(note, 3, 4, 3, 4);
    objects.AddObjectMem(Obj(note).Adres(2, "7"));

    // Groups within groups, with a label and a note among the members, so that the kinds whose
    // blocks are not plain vertex lists are also read as members and not just at the top level.
    TQELMapObjectMem inner = Group({Shape(okLine, {{1, 1}, {2, 2}}).Kode(11), text}).Kode(10);
    objects.AddObjectMem(Obj(Group({Shape(okPolygon, {{0, 0}, {1, 0}, {1, 1}}).Kode(12), inner, note}).Kode(9)).Adres(8, "1"));
    objects.AddObjectMem(Group({}).Kode(13));  // a group without members stays one
  }
};

void expectRoundTrip(const TextExportOptions& exportOptions, const TextImportOptions& importOptions)
{
  const SampleMap map;
  const std::string text = exportText(map.header, map.streets, map.objects, exportOptions);
  const MapFileContent c = importText(text, importOptions);

  // The writer counts for itself, so the sample leaves both fields unset and they are filled in
  // here. Only top-level objects count: 10 for the sample, whatever its groups hold.
  TQelMapHeader want = map.header;
  want.Count = map.objects.Count();
  want.StreetCount = Integer(map.streets.size());
  EXPECT_EQ(c.header, want);
  EXPECT_EQ(c.streets, map.streets);
  // Asserted, because the loop below indexes both lists by the same number.
  ASSERT_EQ(c.objects.Count(), map.objects.Count());
  for (Integer i = 0; i < map.objects.Count(); ++i)
    expectCarried(map.objects[i], c.objects[i], "object " + std::to_string(i));
}

// ---- key and section rules ------------------------------------------------------------------

TEST(TextFormatTest, HeaderWithScaleAloneGivesEmptyMapAtThatScale)
{
  // The whole header is compared with a fresh record that differs in Scale alone, so any other
  // field the reader might touch fails here.
  const MapFileContent c = importLines({"[HEADER+]", "SCALE=250", "[HEADER-]"});
  TQelMapHeader want;
  want.Scale = 250;
  EXPECT_EQ(c.header, want);
  EXPECT_TRUE(c.objects.empty());
  EXPECT_TRUE(c.streets.empty());
  // Without any header section the scale is still 100.
  EXPECT_EQ(importLines({}).header.Scale, 100);
}

// Blanks after "=" and at the end are dropped, but a blank before the key or before "=" makes it
// another, unknown key. Such a line is passed over without an error and Kode stays 0. A leading
// "$" marks hexadecimal: $1F is 16 + 15 = 31.
TEST(TextFormatTest, KeysFoldAsciiCaseAndAllowNoBlankBeforeTheSign)
{
  struct Case { const char* line; Integer kode; } cases[] = {
      {"kode=7", 7}, {"KoDe= 7 ", 7}, {"KODE =7", 0}, {" KODE=7", 0}, {"KODE=$1F", 31},
      {"KODE7", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(onlyObject(section({"TAG=1", c.line}, {})).Kode, c.kode);
  }
}

// The value, unlike the key, is compared with its case. Anything but TRUE reads as false and
// raises nothing, where a bad value of a numeric key would raise.
TEST(TextFormatTest, BooleansAreTrueOnlyForUpperCaseTrue)
{
  struct Case { const char* line; bool lock; } cases[] = {
      {"LOCK=true", false}, {"LOCK=TRUE", true}, {"LOCK=  TRUE ", true}, {"LOCK=1", false},
      {"LOCK=", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(onlyObject(section({c.line}, {})).Lock, c.lock);
  }
}

TEST(TextFormatTest, UnknownLinesSectionsAndCommentsAreIgnored)
{
  // The header holds "; COUNT=9" ahead of COUNT=1, so the count checked below also shows that a
  // commented key sets nothing. The unknown section is passed over with the key inside it.
  std::vector<std::string> l = {"; written by hand", "[LEGEND+]", "COLOR=5", "[LEGEND-]",
                                "[HEADER+]", "FOO=bar", "; COUNT=9", "COUNT=1", "[HEADER-]",
                                "  ; a comment", "garbage"};
  const std::vector<std::string> s = section({"TAG=1", "COUNT=1", "WHATEVER=1", "X=x"}, {"1;2"});
  l.insert(l.end(), s.begin(), s.end());
  // "X=x" is a known key with a bad value: only the unknown keys may be skipped.
  EXPECT_THROW(importLines(l), ETextFormatError);
  // With that one line gone the same text reads, so the exception above came from it and not from
  // the unknown lines around it.
  l.erase(std::find(l.begin(), l.end(), "X=x"));
  const MapFileContent c = importLines(l);
  EXPECT_EQ(c.header.Count, 1);
  ASSERT_EQ(c.objects.Count(), 1);
  EXPECT_EQ(c.objects[0].vertex(0), (TQELMapPixel{1, 2}));
}

TEST(TextFormatTest, SectionWithoutCoordinateBlockAddsNoObject)
{
  // A record is added only for a section with a coordinate block. The Kode of 0 below shows two
  // things: KODE=9 after the block is ignored, and KODE=5 of the dropped first section does not
  // leak into the next one.
  const MapFileContent c =
      importLines({"[START_OBJECT]", "TAG=1", "KODE=5", "[END_OBJECT]", "[START_OBJECT]", "TAG=1",
                   "[COORD+]", "[COORD-]", "KODE=9", "stray", "[END_OBJECT]"});
  ASSERT_EQ(c.objects.Count(), 1);
  EXPECT_EQ(c.objects[0].Kode, 0);  // keys after the block are not read
}

// ---- coordinate blocks ----------------------------------------------------------------------

TEST(TextFormatTest, VertexCountDecidesHowManyLinesAreTaken)
{
  // COUNT rules, not the number of lines. Of six lines the first four are taken and the rest
  // passed over up to [COORD-]; with three lines the fourth vertex is filled with (0, 0). A line
  // may hold more than two numbers: "3;3;99;" gives (3, 3).
  const std::vector<std::string> six = {"1;1", "2;2", "3;3", "4;4", "5;5", "6;6"};
  const std::vector<std::string> three = {"1;1", "2;2;", "3;3;99;"};
  TQELMapObjectMem o = onlyObject(section({"TAG=0", "COUNT=4"}, six));
  ASSERT_EQ(o.Count, 4);
  // Four vertices of two 4-byte floats: 4 * 8 = 32.
  EXPECT_EQ(o.Detail->size(), 32u);
  EXPECT_EQ(o.vertex(3), (TQELMapPixel{4, 4}));

  o = onlyObject(section({"TAG=0", "COUNT=4"}, three));
  ASSERT_EQ(o.Count, 4);
  EXPECT_EQ(o.vertex(2), (TQELMapPixel{3, 3}));
  EXPECT_EQ(o.vertex(3), (TQELMapPixel{0, 0}));

  o = onlyObject(section({"TAG=1", "COUNT=0"}, {}));
  EXPECT_EQ(o.Count, 0);
  EXPECT_FALSE(o.Detail);
}

// The blanks around the text stay, yet the CR of a CR LF ending must not end up in it. The
// integers of the second line are cut, not rounded: "900,7" gives 900 and "1.9" gives 1.
TEST(TextFormatTest, TextLabelKeepsItsLineExactly)
{
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
    const MapFileContent c = importLines(
        section({"TAG=3", "COUNT=5"}, {"10;20", "900,7;1.9;12", "  Main square "}), eol);
    ASSERT_EQ(c.objects.Count(), 1);
    const TQELMapObjectMem& o = c.objects[0];
    TQELMapText t;
    DetailGetText(o, t);
    EXPECT_EQ(t, (TQELMapText{10, 20, 900, 1, 12, "  Main square "}));
    // The Count is worked out from the text and COUNT=5 is not used: 14 bytes of text and 22 fixed
    // ones give 36.
    EXPECT_EQ(o.Count, 36);
  }
}

TEST(TextFormatTest, NoteReadsBreaksAndDefaultsItsIconNames)
{
  // The byte 0x01 stands for a line break and is read as CR; blanks round the note's text are
  // dropped. In the second case NAMEPIC=Bus stands where NAMELIB belongs, so it is used up and the
  // library stays DEFAULT. The literal "\x01" "end" is in two parts because the hex escape would
  // otherwise take the "e" as a digit.
  struct Case {
    std::vector<std::string> block;
    TQELMapZametka want;
  } cases[] = {
      {{"5;6", "NAMELIB=City", "NAMEPIC=Bus", "ZAMETKA= one\x01two\x01three "},
       {5, 6, "City", "Bus", "one\rtwo\rthree"}},
      // Each line is consumed whether or not it carries its key.
      {{"5;6", "NAMEPIC=Bus", "namepic=Tram", "ZAMETKA=x"}, {5, 6, "DEFAULT", "Tram", "x"}},
      {{"5;6", "NAMELIB=City", "NAMEPIC=Bus", "ZAMETKA=\x01" "end\x01"}, {5, 6, "City", "Bus", "\rend\r"}},
      // A block that stops early keeps the defaults for the rest.
      {{"5;6"}, {5, 6, "DEFAULT", "0", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block.back());
    const TQELMapObjectMem o = onlyObject(section({"TAG=7"}, c.block));
    TQELMapZametka z;
    DetailGetZametka(o, z);
    EXPECT_EQ(z, c.want);
    // 75 fixed bytes plus the text, each break being one byte: "one\rtwo\rthree" has 13, so Count
    // is 88.
    EXPECT_EQ(o.Count, Integer(c.want.Text.size()) + 75);
  }
}

TEST(TextFormatTest, GroupWithoutMembersAddsNothingAndBitmapHasNoData)
{
  // COUNT=2 does not announce members; the section has no MEMBERS key, so the group is dropped and
  // its coordinates are passed over. The block of a bitmap is not parsed at all: "junk" raises
  // nothing, and COUNT=100 becomes 0.
  std::vector<std::string> l = section({"TAG=8", "COUNT=2"}, {"1;1"});
  const std::vector<std::string> bmp = section({"TAG=4", "COUNT=100", "KODE=4"}, {"junk"});
  l.insert(l.end(), bmp.begin(), bmp.end());
  const MapFileContent c = importLines(l);
  ASSERT_EQ(c.objects.Count(), 1);
  EXPECT_EQ(c.objects[0].Kode, 4);
  EXPECT_EQ(c.objects[0].Tag, okBitmap);
  EXPECT_EQ(c.objects[0].Count, 0);
  EXPECT_FALSE(c.objects[0].Detail);
}

// ---- streets and addresses ------------------------------------------------------------------

TEST(TextFormatTest, StreetsKeepTheirFirstCode)
{
  // A name already known is dropped whatever its case, Cyrillic included, and the first spelling
  // and code stay. "A=B=9" is split at the last "=". The end marker is recognised with blanks
  // round it.
  const MapFileContent c = importLines(
      {"[STREET+]", "ABC=3", "; ABC=4", "ABC=5", "abc=6", "  " + FromUtf8("садовая") + "=7  ",
       FromUtf8("САДОВАЯ") + "=8", "A=B=9", " [STREET-] "});
  const std::vector<MapStreet> want = {{3, "ABC"}, {7, FromUtf8("садовая")}, {9, "A=B"}};
  EXPECT_EQ(c.streets, want);
}

TEST(TextFormatTest, AddressRecordFollowsAdres)
{
  // The order of ADRES and its companions does not matter, and without ADRES=TRUE they leave no
  // record. A missing ULICA gives -1. DOM loses its outer blanks and is cut to six characters:
  // "1234567890" becomes "123456".
  struct Case {
    std::vector<std::string> keys;
    bool adres;
    TQELMapAdres want;
  } cases[] = {
      {{"ADRES=TRUE", "ULICA=5", "DOM= 12a "}, true, {5, "12a", -1, ""}},
      {{"ULICA=5", "ADRES=TRUE"}, true, {5, "", -1, ""}},
      {{"ADRES=TRUE"}, true, {-1, "", -1, ""}},
      {{"ADRES=TRUE", "DOM=1234567890"}, true, {-1, "123456", -1, ""}},
      {{"ULICA=5", "DOM=1", "ADRES=FALSE"}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back());
    std::vector<std::string> keys = c.keys;
    keys.push_back("TAG=1");
    const TQELMapObjectMem o = onlyObject(section(keys, {}));
    ASSERT_EQ(o.Adres, c.adres);
    ASSERT_EQ(bool(o.AdresData), c.adres);
    if (c.adres) {
      EXPECT_EQ(*o.AdresData, c.want);
    }
  }
}

// ---- numbers and dates ------------------------------------------------------------------------

TEST(TextFormatTest, FractionsReadWithEitherSeparator)
{
  // One text mixes both separators and is read under each setting, so neither may depend on the
  // option. Semicolons part the numbers, which leaves the comma free as a decimal sign. The values
  // are exact in float, so plain equality holds.
  for (char sep : {'.', ','}) {
    TextImportOptions opt;
    opt.decimalSeparator = sep;
    const std::string text = joinLines(section({"TAG=1", "COUNT=2", "X=120,5", "Y=-0.25"},
                                               {"120,5;300;", "1.5e2;-2,5E-1"}));
    const MapFileContent c = importText(text, opt);
    ASSERT_EQ(c.objects.Count(), 1);
    EXPECT_EQ(c.objects[0].X, 120.5f);
    EXPECT_EQ(c.objects[0].Y, -0.25f);
    EXPECT_EQ(c.objects[0].vertex(0), (TQELMapPixel{120.5f, 300}));
    EXPECT_EQ(c.objects[0].vertex(1), (TQELMapPixel{150, -0.25f}));
  }
}

TEST(TextFormatTest, DatesReadInTheLocaleFormatAndCommonForms)
{
  // Each value is 5 January 2024, which is 45296 days after 30 December 1899. The second case
  // lacks the leading zeros its format asks for, the third is the ISO form under another format,
  // and two-digit years must land in this century.
  struct Case { const char* value; const char* localeFormat; } cases[] = {
      {"05.01.2024", "dd.MM.yyyy"}, {"5.1.2024", "dd.MM.yyyy"}, {"2024-01-05", "dd.MM.yyyy"},
      {"1/5/24", "M/d/yy"}, {"05/01/2024", "dd/MM/yyyy"}, {"05.01.24", "dd.MM.yy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TextImportOptions opt;
    opt.dateFormat = QString::fromLatin1(c.localeFormat);
    const MapFileContent m =
        importText(joinLines({"[HEADER+]", std::string("DATA=") + c.value, "[HEADER-]"}), opt);
    EXPECT_EQ(m.header.Data, 45296.0);
  }
}

TEST(TextFormatTest, ExportUsesFourDigitYearsAndNumericMonths)
{
  TQelMapHeader h;
  h.Data = 45296.75;  // the time of day is not written
  // The dates show what the writer makes of each locale's short form: en_US gets a four-digit
  // year, and the C locale, which would name the month, gets its number.
  struct Case { const char* locale; const char* date; char sep; } cases[] = {
      {"ru_RU", "05.01.2024", ','}, {"en_US", "1/5/2024", '.'}, {"de_DE", "05.01.2024", ','},
      {"C", "5 01 2024", '.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const TextExportOptions opt = TextExportOptions::forLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(opt.decimalSeparator, c.sep);
    const std::string text = exportText(h, {}, {}, opt);
    // Searched with the breaks on both sides, so the whole line must match: "1/5/2024" is not
    // found within "01/5/2024".
    EXPECT_NE(text.find(std::string("\nDATA=") + c.date + "\n"), std::string::npos) << text;
    TextImportOptions in = TextImportOptions::forLocale(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(importText(text, in).header.Data, 45296.0);
  }
}

TEST(TextFormatTest, EveryLocaleFormOfTheWriterReadsBackUnderOtherLocales)
{
  // The 25th of March cannot be taken for a month; the 5th of January reads back as written
  // under the writer's own locale only, as 01/05 and 05/01 mean both in some locale.
  const QDate unambiguous(2024, 3, 25), ambiguous(2024, 1, 5);
  // Header dates are whole days from this day: 25 March 2024 is 45376.
  const QDate zero(1899, 12, 30);
  const QList<QLocale> readers = {QLocale::c(), QLocale(QStringLiteral("en_US")),
                                  QLocale(QStringLiteral("ru_RU"))};
  const QList<QLocale> writers =
      QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  // Guards against an empty or very short list of locales, with which the loop below would pass
  // and show next to nothing.
  ASSERT_GT(writers.size(), 100);
  for (const QLocale& writer : writers) {
    const TextExportOptions out = TextExportOptions::forLocale(writer);
    SCOPED_TRACE(writer.name().toStdString() + " " + out.dateFormat.toStdString());
    TQelMapHeader h;
    // A fraction in the header makes every writer use its decimal separator, so each reader has to
    // take a number written with a separator that may not be its own.
    h.XWind = 1.5f;
    for (const QDate& date : {unambiguous, ambiguous}) {
      h.Data = double(zero.daysTo(date));
      const std::string text = exportText(h, {}, {}, out);
      EXPECT_EQ(importText(text, TextImportOptions::forLocale(writer)).header.Data, h.Data);
      for (const QLocale& reader : readers) {
        SCOPED_TRACE("read under " + reader.name().toStdString());
        const MapFileContent back = importText(text, TextImportOptions::forLocale(reader));
        EXPECT_EQ(back.header.XWind, 1.5f);
        // Under a foreign locale the ambiguous date still has to read without an error, but which
        // of the two days it gives is left open.
        if (date == unambiguous) {
          EXPECT_EQ(back.header.Data, h.Data);
        }
      }
    }
  }
}

TEST(TextFormatTest, NumericDatesOfAnyOrderAndPunctuationRead)
{
  // The locale's order does not bind every form: "5 01 2024" under M/d/yy is 5 January, not 1 May.
  // Year-first values read under a day-first format too.
  struct Case { const char* value; const char* localeFormat; } cases[] = {
      {"5 01 2024", "M/d/yy"}, {"2024. 01. 05.", "dd.MM.yyyy"}, {"05-01-2024", "dd.MM.yyyy"},
      {"2024/1/5", "dd.MM.yyyy"}, {"5. 1. 2024", "dd.MM.yyyy"}, {"5 1 2024", "M/d/yyyy"},
      {"13.01.2024", "M/d/yy"},  // only the day-first order gives a date
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TextImportOptions opt;
    opt.dateFormat = QString::fromLatin1(c.localeFormat);
    const MapFileContent m =
        importText(joinLines({"[HEADER+]", std::string("DATA=") + c.value, "[HEADER-]"}), opt);
    // 13 January is eight days after the 5th: 45296 + 8 = 45304.
    EXPECT_EQ(m.header.Data, std::string_view(c.value) == "13.01.2024" ? 45304.0 : 45296.0);
  }
  // A month name, a fourth number, a day 32 or a missing part must raise rather than give some
  // date near it.
  for (const char* bad : {"5 Jan 2024", "1 2 3", "5 01 2024 7", "32.01.2024", "5 01"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW((void)importText(joinLines({"[HEADER+]", std::string("DATA=") + bad, "[HEADER-]"})),
                 ETextFormatError);
  }
}

// ---- writing ----------------------------------------------------------------------------------

TEST(TextFormatTest, ExportWritesEverySectionAndKeyInOrder)
{
  TQelMapHeader h;
  h.Sig = "S";
  h.Ver = 8;
  h.Count = 99;  // recounted
  h.Scale = 100;
  h.XWind = 1.5f;
  TQELMapObjectMem note;
  note.Kode = 3;
  note.Tag = okZametka;
  // CR LF, a lone CR and a lone LF are one break each and give one 0x01 apiece in the expected
  // text. COUNT still goes by the stored text: 8 bytes + 75 = 83.
  DetailPutZametka(note, TQELMapZametka{1, 2, "L", "P", "a\r\nb\rc\nd"}, false);
  TQelMapList objects;
  objects.AddObjectMem(Obj(note).Adres(4, "5"));
  TQELMapObjectMem label;
  label.Tag = okText;
  // A label has no sign for a break, so CR and LF become a blank each, two in all, and COUNT=32 is
  // 10 bytes of text + 22. A break left as it is would split the label over two lines.
  DetailPutText(label, TQELMapText{0.5f, 0, 900, 0, 12, "two\r\nlines"}, false);
  objects.AddObjectMem(label);
  TextExportOptions opt;
  opt.decimalSeparator = ',';
  opt.lineBreak = "\r\n";
  // Both records still have an all-zero box after their detail is stored, so the two sections
  // share these lines.
  const std::string keys =
      "X=0\r\nY=0\r\nX1=0\r\nY1=0\r\nX2=0\r\nY2=0\r\nX3=0\r\nY3=0\r\nPLOSKOST=0\r\nTYP=0\r\n"
      "LOCK=FALSE\r\n";
  // The bytes are pinned in full, so the order of keys is part of the check. ULICA and DOM follow
  // only ADRES=TRUE: the second section goes from ADRES=FALSE straight to its block.
  const std::string want =
      "[HEADER+]\r\nSIG=S\r\nVER=8\r\nNAME=\r\nCREATEDBY=\r\nSYSCOORD=0\r\nEDIZM=0\r\n"
      "MASHTAB=0\r\nDATA=30.12.1899\r\nCOUNT=2\r\nLASTCODE=0\r\nSCALE=100\r\nXWIND=1,5\r\n"
      "YWIND=0\r\nSTREETCOUNT=1\r\nLASTCODESTREET=0\r\n[HEADER-]\r\n"
      "[STREET+]\r\nONE TWO=4\r\n[STREET-]\r\n"
      "[START_OBJECT]\r\nKODE=3\r\n" + keys +
      "TAG=7\r\nCOUNT=83\r\nPEN.COLOR=0\r\nPEN.STYLE=0\r\nPEN.WIDTH=0\r\nPEN.FLAGS=0\r\n"
      "BRUSH.COLOR=0\r\nBRUSH.STYLE=0\r\nADRES=TRUE\r\nULICA=4\r\nDOM=5\r\n"
      "[COORD+]\r\n1;2\r\nNAMELIB=L\r\nNAMEPIC=P\r\nZAMETKA=a\x01" "b\x01" "c\x01" "d\r\n"
      "[COORD-]\r\n[END_OBJECT]\r\n"
      "[START_OBJECT]\r\nKODE=0\r\n" + keys +
      "TAG=3\r\nCOUNT=32\r\nPEN.COLOR=0\r\nPEN.STYLE=0\r\nPEN.WIDTH=0\r\nPEN.FLAGS=0\r\n"
      "BRUSH.COLOR=0\r\nBRUSH.STYLE=0\r\nADRES=FALSE\r\n"
      "[COORD+]\r\n0,5;0\r\n900;0;12\r\ntwo  lines\r\n[COORD-]\r\n[END_OBJECT]\r\n";
  // The break inside the street name must turn into a blank; otherwise the name would take two
  // lines and the first would have no code.
  EXPECT_EQ(exportText(h, {{4, "ONE\nTWO"}}, objects, opt), want);
}

TEST(TextFormatTest, GroupMembersFollowTheirGroupAndReadBack)
{
  const TQelMapList objects = [] {
    TQelMapList l;
    l.AddObjectMem(Group({Shape(okLine, {{1, 1}, {2, 2}}).Kode(2),
                            Group({Shape(okPixel, {{3, 3}}).Kode(4)}).Kode(3)}).Kode(1));
    return l;
  }();
  const std::string text = exportText({}, {}, objects);
  // The members are object sections of their own, in the order of the binary file.
  std::vector<std::string> kodes;
  // Collects the whole line from each "KODE=" on. LASTCODE of the header does not match, being
  // spelt with a C.
  for (std::size_t at = text.find("KODE="); at != std::string::npos; at = text.find("KODE=", at + 1))
    kodes.push_back(text.substr(at, text.find('\n', at) - at));
  EXPECT_EQ(kodes, (std::vector<std::string>{"KODE=1", "KODE=2", "KODE=3", "KODE=4"}));
  // MEMBERS is what ties the flat row of sections together: the outer group claims the next two
  // members, and the second of these, itself a group, claims the section after it.
  EXPECT_NE(text.find("MEMBERS=2\n"), std::string::npos);

  const MapFileContent c = importText(text);
  ASSERT_EQ(c.objects.Count(), 1);
  expectCarried(objects[0], c.objects[0], "group");
}

TEST(TextFormatTest, RoundTripKeepsEveryCarriedField)
{
  TextExportOptions point;
  TextImportOptions anyLocale;
  expectRoundTrip(point, anyLocale);
  // Written with "," and CR LF, read where "." is the separator.
  TextExportOptions comma;
  comma.decimalSeparator = ',';
  comma.lineBreak = "\r\n";
  expectRoundTrip(comma, anyLocale);
}

TEST(TextFormatTest, FilesRoundTripAndMissingFilesRaise)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("map.txt"));
  const SampleMap map;
  ExportTextFile(path, map.header, map.streets, map.objects);
  const MapFileContent c = ImportTextFile(path);
  // Counts and streets are enough here, as the record contents are compared by the round trip in
  // memory. This test is about the file functions and the errors they raise on paths that cannot
  // be opened or created.
  EXPECT_EQ(c.objects.Count(), map.objects.Count());
  EXPECT_EQ(c.streets, map.streets);
  EXPECT_THROW((void)ImportTextFile(dir.filePath(QStringLiteral("none.txt"))), EFOpenError);
  EXPECT_THROW(ExportTextFile(dir.filePath(QStringLiteral("no/such/dir.txt")), {}, {}, {}),
               EFCreateError);
}

// ---- progress and boxes -------------------------------------------------------------------

TEST(TextFormatTest, ProgressCountsTopLevelLinesAgainstTheHeaderCount)
{
  // The header section is one step and the 399 comments make it 400, with a report at each
  // hundred. Against COUNT=200 that is 50 and 100, and the later two are held at 100.
  std::vector<std::string> l = {"[HEADER+]", "COUNT=200", "[HEADER-]"};  // one step
  l.insert(l.end(), 399, "; comment");
  TextImportOptions opt;
  std::vector<int> positions;
  opt.progress = [&](int p) { positions.push_back(p); };
  (void)importText(joinLines(l), opt);
  EXPECT_EQ(positions, (std::vector<int>{50, 100, 100, 100}));

  // With no count to divide by, the one report for a hundred lines must still come, and as 100.
  positions.clear();
  (void)importText(joinLines(std::vector<std::string>(100, ";")), opt);
  EXPECT_EQ(positions, (std::vector<int>{100}));  // Count 0
}

TEST(TextFormatTest, BoxesAreTheFilesUnlessRecomputingIsAsked)
{
  // The file gives X=99, which fits neither vertex, so it is plain which source was used.
  // Recomputed, the box of (0, 0) and (10, 4) grows by half the pen width of 2 on each side: -1 to
  // 11 across, and 4 + 1 = 5 at Y2.
  const std::string text =
      joinLines(section({"TAG=0", "COUNT=2", "X=99", "PEN.WIDTH=2"}, {"0;0", "10;4"}));
  EXPECT_EQ(importText(text).objects[0].X, 99.0f);
  TextImportOptions opt;
  opt.recomputeBoxes = true;
  const TQELMapObjectMem o = importText(text, opt).objects[0];
  EXPECT_EQ(o.X, -1.0f);
  EXPECT_EQ(o.X2, 11.0f);
  EXPECT_EQ(o.Y2, 5.0f);
}

// ---- bad input ------------------------------------------------------------------------------

TEST(TextFormatTest, BadFilesRaiseNamingTheLineAndTheText)
{
  auto obj = [](std::vector<std::string> keys, std::vector<std::string> block) {
    return section(keys, block);
  };
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int64 line;
    std::string text;  // must appear in the message
  } cases[] = {
      {"bad integer", obj({"TAG=1", "KODE=12x"}, {}), 3, "'12x'"},
      {"bad decimal", obj({"TAG=1", "COUNT=1"}, {"1;abc"}), 5, "'abc'"},
      {"empty coordinate", obj({"TAG=1", "COUNT=1"}, {";2"}), 5, "''"},
      {"one number", obj({"TAG=1", "COUNT=1"}, {"7"}), 5, "\"7\""},
      {"huge coordinate", obj({"TAG=1", "COUNT=1"}, {"1e39;0"}), 5, "'1e39'"},
      {"blank street line", {"[STREET+]", "A=1", "", "[STREET-]"}, 3, "name=code"},
      {"street without code", {"[STREET+]", "NAME", "[STREET-]"}, 2, "\"NAME\""},
      {"street code over 16 bits", {"[STREET+]", "A=40000", "[STREET-]"}, 2, "40000"},
      {"bad date", {"[HEADER+]", "DATA=yesterday", "[HEADER-]"}, 2, "'yesterday'"},
      {"header not closed", {"[HEADER+]", "SCALE=1"}, 2, "starts on line 1"},
      {"street section not closed", {"[STREET+]", "A=1"}, 2, "street section"},
      {"truncated coordinate block", {"[START_OBJECT]", "TAG=0", "COUNT=3", "[COORD+]", "1;1"},
       5, "starts on line 1"},
      {"block not closed", {"[START_OBJECT]", "TAG=0", "COUNT=1", "[COORD+]", "1;1", "[END_OBJECT]"},
       6, "[COORD-]"},
      {"object not closed", {"[START_OBJECT]", "TAG=1", "[COORD+]", "[COORD-]"}, 4, "object section"},
      {"object inside object", {"[START_OBJECT]", "TAG=1", "[START_OBJECT]"}, 3, "[END_OBJECT]"},
      {"count far beyond the lines", obj({"TAG=0", "COUNT=2147483647"}, {"1;1", "2;2", "3;3"}), 8,
       "COUNT=2147483647"},
      {"negative count", obj({"TAG=0", "COUNT=-1"}, {}), 4, "COUNT=-1"},
      {"kind out of range", obj({"TAG=300"}, {}), 2, "TAG=300"},
      {"label form line short", obj({"TAG=3"}, {"1;2", "900;1", "text"}), 5, "\"900;1\""},
      {"label cut short", {"[START_OBJECT]", "TAG=3", "[COORD+]", "1;2"}, 4, "object section"},
      {"group members missing", obj({"TAG=8", "MEMBERS=2147483647"}, {}), 6, "announces"},
      {"group member not a section", [] {
         std::vector<std::string> l = section({"TAG=8", "MEMBERS=1"}, {});
         l.push_back("[HEADER+]");
         return l;
       }(), 7, "[HEADER+]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)importLines(c.lines);
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "no error";
    } catch (const ETextFormatError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      // The number must stand in the message too, not just in line(), since the message is what a
      // user gets to see.
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
          << e.what();
    }
  }
}

TEST(TextFormatTest, NestingAndLineLengthAreBounded)
{
  std::vector<std::string> l;
  for (int i = 0; i <= kMaxGroupDepth; ++i) {
    const std::vector<std::string> g = section({"TAG=8", "MEMBERS=1"}, {});
    l.insert(l.end(), g.begin(), g.end());
  }
  EXPECT_THROW(importLines(l), ETextFormatError);

  // The writer has the same bound: one line object wrapped in kMaxGroupDepth + 1 groups is refused
  // with EWriteError.
  TQELMapObjectMem deep = Shape(okLine, {{0, 0}}).Kode(1);
  for (int i = 0; i <= kMaxGroupDepth; ++i)
    deep = Group({deep}).Kode(2);
  TQelMapList objects;
  objects.AddObjectMem(deep);
  TMemoryStream sink;
  EXPECT_THROW(ExportText(sink, {}, {}, objects), EWriteError);

  const std::string longLine = "ZAMETKA=" + std::string(std::size_t(kMaxTextLineLength), 'x');
  try {
    (void)importLines(section({"TAG=7"}, {"1;1", "NAMELIB=a", "NAMEPIC=b", longLine}));
    ADD_FAILURE() << "no error";
  } catch (const ETextFormatError& e) {
    EXPECT_EQ(e.line(), 7);
    EXPECT_NE(std::string(e.what()).find("\"ZAMETKA=xxx"), std::string::npos) << e.what();
  }
}


TEST(TextFormatTest, AnnouncedObjectCountReservesNoMoreThanTheFileHolds)
{
  // Room is made for the objects the header announces, but never for more than the file can
  // hold: a COUNT far beyond it reads as any other.
  const MapFileContent c = importLines({"[HEADER+]", "COUNT=2147483647", "[HEADER-]", "[START_OBJECT]",
                                        "TAG=4", "[COORD+]", "[COORD-]", "[END_OBJECT]"});
  // The header keeps the number the file gave; it is not corrected to the one object found.
  EXPECT_EQ(c.header.Count, 2147483647);
  ASSERT_EQ(c.objects.Count(), 1);
  EXPECT_EQ(c.objects.Get(0).Tag, okBitmap);
}

//! `n` polygon sections that each announce `count` vertices and give none.
std::string emptyPolygons(int n, std::int64_t count)
{
  std::string text = "[HEADER+]\nVER=8\n[HEADER-]\n";
  for (int i = 0; i < n; ++i)
    text += "[START_OBJECT]\nTAG=0\nCOUNT=" + std::to_string(count) + "\n[COORD+]\n[COORD-]\n[END_OBJECT]\n";
  return text;
}

TEST(TextFormatTest, VerticesWithoutLinesShareOneBudgetForTheWholeFile)
{
  // Many sections that each announce as many vertices as the file has bytes: each alone is
  // within the size of the file, together they would take memory quadratic in it.
  const std::string probe = emptyPolygons(1000, 99999);
  // The probe's count has five digits, and so has its size: 26 + 1000 * 64 = 64026. Putting that
  // in as the count leaves the length unchanged, which the assertion below confirms.
  const auto size = std::int64_t(probe.size());
  const std::string hostile = emptyPolygons(1000, size);
  ASSERT_EQ(std::int64_t(hostile.size()), size);
  try {
    (void)importText(hostile);
    ADD_FAILURE() << "no error";
  } catch (const ETextFormatError& e) {
    EXPECT_EQ(e.line(), 14) << e.what();  // the second section finds the budget spent
    EXPECT_NE(std::string(e.what()).find("COUNT=" + std::to_string(size)), std::string::npos) << e.what();
  }

  // Padding that the file's size covers in total still reads, vertices at (0, 0).
  const std::string fair = emptyPolygons(4, std::int64_t(emptyPolygons(4, 0).size() / 4));
  // The count is 266 / 4 = 66 for each section, 264 in all, and the finished text has 270 bytes.
  const MapFileContent c = importText(fair);
  ASSERT_EQ(c.objects.Count(), 4);
  EXPECT_GT(c.objects.Get(3).Count, 0);
  // Reads the last vertex of the last section, so the padding must be there right up to the
  // announced count.
  EXPECT_EQ(c.objects.Get(3).vertex(c.objects.Get(3).Count - 1).X, 0);
}

}  // namespace
