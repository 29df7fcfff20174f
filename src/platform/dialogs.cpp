// dialogs: the message-box and dialog entry points, the Qt dialogs behind them, and the
// scripted stand-in for tests and tools.
#include "platform/dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <array>
#include <map>

#include "platform/menus.h"

namespace korvane {
namespace {

ModalUi* g_current = nullptr;

struct ButtonInfo {
  TMsgDlgBtn button;
  const char16_t* caption;  // what the box shows, the system's own wording
  // Qt uses the role to place the button in the row; the answer is found from the clicked button
  // itself, never from its role.
  QMessageBox::ButtonRole role;
};

// Display order of the buttons, as message boxes have always laid them out.
constexpr std::array<ButtonInfo, 12> kButtons = {{
    {mbYes, u"Да", QMessageBox::YesRole},
    {mbNo, u"Нет", QMessageBox::NoRole},
    {mbOK, u"ОК", QMessageBox::AcceptRole},
    {mbCancel, u"Отмена", QMessageBox::RejectRole},
    {mbAbort, u"Прервать", QMessageBox::RejectRole},
    {mbRetry, u"Повторить", QMessageBox::AcceptRole},
    {mbIgnore, u"Пропустить", QMessageBox::AcceptRole},
    {mbAll, u"Все", QMessageBox::YesRole},
    {mbNoToAll, u"Нет для всех", QMessageBox::NoRole},
    {mbYesToAll, u"Да для всех", QMessageBox::YesRole},
    {mbHelp, u"Справка", QMessageBox::HelpRole},
    {mbClose, u"Закрыть", QMessageBox::RejectRole},
}};

// A custom box has no title of its own and falls through to the application's name.
QString titleOf(TMsgDlgType type)
{
  switch (type) {
    case TMsgDlgType::mtWarning: return QStringLiteral(u"Предупреждение");
    case TMsgDlgType::mtError: return QStringLiteral(u"Ошибка");
    case TMsgDlgType::mtInformation: return QStringLiteral(u"Информация");
    case TMsgDlgType::mtConfirmation: return QStringLiteral(u"Подтверждение");
    case TMsgDlgType::mtCustom: break;
  }
  return QCoreApplication::applicationName();
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
  switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
  }
  return QMessageBox::NoIcon;
}

// A lone "\r" is a line break in the texts the components show.
QString displayText(const QString& text)
{
  QString t = text;
  // The pair goes first: replacing lone "\r" first would turn each "\r\n" into two line breaks.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

QColor toQColor(TColor c)
{
  // clNone, clDefault and other values with high bits set are no real colour.
  if ((c & 0xFF000000u) != 0)
    return QColor(0, 0, 0);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Alpha is dropped, as only red, green and blue are carried over.
TColor fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Only the last path component is searched for a dot, so with "shp" the path "maps.old/plan"
// becomes "maps.old/plan.shp", while "plan.v2" stays as it is. defaultExt comes without its dot,
// which is added here.
QString withDefaultExt(const QString& file, const QString& defaultExt)
{
  if (defaultExt.isEmpty() || QFileInfo(file).fileName().contains(QLatin1Char('.')))
    return file;
  return file + QLatin1Char('.') + defaultExt;
}

// Depth first in menu order: an item is tested before its submenu, and the first match wins. A
// hidden item is skipped with everything below it, since the user could not reach it either. The
// root itself is not tested.
template <class Pred>
TMenuItem* firstVisible(TMenuItem& root, const Pred& pred)
{
  for (Integer i = 0; i < root.Count(); ++i) {
    TMenuItem& item = root.Items(i);
    if (!item.Visible())
      continue;
    if (pred(item))
      return &item;
    if (TMenuItem* below = firstVisible(item, pred))
      return below;
  }
  return nullptr;
}

// Builds the Qt menu for the visible items of `from`, remembering which action is which item.
void fillQMenu(QMenu& to, TMenuItem& from, std::map<QAction*, TMenuItem*>& actions)
{
  for (Integer i = 0; i < from.Count(); ++i) {
    TMenuItem& item = from.Items(i);
    if (!item.Visible())
      continue;
    if (item.IsLine()) {
      to.addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if (item.Count() > 0) {
      QMenu* sub = to.addMenu(item.Caption());
      fillQMenu(*sub, item, actions);
      // A submenu's own action is left out of the map, so only leaf items can come back as the
      // pick; it is still kept here for the enabled state and bold font below.
      action = sub->menuAction();
    } else {
      action = to.addAction(item.Caption());
      // Only a checked item is made checkable, which setChecked needs to take effect; the others
      // stay plain actions without a mark.
      action->setCheckable(item.Checked());
      action->setChecked(item.Checked());
      actions[action] = &item;
    }
    action->setEnabled(item.Enabled());
    if (item.Default()) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
  }
}

}  // namespace

// ---- message boxes -----------------------------------------------------------------------

TModalResult ModalResultOf(TMsgDlgBtn button)
{
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    // Help does not end a message box, so it has no result to give.
    case mbHelp: break;
  }
  return mrNone;
}

TModalResult DismissResultOf(TMsgDlgButtons buttons)
{
  // The order decides: Yes, No and Cancel give mrCancel, Yes and No give mrNo, OK alone gives
  // mrOk. With none of the three, as for Abort, Retry and Ignore, the answer is mrCancel although
  // no such button is shown.
  for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
    if (buttons & b)
      return ModalResultOf(b);
  return mrCancel;
}

TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx)
{
  (void)HelpCtx;  // there is no help system to open
  // Help alone cannot close a box, so an empty set or just mbHelp gains OK. QtModalUi::message
  // relies on this to have a button that ends its loop.
  if ((Buttons & ~TMsgDlgButtons(mbHelp)) == 0)
    Buttons |= mbOK;
  return CurrentModalUi().message(MessageRequest{Msg, DlgType, Buttons});
}

void ShowMessage(const QString& Msg) { (void)MessageDlg(Msg, TMsgDlgType::mtInformation, mbOK); }

// ---- file dialogs ------------------------------------------------------------------------

QStringList QtFileFilters(const QString& filter)
{
  QStringList result;
  if (filter.isEmpty())
    return result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  // Parts come in pairs of caption and mask: "Maps|*.shp;*.dbf|All|*" gives "Maps (*.shp *.dbf)"
  // and "All (*)". A last caption without a mask gets "*".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString mask = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    QStringList patterns;
    for (const QString& p : mask.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      patterns << p.trimmed();
    if (patterns.isEmpty())
      patterns << QStringLiteral("*");
    result << parts[i].trimmed() + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return result;
}

bool TOpenDialog::Execute()
{
  // Leading dots are stripped because withDefaultExt adds one: ".shp" and "shp" both end up as
  // "plan.shp".
  QString ext = DefaultExt;
  while (ext.startsWith(QLatin1Char('.')))
    ext.remove(0, 1);
  const FileDialogRequest request{kind_, Title, QtFileFilters(Filter), FilterIndex, ext,
                                  InitialDir, FileName, Options};
  QStringList chosen = CurrentModalUi().chooseFiles(request);
  if (chosen.isEmpty())
    return false;
  // Done here for whichever ModalUi answered, so scripted names are completed too. A name Qt has
  // already given a suffix contains a dot and is left alone.
  for (QString& f : chosen)
    f = withDefaultExt(f, ext);
  Files = chosen;
  // With several files chosen FileName is the first of them; the list is known not to be empty
  // here.
  FileName = chosen.front();
  return true;
}

TOpenPictureDialog::TOpenPictureDialog()
{
  Filter = QStringLiteral(u"Все картинки|*.bmp;*.dib;*.png;*.jpg;*.jpeg|"
                          u"Точечные рисунки (*.bmp)|*.bmp;*.dib|Все файлы|*");
}

bool TColorDialog::Execute()
{
  const std::optional<TColor> chosen = CurrentModalUi().chooseColor(ColorDialogRequest{Color, FullOpen});
  if (!chosen)
    return false;
  Color = *chosen;
  return true;
}

bool TFontDialog::Execute()
{
  const std::optional<FontChoice> chosen = CurrentModalUi().chooseFont(Font);
  if (!chosen)
    return false;
  Font = *chosen;
  return true;
}

TModalResult ShowModal(QDialog& dialog) { return CurrentModalUi().showModal(dialog); }

// ---- the seam ----------------------------------------------------------------------------

ModalUi& CurrentModalUi()
{
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static QtModalUi qtUi;
  return g_current ? *g_current : qtUi;
}

// Holds ui by address without owning it, so ui must outlive the scope. Scopes may nest but must
// end in reverse order, as each puts back the pointer it found.
ScopedModalUi::ScopedModalUi(ModalUi& ui) : previous_(g_current) { g_current = &ui; }
ScopedModalUi::~ScopedModalUi() { g_current = previous_; }

// ---- Qt ----------------------------------------------------------------------------------

TModalResult QtModalUi::message(const MessageRequest& request)
{
  QMessageBox box(iconOf(request.type), titleOf(request.type), displayText(request.text));
  // One map leads from the clicked button to its kind, the other from a kind to its button for the
  // default and escape choices below.
  std::map<QAbstractButton*, TMsgDlgBtn> buttons;
  std::map<TMsgDlgBtn, QPushButton*> byKind;
  for (const ButtonInfo& info : kButtons) {
    if (!(request.buttons & info.button))
      continue;
    QPushButton* b = box.addButton(QString::fromUtf16(info.caption), info.role);
    buttons[b] = info.button;
    byKind[info.button] = b;
  }
  // Enter presses OK, else Yes, else Retry; Escape the button whose result a dismissal gives.
  for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
    if (byKind.count(b) != 0) {
      box.setDefaultButton(byKind[b]);
      break;
    }
  for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
    if (byKind.count(b) != 0) {
      box.setEscapeButton(byKind[b]);
      break;
    }
  for (;;) {
    box.exec();
    const auto hit = buttons.find(box.clickedButton());
    // A box closed without one of these buttons counts as dismissed.
    if (hit == buttons.end())
      return DismissResultOf(request.buttons);
    if (hit->second != mbHelp)  // help has nothing to show and leaves the box open
      return ModalResultOf(hit->second);
  }
}

QStringList QtModalUi::chooseFiles(const FileDialogRequest& request)
{
  QFileDialog dialog(nullptr, request.title, request.initialDir);
  dialog.setNameFilters(request.filters);
  // filterIndex counts from 1: 2 selects filters[1]. Zero or a number past the end leaves the
  // dialog's initial filter.
  if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
    dialog.selectNameFilter(request.filters[request.filterIndex - 1]);
  dialog.setDefaultSuffix(request.defaultExt);
  if (request.kind == FileDialogKind::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the flag is passed inverted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.options & ofOverwritePrompt));
  } else if (request.options & ofAllowMultiSelect) {
    // Tested before ofFileMustExist: Qt's multiple selection mode takes existing files only, with
    // or without that flag.
    dialog.setFileMode(QFileDialog::ExistingFiles);
  } else {
    dialog.setFileMode(request.options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  }
  if (!request.fileName.isEmpty())
    dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted)
    return {};
  return dialog.selectedFiles();
}

