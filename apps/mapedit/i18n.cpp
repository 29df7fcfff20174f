// mapedit's languages: the translators and the translation of the built window's texts.
#include "i18n.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

namespace korvane {
namespace {

QString tr(const QString& text)
{
  return text.isEmpty() ? text : QCoreApplication::translate("mapedit", text.toUtf8().constData());
}

// The map components (korvane::T... widgets: the map, its dialogs, the property frame, the
// overview, the thumbnail grid) keep their own texts: a label of theirs that happens to equal
// one of mapedit's source texts must not be translated.
bool insideComponent(const QObject* object)
{
  for (const QObject* o = object; o != nullptr; o = o->parent()) {
    if (o->isWidgetType() && QByteArray(o->metaObject()->className()).startsWith("korvane::T"))
      return true;
  }
  return false;
}

template <typename T>
QList<T*> ownChildren(QWidget* root)
{
  QList<T*> found;
  for (T* child : root->findChildren<T*>()) {
    if (!insideComponent(child))
      found.append(child);
  }
  return found;
}

}  // namespace

Translations::Translations(const QLocale& locale)
{
  const auto install = [this](const QString& name, const QString& folder) {
    auto t = std::make_unique<QTranslator>();
    if (!t->load(name, folder) || !QCoreApplication::installTranslator(t.get()))
      return false;
    installed_.push_back(std::move(t));
    return true;
  };
  if (locale.language() == QLocale::Russian) {
    qtRussian_ = install(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  } else {
    english_ = install(QStringLiteral("mapedit_en"), QStringLiteral(":/i18n"));
  }
}

Translations::~Translations()
{
  for (const auto& t : installed_)
    QCoreApplication::removeTranslator(t.get());
}

void TranslateWidgets(QWidget* root)
{
  if (root == nullptr)
    return;
  // A dock's new title renames its toggle action too: keep the action's own text.
  for (QDockWidget* dock : ownChildren<QDockWidget>(root)) {
    const QString toggle = dock->toggleViewAction()->text();
    dock->setWindowTitle(tr(dock->windowTitle()));
    dock->toggleViewAction()->setText(toggle);
  }
  for (QMenu* menu : ownChildren<QMenu>(root))
    menu->setTitle(tr(menu->title()));
  for (QAction* a : ownChildren<QAction>(root)) {
    if (a->menu() != nullptr)
      continue;  // the menu's title, done above
    const QString tip = a->statusTip();
    a->setText(tr(a->text()));
    a->setStatusTip(tr(tip));
  }
  for (QToolBar* bar : ownChildren<QToolBar>(root))
    bar->setWindowTitle(tr(bar->windowTitle()));
  for (QLabel* label : ownChildren<QLabel>(root))
    label->setText(tr(label->text()));
  for (QLineEdit* edit : ownChildren<QLineEdit>(root))
    edit->setPlaceholderText(tr(edit->placeholderText()));
}

}  // namespace korvane
