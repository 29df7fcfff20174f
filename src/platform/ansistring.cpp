// ansistring: the Windows-1251 tables (code page, case, collation) and the string routines.
#include "platform/ansistring.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace korvane {
namespace {

// Unicode of the bytes 0x80..0xBF. 0xC0..0xFF are А..я (U+0410..U+044F) in order.
constexpr std::array<char16_t, 64> kHighHalf = {
    // 0x80
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    // 0x90; 0x98 is unassigned and stands for U+0098 itself
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    // 0xA0
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    // 0xB0
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

constexpr char16_t unicodeOf(unsigned b)
{
  if (b < 0x80)
    return char16_t(b);
  if (b < 0xC0)
    return kHighHalf[b - 0x80];
  return char16_t(0x0410 + (b - 0xC0));
}

struct CodePoint {
  char16_t unicode;
  Byte byte;
};

// The upper 128 bytes sorted by their Unicode value, for the reverse lookup.
constexpr std::array<CodePoint, 128> kReverse = [] {
  std::array<CodePoint, 128> table{};
  for (unsigned b = 0x80; b < 0x100; ++b)
    table[b - 0x80] = {unicodeOf(b), Byte(b)};
  std::sort(table.begin(), table.end(),
            [](const CodePoint& x, const CodePoint& y) { return x.unicode < y.unicode; });
  return table;
}();

// Case pairs (lower, upper) outside the contiguous ranges a-z and а-я.
constexpr std::array<std::pair<Byte, Byte>, 15> kCasePairs = {{
    {0x90, 0x80},  // ђ Ђ
    {0x83, 0x81},  // ѓ Ѓ
    {0x9A, 0x8A},  // љ Љ
    {0x9C, 0x8C},  // њ Њ
    {0x9D, 0x8D},  // ќ Ќ
    {0x9E, 0x8E},  // ћ Ћ
    {0x9F, 0x8F},  // џ Џ
    {0xA2, 0xA1},  // ў Ў
    {0xBC, 0xA3},  // ј Ј
    {0xB4, 0xA5},  // ґ Ґ
    {0xB8, 0xA8},  // ё Ё
    {0xBA, 0xAA},  // є Є
    {0xBF, 0xAF},  // ї Ї
    {0xB3, 0xB2},  // і І
    {0xBE, 0xBD},  // ѕ Ѕ
}};

using ByteTable = std::array<Byte, 256>;

constexpr ByteTable kUpper = [] {
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = Byte(b);
  for (unsigned b = 'a'; b <= 'z'; ++b)
    t[b] = Byte(b - 0x20);
  for (unsigned b = 0xE0; b <= 0xFF; ++b)
    t[b] = Byte(b - 0x20);
  for (auto [lower, upper] : kCasePairs)
    t[lower] = upper;
  return t;
}();

constexpr ByteTable kLower = [] {
  ByteTable t{};
  for (unsigned b = 0; b < 256; ++b)
    t[b] = Byte(b);
  for (unsigned b = 'A'; b <= 'Z'; ++b)
    t[b] = Byte(b + 0x20);
  for (unsigned b = 0xC0; b <= 0xDF; ++b)
    t[b] = Byte(b + 0x20);
  for (auto [lower, upper] : kCasePairs)
    t[upper] = lower;
  return t;
}();

// Collation weight of an upper-cased byte: twice the byte, which keeps byte order and leaves
// odd values free, so that Ё can take the slot right after Е.
constexpr std::array<std::uint16_t, 256> kWeight = [] {
  std::array<std::uint16_t, 256> w{};
  for (unsigned b = 0; b < 256; ++b)
    w[b] = std::uint16_t(kUpper[b] * 2);
  w[0xA8] = w[0xB8] = std::uint16_t(0xC5 * 2 + 1);
  return w;
}();

constexpr Byte at(std::string_view s, std::size_t i) { return static_cast<Byte>(s[i]); }

constexpr bool isBlank(char c) { return static_cast<Byte>(c) <= ' '; }

//! s without its leading and trailing blanks (bytes up to the space).
constexpr std::string_view trimmed(std::string_view s)
{
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && isBlank(s[first]))
    ++first;
  while (last > first && isBlank(s[last - 1]))
    --last;
  return s.substr(first, last - first);
}

AnsiString mapBytes(const AnsiString& s, const ByteTable& table)
{
  AnsiString r(s.size(), '\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    r[i] = static_cast<char>(table[static_cast<Byte>(s[i])]);
  return r;
}

[[noreturn]] void raiseBadInteger(const AnsiString& s)
{
  throw EConvertError("'" + AnsiToUtf8(s) + "' is not a valid integer value");
}

[[noreturn]] void raiseBadFloat(const AnsiString& s)
{
  throw EConvertError("'" + AnsiToUtf8(s) + "' is not a valid floating point value");
}

int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

// ---- code page ---------------------------------------------------------------------------

char16_t AnsiCharToUnicode(Byte b) { return unicodeOf(b); }

QString AnsiToUnicode(const AnsiString& s)
{
  QString r(qsizetype(s.size()), Qt::Uninitialized);
  QChar* out = r.data();
  for (std::size_t i = 0; i < s.size(); ++i)
    out[i] = QChar(unicodeOf(static_cast<Byte>(s[i])));
  return r;
}

namespace {

//! The byte of a character the code page holds; -1 when it holds none.
int byteOf(char16_t c)
{
  if (c < 0x80)
    return int(c);
  const auto* hit = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                                     [](const CodePoint& p, char16_t u) { return p.unicode < u; });
  return hit != kReverse.end() && hit->unicode == c ? int(hit->byte) : -1;
}

//! Letters spelt with two Latin letters, and letters with a stroke or bar that Unicode does
//! not decompose into base letter and mark.
struct Spelling {
  char16_t c;
  const char* ascii;
};
constexpr std::array<Spelling, 24> kSpellings{{
    {0x00C6, "AE"}, {0x00D0, "D"},  {0x00D8, "O"},  {0x00DE, "TH"}, {0x00DF, "ss"},
    {0x00E6, "ae"}, {0x00F0, "d"},  {0x00F8, "o"},  {0x00FE, "th"}, {0x0110, "D"},
    {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},  {0x0141, "L"},
    {0x0142, "l"},  {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"},  {0x0167, "t"},
    {0x0180, "b"},  {0x01B6, "z"},  {0x0268, "i"},  {0x1E9E, "SS"},
}};

//! Appends the transliteration of c, a BMP character the code page lacks.
void transliterate(char16_t c, AnsiString& out)
{
  for (const Spelling& s : kSpellings)
    if (s.c == c) {
      out += s.ascii;
      return;
    }
  // A letter with diacritics decomposes canonically into its base letter first.
  char32_t base = c;
  for (int depth = 0; depth < 4 && QChar::decompositionTag(base) == QChar::Canonical; ++depth) {
    const QString parts = QChar::decomposition(base);
    if (parts.isEmpty() || parts[0].isSurrogate())
      break;
    base = parts[0].unicode();
    if (const int b = byteOf(char16_t(base)); b >= 0 && QChar::isLetter(base)) {
      out.push_back(static_cast<char>(b));
      return;
    }
  }
  out.push_back('?');
}

}  // namespace

AnsiString UnicodeToAnsi(const QString& s, int& replaced)
{
  AnsiString r;
  r.reserve(std::size_t(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (const int b = byteOf(c); b >= 0) {
      r.push_back(static_cast<char>(b));
      continue;
    }
    ++replaced;
    if (QChar::isSurrogate(c)) {
      if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
        ++i;  // a character outside the BMP is one unmappable character
      r.push_back('?');
    } else {
      transliterate(c, r);
    }
  }
  return r;
}

AnsiString UnicodeToAnsi(const QString& s)
{
  int replaced = 0;
  return UnicodeToAnsi(s, replaced);
}

AnsiString FromUtf8(std::string_view utf8)
{
  return UnicodeToAnsi(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string AnsiToUtf8(const AnsiString& s) { return AnsiToUnicode(s).toStdString(); }

// ---- case ----------------------------------------------------------------------------------

Byte AnsiUpperChar(Byte b) { return kUpper[b]; }
Byte AnsiLowerChar(Byte b) { return kLower[b]; }
AnsiString AnsiUpperCase(const AnsiString& s) { return mapBytes(s, kUpper); }
AnsiString AnsiLowerCase(const AnsiString& s) { return mapBytes(s, kLower); }

AnsiString UpperCase(const AnsiString& s)
{
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 0x20);
  return r;
}

AnsiString LowerCase(const AnsiString& s)
{
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 0x20);
  return r;
}

// ---- comparison ----------------------------------------------------------------------------

int AnsiCompareText(std::string_view a, std::string_view b)
{
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = int(kWeight[at(a, i)]) - int(kWeight[at(b, i)]);
    if (d != 0)
      return d < 0 ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
  if (const int r = AnsiCompareText(a, b); r != 0)
    return r;
  // Equal but for case, so the first differing bytes are two cases of one letter.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i])
      return kUpper[at(a, i)] != at(a, i) ? -1 : 1;
  }
  return 0;
}

// ---- trimming and searching ----------------------------------------------------------------

AnsiString Trim(const AnsiString& s) { return AnsiString(trimmed(s)); }

AnsiString TrimLeft(const AnsiString& s)
{
  std::size_t first = 0;
  while (first < s.size() && isBlank(s[first]))
    ++first;
  return s.substr(first);
}

AnsiString TrimRight(const AnsiString& s)
{
  std::size_t last = s.size();
  while (last > 0 && isBlank(s[last - 1]))
    --last;
  return s.substr(0, last);
}

int AnsiPos(const AnsiString& sub, const AnsiString& s)
{
  if (sub.empty())
    return 0;
  const std::size_t p = s.find(sub);
  return p == AnsiString::npos ? 0 : int(p) + 1;
}

// ---- numbers ---------------------------------------------------------------------------------

AnsiString IntToStr(std::int64_t v) { return std::to_string(v); }

bool TryStrToInt(const AnsiString& s, Integer& value)
{
  return TryParseInt(s, value);
}

bool TryParseInt(std::string_view s, Integer& value)
{
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ')
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == s.size())
    return false;

  std::uint64_t magnitude = 0;
  const int base = hex ? 16 : 10;
  // Hexadecimal takes all 32 bits; decimal stops at the magnitude of INT32_MIN.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  for (; i < s.size(); ++i) {
    const int d = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
    if (d < 0)
      return false;
    magnitude = magnitude * std::uint64_t(base) + std::uint64_t(d);
    if (magnitude > limit)
      return false;
  }
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  if (negative)
    bits = 0u - bits;
  value = static_cast<Integer>(bits);
  return true;
}

