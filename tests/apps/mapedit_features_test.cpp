// Tests of mapedit's navigation, lookup, settings and languages: the pointer's coordinates
// after zoom, keys and scroll bars, the middle-button scroll, drag panning and double-click
// zoom, the note tooltip, the identify panel, the address search with its completion, recent
// files and the view per file, dropped files, merging at an offset, the English and Russian
// UI, and the 1:N display.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QCursor>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHelpEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <cmath>
#include <memory>
#include <set>

#include "control/korvane.h"
#include "mapedit/i18n.h"
#include "mapedit/mainwindow.h"
#include "mapedit/scalebar.h"
#include "model/maplist.h"
#include "platform/dialogs.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

//! mapedit's settings (and those of any mapedit the tests start) go to a folder of the run,
//! never to the user's configuration.
class TemporarySettings final : public ::testing::Environment {
 public:
  void SetUp() override
  {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
  }
  void TearDown() override { dir_.reset(); }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};
[[maybe_unused]] ::testing::Environment* const kTemporarySettings =
    ::testing::AddGlobalTestEnvironment(new TemporarySettings);

constexpr int kSadovaya = 1;
constexpr int kLenina = 2;

class MapeditFeaturesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir_.isValid());
    settings().clear();
    MapBuilder town;
    town.Street(kSadovaya, "САДОВАЯ").Street(kLenina, "ЛЕНИНА");
    town.Add(Box(1000, 1000, 1400, 1300).Typ(1).Plane(3).Kode(41).Adres(kSadovaya, "12", kLenina, "3"))
        .Add(Box(2000, 1000, 2200, 1200).Typ(1).Kode(42).Adres(kLenina, "7"))
        .Add(Note(1600, 1100, "Default", "Info", FromUtf8("Ключи у сторожа")).Kode(43))
        .Add(Text(1000, 1500, 0, "Парк", 40).Kode(44))
        .Window(900, 950);
    town.Header().Name = FromUtf8("Город");
    town.Header().Mashtab = 2000;
    ASSERT_TRUE(town.SaveTo(file()));
    window_ = std::make_unique<MainWindow>();
    // Events are sent one by one here: a press in an edge zone would wait for a release.
    window_->map().Options().SetmpNoScroll(true);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    ASSERT_TRUE(window_->openMap(file()));
  }

  [[nodiscard]] static QSettings settings() { return MainWindow::settings(); }
  [[nodiscard]] QString file() const { return dir_.filePath(QStringLiteral("town.map")); }
  [[nodiscard]] TKorvane& map() { return window_->map(); }
  [[nodiscard]] QString pointerText() const
  {
    for (const QLabel* l : window_->statusBar()->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("X:")))
        return l->text();
    return {};
  }
  //! The status text for client point (X, Y) of the map as the current view maps it.
  [[nodiscard]] QString pointerFor(int x, int y)
  {
    Single mx = Single(x), my = Single(y);
    map().TransKoordToMap(mx, my);
    return QStringLiteral("X: %1   Y: %2").arg(double(mx), 0, 'f', 1).arg(double(my), 0, 'f', 1);
  }
  //! The client point of map point (X, Y).
  [[nodiscard]] QPoint screenOf(Single x, Single y)
  {
    map().TransKoordToMapObjectToEkran(x, y);
    return QPoint(int(std::lround(x)), int(std::lround(y)));
  }
  [[nodiscard]] QString field(const char* name) const
  {
    const auto* label = window_->identifyDock().findChild<QLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
  }
  void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
  {
    QMouseEvent e(type, QPointF(at), map().mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&map(), &e);
  }

  QTemporaryDir dir_;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MapeditFeaturesTest, PointerCoordinatesFollowZoomKeysAndScrollBarsWithoutAMove)
{
  const QPoint at(40, 20);
  QCursor::setPos(map().mapToGlobal(at));
  ASSERT_EQ(map().mapFromGlobal(QCursor::pos()), at);
  map().SetScale(200);
  EXPECT_EQ(pointerText(), pointerFor(at.x(), at.y()));
  const QString zoomed = pointerText();
  QTest::keyClick(&map(), Qt::Key_Right);
  EXPECT_NE(pointerText(), zoomed);
  EXPECT_EQ(pointerText(), pointerFor(at.x(), at.y()));
  for (QScrollBar* bar : window_->findChildren<QScrollBar*>())
    if (bar->parentWidget() == map().parentWidget())
      bar->setValue(bar->value() + 300);
  EXPECT_EQ(pointerText(), pointerFor(at.x(), at.y()));
}