std::optional<TColor> QtModalUi::chooseColor(const ColorDialogRequest& request)
{
  const QColor c = QColorDialog::getColor(toQColor(request.color));
  // getColor reports a cancel as an invalid colour.
  if (!c.isValid())
    return std::nullopt;
  return fromQColor(c);
}

std::optional<FontChoice> QtModalUi::chooseFont(const FontChoice& initial)
{
  // A size of zero or less is no valid point size, so the dialog then starts at 8.
  QFont start(initial.Name, initial.Size > 0 ? initial.Size : 8);
  start.setBold(initial.Style & Byte(TFontStyle::fsBold));
  start.setItalic(initial.Style & Byte(TFontStyle::fsItalic));
  start.setUnderline(initial.Style & Byte(TFontStyle::fsUnderline));
  start.setStrikeOut(initial.Style & Byte(TFontStyle::fsStrikeOut));
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, start);
  if (!ok)
    return std::nullopt;
  FontChoice chosen;
  chosen.Name = f.family();
  // pointSize() is -1 for a font sized in pixels; the former size is kept then.
  chosen.Size = f.pointSize() > 0 ? f.pointSize() : initial.Size;
  chosen.Color = initial.Color;  // Qt's font dialog has no colour: the colour stays
  chosen.Style = TFontStyles((f.bold() ? Byte(TFontStyle::fsBold) : 0) |
                             (f.italic() ? Byte(TFontStyle::fsItalic) : 0) |
                             (f.underline() ? Byte(TFontStyle::fsUnderline) : 0) |
                             (f.strikeOut() ? Byte(TFontStyle::fsStrikeOut) : 0));
  return chosen;
}

