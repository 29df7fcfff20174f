// textformat: reading and writing the text interchange format.
#include "model/textformat.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// ---- the format's fixed texts ---------------------------------------------------------------

constexpr std::string_view kHeaderBegin = "[HEADER+]";
constexpr std::string_view kHeaderEnd = "[HEADER-]";
constexpr std::string_view kStreetBegin = "[STREET+]";
constexpr std::string_view kStreetEnd = "[STREET-]";
constexpr std::string_view kObjectBegin = "[START_OBJECT]";
constexpr std::string_view kObjectEnd = "[END_OBJECT]";
constexpr std::string_view kCoordBegin = "[COORD+]";
constexpr std::string_view kCoordEnd = "[COORD-]";
constexpr std::string_view kTrue = "TRUE";
constexpr std::string_view kFalse = "FALSE";
//! The key our writer adds to a group's section: the number of member sections after it.
constexpr std::string_view kMembersKey = "MEMBERS";
constexpr std::string_view kDefaultNameLib = "DEFAULT";
constexpr std::string_view kDefaultNamePic = "0";
//! Stands for a line break inside a note's text.
constexpr char kNoteBreak = '\x01';

//! Day 0 of the date-time convention of the header's Data.
const QDate kDateZero(1899, 12, 30);

//! A line in an error message: at most this many characters of it.
constexpr std::size_t kQuotedTextLength = 80;

//! Text from the file for a message: UTF-8, cut to kQuotedTextLength characters, quoted.
[[nodiscard]] std::string quoteText(const AnsiString& text, char mark = '"')
{
  std::string q = AnsiToUtf8(text.substr(0, kQuotedTextLength));
  if (text.size() > kQuotedTextLength)
    q += "...";
  return mark + q + mark;
}

[[nodiscard]] bool isCommentLine(std::string_view line)
{
  const auto first = std::find_if(line.begin(), line.end(), [](char c) { return Byte(c) > ' '; });
  return first != line.end() && *first == ';';
}