TEST_F(MapeditFeaturesTest, MiddleButtonScrollsLeftDragPansAndDoubleClickZoomsAboutThePointer)
{
  // The middle button scrolls toward the pointer until its release, which comes from inside
  // the scroll loop the press runs; the view goes the pointer's way, not the other.
  const Integer scale = map().Scale();
  const Single xStart = map().XWind(), yStart = map().YWind();
  map().ViewXY(1600, 1250, 400);  // zoomed in on the middle of the town: room on every side
  const double x0 = map().XWind(), y0 = map().YWind();
  map().Options().SetDelayScroll(5);
  QTimer::singleShot(0, &map(), [&] {
    send(QEvent::MouseMove, {150, 120}, Qt::NoButton, Qt::MiddleButton);
    QTimer::singleShot(30, &map(), [&] {
      send(QEvent::MouseButtonRelease, {150, 120}, Qt::MiddleButton, Qt::NoButton);
    });
  });
  send(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
  EXPECT_FALSE(map().MiddleScroll());
  EXPECT_GT(map().XWind(), x0);
  EXPECT_GT(map().YWind(), y0);
  EXPECT_EQ(map().Cursor(), crDefault);
  map().SetScale(scale);
  map().SetXWind(xStart);
  map().SetYWind(yStart);

  // A left drag on empty map pans; one that starts on an object does not.
  const QPoint empty = screenOf(1800, 1800);
  const double x1 = map().XWind();
  send(QEvent::MouseButtonPress, empty, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, empty + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, empty + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(map().XWind(), x1 - 30, 0.01);
  const QPoint house = screenOf(1200, 1150);
  const double x2 = map().XWind();
  send(QEvent::MouseButtonPress, house, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, house + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, house + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(map().XWind(), x2);

  const QPoint at(120, 80);
  Single mx = Single(at.x()), my = Single(at.y());
  map().TransKoordToMap(mx, my);
  QTest::mouseDClick(&map(), Qt::LeftButton, {}, at);
  EXPECT_EQ(map().Scale(), 200);
  EXPECT_EQ(screenOf(mx, my), at);
}

TEST_F(MapeditFeaturesTest, NoteTooltipShowsTheNoteText)
{
  const QPoint note = screenOf(1600, 1100) + QPoint(4, 4);
  EXPECT_EQ(window_->noteTextAt(note.x(), note.y()), QStringLiteral("Ключи у сторожа"));
  QHelpEvent tip(QEvent::ToolTip, note, map().mapToGlobal(note));
  QApplication::sendEvent(&map(), &tip);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Ключи у сторожа"));
  const QPoint house = screenOf(1200, 1150);
  EXPECT_EQ(window_->noteTextAt(house.x(), house.y()), QString());
  QHelpEvent away(QEvent::ToolTip, house, map().mapToGlobal(house));
  QApplication::sendEvent(&map(), &away);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

TEST_F(MapeditFeaturesTest, IdentifyPanelShowsTheClickedObject)
{
  EXPECT_EQ(field("identifyKind"), QStringLiteral("щёлкните по объекту"));
  QTest::mouseClick(&map(), Qt::LeftButton, {}, screenOf(1200, 1150));
  EXPECT_EQ(field("identifyKind"), QStringLiteral("многоугольник"));
  EXPECT_EQ(field("identifyCode"), QStringLiteral("41"));
  EXPECT_TRUE(field("identifyCategory").endsWith(QStringLiteral("(1)"))) << field("identifyCategory").toStdString();
  EXPECT_GT(field("identifyCategory").size(), 4);
  EXPECT_EQ(field("identifyPlane"), QStringLiteral("3"));
  EXPECT_EQ(field("identifyAddress"), QStringLiteral("САДОВАЯ, 12; ЛЕНИНА, 3"));
  EXPECT_EQ(field("identifyText"), QString());

  window_->identify(3);
  EXPECT_EQ(field("identifyKind"), QStringLiteral("надпись"));
  EXPECT_EQ(field("identifyText"), QStringLiteral("Парк"));
  EXPECT_EQ(field("identifyAddress"), QString());
  window_->identify(2);
  EXPECT_EQ(field("identifyKind"), QStringLiteral("заметка"));
  EXPECT_EQ(field("identifyText"), QStringLiteral("Ключи у сторожа"));
}

TEST_F(MapeditFeaturesTest, MapMenuOffersThePropertyAndIdentifyPanelsAfterItsOwnCommands)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  window_->identify(-1);
  window_->propertyDock().hide();
  ui.answerPopupByName(QStringLiteral("_QelMapPopUp1"));
  QTest::mouseClick(&map(), Qt::RightButton, {}, screenOf(1200, 1150));
  ASSERT_EQ(ui.popups().size(), 1u);
  const QStringList captions = ui.popups().back().captions;
  ASSERT_GE(captions.size(), 3);
  EXPECT_EQ(captions.mid(captions.size() - 3),
            (QStringList{QStringLiteral("-"), QStringLiteral("Свойства объекта…"), QStringLiteral("Сведения об объекте")}));
  EXPECT_EQ(field("identifyCode"), QStringLiteral("41"));

  ui.answerPopupByName(QStringLiteral("_QelMapPopUp0"));
  QTest::mouseClick(&map(), Qt::RightButton, {}, screenOf(2100, 1100));
  EXPECT_TRUE(window_->propertyDock().isVisible());
  EXPECT_EQ(map().NomerEdit(), 1);
}

TEST_F(MapeditFeaturesTest, AddressSearchExactNearestAndCompletion)
{
  // Exact, in any case, by the first or the second address; the find is centred.
  EXPECT_EQ(window_->findAddress(QStringLiteral("садовая"), QStringLiteral("12"), false), 0);
  const QPointF centre(map().XWind() + map().ClientWidth() * 50.0 / map().Scale(),
                       map().YWind() + map().ClientHeight() * 50.0 / map().Scale());
  EXPECT_NEAR(centre.x(), 1200, 1);
  EXPECT_NEAR(centre.y(), 1150, 1);
  EXPECT_GE(map().Scale(), map().ScaleFind());
  EXPECT_EQ(field("identifyCode"), QStringLiteral("41"));
  // The find is framed on the screen until the view moves.
  const auto* mark = map().findChild<QWidget*>(QStringLiteral("foundMark"));
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  EXPECT_TRUE(mark->geometry().contains(screenOf(1000, 1000) + QPoint(2, 2)));
  EXPECT_TRUE(mark->geometry().contains(screenOf(1400, 1300) - QPoint(2, 2)));
  map().SetScale(map().Scale() / 2);
  EXPECT_FALSE(mark->isVisible());
  EXPECT_EQ(window_->findAddress(QStringLiteral("Ленина"), QStringLiteral("7"), false), 1);
  EXPECT_EQ(window_->findAddress(QStringLiteral("ЛЕНИНА"), QStringLiteral("3"), false), 0);

  // A name that is not in the directory: nothing exactly, the nearest name with "nearest".
  EXPECT_EQ(window_->findAddress(QStringLiteral("Садов"), QStringLiteral("12"), false), -1);
  EXPECT_TRUE(window_->statusBar()->currentMessage().contains(QStringLiteral("не найден")));
  EXPECT_EQ(window_->findAddress(QStringLiteral("Садов"), QStringLiteral("12"), true), 0);
  EXPECT_EQ(window_->findAddress(QStringLiteral("Садовая"), QStringLiteral("99"), true), -1);

  QCompleter& c = window_->streetCompleter();
  c.setCompletionPrefix(QStringLiteral("лен"));
  ASSERT_EQ(c.completionCount(), 1);
  EXPECT_EQ(c.currentCompletion(), QStringLiteral("ЛЕНИНА"));
  c.setCompletionPrefix(QStringLiteral("ова"));
  ASSERT_EQ(c.completionCount(), 1);
  EXPECT_EQ(c.currentCompletion(), QStringLiteral("САДОВАЯ"));
  c.setCompletionPrefix(QString());
  EXPECT_EQ(c.completionCount(), 2);
}

TEST_F(MapeditFeaturesTest, RecentFilesGeometryAndViewPerFileRoundTrip)
{
  EXPECT_EQ(window_->recentFiles().value(0), QFileInfo(file()).absoluteFilePath());
  map().SetScale(250);
  map().SetXWind(1234);
  map().SetYWind(567);
  window_->resize(900, 640);
  window_->close();
  window_.reset();

  MainWindow again;
  EXPECT_EQ(again.size(), QSize(900, 640));
  ASSERT_TRUE(again.openMap(file()));
  EXPECT_EQ(again.map().Scale(), 250);
  EXPECT_EQ(again.map().XWind(), 1234);
  EXPECT_EQ(again.map().YWind(), 567);
  const auto* recent = again.findChild<QMenu*>(QStringLiteral("recentMenu"));
  ASSERT_NE(recent, nullptr);
  ASSERT_EQ(recent->actions().size(), 1);
  EXPECT_TRUE(recent->actions()[0]->text().endsWith(QStringLiteral("town.map")));
}

TEST_F(MapeditFeaturesTest, DroppedMapFileIsOpened)
{
  MapBuilder other;
  other.Add(Box(0, 0, 10, 10)).Add(Box(20, 0, 30, 10)).Add(Box(40, 0, 50, 10));
  const QString path = dir_.filePath(QStringLiteral("other.map"));
  ASSERT_TRUE(other.SaveTo(path));

  QMimeData text;
  text.setText(QStringLiteral("not a file"));
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window_.get(), &drop);
  EXPECT_EQ(map().Objects().Count(), 3);
  EXPECT_TRUE(window_->windowTitle().contains(QStringLiteral("other.map")));
}

TEST_F(MapeditFeaturesTest, MergeAddsTheOtherMapAtTheOffset)
{
  MapBuilder other;
  other.Street(5, "САДОВАЯ").Street(6, "НОВАЯ");
  other.Add(Box(0, 0, 100, 50).Typ(1).Adres(6, "1"));
  const QString path = dir_.filePath(QStringLiteral("part.map"));
  ASSERT_TRUE(other.SaveTo(path));
  ASSERT_TRUE(window_->mergeMap(path, 5000, 700));
  ASSERT_EQ(map().Objects().Count(), 5);
  const TQELMapObjectMem added = map().Objects().Get(4);
  EXPECT_FLOAT_EQ(std::min({added.X, added.X1, added.X2, added.X3}), 5000);
  EXPECT_FLOAT_EQ(std::min({added.Y, added.Y1, added.Y2, added.Y3}), 700);
  // The new street joined the directory, and the completion follows.
  EXPECT_EQ(window_->findAddress(QStringLiteral("Новая"), QStringLiteral("1"), false), 4);
  window_->streetCompleter().setCompletionPrefix(QString());
  EXPECT_EQ(window_->streetCompleter().completionCount(), 3);

  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  EXPECT_FALSE(window_->mergeMap(dir_.filePath(QStringLiteral("missing.map")), 0, 0));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("Не удалось объединить с картой «")));
  EXPECT_EQ(map().Objects().Count(), 5);
}