Integer StrToInt(const AnsiString& s)
{
  Integer v = 0;
  if (!TryStrToInt(s, v))
    raiseBadInteger(s);
  return v;
}

Integer StrToIntDef(const AnsiString& s, Integer fallback)
{
  Integer v = 0;
  return TryStrToInt(s, v) ? v : fallback;
}

namespace {

//! Splits to_chars' scientific text "[-]d[.ddd]e[+-]xx" into its digits (trailing zeros
//! dropped, at least one kept) and decimal exponent.
void splitScientific(const char* sci, const char* end, bool& negative, char* digits, std::size_t& nd,
                     int& exponent)
{
  negative = sci[0] == '-';
  const char* p = sci + (negative ? 1 : 0);
  nd = 0;
  for (; *p != 'e'; ++p)
    if (*p != '.')
      digits[nd++] = *p;
  while (nd > 1 && digits[nd - 1] == '0')
    --nd;
  ++p;  // the 'e'
  const bool negativeExponent = *p == '-';
  if (*p == '-' || *p == '+')
    ++p;
  exponent = 0;
  for (; p < end; ++p)
    exponent = exponent * 10 + (*p - '0');
  if (negativeExponent)
    exponent = -exponent;
}

//! FloatToStr's layout of significant digits d1 d2 … times 10^exponent (d1 before the point).
std::size_t layOut(char* out, bool negative, const char* digits, std::size_t nd, int exponent,
                   char decimalSeparator)
{
  std::size_t n = 0;
  if (negative)
    out[n++] = '-';
  if (exponent >= 15 || exponent < -5) {
    out[n++] = digits[0];
    if (nd > 1) {
      out[n++] = decimalSeparator;
      std::memcpy(out + n, digits + 1, nd - 1);
      n += nd - 1;
    }
    out[n++] = 'E';
    n = std::size_t(std::to_chars(out + n, out + kFloatCharsMax, exponent).ptr - out);
  } else if (exponent >= 0) {
    const std::size_t intDigits = std::size_t(exponent) + 1;
    if (nd <= intDigits) {
      std::memcpy(out + n, digits, nd);
      n += nd;
      std::memset(out + n, '0', intDigits - nd);
      n += intDigits - nd;
    } else {
      std::memcpy(out + n, digits, intDigits);
      n += intDigits;
      out[n++] = decimalSeparator;
      std::memcpy(out + n, digits + intDigits, nd - intDigits);
      n += nd - intDigits;
    }
  } else {
    out[n++] = '0';
    out[n++] = decimalSeparator;
    const std::size_t zeros = std::size_t(-exponent - 1);
    std::memset(out + n, '0', zeros);
    n += zeros;
    std::memcpy(out + n, digits, nd);
    n += nd;
  }
  return n;
}

}  // namespace


