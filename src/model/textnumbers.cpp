// textnumbers: fast paths of the text format's number conversions.
#include "model/textnumbers.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace korvane {

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kPow10Int[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull};

//! The most decimals the fraction path tries. 5^12 < 2^28, so a float's 24-bit significand
//! (or a rounding bound's 25 bits) times 10^k stays exact in a double up to here.
constexpr int kMaxDecimals = 12;

//! "00" "01" … "99".
constexpr auto kPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[std::size_t(2 * i)] = char('0' + i / 10);
    t[std::size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return t;
}();

//! Writes exactly `n` decimal digits of v (leading zeros included) ending just before `end`.
template <typename U>
void fixedDigits(char* end, U v, int n)
{
  for (; n >= 2; n -= 2) {
    end -= 2;
    std::memcpy(end, &kPairs[std::size_t(v % 100) * 2], 2);
    v /= 100;
  }
  if (n == 1)
    end[-1] = char('0' + v % 10);
}

[[nodiscard]] int digitCount(std::uint32_t v)
{
  return v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : v < 100000 ? 5
       : v < 1000000 ? 6 : v < 10000000 ? 7 : v < 100000000 ? 8 : v < 1000000000 ? 9 : 10;
}

//! Writes v in decimal at out; answers the end.
char* putDigits(char* out, std::uint32_t v)
{
  const int n = digitCount(v);
  fixedDigits(out + n, v, n);
  return out + n;
}

//! The shortest decimal with at most kMaxDecimals decimals that rounds to the float a
//! (a non-integer in [2^-10, 2^24)), the one nearest to a when several have as many digits,
//! the even one on a tie; as m / 10^k. False when there is none or it does not read back
//! through a double onto a, as a reader goes.
bool shortestFraction(float a, std::uint64_t& m, int& k)
{
  // The rounding interval of a: half a unit in the last place on either side, a quarter
  // below a power of two; its ends belong to it when the significand is even.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(a);
  const auto biased = std::uint64_t(bits >> 23);
  const double half = std::bit_cast<double>((biased - 150 - 1 + 1023) << 52);  // ulp / 2
  const double up = half;
  const double down = (bits & 0x7FFFFF) == 0 ? half / 2 : half;
  const bool closed = (bits & 1) == 0;
  const double v = a;
  for (int d = 1; d <= kMaxDecimals; ++d) {
    const double scale = kPow10[d];
    const double x = v * scale;  // exact, as are the ends below
    const double lo = (v - down) * scale;
    const double hi = (v + up) * scale;
    const auto below = std::uint64_t(x);  // x > 0: truncation is the floor
    const double b = double(below), u = b + 1;
    const bool inB = closed ? lo <= b : lo < b;  // b <= x <= hi
    const bool inU = closed ? u <= hi : u < hi;  // u > x >= lo
    if (!inB && !inU)
      continue;
    std::uint64_t pick = below;
    if (inB && inU) {
      const double db = x - b, du = u - x;
      pick = db < du ? below : du < db ? below + 1 : below + (below & 1);
    } else if (inU) {
      pick = below + 1;
    }
    if (pick == 0 || pick % 10 == 0)
      return false;  // a shorter form would have been found: leave it to the general path
    if (static_cast<float>(double(pick) / scale) != a)
      return false;
    m = pick;
    k = d;
    return true;
  }
  return false;
}

}  // namespace

std::size_t FormatInteger(char* out, std::int64_t v)
{
  return std::size_t(std::to_chars(out, out + 24, v).ptr - out);
}

std::size_t FormatCoordinate(char* out, float v, char separator)
{
  const float a = std::fabs(v);
  if (!(a < 16777216.0f) || a < 0x1p-10f) {
    if (a == 0) {
      out[0] = '0';
      return 1;
    }
    return SingleToChars(out, v, separator);
  }
  std::size_t n = 0;
  if (v < 0)
    out[n++] = '-';
  const auto whole = std::uint32_t(a);
  if (float(whole) == a) {
    // A whole float below 2^24 is its own shortest decimal: every other number as short
    // lies a unit or more away, outside its rounding interval.
    return std::size_t(putDigits(out + n, whole) - out);
  }
  std::uint64_t m = 0;
  int k = 0;
  if (!shortestFraction(a, m, k))
    return SingleToChars(out, v, separator);
  char* at = putDigits(out + n, std::uint32_t(m / kPow10Int[k]));  // the whole part of a < 2^24
  *at++ = separator;
  const std::uint64_t fraction = m % kPow10Int[k];
  if (fraction <= 0xFFFFFFFFu)
    fixedDigits(at + k, std::uint32_t(fraction), k);
  else
    fixedDigits(at + k, fraction, k);
  return std::size_t(at + k - out);
}

bool ParseDecimal(std::string_view s, double& value, char separator)
{
  // Fast path: a sign, at most 15 digits and at most one "." or ",", nothing else. Such a
  // mantissa and its power of ten are exact doubles, so one division rounds as a full
  // conversion does.
  const char* p = s.data();
  const char* const e = p + s.size();
  bool negative = false;
  if (p != e && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t m = 0;  // wraps beyond 19 digits, which the count below refuses
  const char* const first = p;
  while (p != e && unsigned(*p - '0') <= 9)
    m = m * 10 + unsigned(*p++ - '0');
  std::ptrdiff_t digits = p - first;
  std::ptrdiff_t decimals = 0;
  if (p != e && (*p == '.' || *p == ',')) {
    const char* const fraction = ++p;
    while (p != e && unsigned(*p - '0') <= 9)
      m = m * 10 + unsigned(*p++ - '0');
    decimals = p - fraction;
    digits += decimals;
  }
  if (p == e && digits > 0 && digits <= 15) {
    const double d = double(m) / kPow10[decimals];
    value = negative ? -d : d;
    return true;
  }
  return TryParseFloat(s, value, '.') || TryParseFloat(s, value, ',') ||
         TryParseFloat(s, value, separator);
}

bool ParseInteger(std::string_view s, Integer& value)
{
  // Fast path: an optional "-" and one to nine decimal digits, which always fit.
  const char* p = s.data();
  const char* const e = p + s.size();
  const bool negative = p != e && *p == '-';
  if (negative)
    ++p;
  const std::ptrdiff_t n = e - p;
  if (n >= 1 && n <= 9) {
    std::uint32_t v = 0;
    for (; p != e; ++p) {
      const unsigned d = unsigned(*p) - '0';
      if (d > 9)
        return TryParseInt(s, value);
      v = v * 10 + d;
    }
    value = negative ? -Integer(v) : Integer(v);
    return true;
  }
  return TryParseInt(s, value);
}

}  // namespace korvane
