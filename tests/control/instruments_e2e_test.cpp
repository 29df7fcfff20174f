// A user's session on the sample town through real mouse events: a building drawn with the
// polygon instrument, given an address through the edit buffer, saved, read back by another
// map and found there by its address; then everything undone, which gives the starting file
// again (LastCode aside: identifiers are never handed out twice).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "support/gesture_driver.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using testing::GestureDriver;

QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

//! The map saved into path with the header's LastCode taken as code.
QByteArray savedWithLastCode(TKorvane& map, const QString& path, Integer code)
{
  const Integer now = map.Header().LastCode;
  TKorvaneTestAccess::setLastCode(map, code);
  map.SetFileName(path);
  map.Save();
  TKorvaneTestAccess::setLastCode(map, now);
  return fileBytes(path);
}

TEST(InstrumentsSessionTest, DrawAddressSaveReloadFindAndUndoEverything)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TKorvane map;
  map.SetBounds(0, 0, 640, 480);
  map.Options().SetmpNoScroll(true);  // presses near the edge draw instead of scrolling
  map.SetFileName(QStringLiteral(KORVANE_SOURCE_DIR "/samples/town.map"));
  map.Load();
  map.SetUseIndex(true);
  const Integer objects = map.Objects().Count();
  ASSERT_GT(objects, 100);
  const Integer startCode = map.Header().LastCode;
  const QByteArray original = savedWithLastCode(map, dir.filePath("original.map"), startCode);

  // A street the map already has, and a house number it has not.
  AnsiString street;
  for (Integer i = 0; i < objects && street.empty(); ++i) {
    const TQELMapObjectMem o = map.Objects().Get(i);
    if (o.AdresData && o.AdresData->Ulica >= 0)
      street = map.GetStreetName(o.AdresData->Ulica);
  }
  ASSERT_FALSE(street.empty());
  const AnsiString house = "777";
  ASSERT_EQ(map.FindObjectAdres(-1, street, house), -1);

  // The building: four corners around the window's centre, a right press to end.
  const TQelMapPoint c = map.CenterEkran();
  const std::vector<TQelMapPoint> corners = {
      {c.X - 30, c.Y - 20}, {c.X + 30, c.Y - 20}, {c.X + 30, c.Y + 20}, {c.X - 30, c.Y + 20}};
  GestureDriver mouse(map);
  map.SetInstrument(iPolygon);
  mouse.click(corners[0]);
  for (std::size_t i = 1; i < corners.size(); ++i) {
    mouse.moveTo(corners[i], 3);
    mouse.click(corners[i]);
  }
  mouse.rightClick(corners.back());
  ASSERT_EQ(map.Objects().Count(), objects + 1);
  const Integer building = objects;
  const TQELMapObjectMem drawn = map.Objects().Get(building);
  EXPECT_EQ(drawn.Tag, okPolygon);
  ASSERT_EQ(drawn.vertexCount(), 5);  // the last vertex followed the pointer to the right press
  EXPECT_EQ(map.UndoCount(), 1);

  // The address, as a property panel would give it: one more step.
  map.EditObject(building);
  map.SetUndoArmed(true);
  map.AddObjectUndo(building, uModify);
  map.TekStreet1() = street;
  map.TekDom1() = house;
  map.PostObject();
  EXPECT_EQ(map.UndoCount(), 2);
  EXPECT_EQ(map.FindObjectAdres(-1, street, house), building);

  // Saved and read back by another map: the building is found by its address.
  const QString edited = dir.filePath("edited.map");
  map.SetFileName(edited);
  map.Save();
  TKorvane reader;
  reader.SetFileName(edited);
  reader.Load();
  const Integer found = reader.FindObjectAdres(-1, street, house);
  ASSERT_GE(found, 0);
  const TQELMapObjectMem back = reader.Objects().Get(found);
  ASSERT_EQ(back.vertexCount(), drawn.vertexCount());
  for (Integer i = 0; i < back.vertexCount(); ++i) {
    EXPECT_EQ(back.vertex(i).X, drawn.vertex(i).X);
    EXPECT_EQ(back.vertex(i).Y, drawn.vertex(i).Y);
  }

  // Everything undone: the starting file, byte for byte.
  while (map.CanUndo())
    map.Undo();
  EXPECT_EQ(map.Objects().Count(), objects);
  EXPECT_EQ(map.FindObjectAdres(-1, street, house), -1);
  EXPECT_EQ(savedWithLastCode(map, dir.filePath("undone.map"), startCode), original);
}

}  // namespace
}  // namespace korvane
