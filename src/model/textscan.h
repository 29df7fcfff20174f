// textscan: the text format reader's line scanning — finding line ends, trimming, and
// splitting a key line into its upper-cased key and its value.
//
// Each fast routine has a plain twin that gives the same answer byte by byte; the fast one
// only reads whole words where the caller vouches that the bytes are there (`limit`: the end
// of the memory that holds the line, which may lie past the line's own end).
//
//   const char* lf = FindLineFeed(p, end);          // where the line starting at p ends
//   KeyLine kl;
//   if (kl.split(line, end)) use(kl.key(), kl.value());
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl.h"

namespace korvane {

//! `s` without the bytes up to ' ' at both ends, as Trim cuts them.
[[nodiscard]] inline std::string_view TrimView(std::string_view s)
{
  // Most values have no blank at either end.
  if (!s.empty() && Byte(s.front()) > ' ' && Byte(s.back()) > ' ')
    return s;
  std::size_t b = 0, e = s.size();
  while (b < e && Byte(s[b]) <= ' ')
    ++b;
  while (e > b && Byte(s[e - 1]) <= ' ')
    --e;
  return s.substr(b, e - b);
}

//! Where the first LF in [p, e) stands, or e; one byte at a time.
[[nodiscard]] inline const char* FindLineFeedPlain(const char* p, const char* e)
{
  while (p != e && *p != '\n')
    ++p;
  return p;
}

namespace textscan_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ull;

//! A flag bit (0x80) in the lowest byte of w that is zero; higher flags may be false.
[[nodiscard]] inline std::uint64_t lowestZeroByte(std::uint64_t w) { return (w - kOnes) & ~w & kHigh; }

//! Eight bytes at p as a little-endian word.
[[nodiscard]] inline std::uint64_t load8(const char* p)
{
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap64(w);
  return w;
}

//! The first n bytes of a word (n 0 … 8).
[[nodiscard]] inline std::uint64_t lowBytes(std::uint64_t w, std::size_t n)
{
  return n >= 8 ? w : w & ((std::uint64_t(1) << (8 * n)) - 1);
}

//! ASCII a … z in w made upper case; every other byte kept.
[[nodiscard]] inline std::uint64_t upperAscii(std::uint64_t w)
{
  const std::uint64_t seven = w & ~kHigh;
  const std::uint64_t atLeastA = (seven + kOnes * (0x80 - 'a')) & kHigh;
  const std::uint64_t aboveZ = (seven + kOnes * (0x80 - 'z' - 1)) & kHigh;
  const std::uint64_t lower = atLeastA & ~aboveZ & ~w;
  return w ^ (lower >> 2);  // 0x80 >> 2 is the case bit 0x20
}

}  // namespace textscan_detail

//! FindLineFeedPlain, sixteen or eight bytes at a time.
[[nodiscard]] inline const char* FindLineFeed(const char* p, const char* e)
{
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; e - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if (m != 0)
      return p + std::countr_zero(m);
  }
#endif
  using namespace textscan_detail;
  for (; e - p >= 8; p += 8) {
    const std::uint64_t zero = lowestZeroByte(load8(p) ^ (kOnes * '\n'));
    if (zero != 0)
      return p + (std::countr_zero(zero) >> 3);
  }
  return FindLineFeedPlain(p, e);
}

//! A key line: the key before the first "=", upper-cased in ASCII, and the rest. The views
//! stay valid while the line does.
class KeyLine {
 public:
  //! Keys longer than this match no key the reader knows; key() is then empty, as it is
  //! for a line that starts with "=".
  static constexpr std::size_t kLongestKey = 16;

  //! False when the line holds no "=". The bytes [line.data(), limit) must be readable.
  bool split(std::string_view line, const char* limit)
  {
    using namespace textscan_detail;
    if (limit - line.data() < 16)
      return splitPlain(line);
    // The first sixteen bytes as two words: the "=" among them, and the key folded in them.
    const std::uint64_t w0 = load8(line.data()), w1 = load8(line.data() + 8);
    std::size_t eq;
    if (const std::uint64_t z = lowestZeroByte(w0 ^ (kOnes * '=')))
      eq = std::size_t(std::countr_zero(z) >> 3);
    else if (const std::uint64_t z1 = lowestZeroByte(w1 ^ (kOnes * '=')))
      eq = 8 + std::size_t(std::countr_zero(z1) >> 3);
    else
      eq = 16;
    if (eq >= line.size())
      return false;  // the "=" found lies past the line's end, so the line holds none
    if (eq == 16) {
      const auto* found = static_cast<const char*>(std::memchr(line.data() + 16, '=', line.size() - 16));
      if (!found)
        return false;
      eq = std::size_t(found - line.data());
    }
    rawValue_ = line.substr(eq + 1);
    if (eq > kLongestKey)
      setKey(0, 0, 0);
    else
      setKey(upperAscii(lowBytes(w0, eq)), upperAscii(eq > 8 ? lowBytes(w1, eq - 8) : 0), eq);
    return true;
  }

  //! split, one byte at a time; needs no bytes past the line.
  bool splitPlain(std::string_view line)
  {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return false;
    rawValue_ = line.substr(eq + 1);
    std::uint64_t words[2] = {0, 0};
    if (eq <= kLongestKey) {
      for (std::size_t i = 0; i < eq; ++i) {
        const char c = line[i];
        const auto u = std::uint64_t(Byte(c >= 'a' && c <= 'z' ? c - 0x20 : c));
        words[i / 8] |= u << (8 * (i % 8));
      }
    }
    setKey(words[0], words[1], eq <= kLongestKey ? eq : 0);
    return true;
  }

  //! The upper-cased key; valid while this object is and until the next split.
  [[nodiscard]] std::string_view key() const { return {reinterpret_cast<const char*>(key_), length_}; }
  [[nodiscard]] std::size_t keyLength() const { return length_; }
  //! Key bytes 0 … 7 and 8 … 15 as one little-endian word each, zeros past the key.
  [[nodiscard]] std::uint64_t keyLow() const { return littleEndian(key_[0]); }
  [[nodiscard]] std::uint64_t keyHigh() const { return littleEndian(key_[1]); }
  [[nodiscard]] std::string_view rawValue() const { return rawValue_; }  //!< not trimmed
  [[nodiscard]] std::string_view value() const { return TrimView(rawValue_); }

 private:
  //! A word in memory order as a little-endian one, and back (the same swap).
  [[nodiscard]] static std::uint64_t littleEndian(std::uint64_t w)
  {
    if constexpr (std::endian::native == std::endian::big)
      w = __builtin_bswap64(w);
    return w;
  }
  //! The key as its two little-endian words (zeros past its end) and its length.
  void setKey(std::uint64_t low, std::uint64_t high, std::size_t length)
  {
    key_[0] = littleEndian(low);
    key_[1] = littleEndian(high);
    length_ = length;
  }

  //! The key's bytes in memory order, zeros past its end.
  std::uint64_t key_[2] = {0, 0};
  std::size_t length_ = 0;
  std::string_view rawValue_;
};

}  // namespace korvane
