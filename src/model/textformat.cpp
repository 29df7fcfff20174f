// textformat: reading and writing the text interchange format.
#include "model/textformat.h"

#include "model/textnumbers.h"
#include "model/textscan.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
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
constexpr std::string_view kTrue = "TRUE";  //!< the writer writes "FALSE" for False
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

//! The line trimmed, or empty when it cannot be a section marker: a marker's first byte
//! after the blanks is "[", so a line that starts with any other byte above the blank is
//! none, and most lines are told apart by their first byte alone.
[[nodiscard]] inline std::string_view markerView(std::string_view line)
{
  if (!line.empty() && Byte(line[0]) > ' ' && line[0] != '[')
    return {};
  return TrimView(line);
}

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

// ---- line input -----------------------------------------------------------------------------

//! Lines of a stream, ended by LF or CR LF, as views: straight into the memory of a memory
//! stream, else into large blocks read from the stream. A line a block boundary cuts is
//! gathered in a buffer of its own. A view stays valid until the next call.
class LineReader {
 public:
  explicit LineReader(TStream& s) : s_(s)
  {
    if (const auto* mem = dynamic_cast<const TCustomMemoryStream*>(&s)) {
      memory_ = true;
      const int64 at = std::clamp<int64>(mem->Position(), 0, mem->Size());
      pos_ = reinterpret_cast<const char*>(mem->Memory()) + at;
      end_ = pos_ + (mem->Size() - at);
    } else {
      buffer_.resize(kBlock);
    }
  }

  //! The next line without its line break; false at the end of the stream.
  bool next(std::string_view& line)
  {
    // Most lines end inside the data at hand.
    if (pos_ != end_) {
      const char* lf = FindLineFeed(pos_, end_);
      const auto n = std::size_t(lf - pos_);
      if (lf != end_ && n <= std::size_t(kMaxTextLineLength)) {
        line = std::string_view(pos_, n);
        limit_ = end_;
        pos_ = lf + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r')
          line.remove_suffix(1);
        return true;
      }
    }
    return nextGathered(line);
  }

  //! 1-based number of the line last returned.
  [[nodiscard]] int64 number() const { return number_; }
  //! The end of the memory that holds the line last returned: the bytes from the line's
  //! start up to here may be read, though only the line's own belong to it.
  [[nodiscard]] const char* limit() const { return limit_; }

  std::function<void(int64 line, const AnsiString& start)> onTooLong;

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  //! next for a line the data at hand does not hold whole, or one too long. Kept out of
  //! line, so that next itself stays a few instructions.
  [[gnu::noinline]] bool nextGathered(std::string_view& line)
  {
    bool any = false;
    bool carried = false;
    std::string_view view;
    for (;;) {
      if (pos_ == end_ && !fill()) {
        if (carried)
          view = carry_;
        break;
      }
      any = true;
      const char* found = FindLineFeed(pos_, end_);
      const char* lf = found == end_ ? nullptr : found;
      const std::size_t n = std::size_t(found - pos_);
      const std::size_t have = carried ? carry_.size() : 0;
      if (have + n > std::size_t(kMaxTextLineLength) + 1) {  // + 1: a CR before the LF
        AnsiString start = carried ? carry_ : AnsiString();
        start.append(pos_, std::min(n, kQuotedTextLength));
        tooLong(start.substr(0, kQuotedTextLength));
      }
      if (lf && !carried) {
        view = std::string_view(pos_, n);
        limit_ = end_;
        pos_ = lf + 1;
        break;
      }
      if (!carried)
        carry_.clear();
      carry_.append(pos_, n);
      carried = true;
      pos_ += n;
      if (lf) {
        ++pos_;
        view = carry_;
        break;
      }
    }
    if (carried)
      limit_ = carry_.data() + carry_.size();
    if (!any) {
      if (memory_)
        s_.Seek(0, soEnd);  // all of it has been read
      return false;
    }
    ++number_;
    if (!view.empty() && view.back() == '\r')
      view.remove_suffix(1);
    if (view.size() > std::size_t(kMaxTextLineLength))
      tooLong(AnsiString(view.substr(0, kQuotedTextLength)));
    line = view;
    return true;
  }