TEST_F(MapeditFeaturesTest, OpenErrorIsASentenceWithTheReasonLast)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  const QString missing = dir_.filePath(QStringLiteral("missing.map"));
  EXPECT_FALSE(window_->openMap(missing));
  ASSERT_EQ(ui.messages().size(), 1u);
  const QString text = ui.messages()[0].text;
  EXPECT_TRUE(text.startsWith(QStringLiteral("Не удалось открыть карту «%1»: ").arg(QDir::toNativeSeparators(missing))))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1Char('\n')));
}

//! The menu bar's titles, in order.
QStringList menuTitles(const MainWindow& w)
{
  QStringList titles;
  for (const QAction* a : w.menuBar()->actions())
    titles << a->text();
  return titles;
}

bool hasAction(const MainWindow& w, const QString& text)
{
  for (const QAction* a : w.findChildren<QAction*>())
    if (a->text() == text)
      return true;
  return false;
}

TEST_F(MapeditFeaturesTest, EnglishUiForEnglishAndRussianForRussian)
{
  {
    const Translations en(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(en.english());
    MainWindow w;
    for (const QString& title : QStringList{"&File", "&Edit", "&View"})
      EXPECT_TRUE(menuTitles(w).contains(title)) << title.toStdString();
    EXPECT_TRUE(menuTitles(w).contains(QStringLiteral("&Help")));
    EXPECT_TRUE(hasAction(w, QStringLiteral("Zoom In")));
    EXPECT_TRUE(hasAction(w, QStringLiteral("Merge…")));
    EXPECT_TRUE(hasAction(w, QStringLiteral("Map Overview")));
    EXPECT_EQ(w.identifyDock().windowTitle(), QStringLiteral("Object"));
    // Runtime texts as well.
    ScriptedModalUi ui;
    const ScopedModalUi use(ui);
    EXPECT_FALSE(w.openMap(dir_.filePath(QStringLiteral("missing.map"))));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_TRUE(ui.messages()[0].text.startsWith(QStringLiteral("Could not open the map “")));
  }
  {
    const Translations ru(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_FALSE(ru.english());
    MainWindow w;
    for (const QString& title : QStringList{"&Файл", "&Правка", "&Вид"})
      EXPECT_TRUE(menuTitles(w).contains(title)) << title.toStdString();
    // Qt's own dialogs speak Russian too.
    ASSERT_TRUE(ru.qtRussian());
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  }
  // Without translators: the source texts.
  EXPECT_EQ(QCoreApplication::translate("mapedit", "&Файл"), QStringLiteral("&Файл"));
}

// Every text of mapedit's own chrome has an English translation, and the map components keep
// their Russian texts whole (a component label equal to one of mapedit's texts stays Russian).
TEST_F(MapeditFeaturesTest, EnglishUiTranslatesEveryOwnTextAndNoComponentText)
{
  const Translations en(QLocale(QLocale::English, QLocale::UnitedStates));
  ASSERT_TRUE(en.english());
  MainWindow w;
  const auto cyrillic = [](const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
  };
  const auto component = [](const QObject* o) {
    for (; o != nullptr; o = o->parent()) {
      if (o->isWidgetType() && QByteArray(o->metaObject()->className()).startsWith("korvane::T"))
        return true;
    }
    return false;
  };
  QStringList untranslated;
  const auto check = [&](const QObject* owner, const QString& text) {
    if (!component(owner) && cyrillic(text))
      untranslated << text;
  };
  for (const QMenu* menu : w.findChildren<QMenu*>())
    check(menu, menu->title());
  for (const QAction* a : w.findChildren<QAction*>()) {
    check(a, a->text());
    check(a, a->statusTip());
  }
  for (const QDockWidget* dock : w.findChildren<QDockWidget*>())
    check(dock, dock->windowTitle());
  for (const QLabel* label : w.findChildren<QLabel*>())
    check(label, label->text());
  untranslated.removeDuplicates();
  EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(" | ")).toStdString();

  // The note dialog belongs to the map: its address labels stay as the component has them.
  QStringList componentLabels;
  for (const QLabel* label : w.findChildren<QLabel*>()) {
    if (component(label))
      componentLabels << label->text();
  }
  EXPECT_FALSE(componentLabels.contains(QStringLiteral("Street")));
  EXPECT_FALSE(componentLabels.contains(QStringLiteral("House")));
}

TEST_F(MapeditFeaturesTest, ScaleShownAsOneToNWithAScaleBar)
{
  // A map unit is a millimetre of the sheet at 1:2000; at 100 % a pixel is one unit.
  const double dpi = map().logicalDpiX();
  const auto ratio = [dpi](int scale) { return QStringLiteral("1:%1").arg(std::llround(2000 * 100.0 / scale * dpi / 25.4)); };
  map().SetScale(100);
  EXPECT_EQ(window_->scaleRatioText(), ratio(100));
  const auto* label = window_->statusBar()->findChild<QLabel*>(QStringLiteral("ratioLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), ratio(100));
  map().SetScale(400);
  EXPECT_EQ(label->text(), ratio(400));

  // 400 %: a pixel shows 0.25 units, 0.5 m; the bar is the longest round length <= 140 px.
  const ScaleBar* bar = &window_->scaleBar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->caption(), QStringLiteral("50 м"));
  EXPECT_EQ(bar->barPixels(), 100);
  EXPECT_EQ(ScaleBar::roundLength(12.5, 140), 1000);
  EXPECT_EQ(ScaleBar::roundLength(0.3, 140), 20);
  EXPECT_EQ(ScaleBar::roundLength(0, 140), 0);

  map().SetMashtab(0);  // no ground scale: no ratio, no bar
  map().SetScale(200);
  EXPECT_EQ(label->text(), QString());
  EXPECT_FALSE(bar->isVisible());
}

TEST_F(MapeditFeaturesTest, AntialiasingSmoothsThePictureOnly)
{
  const auto shades = [this] {
    map().SetRedrawNeeded(true);
    map().Risovan();
    const QImage& image = map().Picture().Bitmap().image();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2)
        colours.insert(image.pixel(x, y));
    return colours.size();
  };
  window_->setAntialiasing(false);
  const int exact = shades();
  window_->setAntialiasing(true);
  EXPECT_GT(shades(), exact);
  window_->setAntialiasing(false);
  EXPECT_EQ(shades(), exact);
}


//! Rows of column X of Image in pure blue.
std::vector<int> blueRows(const QImage& image, int x)
{
  std::vector<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(x, y) == qRgb(0, 0, 255))
      rows.push_back(y);
  return rows;
}

