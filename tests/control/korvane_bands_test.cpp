// The map control's parallel bands as the host sees them: the same picture with bands on and
// off, and one thread while the host draws the background or hears of each object.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QImage>

#include "control/korvane_p.h"
#include "platform/bitmap.h"
#include "support/map_builder.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using namespace korvane::testing;
using Access = TKorvaneTestAccess;

// The fixture fills one map with overlapping objects; each test changes a setting or handler,
// calls rebuild() and then reads bands(), which tells of the latest rebuild only.
class KorvaneBandsTest : public ::testing::Test {
 protected:
  KorvaneBandsTest()
  {
    map.SetBounds(0, 0, 800, 600);
    map.Options().SetmpGuideLines(false);
    map.Options().SetmpNumberDom(true);
    map.Options().SetMinScaleAddress(50);
    for (int i = 0; i < 120; ++i) {
      // Twelve columns and ten rows: boxes 70 high at a step of 55 overlap the next row by 15, so
      // drawing order shows in the picture.
      const Single x = Single(10 + (i % 12) * 60), y = Single(10 + (i / 12) * 55);
      Access::add(map, Filled(x, y, x + 45, y + 70, TColor(0x102030 * (i % 7 + 1)), i % 5).House("12", "3"));
    }
    Access::add(map, Text(100, 80, 900, "Поперёк всех полос", 90).Plane(9));
    map.SetUseIndex(true);
    // A fixed count, so that the tests expecting bands do not hang on the machine's cores.
    map.SetBandThreads(4);
  }

  QImage rebuild()
  {
    map.SetRedrawNeeded(true);
    map.Risovan();
    // A deep copy: the next rebuild may draw into the same bitmap.
    return map.Picture().Bitmap().image().copy();
  }
  [[nodiscard]] int bands() { return Access::parts(map).renderer.lastBands(); }

  TKorvane map;
};

TEST_F(KorvaneBandsTest, BandsAreOnByDefaultAndGiveTheSamePicture)
{
  EXPECT_TRUE(map.ParallelBands());
  const QImage banded = rebuild();
  // Without this check the comparison below could pass with both pictures drawn on one thread.
  EXPECT_GT(bands(), 1);
  map.SetParallelBands(false);
  const QImage one = rebuild();
  EXPECT_EQ(bands(), 0);
  EXPECT_EQ(one, banded);
}

TEST_F(KorvaneBandsTest, HostHandlersKeepTheRebuildOnOneThread)
{
  // The handler does nothing: its being set is enough.
  map.OnPaintBackground = [](TCanvas&, Single, Single, Single, Single) {};
  (void)rebuild();
  EXPECT_EQ(bands(), 0) << "OnPaintBackground";
  // Cleared so that the next handler is tested alone.
  map.OnPaintBackground = nullptr;
  map.OnPaintObject = [](const TQELMapObjectMem&, TPen&, TBrush&) {};
  (void)rebuild();
  EXPECT_EQ(bands(), 0) << "OnPaintObject";
  map.OnPaintObject = nullptr;
  map.OnPixelLineEvent = [](const TQELMapObjectMem&, Integer, Integer, Integer, double, TCanvas&) {};
  (void)rebuild();
  EXPECT_EQ(bands(), 0) << "OnPixelLineEvent";
  map.OnPixelLineEvent = nullptr;
  (void)rebuild();
  // With the handlers gone the bands return.
  EXPECT_GT(bands(), 1);
}

TEST_F(KorvaneBandsTest, OneThreadMeansNoBands)
{
  map.SetBandThreads(1);
  (void)rebuild();
  EXPECT_EQ(bands(), 0);
  // A negative count becomes 0.
  map.SetBandThreads(-5);
  EXPECT_EQ(map.BandThreads(), 0);  // the machine's cores
}

}  // namespace
}  // namespace korvane