  bool fill()
  {
    if (memory_)
      return false;
    const Integer got = std::max<Integer>(0, s_.Read(buffer_.data(), Integer(kBlock)));
    pos_ = buffer_.data();
    end_ = pos_ + got;
    return got > 0;
  }
  [[noreturn]] void tooLong(const AnsiString& start)
  {
    onTooLong(number_ + 1, start);
    throw EConvertError("line too long");  // onTooLong raises; this keeps the contract
  }

  TStream& s_;
  bool memory_ = false;
  std::vector<char> buffer_;
  AnsiString carry_;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  const char* limit_ = nullptr;
  int64 number_ = 0;
};

// ---- the reader -----------------------------------------------------------------------------

//! The keys of an object section.
enum class ObjectKey {
  None, Kode, X, Y, X1, Y1, X2, Y2, X3, Y3, Ploskost, Typ, Lock, Tag, Count,
  PenColor, PenStyle, PenWidth, PenFlags, BrushColor, BrushStyle, Adres, Ulica, Dom, Members
};

//! Up to eight bytes of `s` from `at` as one little-endian word, zeros past its end.
[[nodiscard]] constexpr std::uint64_t keyWord(std::string_view s, std::size_t at = 0)
{
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < 8 && at + i < s.size(); ++i)
    w |= std::uint64_t(Byte(s[at + i])) << (8 * i);
  return w;
}

//! A key as the two words keyWord gives for it, and what it names.
struct KeyEntry {
  std::uint64_t low, high;
  ObjectKey key;
};
[[nodiscard]] constexpr KeyEntry entry(std::string_view name, ObjectKey key)
{
  return {keyWord(name), keyWord(name, 8), key};
}

using OK = ObjectKey;

//! An object key and how it is spelled.
struct ObjectKeyName {
  ObjectKey key;
  std::string_view name;
};
//! Every object key, in ObjectKey's order. Up to DOM this is the order the writer writes them
//! in: after key k a section of ours holds key k + 1.
constexpr ObjectKeyName kObjectKeys[] = {
    {OK::Kode, "KODE"},
    {OK::X, "X"},
    {OK::Y, "Y"},
    {OK::X1, "X1"},
    {OK::Y1, "Y1"},
    {OK::X2, "X2"},
    {OK::Y2, "Y2"},
    {OK::X3, "X3"},
    {OK::Y3, "Y3"},
    {OK::Ploskost, "PLOSKOST"},
    {OK::Typ, "TYP"},
    {OK::Lock, "LOCK"},
    {OK::Tag, "TAG"},
    {OK::Count, "COUNT"},
    {OK::PenColor, "PEN.COLOR"},
    {OK::PenStyle, "PEN.STYLE"},
    {OK::PenWidth, "PEN.WIDTH"},
    {OK::PenFlags, "PEN.FLAGS"},
    {OK::BrushColor, "BRUSH.COLOR"},
    {OK::BrushStyle, "BRUSH.STYLE"},
    {OK::Adres, "ADRES"},
    {OK::Ulica, "ULICA"},
    {OK::Dom, "DOM"},
    {OK::Members, kMembersKey},
};
constexpr auto kLastWrittenKey = ObjectKey::Dom;

//! Whether kObjectKeys holds each key after None once, in ObjectKey's order, none longer
//! than a KeyLine keeps.
[[nodiscard]] constexpr bool keysInOrder()
{
  for (std::size_t i = 0; i < std::size(kObjectKeys); ++i)
    if (kObjectKeys[i].key != ObjectKey(i + 1) || kObjectKeys[i].name.empty() ||
        kObjectKeys[i].name.size() > KeyLine::kLongestKey)
      return false;
  return std::size(kObjectKeys) == std::size_t(ObjectKey::Members);
}
static_assert(keysInOrder(), "kObjectKeys: one entry per key, in ObjectKey's order");

