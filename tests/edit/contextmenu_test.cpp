// Tests of the context menus as values: the command table's order, texts and flags at an
// opening, the case-insensitive flag setter, the host's items and their routing table, the
// fixed menus, and the vertex edits (the Bezier node rules, the inserted vertices, the
// indices and kinds that must change nothing).
#include <gtest/gtest.h>

#include <vector>

#include "edit/contextmenu.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace Qt::StringLiterals;
using testing::Vertices;

QStringList shownNames(const TPopupMenu& menu)
{
  // Lists each item the menu holds, separators included, without looking at its Visible state.
  // Entries whose flag is off are missing because buildMenu leaves them out.
  QStringList names;
  for (Integer i = 0; i < menu.Items().Count(); ++i)
    names << menu.Items().Items(i).Name();
  return names;
}

std::vector<TQelMapPoint> verticesOf(const TQELMapObjectMem& o)
{
  // Copies the points out, so that a whole shape can be compared with one expected list.
  std::vector<TQelMapPoint> v;
  for (Integer i = 0; i < o.vertexCount(); ++i)
    v.push_back({o.vertex(i).X, o.vertex(i).Y});
  return v;
}

using P = std::vector<TQelMapPoint>;

TEST(ObjectMenuTableTest, ElevenEntriesInTheirOrderWithTheirTextsAndFirstFlags)
{
  const ObjectMenuTable table;
  // The order is part of the check: other tests address entries by number, such as 0 for the lock
  // and 7 for ToFront.
  const struct {
    bool flag;
    const char16_t* caption;
    const char16_t* name;
  } expected[] = {
      {true, u"Запрет редактирования", u"qelMapMenuLock"},
      {true, u"-", u"qelMapMenuLine1"},
      {false, u"Группировать", u"Group"},
      {false, u"Разгруппировать", u"UnGroup"},
      {true, u"Копировать объект", u"CloneObject"},
      {true, u"Удалить объект", u"DeleteObject"},
      {true, u"-", u"qelMapMenuLine2"},
      {true, u"На передний план", u"ToFront"},
      {true, u"На задний план", u"ToBack"},
      {true, u"-", u"qelMapMenuLine3"},
      {true, u"Реинициализировать локальный центр объекта", u"ReinitCentre1"},
  };
  // Asserted first, because the loop indexes both the table and the eleven expected rows.
  ASSERT_EQ(Integer(table.entries().size()), kMenuEntryCount);
  for (Integer i = 0; i < kMenuEntryCount; ++i) {
    SCOPED_TRACE(i);
    // Group and UnGroup start switched off, since they depend on the selection and on the kind of
    // object, which are known only at an opening.
    EXPECT_EQ(table.entry(i).Flag, expected[i].flag);
    EXPECT_EQ(table.entry(i).Caption, QString::fromUtf16(expected[i].caption));
    EXPECT_EQ(table.entry(i).Name, QString::fromUtf16(expected[i].name));
  }
}

TEST(ObjectMenuTableTest, OpeningFlagsFollowLockKindAndSelection)
{
  // What an unlocked object that is not a group shows when fewer than two are selected: the eleven
  // entries without Group and UnGroup.
  const QStringList plain{u"qelMapMenuLock"_s, u"qelMapMenuLine1"_s, u"CloneObject"_s,
                          u"DeleteObject"_s,   u"qelMapMenuLine2"_s, u"ToFront"_s,
                          u"ToBack"_s,         u"qelMapMenuLine3"_s, u"ReinitCentre1"_s};
  QStringList ungroup = plain;
  // Place 2 is right after the first separator, where both commands stand in the table.
  ungroup.insert(2, u"UnGroup"_s);
  QStringList group = plain;
  group.insert(2, u"Group"_s);
  // A lock hides everything but the lock entry and, with two or more selected, Group. UnGroup
  // needs an unlocked group and no such selection: with three selected the same kind of object
  // offers Group in its place.
  const struct {
    const char* what;
    bool locked;
    Byte tag;
    std::size_t selected;
    QStringList names;
  } cases[] = {
      {"unlocked polygon", false, okPolygon, 1, plain},
      {"locked polygon", true, okPolygon, 1, {u"qelMapMenuLock"_s}},
      {"nothing selected", false, okLine, 0, plain},
      {"unlocked group", false, okGroup, 1, ungroup},
      {"locked group", true, okGroup, 0, {u"qelMapMenuLock"_s}},
      {"three selected", false, okGroup, 3, group},
      {"two selected, locked", true, okPolygon, 2, {u"qelMapMenuLock"_s, u"Group"_s}},
  };
  // One table serves all the cases, so each opening must also clear the flags the previous one
  // set.
  ObjectMenuTable table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    table.prepareOpening(c.locked, c.tag, c.selected);
    EXPECT_EQ(shownNames(*table.buildMenu({})), c.names);
  }
}

