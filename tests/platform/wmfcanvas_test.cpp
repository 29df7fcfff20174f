// Tests of the metafile recorder: the placeable header and METAHEADER, a walk over every record
// (sizes, handle table, EOF), the records of each drawing call, 16-bit clipping, saving, and a
// conversion with libwmf's wmf2svg checked by pixels.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ansistring.h"
#include "platform/streams.h"
#include "platform/wmfcanvas.h"

namespace korvane {
namespace {

using namespace wmf;
using namespace Qt::StringLiterals;

// Reads a little-endian word: bytes 34 12 give 0x1234. The casts to Byte keep a char of 0x80 or
// more from being sign-extended into the high half. There is no range check of its own, so the
// caller must keep at + 1 inside the array.
std::uint16_t u16(const QByteArray& b, qsizetype at) { return std::uint16_t(Byte(b[at]) | Byte(b[at + 1]) << 8); }
// The high word is widened before the shift, so a set top bit does not land in the sign of an int.
std::uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }

struct Record {
  std::uint16_t function = 0;
  // Size of the whole record in 16-bit words, with the three header words (two of size, one of
  // function) counted.
  std::uint32_t words = 0;
  qsizetype offset = 0;           //!< of the record in the file
  std::vector<std::int16_t> w;    //!< the parameter words
  // Raw parameter data from the given parameter word to the end of the record, for strings and
  // bitmaps that are not made of words. A record of 10 words with fromWord 2 skips 6 + 4 bytes and
  // returns the last 10. An odd-length string still has its padding byte here.
  [[nodiscard]] QByteArray bytes(const QByteArray& file, int fromWord) const
  {
    return file.mid(offset + 6 + 2 * fromWord, qsizetype(words) * 2 - 6 - 2 * fromWord);
  }
};

//! A parsed file: the records, checked on the way for size and the handle table.
struct Parsed {
  QByteArray file;
  std::vector<Record> records;
  std::uint32_t maxRecord = 0;
  // The most handle slots in use at one time, which is what the header's object count has to
  // state. It is not the number of objects created.
  int maxAlive = 0;
  std::vector<int> created;  //!< the slot each creating record took, in order

  // The pointers lead into records, so they hold only while this Parsed lives and its list is not
  // changed.
  [[nodiscard]] std::vector<const Record*> all(std::uint16_t f) const
  {
    std::vector<const Record*> out;
    for (const Record& r : records)
      if (r.function == f)
        out.push_back(&r);
    return out;
  }
  // For records that must occur exactly once. A wrong count fails the test but does not stop it,
  // so with none found the reference goes to an empty static record, and with several to the
  // first.
  [[nodiscard]] const Record& one(std::uint16_t f) const
  {
    const auto v = all(f);
    EXPECT_EQ(v.size(), 1u) << "function " << std::hex << f;
    static const Record none;
    return v.empty() ? none : *v[0];
  }
};

// Tells which records take a slot in the handle table. A recorder that starts to write another
// kind of object needs its create function added here, or the slot numbers followed by parse drift
// from those in the file.
bool creates(std::uint16_t f)
{
  return f == META_CREATEPENINDIRECT || f == META_CREATEBRUSHINDIRECT || f == META_CREATEFONTINDIRECT ||
         f == META_DIBCREATEPATTERNBRUSH;
}

//! Walks the file as a player does; every fault is a test failure.
Parsed parse(const QByteArray& file)
{
  Parsed p;
  p.file = file;
  // The smallest file is 46 bytes: 22 of placeable header, 18 of METAHEADER and an EOF record of
  // 6. The function returns a value, so gtest's fatal ASSERT macros cannot be used, and a plain
  // check with an early return stands beside the expectation.
  EXPECT_GE(file.size(), 22 + 18 + 6);
  if (file.size() < 46)
    return p;
  EXPECT_EQ(u32(file, 0), kPlaceableKey);
  // The checksum is the XOR of the ten words in bytes 0 to 19, and the word at byte 20 holds it.
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i)
    sum ^= u16(file, 2 * i);
  EXPECT_EQ(u16(file, 20), sum) << "placeable checksum";
  const qsizetype h = 22;
  EXPECT_EQ(u16(file, h), 1);
  EXPECT_EQ(u16(file, h + 2), 9);
  EXPECT_EQ(u16(file, h + 4), 0x0300);
  // The size in METAHEADER is in words and leaves out the 22 bytes of the placeable header.
  EXPECT_EQ(qsizetype(u32(file, h + 6)) * 2, file.size() - 22) << "file size in words";
  const int objects = u16(file, h + 10);
  const std::uint32_t maxRecord = u32(file, h + 12);
  EXPECT_EQ(u16(file, h + 16), 0);