//! Trims as Trim does (every byte up to ' '), but keeps the note's break character.
[[nodiscard]] AnsiString trimKeepingBreaks(const AnsiString& s)
{
  auto blank = [](char c) { return Byte(c) <= ' ' && c != kNoteBreak; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b]))
    ++b;
  while (e > b && blank(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

//! `s` without the bytes up to ' ' at both ends, as Trim cuts them.
[[nodiscard]] std::string_view trimView(std::string_view s)
{
  std::size_t b = 0, e = s.size();
  while (b < e && Byte(s[b]) <= ' ')
    ++b;
  while (e > b && Byte(s[e - 1]) <= ' ')
    --e;
  return s.substr(b, e - b);
}

//! A key line: the key before the first "=", upper-cased in ASCII, and the rest. Both views
//! stay valid while the line and this object do.
class KeyLine {
 public:
  //! False when the line holds no "=".
  bool split(std::string_view line)
  {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return false;
    rawValue_ = line.substr(eq + 1);
    // Every key the reader knows is short; a longer one matches none of them, which an
    // empty key does as well.
    keyLength_ = 0;
    if (eq <= sizeof key_) {
      for (std::size_t i = 0; i < eq; ++i) {
        const char c = line[i];
        key_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
      }
      keyLength_ = eq;
    }
    return true;
  }
  [[nodiscard]] std::string_view key() const { return {key_, keyLength_}; }
  [[nodiscard]] std::string_view rawValue() const { return rawValue_; }  //!< not trimmed
  [[nodiscard]] std::string_view value() const { return trimView(rawValue_); }

 private:
  char key_[32];
  std::size_t keyLength_ = 0;
  std::string_view rawValue_;
};

// ---- dates ----------------------------------------------------------------------------------

//! A format with a two-digit year only ("yy" but not "yyyy").
[[nodiscard]] bool hasShortYear(const QString& format)
{
  return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

//! The locale's short date format made safe to exchange: four-digit year, month number.
[[nodiscard]] QString exchangeDateFormat(QString format)
{
  if (hasShortYear(format))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  format.replace(QLatin1String("MMMM"), QLatin1String("MM"));
  format.replace(QLatin1String("MMM"), QLatin1String("MM"));
  // Day names would need the locale to read back, and other letters may not survive the
  // single-byte code page: fall back to the plain form.
  const bool ascii = std::all_of(format.begin(), format.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii || format.contains(QLatin1String("ddd")) || !format.contains(QLatin1Char('y')) ||
      !format.contains(QLatin1Char('M')) || !format.contains(QLatin1Char('d')))
    return QStringLiteral("dd.MM.yyyy");
  return format;
}

[[nodiscard]] AnsiString formatDate(double data, const QString& format)
{
  // Only the date part is written, as the locale's date conversion does. A value that is no
  // date at all (not finite, or millennia away) is written as day 0.
  QDate date = kDateZero;
  if (std::isfinite(data) && std::fabs(data) < 3.0e6)
    date = kDateZero.addDays(static_cast<qint64>(std::trunc(data)));
  return UnicodeToAnsi(date.toString(format));
}

//! A two-digit year is taken within 50 years of the current one (invalid when the day does
//! not exist in that year: 29 February).
[[nodiscard]] QDate windowYear(const QDate& parsed)
{
  const int now = QDate::currentDate().year();
  int year = now / 100 * 100 + parsed.year() % 100;
  if (year < now - 50)
    year += 100;
  else if (year >= now + 50)
    year -= 100;
  return QDate(year, parsed.month(), parsed.day());
}

//! Any date the writer gives under some locale: three numbers, one of them a year of three or
//! more digits, the rest only blanks and punctuation ("5 01 2024", "2024. 01. 05.",
//! "05-01-2024"). A year in front is followed by month and day; a year at the end follows
//! day and month, or month and day when the reader's locale writes that order in the text's
//! shape, or the other order when only that one gives a date. Invalid for any other text.
[[nodiscard]] QDate numericDate(const QString& s, const QString& localeFormat)
{
  int numbers[3] = {};
  qsizetype widths[3] = {};
  int found = 0;
  for (qsizetype i = 0; i < s.size();) {
    const QChar c = s[i];
    if (c.unicode() >= '0' && c.unicode() <= '9') {
      if (found == 3)
        return {};
      const qsizetype start = i;
      long long v = 0;
      while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        if (i - start < 9)
          v = v * 10 + (s[i].unicode() - '0');
        ++i;
      }
      if (i - start > 8)
        return {};
      numbers[found] = int(v);
      widths[found++] = i - start;
      continue;
    }
    // Letters (a month or day name) need the locale that wrote them: no guessing here.
    if (c.isLetterOrNumber() || c.unicode() >= 0x80)
      return {};
    ++i;
  }
  if (found != 3)
    return {};
  if (widths[0] >= 3) {
    const QDate ymd(numbers[0], numbers[1], numbers[2]);
    return ymd.isValid() ? ymd : QDate(numbers[0], numbers[2], numbers[1]);
  }
  if (widths[2] < 3)
    return {};
  // The reader's locale decides only for a text of its shape (the same punctuation between
  // the numbers); any other text most likely comes from a day-first locale.
  auto punctuation = [](const QString& text, bool skipLetters) {
    QString p;
    for (const QChar c : text)
      if (!(skipLetters ? c.isLetterOrNumber() : c.isDigit()) && c != QLatin1Char('\''))
        p += c;
    return p;
  };
  const qsizetype m = localeFormat.indexOf(QLatin1Char('M'));
  const qsizetype d = localeFormat.indexOf(QLatin1Char('d'));
  const bool monthFirst = m >= 0 && d >= 0 && m < d &&
                          punctuation(localeFormat, true) == punctuation(s, false);
  const QDate dmy(numbers[2], numbers[1], numbers[0]);
  const QDate mdy(numbers[2], numbers[0], numbers[1]);
  if (monthFirst)
    return mdy.isValid() ? mdy : dmy;
  return dmy.isValid() ? dmy : mdy;
}

[[nodiscard]] std::optional<double> parseDate(const AnsiString& text, const QString& localeFormat)
{
  const QString s = AnsiToUnicode(text);
  const QString formats[] = {
      localeFormat, exchangeDateFormat(localeFormat),
      QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-M-d"), QStringLiteral("d/M/yyyy"),
      QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy/M/d"), QStringLiteral("d.M.yy"),
      QStringLiteral("d/M/yy"), QStringLiteral("M/d/yy"),
  };
  for (const QString& f : formats) {
    QDate d = QDate::fromString(s, f);
    if (d.isValid() && hasShortYear(f))
      d = windowYear(d);
    if (d.isValid())
      return static_cast<double>(kDateZero.daysTo(d));
  }
  if (const QDate d = numericDate(s, localeFormat); d.isValid())
    return static_cast<double>(kDateZero.daysTo(d));
  return std::nullopt;
}

// ---- numbers --------------------------------------------------------------------------------

//! A Single as the shortest decimal that reads back to the same value, written to `out`
//! (room for kFloatCharsMax bytes); answers the length.
std::size_t formatSingle(char* out, Single v, char separator) { return SingleToChars(out, v, separator); }

// ---- line input -----------------------------------------------------------------------------

//! Lines of a stream, ended by LF or CR LF, read in blocks.
class LineReader {
 public:
  explicit LineReader(TStream& s) : s_(s), buffer_(kBlock) {}

  //! The next line without its line break; false at the end of the stream.
  bool next(AnsiString& line)
  {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == end_ && !fill())
        break;
      any = true;
      const char* begin = buffer_.data() + pos_;
      const void* lf = std::memchr(begin, '\n', end_ - pos_);
      const std::size_t n = lf ? std::size_t(static_cast<const char*>(lf) - begin) : end_ - pos_;
      if (line.size() + n > std::size_t(kMaxTextLineLength) + 1) {  // + 1: a CR before the LF
        line.append(begin, std::min(n, kQuotedTextLength));
        tooLong(line.substr(0, kQuotedTextLength));
      }
      line.append(begin, n);
      pos_ += n;
      if (lf) {
        ++pos_;
        break;
      }
    }
    if (!any)
      return false;
    ++number_;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > std::size_t(kMaxTextLineLength))
      tooLong(line.substr(0, kQuotedTextLength));
    return true;
  }

  //! 1-based number of the line last returned.
  [[nodiscard]] int64 number() const { return number_; }

  std::function<void(int64 line, const AnsiString& start)> onTooLong;

 private:
  static constexpr std::size_t kBlock = 1 << 16;

  bool fill()
  {
    pos_ = 0;
    end_ = std::size_t(std::max<Integer>(0, s_.Read(buffer_.data(), Integer(kBlock))));
    return end_ > 0;
  }
  [[noreturn]] void tooLong(const AnsiString& start)
  {
    onTooLong(number_ + 1, start);
    throw EConvertError("line too long");  // onTooLong raises; this keeps the contract
  }

  TStream& s_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  int64 number_ = 0;
};

