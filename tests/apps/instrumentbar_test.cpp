// Tests of mapedit's tools: an action with an icon for every instrument, the snapping
// toggle, Save / Save as by extension, and the question before closing a changed map.
#include "mapedit/instrumentbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "control/korvane.h"
#include "mapedit/mainwindow.h"
#include "model/maplist.h"
#include "platform/dialogs.h"
#include "support/gesture_driver.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Drives a real main window through its actions and its map, then reopens the saved files to see
// what reached the disk. Before each test the fixture writes a town.map with one object, shows the
// window and opens that map, so object counts start at 1 and an addObject call raises them by one.
// InstrumentBarAccess reaches the window's actions, changed state and saving, and ScriptedModalUi
// answers the questions a user would be asked.
class InstrumentBarTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir_.isValid());
    MapBuilder town;
    town.Add(Box(100, 100, 300, 200).Typ(1)).Window(0, 0);
    ASSERT_TRUE(town.SaveTo(path("town.map")));
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_TRUE(window_.openMap(path("town.map")));
  }

  [[nodiscard]] QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
  [[nodiscard]] TKorvane& map() { return window_.map(); }
  // Builds a triangle through the map's editing calls: the points go in by index between
  // AppendObject and PostObject. It leaves iPolygon as the map's instrument.
  void addObject()
  {
    map().SetInstrument(iPolygon);
    map().AppendObject();
    map().DetailInsCoo(0, 10, 10);
    map().DetailInsCoo(1, 50, 10);
    map().DetailInsCoo(2, 50, 50);
    map().PostObject();
  }
  // Nine bytes are the length of "[HEADER+]", the text format's opening, so one comparison tells
  // text from binary.
  static QByteArray head(const QString& file)
  {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(9) : QByteArray();
  }

  // Declared before window_ and so destroyed after it: the folder outlasts the window that has a
  // file from it open.
  QTemporaryDir dir_;
  MainWindow window_;
};

TEST_F(InstrumentBarTest, EveryInstrumentHasACheckableActionWithAnIcon)
{
  bool menu = false;
  // The ampersand marks the menu's shortcut letter and is part of text(), so the comparison
  // includes it.
  for (QAction* m : window_.menuBar()->actions())
    menu = menu || m->text() == QStringLiteral("&Инструменты");
  EXPECT_TRUE(menu);
  for (int i = 0; i < kInstrumentCount; ++i) {
    // Instrument numbers double as action indexes: triggering action i must make the map report
    // instrument i.
    QAction* a = InstrumentBarAccess::action(window_, i);
    ASSERT_NE(a, nullptr) << i;
    EXPECT_TRUE(a->isCheckable());
    EXPECT_FALSE(a->icon().isNull());
    a->trigger();
    EXPECT_EQ(int(map().Instrument()), i);
    EXPECT_TRUE(a->isChecked());
  }
  // An instrument the program sets checks its action.
  map().SetInstrument(iLinza);
  EXPECT_TRUE(InstrumentBarAccess::action(window_, iLinza)->isChecked());
  EXPECT_FALSE(InstrumentBarAccess::action(window_, iNone)->isChecked());
}

TEST_F(InstrumentBarTest, SnappingIsOnInMapeditAndTheButtonTogglesIt)
{
  EXPECT_TRUE(map().SnapToObjects());
  QAction* snap = InstrumentBarAccess::action(window_, 16);
  ASSERT_NE(snap, nullptr);
  EXPECT_TRUE(snap->isChecked());
  snap->trigger();
  EXPECT_FALSE(map().SnapToObjects());
}

TEST_F(InstrumentBarTest, DrawingWithTheToolbarMarksTheMapChanged)
{
  EXPECT_FALSE(InstrumentBarAccess::modified(window_));
  InstrumentBarAccess::action(window_, iRectangle)->trigger();
  GestureDriver mouse(map());
  const TQelMapPoint a = map().CenterEkran();
  mouse.click(a);
  // The two clicks are opposite corners of a 30 by 20 rectangle, which takes the object count from
  // 1 to 2.
  mouse.moveTo({a.X + 30, a.Y + 20}, 2);
  mouse.click({a.X + 30, a.Y + 20});
  EXPECT_EQ(map().Objects().Count(), 2);
  EXPECT_TRUE(InstrumentBarAccess::modified(window_));
}

TEST_F(InstrumentBarTest, SaveAsWritesTextForATxtNameAndBinaryOtherwise)
{
  addObject();
  ASSERT_TRUE(InstrumentBarAccess::saveTo(window_, path("copy.txt")));
  EXPECT_EQ(head(path("copy.txt")), "[HEADER+]");
  EXPECT_FALSE(InstrumentBarAccess::modified(window_));
  ASSERT_TRUE(InstrumentBarAccess::saveTo(window_, path("copy.map")));
  EXPECT_NE(head(path("copy.map")), "[HEADER+]");
  for (const char* name : {"copy.txt", "copy.map"}) {
    // A fresh window reads the file from disk, so the count cannot come from the first window's
    // memory.
    MainWindow other;
    ASSERT_TRUE(other.openMap(path(name)));
    EXPECT_EQ(other.map().Objects().Count(), 2) << name;
  }
  // Save keeps writing where Save as did.
  addObject();
  // Action 17 is Save. The last saveTo went to copy.map, so that file must now hold the opened
  // object and both added ones, 3 in all.
  InstrumentBarAccess::action(window_, 17)->trigger();
  MainWindow again;
  ASSERT_TRUE(again.openMap(path("copy.map")));
  EXPECT_EQ(again.map().Objects().Count(), 3);
}

TEST_F(InstrumentBarTest, ClosingAChangedMapAsksAndCancelKeepsTheWindow)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  EXPECT_TRUE(window_.close());  // unchanged: no question
  EXPECT_TRUE(ui.messages().empty());
  // The successful close hid the window; it has to be visible again for the check after Cancel to
  // mean anything.
  window_.show();
  addObject();
  // The answer is set up before close(), because the question is asked while that call runs.
  ui.answerMessage(mrCancel);
  EXPECT_FALSE(window_.close());
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Карта изменена. Сохранить изменения?"));
  EXPECT_TRUE(window_.isVisible());
  // Yes saves into the file it came from, then closes.
  ui.answerMessage(mrYes);
  EXPECT_TRUE(window_.close());
  MainWindow reread;
  ASSERT_TRUE(reread.openMap(path("town.map")));
  EXPECT_EQ(reread.map().Objects().Count(), 2);
}

TEST_F(InstrumentBarTest, NoClosesWithoutSaving)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  addObject();
  ui.answerMessage(mrNo);
  EXPECT_TRUE(window_.close());
  MainWindow reread;
  ASSERT_TRUE(reread.openMap(path("town.map")));
  // The added object is dropped, so town.map still holds its single original one.
  EXPECT_EQ(reread.map().Objects().Count(), 1);
}

}  // namespace
}  // namespace korvane
