// Tests of the map control's context menus through real right presses of iPick: what the
// object menu shows for plain, locked and grouped objects and for several selected ones,
// the host's items and their handler, Qt's own context menu kept away, the vertex menu's
// edits, the centre menu, and the commands with their undo steps, including the requests
// that must change nothing. Menus are answered by a scripted seam; the map shows map units
// as pixels (scale 100, origin 0, 0).
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>

#include <vector>

#include "control/korvane.h"
#include "edit/contextmenu.h"
#include "platform/dialogs.h"
#include "platform/menus.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::Box;
using testing::GestureDriver;
using testing::MapBuilder;
using testing::Vertices;
using P = std::vector<TQelMapPoint>;

std::vector<TQelMapPoint> verticesOf(const TQELMapObjectMem& o)
{
  std::vector<TQelMapPoint> v;
  for (Integer i = 0; i < o.vertexCount(); ++i)
    v.push_back({o.vertex(i).X, o.vertex(i).Y});
  return v;
}

std::vector<Integer> kodes(const TKorvane& map)
{
  std::vector<Integer> k;
  for (const TQELMapObjectMem& o : map.Objects())
    k.push_back(o.Kode);
  return k;
}

const QString kLock = u"Запрет редактирования"_s;
const QString kUngroup = u"Разгруппировать"_s;
const QString kGroup = u"Группировать"_s;
const QStringList kPlainMenu{kLock,
                             u"-"_s,
                             u"Копировать объект"_s,
                             u"Удалить объект"_s,
                             u"-"_s,
                             u"На передний план"_s,
                             u"На задний план"_s,
                             u"-"_s,
                             u"Реинициализировать локальный центр объекта"_s};

class ContextMenuTest : public ::testing::Test {
 protected:
  ContextMenuTest()
  {
    map.SetBounds(0, 0, 400, 300);
    map.Options().SetmpNoScroll(true);  // presses near the edge go to the instrument
  }

  //! Loads the objects and shows map units as pixels.
  void load(const std::vector<TQELMapObjectMem>& objects)
  {
    MapBuilder m;
    for (const TQELMapObjectMem& o : objects)
      m.Add(o);
    m.LoadInto(map);
    map.SetScale(100);
    map.SetXWind(0);
    map.SetYWind(0);
    map.ClearUndo();
    map.SetSelectedObject(false);
    map.SelectedObjects().clear();
  }

  //! Object Index in the buffer and selected alone, its handles in Mode.
  void selectWithHandles(Integer Index, Integer Mode)
  {
    map.EditObject(Index);
    map.SelectedObjects() = {Index};
    map.SetSelectedObject(true);
    map.SetHandleMode(Mode);
  }

  [[nodiscard]] const ScriptedModalUi::PopupShown& lastPopup() const { return ui.popups().back(); }
  [[nodiscard]] TQELMapObjectMem object(Integer i) const { return map.Objects().Get(i); }

  ScriptedModalUi ui;
  ScopedModalUi use{ui};
  TKorvane map;
  GestureDriver mouse{map};
};

// ---- what the object menu shows -------------------------------------------------------------

TEST_F(ContextMenuTest, ConstructionBuildsTheObjectMenuAndTheFixedMenus)
{
  QStringList captions;
  for (Integer i = 0; i < map.ObjectMenu().Items().Count(); ++i)
    captions << map.ObjectMenu().Items().Items(i).Caption();
  EXPECT_EQ(captions, kPlainMenu);
  EXPECT_EQ(map.CentreMenu().Items().Count(), 1);
  EXPECT_EQ(map.VertexMenu().Items().Count(), 2);
  EXPECT_EQ(map.PopupMenu(), nullptr);
}

TEST_F(ContextMenuTest, UnlockedPolygonShowsTheCommandsInOrderUnchecked)
{
  load({Box(100, 100, 160, 160).Kode(1)});
  mouse.rightClick({130, 130});
  ASSERT_EQ(ui.popups().size(), 1u);
  EXPECT_EQ(lastPopup().captions, kPlainMenu);
  EXPECT_FALSE(lastPopup().checked.front());
  EXPECT_EQ(lastPopup().pos, map.mapToGlobal(QPoint(130, 130)));
  EXPECT_EQ(map.NomerEdit(), 0);
  EXPECT_TRUE(map.SelectedObject());
}