// ---- the reader -----------------------------------------------------------------------------

class TextReader {
 public:
  TextReader(TStream& s, const TextImportOptions& options)
      : in_(s), options_(options), fileSize_(std::max<int64>(0, s.Size() - s.Position())),
        paddingLeft_(fileSize_)
  {
    in_.onTooLong = [this](int64 line, const AnsiString& start) {
      fail(line, "line is longer than " + std::to_string(kMaxTextLineLength) + " bytes: " + quoteText(start),
           start);
    };
  }

  MapFileContent run()
  {
    MapFileContent content;
    content.header.Scale = 100;
    AnsiString line;
    std::int64_t counter = 0;
    while (in_.next(line)) {
      if (!isCommentLine(line)) {
        if (line == kHeaderBegin)
          readHeader(content.header);
        else if (line == kStreetBegin)
          readStreets(content.streets);
        else if (line == kObjectBegin)
          readTopLevelObject(content.objects);
      }
      ++counter;
      if (counter % 100 == 0 && options_.progress) {
        const Integer total = content.header.Count;
        options_.progress(total < 1 ? 100 : int(std::min<std::int64_t>(100, counter * 100 / total)));
      }
    }
    return content;
  }

 private:
  void readTopLevelObject(TQelMapList& objects)
  {
    std::optional<TQELMapObjectMem> obj = readObject(0);
    if (!obj)
      return;
    if (options_.recomputeBoxes)  // recurses into group members itself
      RaschetMapObject(*obj, options_.canvas, options_.fonts);
    objects.AddObjectMem(std::move(*obj));
  }

  // ---- errors ----

  //! Raises ETextFormatError "<source>, line <n>: <what>"; `text` is what could not be read.
  [[noreturn]] void fail(int64 line, const std::string& what, const AnsiString& text) const
  {
    const std::string source =
        options_.sourceName.isEmpty() ? std::string("text") : options_.sourceName.toStdString();
    throw ETextFormatError(source + ", line " + std::to_string(line) + ": " + what, line, text);
  }
  [[noreturn]] void fail(const std::string& what, const AnsiString& text) const
  {
    fail(in_.number(), what, text);
  }
  [[noreturn]] void badValue(std::string_view view, const char* kind) const
  {
    const AnsiString v(view);
    fail(quoteText(v, '\'') + " is not a valid " + kind, v);
  }

  //! The next line, which must exist: the end of the file inside a section is an error.
  AnsiString need(const char* section, int64 startLine)
  {
    AnsiString line;
    if (!in_.next(line))
      fail(in_.number(), std::string("the file ends inside the ") + section + " that starts on line " +
                             std::to_string(startLine), "");
    return line;
  }
  //! As need, into a buffer kept between lines: valid until the next line is read.
  const AnsiString& needLine(const char* section, int64 startLine)
  {
    if (!in_.next(line_))
      fail(in_.number(), std::string("the file ends inside the ") + section + " that starts on line " +
                             std::to_string(startLine), "");
    return line_;
  }

  // ---- values ----