  // Handle table with the DC's selections and their saved copies.
  std::vector<std::optional<std::uint16_t>> table;  // kind of object by its create function
  std::map<std::uint16_t, int> selected;             // kind -> slot
  // One copy of the selections for each open SAVEDC, the latest at the back.
  std::vector<std::map<std::uint16_t, int>> saved;
  // A pattern brush and an ordinary brush share the DC's single brush selection, so both are filed
  // under one kind. Selecting either one then releases the other, and the other may be deleted.
  auto kindOf = [](std::uint16_t f) { return f == META_DIBCREATEPATTERNBRUSH ? META_CREATEBRUSHINDIRECT : f; };
  qsizetype at = h + 18;
  bool eof = false;
  while (at < file.size()) {
    EXPECT_FALSE(eof) << "records after EOF";
    EXPECT_LE(at + 6, file.size());
    if (at + 6 > file.size())
      break;
    Record r;
    r.offset = at;
    r.words = u32(file, at);
    r.function = u16(file, at + 4);
    EXPECT_GE(r.words, 3u) << "at " << at;
    EXPECT_LE(at + qsizetype(r.words) * 2, file.size()) << "record past the end at " << at;
    // A size below 3 words cannot hold the record's own header, and a size of 0 would keep the
    // loop at the same place for ever. A size past the end would make the reads below leave the
    // array.
    if (r.words < 3 || at + qsizetype(r.words) * 2 > file.size())
      break;
    // Parameters are kept as signed words because coordinates may be negative. Colour words come
    // out signed too, so tests compare colours with high bits through bytes or a cast.
    for (std::uint32_t i = 3; i < r.words; ++i)
      r.w.push_back(std::int16_t(u16(file, at + 2 * qsizetype(i))));
    p.maxRecord = std::max(p.maxRecord, r.words);
    if (creates(r.function)) {
      // Create records carry no slot number: the player puts the object in the lowest free slot,
      // and later records refer to it by that index. The search must follow the same rule, or the
      // selects and deletes below would be checked against the wrong objects.
      std::size_t slot = 0;
      while (slot < table.size() && table[slot])
        ++slot;
      if (slot == table.size())
        table.emplace_back();
      table[slot] = kindOf(r.function);
      p.created.push_back(int(slot));
      int alive = 0;
      for (const auto& t : table)
        alive += t ? 1 : 0;
      p.maxAlive = std::max(p.maxAlive, alive);
    } else if (r.function == META_SELECTOBJECT) {
      // A negative word turns into a huge index here, so the one bounds check below catches it as
      // well.
      const auto slot = std::size_t(r.w.at(0));
      EXPECT_TRUE(slot < table.size() && table[slot]) << "select of a free slot " << slot;
      if (slot < table.size() && table[slot])
        selected[*table[slot]] = int(slot);
    } else if (r.function == META_DELETEOBJECT) {
      const auto slot = std::size_t(r.w.at(0));
      EXPECT_TRUE(slot < table.size() && table[slot]) << "delete of a free slot " << slot;
      for (const auto& [kind, s] : selected)
        EXPECT_NE(s, int(slot)) << "delete of a selected object";
      // A saved DC still refers to its objects, and RESTOREDC would select the deleted slot again.
      // Each saved level is therefore checked as well as the current selections.
      for (const auto& level : saved)
        for (const auto& [kind, s] : level)
          EXPECT_NE(s, int(slot)) << "delete of an object a saved DC holds";
      // The slot is emptied but the table is not shortened, so the other objects keep their
      // indexes and the next create can fill the gap.
      if (slot < table.size())
        table[slot].reset();
    } else if (r.function == META_SAVEDC) {
      saved.push_back(selected);
    } else if (r.function == META_RESTOREDC) {
      EXPECT_FALSE(saved.empty());
      if (!saved.empty()) {
        // Restoring brings back the selections as they were at the save, so an object selected
        // since then is no longer held by the DC and may be deleted.
        selected = saved.back();
        saved.pop_back();
      }
    } else if (r.function == META_EOF) {
      EXPECT_EQ(r.words, 3u);
      eof = true;
    }
    p.records.push_back(r);
    at += qsizetype(r.words) * 2;
  }
  EXPECT_TRUE(eof) << "no EOF record";
  EXPECT_EQ(at, file.size());
  // The header values were read before the walk and are compared only now, because the largest
  // record and the peak of live objects are known at its end.
  EXPECT_EQ(maxRecord, p.maxRecord) << "max record size";
  EXPECT_EQ(objects, p.maxAlive) << "number of objects";
  return p;
}

//! A metafile of an 800 x 600 pixel frame that is 400 x 300 mm, recorded by draw.
template <typename Draw>
Parsed record(Draw draw, QString description = u"Fragment name:Центр"_s)
{
  TMetafile m;
  // The millimetre sizes are in hundredths: 40000 is 400.00 mm.
  m.SetMMWidth(40000);
  m.SetMMHeight(30000);
  m.SetWidth(800);
  m.SetHeight(600);
  {
    // The block ends the canvas before toByteArray is called, so the bytes are taken after
    // recording is over.
    TMetafileCanvas canvas(m, 96, u"Korvane city map"_s, description);
    draw(static_cast<TCanvas&>(canvas));
  }
  return parse(m.toByteArray());
}

TEST(WmfFile, PlaceableHeaderOfA400By300MillimetreFrame)
{
  const Parsed p = record([](TCanvas&) {});
  // Words are little-endian, so 4000 = 0x0FA0 stands as a00f. The checksum by hand: 0xCDD7 ^
  // 0x9AC6 = 0x5711, and with 0x0FA0, 0x0BB8 and 0x00FE it becomes 0x53F7, stored as f753.
  const QByteArray expected = QByteArray::fromHex(
      "d7cdc69a"   // key
      "0000"       // hmf
      "00000000"   // left, top
      "a00fb80b"   // right 4000, bottom 3000 (0.1 mm)
      "fe00"       // 254 units per inch
      "00000000"   // reserved
      "f753");     // XOR of the ten words before
  EXPECT_EQ(p.file.left(22).toHex(), expected.toHex());
  // 4000 units at 254 per inch are exactly 400 mm.
  EXPECT_EQ(4000 * 2540 / 254, 40000);
}