TEST_F(ContextMenuTest, LockedObjectsAndGroupsShowWhatTheirStateAllows)
{
  QStringList ungroup = kPlainMenu;
  ungroup.insert(2, kUngroup);
  const struct {
    const char* what;
    TQELMapObjectMem object;
    QStringList captions;
    bool checked;
  } cases[] = {
      {"locked polygon", Box(100, 100, 160, 160).Lock(), {kLock}, true},
      {"unlocked group", testing::Group({Box(100, 100, 160, 160), Box(120, 120, 150, 150)}), ungroup, false},
      {"locked group", testing::Group({Box(100, 100, 160, 160), Box(120, 120, 150, 150)}).Lock(), {kLock}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load({c.object});
    mouse.rightClick({105, 105});
    ASSERT_FALSE(ui.popups().empty());
    EXPECT_EQ(lastPopup().captions, c.captions);
    EXPECT_EQ(lastPopup().checked.front(), c.checked);
  }
}

TEST_F(ContextMenuTest, SeveralSelectedOfferGroupingAndTheTableKeepsOnlyTheLockFlag)
{
  load({Box(10, 10, 50, 50), Box(60, 10, 100, 50), testing::Group({Box(110, 10, 150, 50)})});
  for (TQelMapPoint p : P{{30, 30}, {80, 30}, {130, 30}})
    mouse.click(p, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(map.SelectedObjects().size(), 3u);
  mouse.rightClick({130, 30});  // a group, but three are selected
  EXPECT_TRUE(lastPopup().captions.contains(kGroup));
  EXPECT_FALSE(lastPopup().captions.contains(kUngroup));
  EXPECT_EQ(lastPopup().captions.indexOf(kGroup), 2);

  // The host hides the lock entry and a command: the command comes back at the next
  // opening, the lock entry does not.
  map.SelectedObjects().clear();
  map.SetPopUpMenuFlag(u"QELMAPMENULOCK"_s, false);
  map.SetPopUpMenuFlag(u"todelete"_s, false);  // unknown: nothing
  map.SetPopUpMenuFlag(u"tofront"_s, false);
  mouse.rightClick({30, 30});
  QStringList expected = kPlainMenu;
  expected.removeFirst();
  EXPECT_EQ(lastPopup().captions, expected);
}

// ---- the host's menu ------------------------------------------------------------------------

TEST_F(ContextMenuTest, HostItemsFollowASeparatorAndCallTheHostWithTheMap)
{
  load({Box(100, 100, 160, 160)});
  TPopupMenu host;
  int first = 0, second = 0, hostShown = 0;
  QObject* sender = nullptr;
  host.Items().addItem(u"Свойства объекта…"_s, u"props"_s, [&](QObject*) { ++first; });
  host.Items().addItem(u"Найти по адресу…"_s, u"find"_s, [&](QObject* s) {
    ++second;
    sender = s;
  });
  host.OnPopup = [&](QObject*) { ++hostShown; };
  map.SetPopupMenu(&host);
  EXPECT_EQ(map.PopupMenu(), &host);

  ui.answerPopupByName(u"_QelMapPopUp1"_s);
  mouse.rightClick({130, 130});
  ASSERT_EQ(ui.popups().size(), 1u);
  QStringList names{u"qelMapMenuLock"_s,  u"qelMapMenuLine1"_s, u"CloneObject"_s,   u"DeleteObject"_s,
                    u"qelMapMenuLine2"_s, u"ToFront"_s,         u"ToBack"_s,        u"qelMapMenuLine3"_s,
                    u"ReinitCentre1"_s,   u"_QelMapPopUp"_s,    u"_QelMapPopUp0"_s, u"_QelMapPopUp1"_s};
  EXPECT_EQ(lastPopup().names, names);
  EXPECT_EQ(lastPopup().captions.mid(9), (QStringList{u"-"_s, u"Свойства объекта…"_s, u"Найти по адресу…"_s}));
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(sender, &map);
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_FALSE(map.MousePressed());

  // Qt's own context menu request over the map shows nothing and goes no further.
  EXPECT_EQ(map.contextMenuPolicy(), Qt::PreventContextMenu);
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(130, 130), map.mapToGlobal(QPoint(130, 130)));
  QCoreApplication::sendEvent(&map, &keyboard);
  EXPECT_TRUE(keyboard.isAccepted());
  EXPECT_EQ(hostShown, 0);
  EXPECT_EQ(ui.popups().size(), 1u);

  // A host menu that goes away is forgotten; the separator alone stays out of the way.
  {
    TPopupMenu gone;
    map.SetPopupMenu(&gone);
  }
  EXPECT_EQ(map.PopupMenu(), nullptr);
  mouse.rightClick({130, 130});
  EXPECT_EQ(lastPopup().captions, kPlainMenu);
}

TEST_F(ContextMenuTest, HostHandlerMayRebuildTheMenuWhileItRuns)
{
  load({Box(100, 100, 160, 160)});
  TPopupMenu host;
  int calls = 0;
  host.Items().addItem(u"Again"_s, u"again"_s, [&](QObject*) {
    ++calls;
    map.AppendMenu();  // frees the menu and the table entry the click came from
  });
  map.SetPopupMenu(&host);
  ui.answerPopupByName(u"_QelMapPopUp0"_s);
  mouse.rightClick({130, 130});
  EXPECT_EQ(calls, 1);
  EXPECT_NE(map.ObjectMenu().Items().findByName(u"_QelMapPopUp0"_s), nullptr);
}

// ---- the vertex menu --------------------------------------------------------------------------

TEST_F(ContextMenuTest, DeletePixelOnATriangleAndOnATwoVertexLine)
{
  load({testing::Polygon(Vertices{{100, 100}, {200, 100}, {150, 180}})});
  selectWithHandles(0, 1);
  ui.answerPopupByName(u"DeletePixel"_s);
  mouse.rightClick({200, 100});
  ASSERT_EQ(ui.popups().size(), 1u);
  EXPECT_EQ(lastPopup().captions, (QStringList{u"Добавить узловую точку"_s, u"Удалить узловую точку"_s}));
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(object(0).Tag, okPolygon);
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {150, 180}}));
  EXPECT_FALSE(map.MousePressed());
  EXPECT_EQ(map.UndoCount(), 0);  // vertex edits record no step

  load({testing::Line(Vertices{{100, 100}, {200, 100}}), Box(10, 10, 20, 20).Kode(7)});
  selectWithHandles(0, 1);
  ui.answerPopupByName(u"DeletePixel"_s);
  mouse.rightClick({100, 100});
  EXPECT_EQ(kodes(map), std::vector<Integer>{7});
  EXPECT_FALSE(map.TekObjectActive());
  // The line leaving the list is one step, so older steps keep naming the right objects.
  ASSERT_EQ(map.UndoCount(), 1);
  map.Undo();
  ASSERT_EQ(map.Objects().Count(), 2);
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {200, 100}}));
}