  Integer integer(std::string_view v) const
  {
    Integer r = 0;
    if (!TryParseInt(v, r))
      badValue(v, "integer value");
    return r;
  }
  SmallInt code16(std::string_view v) const
  {
    const Integer r = integer(v);
    if (r < std::numeric_limits<SmallInt>::min() || r > std::numeric_limits<SmallInt>::max())
      fail("street code " + std::to_string(r) + " does not fit 16 bits", AnsiString(v));
    return static_cast<SmallInt>(r);
  }
  //! A decimal with ".", "," or the locale's separator.
  double decimal(std::string_view v) const
  {
    double r = 0;
    if (TryParseFloat(v, r, '.') || TryParseFloat(v, r, ',') ||
        TryParseFloat(v, r, options_.decimalSeparator))
      return r;
    badValue(v, "floating point value");
  }
  Single single(std::string_view view) const
  {
    const double r = decimal(view);
    if (std::fabs(r) > double(std::numeric_limits<Single>::max())) {
      const AnsiString v(view);
      fail(quoteText(v, '\'') + " is out of the range of a coordinate", v);
    }
    return static_cast<Single>(r);
  }
  //! A decimal cut to its integer part.
  Integer truncated(std::string_view view) const
  {
    const double r = std::trunc(decimal(view));
    if (r < double(std::numeric_limits<Integer>::min()) || r > double(std::numeric_limits<Integer>::max())) {
      const AnsiString v(view);
      fail(quoteText(v, '\'') + " is out of the range of an integer", v);
    }
    return static_cast<Integer>(r);
  }
  static bool boolean(std::string_view v) { return v == kTrue; }

  //! The first `n` numbers of a coordinate line ("a;b;c", optionally ended by ";").
  //! The views in `out` (room for `n`) point into `line`.
  void fields(std::string_view line, std::size_t n, std::string_view* out) const
  {
    std::size_t got = 0;
    std::size_t at = 0;
    while (got < n && at <= line.size()) {
      const std::size_t semi = line.find(';', at);
      const std::size_t stop = semi == std::string_view::npos ? line.size() : semi;
      out[got++] = line.substr(at, stop - at);
      if (semi == std::string_view::npos)
        break;
      at = semi + 1;
      if (at == line.size())  // the optional ";" after the last number
        break;
    }
    if (got < n) {
      const AnsiString l(line);
      fail("expected " + std::to_string(n) + " numbers separated by \";\" in " + quoteText(l), l);
    }
  }

  // ---- sections ----

  void readHeader(TQelMapHeader& h)
  {
    const int64 start = in_.number();
    for (AnsiString line = need("header section", start); line != kHeaderEnd;
         line = need("header section", start)) {
      KeyLine kl;
      if (!kl.split(line))
        continue;
      const std::string_view k = kl.key();
      const std::string_view v = kl.value();
      if (k == "SIG") h.Sig = v.substr(0, kMapSigLength);
      else if (k == "VER") h.Ver = integer(v);
      else if (k == "NAME") h.Name = v.substr(0, kMapNameLength);
      else if (k == "CREATEDBY") h.CreatedBy = v.substr(0, kMapNameLength);
      else if (k == "SYSCOORD") h.SysCoord = integer(v) & 0xFF;  // a code 0 … 255
      else if (k == "EDIZM") h.EdIzm = static_cast<Byte>(integer(v));
      else if (k == "MASHTAB") h.Mashtab = integer(v);
      else if (k == "DATA") h.Data = date(AnsiString(v));
      else if (k == "COUNT") h.Count = integer(v);
      else if (k == "LASTCODE") h.LastCode = integer(v);
      else if (k == "SCALE") h.Scale = integer(v);
      else if (k == "XWIND") h.XWind = single(v);
      else if (k == "YWIND") h.YWind = single(v);
      else if (k == "STREETCOUNT") h.StreetCount = integer(v);
      else if (k == "LASTCODESTREET") h.LastCodeStreet = integer(v);
    }
  }

  double date(const AnsiString& v) const
  {
    if (std::optional<double> d = parseDate(v, options_.dateFormat))
      return *d;
    badValue(v, "date");
  }

  void readStreets(std::vector<MapStreet>& streets)
  {
    const int64 start = in_.number();
    for (;;) {
      const AnsiString line = Trim(need("street section", start));
      if (line == kStreetEnd)
        break;
      if (isCommentLine(line))
        continue;
      // The name is the part before "="; the code after the last "=" is the same number for
      // every line a name without "=" gives, and still reads when a name holds one.
      const std::size_t eq = line.rfind('=');
      if (eq == AnsiString::npos)
        fail("a street line must read name=code: " + quoteText(line), line);
      const AnsiString name = UpperCase(line.substr(0, eq));
      const SmallInt code = code16(Trim(line.substr(eq + 1)));
      if (streetNames_.insert(AnsiUpperCase(name)).second)
        streets.push_back(MapStreet{code, name});
    }
  }

