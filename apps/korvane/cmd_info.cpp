// cmd_info: `korvane info [--json] FILE`, a summary of a map file or the whole map as JSON.
//
// The JSON is written object by object into a small buffer that goes to the output whenever
// it fills, so a map of a million objects never exists as one document in memory.
#include "cli_common.h"
#include "commands.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/streets.h"
#include "platform/ansistring.h"

namespace korvane {
namespace {

constexpr char kUsage[] = "usage: korvane info [--json] FILE";

// The index is the object's Tag, and printSummary prints it beside the name, so the order here
// must follow the tag values.
constexpr std::array<const char*, 9> kKindNames = {"polygon", "line",    "point marks",
                                                   "text label", "bitmap", "Bezier curve",
                                                   "ellipse", "note",    "group"};

//! The map's date as text: the day and time it stands for, with the stored number.
QString dateText(double data)
{
  // Days since 30 December 1899; beyond a few thousand years it is only a number.
  if (!std::isfinite(data) || std::fabs(data) > 3.0e6)
    return QString::number(data, 'g', 17);
  // The whole part is the day, the fraction the time of day: 1.25 gives 31 December 1899,
  // 06:00:00.
  const double days = std::floor(data);
  // Rounding can reach a full 86400 seconds. 1.999999 does, and addSecs then carries it over to 1
  // January 1900, 00:00:00, where building a time of day from the seconds would fail.
  const qint64 seconds = qint64(std::llround((data - days) * 86400.0));
  const QDateTime t = QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0))
                          .addSecs(seconds);
  return QStringLiteral("%1 (%2)").arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                       QString::number(data, 'g', 17));
}

QString text(const AnsiString& s) { return AnsiToUnicode(s); }

// Shortest text that reads back as the same Single. Sending the value straight to the stream would
// cut it to six significant digits by default.
QString singleText(Single v)
{
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, r.ptr - buf);
}

//! Objects by kind, group members included (index 9: kinds no reader knows).
void countKinds(const TQelMapList& list, std::array<long long, 10>& counts, long long& all)
{
  for (const TQELMapObjectMem& o : list) {
    // Tags 0 to 8 have a slot each and higher ones share slot 9, so an unknown kind cannot index
    // past the array.
    ++counts[o.Tag < 9 ? o.Tag : 9];
    ++all;
    // The group itself has been counted by now, and its members are added to the same totals: a
    // group of two lines adds 3 to all, one group and two lines. Groups inside groups are followed
    // the same way.
    if (o.Tag == okGroup && o.Members)
      countKinds(*o.Members, counts, all);
  }
}

void printSummary(const TKorvane& map, const QString& path, QTextStream& out)
{
  const TQelMapHeader& h = map.Header();
  // Count and StreetCount are the numbers stored in the header. The Streets and Objects lines are
  // taken from the loaded lists, so the two can be compared.
  out << "File: " << path << "\n"
      << "Sig: " << text(h.Sig) << "\n"
      << "Ver: " << h.Ver << "\n"
      << "Name: " << text(h.Name) << "\n"
      << "CreatedBy: " << text(h.CreatedBy) << "\n"
      << "SysCoord: " << h.SysCoord << "\n"
      << "EdIzm: " << int(h.EdIzm) << "\n"
      << "Mashtab: " << h.Mashtab << "\n"
      << "Data: " << dateText(h.Data) << "\n"
      << "Count: " << h.Count << "\n"
      << "LastCode: " << h.LastCode << "\n"
      << "Scale: " << h.Scale << "\n"
      << "XWind: " << singleText(h.XWind) << "\n"
      << "YWind: " << singleText(h.YWind) << "\n"
      << "StreetCount: " << h.StreetCount << "\n"
      << "LastCodeStreet: " << h.LastCodeStreet << "\n"
      << "Streets: " << map.Streets().count() << "\n";
  // countKinds only adds to what it is given, so both totals must start at zero.
  std::array<long long, 10> counts{};
  long long all = 0;
  countKinds(map.Objects(), counts, all);
  out << "Objects: " << map.Objects().Count() << " top-level, " << all
      << " with group members\n";
  for (std::size_t k = 0; k < kKindNames.size(); ++k)
    out << "  " << k << " " << kKindNames[k] << ": " << counts[k] << "\n";
  if (counts[9] > 0)
    out << "  other kinds: " << counts[9] << "\n";
}