TMenuItem* QtModalUi::popup(TPopupMenu& menu, QPoint screenPos)
{
  QMenu qmenu;
  std::map<QAction*, TMenuItem*> actions;
  fillQMenu(qmenu, menu.Items(), actions);
  QAction* picked = qmenu.exec(screenPos);
  // A dismissed menu gives a null action, which is never a key, so the answer is nullptr. The item
  // is only returned; nothing is fired on it here.
  const auto hit = actions.find(picked);
  return hit == actions.end() ? nullptr : hit->second;
}

TModalResult QtModalUi::showModal(QDialog& dialog) { return dialog.exec(); }

// ---- scripted ----------------------------------------------------------------------------
namespace {

//! The next queued answer, taken off its queue; nothing when the queue is empty.
template <typename T>
std::optional<T> takeNext(std::deque<T>& queue)
{
  if (queue.empty())
    return std::nullopt;
  // Moved out before pop_front, which destroys the element.
  std::optional<T> next(std::move(queue.front()));
  queue.pop_front();
  return next;
}

}  // namespace

void ScriptedModalUi::answerPopupByName(const QString& name)
{
  // The name is captured by value because the search runs later, when a menu is popped up. It
  // looks through submenus too; no visible match gives nullptr, the same as a dismissed menu.
  popupAnswers_.push_back([name](TPopupMenu& menu) {
    return firstVisible(menu.Items(), [&](const TMenuItem& item) { return item.Name() == name; });
  });
}