std::size_t FloatToChars(char* out, double v, char decimalSeparator)
{
  auto put = [out](std::string_view t) {
    std::memcpy(out, t.data(), t.size());
    return t.size();
  };
  if (std::isnan(v))
    return put("NAN");
  if (std::isinf(v))
    return put(v < 0 ? "-INF" : "INF");
  if (v == 0)
    return put("0");

  // 15 significant digits in scientific form give the digits and the decimal exponent.
  char sci[64];
  const auto res = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
  bool negative = false;
  char digits[24];
  std::size_t nd = 0;
  int exponent = 0;
  splitScientific(sci, res.ptr, negative, digits, nd, exponent);
  return layOut(out, negative, digits, nd, exponent, decimalSeparator);
}

std::size_t SingleToChars(char* out, float v, char decimalSeparator)
{
  if (!std::isfinite(v)) {
    out[0] = '0';
    return 1;
  }
  if (v == 0)
    return FloatToChars(out, 0.0, decimalSeparator);
  // The float's shortest text, in to_chars' own choice of fixed or scientific form; the double
  // it denotes is what a reader gets.
  char text[64];
  const auto res = std::to_chars(text, text + sizeof text, v);
  double shortest = 0;
  std::from_chars(text, res.ptr, shortest);
  // A reader goes through a double: keep the short form only when that lands on v.
  if (static_cast<float>(shortest) != v)
    return FloatToChars(out, double(v), decimalSeparator);
  bool negative = false;
  char digits[24];
  std::size_t nd = 0;
  int exponent = 0;
  if (std::find(text, res.ptr, 'e') != res.ptr) {
    splitScientific(text, res.ptr, negative, digits, nd, exponent);
  } else {
    // Fixed form: large integers come with all their digits, which may be more than 15.
    const char* p = text;
    negative = *p == '-';
    p += negative ? 1 : 0;
    int pointAt = -1;  // digits before the point
    int seen = 0;      // digits read, leading zeros included
    int leading = 0;   // leading zeros
    bool significant = false;
    for (; p < res.ptr; ++p) {
      if (*p == '.') {
        pointAt = seen;
        continue;
      }
      ++seen;
      if (!significant && *p == '0') {
        ++leading;
        continue;
      }
      significant = true;
      if (nd == sizeof digits)
        return FloatToChars(out, shortest, decimalSeparator);
      digits[nd++] = *p;
    }
    if (pointAt < 0)
      pointAt = seen;
    exponent = pointAt - leading - 1;
    while (nd > 1 && digits[nd - 1] == '0')
      --nd;
  }
  // Up to 15 significant digits print from the double as they are; more are rounded by it.
  if (nd > 15)
    return FloatToChars(out, shortest, decimalSeparator);
  return layOut(out, negative, digits, nd, exponent, decimalSeparator);
}