TEST(ObjectMenuTableTest, FlagSetterIgnoresCaseAndOnlyTheLockEntryOutlivesAnOpening)
{
  ObjectMenuTable table;
  // The result tells whether the name was found, not whether the flag changed.
  EXPECT_TRUE(table.SetPopUpMenuFlag(u"QELMAPMENULOCK"_s, false));
  EXPECT_TRUE(table.SetPopUpMenuFlag(u"tofront"_s, false));
  EXPECT_FALSE(table.SetPopUpMenuFlag(u"NoSuchCommand"_s, false));
  EXPECT_FALSE(table.entry(0).Flag);
  EXPECT_FALSE(table.entry(7).Flag);
  // An opening works out the flags anew, so ToFront comes back on, but the lock entry keeps what
  // was set before.
  table.prepareOpening(false, okPolygon, 1);
  EXPECT_FALSE(table.entry(0).Flag);
  EXPECT_TRUE(table.entry(7).Flag);
  // Only the first entry of a name is set: the three separators have names of their own.
  EXPECT_TRUE(table.SetPopUpMenuFlag(u"qelMapMenuLine2"_s, false));
  EXPECT_TRUE(table.entry(1).Flag);
  EXPECT_FALSE(table.entry(6).Flag);
}

TEST(ObjectMenuTableTest, MenuItemsCarryTheHandlerAndTheirNames)
{
  ObjectMenuTable table;
  QStringList clicked;
  // The handler is given the clicked item, whose object name is the entry's Name. That is how one
  // handler can tell the commands apart.
  auto menu = table.buildMenu([&](QObject* s) { clicked << s->objectName(); });
  menu->Items().findByName(u"ToBack"_s)->Click();
  EXPECT_EQ(clicked, QStringList{u"ToBack"_s});
  EXPECT_EQ(menu->Items().findByName(u"ToBack"_s)->Caption(), u"На задний план"_s);
}

