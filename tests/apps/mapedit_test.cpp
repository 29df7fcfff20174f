// Tests of mapedit's main window: opening binary and text maps (and a bad file, which is
// reported and changes nothing), the zoom and fit actions, arrow keys and scroll bars moving
// the view, and the status bar. The window comes from mapedit's window library.
#include "mapedit/mainwindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "control/korvane.h"
#include "design/ui/korvaneproperty.h"
#include "icons/ui/formiconedit.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "platform/dialogs.h"
#include "platform/keys.h"
#include "platform/streams.h"
#include "support/map_builder.h"
#include "view/raster/hugebitmap.h"
#include "view/ui/smallpreview.h"
#include "../interop/osm_fixture.h"
#include "interop/gis.h"
#include "interop/osmimport.h"

namespace korvane {
namespace {

using namespace korvane::testing;

class MapeditTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
    // directory and files.
    ASSERT_TRUE(dir_.isValid());
    MapBuilder town;
    // Together the boxes span (1000, 1000) to (5200, 4300), the bounds the fit and scroll tests
    // rely on. The stored origin 900, 950 differs from that corner, so a view placed at the
    // objects' corner would fail the checks.
    town.Add(Box(1000, 1000, 1400, 1300).Typ(1)).Add(Box(5000, 4000, 5200, 4300).Typ(1)).Window(900, 950);
    town.Header().Name = FromUtf8("Город");
    ASSERT_TRUE(town.SaveTo(binary()));
    // This local hides the fixture's map() accessor, so the calls below go to a separate control
    // and not to the window's. The binary file must already be saved, since the text file is
    // exported from what is loaded here.
    TKorvane map;
    map.SetFileName(binary());
    map.Load();
    map.ExportToText(text());

    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  [[nodiscard]] QString binary() const { return dir_.filePath(QStringLiteral("town.map")); }
  [[nodiscard]] QString text() const { return dir_.filePath(QStringLiteral("town.txt")); }
  [[nodiscard]] TKorvane& map() { return window_.map(); }
  //! The status bar label whose text starts with prefix ("" when there is none).
  [[nodiscard]] QString status(const QString& prefix) const
  {
    // The search is recursive and returns the first match, so a prefix has to be unique among the
    // status bar's labels.
    for (const QLabel* l : window_.statusBar()->findChildren<QLabel*>())
      if (l->text().startsWith(prefix))
        return l->text();
    return {};
  }
  // Runs the first action whose text equals the argument exactly, including any "…" at the end.
  // The early return keeps a second action with the same text from running too. A missing action
  // is a non-fatal failure, so the test carries on. An explicitly disabled action ignores
  // trigger() and is not reported here.
  void trigger(const QString& text)
  {
    for (QAction* a : window_.findChildren<QAction*>())
      if (a->text() == text) {
        a->trigger();
        return;
      }
    ADD_FAILURE() << "no action " << text.toStdString();
  }
  [[nodiscard]] QScrollBar* bar(Qt::Orientation o)
  {
    // Comparing parents picks the bars that are siblings of the map and skips those inside other
    // panels. Callers must check for null.
    for (QScrollBar* b : window_.findChildren<QScrollBar*>())
      if (b->orientation() == o && b->parentWidget() == map().parentWidget())
        return b;
    return nullptr;
  }