AnsiString FloatToStr(double v, char decimalSeparator)
{
  char buf[kFloatCharsMax];
  return AnsiString(buf, FloatToChars(buf, v, decimalSeparator));
}

bool TryParseFloat(std::string_view s, double& value, char decimalSeparator)
{
  const std::string_view t = trimmed(s);
  // Normalise to the C form that from_chars reads, checking the grammar on the way. The C
  // form is never longer than the text.
  char small[128];
  std::string large;
  char* c = small;
  if (t.size() > sizeof small) {
    large.resize(t.size());
    c = large.data();
  }
  std::size_t n = 0;
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-')
      c[n++] = '-';
    ++i;
  }
  int mantissaDigits = 0;
  bool seenSeparator = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      c[n++] = t[i];
      ++mantissaDigits;
    } else if (t[i] == decimalSeparator && !seenSeparator) {
      c[n++] = '.';
      seenSeparator = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0)
    return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    c[n++] = 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
      c[n++] = t[i++];
    int exponentDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++exponentDigits)
      c[n++] = t[i];
    if (exponentDigits == 0)
      return false;
  }
  if (i != t.size())
    return false;
  double v = 0;
  const auto res = std::from_chars(c, c + n, v);
  if (res.ec != std::errc() || res.ptr != c + n || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

bool TryStrToFloat(const AnsiString& s, double& value, char decimalSeparator)
{
  return TryParseFloat(s, value, decimalSeparator);
}

double StrToFloat(const AnsiString& s, char decimalSeparator)
{
  double v = 0;
  if (!TryStrToFloat(s, v, decimalSeparator))
    raiseBadFloat(s);
  return v;
}

double StrToFloatDef(const AnsiString& s, double fallback, char decimalSeparator)
{
  double v = 0;
  return TryStrToFloat(s, v, decimalSeparator) ? v : fallback;
}

// ---- length-prefixed fields ----------------------------------------------------------------

AnsiString ReadShortString(const Byte* field, int capacity)
{
  if (field == nullptr || capacity < 0)
    return {};
  const int length = std::min<int>(field[0], capacity);
  return AnsiString(reinterpret_cast<const char*>(field + 1), std::size_t(length));
}

void WriteShortString(Byte* field, int capacity, const AnsiString& s)
{
  if (field == nullptr || capacity < 0)
    return;
  const std::size_t n = std::min({s.size(), std::size_t(capacity), std::size_t(255)});
  field[0] = static_cast<Byte>(n);
  std::memcpy(field + 1, s.data(), n);
  std::memset(field + 1 + n, 0, std::size_t(capacity) - n);
}

}  // namespace korvane
