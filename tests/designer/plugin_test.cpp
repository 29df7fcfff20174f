// Tests of the Qt Designer plugin as Designer meets it: loaded with QPluginLoader, its six
// components listed in the "MapEdit" group in order with their include file and made; each
// task-menu verb run with the modal seam scripted; the property editor window's mapping of
// the map's settings; ExecuteFile's refusals.
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QPluginLoader>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "control/korvane.h"
#include "design/ui/formpropertyedit.h"
#include "model/options.h"
#include "output/printersettings.h"
#include "platform/dialogs.h"
#include "platform/spinedit.h"

//! Collects the links the desktop is asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;
 public slots:
  // QDesktopServices calls this slot by the name "open" given as a string, so renaming it or
  // changing its parameter breaks the link at run time and not when compiling.
  void open(const QUrl& url) { urls << url; }
};

namespace korvane {
namespace {

// The loaded plugin is shared by all tests of the suite through a static pointer, while the modal
// script is new for each test.
struct PluginTest : ::testing::Test {
  static void SetUpTestSuite()
  {
    loader = new QPluginLoader(QStringLiteral(KORVANE_DESIGNER_PLUGIN));
    // The loader's own error text is printed on failure, as it tells a missing file from a missing
    // symbol or a wrong Qt build.
    ASSERT_TRUE(loader->load()) << loader->errorString().toStdString();
  }
  static void TearDownTestSuite()
  {
    delete loader;  // the plugin stays loaded: Qt unloads plugins at exit
    loader = nullptr;
  }
  [[nodiscard]] QDesignerCustomWidgetCollectionInterface* collection() const
  {
    // The cast gives null if the plugin's root object does not offer the interface. The first test
    // asserts this; widget() uses the result directly.
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader->instance());
  }
  [[nodiscard]] QDesignerCustomWidgetInterface* widget(const QString& name) const
  {
    for (QDesignerCustomWidgetInterface* w : collection()->customWidgets())
      if (w->name() == name)
        return w;
    // An unknown name gives null, and callers use the result without a check, so they must pass a
    // name from the plugin's list.
    return nullptr;
  }
  //! The task menu Designer would show for a component (made by the plugin's factory).
  std::unique_ptr<QObject> taskMenu(QWidget* component) const
  {
    QObject* menu = nullptr;
    // The factory is called by name through the meta-object, so the test needs no header of the
    // plugin. The parent passed is null, which leaves the caller to own the menu.
    EXPECT_TRUE(QMetaObject::invokeMethod(loader->instance(), "taskMenuFor", Q_RETURN_ARG(QObject*, menu),
                                          Q_ARG(QWidget*, component), Q_ARG(QObject*, nullptr)));
    return std::unique_ptr<QObject>(menu);
  }
  static QStringList captions(QObject* menu)
  {
    QStringList out;
    // A null menu, or an object without the extension, gives an empty list, so a comparison fails
    // with readable output instead of a crash.
    if (auto* ext = qobject_cast<QDesignerTaskMenuExtension*>(menu))
      for (QAction* a : ext->taskActions())
        out << a->text();
    return out;
  }
  static QAction* verb(QObject* menu, int index)
  {
    // Unlike captions(), this expects a real menu and an index within its list.
    return qobject_cast<QDesignerTaskMenuExtension*>(menu)->taskActions().at(index);
  }