  //! One object section after its "[START_OBJECT]" line; nothing when it adds no object.
  std::optional<TQELMapObjectMem> readObject(int depth)
  {
    const int64 start = in_.number();
    TQELMapObjectMem obj;  // every field zero
    SharedRef<TQELMapAdres> adres;
    bool adresFlag = false;
    bool coordinates = false;
    std::optional<Integer> members;
    auto needAdres = [&adres] {
      if (!adres)
        adres = MakeShared<TQELMapAdres>(TQELMapAdres{-1, "", -1, ""});
      return adres.get();
    };

    for (;;) {
      const AnsiString& line = needLine("object section", start);
      if (line == kObjectEnd)
        break;
      if (line == kObjectBegin)
          fail("a new object section starts before [END_OBJECT] of the one on line " +
                 std::to_string(start), line);
      if (coordinates)
        continue;  // lines after the coordinate block are not read
      if (trimView(line) == kCoordBegin) {
        readCoordinates(obj, start);  // reuses the line buffer
        coordinates = true;
        continue;
      }
      KeyLine kl;
      if (!kl.split(line))
        continue;
      const std::string_view k = kl.key();
      const std::string_view v = kl.value();
      if (k == "KODE") obj.Kode = integer(v);
      else if (k == "X") obj.X = single(v);
      else if (k == "Y") obj.Y = single(v);
      else if (k == "X1") obj.X1 = single(v);
      else if (k == "Y1") obj.Y1 = single(v);
      else if (k == "X2") obj.X2 = single(v);
      else if (k == "Y2") obj.Y2 = single(v);
      else if (k == "X3") obj.X3 = single(v);
      else if (k == "Y3") obj.Y3 = single(v);
      else if (k == "PLOSKOST") obj.Ploskost = integer(v);
      else if (k == "TYP") obj.Typ = integer(v);
      else if (k == "LOCK") obj.Lock = boolean(v);
      else if (k == "TAG") obj.Tag = tag(v);
      else if (k == "COUNT") obj.Count = integer(v);
      else if (k == "PEN.COLOR") obj.Pen.Color = static_cast<TColor>(integer(v));
      else if (k == "PEN.STYLE") obj.Pen.Style = static_cast<Byte>(integer(v));
      else if (k == "PEN.WIDTH") obj.Pen.Width = integer(v);
      else if (k == "PEN.FLAGS") obj.Pen.Flags = integer(v);
      else if (k == "BRUSH.COLOR") obj.Brush.Color = static_cast<TColor>(integer(v));
      else if (k == "BRUSH.STYLE") obj.Brush.Style = static_cast<Byte>(integer(v));
      else if (k == "ADRES") adresFlag = boolean(v);
      else if (k == "ULICA") needAdres()->Ulica = code16(v);
      else if (k == "DOM") needAdres()->Dom = v.substr(0, 6);
      else if (k == kMembersKey) members = memberCount(v);
    }

    if (adresFlag) {
      needAdres();
      obj.Adres = true;
      obj.AdresData = adres;
    }
    if (obj.Tag == okGroup) {
      // A group carries members only when our writer put them after it.
      if (!members)
        return std::nullopt;
      if (depth >= kMaxGroupDepth)
        fail(start, "groups nest deeper than " + std::to_string(kMaxGroupDepth) + " levels", "");
      obj.Detail.reset();
      obj.Members = readMembers(*members, depth + 1, start);
      obj.Count = obj.Members->Count();
      return obj;
    }
    if (!coordinates)
      return std::nullopt;
    return obj;
  }

  Byte tag(std::string_view v) const
  {
    const Integer t = integer(v);
    if (t < 0 || t > 255)
      fail("TAG=" + std::to_string(t) + " is not an object kind", AnsiString(v));
    return static_cast<Byte>(t);
  }

  Integer memberCount(std::string_view v) const
  {
    const Integer n = integer(v);
    if (n < 0)
      fail("a group cannot have " + std::to_string(n) + " members", AnsiString(v));
    return n;
  }

  //! The `count` object sections that follow a group's section; comments and blank lines
  //! may stand between them. The list grows as sections arrive.
  SharedRef<TQelMapList> readMembers(Integer count, int depth, int64 groupLine)
  {
    auto list = MakeShared<TQelMapList>();
    for (Integer i = 0; i < count; ++i) {
      AnsiString line;
      for (;;) {
        if (!in_.next(line))
          fail(in_.number(), "the group on line " + std::to_string(groupLine) + " announces " +
                                 std::to_string(count) + " members, the file ends after " +
                                 std::to_string(i), "");
        if (line == kObjectBegin)
          break;
        if (!isCommentLine(line) && !Trim(line).empty())
          fail("member " + std::to_string(i + 1) + " of the group on line " +
                   std::to_string(groupLine) + " must start with [START_OBJECT], not " + quoteText(line),
               line);
      }
      if (std::optional<TQELMapObjectMem> member = readObject(depth))
        list->AddObjectMem(std::move(*member));
    }
    return list;
  }