TEST_F(MapeditFeaturesTest, AtPixelRatioTwoTheMapIsDrawnAtThePhysicalResolution)
{
  // A one-pixel blue line across the top of the map, at 100 % from the origin.
  MapBuilder lines;
  lines.Add(Line({{0, 40}, {3000, 40}}).Pen({0x00FF0000, 0, 0, 0}))
      .Add(Polygon({{0, 60}, {200, 60}, {0, 260}}).Pen({0x0000FF00, 5, 0, 0}).Fill(0x0000FF00))  // green, no outline
      .Window(0, 0);
  const QString map = dir_.filePath(QStringLiteral("line.map"));
  ASSERT_TRUE(lines.SaveTo(map));
  settings().setValue(QStringLiteral("view/antialiasing"), false);  // exact pixels to count
  settings().setValue(QStringLiteral("view/calmColours"), false);
  settings().sync();
  const QString mapedit = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../apps/mapedit/mapedit"));
  ASSERT_TRUE(QFileInfo(mapedit).isExecutable()) << mapedit.toStdString();
  // A screen of 2560 x 1600 device pixels, as a high-resolution laptop has.
  const QString screen = dir_.filePath(QStringLiteral("screen.json"));
  {
    QFile f(screen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  }
  const auto shoot = [&](const char* factor) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screen);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
    if (!env.contains(QStringLiteral("LSAN_OPTIONS")))
      env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" KORVANE_SOURCE_DIR "/tests/support/lsan.supp"));
    p.setProcessEnvironment(env);
    const QString out = dir_.filePath(QStringLiteral("shot%1.png").arg(QString::fromLatin1(factor)));
    p.start(mapedit, {map, QStringLiteral("--screenshot"), out});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QImage(out);
  };
  const QImage one = shoot("1");
  const QImage two = shoot("2");
  ASSERT_FALSE(one.isNull());
  ASSERT_FALSE(two.isNull());
  // The window fits the screen at both ratios: at 2 it is twice the device pixels.
  EXPECT_EQ(one.size(), QSize(1100, 800));
  EXPECT_LE(two.width(), 2560);
  EXPECT_LE(two.height(), 1600);
  EXPECT_GT(two.width(), 1600);
  // The line is one pixel thick at ratio 1 and two device pixels at ratio 2 (drawn at the
  // physical resolution, not a scaled-up picture); the logical coordinates are the platform
  // tests' part.
  int column = -1;
  for (int x = 0; x < one.width() && column < 0; ++x)
    if (!blueRows(one, x).empty())
      column = x + 2;
  ASSERT_GE(column, 0);
  const std::vector<int> rows1 = blueRows(one, column);
  ASSERT_EQ(rows1.size(), 1u);
  // The same logical column is twice as far from the window's edge in device pixels.
  const std::vector<int> rows2 = blueRows(two, 2 * column);
  ASSERT_EQ(rows2.size(), 2u) << "column " << 2 * column;
  EXPECT_EQ(rows2[1], rows2[0] + 1);

  // The triangle's slanted edge steps one device pixel a row, where a picture drawn at
  // ratio 1 and scaled up would step two pixels every second row.
  const auto edges = [](const QImage& image) {
    std::vector<int> right;  // the right-most green pixel of each row that has one
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() / 2; x >= 0; --x)
        if (image.pixel(x, y) == qRgb(0, 255, 0)) {
          right.push_back(x);
          break;
        }
    return right;
  };
  const std::vector<int> edge = edges(two);
  ASSERT_GT(edge.size(), 300u);
  const std::set<int> distinct(edge.begin(), edge.end());
  EXPECT_GT(distinct.size(), edge.size() * 9 / 10) << distinct.size() << " of " << edge.size();
  EXPECT_NEAR(double(edge.size()), 2.0 * edges(one).size(), 4);
}

}  // namespace
}  // namespace korvane