void ScriptedModalUi::answerPopupByCaption(const QString& caption)
{
  popupAnswers_.push_back([caption](TPopupMenu& menu) {
    return firstVisible(menu.Items(), [&](const TMenuItem& item) { return item.Caption() == caption; });
  });
}

TModalResult ScriptedModalUi::message(const MessageRequest& request)
{
  messages_.push_back(request);
  // With no answer queued the box counts as dismissed: Yes and No give mrNo. A queued answer is
  // returned without checking that its button was offered.
  return takeNext(messageAnswers_).value_or(DismissResultOf(request.buttons));
}

QStringList ScriptedModalUi::chooseFiles(const FileDialogRequest& request)
{
  fileRequests_.push_back(request);
  // An empty list means cancelled, so with nothing queued Execute returns false.
  return takeNext(fileAnswers_).value_or(QStringList{});
}

std::optional<TColor> ScriptedModalUi::chooseColor(const ColorDialogRequest& request)
{
  colorRequests_.push_back(request);
  // The queued answers are optional themselves: a queued nullopt and an empty queue both read as a
  // cancel.
  return takeNext(colorAnswers_).value_or(std::nullopt);
}

std::optional<FontChoice> ScriptedModalUi::chooseFont(const FontChoice& initial)
{
  fontRequests_.push_back(initial);
  return takeNext(fontAnswers_).value_or(std::nullopt);
}

TMenuItem* ScriptedModalUi::popup(TPopupMenu& menu, QPoint screenPos)
{
  PopupShown shown;
  shown.pos = screenPos;
  // Only the top level is recorded, visible items alone, although a pick may come from a submenu.
  // The snapshot is stored before the pick runs, so it shows the menu as it was popped up.
  for (Integer i = 0; i < menu.Items().Count(); ++i)
    if (const TMenuItem& item = menu.Items().Items(i); item.Visible()) {
      shown.captions << item.Caption();
      shown.names << item.Name();
      shown.checked.push_back(item.Checked());
    }
  popups_.push_back(std::move(shown));
  const std::optional<PopupPick> pick = takeNext(popupAnswers_);
  return pick ? (*pick)(menu) : nullptr;
}

TModalResult ScriptedModalUi::showModal(QDialog& dialog)
{
  ++modalCount_;
  // The dialog is never executed: the script works on it directly and its return value is the
  // modal result. An empty queue or an empty script gives mrCancel.
  const std::optional<ModalScript> script = takeNext(modalAnswers_);
  return script && *script ? (*script)(dialog) : mrCancel;
}

}  // namespace korvane