  // ---- coordinate blocks ----

  //! Reads lines up to "[COORD-]". Object markers there mean the block was never closed;
  //! going on would swallow the objects that follow.
  void skipToCoordEnd(int64 objectLine)
  {
    for (;;) {
      const AnsiString& line = needLine("object section", objectLine);
      const std::string_view t = trimView(line);
      if (t == kCoordEnd)
        return;
      checkNoObjectMarker(t, line);
    }
  }
  void checkNoObjectMarker(std::string_view trimmed, const AnsiString& line) const
  {
    if (trimmed == kObjectEnd || trimmed == kObjectBegin)
      fail("the coordinate block is not closed by [COORD-] before " + quoteText(line), line);
  }

  void readCoordinates(TQELMapObjectMem& obj, int64 objectLine)
  {
    switch (obj.Tag) {
      case okPolygon:
      case okLine:
      case okPixel:
      case okBezier:
      case okEllipse:
        readVertices(obj, objectLine);
        return;
      case okText:
        readText(obj, objectLine);
        return;
      case okZametka:
        readNote(obj, objectLine);
        return;
      case okBitmap:
        skipToCoordEnd(objectLine);  // the format carries no bitmap data
        obj.Count = 0;
        return;
      default:  // groups and unknown kinds have no data here
        skipToCoordEnd(objectLine);
        return;
    }
  }

  void readVertices(TQELMapObjectMem& obj, int64 objectLine)
  {
    if (obj.Count < 0)
      fail("a vertex count cannot be negative: COUNT=" + std::to_string(obj.Count), "");
    const auto count = std::size_t(obj.Count);
    std::vector<TQELMapPixel> vertices;
    for (;;) {
      const AnsiString& line = needLine("object section", objectLine);
      const std::string_view t = trimView(line);
      if (t == kCoordEnd)
        break;
      checkNoObjectMarker(t, line);
      if (vertices.size() < count) {  // lines beyond COUNT are ignored
        std::string_view f[2];
        fields(line, 2, f);
        const Single x = single(f[0]);
        vertices.push_back({x, single(f[1])});
      }
    }
    // Vertices without a line stay at (0, 0). Filling is bounded by the input, as a
    // COUNT alone must not make the reader allocate: the whole file may pad at most one
    // vertex per byte of it, shared by all its objects, so memory stays linear in the input.
    const std::size_t missing = count - vertices.size();
    if (missing > std::size_t(paddingLeft_))
      fail(in_.number(), "COUNT=" + std::to_string(count) + " but the block gives " +
                             std::to_string(vertices.size()) + " vertices", "");
    paddingLeft_ -= int64(missing);
    obj.Detail.reset();
    if (count == 0)
      return;
    auto block = MakeDetail(count * sizeof(Single) * 2, Byte(0));
    obj.Detail = block;
    for (std::size_t i = 0; i < vertices.size(); ++i)
      obj.setVertex(Integer(i), vertices[i]);
  }

  void readText(TQELMapObjectMem& obj, int64 objectLine)
  {
    TQELMapText text;
    std::string_view anchor[2];
    fields(needLine("object section", objectLine), 2, anchor);
    text.X = single(anchor[0]);
    text.Y = single(anchor[1]);
    std::string_view form[3];
    fields(needLine("object section", objectLine), 3, form);
    text.Angle = truncated(form[0]);
    text.Font = static_cast<Byte>(truncated(form[1]));
    text.Size = truncated(form[2]);
    text.Text = need("object section", objectLine);  // exactly as shown, blanks included
    skipToCoordEnd(objectLine);
    obj.Detail.reset();
    DetailPutText(obj, text, false);
  }