TEST_F(ContextMenuTest, DeletePixelOnTheMiddleNodeOfABezierLeavesTheEndNodes)
{
  Vertices v;
  for (int i = 0; i < 7; ++i)
    v.push_back({Single(100 + 20 * i), 100});
  load({testing::Bezier(v)});
  selectWithHandles(0, 1);
  mouse.rightClick({140, 100});  // a control point: no menu
  EXPECT_TRUE(ui.popups().empty());
  ui.answerPopupByName(u"DeletePixel"_s);
  mouse.rightClick({160, 100});  // node 3
  ASSERT_EQ(ui.popups().size(), 1u);
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {120, 100}, {200, 100}, {220, 100}}));
}

TEST_F(ContextMenuTest, InsertPixelOnAPolygonAndABezier)
{
  load({testing::Polygon(Vertices{{100, 100}, {200, 100}, {150, 180}}),
        testing::Bezier(Vertices{{100, 250}, {120, 250}, {140, 250}, {160, 250}})});
  map.SetScale(200);  // ten pixels are five map units
  map.SetXWind(0);
  map.SetYWind(0);
  selectWithHandles(0, 1);
  ui.answerPopupByName(u"InsertPixel"_s);
  mouse.rightClick({100, 100});
  EXPECT_EQ(verticesOf(object(0)), (P{{100, 100}, {105, 105}, {200, 100}, {150, 180}}));

  map.SetScale(100);
  map.SetXWind(0);
  map.SetYWind(0);
  selectWithHandles(1, 1);
  ui.answerPopupByName(u"InsertPixel"_s);
  mouse.rightClick({160, 250});
  EXPECT_EQ(verticesOf(object(1)),
            (P{{100, 250}, {120, 250}, {140, 250}, {170, 260}, {170, 260}, {170, 260}, {160, 250}}));
  EXPECT_EQ(map.UndoCount(), 0);
}