  // Declared before window_, so the window is destroyed first and the directory is removed after
  // it.
  QTemporaryDir dir_;
  MainWindow window_;
};

TEST_F(MapeditTest, OpensBinaryAndTextMapsWithTheirStoredView)
{
  // The second file is opened over the first, so a count of 2 and not 4 also shows that opening
  // replaces the objects.
  for (const QString& file : {binary(), text()}) {
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(window_.openMap(file));
    EXPECT_EQ(map().Objects().Count(), 2);
    EXPECT_EQ(map().XWind(), 900);
    EXPECT_EQ(map().YWind(), 950);
    // The prefix stops at the dot because the extension differs between the two passes.
    EXPECT_TRUE(window_.windowTitle().startsWith(QStringLiteral("Город (town.")));
    EXPECT_EQ(status(QStringLiteral("Масштаб")), QStringLiteral("Масштаб: 100 %"));
    EXPECT_FALSE(window_.findChild<QProgressBar*>()->isVisible());
  }
}

TEST_F(MapeditTest, BadFileIsReportedAndLeavesTheMapAsItWas)
{
  ASSERT_TRUE(window_.openMap(binary()));
  QFile bad(dir_.filePath(QStringLiteral("bad.map")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("no map in here");
  // Closing flushes the text to disk before openMap reads the file by name.
  bad.close();
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  EXPECT_FALSE(window_.openMap(bad.fileName()));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("Не удалось открыть карту")));
  EXPECT_EQ(ui.messages()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(map().Objects().Count(), 2);
  EXPECT_TRUE(window_.windowTitle().contains(QStringLiteral("town.map")));
}

TEST_F(MapeditTest, OpenAsksForAFileThroughTheDialog)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  // The answer must be queued before the action runs, because the file is requested inside
  // trigger().
  ui.answerFiles({text()});
  trigger(QStringLiteral("Открыть…"));
  ASSERT_EQ(ui.fileRequests().size(), 1u);
  EXPECT_EQ(ui.fileRequests()[0].title, QStringLiteral("Открыть карту"));
  EXPECT_EQ(map().Objects().Count(), 2);
}

TEST_F(MapeditTest, ZoomAndFitActions)
{
  ASSERT_TRUE(window_.openMap(binary()));
  trigger(QStringLiteral("Увеличить"));
  // Each step here is a factor of two: 100 to 200, then two steps down through 100 to 50.
  EXPECT_EQ(map().Scale(), 200);
  trigger(QStringLiteral("Уменьшить"));
  trigger(QStringLiteral("Уменьшить"));
  EXPECT_EQ(map().Scale(), 50);
  EXPECT_EQ(status(QStringLiteral("Масштаб")), QStringLiteral("Масштаб: 50 %"));
  trigger(QStringLiteral("Вся карта"));
  // Both objects, (1000, 1000)-(5200, 4300), are in the window.
  EXPECT_LE(map().XWind(), 1000);
  EXPECT_LE(map().YWind(), 1000);
  // Client pixels times 100 / scale gives the visible width in map units: at scale 50, 800 pixels
  // cover 1600 units. The view's right edge must reach 5200, the far side of the second box.
  EXPECT_GE(map().XWind() + map().ClientWidth() * 100.0 / map().Scale(), 5200);
  EXPECT_GE(map().YWind() + map().ClientHeight() * 100.0 / map().Scale(), 4300);
}

TEST_F(MapeditTest, ArrowKeysAndScrollBarsMoveTheView)
{
  ASSERT_TRUE(window_.openMap(binary()));
  const double w = map().ClientWidth() * 100.0 / map().Scale();
  const double h = map().ClientHeight() * 100.0 / map().Scale();
  QTest::keyClick(&map(), Qt::Key_Right);
  // An arrow key moves the view by a tenth of its visible size: with 800 units visible, 900
  // becomes 980.
  EXPECT_NEAR(map().XWind(), 900 + w / 10, 0.01);
  QTest::keyClick(&map(), Qt::Key_Down);
  EXPECT_NEAR(map().YWind(), 950 + h / 10, 0.01);
  QTest::keyClick(&map(), Qt::Key_Left);
  QTest::keyClick(&map(), Qt::Key_Up);
  EXPECT_NEAR(map().XWind(), 900, 0.01);
  EXPECT_NEAR(map().YWind(), 950, 0.01);

  QScrollBar* h1 = bar(Qt::Horizontal);
  QScrollBar* v1 = bar(Qt::Vertical);
  ASSERT_TRUE(h1 && v1);
  EXPECT_EQ(h1->value(), 900);
  EXPECT_LE(h1->minimum(), 900);
  // The bars count in map units. To bring the right edge to 5200 the origin must reach 5200 - w,
  // for example 4400 when 800 units are visible.
  EXPECT_GE(h1->maximum(), 5200 - int(w));
  // QScrollBar clamps values to its range, so the exact comparison below holds only while 3000 and
  // 2500 lie inside it.
  h1->setValue(3000);
  v1->setValue(2500);
  EXPECT_EQ(map().XWind(), 3000);
  EXPECT_EQ(map().YWind(), 2500);
}

TEST_F(MapeditTest, StatusBarShowsThePointerInMapUnits)
{
  ASSERT_TRUE(window_.openMap(binary()));
  map().SetScale(200);
  // Read after SetScale, so any shift of the origin caused by the zoom is already included. At
  // scale 200 a pixel is half a map unit, so the pointer at (40, 20) is 20 and 10 units from the
  // origin.
  const Single x0 = map().XWind(), y0 = map().YWind();
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 20), map().mapToGlobal(QPointF(40, 20)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&map(), &move);
  EXPECT_EQ(status(QStringLiteral("X:")), QStringLiteral("X: %1   Y: %2").arg(double(x0) + 20, 0, 'f', 1).arg(double(y0) + 10, 0, 'f', 1));
}

