// componenteditors: the verbs the components offer in Designer's context menu, and what each
// does. TKorvaneEditor: about, property editor; TQelIconEditor: about, icon collection
// editor; TQelPropertyEditor (the other four): about.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace korvane::designer {

class TComponentEditor {
 public:
  explicit TComponentEditor(QWidget* Component) : Component(Component) {}
  virtual ~TComponentEditor() = default;
  [[nodiscard]] virtual int GetVerbCount() const { return 1; }
  //! The caption of verb Index; empty for any other index.
  [[nodiscard]] virtual QString GetVerb(int Index) const;
  virtual void ExecuteVerb(int Index);

  QWidget* Component;
  //! Tells the form designer that the component changed.
  std::function<void()> Modified;
};

class TKorvaneEditor final : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  [[nodiscard]] int GetVerbCount() const override { return 2; }
  [[nodiscard]] QString GetVerb(int Index) const override;
  void ExecuteVerb(int Index) override;
};

class TQelIconEditor final : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  [[nodiscard]] int GetVerbCount() const override { return 2; }
  [[nodiscard]] QString GetVerb(int Index) const override;
  void ExecuteVerb(int Index) override;
};

using TQelPropertyEditor = TComponentEditor;

//! The editor for a component of the package, or none for any other widget.
[[nodiscard]] std::unique_ptr<TComponentEditor> EditorFor(QWidget* Component);

}  // namespace korvane::designer