// ---- JSON ----------------------------------------------------------------------------------

class JsonWriter {
 public:
  // raw() checks the size after appending, so the buffer can run past kChunk by the last piece.
  // The extra 4096 bytes let short pieces do so without a reallocation.
  explicit JsonWriter(QTextStream& out) : out_(out) { buf_.reserve(kChunk + 4096); }
  // The last, partly filled chunk reaches the stream only here, so the writer must be gone before
  // the caller flushes out.
  ~JsonWriter() { flush(); }
  // A copy would hold the same pending text, and both destructors would write it.
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Appends text that is already valid JSON. Nothing here adds commas or checks nesting; the
  // callers place every separator and bracket.
  JsonWriter& raw(std::string_view s)
  {
    buf_ += s;
    if (buf_.size() >= kChunk)
      flush();
    return *this;
  }
  // The name is not escaped, so it must be free of quotes, backslashes and control characters, as
  // the literals passed below are.
  JsonWriter& key(std::string_view k)
  {
    buf_ += '"';
    buf_ += k;
    return raw("\": ");
  }
  JsonWriter& integer(long long v) { return raw(std::to_string(v)); }
  JsonWriter& boolean(bool v) { return raw(v ? "true" : "false"); }
  //! The shortest decimal that reads back to the same value; JSON has no NaN or infinity,
  //! so those are null.
  template <class F>
  JsonWriter& number(F v)
  {
    if (!std::isfinite(v))
      return raw("null");
    char b[40];
    // v keeps its own type. A Single of 0.1 comes out as 0.1; widened to double first it would
    // become 0.10000000149011612.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return raw(std::string_view(b, std::size_t(r.ptr - b)));
  }
  //! A Windows-1251 text as a JSON string of UTF-8.
  JsonWriter& string(const AnsiString& s)
  {
    const std::string utf8 = AnsiToUtf8(s);
    buf_ += '"';
    for (const char c : utf8) {
      // Plain char may be signed: the UTF-8 byte 0xD0 would then be -48, pass the test for control
      // characters below and be escaped. As unsigned it is 208 and is copied unchanged.
      const auto u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': buf_ += "\\\""; break;
        case '\\': buf_ += "\\\\"; break;
        case '\n': buf_ += "\\n"; break;
        case '\r': buf_ += "\\r"; break;
        case '\t': buf_ += "\\t"; break;
        default:
          // Other control characters become four-digit escapes, the two hex digits taken from the
          // high and low half of the byte: 0x1F ends in 001f.
          if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            buf_ += "\\u00";
            buf_ += kHex[u >> 4];
            buf_ += kHex[u & 15];
          } else {
            buf_ += c;
          }
      }
    }
    // The size is checked only now, once the whole text is in the buffer. flush() decodes each
    // chunk on its own, so a flush inside the loop could cut a multi-byte character in two.
    return raw("\"");
  }
  //! Bytes as a string of lower-case hex digit pairs.
  JsonWriter& hex(const Byte* data, std::size_t size)
  {
    static constexpr char kHex[] = "0123456789abcdef";
    buf_ += '"';
    for (std::size_t i = 0; i < size; ++i) {
      buf_ += kHex[data[i] >> 4];
      buf_ += kHex[data[i] & 15];
      // Flushing in mid-string is fine here because hex digits are single bytes. It keeps a large
      // bitmap, which doubles in size as hex, from piling up in the buffer.
      if (buf_.size() >= kChunk)
        flush();
    }
    return raw("\"");
  }

  void flush()
  {
    if (buf_.empty())
      return;
    out_ << QString::fromUtf8(buf_.data(), qsizetype(buf_.size()));
    buf_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  QTextStream& out_;
  std::string buf_;
};

