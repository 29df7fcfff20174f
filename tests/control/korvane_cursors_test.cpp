// Tests of the map's cursors: a map's construction registers all 21 numbers, each image
// small with its hot spot on the drawing and where its purpose puts it, and a picture of the
// whole set.
#include "control/korvane.h"
#include "platform/cursors.h"
#include "platform/mapcursors.h"
#include "support/golden.h"

#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(MapCursorsTest, ConstructionRegistersEveryMapCursor)
{
  Screen()->ClearCursors();
  TKorvane map;
  for (TCursor id = 1000; id <= 1020; ++id) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(Screen()->HasCursor(id));
    const QCursor cursor = Screen()->Cursors(id);
    const QImage image = cursor.pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_LE(image.width(), 32);
    EXPECT_LE(image.height(), 32);
    const QPoint hot = cursor.hotSpot();
    ASSERT_TRUE(image.rect().contains(hot)) << hot.x() << "," << hot.y();
    EXPECT_GT(qAlpha(image.pixel(hot)), 0) << "the hot spot lies on the drawing";
  }
  EXPECT_FALSE(Screen()->HasCursor(1021));
}

// Where the hot spot of each cursor lies, in a 32 x 32 image: a number of pixels from an
// edge, or the middle.
TEST(MapCursorsTest, HotSpotsMatchTheirPurpose)
{
  enum Where { Low, Mid, High };
  struct Case {
    TCursor id;
    Where x, y;
  };
  const Case cases[] = {
      {1000, Low, Mid},  {1001, Mid, Low},   {1002, High, Mid}, {1003, Mid, High},  // edge arrows: tips
      {1004, Low, Low},  {1005, High, Low},  {1006, High, High}, {1007, Low, High},
      {1008, Mid, Mid},  {1009, Mid, Mid},   {1010, Mid, Mid},                       // lens, rotate, vertex
      {1011, Mid, Mid},  {1012, Mid, Mid},   {1013, Mid, Mid},  {1014, Mid, Mid},    // middle scroll: origin
      {1015, Mid, Mid},  {1016, Mid, Mid},   {1017, Mid, Mid},  {1018, Mid, Mid},
      {1019, Low, High}, {1020, Mid, Mid},                                           // eyedropper tip, hand
  };
  auto near = [](int v, Where w) {
    switch (w) {
      case Low: return v <= 1;
      case High: return v >= 30;
      default: return v >= 10 && v <= 21;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CursorImage image = MapCursorImage(c.id);
    ASSERT_EQ(image.image.size(), QSize(32, 32));
    EXPECT_TRUE(near(image.hotSpot.x(), c.x)) << image.hotSpot.x();
    EXPECT_TRUE(near(image.hotSpot.y(), c.y)) << image.hotSpot.y();
  }
  EXPECT_TRUE(MapCursorImage(999).image.isNull());
  EXPECT_TRUE(MapCursorImage(1021).image.isNull());
}

// The middle-button scroll cursors show an arrowhead beside the origin ring, toward where
// the map travels: the drawing's weight lies on that side of the hot spot.
TEST(MapCursorsTest, MiddleScrollArrowsPointTheirWay)
{
  const QPoint ways[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int d = 0; d < 8; ++d) {
    SCOPED_TRACE(1011 + d);
    const CursorImage c = MapCursorImage(TCursor(1011 + d));
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (qAlpha(c.image.pixel(x, y)) > 0) {
          sx += x - c.hotSpot.x();
          sy += y - c.hotSpot.y();
          ++n;
        }
    ASSERT_GT(n, 0);
    const QPoint way = ways[d];
    EXPECT_EQ(way.x(), sx / n > 1 ? 1 : sx / n < -1 ? -1 : 0) << sx / n;
    EXPECT_EQ(way.y(), sy / n > 1 ? 1 : sy / n < -1 ? -1 : 0) << sy / n;
  }
}

//! The 21 cursors in three rows of seven on grey, twice their size, for looking at.
QImage cursorSheet(int zoom)
{
  const int cell = 36 * zoom;
  QImage sheet(7 * cell, 3 * cell, QImage::Format_ARGB32);
  sheet.fill(QColor(0x90, 0xA0, 0x90));
  QPainter p(&sheet);
  for (int i = 0; i < 21; ++i) {
    const CursorImage c = MapCursorImage(TCursor(1000 + i));
    const QPoint at((i % 7) * cell + 2 * zoom, (i / 7) * cell + 2 * zoom);
    p.drawImage(QRect(at, QSize(32 * zoom, 32 * zoom)), c.image);
  }
  return sheet;
}

TEST(MapCursorsTest, SheetOfAllCursors)
{
  testing::ExpectMatchesGolden(cursorSheet(2), "map_cursors");
}

}  // namespace
}  // namespace korvane