TEST_F(ContextMenuTest, VertexCommandsWithoutTheirPressOrOnALockChangeNothing)
{
  load({testing::Polygon(Vertices{{100, 100}, {200, 100}, {150, 180}}).Lock()});
  // No press opened the vertex menu: VertexIndex is -1.
  map.EditObject(0);
  map.ClickMenu(map.VertexMenu().Items().findByName(u"DeletePixel"_s));
  map.ClickMenu(map.VertexMenu().Items().findByName(u"InsertPixel"_s));
  EXPECT_EQ(object(0).vertexCount(), 3);
  // A locked object under mpLocked keeps its vertices.
  map.Options().SetmpLocked(true);
  selectWithHandles(0, 1);
  ui.answerPopupByName(u"DeletePixel"_s);
  mouse.rightClick({200, 100});
  EXPECT_EQ(object(0).vertexCount(), 3);
  // An empty buffer: no command does anything, none fails.
  map.MapClear();
  for (const QString& name :
       {kMenuLock, kMenuGroup, kMenuUnGroup, kMenuCloneObject, kMenuDeleteObject, kMenuToFront, kMenuToBack,
        kMenuReinitCentre, kMenuReinitCentre1, kMenuInsertPixel, kMenuDeletePixel}) {
    TMenuItem item(u"x"_s, name);
    map.ClickMenu(&item);
  }
  map.ClickMenu(nullptr);
  EXPECT_EQ(map.Objects().Count(), 0);
  EXPECT_EQ(map.UndoCount(), 0);
  EXPECT_TRUE(ui.messages().empty());
}

// ---- the centre menu and the commands ---------------------------------------------------------

TEST_F(ContextMenuTest, CentreMenuResetsTheCentre)
{
  load({Box(100, 100, 160, 160).Centre(150, 150)});
  selectWithHandles(0, 2);
  ui.answerPopupByName(u"ReinitCentre"_s);
  mouse.rightClick({150, 150});
  ASSERT_EQ(ui.popups().size(), 1u);
  EXPECT_EQ(lastPopup().names, QStringList{u"ReinitCentre"_s});
  EXPECT_EQ(object(0).CentreX, 130);
  EXPECT_EQ(object(0).CentreY, 130);
}

