// Tests of the Windows-1251 string routines: code page, case folding, collation, numbers and
// length-prefixed fields.
#include "platform/ansistring.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Takes int values because constants above 0x7F would be a narrowing error in a braced list of
// signed char.
AnsiString bytes(std::initializer_list<int> values)
{
  AnsiString s;
  for (int v : values)
    s.push_back(static_cast<char>(v));
  return s;
}

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size: 5
// gives 1 - 0 = 1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(AnsiStringTest, EveryByteRoundTripsThroughUnicode)
{
  AnsiString all;
  for (int b = 0; b < 256; ++b) {
    // The count-and-fill constructor keeps byte 0 as a string of length one.
    const AnsiString one(1, static_cast<char>(b));
    const QString u = AnsiToUnicode(one);
    ASSERT_EQ(u.size(), 1) << "byte " << b;
    EXPECT_EQ(UnicodeToAnsi(u), one) << "byte " << b;
    all.push_back(static_cast<char>(b));
  }
  // The joined string has a zero byte at its start, so both conversions must go by length and not
  // stop at a terminator.
  EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(all)), all);
}

TEST(AnsiStringTest, CodePageAssignsTheWindows1251Characters)
{
  struct Case {
    int byte;
    char16_t unicode;
  };
  // From 0xC0 up the code page runs parallel to Unicode from U+0410: 0xDF is 0x1F further and
  // gives U+042F. The other rows sample the upper half outside that run, plus one ASCII letter.
  const Case cases[] = {
      {0x41, u'A'},      {0x80, u'\u0402'}, {0x88, u'\u20AC'}, {0x98, u'\u0098'}, {0x99, u'\u2122'},
      {0xA0, u'\u00A0'}, {0xA5, u'\u0490'}, {0xA8, u'\u0401'}, {0xB8, u'\u0451'}, {0xB9, u'\u2116'},
      {0xBF, u'\u0457'}, {0xC0, u'\u0410'}, {0xDF, u'\u042F'}, {0xE0, u'\u0430'}, {0xFF, u'\u044F'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnsiCharToUnicode(Byte(c.byte)), c.unicode) << "byte " << c.byte;
}

TEST(AnsiStringTest, CodePageAgreesWithTheSystemConverter)
{
  // Which converters exist depends on how Qt was built, so an absent one skips the test instead of
  // failing it.
  QStringDecoder decoder("windows-1251");
  if (!decoder.isValid())
    GTEST_SKIP() << "no Windows-1251 converter in this Qt build";
  for (int b = 0; b < 256; ++b) {
    if (b == 0x98)
      continue;  // unassigned in the code page; ours keeps it as U+0098
    const char byte = static_cast<char>(b);
    const QString expected = decoder.decode(QByteArrayView(&byte, 1));
    EXPECT_EQ(AnsiToUnicode(AnsiString(1, byte)), expected) << "byte " << b;
  }
}

TEST(AnsiStringTest, UnmappableCharactersBecomeQuestionMarks)
{
  QString s = QString::fromUtf8("a日b");
  s += QChar(0x0081);                      // a C1 control other than U+0098
  s += QString::fromUtf8("😀");            // a surrogate pair: one character
  s += QChar(char16_t(0xD800));            // a lone surrogate
  // The c directly follows an unpaired high surrogate. A converter that took whatever comes next
  // as the second half would lose it.
  s += QChar(u'c');
  // One question mark stands for the ideograph between a and b, then one each for the control, the
  // whole surrogate pair and the lone surrogate.
  EXPECT_EQ(UnicodeToAnsi(s), "a?b???c");
}

TEST(AnsiStringTest, LettersOutsideTheCodePageAreTransliteratedByOneRule)
{
  struct Case {
    const char* utf8;
    const char* ansi;  // Latin only, so the expectation is plain ASCII
    int replaced;
  };
  // The last column counts source characters that were changed, not letters written: ß becomes two
  // letters but counts once, and in Łódź the d stays, which leaves 3.
  for (const Case& c : std::initializer_list<Case>{
           {"Goethestraße", "Goethestrasse", 1},
           {"GROSSE STRAẞE", "GROSSE STRASSE", 1},
           {"Crème brûlée", "Creme brulee", 3},
           {"Łódź", "Lodz", 3},
           {"Ærøskøbing", "AEroskobing", 3},
           {"Şişli Çarşı", "Sisli Carsi", 5},
           {"Nguyễn", "Nguyen", 1},
           {"Østre Œuvre", "Ostre OEuvre", 2},
           {"東京", "??", 2},
           {"Main Street", "Main Street", 0},
       }) {
    // Starts at zero in every case, so the check holds whether the call sets the counter or adds
    // to it.
    int replaced = 0;
    EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8(c.utf8), replaced), c.ansi) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
  // Cyrillic the code page lacks falls back to its base letter; what it holds stays.
  EXPECT_EQ(UnicodeToAnsi(QString::fromUtf8("ѝ ѐ й ё ї")), FromUtf8("и е й ё ї"));
  // The search key and the stored name meet in the same spelling.
  EXPECT_TRUE(AnsiSameText(FromUtf8("Goethestraße"), "GOETHESTRASSE"));
}