TEST(WmfFile, FrameRecordsAndComments)
{
  const Parsed p = record([](TCanvas&) {}, u"Fragment name:Центр"_s);
  ASSERT_GE(p.records.size(), 5u);
  EXPECT_EQ(p.one(META_SETMAPMODE).w, (std::vector<std::int16_t>{MM_ANISOTROPIC}));
  EXPECT_EQ(p.one(META_SETWINDOWORG).w, (std::vector<std::int16_t>{0, 0}));
  // Metafile parameters stand in reverse order of the GDI call, so the height comes before the
  // width.
  EXPECT_EQ(p.one(META_SETWINDOWEXT).w, (std::vector<std::int16_t>{600, 800}));
  const auto comments = p.all(META_ESCAPE);
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0]->w[0], MFCOMMENT);
  // The first word is the escape function and the second the byte count, so the data starts at
  // parameter word 2. The count is 17, the 16 characters and the closing zero, and left() drops
  // the byte that pads the record to a whole word.
  EXPECT_EQ(comments[0]->bytes(p.file, 2).left(comments[0]->w[1]), QByteArray("Korvane city map", 17));
  const AnsiString description = UnicodeToAnsi(u"Fragment name:Центр"_s);
  EXPECT_EQ(comments[1]->bytes(p.file, 2).left(comments[1]->w[1]),
            QByteArray(description.data(), qsizetype(description.size()) + 1));
  EXPECT_EQ(p.records.back().function, META_EOF);
}

TEST(WmfFile, InchKeepsOtherFramesExact)
{
  struct Case {
    Integer mmW, mmH;
    int inch;
    Integer right, bottom;
  };
  // A side in units is hundredths of a millimetre * inch / 2540, rounded. 12345 at 254 gives
  // 1234.5 and so 1235. 400000 at 254 would be 40000, too much for a signed 16-bit word, so the
  // inch is halved to 127 and the side is 20000. 1000000 is still 50000 at 127; at 20 it is
  // 7874.02, stored as 7874.
  for (const Case& c : {Case{40000, 30000, 254, 4000, 3000}, Case{12345, 30002, 254, 1235, 3000},
                        Case{400000, 300000, 127, 20000, 15000}, Case{1000000, 1000000, 20, 7874, 7874}}) {
    TMetafile m;
    m.SetMMWidth(c.mmW);
    m.SetMMHeight(c.mmH);
    EXPECT_EQ(m.Inch(), c.inch) << c.mmW;
    EXPECT_EQ(m.Bounds(), (TRect{0, 0, c.right, c.bottom})) << c.mmW;
  }
}

TEST(WmfFile, EmptyFrameAndEnhancedAreRefused)
{
  TMetafile m;
  // A new metafile has no size and is refused. Width and height in pixels are enough to make it
  // writable, with no millimetres set by the caller.
  EXPECT_THROW((void)m.toByteArray(), EInvalidGraphic);
  m.SetWidth(10);
  m.SetHeight(10);
  EXPECT_NO_THROW((void)m.toByteArray());
  m.SetEnhanced(true);
  EXPECT_THROW((void)m.toByteArray(), EInvalidGraphic);
}

TEST(WmfRecords, HandleSlotsAreReusedLowestFirst)
{
  const Parsed p = record([](TCanvas& c) {
    c.Polygon({{0, 0}, {10, 0}, {0, 10}});  // pen -> 0, brush -> 1
    c.Pen.SetColor(clRed);
    c.LineTo(5, 5);                          // pen -> 2, pen 0 deleted
    c.Brush.SetColor(clBlue);
    c.Rectangle(1, 1, 9, 9);                 // brush -> 0, brush 1 deleted
    c.Font.SetHeight(-20);
    c.TextOut(1, 1, "x");                    // font -> 1
    c.Pen.SetColor(clGreen);
    c.LineTo(8, 8);                          // pen -> 3, pen 2 deleted
  });
  EXPECT_EQ(p.created, (std::vector<int>{0, 1, 2, 0, 1, 3}));
  std::vector<std::pair<std::uint16_t, int>> handles;
  for (const Record& r : p.records)
    if (r.function == META_SELECTOBJECT || r.function == META_DELETEOBJECT)
      handles.emplace_back(r.function, r.w[0]);
  // Each new object is selected before the one it replaces is deleted, because a selected object
  // must not be deleted. The red pen therefore cannot reuse slot 0, which its predecessor still
  // holds, and goes to 2; slot 0 is then free for the blue brush. The first font replaces nothing
  // and has no delete.
  const std::vector<std::pair<std::uint16_t, int>> expected = {
      {META_SELECTOBJECT, 0}, {META_SELECTOBJECT, 1}, {META_SELECTOBJECT, 2}, {META_DELETEOBJECT, 0},
      {META_SELECTOBJECT, 0}, {META_DELETEOBJECT, 1}, {META_SELECTOBJECT, 1}, {META_SELECTOBJECT, 3},
      {META_DELETEOBJECT, 2}};
  EXPECT_EQ(handles, expected);
  // The peak comes at the last pen: brush in 0, font in 1, the old pen in 2 and the new one in 3
  // before the old one goes.
  EXPECT_EQ(p.maxAlive, 4);
}