// Host items are copied under generated names. A click on a copy reaches the map's handler, which
// can then look up the host's own handler by that name.
TEST(HostItemsTest, SeparatorAndNumberedCopiesRoutedThroughTheTable)
{
  TPopupMenu host;
  int first = 0, second = 0;
  QObject* sender = nullptr;
  host.Items().addItem(u"Свойства"_s, u"props"_s, [&](QObject*) { ++first; });
  host.Items().addItem(u"Найти"_s, u"find"_s, [&](QObject* s) {
    ++second;
    sender = s;
  });
  ObjectMenuTable table;
  // A locked object leaves only the lock entry, so the separator is at place 1 and the host's
  // items start at 2.
  table.prepareOpening(true, okPolygon, 1);
  auto menu = table.buildMenu({});
  // Starts with an old entry to show that AppendHostItems empties the table and does not add to
  // it.
  HostCommandTable commands{{u"stale"_s, {}}};
  QStringList clicked;
  AppendHostItems(
      *menu, &host, [&](QObject* s) { clicked << s->objectName(); }, commands);

  // The separator has the bare name and the copies are numbered from 0, so the second host item,
  // "find", becomes _QelMapPopUp1 at place 3.
  EXPECT_EQ(shownNames(*menu),
            (QStringList{u"qelMapMenuLock"_s, u"_QelMapPopUp"_s, u"_QelMapPopUp0"_s, u"_QelMapPopUp1"_s}));
  EXPECT_TRUE(menu->Items().Items(1).IsLine());
  // A separator has no handler, so it cannot reach the lookup.
  EXPECT_FALSE(menu->Items().Items(1).OnClick);
  EXPECT_EQ(menu->Items().Items(3).Caption(), u"Найти"_s);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(FindHostCommand(commands, u"stale"_s), nullptr);
  // The copy runs the map's handler; the table leads to the host's.
  menu->Items().Items(3).Click();
  EXPECT_EQ(clicked, QStringList{u"_QelMapPopUp1"_s});
  const tQelMapMenu* entry = FindHostCommand(commands, u"_QelMapPopUp1"_s);
  ASSERT_NE(entry, nullptr);
  // The stored handler runs with whatever sender the caller passes, here an object in the map's
  // role, and not with the menu item.
  QObject map;
  entry->OnClick(&map);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(sender, &map);

  // What the host hid, disabled or checked stays so; the numbering counts every item.
  host.Items().Items(0).SetEnabled(false);
  host.Items().Items(1).SetVisible(false);
  host.Items().addItem(u"Слой"_s, u"layer"_s).SetChecked(true);
  auto again = table.buildMenu({});
  AppendHostItems(*again, &host, {}, commands);
  EXPECT_FALSE(again->Items().findByName(u"_QelMapPopUp0"_s)->Enabled());
  EXPECT_FALSE(again->Items().findByName(u"_QelMapPopUp1"_s)->Visible());
  EXPECT_TRUE(again->Items().findByName(u"_QelMapPopUp2"_s)->Checked());
  // Three and not five: the two earlier entries were dropped. The new item is listed although it
  // has no handler.
  EXPECT_EQ(commands.size(), 3u);

  // Without a host menu only the separator comes, and the table is empty.
  auto bare = table.buildMenu({});
  AppendHostItems(*bare, nullptr, {}, commands);
  EXPECT_EQ(shownNames(*bare), (QStringList{u"qelMapMenuLock"_s, u"_QelMapPopUp"_s}));
  EXPECT_TRUE(commands.empty());
}

TEST(FixedMenusTest, CentreAndVertexMenus)
{
  // Both are built without a handler, as only names and captions are checked.
  auto centre = BuildCentreMenu({});
  auto vertex = BuildVertexMenu({});
  EXPECT_EQ(shownNames(*centre), QStringList{u"ReinitCentre"_s});
  EXPECT_EQ(centre->Items().Items(0).Caption(), u"Реинициализировать локальный центр объекта"_s);
  EXPECT_EQ(shownNames(*vertex), (QStringList{u"InsertPixel"_s, u"DeletePixel"_s}));
  EXPECT_EQ(vertex->Items().Items(0).Caption(), u"Добавить узловую точку"_s);
  EXPECT_EQ(vertex->Items().Items(1).Caption(), u"Удалить узловую точку"_s);
}

// ---- vertex edits -------------------------------------------------------------------------

TEST(PlanDeletePixelTest, RulesByKindCountAndVertex)
{
  using K = PixelDeletion::Kind;
  // A plan holds the kind, the first vertex to remove and how many. In a Bezier every third vertex
  // is a node, here 0, 3 and 6, and removing one takes three vertices: 0 to 2 for the first, 2 to
  // 4 for the middle and 4 to 6 for the last. A curve of four or a line of two would be left with
  // one node or vertex, so the whole object goes. An empty plan means that nothing happens.
  const struct {
    const char* what;
    Byte tag;
    Integer count, v;
    PixelDeletion plan;
  } cases[] = {
      {"triangle", okPolygon, 3, 1, {K::Vertices, 1, 1}},
      {"two-vertex line", okLine, 2, 0, {K::Object, 0, 0}},
      {"marks", okPixel, 4, 3, {K::Vertices, 3, 1}},
      {"Bezier of 7, first node", okBezier, 7, 0, {K::Vertices, 0, 3}},
      {"Bezier of 7, middle node", okBezier, 7, 3, {K::Vertices, 2, 3}},
      {"Bezier of 7, last node", okBezier, 7, 6, {K::Vertices, 4, 3}},
      {"Bezier of 4", okBezier, 4, 3, {K::Object, 0, 0}},
      {"Bezier control point", okBezier, 7, 2, {}},
      {"no vertex", okPolygon, 5, -1, {}},
      {"past the end", okPolygon, 5, 5, {}},
      {"ellipse", okEllipse, 4, 1, {}},
      {"bitmap bytes", okBitmap, 100, 1, {}},
      {"text", okText, 30, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlanDeletePixel(c.tag, c.count, c.v), c.plan);
  }
}