TEST_F(MapeditTest, ExportWritesTheFormatOfTheChosenFilter)
{
  ASSERT_TRUE(window_.openMap(binary()));
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  const struct {
    const char* name;
    const char* magic;
  } cases[] = {{"view.wmf", "\xD7\xCD\xC6\x9A"}, {"view.svg", "<?xml"}, {"view.pdf", "%PDF-"}, {"view.png", "\x89PNG"}};
  for (const auto& c : cases) {
    ui.answerFiles({dir_.filePath(QString::fromLatin1(c.name))});
    trigger(QStringLiteral("Экспорт…"));
    QFile f(dir_.filePath(QString::fromLatin1(c.name)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
    // Compares only the leading bytes, 5 for "%PDF-". The length comes from strlen, so a signature
    // containing a zero byte would be cut short.
    EXPECT_TRUE(f.read(qint64(std::strlen(c.magic))) == QByteArray(c.magic)) << c.name;
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(MapeditTest, PrintGoesThroughThePrintDialog)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  QString caption;
  // The callback runs inside trigger() while the dialog is up. If no dialog appeared, caption
  // would stay empty and the last check would fail.
  ui.answerModal([&](QDialog& d) {
    caption = d.windowTitle();
    return mrCancel;
  });
  trigger(QStringLiteral("Печать…"));
  EXPECT_EQ(caption, QStringLiteral("Печать"));
}

TEST_F(MapeditTest, OverviewPanelAndBackgroundRaster)
{
  ASSERT_TRUE(window_.openMap(binary()));
  EXPECT_EQ(map().SmallView(), &window_.overview());
  // isHidden() reports the dock's own state, whereas isVisible() would also depend on its parents
  // being shown.
  EXPECT_FALSE(window_.overviewDock().isHidden());
  trigger(QStringLiteral("Обзор карты"));
  EXPECT_TRUE(window_.overviewDock().isHidden());
  trigger(QStringLiteral("Обзор карты"));
  EXPECT_FALSE(window_.overviewDock().isHidden());

  // A blue tile of 300 x 200 pixels (no stated resolution: one pixel per map unit) under the
  // window's top-left corner.
  QImage tile(300, 200, QImage::Format_RGB32);
  tile.fill(qRgb(0, 0, 255));
  const QString path = dir_.filePath(QStringLiteral("tile.png"));
  ASSERT_TRUE(tile.save(path, "PNG"));
  map().ViewXY(3000, 3000, 100);  // no objects near: the background shows
  // Taken after ViewXY, which moves the origin. At scale 100 a pixel is one map unit, so picture
  // pixel (10, 10) falls well inside the 300 x 200 tile.
  const int x = int(map().XWind()), y = int(map().YWind());
  ASSERT_TRUE(window_.addRasterTile(x, y, path));
  EXPECT_EQ(window_.raster().Count(), 1);
  // No events are processed after addRasterTile, so the picture must already be redrawn when it
  // returns.
  EXPECT_EQ(FromQRgb(map().Picture().Bitmap().image().pixel(10, 10)), clBlue);

  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  EXPECT_FALSE(window_.addRasterTile(0, 0, dir_.filePath(QStringLiteral("missing.png"))));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("missing.png")));
  EXPECT_EQ(window_.raster().Count(), 1);

  // The menu command asks for the file, then the position.
  ui.answerFiles({path});
  ui.answerModal([](QDialog& d) {
    const QList<QSpinBox*> boxes = d.findChildren<QSpinBox*>();
    // With any other number of boxes the values stay unset, and the position checks below report
    // it. The boxes are taken in child order, X before Y.
    if (boxes.size() == 2) {
      boxes[0]->setValue(100);
      boxes[1]->setValue(200);
    }
    return mrOk;
  });
  trigger(QStringLiteral("Фоновый растр…"));
  ASSERT_EQ(window_.raster().Count(), 2);
  // The new tile is appended: index 0 is still the one added directly above.
  EXPECT_EQ(window_.raster().Tiles(1).X, 100);
  EXPECT_EQ(window_.raster().Tiles(1).Y, 200);
}

}  // namespace
}  // namespace korvane