TEST(AnsiStringTest, Utf8LiteralsConvertBothWays)
{
  const AnsiString street = FromUtf8("улица Ленина, ё");
  // One byte per letter: у is U+0443, 0x13 past U+0430, hence 0xE0 + 0x13 = 0xF3. The final ё lies
  // outside that run, at 0xB8.
  EXPECT_EQ(street, bytes({0xF3, 0xEB, 0xE8, 0xF6, 0xE0, ' ', 0xCB, 0xE5, 0xED, 0xE8, 0xED, 0xE0, ',', ' ', 0xB8}));
  EXPECT_EQ(AnsiToUtf8(street), "улица Ленина, ё");
}

TEST(AnsiStringTest, CaseFoldingMatchesUnicodeForEveryByte)
{
  for (int b = 0; b < 256; ++b) {
    const QChar c(AnsiCharToUnicode(Byte(b)));
    const AnsiString upper = UnicodeToAnsi(QString(c).toUpper());
    const AnsiString lower = UnicodeToAnsi(QString(c).toLower());
    // A case partner outside the code page (µ's capital) leaves the byte as it is.
    const Byte expectedUpper = upper.size() == 1 && upper != "?" ? Byte(upper[0]) : Byte(b);
    // The question mark means "not in the code page", yet the byte for a real question mark is
    // still handled correctly: it takes the fallback branch, which returns the same byte.
    const Byte expectedLower = lower.size() == 1 && lower != "?" ? Byte(lower[0]) : Byte(b);
    EXPECT_EQ(AnsiUpperChar(Byte(b)), expectedUpper) << "byte " << b;
    EXPECT_EQ(AnsiLowerChar(Byte(b)), expectedLower) << "byte " << b;
  }
}

TEST(AnsiStringTest, AnsiCaseFoldsCyrillicAndAsciiCaseDoesNot)
{
  const AnsiString mixed = FromUtf8("Ёлка, ўсё, Ґанок, Main st. 5");
  EXPECT_EQ(AnsiUpperCase(mixed), FromUtf8("ЁЛКА, ЎСЁ, ҐАНОК, MAIN ST. 5"));
  EXPECT_EQ(AnsiLowerCase(FromUtf8("ЁЛКА ЇЖАК ЄВА ІВАН ЂАК")), FromUtf8("ёлка їжак єва іван ђак"));
  // The variants without the Ansi prefix change just the Latin letters; ё and ж keep their bytes.
  EXPECT_EQ(UpperCase(FromUtf8("key ёж")), FromUtf8("KEY ёж"));
  EXPECT_EQ(LowerCase(FromUtf8("KEY ЁЖ")), FromUtf8("key ЁЖ"));
}