//! kObjectKeys as KeyEntry, ordered by the keys' length: those of length n are
//! entries[first[n]] up to entries[first[n + 1]]. Made by the compiler.
struct KeysByLength {
  std::array<KeyEntry, std::size(kObjectKeys)> entries{};
  std::array<std::uint8_t, KeyLine::kLongestKey + 2> first{};
};
[[nodiscard]] constexpr KeysByLength keysByLength()
{
  KeysByLength t;
  std::size_t at = 0;
  for (std::size_t n = 0; n <= KeyLine::kLongestKey; ++n) {
    t.first[n] = std::uint8_t(at);
    for (const ObjectKeyName& k : kObjectKeys)
      if (k.name.size() == n)
        t.entries[at++] = entry(k.name, k.key);
  }
  t.first[KeyLine::kLongestKey + 1] = std::uint8_t(at);
  return t;
}
constexpr KeysByLength kKeysByLength = keysByLength();

//! An upper-cased key of an object section, told apart by its length and its first two
//! words (`low` = bytes 0 … 7, `high` = bytes 8 … 15, as keyWord gives them).
[[nodiscard]] ObjectKey objectKey(std::size_t length, std::uint64_t low, std::uint64_t high)
{
  if (length > KeyLine::kLongestKey)
    return OK::None;
  for (std::size_t i = kKeysByLength.first[length]; i < kKeysByLength.first[length + 1]; ++i) {
    const KeyEntry& e = kKeysByLength.entries[i];
    if (e.low == low && e.high == high)
      return e.key;
  }
  return OK::None;
}

//! "KEY=" of an object key as the writer spells it, as two words and the masks of its bytes
//! (keyWord's order), to be matched against a line's raw bytes.
struct WrittenKey {
  std::uint64_t low = 0, high = 0, lowMask = 0, highMask = 0;
  std::size_t length = 0;  //!< of "KEY=", at most 16
};
[[nodiscard]] constexpr WrittenKey writtenKey(std::string_view name)
{
  WrittenKey w;
  w.length = name.size() + 1;
  for (std::size_t i = 0; i < w.length; ++i) {
    const std::uint64_t byte = i < name.size() ? Byte(name[i]) : Byte('=');
    (i < 8 ? w.low : w.high) |= byte << (8 * (i % 8));
    (i < 8 ? w.lowMask : w.highMask) |= std::uint64_t(0xFF) << (8 * (i % 8));
  }
  return w;
}

//! kWrittenKeys[k]: key k as the writer spells it, for the keys it writes in ObjectKey's order
//! (None gets an empty entry).
constexpr auto kWrittenKeys = [] {
  std::array<WrittenKey, std::size_t(kLastWrittenKey) + 1> keys{};
  for (const ObjectKeyName& k : kObjectKeys)
    if (k.key <= kLastWrittenKey)
      keys[std::size_t(k.key)] = writtenKey(k.name);
  return keys;
}();