// ---- OpenStreetMap and GIS ---------------------------------------------------------------------

namespace korvane {
namespace {

TEST_F(MapeditTest, ImportsOpenStreetMapThroughTheFileMenu)
{
  const QString osm = dir_.filePath(QStringLiteral("area.osm"));
  ASSERT_TRUE(testing::WriteBytes(osm, testing::SmallOsmArea()));
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  ui.answerFiles({osm});
  trigger(QStringLiteral("Импорт OpenStreetMap…"));
  ASSERT_EQ(ui.fileRequests().size(), 1u);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(map().Objects().Count(), 15);
  EXPECT_GE(map().FindObjectAdres(-1, UnicodeToAnsi(QStringLiteral("Goethestraße")), "5"), 0);
  // An import leaves the map without a file name of its own, although the title shows the source
  // file.
  EXPECT_TRUE(map().FileName().isEmpty());
  EXPECT_TRUE(window_.windowTitle().contains(QStringLiteral("area.osm")));
  EXPECT_TRUE(window_.statusBar()->currentMessage().contains(QStringLiteral("зданий: 4")));
}

TEST_F(MapeditTest, BadOpenStreetMapFileIsReportedAndTheMapStays)
{
  ASSERT_TRUE(window_.openMap(binary()));
  const QString bad = dir_.filePath(QStringLiteral("cut.osm"));
  // Cutting at 700 bytes breaks the file only while the sample is longer than that; left() returns
  // a shorter sample whole.
  ASSERT_TRUE(testing::WriteBytes(bad, testing::SmallOsmArea().left(700)));
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  EXPECT_FALSE(window_.importOsm(bad));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("cut.osm")));
  EXPECT_EQ(map().Objects().Count(), 2);
}

TEST_F(MapeditTest, ExportsTheMapAsGisLayersAndImportsThemBack)
{
  ASSERT_TRUE(window_.openMap(binary()));
  const QString gpkg = dir_.filePath(QStringLiteral("town.gpkg"));
  ASSERT_TRUE(window_.exportGis(gpkg));
  GisReport report;
  // Reading the file back without the window checks the export separately from the menu import
  // that follows.
  EXPECT_EQ(ImportGis(gpkg, {}, &report).objects.Count(), 2);
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  ui.answerFiles({gpkg});
  trigger(QStringLiteral("Импорт ГИС…"));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(map().Objects().Count(), 2);
  EXPECT_EQ(map().Objects()[0].Kode, 1);
}