TEST(AnsiStringTest, CompareTextOrdersLatinThenCyrillicWithYoAfterYe)
{
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"улица ленина", "УЛИЦА ЛЕНИНА", 0},
      {"ёЖ", "ЁЖ", 0},
      {"ABC", "abd", -1},
      {"zebra", "арбуз", -1},   // Latin before Cyrillic
      {"ЕЯ", "ЁА", -1},         // Ё after every Е…
      {"ЁЯ", "ЖА", -1},         // …and before Ж
      {"ЇЖАК", "АИСТ", -1},     // the other 1251 letters sort before А
      {"12", "A", -1},
      {"abc", "ab", 1},         // a proper prefix sorts first
      {"", "a", -1},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    const AnsiString a = FromUtf8(c.a);
    const AnsiString b = FromUtf8(c.b);
    EXPECT_EQ(sign(AnsiCompareText(a, b)), c.expected) << c.a << " vs " << c.b;
    // The swapped call must give the opposite sign. A comparison that is not antisymmetric would
    // break sorting and searching.
    EXPECT_EQ(sign(AnsiCompareText(b, a)), -c.expected) << c.b << " vs " << c.a;
    // Equality must agree with the ordering, so that a search by comparison and a direct test find
    // the same names.
    EXPECT_EQ(AnsiSameText(a, b), c.expected == 0) << c.a << " vs " << c.b;
  }
}

