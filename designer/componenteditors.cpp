// componenteditors: the verbs and their windows, each made for one use and freed after it.
#include "componenteditors.h"

#include "control/korvane.h"
#include "design/ui/componentholders.h"
#include "design/ui/formpropertyedit.h"
#include "design/ui/korvaneproperty.h"
#include "icons/ui/formiconedit.h"
#include "icons/ui/qelviewicon.h"
#include "platform/dialogs.h"
#include "view/ui/smallpreview.h"

namespace korvane::designer {

namespace {
const char kAbout[] = "О Korvane...";

void showAbout()
{
  TFormAbout about;
  (void)ShowModal(about);
}
}  // namespace

QString TComponentEditor::GetVerb(int Index) const { return Index == 0 ? QString::fromUtf8(kAbout) : QString(); }

void TComponentEditor::ExecuteVerb(int Index)
{
  if (Index == 0)
    showAbout();
}

// Index 1 is this editor's own verb. Any other index goes to the base, so 0 gives the about
// caption and 2 gives an empty string.
QString TKorvaneEditor::GetVerb(int Index) const
{
  return Index == 1 ? QString::fromUtf8("Редактор свойств...") : TComponentEditor::GetVerb(Index);
}

void TKorvaneEditor::ExecuteVerb(int Index)
{
  auto* map = qobject_cast<TKorvane*>(Component);
  // A Component that is not a TKorvane leaves map null. Verb 1 then goes to the base too, which
  // acts on index 0 only, so nothing happens.
  if (Index != 1 || !map) {
    TComponentEditor::ExecuteVerb(Index);
    return;
  }
  // Modified is called only after Edit returns true. It is tested first because calling an empty
  // std::function throws, and it stays empty until the owner of the editor sets it.
  if (TFormPropertyEdit::Edit(*map) && Modified)
    Modified();
}

QString TQelIconEditor::GetVerb(int Index) const
{
  return Index == 1 ? QString::fromUtf8("Редактор коллекций значков") : TComponentEditor::GetVerb(Index);
}

void TQelIconEditor::ExecuteVerb(int Index)
{
  if (Index != 1) {
    TComponentEditor::ExecuteVerb(Index);
    return;
  }
  // The editor works on library files; the collection being designed is not changed.
  TFormIconEdit editor;
  (void)ShowModal(editor);
}

// The casts also match subclasses, so the design-time classes derived from these components get
// the same editors. A null Component fails each cast and yields no editor.
std::unique_ptr<TComponentEditor> EditorFor(QWidget* Component)
{
  if (qobject_cast<TKorvane*>(Component))
    return std::make_unique<TKorvaneEditor>(Component);
  if (qobject_cast<holders::TQelIcon*>(Component))
    return std::make_unique<TQelIconEditor>(Component);
  if (qobject_cast<TKorvaneProperty*>(Component) || qobject_cast<holders::TQelHugeBitmap*>(Component) ||
      qobject_cast<TQelViewIcon*>(Component) || qobject_cast<TSmallPreView*>(Component))
    return std::make_unique<TQelPropertyEditor>(Component);
  return nullptr;
}

}  // namespace korvane::designer