  void readNote(TQELMapObjectMem& obj, int64 objectLine)
  {
    TQELMapZametka note{0, 0, AnsiString(kDefaultNameLib), AnsiString(kDefaultNamePic), ""};
    std::string_view point[2];
    fields(needLine("object section", objectLine), 2, point);
    note.X = single(point[0]);
    note.Y = single(point[1]);
    // Each of the three lines is taken whether it holds its key or not. A "[COORD-]" among
    // them closes the block early: read as a missing key, it would take the object's end
    // and the next object's lines in its place.
    bool closed = false;
    const char* keys[] = {"NAMELIB", "NAMEPIC", "ZAMETKA"};
    for (int i = 0; i < 3 && !closed; ++i) {
      const AnsiString& line = needLine("object section", objectLine);
      const std::string_view t = trimView(line);
      if (t == kCoordEnd) {
        closed = true;
        break;
      }
      checkNoObjectMarker(t, line);
      KeyLine kl;
      if (!kl.split(line) || kl.key() != keys[i])
        continue;
      if (i == 0) {
        note.NameLib = kl.value();
      } else if (i == 1) {
        note.NamePic = kl.value();
      } else {
        note.Text = trimKeepingBreaks(AnsiString(kl.rawValue()));
        std::replace(note.Text.begin(), note.Text.end(), kNoteBreak, '\r');
      }
    }
    if (!closed)
      skipToCoordEnd(objectLine);
    obj.Detail.reset();
    DetailPutZametka(obj, note, false);
  }

  LineReader in_;
  AnsiString line_;  //!< the line needLine read last
  const TextImportOptions& options_;
  const int64 fileSize_;
  int64 paddingLeft_;  //!< vertices without a line the rest of the file may still add
  std::set<AnsiString> streetNames_;  //!< upper-cased names seen so far
};

// ---- the writer -----------------------------------------------------------------------------

//! Replaces CR and LF, which would end the line, by blanks.
[[nodiscard]] AnsiString oneLine(AnsiString s)
{
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

//! A note's text with each line break (CR LF, CR or LF) as one break character.
[[nodiscard]] AnsiString noteText(const AnsiString& s)
{
  AnsiString out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += kNoteBreak;
      if (i + 1 < s.size() && s[i + 1] == '\n')
        ++i;
    } else if (s[i] == '\n') {
      out += kNoteBreak;
    } else {
      out += s[i];
    }
  }
  return out;
}

class TextWriter {
 public:
  TextWriter(TStream& s, const TextExportOptions& options) : s_(s), options_(options) {}
  ~TextWriter() = default;

