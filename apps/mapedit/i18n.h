// mapedit's languages. The source texts are Russian; translations/mapedit_en.ts gives the
// English UI (its .qm is built by lrelease and embedded as :/i18n/mapedit_en.qm). The texts of
// the map components themselves (their dialogs, messages) stay Russian.
//
//   Translations languages(QLocale::system());   // English unless the locale is Russian
//   MainWindow window;                           // built after the translators are in
#pragma once

#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

class QWidget;

namespace korvane {

//! Installs the translators for Locale for its own lifetime: mapedit's English catalogue for
//! any language other than Russian, and for Russian Qt's own (qtbase_ru), so that Qt's
//! dialogs speak the UI's language.
class Translations {
 public:
  explicit Translations(const QLocale& locale);
  ~Translations();
  Translations(const Translations&) = delete;
  Translations& operator=(const Translations&) = delete;

  //! Whether mapedit's English catalogue is in use.
  [[nodiscard]] bool english() const { return english_; }
  //! Whether Qt's own Russian texts were found and installed.
  [[nodiscard]] bool qtRussian() const { return qtRussian_; }

 private:
  std::vector<std::unique_ptr<QTranslator>> installed_;
  bool english_ = false;
  bool qtRussian_ = false;
};

//! Translates the texts of Root's menus, actions, docks, toolbars, labels and line-edit
//! placeholders in place (context "mapedit"); texts without a translation stay.
void TranslateWidgets(QWidget* root);

}  // namespace korvane