TEST(WmfRecords, ShapesWithTheirCoordinates)
{
  const Parsed p = record([](TCanvas& c) {
    // Every expected coordinate below is the logical one plus (100, 50).
    c.SetWindowOrg(-100, -50);  // logical (0, 0) is device (100, 50)
    c.Brush.SetColor(RGB(0x12, 0x34, 0x56));
    c.Polygon({{0, 0}, {30, 0}, {0, 20}});
    c.Polyline({{1, 2}, {3, 4}, {5, 6}});
    c.Ellipse(10, 20, 40, 60);
    c.Rectangle(40, 60, 10, 20);  // normalised by the canvas
    c.MoveTo(7, 8);
    c.LineTo(70, 80);
    c.SetPixels(2, 3, clRed);
  });
  // The first word is the number of points, followed by x, y pairs. Points keep this order, unlike
  // the single coordinates of the other records, which go y before x.
  EXPECT_EQ(p.one(META_POLYGON).w, (std::vector<std::int16_t>{3, 100, 50, 130, 50, 100, 70}));
  EXPECT_EQ(p.one(META_POLYLINE).w, (std::vector<std::int16_t>{3, 101, 52, 103, 54, 105, 56}));
  EXPECT_EQ(p.one(META_ELLIPSE).w, (std::vector<std::int16_t>{110, 140, 70, 110}));  // bottom right top left
  EXPECT_EQ(p.one(META_RECTANGLE).w, (std::vector<std::int16_t>{110, 140, 70, 110}));
  EXPECT_EQ(p.one(META_MOVETO).w, (std::vector<std::int16_t>{58, 107}));
  EXPECT_EQ(p.one(META_LINETO).w, (std::vector<std::int16_t>{130, 170}));
  // The colour comes first, low word then high word, and then y = 3 + 50 and x = 2 + 100.
  EXPECT_EQ(p.one(META_SETPIXEL).w, (std::vector<std::int16_t>{0xFF, 0, 53, 102}));
  const Record& brush = *p.all(META_CREATEBRUSHINDIRECT).at(0);
  // A colour is stored as the bytes red, green, blue, 0. Read as little-endian words, 12 34 56 00
  // becomes 0x3412 and 0x0056. The last word is the hatch, 0 for a solid brush.
  EXPECT_EQ(brush.w, (std::vector<std::int16_t>{BS_SOLID, 0x3412, 0x56, 0}));
  EXPECT_EQ(p.one(META_SETPOLYFILLMODE).w, (std::vector<std::int16_t>{ALTERNATE}));
}

TEST(WmfRecords, PensBrushesAndXor)
{
  const Parsed p = record([](TCanvas& c) {
    c.Pen.SetStyle(TPenStyle::psDash);
    c.Pen.SetColor(clBlue);
    c.Brush.SetStyle(TBrushStyle::bsCross);
    c.Brush.SetColor(clRed);
    c.Rectangle(0, 0, 10, 10);
    c.Pen.SetWidth(6);
    c.Pen.SetGeometric(TPenCap::Square, TPenJoin::Miter);
    c.Pen.SetMode(TPenMode::pmXor);
    c.Brush.SetStyle(TBrushStyle::bsClear);
    c.Polygon({{0, 0}, {10, 0}, {0, 10}});
  });
  const auto pens = p.all(META_CREATEPENINDIRECT);
  ASSERT_EQ(pens.size(), 2u);
  // The words are style, width as an x, y pair, then the colour low word first. Blue is
  // 0x00FF0000, so its low word is 0 and its high word 0xFF.
  EXPECT_EQ(pens[0]->w, (std::vector<std::int16_t>{1, 1, 0, 0, 0xFF}));  // PS_DASH, width 1, blue
  // A geometric pen keeps its dash style at width 6, with cap and join added as flags in the style
  // word. A wide pen without SetGeometric is written as solid, as the next test shows.
  EXPECT_EQ(pens[1]->w, (std::vector<std::int16_t>{1 | PS_ENDCAP_SQUARE | PS_JOIN_MITER, 6, 0, 0, 0xFF}));
  const auto brushes = p.all(META_CREATEBRUSHINDIRECT);
  ASSERT_EQ(brushes.size(), 2u);
  EXPECT_EQ(brushes[0]->w, (std::vector<std::int16_t>{BS_HATCHED, 0xFF, 0, 4}));  // HS_CROSS
  EXPECT_EQ(brushes[1]->w[0], BS_NULL);
  std::vector<int> rops;
  for (const Record* r : p.all(META_SETROP2))
    rops.push_back(r->w[0]);
  // A mode is written when it changes: copy for the rectangle, XOR for the polygon.
  EXPECT_EQ(rops, (std::vector<int>{R2_COPYPEN, R2_XORPEN}));
  // The background mode decides whether the gaps of dashed lines and hatches are painted.
  // Transparent leaves them alone.
  EXPECT_EQ(p.all(META_SETBKMODE).at(0)->w[0], TRANSPARENT);
}

TEST(WmfRecords, PlainWidePenIsSolidAndPatternBrushIsADib)
{
  const Parsed p = record([](TCanvas& c) {
    c.Pen.SetStyle(TPenStyle::psDot);
    c.Pen.SetWidth(3);
    QImage pattern(8, 8, QImage::Format_RGB32);
    pattern.fill(qRgb(10, 20, 30));
    c.Brush.SetPattern(pattern);
    c.Ellipse(0, 0, 20, 20);
  });
  EXPECT_EQ(p.one(META_CREATEPENINDIRECT).w[0], 0);
  const Record& brush = p.one(META_DIBCREATEPATTERNBRUSH);
  EXPECT_EQ(brush.w[0], BS_DIBPATTERN);
  EXPECT_EQ(brush.w[1], 0);  // DIB_RGB_COLORS
  // The bitmap follows two parameter words: a 40-byte header with the width at byte 4 and the bits
  // per pixel at byte 14. At 24 bits there is no colour table, so the pixels start at byte 40.
  const QByteArray dib = brush.bytes(p.file, 2);
  EXPECT_EQ(u32(dib, 0), 40u);
  EXPECT_EQ(u32(dib, 4), 8u);
  EXPECT_EQ(u16(dib, 14), 24);
  EXPECT_EQ(dib.mid(40, 3), QByteArray::fromHex("1e140a"));  // blue, green, red
}