TEST(PlanDeletePixelTest, BezierNodeLeavesTheOtherNodesWithTheirControlPoints)
{
  TQELMapObjectMem curve = testing::Bezier(Vertices{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
  // Vertices 2, 3 and 4 go. What is left, 0, 1, 5 and 6, is again a curve of two nodes with two
  // control points between them.
  ApplyPixelDeletion(curve, PlanDeletePixel(okBezier, curve.vertexCount(), 3), false);
  EXPECT_EQ(verticesOf(curve), (P{{0, 0}, {1, 1}, {5, 5}, {6, 6}}));

  TQELMapObjectMem tail = testing::Bezier(Vertices{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}});
  // The last node takes the two control points before it, so the curve ends at the former middle
  // node.
  ApplyPixelDeletion(tail, PlanDeletePixel(okBezier, tail.vertexCount(), 6), false);
  EXPECT_EQ(verticesOf(tail), (P{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

  TQELMapObjectMem locked =
      testing::Bezier(Vertices{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}).Lock();
  // The plan does not know about locks; it is the step that applies it which refuses, given
  // mpLocked in its last argument.
  ApplyPixelDeletion(locked, PlanDeletePixel(okBezier, 7, 3), true);
  EXPECT_EQ(locked.vertexCount(), 7);
}

TEST(InsertPixelTest, PolylineGetsAVertexTenPixelsAfterTheOneClicked)
{
  TQELMapObjectMem square = testing::Polygon(Vertices{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // At 50 % ten pixels are 20 map units.
  EXPECT_FLOAT_EQ(InsertPixelOffset(50), 20.0f);
  // The offset is added to both coordinates of the clicked vertex: (10, 0) gives (30, 20), placed
  // right after it.
  ASSERT_TRUE(InsertPixel(square, 1, 50, false));
  EXPECT_EQ(verticesOf(square), (P{{0, 0}, {10, 0}, {30, 20}, {10, 10}, {0, 10}}));
  // Count must be kept in step with the stored vertices.
  EXPECT_EQ(square.Count, 5);
}

TEST(InsertPixelTest, BezierGetsANodeWithItsControlPointsBeforeTheNode)
{
  TQELMapObjectMem curve = testing::Bezier(Vertices{{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  // At 100 the offset is 10, so (3, 3) gives (13, 13), used for the node and both its control
  // points. Three at a time takes four vertices to seven and keeps each node at a multiple of
  // three.
  ASSERT_TRUE(InsertPixel(curve, 3, 100, false));
  EXPECT_EQ(verticesOf(curve), (P{{0, 0}, {1, 1}, {2, 2}, {13, 13}, {13, 13}, {13, 13}, {3, 3}}));
}

TEST(InsertPixelTest, NothingForBadVerticesKindsWithoutVerticesAndTheLock)
{
  TQELMapObjectMem line = testing::Shape(okLine, Vertices{{0, 0}, {10, 0}});
  EXPECT_FALSE(InsertPixel(line, -1, 100, false));
  // 2 is the vertex count, the first index past the end.
  EXPECT_FALSE(InsertPixel(line, 2, 100, false));
  // An ellipse stores four vertices too, but its kind does not allow adding one.
  TQELMapObjectMem ellipse = testing::Shape(okEllipse, Vertices{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_FALSE(InsertPixel(ellipse, 0, 100, false));
  TQELMapObjectMem locked = testing::Shape(okLine, Vertices{{0, 0}, {10, 0}}).Lock();
  EXPECT_FALSE(InsertPixel(locked, 0, 100, true));
  // A refused call must leave the vertices as they were, and not merely return false.
  EXPECT_EQ(verticesOf(line), (P{{0, 0}, {10, 0}}));
  EXPECT_EQ(ellipse.vertexCount(), 4);
  EXPECT_EQ(locked.vertexCount(), 2);
  // Without mpLocked a locked object may be edited.
  EXPECT_TRUE(InsertPixel(locked, 0, 100, false));
}

}  // namespace
}  // namespace korvane
