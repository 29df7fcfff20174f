// korvaneplugin: the Qt Designer plugin of the package: the six components in the widget
// box group "MapEdit", and the component editors' verbs in each one's task menu.
#pragma once

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>

#include <functional>
#include <memory>

#include "componenteditors.h"

class QDesignerFormEditorInterface;

namespace korvane::designer {

//! One component of the widget box.
class KorvaneWidget : public QObject, public QDesignerCustomWidgetInterface {
  Q_OBJECT
  Q_INTERFACES(QDesignerCustomWidgetInterface)

 public:
  using Factory = std::function<QWidget*(QWidget*)>;
  KorvaneWidget(QString name, QString toolTip, QSize size, Factory factory, QObject* parent);

  QString name() const override { return name_; }
  QString group() const override { return QStringLiteral("MapEdit"); }
  QString toolTip() const override { return toolTip_; }
  QString whatsThis() const override { return toolTip_; }
  QString includeFile() const override { return QStringLiteral("korvane/designer_components.h"); }
  QIcon icon() const override;
  bool isContainer() const override { return false; }
  QWidget* createWidget(QWidget* parent) override { return factory_(parent); }
  bool isInitialized() const override { return initialized_; }
  void initialize(QDesignerFormEditorInterface* core) override;
  QString domXml() const override;

 private:
  QString name_, toolTip_;
  QSize size_;
  Factory factory_;
  bool initialized_ = false;
};

//! The verbs of one component as task-menu actions.
class KorvaneTaskMenu : public QObject, public QDesignerTaskMenuExtension {
  Q_OBJECT
  Q_INTERFACES(QDesignerTaskMenuExtension)

 public:
  KorvaneTaskMenu(QWidget* component, QObject* parent);
  QList<QAction*> taskActions() const override { return actions_; }
  QAction* preferredEditAction() const override;

 private:
  std::unique_ptr<TComponentEditor> editor_;
  QList<QAction*> actions_;
};

class KorvaneTaskMenuFactory : public QExtensionFactory {
  Q_OBJECT

 public:
  explicit KorvaneTaskMenuFactory(QExtensionManager* parent = nullptr) : QExtensionFactory(parent) {}

 protected:
  QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

class KorvaneDesignerPlugin : public QObject, public QDesignerCustomWidgetCollectionInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
  Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

 public:
  explicit KorvaneDesignerPlugin(QObject* parent = nullptr);
  QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return widgets_; }
  //! The task menu of a component of the package (what Designer's extension manager asks
  //! the factory for), or none; the caller owns it.
  Q_INVOKABLE QObject* taskMenuFor(QWidget* component, QObject* parent) const;

 private:
  QList<QDesignerCustomWidgetInterface*> widgets_;
};

}  // namespace korvane::designer