void writeHeader(JsonWriter& j, const TQelMapHeader& h)
{
  j.raw("{");
  j.key("Sig").string(h.Sig).raw(", ");
  j.key("Ver").integer(h.Ver).raw(", ");
  j.key("Name").string(h.Name).raw(", ");
  j.key("CreatedBy").string(h.CreatedBy).raw(", ");
  j.key("SysCoord").integer(h.SysCoord).raw(", ");
  j.key("EdIzm").integer(h.EdIzm).raw(", ");
  j.key("Mashtab").integer(h.Mashtab).raw(", ");
  // Data is written as the stored number of days, not as the date text the summary shows.
  j.key("Data").number(h.Data).raw(", ");
  j.key("Count").integer(h.Count).raw(", ");
  j.key("LastCode").integer(h.LastCode).raw(", ");
  j.key("Scale").integer(h.Scale).raw(", ");
  j.key("XWind").number(h.XWind).raw(", ");
  j.key("YWind").number(h.YWind).raw(", ");
  j.key("StreetCount").integer(h.StreetCount).raw(", ");
  j.key("LastCodeStreet").integer(h.LastCodeStreet).raw("}");
}

// Writes the fields shared by all kinds, then one tail chosen by Tag: Members, Vertices, Text,
// Note or Bytes. A reader of the JSON can tell the kinds apart by Tag or by that last key.
void writeObject(JsonWriter& j, const TQELMapObjectMem& o)
{
  j.raw("{");
  j.key("Kode").integer(o.Kode).raw(", ");
  j.key("Reserved").hex(o.Reserved.data(), o.Reserved.size()).raw(", ");
  j.key("CentreX").number(o.CentreX).raw(", ");
  j.key("CentreY").number(o.CentreY).raw(", ");
  j.key("Ploskost").integer(o.Ploskost).raw(", ");
  j.key("Typ").integer(o.Typ).raw(", ");
  j.key("Lock").boolean(o.Lock).raw(", ");
  j.key("Tag").integer(o.Tag).raw(", ");
  j.key("Count").integer(o.Count).raw(", ");
  j.key("Pen").raw("{");
  j.key("Color").integer(o.Pen.Color).raw(", ");
  j.key("Style").integer(o.Pen.Style).raw(", ");
  j.key("Width").integer(o.Pen.Width).raw(", ");
  j.key("Flags").integer(o.Pen.Flags).raw("}, ");
  j.key("Brush").raw("{");
  j.key("Color").integer(o.Brush.Color).raw(", ");
  j.key("Style").integer(o.Brush.Style).raw("}, ");
  j.key("Box").raw("[");
  // Four corners as x, y pairs in one flat array; the loop bound must match its length.
  const Single box[] = {o.X, o.Y, o.X1, o.Y1, o.X2, o.Y2, o.X3, o.Y3};
  for (int i = 0; i < 8; ++i) {
    if (i > 0)
      j.raw(", ");
    j.number(box[i]);
  }
  j.raw("], ");
  j.key("Adres");
  // An object without an address still gets the key, with null as its value. Extra below works the
  // same way.
  if (o.AdresData) {
    const TQELMapAdres& a = *o.AdresData;
    j.raw("{");
    j.key("Ulica").integer(a.Ulica).raw(", ");
    j.key("Dom").string(a.Dom).raw(", ");
    j.key("Ulica1").integer(a.Ulica1).raw(", ");
    j.key("Dom1").string(a.Dom1).raw("}");
  } else {
    j.raw("null");
  }
  j.raw(", ");
  j.key("Extra");
  if (o.ExtraData)
    j.hex(o.ExtraData->data(), o.ExtraData->size());
  else
    j.raw("null");

  if (o.Tag == okGroup) {
    j.raw(", ").key("Members").raw("[");
    // A group without a member list is written with an empty array, so Members is present for each
    // group.
    if (o.Members) {
      bool first = true;
      for (const TQELMapObjectMem& m : *o.Members) {
        if (!first)
          j.raw(", ");
        first = false;
        // A member is written in full, like a top-level object, so nested groups become nested
        // arrays.
        writeObject(j, m);
      }
    }
    j.raw("]");
  } else if (IsVertexKind(o.Tag)) {
    j.raw(", ").key("Vertices").raw("[");
    const Integer n = o.vertexCount();
    for (Integer i = 0; i < n; ++i) {
      const TQELMapPixel p = o.vertex(i);
      // Each vertex is its own pair: (1, 2) and (3.5, 4) give [1, 2], [3.5, 4].
      j.raw(i > 0 ? ", [" : "[").number(p.X).raw(", ").number(p.Y).raw("]");
    }
    j.raw("]");
  } else if (o.Tag == okText) {
    TQELMapText t;
    DetailGetText(o, t);
    j.raw(", ").key("Text").raw("{");
    j.key("X").number(t.X).raw(", ");
    j.key("Y").number(t.Y).raw(", ");
    j.key("Angle").integer(t.Angle).raw(", ");
    j.key("Font").integer(t.Font).raw(", ");
    j.key("Size").integer(t.Size).raw(", ");
    j.key("Text").string(t.Text).raw("}");
  } else if (o.Tag == okZametka) {
    TQELMapZametka z;
    DetailGetZametka(o, z);
    j.raw(", ").key("Note").raw("{");
    j.key("X").number(z.X).raw(", ");
    j.key("Y").number(z.Y).raw(", ");
    j.key("NameLib").string(z.NameLib).raw(", ");
    j.key("NamePic").string(z.NamePic).raw(", ");
    j.key("Text").string(z.Text).raw("}");
  } else {
    // Bitmaps, and kinds no reader knows, as the bytes they hold.
    j.raw(", ").key("Bytes");
    // Without data the value is an empty string, not null, so Bytes is a string in either case.
    if (o.Detail)
      j.hex(o.Detail->data(), o.Detail->size());
    else
      j.raw("\"\"");
  }
  j.raw("}");
}

