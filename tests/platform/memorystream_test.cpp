// Tests of the memory stream's growth: its room grows ahead of its size and survives
// shrinking, so every way of writing, cutting and extending must still show exactly the bytes
// written and zeros in every gap, never bytes left in the room from before.
#include "platform/streams.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace korvane {
namespace {

std::string contentOf(const TMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

TEST(TMemoryStreamGrowthTest, RoomFromBeforeNeverShowsThroughAGap)
{
  struct Case {
    const char* name;
    int64 cutTo;      // SetSize after writing 4096 bytes of 'x'
    int64 seekTo;     // then the position
    int64 growTo;     // then SetSize, or -1 for a write of "end" at the position
  } cases[] = {
      {"grow by SetSize", 10, 0, 3000},
      {"write past the end", 10, 2000, -1},
      {"cut to nothing, write past the end", 0, 4000, -1},
      {"write inside, then grow", 100, 50, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream m;
    m.writeBytes(std::string(4096, 'x'));
    m.SetSize(c.cutTo);
    m.SetPosition(c.seekTo);
    std::string expected = std::string(std::size_t(c.cutTo), 'x');
    if (c.growTo >= 0) {
      m.SetSize(c.growTo);
      expected.resize(std::size_t(c.growTo), '\0');
    } else {
      m.writeBytes("end");
      expected.resize(std::size_t(c.seekTo), '\0');
      expected += "end";
    }
    EXPECT_EQ(contentOf(m), expected);
  }
}

// Writes, seeks and size changes of every size, against a plain string that does the same.
TEST(TMemoryStreamGrowthTest, RandomWritesSeeksAndCutsMatchAPlainModel)
{
  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    TMemoryStream m;
    std::string model;
    std::size_t position = 0;
    for (int step = 0; step < 200; ++step) {
      const unsigned op = rng() % 10;
      if (op < 6) {
        const std::size_t n = rng() % (op == 0 ? 70000 : 300);
        std::string piece(n, '\0');
        for (char& ch : piece)
          ch = char('a' + rng() % 26);
        m.writeBytes(piece);
        if (model.size() < position + n)
          model.resize(position + n, '\0');
        model.replace(position, n, piece);
        position += n;
      } else if (op < 8) {
        position = rng() % (model.size() + 500);
        m.SetPosition(int64(position));
      } else {
        const std::size_t size = rng() % (model.size() + 2000);
        m.SetSize(int64(size));
        model.resize(size, '\0');
        position = std::min(position, size);
      }
      ASSERT_EQ(m.Position(), int64(position));
      ASSERT_EQ(m.Size(), int64(model.size()));
    }
    ASSERT_EQ(contentOf(m), model) << "round " << round;
    m.SetPosition(0);
    std::string back(model.size(), '\0');
    if (!back.empty())
      m.ReadBuffer(back.data(), Integer(back.size()));
    EXPECT_EQ(back, model);
  }
}

}  // namespace
}  // namespace korvane
