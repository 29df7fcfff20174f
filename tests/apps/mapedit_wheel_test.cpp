// mapedit turns on the map's wheel zoom: a turn over the map zooms about the pointer.
#include "mapedit/mainwindow.h"

#include <gtest/gtest.h>

#include "control/korvane.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

TEST(MapeditWheelTest, WheelOverTheMapZoomsAboutThePointer)
{
  MainWindow window;
  window.resize(800, 600);
  window.show();
  TKorvane& map = window.map();
  EXPECT_EQ(map.WheelZoom(), TWheelZoom::Plain);
  MapBuilder().Add(Box(0, 0, 400, 300)).LoadInto(map);
  map.ViewXY(200, 150, 100);
  const Integer before = map.Scale();
  Single x = 30, y = 40;
  map.TransKoordToMap(x, y);
  GestureDriver(map).wheel({x, y}, 120);
  EXPECT_GT(map.Scale(), before);
  Single px = x, py = y;
  map.TransKoordToMapObjectToEkran(px, py);
  EXPECT_NEAR(px, 30, 1.0);
  EXPECT_NEAR(py, 40, 1.0);
}

}  // namespace
}  // namespace korvane
