// Golden checks of the text interchange format on the sample town: the exact bytes the writer
// gives (both decimal separators, both line ends, and a town whose coordinates carry arbitrary
// fractions), and the exact records the reader builds from them, each fixed by a checksum.
// The checksums were taken from the codec before its fast number and line paths were written;
// a change of any byte the writer gives or any field the reader sets shows here. Reading from
// a stream that hands out its bytes in pieces must give the same records and errors.
#include "model/textformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "model/sampletown.h"
#include "support/test_streams.h"

using namespace korvane;
using korvane::testing::PartialStream;

namespace {

//! FNV-1a, 64 bits.
std::uint64_t checksum(std::string_view bytes)
{
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    h ^= std::uint8_t(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string bytesOf(TMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

//! Visits every record, group members included.
template <typename F>
void walk(TQelMapList& list, F&& f)
{
  for (TQELMapObjectMem& o : list) {
    f(o);
    if (o.Tag == okGroup && o.Members)
      walk(*o.Members, f);
  }
}

//! The sample town with boxes that do not depend on the fonts installed: a text label's box is
//! measured on a canvas, so it is replaced by one derived from its code.
MapFileContent portableTown()
{
  SampleTownOptions opt;
  opt.buildings = 1500;
  MapFileContent town = MakeSampleTown(opt);
  walk(town.objects, [](TQELMapObjectMem& o) {
    if (o.Tag != okText)
      return;
    const float k = float(o.Kode);
    o.X = o.X3 = k * 0.25f;
    o.Y = o.Y1 = k * 0.125f + 3.3f;
    o.X1 = o.X2 = k * 0.25f + 41.7f;
    o.Y2 = o.Y3 = k * 0.125f + 15.1f;
  });
  return town;
}

//! The same town with every coordinate moved off the integers: boxes and vertices scaled by a
//! factor without a short decimal and shifted, so most numbers need all their digits.
MapFileContent fractionalTown()
{
  MapFileContent town = portableTown();
  auto f = [](float v) { return v * 0.7071f - 12.345f; };
  walk(town.objects, [&](TQELMapObjectMem& o) {
    o.X = f(o.X), o.Y = f(o.Y), o.X1 = f(o.X1), o.Y1 = f(o.Y1);
    o.X2 = f(o.X2), o.Y2 = f(o.Y2), o.X3 = f(o.X3), o.Y3 = f(o.Y3);
    if (IsVertexKind(o.Tag))
      for (Integer i = 0; i < o.vertexCount(); ++i) {
        const TQELMapPixel p = o.vertex(i);
        o.setVertex(i, {f(p.X), f(p.Y) * 1e-3f});
      }
  });
  town.header.XWind = f(town.header.XWind);
  town.header.YWind = -1.0e-3f;
  return town;
}

struct GoldenCase {
  const char* name;
  bool fractional;
  char separator;
  const char* lineBreak;
  std::uint64_t text;      //!< checksum of the exported text
  std::size_t textSize;
  std::uint64_t imported;  //!< checksum of the binary map file of what the reader builds
};

class TextFormatGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(TextFormatGolden, WriterBytesAndReaderRecordsStayTheSame)
{
  const GoldenCase& c = GetParam();
  static const MapFileContent integral = portableTown();
  static const MapFileContent fractional = fractionalTown();
  const MapFileContent& town = c.fractional ? fractional : integral;

  TextExportOptions out;
  out.decimalSeparator = c.separator;
  out.lineBreak = c.lineBreak;
  TMemoryStream text;
  ExportText(text, town.header, town.streets, town.objects, out);
  const std::string bytes = bytesOf(text);
  EXPECT_EQ(bytes.size(), c.textSize) << c.name;
  EXPECT_EQ(checksum(bytes), c.text) << c.name;

  // Read with the other separator as the locale's: both are always accepted.
  TextImportOptions in;
  in.decimalSeparator = c.separator == '.' ? ',' : '.';
  text.SetPosition(0);
  const MapFileContent back = ImportText(text, in);
  TMemoryStream binary;
  WriteMapFile(binary, back.header, back.streets, back.objects);
  EXPECT_EQ(checksum(bytesOf(binary)), c.imported) << c.name;

  // Written again, what was read gives the same text.
  TMemoryStream again;
  ExportText(again, back.header, back.streets, back.objects, out);
  EXPECT_TRUE(bytesOf(again) == bytes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    SampleTown, TextFormatGolden,
    ::testing::Values(GoldenCase{"point_lf", false, '.', "\n", 6031735095693538639ull, 686007, 3403407366342762719ull},
                      GoldenCase{"comma_crlf", false, ',', "\r\n", 10774847489805636249ull, 744137,
                                 3403407366342762719ull},
                      GoldenCase{"fractional_point_lf", true, '.', "\n", 15820743065411466173ull, 743010,
                                 14975286934813400431ull},
                      GoldenCase{"fractional_comma_crlf", true, ',', "\r\n", 2716898203527051897ull, 801140,
                                 14975286934813400431ull}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

TEST(TextFormatPieces, ReadingInPiecesGivesWhatReadingFromMemoryGives)
{
  static const MapFileContent town = fractionalTown();
  TMemoryStream text;
  ExportText(text, town.header, town.streets, town.objects);
  std::string bytes;  // the text with CR LF line ends
  for (const char c : bytesOf(text))
    c == '\n' ? bytes += "\r\n" : bytes += c;
  bytes += "[START_OBJECT]\r\nTAG=4\r\n[COORD+]\r\n[COORD-]\r\n[END_OBJECT]";  // no final break
  TMemoryStream whole{std::string_view(bytes)};
  TMemoryStream binary;
  const MapFileContent expected = ImportText(whole, {});
  WriteMapFile(binary, expected.header, expected.streets, expected.objects);
  ASSERT_EQ(expected.objects.Count(), town.objects.Count() + 1);

  for (const Integer piece : {1, 7, 4096, 1 << 20, 3 << 19}) {
    SCOPED_TRACE(piece);
    PartialStream s(bytes, piece);
    const MapFileContent back = ImportText(s, {});
    TMemoryStream again;
    WriteMapFile(again, back.header, back.streets, back.objects);
    EXPECT_TRUE(bytesOf(again) == bytesOf(binary));
  }
}

TEST(TextFormatPieces, ErrorsNameTheSameLineWhenReadInPieces)
{
  const std::string bad = "[HEADER+]\r\nSCALE=1\r\n[HEADER-]\r\n[START_OBJECT]\r\nTAG=1\r\nCOUNT=1\r\n"
                          "[COORD+]\r\n1;abc\r\n[COORD-]\r\n[END_OBJECT]\r\n";
  std::string longLine = "[START_OBJECT]\nTAG=7\n[COORD+]\n1;1\nNAMELIB=a\nNAMEPIC=b\nZAMETKA=";
  longLine += std::string(std::size_t(kMaxTextLineLength), 'x') + "\n[COORD-]\n[END_OBJECT]\n";
  struct Case {
    const std::string* text;
    Integer piece;
    int64 line;
    const char* quoted;
  } cases[] = {{&bad, 1, 8, "'abc'"}, {&bad, 5, 8, "'abc'"}, {&longLine, 1 << 16, 7, "\"ZAMETKA=xxx"},
               {&longLine, 3 << 19, 7, "\"ZAMETKA=xxx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    PartialStream s(*c.text, c.piece);
    try {
      (void)ImportText(s, {});
      ADD_FAILURE() << "no error";
    } catch (const ETextFormatError& e) {
      EXPECT_EQ(e.line(), c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.quoted), std::string::npos) << e.what();
    }
  }
}

}  // namespace