  void line(std::string_view text)
  {
    buffer_.append(text);
    endLine();
  }
  //! Ends the line the pieces appended to the buffer make.
  void endLine()
  {
    buffer_.append(options_.lineBreak);
    if (buffer_.size() >= kFlushSize)
      flush();
  }
  void key(std::string_view k, std::string_view value)
  {
    buffer_.append(k);
    buffer_ += '=';
    buffer_.append(value);
    endLine();
  }
  void key(std::string_view k, std::int64_t value)
  {
    buffer_.append(k);
    buffer_ += '=';
    appendInt(value);
    endLine();
  }
  void keyBool(std::string_view k, bool value) { key(k, value ? kTrue : kFalse); }
  void keySingle(std::string_view k, Single value)
  {
    buffer_.append(k);
    buffer_ += '=';
    appendNumber(value);
    endLine();
  }
  void appendNumber(Single v)
  {
    char buf[kFloatCharsMax];
    buffer_.append(buf, formatSingle(buf, v, options_.decimalSeparator));
  }
  void appendInt(std::int64_t v)
  {
    char buf[24];
    buffer_.append(buf, std::size_t(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
  }
  //! "x;y" for a point.
  void pointLine(Single x, Single y)
  {
    appendNumber(x);
    buffer_ += ';';
    appendNumber(y);
    endLine();
  }

  void header(const TQelMapHeader& h, Integer count, Integer streetCount)
  {
    line(kHeaderBegin);
    key("SIG", oneLine(h.Sig));
    key("VER", h.Ver);
    key("NAME", oneLine(h.Name));
    key("CREATEDBY", oneLine(h.CreatedBy));
    key("SYSCOORD", h.SysCoord);
    key("EDIZM", h.EdIzm);
    key("MASHTAB", h.Mashtab);
    key("DATA", formatDate(h.Data, options_.dateFormat));
    key("COUNT", count);
    key("LASTCODE", h.LastCode);
    key("SCALE", h.Scale);
    keySingle("XWIND", h.XWind);
    keySingle("YWIND", h.YWind);
    key("STREETCOUNT", streetCount);
    key("LASTCODESTREET", h.LastCodeStreet);
    line(kHeaderEnd);
  }

  void streets(std::span<const MapStreet> streets)
  {
    line(kStreetBegin);
    for (const MapStreet& st : streets)
      key(oneLine(st.Name), st.Code);
    line(kStreetEnd);
  }

  void object(const TQELMapObjectMem& o, int depth)
  {
    if (depth > kMaxGroupDepth)
      throw EWriteError("Text export: groups nest deeper than " + std::to_string(kMaxGroupDepth) +
                        " levels");
    const bool group = o.Tag == okGroup;
    const Integer members = group && o.Members ? o.Members->Count() : 0;
    line(kObjectBegin);
    key("KODE", o.Kode);
    keySingle("X", o.X);
    keySingle("Y", o.Y);
    keySingle("X1", o.X1);
    keySingle("Y1", o.Y1);
    keySingle("X2", o.X2);
    keySingle("Y2", o.Y2);
    keySingle("X3", o.X3);
    keySingle("Y3", o.Y3);
    key("PLOSKOST", o.Ploskost);
    key("TYP", o.Typ);
    keyBool("LOCK", o.Lock);
    key("TAG", o.Tag);
    key("COUNT", group ? members : o.Count);
    key("PEN.COLOR", static_cast<Integer>(o.Pen.Color));
    key("PEN.STYLE", o.Pen.Style);
    key("PEN.WIDTH", o.Pen.Width);
    key("PEN.FLAGS", o.Pen.Flags);
    key("BRUSH.COLOR", static_cast<Integer>(o.Brush.Color));
    key("BRUSH.STYLE", o.Brush.Style);
    const bool adres = o.Adres && o.AdresData;
    keyBool("ADRES", adres);
    if (adres) {
      key("ULICA", o.AdresData->Ulica);
      key("DOM", oneLine(o.AdresData->Dom));
    }
    if (group)
      key(kMembersKey, members);
    line(kCoordBegin);
    coordinates(o);
    line(kCoordEnd);
    line(kObjectEnd);
    if (group && o.Members)
      for (const TQELMapObjectMem& m : *o.Members)
        object(m, depth + 1);
  }

  void flush()
  {
    if (!buffer_.empty())
      s_.WriteBuffer(buffer_.data(), Integer(buffer_.size()));
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;

  void coordinates(const TQELMapObjectMem& o)
  {
    if (IsVertexKind(o.Tag)) {
      // Count lines; vertices the block lacks are written as (0, 0), as the binary writer
      // pads the block, so COUNT and the lines agree.
      for (Integer i = 0; i < o.Count; ++i) {
        const TQELMapPixel p = o.vertex(i);
        pointLine(p.X, p.Y);
      }
    } else if (o.Tag == okText) {
      TQELMapText t;
      DetailGetText(o, t);
      pointLine(t.X, t.Y);
      appendInt(t.Angle);
      buffer_ += ';';
      appendInt(t.Font);
      buffer_ += ';';
      appendInt(t.Size);
      endLine();
      line(oneLine(t.Text));
    } else if (o.Tag == okZametka) {
      TQELMapZametka z;
      DetailGetZametka(o, z);
      pointLine(z.X, z.Y);
      key("NAMELIB", oneLine(z.NameLib));
      key("NAMEPIC", oneLine(z.NamePic));
      key("ZAMETKA", noteText(z.Text));
    }
  }

  TStream& s_;
  const TextExportOptions& options_;
  std::string buffer_;
};

[[nodiscard]] char localeSeparator(const QLocale& locale)
{
  const AnsiString sep = UnicodeToAnsi(locale.decimalPoint());
  return sep.size() == 1 && sep[0] != '?' ? sep[0] : '.';
}

}  // namespace

// ---- public entry points --------------------------------------------------------------------

TextExportOptions TextExportOptions::forLocale(const QLocale& locale)
{
  TextExportOptions o;
  o.decimalSeparator = localeSeparator(locale);
  o.dateFormat = exchangeDateFormat(locale.dateFormat(QLocale::ShortFormat));
  return o;
}

TextImportOptions TextImportOptions::forLocale(const QLocale& locale)
{
  TextImportOptions o;
  o.decimalSeparator = localeSeparator(locale);
  o.dateFormat = locale.dateFormat(QLocale::ShortFormat);
  return o;
}

void ExportText(TStream& s, const TQelMapHeader& header, std::span<const MapStreet> streets,
                const TQelMapList& objects, const TextExportOptions& options)
{
  TextWriter w(s, options);
  w.header(header, objects.Count(), static_cast<Integer>(streets.size()));
  w.streets(streets);
  for (const TQELMapObjectMem& o : objects)
    w.object(o, 0);
  w.flush();
}

MapFileContent ImportText(TStream& s, const TextImportOptions& options)
{
  TextReader reader(s, options);
  return reader.run();
}

void ExportTextFile(const QString& path, const TQelMapHeader& header,
                    std::span<const MapStreet> streets, const TQelMapList& objects,
                    const TextExportOptions& options)
{
  SafeFileStream out(path);
  ExportText(out, header, streets, objects, options);
  out.commit();
}

MapFileContent ImportTextFile(const QString& path, const TextImportOptions& options)
{
  TFileStream in(path, fmOpenRead);
  if (!options.sourceName.isEmpty())
    return ImportText(in, options);
  TextImportOptions named = options;
  named.sourceName = path;
  return ImportText(in, named);
}

}  // namespace korvane