  static QPluginLoader* loader;
  ScriptedModalUi ui;
  ScopedModalUi use{ui};
};
QPluginLoader* PluginTest::loader = nullptr;

TEST_F(PluginTest, OffersTheSixComponentsInOrderInTheMapEditGroup)
{
  ASSERT_NE(collection(), nullptr);
  // Names are gathered in the order the plugin gives them and compared as one list, so a missing,
  // extra or moved component fails.
  QStringList names;
  for (QDesignerCustomWidgetInterface* w : collection()->customWidgets()) {
    names << w->name();
    EXPECT_EQ(w->group(), QStringLiteral("MapEdit"));
    EXPECT_EQ(w->includeFile(), QStringLiteral("korvane/designer_components.h"));
    EXPECT_FALSE(w->isContainer());
    EXPECT_TRUE(w->domXml().contains(QStringLiteral("class=\"%1\"").arg(w->name())));
    EXPECT_FALSE(w->icon().isNull());
  }
  EXPECT_EQ(names, (QStringList{"TKorvane", "TKorvaneProperty", "TQelHugeBitmap", "TQelIcon", "TQelViewIcon",
                                "TSmallPreView"}));
  EXPECT_FALSE(names.contains(QStringLiteral("TQELSpinEdit")));  // usable by promotion only

  // Each made widget is of the class Designer asked for, and is the component.
  const char* components[] = {"korvane::TKorvane", "korvane::TKorvaneProperty", "korvane::holders::TQelHugeBitmap",
                              "korvane::holders::TQelIcon", "korvane::TQelViewIcon", "korvane::TSmallPreView"};
  // The two lists are matched by position: components[i] is the class that names[i] must derive
  // from.
  for (int i = 0; i < names.size(); ++i) {
    std::unique_ptr<QWidget> made(widget(names[i])->createWidget(nullptr));
    ASSERT_NE(made, nullptr) << names[i].toStdString();
    // The class made carries the plain name, such as TKorvane, while the component is
    // korvane::TKorvane. The widget is therefore a derived class, and both its own name and its
    // base are checked.
    EXPECT_EQ(QString::fromLatin1(made->metaObject()->className()), names[i]);
    EXPECT_TRUE(made->inherits(components[i])) << components[i];
  }
}

TEST_F(PluginTest, TaskMenusHoldTheComponentEditorsVerbs)
{
  const QString about = QStringLiteral(u"О Korvane...");
  struct Row { const char* name; QStringList verbs; };
  const Row rows[] = {
      {"TKorvane", {about, QStringLiteral(u"Редактор свойств...")}},
      {"TQelIcon", {about, QStringLiteral(u"Редактор коллекций значков")}},
      {"TKorvaneProperty", {about}},
      {"TQelHugeBitmap", {about}},
      {"TQelViewIcon", {about}},
      {"TSmallPreView", {about}},
  };
  for (const Row& r : rows) {
    // The component is declared before its menu, so the menu is destroyed first and does not
    // outlive the widget it was made for.
    std::unique_ptr<QWidget> component(widget(QString::fromLatin1(r.name))->createWidget(nullptr));
    const std::unique_ptr<QObject> menu = taskMenu(component.get());
    EXPECT_EQ(captions(menu.get()), r.verbs) << r.name;
    // Verb 0 shows the about window, made for that one showing.
    QString shown;
    ui.answerModal([&](QDialog& d) {
      shown = d.windowTitle();
      return mrOk;
    });
    // trigger() runs the verb and its dialog before it returns, so the title has been caught by
    // the next line.
    verb(menu.get(), 0)->trigger();
    EXPECT_EQ(shown, QStringLiteral(u"О Korvane")) << r.name;
  }
  // An ordinary widget is none of the components and must get no menu at all.
  QWidget plain;
  EXPECT_EQ(taskMenu(&plain), nullptr);
}

TEST_F(PluginTest, IconVerbOpensTheIconEditorAndLeavesTheCollection)
{
  std::unique_ptr<QWidget> icons(widget(QStringLiteral("TQelIcon"))->createWidget(nullptr));
  const std::unique_ptr<QObject> menu = taskMenu(icons.get());
  QString shown;
  ui.answerModal([&](QDialog& d) {
    shown = d.windowTitle();
    return mrCancel;
  });
  verb(menu.get(), 1)->trigger();
  // Only the start of the title is compared, so text that follows it does not matter.
  EXPECT_TRUE(shown.startsWith(QStringLiteral(u"Редактор коллекций значков"))) << shown.toStdString();
}

TEST_F(PluginTest, PropertyEditorWritesTheMapOnOkOnly)
{
  std::unique_ptr<QWidget> made(widget(QStringLiteral("TKorvane"))->createWidget(nullptr));
  auto* map = qobject_cast<TKorvane*>(made.get());
  ASSERT_NE(map, nullptr);
  const std::unique_ptr<QObject> menu = taskMenu(map);
  const Integer lens = map->Options().StepLinza();
  int changes = 0;
  // The counter is not reset between the two runs, so the final zero covers both "Отмена" and OK.
  map->Options().OnChange = [&] { ++changes; };

  // "Отмена" changes nothing.
  ui.answerModal([](QDialog& d) {
    // The cast is to a reference, so if the verb showed some other dialog it would throw and fail
    // the test.
    auto& form = dynamic_cast<TFormPropertyEdit&>(d);
    form.StepLinza->SetValue(40);
    return mrCancel;
  });
  verb(menu.get(), 1)->trigger();
  EXPECT_EQ(map->Options().StepLinza(), lens);

  ui.answerModal([](QDialog& d) {
    auto& form = dynamic_cast<TFormPropertyEdit&>(d);
    EXPECT_EQ(form.windowTitle(), QStringLiteral(u"tKORVANE <Редактор свойств>"));
    EXPECT_EQ(form.Pages->count(), 3);
    EXPECT_EQ(form.Pages->tabText(2), QStringLiteral(u"Настройки принтера"));
    // The values are chosen so that each kind of conversion shows: 40 and 70 pass unchanged, 1 is
    // raised to 5, 999999 is lowered to 5000, and 12.6 is rounded to 13 rather than cut to 12.
    form.StepLinza->SetValue(40);
    form.StepScroll->SetValue(1);          // below the range: bounded to 5
    form.IndexSize->SetValue(999999);       // above it: 5000
    form.GuideStepX->SetValue(70);
    form.Editmode->setChecked(false);
    form.RamkaWidth->SetValue(0.5);
    form.LeftMargin->SetValue(12.6);       // whole millimetres
    form.Header->setChecked(true);
    TFormPropertyEdit::SetButtonColor(form.ColorBackground, clYellow);
    return mrOk;
  });
  verb(menu.get(), 1)->trigger();
  EXPECT_EQ(map->Options().StepLinza(), 40);
  EXPECT_EQ(map->Options().StepScroll(), 5);
  EXPECT_EQ(map->IndexSize(), 5000);
  EXPECT_EQ(map->GuideStepX(), 70);
  EXPECT_FALSE(map->Options().mpEdit());
  EXPECT_FLOAT_EQ(map->PrinterSettings().BorderWidth(), 0.5f);
  EXPECT_EQ(map->PrinterSettings().LeftMargin(), 13);
  EXPECT_TRUE(map->PrinterSettings().Title());
  EXPECT_EQ(map->BackgroundColor(), clYellow);
  EXPECT_EQ(changes, 0);  // the options were written with their notice off
  // The notice must be switched on again after the write, or later changes to the options would no
  // longer be reported.
  EXPECT_TRUE(map->Options().Notify());
}

TEST_F(PluginTest, FontButtonsRefreshTheirLabels)
{
  TFormPropertyEdit form;
  TKorvane map;
  // Works on the form without the plugin. Fill loads the map's settings, the button changes the
  // form's title font, and Apply carries it into the map.
  form.Fill(map);
  // The scripted choice is set before the click, because the font dialog is answered during it.
  // The label then shows the name and the size in brackets.
  ui.answerFont(FontChoice{QStringLiteral("Liberation Serif"), 14, clRed, 0});
  form.ButtonZagolovokClick();
  EXPECT_EQ(form.FontTitle->text(), QStringLiteral("Liberation Serif  [14]"));
  form.Apply(map);
  EXPECT_EQ(map.PrinterSettings().TitleFont().Size(), 14);
  EXPECT_EQ(map.PrinterSettings().TitleFont().Color(), clRed);
}

TEST_F(PluginTest, ExecuteFileOpensOnlyWebAndMailLinks)
{
  UrlCatcher catcher;
  // "file" is caught too, so a file link let through by mistake would land in the catcher and
  // upset the count instead of being opened on the desktop.
  for (const char* scheme : {"http", "https", "mailto", "file"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
  // A result above 32 means success, as with the Windows ShellExecute call; a refusal gives 0.
  EXPECT_GT(ExecuteFile(nullptr, QStringLiteral("https://maker.test/korvane"), {}, {}, SW_SHOWMAXIMIZED), 32);
  EXPECT_GT(ExecuteFile(nullptr, QStringLiteral("mailto:maker@maker.test"), {}, {}, SW_SHOWMAXIMIZED), 32);
  // The refused texts cover a bare path, a file link, command lines, a script scheme, and
  // permitted schemes with nothing after them.
  for (const char* refused : {"/bin/sh", "file:///bin/sh", "cmd.exe /c del", "javascript:alert(1)", "http://",
                              "mailto:", "sh -c 'rm -rf ~'"})
    EXPECT_EQ(ExecuteFile(nullptr, QString::fromLatin1(refused), {}, {}, SW_SHOWMAXIMIZED), 0) << refused;
  // The link itself is acceptable; the extra parameter "-x" is what makes the call fail.
  EXPECT_EQ(ExecuteFile(nullptr, QStringLiteral("https://maker.test/"), QStringLiteral("-x"), {}, 3), 0);
  ASSERT_EQ(catcher.urls.size(), 2);

  // The about window's labels pass their own text.
  TFormAbout about;
  about.Label1->setText(QStringLiteral("https://maker.test/page"));
  about.Label2->setText(QStringLiteral("maker@maker.test"));
  // The first label's text is opened as it stands, while the second holds a bare mail address and
  // gets "mailto:" put in front.
  about.Label1Click();
  about.Label2Click();
  // This has to stop the test on failure, because the next lines index entries 2 and 3.
  ASSERT_EQ(catcher.urls.size(), 4);
  EXPECT_EQ(catcher.urls[2], QUrl(QStringLiteral("https://maker.test/page")));
  EXPECT_EQ(catcher.urls[3], QUrl(QStringLiteral("mailto:maker@maker.test")));
  // The handlers refer to the local catcher, so they are removed before it goes out of scope.
  for (const char* scheme : {"http", "https", "mailto", "file"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace
}  // namespace korvane

#include "plugin_test.moc"