TEST_F(MapeditTest, EditMenuDeletesClonesUndoesAndRedoes)
{
  ASSERT_TRUE(window_.openMap(binary()));
  // Returns the action instead of running it, because the test also needs its enabled state and
  // shortcuts.
  const auto action = [&](const QString& text) -> QAction* {
    for (QAction* a : window_.findChildren<QAction*>())
      if (a->text() == text)
        return a;
    return nullptr;
  };
  QAction* undo = action(QStringLiteral("Отменить"));
  QAction* redo = action(QStringLiteral("Повторить"));
  ASSERT_TRUE(undo && redo);
  EXPECT_FALSE(undo->isEnabled());
  // The order matters: the first shortcut in the list is the primary one.
  EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                     QKeySequence(QStringLiteral("Ctrl+Y"))}));
  // The menu commands act on the object being edited, so one has to be chosen before each of them.
  map().EditObject(0);
  trigger(QStringLiteral("Удалить"));
  EXPECT_EQ(map().Objects().Count(), 1);
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(map().Objects().Count(), 2);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());
  redo->trigger();
  EXPECT_EQ(map().Objects().Count(), 1);
  EXPECT_FALSE(redo->isEnabled());
  map().EditObject(0);
  trigger(QStringLiteral("Дублировать"));
  EXPECT_EQ(map().Objects().Count(), 2);
  // Only the duplication is undone. The redone deletion stays in force, so one object remains and
  // not two.
  undo->trigger();
  EXPECT_EQ(map().Objects().Count(), 1);
}

TEST_F(MapeditTest, EditMenuGroupsUngroupsAndMovesInTheZOrderWithUndo)
{
  ASSERT_TRUE(window_.openMap(binary()));
  ASSERT_EQ(map().Objects().Count(), 2);
  // Indexes change as objects move, so the codes are copied now to identify the objects later.
  const Integer first = map().Objects()[0].Kode, second = map().Objects()[1].Kode;

  map().EditObject(0);
  trigger(QStringLiteral("На передний план"));
  // Later in the list means nearer the front, so the first of two objects moves to index 1.
  EXPECT_EQ(map().Objects()[1].Kode, first);
  map().Undo();
  EXPECT_EQ(map().Objects()[0].Kode, first);
  map().EditObject(1);
  trigger(QStringLiteral("На задний план"));
  EXPECT_EQ(map().Objects()[0].Kode, second);
  map().Undo();
  EXPECT_EQ(map().Objects()[1].Kode, second);

  map().SelectedObjects() = {0, 1};
  trigger(QStringLiteral("Группировать"));
  ASSERT_EQ(map().Objects().Count(), 1);
  EXPECT_EQ(map().Objects()[0].Tag, okGroup);
  map().EditObject(0);
  trigger(QStringLiteral("Разгруппировать"));
  EXPECT_EQ(map().Objects().Count(), 2);
  // The first undo restores the group and the second dissolves it, which must also bring back the
  // original order.
  map().Undo();
  map().Undo();
  ASSERT_EQ(map().Objects().Count(), 2);
  EXPECT_EQ(map().Objects()[0].Kode, first);
  EXPECT_EQ(map().Objects()[1].Kode, second);
}

TEST_F(MapeditTest, PropertyFrameDocksBesideTheMapAndToolsOpenTheIconEditor)
{
  // Searching below the dock, not the whole window, shows that the frame really sits inside it.
  auto* frame = window_.propertyDock().findChild<TKorvaneProperty*>();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(map().KorvaneProperty(), frame);
  ASSERT_TRUE(window_.openMap(binary()));
  map().EditObject(0);
  frame->LoadProperty();
  EXPECT_EQ(frame->ID->text(), QString::number(map().Objects()[0].Kode));

  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  QString shown;
  ui.answerModal([&](QDialog& d) {
    shown = d.windowTitle();
    return mrCancel;
  });
  trigger(QStringLiteral(u"Редактор библиотек значков…"));
  EXPECT_TRUE(shown.startsWith(QStringLiteral(u"Редактор коллекций значков")));
}

}  // namespace
}  // namespace korvane