void printJson(const TKorvane& map, QTextStream& out)
{
  JsonWriter j(out);
  j.raw("{").key("header");
  writeHeader(j, map.Header());
  j.raw(",\n").key("streets").raw("[");
  const StreetDirectory& streets = map.Streets();
  for (Integer i = 0; i < streets.count(); ++i) {
    // The separator goes before each item, which leaves no trailing comma, and an empty list
    // closes directly as [].
    j.raw(i > 0 ? ",\n  {" : "\n  {");
    j.key("code").integer(streets.code(i)).raw(", ");
    j.key("name").string(streets.name(i)).raw("}");
  }
  j.raw("],\n").key("objects").raw("[");
  bool first = true;
  for (const TQELMapObjectMem& o : map.Objects()) {
    j.raw(first ? "\n  " : ",\n  ");
    first = false;
    writeObject(j, o);
  }
  j.raw("]}\n");
}

}  // namespace

int RunInfoCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  bool json = false;
  QString path;
  for (const QString& a : args) {
    if (a == QLatin1String("--json")) {
      json = true;
    } else if (path.isEmpty() && !a.startsWith(QLatin1String("--"))) {
      path = a;
    } else {
      err << kUsage << "\n";
      return 2;
    }
  }
  // Also reached when the only file argument is an empty string, since that leaves path empty.
  if (path.isEmpty()) {
    err << kUsage << "\n";
    return 2;
  }
  TKorvane map;
  // The map is read completely before anything is printed, so a failed read leaves out empty.
  if (!ReadMapFileInto(map, path, err))
    return 1;
  if (json)
    printJson(map, out);
  else
    printSummary(map, path, out);
  // printJson has returned by now and its writer has handed over the last chunk, so this flush
  // covers the whole document.
  out.flush();
  return 0;
}

}  // namespace korvane
