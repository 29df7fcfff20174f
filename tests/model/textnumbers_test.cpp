// Tests of the text format's fast number conversions: each must answer exactly what the
// general platform conversion answers, on the shapes it takes a short way for and on the
// ones it hands on.
#include "model/textnumbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace korvane;

namespace {

std::string formatted(float v, char sep)
{
  char out[kFloatCharsMax];
  return std::string(out, FormatCoordinate(out, v, sep));
}

std::string reference(float v, char sep)
{
  char out[kFloatCharsMax];
  return std::string(out, SingleToChars(out, v, sep));
}

// Coordinates as maps hold them (whole, with a few decimals, scaled by powers of two, results
// of float arithmetic), the edges of the short paths (2^-10, 2^24, the binade ends around them,
// ties between two shortest candidates) and arbitrary bit patterns.
TEST(TextNumbersTest, CoordinatesAreWrittenAsSingleToCharsWritesThem)
{
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 0.5f, 2315.35f, 1154.825f, -63500.5f,
                               16777215.0f, 16777216.0f, 16777217.0f, 8388607.5f, 4194303.75f,
                               2097152.25f, 2097152.75f, 1048576.125f, 0x1p-10f, 0x1.fffffep-11f,
                               0x1.000002p-10f, 9.765625e-4f, 1e-3f, 1e-5f, 3.4028235e38f, 1.4e-45f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::nanf("")};
  for (int e = -12; e <= 25; ++e) {  // powers of two and their neighbours
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e30f)});
  }
  std::mt19937 rng(17);
  for (int i = 0; i < 40000; ++i) {
    values.push_back(std::bit_cast<float>(std::uint32_t(rng())));
    values.push_back(float(int(rng() % 2000001) - 1000000) / float(1 << (rng() % 12)));
    values.push_back(float(int(rng() % 20000001) - 10000000) / std::pow(10.0f, float(rng() % 7)));
    values.push_back(float(rng() % 100000) * 0.7071f - 12.345f);
    // Every float of a binade near the top of the short path, where ties occur.
    values.push_back(std::bit_cast<float>(0x4A000000u + (std::uint32_t(rng()) & 0xFFFFFFu)));
  }
  for (const float v : values)
    for (const char sep : {'.', ','})
      ASSERT_EQ(formatted(v, sep), reference(v, sep)) << std::bit_cast<std::uint32_t>(v);
}

TEST(TextNumbersTest, IntegersAreWrittenInDecimal)
{
  for (const std::int64_t v : {std::int64_t(0), std::int64_t(-1), std::int64_t(7), std::int64_t(12500670),
                               std::int64_t(std::numeric_limits<Integer>::min()),
                               std::numeric_limits<std::int64_t>::max()}) {
    char out[24];
    EXPECT_EQ(std::string(out, FormatInteger(out, v)), std::to_string(v));
  }
}

//! What the reader read before: TryParseFloat with ".", then ",", then the locale's separator.
bool referenceDecimal(std::string_view s, double& v, char sep)
{
  return TryParseFloat(s, v, '.') || TryParseFloat(s, v, ',') || TryParseFloat(s, v, sep);
}

void expectSameDecimal(const std::string& s, char sep)
{
  double fast = -12345, ref = -12345;
  const bool okFast = ParseDecimal(s, fast, sep);
  const bool okRef = referenceDecimal(s, ref, sep);
  ASSERT_EQ(okFast, okRef) << '"' << s << "\" sep " << sep;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(ref))
      << '"' << s << "\" sep " << sep;
}

TEST(TextNumbersTest, DecimalsReadAsTheGeneralConversionReadsThem)
{
  const std::vector<std::string> texts = {
      "0", "-0", "+0", "1", "-1", "+7", "2315.35", "2315,35", "-63500.5", "5.", "-5,", ".5", ",5", "-.5",
      ".", ",", "-", "+", "", " 1", "1 ", " ", "1.2.3", "1,2.3", "1.2,3", "1e5", "1.5E-3", "1e39", "1e",
      "--1", "+-1", "0x10", "$10", "abc", "1;2", "12x", "123456789012345", "1234567890123456",
      "12345678901234567890", "0.000000000000001", "0.0000000000000001", "99999999999999.9",
      "9999999999999999", "000000000000000001", "3.4028235e38", "1'5", "1\x01", "\t2", "2\r",
      "16777217", "0.1", "0.30000000000000004", "123456.789012", "-0.000", "1.0000000000000"};
  for (const std::string& s : texts)
    for (const char sep : {'.', ',', '\'', 'e', '-', '5'})
      expectSameDecimal(s, sep);

  // Random texts of the characters that matter, and every float's own text.
  std::mt19937 rng(1251);
  const char alphabet[] = "0123456789.,-+eE ;x";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = int(rng() % 20);
    for (int j = 0; j < n; ++j)
      s += alphabet[rng() % (sizeof alphabet - 1)];
    expectSameDecimal(s, rng() % 2 ? '.' : ',');
    std::string digits;
    const int nd = 1 + int(rng() % 18);
    for (int j = 0; j < nd; ++j)
      digits += char('0' + rng() % 10);
    digits.insert(rng() % (digits.size() + 1), 1, rng() % 2 ? '.' : ',');
    if (rng() % 2)
      digits.insert(0, 1, '-');
    expectSameDecimal(digits, '.');
    expectSameDecimal(formatted(std::bit_cast<float>(std::uint32_t(rng())), ','), '.');
  }
}

TEST(TextNumbersTest, IntegersReadAsTheGeneralConversionReadsThem)
{
  std::vector<std::string> texts = {"0", "-0", "+0", "7", "-7", "007", "123456789", "-123456789",
                                    "999999999", "1234567890", "2147483647", "2147483648", "-2147483648",
                                    "-2147483649", "99999999999", "", "-", "+", " 5", "5 ", "5x",
                                    "$FF", "-$10", "0x1F", "0X1f", "$FFFFFFFF", "$100000000", "1.5", "1e3"};
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789-+$xX aF";
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = int(rng() % 13);
    for (int j = 0; j < n; ++j)
      s += alphabet[rng() % (sizeof alphabet - 1)];
    texts.push_back(s);
    texts.push_back(std::to_string(std::int64_t(std::int32_t(rng())) * (rng() % 3 ? 1 : 3)));
  }
  for (const std::string& s : texts) {
    Integer fast = -12345, ref = -12345;
    const bool okFast = ParseInteger(s, fast);
    const bool okRef = TryParseInt(s, ref);
    ASSERT_EQ(okFast, okRef) << '"' << s << '"';
    ASSERT_EQ(fast, ref) << '"' << s << '"';
  }
}

}  // namespace