TEST(WmfRecords, FontAndCyrillicText)
{
  const Parsed p = record([](TCanvas& c) {
    c.Font.SetName("Arial Cyr");
    TLogFont lf = c.Font.GetDescription();
    lf.Height = -24;
    // Angles are in tenths of a degree, so 450 is 45 degrees.
    lf.Escapement = 450;
    lf.Orientation = 450;
    lf.Weight = FW_BOLD;
    lf.Italic = 1;
    lf.Underline = 1;
    lf.StrikeOut = 1;
    c.Font.SetDescription(lf);
    c.Font.SetColor(clNavy);
    c.Brush.SetStyle(TBrushStyle::bsClear);
    c.TextOut(15, 25, "Улица Ленина");
  });
  const Record& font = p.one(META_CREATEFONTINDIRECT);
  EXPECT_EQ(std::vector<std::int16_t>(font.w.begin(), font.w.begin() + 5),
            (std::vector<std::int16_t>{-24, 0, 450, 450, 700}));
  // After five words of sizes and weight come eight single-byte fields and then the face name, so
  // the name begins at byte 8 of this slice.
  const QByteArray flags = font.bytes(p.file, 5);
  EXPECT_EQ(flags.left(4), QByteArray::fromHex("010101cc"));  // italic underline strike RUSSIAN_CHARSET
  EXPECT_EQ(flags.mid(8, 10), QByteArray("Arial Cyr\0", 10));
  // 3 header words, 9 for the fixed fields (5 words and 8 bytes) and 16 for a face name of 32
  // bytes. The name field has its full length however short the name is.
  EXPECT_EQ(font.words, 3u + 9u + 16u);

  const Record& text = p.one(META_TEXTOUT);
  const AnsiString expected = UnicodeToAnsi(u"Улица Ленина"_s);
  ASSERT_EQ(text.w[0], std::int16_t(expected.size()));
  EXPECT_EQ(text.bytes(p.file, 1).left(text.w[0]), QByteArray::fromHex("d3ebe8f6e020cbe5ede8ede0"));
  // The text takes whole words, so an odd length is rounded up. Here 12 bytes fill words 1 to 6,
  // and y and x follow in words 7 and 8.
  const std::size_t after = 1 + (expected.size() + 1) / 2;
  EXPECT_EQ(text.w[after], 25);
  EXPECT_EQ(text.w[after + 1], 15);
  EXPECT_EQ(p.one(META_SETTEXTCOLOR).bytes(p.file, 0), QByteArray::fromHex("00008000"));
}

TEST(WmfRecords, TextOnASolidBrushFillsItsBackground)
{
  const Parsed p = record([](TCanvas& c) {
    c.Brush.SetColor(clYellow);
    c.TextOut(0, -20, "x");  // above the frame, still recorded
  });
  EXPECT_EQ(p.one(META_SETBKMODE).w[0], OPAQUE);
  EXPECT_EQ(p.one(META_SETBKCOLOR).bytes(p.file, 0), QByteArray::fromHex("ffff0000"));
  const Record& text = p.one(META_TEXTOUT);
  // The single byte of text is padded to one word, so y is word 2. It must stay negative, since
  // text that starts above the frame can still reach into it.
  EXPECT_EQ(text.w[2], -20);
}

