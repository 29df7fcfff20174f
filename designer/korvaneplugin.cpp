// korvaneplugin: the widget box entries, their default forms and the task-menu extension.
#include "korvaneplugin.h"

#include <QAction>
#include <QPainter>
#include <QPixmap>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QExtensionManager>

#include "designtimewidgets.h"

namespace korvane::designer {

// ---- widget box entries ------------------------------------------------------------------------
KorvaneWidget::KorvaneWidget(QString name, QString toolTip, QSize size, Factory factory, QObject* parent)
    : QObject(parent), name_(std::move(name)), toolTip_(std::move(toolTip)), size_(size), factory_(std::move(factory))
{
}

// The label is the second and third characters of the class name: TKorvane shows "Ko", while the
// three TQel entries all show "Qe".
QIcon KorvaneWidget::icon() const
{
  QPixmap pix(22, 22);
  pix.fill(QColor(0x2E, 0x7D, 0x32));
  QPainter p(&pix);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.drawText(pix.rect(), Qt::AlignCenter, name_.mid(1, 2));
  return QIcon(pix);
}

void KorvaneWidget::initialize(QDesignerFormEditorInterface* core)
{
  if (initialized_)
    return;
  initialized_ = true;
  if (!core)
    return;
  // One factory for all six: it answers for the package's components only.
  static bool registered = false;
  // The static flag is shared by all entries, so the first one that finds an extension manager
  // registers the factory and the rest skip it. The manager is the factory's parent and deletes
  // it.
  if (!registered && core->extensionManager()) {
    registered = true;
    core->extensionManager()->registerExtensions(new KorvaneTaskMenuFactory(core->extensionManager()),
                                                 Q_TYPEID(QDesignerTaskMenuExtension));
  }
}

// Only the first letter is lowered for the object name: TKorvane gives class "TKorvane", name
// "tKorvane" and a 320 by 240 geometry. Each later arg call fills the lowest place number left, so
// width must come before height.
QString KorvaneWidget::domXml() const
{
  QString object = name_;
  object[0] = object[0].toLower();
  return QStringLiteral(R"(<ui language="c++"><widget class="%1" name="%2"><property name="geometry"><rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect></property></widget></ui>)")
      .arg(name_, object)
      .arg(size_.width())
      .arg(size_.height());
}

// ---- task menus --------------------------------------------------------------------------------
KorvaneTaskMenu::KorvaneTaskMenu(QWidget* component, QObject* parent) : QObject(parent), editor_(EditorFor(component))
{
  // Without an editor the action list stays empty, and preferredEditAction then returns null.
  if (!editor_)
    return;
  // The form window is looked up at each call, and a component outside any form is skipped.
  editor_->Modified = [component] {
    if (QDesignerFormWindowInterface* form = QDesignerFormWindowInterface::findFormWindow(component))
      form->setDirty(true);
  };
  // Actions are appended in verb order, so an action's position equals its verb index;
  // preferredEditAction relies on this. The lambda copies i, since the loop variable is gone when
  // the action fires.
  for (int i = 0; i < editor_->GetVerbCount(); ++i) {
    auto* action = new QAction(editor_->GetVerb(i), this);
    connect(action, &QAction::triggered, this, [this, i] { editor_->ExecuteVerb(i); });
    actions_.append(action);
  }
}

// Position 1 exists only for editors with two verbs, so TKorvane prefers its property editor. A
// component with just the about verb has no preferred action.
QAction* KorvaneTaskMenu::preferredEditAction() const { return actions_.size() > 1 ? actions_[1] : nullptr; }

QObject* KorvaneTaskMenuFactory::createExtension(QObject* object, const QString& iid, QObject* parent) const
{
  if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)))
    return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  // The editor made here only tests whether the component is supported and is freed at once;
  // KorvaneTaskMenu makes its own.
  if (!widget || !EditorFor(widget))
    return nullptr;
  return new KorvaneTaskMenu(widget, parent);
}

// ---- the collection ----------------------------------------------------------------------------
KorvaneDesignerPlugin::KorvaneDesignerPlugin(QObject* parent) : QObject(parent)
{
  // Each entry has the plugin as its parent, which deletes it; widgets_ holds plain pointers.
  const auto add = [this](const char* name, const char* tip, QSize size, KorvaneWidget::Factory factory) {
    widgets_.append(new KorvaneWidget(QString::fromLatin1(name), QString::fromUtf8(tip), size, std::move(factory), this));
  };
  // The leading :: picks the design-time class. Inside this namespace a bare TKorvane would mean
  // korvane::TKorvane, whose meta-object class name differs from the name registered here.
  add("TKorvane", "Карта города", {320, 240}, [](QWidget* p) { return new ::TKorvane(p); });
  add("TKorvaneProperty", "Свойства объекта карты", {340, 545}, [](QWidget* p) { return new ::TKorvaneProperty(p); });
  add("TQelHugeBitmap", "Растровая подложка карты", {32, 32}, [](QWidget* p) { return new ::TQelHugeBitmap(p); });
  add("TQelIcon", "Коллекция значков", {32, 32}, [](QWidget* p) { return new ::TQelIcon(p); });
  add("TQelViewIcon", "Значки библиотеки", {200, 150}, [](QWidget* p) { return new ::TQelViewIcon(p); });
  add("TSmallPreView", "Обзорное окно карты", {160, 120}, [](QWidget* p) { return new ::TSmallPreView(p); });
}

QObject* KorvaneDesignerPlugin::taskMenuFor(QWidget* component, QObject* parent) const
{
  return EditorFor(component) ? new KorvaneTaskMenu(component, parent) : nullptr;
}

}  // namespace korvane::designer