TEST_F(ContextMenuTest, ToFrontAndToBackThenUndoRestoreThePosition)
{
  load({Box(100, 100, 160, 160).Kode(1), Box(10, 10, 20, 20).Kode(2), Box(30, 10, 40, 20).Kode(3)});
  ui.answerPopupByName(u"ToFront"_s);
  mouse.rightClick({130, 130});
  EXPECT_EQ(kodes(map), (std::vector<Integer>{2, 3, 1}));
  EXPECT_EQ(map.NomerEdit(), 2);
  ASSERT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2, 3}));

  ui.answerPopupByName(u"ToBack"_s);
  mouse.rightClick({35, 15});
  EXPECT_EQ(kodes(map), (std::vector<Integer>{3, 1, 2}));
  EXPECT_EQ(map.NomerEdit(), 0);
  map.Undo();
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2, 3}));

  // Refused under mpLocked: no move, and no step that would move another object.
  load({Box(100, 100, 160, 160).Kode(1).Lock(), Box(10, 10, 20, 20).Kode(2)});
  map.Options().SetmpLocked(true);
  map.EditObject(0);
  for (const QString& name : {kMenuToFront, kMenuDeleteObject, kMenuReinitCentre1}) {
    TMenuItem item(u"x"_s, name);
    map.ClickMenu(&item);
  }
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2}));
  EXPECT_EQ(map.UndoCount(), 0);
}

TEST_F(ContextMenuTest, CloneAndDeleteAreOneStepEach)
{
  load({Box(100, 100, 160, 160).Kode(1), Box(10, 10, 20, 20).Kode(2)});
  ui.answerPopupByName(u"CloneObject"_s);
  mouse.rightClick({130, 130});
  ASSERT_EQ(map.Objects().Count(), 3);
  EXPECT_EQ(object(2).X, 120);  // 20 pixels right and down
  EXPECT_FALSE(map.SelectedObject());
  ASSERT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2}));

  ui.answerPopupByName(u"DeleteObject"_s);
  mouse.rightClick({130, 130});
  EXPECT_EQ(kodes(map), std::vector<Integer>{2});
  ASSERT_EQ(map.UndoCount(), 1);
  map.Undo();
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2}));
}

TEST_F(ContextMenuTest, LockTogglesOneObjectOrEverySelectedOne)
{
  load({Box(10, 10, 50, 50), Box(60, 10, 100, 50).Lock(), Box(110, 10, 150, 50)});
  ui.answerPopupByName(u"qelMapMenuLock"_s);
  mouse.rightClick({30, 30});
  EXPECT_TRUE(object(0).Lock);
  EXPECT_TRUE(map.TekObject().Lock);
  EXPECT_TRUE(map.ObjectMenu().Items().findByName(kMenuLock)->Checked());

  // Three selected, the buffered one locked: all become unlocked.
  for (TQelMapPoint p : P{{30, 30}, {80, 30}, {130, 30}})
    mouse.click(p, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(map.SelectedObjects().size(), 3u);
  ui.answerPopupByName(u"qelMapMenuLock"_s);
  mouse.rightClick({30, 30});
  EXPECT_FALSE(object(0).Lock);
  EXPECT_FALSE(object(1).Lock);
  EXPECT_FALSE(object(2).Lock);
  EXPECT_FALSE(map.TekObject().Lock);  // the buffer was reloaded
  EXPECT_EQ(map.UndoCount(), 0);
}

TEST_F(ContextMenuTest, GroupAndUngroupThroughTheMenu)
{
  load({Box(10, 10, 50, 50).Kode(1), Box(60, 10, 100, 50).Kode(2), Box(110, 10, 150, 50).Kode(3)});
  mouse.click({30, 30});
  mouse.click({80, 30}, Qt::LeftButton, Qt::ShiftModifier);
  ui.answerPopupByName(u"Group"_s);
  mouse.rightClick({80, 30});
  ASSERT_EQ(map.Objects().Count(), 2);
  EXPECT_EQ(object(1).Tag, okGroup);
  EXPECT_TRUE(map.SelectedObjects().empty());

  ui.answerPopupByName(u"UnGroup"_s);
  mouse.rightClick({30, 30});
  ASSERT_FALSE(ui.popups().empty());
  EXPECT_TRUE(lastPopup().captions.contains(kUngroup));
  EXPECT_EQ(kodes(map), (std::vector<Integer>{3, 1, 2}));
  map.Undo();
  map.Undo();
  EXPECT_EQ(kodes(map), (std::vector<Integer>{1, 2, 3}));
}

}  // namespace
}  // namespace korvane