TEST(WmfRecords, BitmapIsABottomUpDib)
{
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  image.setPixel(0, 0, qRgb(1, 2, 3));  // top left
  const Parsed p = record([&](TCanvas& c) { c.StretchDraw(TRect{10, 20, 16, 24}, image); });
  const Record& blt = p.one(META_DIBSTRETCHBLT);
  // The raster operation is split into two words, low first. The casts to uint16 keep a negative
  // low word from spreading into the high half.
  EXPECT_EQ(std::uint32_t(std::uint16_t(blt.w[0]) | std::uint16_t(blt.w[1]) << 16), cmSrcCopy);
  // Source height, width, y, x and then destination height, width, y, x. The target from (10, 20)
  // to (16, 24) is 6 wide and 4 high.
  EXPECT_EQ(std::vector<std::int16_t>(blt.w.begin() + 2, blt.w.begin() + 10),
            (std::vector<std::int16_t>{2, 3, 0, 0, 4, 6, 20, 10}));
  const QByteArray dib = blt.bytes(p.file, 10);
  EXPECT_EQ(u32(dib, 8), 2u);     // positive height: bottom-up
  EXPECT_EQ(dib.size(), 40 + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(dib.mid(40 + 12, 3), QByteArray::fromHex("030201"));  // the top row comes last
}

TEST(WmfRecords, TransparentBitmapIsCutIntoOpaqueRectangles)
{
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 4; ++y)
    image.setPixel(1, y, qRgb(200, 0, 0));  // a vertical bar
  image.setPixel(3, 3, qRgb(0, 200, 0));
  // The 4 x 4 image is drawn 8 x 8, so each pixel covers 2 x 2. The bar at x = 1 lands at 10 + 2 =
  // 12, 2 wide and 8 high; the green pixel at (3, 3) lands at (16, 16). Each piece is a bitmap of
  // its own, so its source origin is (0, 0).
  std::vector<std::vector<std::int16_t>> expected = {{4, 1, 0, 0, 8, 2, 10, 12}, {1, 1, 0, 0, 2, 2, 16, 16}};
  const Parsed p = record([&](TCanvas& c) {
    TRect dest{10, 10, 18, 18};
    c.engine().drawImage(dest, image, {0, 0, 4, 4}, cmSrcCopy, true);
  });
  const auto blts = p.all(META_DIBSTRETCHBLT);
  ASSERT_EQ(blts.size(), 2u);
  std::vector<std::vector<std::int16_t>> got;
  for (const Record* r : blts)
    got.emplace_back(r->w.begin() + 2, r->w.begin() + 10);
  // Both lists are sorted because the order in which the pieces are written does not matter.
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

TEST(WmfRecords, CoordinatesStayWithin16Bits)
{
  const Parsed p = record([](TCanvas& c) {
    c.Polygon({{0, 0}, {100000, 0}, {0, 100}});  // a sliver reaching far out
    c.Polyline({{200000, 5}, {300000, 5}});      // entirely outside: nothing
    c.Polyline({{-70000, 10}, {70000, 10}});     // across: cut at both ends
    c.Rectangle(-50000, -50000, 50, 60);
    c.Ellipse(-90000, 0, 90000, 100);            // becomes a clipped polygon
    c.TextOut(40000, 0, "far");                  // left out
    c.SetWindowOrg(1 << 30, 0);
    c.LineTo(10, 10);                            // far left of the frame: nothing
  });
  for (const Record& r : p.records) {
    if (r.function == META_POLYGON || r.function == META_POLYLINE || r.function == META_RECTANGLE) {
      // Polygons and polylines start with a point count, which is not a coordinate and is skipped.
      // A rectangle has none.
      for (std::size_t i = r.function == META_RECTANGLE ? 0 : 1; i < r.w.size(); ++i)
        EXPECT_LE(std::abs(int(r.w[i])), kWmfCoordLimit);
    }
  }
  const auto polygons = p.all(META_POLYGON);
  ASSERT_EQ(polygons.size(), 3u);  // the sliver, the rectangle and the ellipse, each cut
  // The part inside the box is the original figure: (0, 0) -> (32000, 0) -> along the slant.
  EXPECT_EQ(polygons[0]->w, (std::vector<std::int16_t>{4, 0, 0, 32000, 0, 32000, 68, 0, 100}));
  // The right and bottom edges of a rectangle are exclusive, so (50, 60) ends at 49 and 59 once it
  // is turned into a polygon. The near corner is cut from -50000 to -32000.
  EXPECT_EQ(polygons[1]->w, (std::vector<std::int16_t>{4, -32000, -32000, 49, -32000, 49, 59, -32000, 59}));
  std::vector<std::vector<std::int16_t>> lines;
  for (const Record* r : p.all(META_POLYLINE))
    lines.push_back(r->w);
  auto has = [&lines](std::vector<std::int16_t> w) { return std::find(lines.begin(), lines.end(), w) != lines.end(); };
  // The sliver's outline keeps its own edges and leaves out the cut at x = 32000.
  EXPECT_TRUE(has({2, 0, 0, 32000, 0}));
  // The slant falls from y = 0 at x = 100000 to y = 100 at x = 0, so at x = 32000 it is at 100 *
  // (1 - 0.32) = 68. The outline breaks there, which gives two polylines for one closed figure.
  EXPECT_TRUE(has({3, 32000, 68, 0, 100, 0, 0}));
  EXPECT_TRUE(has({2, -32000, 10, 32000, 10}));
  EXPECT_TRUE(p.all(META_RECTANGLE).empty());
  EXPECT_TRUE(p.all(META_TEXTOUT).empty());
  EXPECT_TRUE(p.all(META_LINETO).empty());
  EXPECT_TRUE(p.all(META_ELLIPSE).empty());
  // The x values stand at odd indexes behind the count. Two neighbouring points both at x = 32000
  // would be a pen line along the cut. For the last point the index falls back to i, so the read
  // stays inside the record.
  for (const Record* r : p.all(META_POLYLINE))
    for (std::size_t i = 1; i < r->w.size(); i += 2)
      EXPECT_FALSE(r->w[i] == 32000 && r->w[i + 2 < r->w.size() ? i + 2 : i] == 32000 && i + 2 < r->w.size())
          << "an outline along the cut";
}

TEST(WmfRecords, BezierAndPathsAreFlattened)
{
  const Parsed p = record([](TCanvas& c) {
    c.PolyBezier({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    c.BeginPath();
    c.MoveTo(10, 10);
    c.LineTo(50, 10);
    c.LineTo(50, 50);
    c.LineTo(10, 10);
    c.EndPath();
    c.FillPath();
  });
  const Record& curve = p.one(META_POLYLINE);
  const int n = curve.w[0];
  // The exact number of points is left open. The test asks for enough of them to follow the curve
  // and for both ends to be exact.
  EXPECT_GT(n, 8);
  EXPECT_EQ(curve.w[1], 0);
  EXPECT_EQ(curve.w[2], 0);
  EXPECT_EQ(curve.w[std::size_t(2 * n - 1)], 100);
  EXPECT_EQ(curve.w[std::size_t(2 * n)], 0);
  // The filled path: one polygon drawn with the null pen.
  const Record& fill = p.one(META_POLYGON);
  // The path returns to its start, so that point is recorded again and the count is 4 for a
  // triangle.
  EXPECT_EQ(fill.w, (std::vector<std::int16_t>{4, 10, 10, 50, 10, 50, 50, 10, 10}));
  EXPECT_EQ(p.all(META_CREATEPENINDIRECT).back()->w[0], PS_NULL);
}

TEST(WmfRecords, ClipSavesAndRestoresTheDc)
{
  const Parsed p = record([](TCanvas& c) {
    c.Polygon({{0, 0}, {10, 0}, {0, 10}});
    c.SetClipRect({0, 0, 800, 600});
    c.Pen.SetColor(clRed);  // the old pen is held by the saved DC
    c.Brush.SetColor(clRed);
    c.Polygon({{0, 0}, {10, 0}, {0, 10}});
    c.SetClipRect({5, 6, 7, 8});
    c.Polygon({{0, 0}, {10, 0}, {0, 10}});
    c.ClearClipRect();
    c.LineTo(3, 3);
  });  // parse checks that no object a saved DC holds is deleted
  // INTERSECTCLIPRECT can only make the clip smaller, so a clip is taken back by restoring the DC
  // saved before it. Two clips give two saves, and both must be restored by the end, or the last
  // line would be drawn under a clip.
  EXPECT_EQ(p.all(META_SAVEDC).size(), 2u);
  EXPECT_EQ(p.all(META_RESTOREDC).size(), 2u);
  const auto clips = p.all(META_INTERSECTCLIPRECT);
  ASSERT_EQ(clips.size(), 2u);
  // Bottom, right, top, left.
  EXPECT_EQ(clips[1]->w, (std::vector<std::int16_t>{8, 7, 6, 5}));
}

TEST(WmfFile, SavingThroughTheSafeSave)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMetafile m;
  m.SetWidth(100);
  m.SetHeight(50);
  {
    TMetafileCanvas c(m, 96, u"a"_s, u"b"_s);
    c.Rectangle(0, 0, 10, 10);
  }
  const QString path = dir.filePath(u"map.wmf"_s);
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // A file already at the path must be replaced as a whole, with nothing of its old content left.
  old.write("old content");
  old.close();
  m.SaveToFile(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), m.toByteArray());

  TMemoryStream stream;
  m.SaveToStream(stream);
  EXPECT_EQ(stream.toByteArray(), m.toByteArray());

  // One path lies in a folder that does not exist, the other treats the file saved above as a
  // folder. Both must raise the error and create nothing.
  for (const QString& bad : {dir.filePath(u"missing/map.wmf"_s), path + u"/under-a-file.wmf"_s}) {
    EXPECT_THROW(m.SaveToFile(bad), EFCreateError) << bad.toStdString();
    EXPECT_FALSE(QFileInfo::exists(bad));
  }
  // Hidden files are listed too, so a temporary file left behind by a good or a failed save would
  // show up here.
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(left, QStringList{u"map.wmf"_s});
}

// ---- conversion with libwmf ---------------------------------------------------------------
TEST(WmfConversion, Wmf2SvgShowsThePolygonAndTheLine)
{
  const QString wmf2svg = QStandardPaths::findExecutable(u"wmf2svg"_s);
  if (wmf2svg.isEmpty())
    GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TMetafile m;
  m.SetMMWidth(40000);
  m.SetMMHeight(30000);
  m.SetWidth(800);
  m.SetHeight(600);
  {
    TMetafileCanvas c(m, 96, u"Korvane"_s, u"Fragment name:"_s);
    c.SetClipRect({0, 0, 800, 600});
    c.Brush.SetColor(clWhite);
    c.Pen.SetStyle(TPenStyle::psClear);
    // With a null pen GDI fills one pixel less on the right and at the bottom, so 801 x 601 covers
    // the whole 800 x 600 frame. The probes for white rely on this background, as the picture
    // starts out grey.
    c.Rectangle(0, 0, 801, 601);
    c.Pen.SetStyle(TPenStyle::psSolid);
    c.Brush.SetColor(clRed);
    c.Polygon({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    c.Pen.SetColor(clBlue);
    c.Pen.SetWidth(8);
    c.MoveTo(400, 500);
    c.LineTo(700, 500);
    // The brush is still red here. The triangle spans the whole frame just below y = 550, which
    // the probes at (400, 580) and (400, 530) check.
    c.Polygon({{-100000, 550}, {100000, 550}, {0, 100000}});  // far out, cut to 16 bits
    // Records whose pixels are not probed; wmf2svg must still take them.
    c.Font.SetName("Arial Cyr");
    c.Font.SetHeight(-20);
    c.Brush.SetStyle(TBrushStyle::bsClear);
    c.TextOut(450, 150, "Улица");
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    icon.fill(qRgb(0, 128, 0));
    c.StretchDraw(TRect{600, 100, 632, 132}, icon);
    c.Brush.SetStyle(TBrushStyle::bsDiagCross);
    c.Pen.SetWidth(1);
    c.Pen.SetStyle(TPenStyle::psDot);
    c.Ellipse(600, 200, 700, 260);
  }
  const QString wmf = dir.filePath(u"map.wmf"_s);
  const QString svg = dir.filePath(u"map.svg"_s);
  m.SaveToFile(wmf);
  // Setting this variable to a path keeps a copy of the metafile, since the temporary folder is
  // deleted with the test.
  if (qEnvironmentVariableIsSet("KORVANE_KEEP_WMF"))
    m.SaveToFile(qEnvironmentVariable("KORVANE_KEEP_WMF"));
  QProcess run;
  run.start(wmf2svg, {u"-o"_s, svg, wmf});
  ASSERT_TRUE(run.waitForFinished(30000));
  ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QFile svgFile(svg);
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  EXPECT_TRUE(svgText.contains("<text"));
  EXPECT_TRUE(svgText.contains("<image"));
  // The picture goes to a PNG file beside the SVG (placed by libwmf with its own transform).
  const qsizetype href = svgText.indexOf("xlink:href=\"");
  ASSERT_GE(href, 0);
  // 12 is the length of the searched text with its opening quote, so the name starts right behind
  // it.
  const qsizetype hrefEnd = svgText.indexOf('"', href + 12);
  const QImage extracted(QString::fromUtf8(svgText.mid(href + 12, hrefEnd - href - 12)));
  // The extracted picture has the 16 x 16 pixels of the source and not the 32 x 32 of the target:
  // the scaling is left to the SVG.
  EXPECT_EQ(extracted.size(), QSize(16, 16));
  EXPECT_EQ(extracted.pixelColor(8, 8).rgb() & 0xFFFFFF, 0x008000u);
  // wmf2svg copies the text's 1251 bytes as they are, which is not valid XML text for Qt.
  const AnsiString street = UnicodeToAnsi(u"Улица"_s);
  EXPECT_TRUE(svgText.contains(QByteArray(street.data(), qsizetype(street.size()))));
  QByteArray ascii = svgText;
  // Each high byte is replaced by one ASCII character so that Qt can parse the file. The text
  // looks different after this, so no probe is placed on it.
  for (char& ch : ascii)
    if (Byte(ch) >= 0x80)
      ch = '?';
  QSvgRenderer renderer(ascii);
  ASSERT_TRUE(renderer.isValid());
  // The picture is 800 x 600 pixels of the frame, drawn at that size.
  QImage picture(800, 600, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  {
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(0, 0, 800, 600));
  }
  // Allows a difference below 60 in each channel, for smoothing and rounding by the renderer. The
  // picture is captured by reference, so the same helper probes the ImageMagick result once that
  // is assigned to picture further down.
  auto near = [&](int x, int y, QColor want) {
    const QColor got = picture.pixelColor(x, y);
    return std::abs(got.red() - want.red()) < 60 && std::abs(got.green() - want.green()) < 60 &&
           std::abs(got.blue() - want.blue()) < 60;
  };
  EXPECT_TRUE(near(200, 200, Qt::red)) << "polygon inside";
  EXPECT_TRUE(near(110, 110, Qt::red));
  EXPECT_TRUE(near(290, 290, Qt::red));
  EXPECT_TRUE(near(50, 200, Qt::white)) << "left of the polygon";
  EXPECT_TRUE(near(350, 200, Qt::white)) << "right of the polygon";
  // The pen is 8 wide, so the line covers about 496 to 504 around y = 500. The next probe, at 470,
  // is well clear of it.
  EXPECT_TRUE(near(550, 500, Qt::blue)) << "the line";
  EXPECT_TRUE(near(550, 470, Qt::white)) << "above the line";
  EXPECT_TRUE(near(400, 580, Qt::red)) << "the far polygon, cut";
  EXPECT_TRUE(near(400, 530, Qt::white)) << "above the far polygon";

  // ImageMagick reads the metafile through libwmf as well, when it is there.
  QString convert;
  for (const QString& name : {u"magick"_s, u"convert-im6.q16"_s, u"convert"_s}) {
    const QString found = QStandardPaths::findExecutable(name);
    const QString real = QFileInfo(found).canonicalFilePath();
    // Other programs are also called convert, so the name alone is not enough. Links are followed
    // to the real file, and its path must point to ImageMagick.
    if (!found.isEmpty() && (real.contains(u"magick"_s, Qt::CaseInsensitive) || real.contains(u"-im"_s))) {
      convert = found;
      break;
    }
  }
  // Without ImageMagick the test ends here as passed, since the wmf2svg checks above are already
  // done.
  if (convert.isEmpty())
    return;
  const QString png = dir.filePath(u"map.png"_s);
  QProcess magick;
  magick.start(convert, {wmf, png});
  ASSERT_TRUE(magick.waitForFinished(60000));
  if (magick.exitCode() != 0) {
    const QString err = QString::fromLocal8Bit(magick.readAllStandardError());
    if (err.contains(u"no decode delegate"_s) || err.contains(u"NoDecodeDelegate"_s))
      return;  // ImageMagick built without the WMF coder
    FAIL() << err.toStdString();
  }
  QImage converted(png);
  ASSERT_FALSE(converted.isNull());
  // The converter may choose another size, so the result is brought to 800 x 600 for the probes to
  // use the same coordinates.
  const QImage scaled = converted.scaled(800, 600).convertToFormat(QImage::Format_RGB32);
  picture = scaled;
  EXPECT_TRUE(near(200, 200, Qt::red));
  EXPECT_TRUE(near(550, 500, Qt::blue));
  EXPECT_TRUE(near(50, 200, Qt::white));
}

}  // namespace
}  // namespace korvane