//! Whether the line starts with the key as the writer spells it ("KODE=", upper case), which
//! KeyLine and objectKey would take for that key; the value is then the rest of the line.
//! Needs 16 readable bytes from the line's start; false when there are not.
[[nodiscard]] inline bool startsWithWrittenKey(std::string_view line, const char* limit, const WrittenKey& k,
                                               std::string_view& rawValue)
{
  if (limit - line.data() < 16 || line.size() < k.length)
    return false;
  const std::uint64_t w0 = textscan_detail::load8(line.data()), w1 = textscan_detail::load8(line.data() + 8);
  if ((w0 & k.lowMask) != k.low || (w1 & k.highMask) != k.high)
    return false;
  rawValue = line.substr(k.length);
  return true;
}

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
    std::string_view line;
    std::int64_t counter = 0;
    while (in_.next(line)) {
      if (!isCommentLine(line)) {
        if (line == kHeaderBegin)
          readHeader(content.header);
        else if (line == kStreetBegin)
          readStreets(content.streets);
        else if (line == kObjectBegin)
          readTopLevelObject(content.objects, content.extent, content.header);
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
  void readTopLevelObject(TQelMapList& objects, MapExtent& extent, const TQelMapHeader& header)
  {
    // Room for the objects the header announces, once, and never for more than the file
    // can hold: each needs a section of at least kShortestSection bytes.
    if (!reserved_) {
      reserved_ = true;
      objects.reserve(Integer(std::min<int64>(header.Count, fileSize_ / kShortestSection)));
    }
    std::optional<TQELMapObjectMem> obj = readObject(0);
    if (!obj)
      return;
    if (options_.recomputeBoxes)  // recurses into group members itself
      RaschetMapObject(*obj, options_.canvas, options_.fonts);
    extent.widen({obj->X, obj->Y}, {obj->X2, obj->Y2});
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
  //! The view is valid until the next line is read.
  std::string_view needLine(const char* section, int64 startLine)
  {
    std::string_view line;
    if (!in_.next(line))
      fail(in_.number(), std::string("the file ends inside the ") + section + " that starts on line " +
                             std::to_string(startLine), "");
    return line;
  }

  // ---- values ----

  Integer integer(std::string_view v) const
  {
    Integer r = 0;
    if (!ParseInteger(v, r))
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
    if (ParseDecimal(v, r, options_.decimalSeparator))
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
    for (std::string_view line = needLine("header section", start); line != kHeaderEnd;
         line = needLine("header section", start)) {
      KeyLine kl;
      if (!kl.split(line, in_.limit()))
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
      const std::string_view line = TrimView(needLine("street section", start));
      if (line == kStreetEnd)
        break;
      if (isCommentLine(line))
        continue;
      // The name is the part before "="; the code after the last "=" is the same number for
      // every line a name without "=" gives, and still reads when a name holds one.
      const std::size_t eq = line.rfind('=');
      if (eq == std::string_view::npos)
        fail("a street line must read name=code: " + quoteText(AnsiString(line)), AnsiString(line));
      const AnsiString name = UpperCase(AnsiString(line.substr(0, eq)));
      const SmallInt code = code16(TrimView(line.substr(eq + 1)));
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
    ObjectKey expected = ObjectKey::Kode;
    auto needAdres = [this, &adres] {
      if (!adres)
        adres = MakeShared<TQELMapAdres>(slab_, TQELMapAdres{-1, "", -1, ""});
      return adres.get();
    };

    for (;;) {
      const std::string_view line = needLine("object section", start);
      if (line == kObjectEnd)
        break;
      if (line == kObjectBegin)
        fail("a new object section starts before [END_OBJECT] of the one on line " +
                 std::to_string(start), AnsiString(line));
      if (coordinates)
        continue;  // lines after the coordinate block are not read
      if (markerView(line) == kCoordBegin) {
        readCoordinates(obj, start);  // reuses the line buffer
        coordinates = true;
        continue;
      }
      // A section of ours holds its keys in the writer's order: the next one is tried first,
      // on the raw bytes; any other line goes the general way.
      std::string_view raw;
      ObjectKey key = expected;
      if (expected > kLastWrittenKey ||
          !startsWithWrittenKey(line, in_.limit(), kWrittenKeys[std::size_t(expected)], raw)) {
        KeyLine kl;
        if (!kl.split(line, in_.limit()))
          continue;
        raw = kl.rawValue();
        key = objectKey(kl.keyLength(), kl.keyLow(), kl.keyHigh());
      }
      if (key != ObjectKey::None && key <= kLastWrittenKey)
        expected = ObjectKey(int(key) + 1);
      const std::string_view v = TrimView(raw);
      switch (key) {
        case ObjectKey::None: break;
        case ObjectKey::Kode: obj.Kode = integer(v); break;
        case ObjectKey::X: obj.X = single(v); break;
        case ObjectKey::Y: obj.Y = single(v); break;
        case ObjectKey::X1: obj.X1 = single(v); break;
        case ObjectKey::Y1: obj.Y1 = single(v); break;
        case ObjectKey::X2: obj.X2 = single(v); break;
        case ObjectKey::Y2: obj.Y2 = single(v); break;
        case ObjectKey::X3: obj.X3 = single(v); break;
        case ObjectKey::Y3: obj.Y3 = single(v); break;
        case ObjectKey::Ploskost: obj.Ploskost = integer(v); break;
        case ObjectKey::Typ: obj.Typ = integer(v); break;
        case ObjectKey::Lock: obj.Lock = boolean(v); break;
        case ObjectKey::Tag: obj.Tag = tag(v); break;
        case ObjectKey::Count: obj.Count = integer(v); break;
        case ObjectKey::PenColor: obj.Pen.Color = static_cast<TColor>(integer(v)); break;
        case ObjectKey::PenStyle: obj.Pen.Style = static_cast<Byte>(integer(v)); break;
        case ObjectKey::PenWidth: obj.Pen.Width = integer(v); break;
        case ObjectKey::PenFlags: obj.Pen.Flags = integer(v); break;
        case ObjectKey::BrushColor: obj.Brush.Color = static_cast<TColor>(integer(v)); break;
        case ObjectKey::BrushStyle: obj.Brush.Style = static_cast<Byte>(integer(v)); break;
        case ObjectKey::Adres: adresFlag = boolean(v); break;
        case ObjectKey::Ulica: needAdres()->Ulica = code16(v); break;
        case ObjectKey::Dom: needAdres()->Dom = v.substr(0, 6); break;
        case ObjectKey::Members: members = memberCount(v); break;
      }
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
      std::string_view line;
      for (;;) {
        if (!in_.next(line))
          fail(in_.number(), "the group on line " + std::to_string(groupLine) + " announces " +
                                 std::to_string(count) + " members, the file ends after " +
                                 std::to_string(i), "");
        if (line == kObjectBegin)
          break;
        if (!isCommentLine(line) && !TrimView(line).empty())
          fail("member " + std::to_string(i + 1) + " of the group on line " +
                   std::to_string(groupLine) + " must start with [START_OBJECT], not " +
                   quoteText(AnsiString(line)),
               AnsiString(line));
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
      const std::string_view line = needLine("object section", objectLine);
      const std::string_view t = markerView(line);
      if (t == kCoordEnd)
        return;
      checkNoObjectMarker(t, line);
    }
  }
  void checkNoObjectMarker(std::string_view trimmed, std::string_view line) const
  {
    if (trimmed == kObjectEnd || trimmed == kObjectBegin)
      fail("the coordinate block is not closed by [COORD-] before " + quoteText(AnsiString(line)),
           AnsiString(line));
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
    std::vector<TQELMapPixel>& vertices = vertices_;  // kept between objects: no allocation each
    vertices.clear();
    for (;;) {
      const std::string_view line = needLine("object section", objectLine);
      const std::string_view t = markerView(line);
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
    auto block = MakeDetail(slab_, count * sizeof(Single) * 2, Byte(0));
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
    text.Text = needLine("object section", objectLine);  // exactly as shown, blanks included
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
      const std::string_view line = needLine("object section", objectLine);
      const std::string_view t = markerView(line);
      if (t == kCoordEnd) {
        closed = true;
        break;
      }
      checkNoObjectMarker(t, line);
      KeyLine kl;
      if (!kl.split(line, in_.limit()) || kl.key() != keys[i])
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
  const TextImportOptions& options_;
  const int64 fileSize_;
  int64 paddingLeft_;  //!< vertices without a line the rest of the file may still add
  std::set<AnsiString> streetNames_;  //!< upper-cased names seen so far
  std::vector<TQELMapPixel> vertices_;  //!< the vertex lines of the object being read
  bool reserved_ = false;                //!< the object list has its room
  BlockSlab slab_;                       //!< vertex blocks and addresses are cut from it
  //! "[START_OBJECT]", "[COORD+]", "[COORD-]", "[END_OBJECT]", each ended by LF: the least
  //! a section that adds an object takes.
  static constexpr int64 kShortestSection = 46;
};

// ---- the writer -----------------------------------------------------------------------------

//! Writes the text into a buffer of its own, handed to the stream in large blocks. Every
//! piece first makes room for its longest form, then writes at the cursor.
class TextWriter {
 public:
  TextWriter(TStream& s, const TextExportOptions& options)
      : s_(s), options_(options), separator_(options.decimalSeparator),
        buffer_(new char[kBufferSize]), at_(buffer_.get()), end_(buffer_.get() + kBufferSize),
        capacity_(kBufferSize)
  {
  }

  //! A whole line of fixed text.
  void line(std::string_view text)
  {
    room(text.size() + breakRoom_);
    put(text);
    endLine();
  }
  void key(std::string_view k, std::string_view value)
  {
    room(k.size() + 1 + value.size() + breakRoom_);
    put(k);
    *at_++ = '=';
    put(value);
    endLine();
  }
  //! A key line whose value has CR and LF, which would end the line, written as blanks.
  void keyOneLine(std::string_view k, std::string_view value)
  {
    room(k.size() + 1 + value.size() + breakRoom_);
    put(k);
    *at_++ = '=';
    putOneLine(value);
    endLine();
  }
  void key(std::string_view k, std::int64_t value)
  {
    room(k.size() + 1 + kIntRoom + breakRoom_);
    put(k);
    *at_++ = '=';
    at_ += FormatInteger(at_, value);
    endLine();
  }
  void keySingle(std::string_view k, Single value)
  {
    room(k.size() + 1 + kFloatCharsMax + breakRoom_);
    put(k);
    *at_++ = '=';
    at_ += FormatCoordinate(at_, value, separator_);
    endLine();
  }
  //! "x;y" for a point.
  void pointLine(Single x, Single y)
  {
    room(2 * kFloatCharsMax + 1 + breakRoom_);
    at_ += FormatCoordinate(at_, x, separator_);
    *at_++ = ';';
    at_ += FormatCoordinate(at_, y, separator_);
    endLine();
  }

  void header(const TQelMapHeader& h, Integer count, Integer streetCount)
  {
    line(kHeaderBegin);
    keyOneLine("SIG", h.Sig);
    key("VER", h.Ver);
    keyOneLine("NAME", h.Name);
    keyOneLine("CREATEDBY", h.CreatedBy);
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
    for (const MapStreet& st : streets) {
      room(st.Name.size() + 1 + kIntRoom + breakRoom_);
      putOneLine(st.Name);
      *at_++ = '=';
      at_ += FormatInteger(at_, st.Code);
      endLine();
    }
    line(kStreetEnd);
  }

  void object(const TQELMapObjectMem& o, int depth)
  {
    if (depth > kMaxGroupDepth)
      throw EWriteError("Text export: groups nest deeper than " + std::to_string(kMaxGroupDepth) +
                        " levels");
    const bool group = o.Tag == okGroup;
    const Integer members = group && o.Members ? o.Members->Count() : 0;
    const bool adres = o.Adres && o.AdresData;
    // The fixed lines up to ULICA in one go: 23 lines of a key below 16 bytes and a number.
    room(23 * (16 + kFloatCharsMax + breakRoom_));
    putLine("[START_OBJECT]");
    putKey("KODE"), putInt(o.Kode), endLine();
    putKey("X"), putCoordinate(o.X), endLine();
    putKey("Y"), putCoordinate(o.Y), endLine();
    putKey("X1"), putCoordinate(o.X1), endLine();
    putKey("Y1"), putCoordinate(o.Y1), endLine();
    putKey("X2"), putCoordinate(o.X2), endLine();
    putKey("Y2"), putCoordinate(o.Y2), endLine();
    putKey("X3"), putCoordinate(o.X3), endLine();
    putKey("Y3"), putCoordinate(o.Y3), endLine();
    putKey("PLOSKOST"), putInt(o.Ploskost), endLine();
    putKey("TYP"), putInt(o.Typ), endLine();
    putKey("LOCK"), putBool(o.Lock), endLine();
    putKey("TAG"), putInt(o.Tag), endLine();
    putKey("COUNT"), putInt(group ? members : o.Count), endLine();
    putKey("PEN.COLOR"), putInt(static_cast<Integer>(o.Pen.Color)), endLine();
    putKey("PEN.STYLE"), putInt(o.Pen.Style), endLine();
    putKey("PEN.WIDTH"), putInt(o.Pen.Width), endLine();
    putKey("PEN.FLAGS"), putInt(o.Pen.Flags), endLine();
    putKey("BRUSH.COLOR"), putInt(static_cast<Integer>(o.Brush.Color)), endLine();
    putKey("BRUSH.STYLE"), putInt(o.Brush.Style), endLine();
    putKey("ADRES"), putBool(adres), endLine();
    if (adres) {
      putKey("ULICA"), putInt(o.AdresData->Ulica), endLine();
      keyOneLine("DOM", o.AdresData->Dom.view());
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
    const auto n = std::size_t(at_ - buffer_.get());
    if (n != 0)
      s_.WriteBuffer(buffer_.get(), Integer(n));
    at_ = buffer_.get();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  static constexpr std::size_t kIntRoom = 24;

  //! Makes room for n more bytes at the cursor: hands the buffer to the stream when it is
  //! short, and grows it for a piece longer than all of it.
  void room(std::size_t n)
  {
    if (std::size_t(end_ - at_) >= n)
      return;
    flush();
    if (n > capacity_) {
      buffer_.reset(new char[n]);
      capacity_ = n;
      at_ = buffer_.get();
      end_ = at_ + n;
    }
  }
  void put(std::string_view text)
  {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  //! "KEY=" of a literal key; the copy of a known length compiles to a few stores.
  template <std::size_t N>
  void putKey(const char (&k)[N])
  {
    std::memcpy(at_, k, N - 1);
    at_ += N - 1;
    *at_++ = '=';
  }
  template <std::size_t N>
  void putLine(const char (&text)[N])
  {
    std::memcpy(at_, text, N - 1);
    at_ += N - 1;
    endLine();
  }
  void putInt(std::int64_t v) { at_ += FormatInteger(at_, v); }
  void putCoordinate(Single v) { at_ += FormatCoordinate(at_, v, separator_); }
  void putBool(bool v) { v ? putLiteral("TRUE") : putLiteral("FALSE"); }
  template <std::size_t N>
  void putLiteral(const char (&text)[N])
  {
    std::memcpy(at_, text, N - 1);
    at_ += N - 1;
  }
  //! Copies text with CR and LF as blanks.
  void putOneLine(std::string_view text)
  {
    for (const char c : text)
      *at_++ = c == '\r' || c == '\n' ? ' ' : c;
  }
  //! A note's text with each line break (CR LF, CR or LF) as one break character.
  void putNoteText(std::string_view text)
  {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\r') {
        *at_++ = kNoteBreak;
        if (i + 1 < text.size() && text[i + 1] == '\n')
          ++i;
      } else if (c == '\n') {
        *at_++ = kNoteBreak;
      } else {
        *at_++ = c;
      }
    }
  }
  //! The line break; every piece's room includes room for it (breakRoom_).
  void endLine()
  {
    if (breakRoom_ == 1) {
      *at_++ = break0_;
    } else if (breakRoom_ == 2) {
      at_[0] = break0_;
      at_[1] = break1_;
      at_ += 2;
    } else {
      put(options_.lineBreak);
    }
  }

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
      room(3 * kIntRoom + 2 + breakRoom_);
      at_ += FormatInteger(at_, t.Angle);
      *at_++ = ';';
      at_ += FormatInteger(at_, t.Font);
      *at_++ = ';';
      at_ += FormatInteger(at_, t.Size);
      endLine();
      room(t.Text.size() + breakRoom_);
      putOneLine(t.Text);
      endLine();
    } else if (o.Tag == okZametka) {
      TQELMapZametka z;
      DetailGetZametka(o, z);
      pointLine(z.X, z.Y);
      keyOneLine("NAMELIB", z.NameLib);
      keyOneLine("NAMEPIC", z.NamePic);
      constexpr std::string_view kNoteKey = "ZAMETKA";
      room(kNoteKey.size() + 1 + z.Text.size() + breakRoom_);
      put(kNoteKey);
      *at_++ = '=';
      putNoteText(z.Text);
      endLine();
    }
  }

  TStream& s_;
  const TextExportOptions& options_;
  const char separator_;
  const std::size_t breakRoom_ = options_.lineBreak.size();  //!< room for a line break
  const char break0_ = breakRoom_ > 0 ? options_.lineBreak[0] : '\n';
  const char break1_ = breakRoom_ > 1 ? options_.lineBreak[1] : '\n';
  std::unique_ptr<char[]> buffer_;
  char* at_;
  char* end_;
  std::size_t capacity_;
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