TEST(AnsiStringTest, CompareStrSeparatesCaseWithLowerFirst)
{
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Letters decide before case does. B against a gives 1, although the byte of B (0x42) is below
  // that of a (0x61); case counts once the letters tie, as in aB against ab.
  const Case cases[] = {
      {"a", "A", -1},  {"ё", "Ё", -1},  {"Улица", "улица", 1}, {"B", "a", 1},
      {"a", "B", -1},  {"ЁЖ", "ЁЖ", 0}, {"aB", "ab", 1},
  };
  for (const Case& c : cases) {
    const AnsiString a = FromUtf8(c.a);
    const AnsiString b = FromUtf8(c.b);
    EXPECT_EQ(sign(AnsiCompareStr(a, b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(AnsiCompareStr(b, a)), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(AnsiStringTest, TrimRemovesBlanksAndControlsButNotNoBreakSpace)
{
  struct Case {
    AnsiString in, both, left, right;
  };
  // The x also ends the hexadecimal escapes. A letter from a to f in its place would be read as
  // part of the escape and change the byte.
  const Case cases[] = {
      {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
      {"\x01x\x1F", "x", "x\x1F", "\x01x"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
      {"   ", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.in), c.both);
    EXPECT_EQ(TrimLeft(c.in), c.left);
    EXPECT_EQ(TrimRight(c.in), c.right);
  }
}

TEST(AnsiStringTest, AnsiPosIsOneBasedAndZeroWhenAbsent)
{
  const AnsiString s = FromUtf8("УЛИЦА ЛЕНИНА");
  // Five letters and a space take six bytes in this code page, so the match starts at 7. Counted
  // in UTF-8 bytes it would be 12.
  EXPECT_EQ(AnsiPos(FromUtf8("ЛЕН"), s), 7);
  EXPECT_EQ(AnsiPos(FromUtf8("У"), s), 1);
  EXPECT_EQ(AnsiPos(FromUtf8("лен"), s), 0);  // plain byte comparison
  // An empty needle counts as not found, unlike std::string::find, which would report a match at
  // the start.
  EXPECT_EQ(AnsiPos("", s), 0);
}

TEST(AnsiStringTest, StrToIntReadsDecimalAndHexadecimal)
{
  struct Case {
    const char* text;
    Integer value;
  };
  // Hexadecimal text may fill all 32 bits and is then taken as a signed pattern, so $FFFFFFFF is
  // -1, while decimal text must fit the signed range. Leading zeros do not mean octal: 007 is 7.
  const Case cases[] = {
      {"0", 0},          {"42", 42},           {"-17", -17},        {"+5", 5},
      {"  12", 12},      {"$FF", 255},         {"-$10", -16},       {"0x1f", 31},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},   {"007", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    // The default 99 is not among the expected values, so an unwanted fallback would show.
    EXPECT_EQ(StrToIntDef(c.text, 99), c.value) << c.text;
  }
}

TEST(AnsiStringTest, StrToIntRejectsMalformedAndOutOfRangeText)
{
  // Blanks are accepted before a number but not after it. The two decimal limits are each exceeded
  // by one, and $100000000 needs a 33rd bit.
  const char* bad[] = {"", " ", "12 ", "1.5", "abc", "$", "0x", "--1", "+-1", "2147483648",
                       "-2147483649", "$100000000", "99999999999999999999999999", "1e3"};
  for (const char* text : bad) {
    EXPECT_THROW((void)StrToInt(text), EConvertError) << text;
    EXPECT_EQ(StrToIntDef(text, -5), -5) << text;
  }
  try {
    (void)StrToInt(FromUtf8("дом 5"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The input is in the code page but the expected message is a UTF-8 literal, so the quoted
    // text must be converted back when the error is built.
    EXPECT_STREQ(e.what(), "'дом 5' is not a valid integer value");
  }
}

TEST(AnsiStringTest, FloatToStrWritesShortestFifteenDigitForm)
{
  struct Case {
    double value;
    const char* text;
  };
  // Up to 15 significant digits are written. 1e14 has exactly 15 and stays plain; 1e15 would need
  // 16 and switches to an exponent. On the small side 0.00001 is still plain and 1e-6 is not.
  // Negative zero loses its sign.
  const Case cases[] = {
      {0.0, "0"},          {-0.0, "0"},           {1.5, "1.5"},
      {-2.25, "-2.25"},    {0.1, "0.1"},          {100.0, "100"},
      {1.0 / 3, "0.333333333333333"},             {123456.789, "123456.789"},
      {1e14, "100000000000000"},                  {1e15, "1E15"},
      {1.5e20, "1.5E20"},  {0.00001, "0.00001"},  {1e-6, "1E-6"},
      {-2.5e-7, "-2.5E-7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
  EXPECT_EQ(FloatToStr(1.5, ','), "1,5");
  EXPECT_EQ(FloatToStr(-2.5e-7, ','), "-2,5E-7");
}

TEST(AnsiStringTest, StrToFloatUsesOnlyTheGivenSeparator)
{
  struct Case {
    const char* text;
    char separator;
    double value;
  };
  // Digits may be absent on one side of the separator, as in .5 or 5., but a separator alone is
  // rejected below.
  const Case good[] = {
      {"1.5", '.', 1.5},     {" -2.5e3 ", '.', -2500}, {"+.5", '.', 0.5}, {"5.", '.', 5},
      {"1E-7", '.', 1e-7},   {"1,5", ',', 1.5},        {"-0,25", ',', -0.25},
  };
  for (const Case& c : good)
    EXPECT_DOUBLE_EQ(StrToFloat(c.text, c.separator), c.value) << c.text;

  // The value column is not read for these rows. 1e999 is well formed but exceeds the range of a
  // double.
  const Case bad[] = {
      {"", '.', 0},    {".", '.', 0},   {"1.5.2", '.', 0}, {"abc", '.', 0}, {"1e", '.', 0},
      {"inf", '.', 0}, {"nan", '.', 0}, {"1,5", '.', 0},   {"1.5", ',', 0}, {"1e999", '.', 0},
  };
  for (const Case& c : bad) {
    EXPECT_THROW((void)StrToFloat(c.text, c.separator), EConvertError) << c.text;
    EXPECT_EQ(StrToFloatDef(c.text, 7.0, c.separator), 7.0) << c.text;
  }
  // These values have no more than 15 significant digits, so text and back is exact and plain
  // equality is right.
  for (double v : {1.5, 0.1, -1234.5678, 3e-9, 6.02e23})
    EXPECT_EQ(StrToFloat(FloatToStr(v, ','), ','), v);
}

TEST(AnsiStringTest, ReadShortStringClampsAHostileLengthByte)
{
  // The field is exactly capacity + 1 bytes on the heap, so reading past it would be caught.
  std::vector<Byte> field = {255, '1', '2', '3', '4', '5', '6'};
  // The length byte claims 255 characters; the result is limited to the capacity of 6.
  EXPECT_EQ(ReadShortString(field.data(), 6), "123456");
  field[0] = 3;
  EXPECT_EQ(ReadShortString(field.data(), 6), "123");
  field[0] = 0;
  EXPECT_EQ(ReadShortString(field.data(), 6), "");
  EXPECT_EQ(ReadShortString(field.data(), -1), "");
}

TEST(AnsiStringTest, WriteShortStringCutsAndZeroFills)
{
  // The filler 0xEE makes any byte left unwritten visible. The field has 7 bytes because capacity
  // counts characters and not the length byte.
  std::vector<Byte> field(7, 0xEE);
  WriteShortString(field.data(), 6, "ab");
  EXPECT_EQ(field, (std::vector<Byte>{2, 'a', 'b', 0, 0, 0, 0}));
  WriteShortString(field.data(), 6, "12345678");
  EXPECT_EQ(field, (std::vector<Byte>{6, '1', '2', '3', '4', '5', '6'}));

  const AnsiString name = FromUtf8("ДОМ 12А");
  WriteShortString(field.data(), 6, name);
  // The name has seven characters at one byte each, so it loses its last letter whole.
  EXPECT_EQ(ReadShortString(field.data(), 6), name.substr(0, 6));

  // A capacity beyond what a length byte can count stores at most 255 characters.
  std::vector<Byte> wide(301, 0xEE);
  // The length byte holds 255, the characters fill positions 1 to 255, and positions 256 to 300
  // are zeroed.
  WriteShortString(wide.data(), 300, AnsiString(300, 'x'));
  EXPECT_EQ(wide[0], 255);
  EXPECT_EQ(wide[255], 'x');
  EXPECT_EQ(wide[256], 0);
  EXPECT_EQ(wide[300], 0);

  std::vector<Byte> untouched(1, 0xEE);
  WriteShortString(untouched.data(), -1, "a");
  // With a negative capacity not even the length byte may be written.
  EXPECT_EQ(untouched[0], 0xEE);
}

// SingleToChars gives the bytes of the composition it replaces: the shortest decimal of the
// float read back as a double, formatted by FloatToChars (or the float itself when that double
// would not land on it), with either separator, over every binade and both signs.
TEST(AnsiStringTest, SingleToCharsWritesWhatTheShortestDoubleWouldWrite)
{
  // Builds the expected text the long way: float to shortest decimal, decimal to double, double to
  // text. For 0.1f this gives 0.1, whereas widening the float directly would show digits of its
  // binary error.
  const auto reference = [](float v, char sep) {
    char out[kFloatCharsMax];
    if (!std::isfinite(v))
      return std::string("0");
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    double shortest = 0;
    std::from_chars(buf, res.ptr, shortest);
    // Rounding twice can land on a neighbouring float; the exact value of the original is used
    // then.
    if (static_cast<float>(shortest) != v)
      shortest = v;
    return std::string(out, FloatToChars(out, shortest, sep));
  };
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1e-5f, 9.99999e-6f, 1e15f, 9.99999e14f,
                               123456.79f, -63500.5f, 3.4028235e38f, 1.17549435e-38f, 1.4e-45f,
                               std::numeric_limits<float>::infinity(), std::nanf("")};
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failure can be
  // repeated.
  std::mt19937 rng(1251);
  for (int i = 0; i < 100000; ++i) {
    // Random bit patterns spread evenly over the exponents, and so also reach subnormals,
    // infinities and NaNs.
    const std::uint32_t bits = rng();
    values.push_back(std::bit_cast<float>(bits));
    // Map-like coordinates: a few decimals on either side of the grid's range.
    values.push_back(float(int(rng() % 2000001) - 1000000) / float(1 << (rng() % 12)));
  }
  for (const float v : values)
    for (const char sep : {'.', ','}) {
      char out[kFloatCharsMax];
      // Stops at the first mismatch, as there are over 400,000 checks, and prints the bit pattern,
      // which identifies the float exactly.
      ASSERT_EQ(std::string(out, SingleToChars(out, v, sep)), reference(v, sep)) << std::bit_cast<std::uint32_t>(v);
    }
}

}  // namespace
}  // namespace korvane
