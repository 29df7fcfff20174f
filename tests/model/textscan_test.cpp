// Tests of the text reader's line scanning: the word-at-a-time line-end search and key split
// against their byte-at-a-time twins, on every length and position that decides a word's
// handling, with bytes beyond the line that would mislead a scan running past its end.
#include "model/textscan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

std::string plainTrim(std::string_view s)
{
  std::size_t b = 0, e = s.size();
  while (b < e && Byte(s[b]) <= ' ')
    ++b;
  while (e > b && Byte(s[e - 1]) <= ' ')
    --e;
  return std::string(s.substr(b, e - b));
}

// Every start and end inside buffers with line feeds at chosen places, among bytes that differ
// from LF in one bit (0x0B, 0x8A, 0x0E) or are LF's neighbours.
TEST(TextScanTest, LineFeedSearchMatchesTheByteLoopAtEveryOffset)
{
  std::mt19937 rng(3);
  const char fillers[] = {'\x0B', '\x8A', '\x0E', '\x09', 'a', '\xFF', '\0', '\x0A' ^ '\x80'};
  for (int round = 0; round < 300; ++round) {
    std::string buf(std::size_t(rng() % 70), ' ');
    for (char& c : buf)
      c = fillers[rng() % sizeof fillers];
    for (int lf = int(rng() % 4); lf > 0 && !buf.empty(); --lf)
      buf[rng() % buf.size()] = '\n';
    const char* base = buf.data();
    for (std::size_t from = 0; from <= buf.size(); ++from)
      for (std::size_t to = from; to <= buf.size(); ++to)
        ASSERT_EQ(FindLineFeed(base + from, base + to), FindLineFeedPlain(base + from, base + to))
            << "round " << round << " from " << from << " to " << to;
  }
}

struct Split {
  bool found;
  std::string key, raw, value;
  std::uint64_t low, high;
  bool operator==(const Split&) const = default;
};

Split fast(std::string_view line, const char* limit)
{
  KeyLine kl;
  const bool found = kl.split(line, limit);
  if (!found)
    return {false, {}, {}, {}, 0, 0};
  return {true, std::string(kl.key()), std::string(kl.rawValue()), std::string(kl.value()), kl.keyLow(),
          kl.keyHigh()};
}

Split plain(std::string_view line)
{
  KeyLine kl;
  const bool found = kl.splitPlain(line);
  if (!found)
    return {false, {}, {}, {}, 0, 0};
  return {true, std::string(kl.key()), std::string(kl.rawValue()), std::string(kl.value()), kl.keyLow(),
          kl.keyHigh()};
}

// The key's letters around the ASCII case ranges ('@' 'A' 'Z' '[' '`' 'a' 'z' '{'), 1251
// letters that must keep their case, and an "=" at every position from 0 to 24, with the
// line cut at every length; after the line come bytes holding "=" that belong to no line.
TEST(TextScanTest, KeySplitMatchesTheByteLoopForEveryKeyLengthAndCut)
{
  const std::string letters = "@AZ[`az{.\xE0\xC0\xFF\xB8\x7F 1";
  std::mt19937 rng(11);
  for (int round = 0; round < 60; ++round) {
    for (std::size_t eq = 0; eq <= 24; ++eq) {
      std::string line;
      for (std::size_t i = 0; i < eq; ++i)
        line += letters[rng() % letters.size()];
      line += '=';
      line += round % 3 == 0 ? " 12.5 " : round % 3 == 1 ? "FALSE" : "a=b";
      for (std::size_t cut = 0; cut <= line.size(); ++cut) {
        const std::string_view piece(line.data(), cut);
        const std::string held = std::string(piece) + "\n=X=Y=Z=W=V=U=T=S=R=Q=P=O=";
        const std::string_view view(held.data(), cut);
        SCOPED_TRACE(testing::Message() << "round " << round << " line '" << piece << "'");
        const Split expected = plain(piece);
        // Room to read whole words, and none past the line (the plain path).
        EXPECT_EQ(fast(view, held.data() + held.size()), expected);
        EXPECT_EQ(fast(view, held.data() + cut), expected);
      }
    }
  }
  // Without "=", with it only past the sixteenth byte, past the line, or in a long value.
  const char* lines[] = {"", "KODE", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOPQ=1", "ABCDEFGHIJKLMNOP=1",
                         "abcdefghijklmnopqrstuvwxyz=2", "X=" "0123456789012345678901234567890123"};
  for (const char* l : lines) {
    const std::string held = std::string(l) + "\n=====================";
    const std::string_view view(held.data(), std::strlen(l));
    EXPECT_EQ(fast(view, held.data() + held.size()), plain(view)) << l;
  }
}

// The reader splits line after line; one KeyLine split again must answer for its new line
// only, whichever path it takes, after a longer key, a shorter one or one too long to keep.
TEST(TextScanTest, AKeyLineSplitAgainAnswersForItsNewLineOnly)
{
  const char* lines[] = {"BRUSH.STYLE=1", "x=2", "abcdefghijklmnopq=3", "Pen.Color = 5", "=6",
                         "ABCDEFGHIJKLMNOP=7", "DOM=12a"};
  for (const bool wholeWords : {true, false}) {
    KeyLine reused;
    for (const char* l : lines) {
      const std::string held = std::string(l) + "\nZZZZZZZZZZZZZZZZZZZZ";
      const std::string_view line(held.data(), std::strlen(l));
      const bool found = wholeWords ? reused.split(line, held.data() + held.size()) : reused.splitPlain(line);
      ASSERT_TRUE(found) << l;
      const std::string_view prefix = line.substr(0, line.find('='));
      std::string upper;
      if (prefix.size() <= KeyLine::kLongestKey)
        for (const char c : prefix)
          upper += c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
      EXPECT_EQ(std::string(reused.key()), upper) << l;
      EXPECT_EQ(reused.keyLength(), upper.size()) << l;
      EXPECT_EQ(std::string(reused.rawValue()), std::string(line.substr(prefix.size() + 1))) << l;
      const Split fresh = fast(line, held.data() + held.size());
      EXPECT_EQ(reused.keyLow(), fresh.low) << l;
      EXPECT_EQ(reused.keyHigh(), fresh.high) << l;
    }
  }
}

TEST(TextScanTest, TrimCutsWhatTheGeneralTrimCuts)
{
  const char* values[] = {"", " ", "\t", "a", " a", "a ", " a ", "\x01", "\x01" "a\x01", "  ab  cd  ",
                          "\x7F", "\xA0x\xA0", "12.5\r", "\0x"};
  for (const char* v : values)
    EXPECT_EQ(std::string(TrimView(v)), plainTrim(v)) << v;
}

}  // namespace
}  // namespace korvane
