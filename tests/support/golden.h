// Comparing pictures with stored golden images (tests/data/golden/<name>.png).
//
//   ExpectMatchesGolden(map.Picture().Bitmap().image(), "town_at_100");
//   EXPECT_TRUE(MatchesGolden(image, "town_at_100", 2));   // the same, failing at this line
//
// A mismatch fails with the number of differing pixels and the largest difference of a
// colour channel, and writes <name>.actual.png and <name>.diff.png (differing pixels red)
// under <build>/tests/output/golden for looking at. A missing golden fails and says how to
// make it: run the test with KORVANE_UPDATE_GOLDEN=1, which writes (or overwrites) the
// golden from the picture instead of comparing, and passes.
#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace korvane::testing {

//! Pixels differ when a colour channel (alpha too) differs by more than `tolerance`.
::testing::AssertionResult MatchesGolden(const QImage& actual, const QString& name, int tolerance = 0);

//! EXPECT_TRUE(MatchesGolden(...)); the failure names the golden (use MatchesGolden directly
//! for the caller's line in the message).
void ExpectMatchesGolden(const QImage& actual, const QString& name, int tolerance = 0);

//! Pixels whose 32-bit words differ between two pictures of one size and 32-bit format; -1
//! when the sizes differ.
[[nodiscard]] int DifferingPixels(const QImage& a, const QImage& b);

}  // namespace korvane::testing
