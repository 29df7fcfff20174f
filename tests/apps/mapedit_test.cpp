// Tests of mapedit's main window: opening binary and text maps (and a bad file, which is
// reported and changes nothing), the zoom and fit actions, arrow keys and scroll bars moving
// the view, and the status bar. The window's source is compiled into this test.
#include "../../apps/mapedit/mainwindow.cpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cstring>
#include <QTest>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "platform/streams.h"
#include "view/paint_fixtures.h"

namespace korvane {
namespace {

class MapeditTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir_.isValid());
    TQelMapList objects;
    objects.AddObjectMem(korvane::testing::Box(1000, 1000, 1400, 1300));
    objects.AddObjectMem(korvane::testing::Box(5000, 4000, 5200, 4300));
    TQelMapHeader header;
    header.Ver = kMapFileVersion;
    header.Name = FromUtf8("Город");
    header.Scale = 100;
    header.XWind = 900;
    header.YWind = 950;
    TMemoryStream bytes;
    WriteMapFile(bytes, header, {}, objects);
    bytes.SaveToFile(binary());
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
    for (const QLabel* l : window_.statusBar()->findChildren<QLabel*>())
      if (l->text().startsWith(prefix))
        return l->text();
    return {};
  }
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
    for (QScrollBar* b : window_.findChildren<QScrollBar*>())
      if (b->orientation() == o && b->parentWidget() == map().parentWidget())
        return b;
    return nullptr;
  }

  QTemporaryDir dir_;
  MainWindow window_;
};

TEST_F(MapeditTest, OpensBinaryAndTextMapsWithTheirStoredView)
{
  for (const QString& file : {binary(), text()}) {
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(window_.openMap(file));
    EXPECT_EQ(map().Objects().Count(), 2);
    EXPECT_EQ(map().XWind(), 900);
    EXPECT_EQ(map().YWind(), 950);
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
  EXPECT_EQ(map().Scale(), 200);
  trigger(QStringLiteral("Уменьшить"));
  trigger(QStringLiteral("Уменьшить"));
  EXPECT_EQ(map().Scale(), 50);
  EXPECT_EQ(status(QStringLiteral("Масштаб")), QStringLiteral("Масштаб: 50 %"));
  trigger(QStringLiteral("Вся карта"));
  // Both objects, (1000, 1000)-(5200, 4300), are in the window.
  EXPECT_LE(map().XWind(), 1000);
  EXPECT_LE(map().YWind(), 1000);
  EXPECT_GE(map().XWind() + map().ClientWidth() * 100.0 / map().Scale(), 5200);
  EXPECT_GE(map().YWind() + map().ClientHeight() * 100.0 / map().Scale(), 4300);
}

TEST_F(MapeditTest, ArrowKeysAndScrollBarsMoveTheView)
{
  ASSERT_TRUE(window_.openMap(binary()));
  const double w = map().ClientWidth() * 100.0 / map().Scale();
  const double h = map().ClientHeight() * 100.0 / map().Scale();
  QTest::keyClick(&map(), Qt::Key_Right);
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
  EXPECT_GE(h1->maximum(), 5200 - int(w));
  h1->setValue(3000);
  v1->setValue(2500);
  EXPECT_EQ(map().XWind(), 3000);
  EXPECT_EQ(map().YWind(), 2500);
}

TEST_F(MapeditTest, StatusBarShowsThePointerInMapUnits)
{
  ASSERT_TRUE(window_.openMap(binary()));
  map().SetScale(200);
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
    EXPECT_TRUE(f.read(qint64(std::strlen(c.magic))) == QByteArray(c.magic)) << c.name;
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(MapeditTest, PrintGoesThroughThePrintDialog)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  QString caption;
  ui.answerModal([&](QDialog& d) {
    caption = d.windowTitle();
    return mrCancel;
  });
  trigger(QStringLiteral("Печать…"));
  EXPECT_EQ(caption, QStringLiteral("Печать"));
}

}  // namespace
}  // namespace korvane
