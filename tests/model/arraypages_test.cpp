// Handing an array's pages back to the system leaves every byte outside the given range as
// it was, whatever the alignment of the range's ends.
#include "model/sharedblock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

namespace korvane {
namespace {

TEST(ReleaseArrayPagesTest, BytesOutsideTheRangeKeepTheirValues)
{
  const std::size_t bytes = kLargeArrayBytes + 3 * 4096 + 100;
  struct Range {
    std::size_t from, to;
  };
  for (const Range r : {Range{0, bytes}, Range{1, 4095}, Range{4095, 3 * 4096 + 1}, Range{5000, 2 * 4096},
                        Range{bytes - 5000, bytes + 7}, Range{4096, 4096}}) {
    auto* p = static_cast<Byte*>(AllocateArray(bytes));
    for (std::size_t i = 0; i < bytes; ++i)
      p[i] = Byte(i * 31 + 7);
    ReleaseArrayPages(p, bytes, r.from, r.to);
    std::size_t cleared = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      if (p[i] == Byte(i * 31 + 7))
        continue;
      ASSERT_TRUE(i >= r.from && i < r.to) << "byte " << i << " outside [" << r.from << ", " << r.to << ")";
      ASSERT_EQ(p[i], 0) << i;
      ++cleared;
    }
    // Only whole pages are given back: a range within one page clears nothing.
    if (r.to - r.from < 4096) {
      EXPECT_EQ(cleared, 0U);
    }
    FreeArray(p, bytes);
  }
}

}  // namespace
}  // namespace korvane
