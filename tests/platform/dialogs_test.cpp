// Tests of the modal seam: message boxes, file, colour and font dialogs, modal forms, and the
// Qt implementation driven on the offscreen platform.
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "platform/menus.h"

namespace korvane {
namespace {

// Runs `step` once the next modal loop has started. While it lives, a fail-safe closes
// whatever is still open after a while, so a broken step fails the test instead of hanging it.
class WhenModalOpens {
 public:
  // A zero timer fires only when an event loop runs, so the object must be created before the
  // blocking call, whose own loop then runs the step.
  explicit WhenModalOpens(std::function<void()> step)
  {
    QTimer::singleShot(0, &context_, std::move(step));
    failSafe_.setSingleShot(true);
    QObject::connect(&failSafe_, &QTimer::timeout, [] {
      // The popup goes first, as it may be open on top of a modal window.
      if (QWidget* w = QApplication::activePopupWidget())
        w->close();
      if (QWidget* w = QApplication::activeModalWidget())
        w->close();
    });
    // Ten seconds. The timer dies with this object, so a test that ends in time never sees it
    // fire.
    failSafe_.start(10000);
  }

 private:
  QObject context_;  // the step is dropped with it if the modal loop never came
  QTimer failSafe_;
};

TEST(MessageDlgTest, AnswersTheScriptedResultAndRecordsTheRequest)
{
  ScriptedModalUi ui;
  // Makes the script the current UI until the end of the test. It is declared after ui, so the
  // former UI is back before the script is destroyed.
  ScopedModalUi use(ui);
  // Answers are queued before the call, because the dialog function returns only once it has its
  // result.
  ui.answerMessage(mrYes);
  const QString text = QStringLiteral(u"Ошибка загрузки схемы!\rОбъединение возможно только для сохраненных в новом формате схем!");

  EXPECT_EQ(MessageDlg(text, TMsgDlgType::mtError, mbYesNo), mrYes);

  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, text);  // kept exactly, "\r" included
  EXPECT_EQ(ui.messages()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(ui.messages()[0].buttons, mbYesNo);
}

TEST(MessageDlgTest, UnansweredBoxIsDismissedAndButtonlessBoxGetsOk)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  // No answer is queued, so the box counts as dismissed and the result follows from its button
  // set.
  EXPECT_EQ(MessageDlg(QStringLiteral("a"), TMsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
  // An empty button set becomes mbOK, which is also what the request records, and dismissing that
  // gives mrOk.
  EXPECT_EQ(MessageDlg(QStringLiteral("b"), TMsgDlgType::mtWarning, 0), mrOk);
  ShowMessage(QStringLiteral("c"));
  ASSERT_EQ(ui.messages().size(), 3u);
  EXPECT_EQ(ui.messages()[1].buttons, mbOK);
  EXPECT_EQ(ui.messages()[2].type, TMsgDlgType::mtInformation);
  EXPECT_EQ(ui.messages()[2].buttons, mbOK);
}

TEST(MessageDlgTest, DismissingGivesTheCancelThenNoThenOkResult)
{
  struct Case { TMsgDlgButtons buttons; TModalResult expected; };
  // The last row shows the ranking: with OK and No but no Cancel, No wins. With OK alone,
  // dismissing counts as mrOk.
  const Case cases[] = {
      {mbYesNoCancel, mrCancel}, {mbYesNo, mrNo}, {mbOK, mrOk}, {mbOKCancel, mrCancel},
      {mbAbortRetryIgnore, mrCancel}, {TMsgDlgButtons(mbOK | mbNo), mrNo},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DismissResultOf(c.buttons), c.expected) << "buttons " << c.buttons;
}

TEST(MessageDlgTest, EachButtonClosesWithItsModalResult)
{
  struct Case { TMsgDlgBtn button; TModalResult expected; };
  // mbHelp is the odd row: it maps to mrNone, so it carries no answer of its own.
  const Case cases[] = {
      {mbYes, mrYes}, {mbNo, mrNo}, {mbOK, mrOk}, {mbCancel, mrCancel}, {mbAbort, mrAbort},
      {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll}, {mbNoToAll, mrNoToAll},
      {mbYesToAll, mrYesToAll}, {mbClose, mrClose}, {mbHelp, mrNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ModalResultOf(c.button), c.expected) << "button " << c.button;
}

TEST(ScopedModalUiTest, ScopesNestAndRestoreTheOuterOne)
{
  ScriptedModalUi outer;
  ScriptedModalUi inner;
  {
    ScopedModalUi useOuter(outer);
    {
      ScopedModalUi useInner(inner);
      // The addresses are compared, as both scripts have the same type and only identity tells
      // which one is in use.
      EXPECT_EQ(&CurrentModalUi(), &inner);
    }
    EXPECT_EQ(&CurrentModalUi(), &outer);
  }
  // With no scope left, the real Qt dialogs are current again.
  EXPECT_NE(dynamic_cast<QtModalUi*>(&CurrentModalUi()), nullptr);
}

TEST(QtFileFiltersTest, ConvertsDescriptionMaskPairs)
{
  struct Case { QString filter; QStringList expected; };
  // Parts alternate between description and masks, split at "|", and masks are split at ";". "
  // Text | *.txt ; *.csv ;" is trimmed, loses the empty mask after the last ";" and gives "Text
  // (*.txt *.csv)". A description with a missing or empty mask gets "*".
  const Case cases[] = {
      {QStringLiteral(u"Библиотека значков Korvane|*.Lib"), {QStringLiteral(u"Библиотека значков Korvane (*.Lib)")}},
      {QStringLiteral("Pictures|*.bmp;*.dib|All|*"), {QStringLiteral("Pictures (*.bmp *.dib)"), QStringLiteral("All (*)")}},
      {QStringLiteral(" Text | *.txt ; *.csv ;"), {QStringLiteral("Text (*.txt *.csv)")}},
      {QStringLiteral("Lonely"), {QStringLiteral("Lonely (*)")}},
      {QStringLiteral("Empty|"), {QStringLiteral("Empty (*)")}},
      {QString(), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QtFileFilters(c.filter), c.expected) << c.filter.toStdString();
}

TEST(TOpenDialogTest, CancelLeavesTheFileNameAndPassesTheSettings)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  TOpenDialog dialog;
  dialog.Title = QStringLiteral(u"Загрузка коллекции значков");
  dialog.Filter = QStringLiteral(u"Библиотека значков Korvane|*.Lib|All|*");
  // Counted from 1, so 2 means the second pair, "All". The request must carry the number
  // unchanged.
  dialog.FilterIndex = 2;
  dialog.DefaultExt = QStringLiteral("lib");
  dialog.FileName = QStringLiteral("old.lib");

  // Nothing is queued, which the script treats as the user cancelling.
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, QStringLiteral("old.lib"));
  ASSERT_EQ(ui.fileRequests().size(), 1u);
  const FileDialogRequest& r = ui.fileRequests()[0];
  EXPECT_EQ(r.kind, FileDialogKind::Open);
  EXPECT_EQ(r.title, dialog.Title);
  EXPECT_EQ(r.filters.size(), 2);
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(r.fileName, QStringLiteral("old.lib"));
}

TEST(TOpenDialogTest, ChosenFilesGetTheDefaultExtensionWhenTheyHaveNone)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  TSaveDialog dialog;
  dialog.DefaultExt = QStringLiteral(".lib");  // a leading dot is not doubled
  // "/maps/icons" has no extension and becomes "/maps/icons.lib"; "town.bmp" keeps the one it has.
  ui.answerFiles({QStringLiteral("/maps/icons"), QStringLiteral("/maps.d/town.bmp")});

  ASSERT_TRUE(dialog.Execute());
  // FileName takes the first of the chosen files, with the extension already added.
  EXPECT_EQ(dialog.FileName, QStringLiteral("/maps/icons.lib"));
  EXPECT_EQ(dialog.Files, (QStringList{QStringLiteral("/maps/icons.lib"), QStringLiteral("/maps.d/town.bmp")}));
  EXPECT_EQ(ui.fileRequests().at(0).kind, FileDialogKind::Save);
  EXPECT_EQ(ui.fileRequests().at(0).defaultExt, QStringLiteral("lib"));
}

TEST(TColorDialogTest, TakesTheChosenColourOnlyOnOk)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  TColorDialog dialog;
  dialog.Color = clTeal;
  // Answers are used up in order: the empty one cancels the first Execute, and the colour goes to
  // the second.
  ui.answerColor(std::nullopt);
  ui.answerColor(clFuchsia);

  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Color, clTeal);
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Color, clFuchsia);
  ASSERT_EQ(ui.colorRequests().size(), 2u);
  // The request carries the colour the dialog held before the call, so the picker can start from
  // it.
  EXPECT_EQ(ui.colorRequests()[0].color, clTeal);
}

TEST(TFontDialogTest, TakesTheChosenFontOnlyOnOk)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  TFontDialog dialog;
  dialog.Font = FontChoice{QStringLiteral("Liberation Serif"), 12, clNavy, Byte(TFontStyle::fsBold)};
  const FontChoice chosen{QStringLiteral("Liberation Sans"), 20, clRed, Byte(TFontStyle::fsItalic)};
  // Only one answer is queued, so the second Execute below is a cancel and must leave the chosen
  // font in place.
  ui.answerFont(chosen);

  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.Font, chosen);
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Font, chosen);
  // The request was recorded with the font set before the call, not with the chosen one.
  EXPECT_EQ(ui.fontRequests().at(0).Name, QStringLiteral("Liberation Serif"));
}

TEST(ShowModalTest, ScriptSeesTheFormAndChoosesTheResult)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  QDialog form;
  // The callback plays the user: it gets the form itself, may change it, and its return value
  // becomes the result of ShowModal.
  ui.answerModal([](QDialog& d) {
    d.setWindowTitle(QStringLiteral("seen"));
    return mrYes;
  });

  EXPECT_EQ(ShowModal(form), mrYes);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("seen"));
  // The script was used up by the first call, so this one is cancelled, but it still counts as a
  // modal run.
  EXPECT_EQ(ShowModal(form), mrCancel);
  EXPECT_EQ(ui.modalCount(), 2);
}

TEST(QtModalUiTest, MessageBoxShowsTheTextAndAnswersThePressedButton)
{
  QtModalUi ui;
  QString shownText;
  QStringList captions;
  // Must stand before message(), which blocks until the box closes. The step runs inside that
  // call, so the locals it captures are still alive.
  WhenModalOpens driver([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A failed ASSERT leaves only this lambda; the box would then stay open until the fail-safe
    // closes it.
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    for (QAbstractButton* b : box->buttons())
      captions << b->text();
    // A second loop, so that all captions are collected before a click ends the box.
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral(u"Нет"))
        b->click();
  });

  const TModalResult r = ui.message({QStringLiteral("one\rtwo"), TMsgDlgType::mtConfirmation, mbYesNo});

  EXPECT_EQ(r, mrNo);
  // The "\r" in the request must reach the box as "\n", a line break for Qt.
  EXPECT_EQ(shownText, QStringLiteral("one\ntwo"));
  // Sorting keeps the check independent of the order in which Qt lists the buttons.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{QStringLiteral(u"Да"), QStringLiteral(u"Нет")}));
}

TEST(QtModalUiTest, MessageBoxClosedWithEscapeAnswersItsCancelResult)
{
  QtModalUi ui;
  WhenModalOpens driver([] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once, so the event can live on the stack.
    QApplication::sendEvent(box, &escape);
  });
  EXPECT_EQ(ui.message({QStringLiteral("?"), TMsgDlgType::mtWarning, mbYesNoCancel}), mrCancel);
}

TEST(QtModalUiTest, PopupShowsVisibleItemsAndAnswersThePickedOne)
{
  TPopupMenu menu;
  menu.Items().addItem(QStringLiteral(u"Запрет редактирования"), QStringLiteral("qelMapMenuLock")).SetChecked(true);
  // The caption "-" makes a separator, not an item with text.
  menu.Items().addItem(QStringLiteral("-"), QStringLiteral("qelMapMenuLine1"));
  menu.Items().addItem(QStringLiteral(u"Группировать"), QStringLiteral("Group")).SetVisible(false);
  menu.Items().addItem(QStringLiteral(u"Копировать объект"), QStringLiteral("CloneObject")).SetEnabled(false);
  // The reference is kept to check that popup() returns this very item and not just one with the
  // same caption.
  TMenuItem& remove = menu.Items().addItem(QStringLiteral(u"Удалить объект"), QStringLiteral("DeleteObject"));

  QStringList shown;
  WhenModalOpens driver([&] {
    auto* qmenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(qmenu, nullptr);
    for (QAction* a : qmenu->actions()) {
      // One string per entry: "|" for a separator, "+" for checked and "~" for disabled. A
      // checked, enabled item thus ends in "+".
      shown << (a->isSeparator() ? QStringLiteral("|") : a->text()) +
                   (a->isChecked() ? QStringLiteral("+") : QString()) +
                   (a->isEnabled() ? QString() : QStringLiteral("~"));
      if (a->text() == remove.Caption())
        qmenu->setActiveAction(a);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(qmenu, &enter);
  });

  TMenuItem* picked = QtModalUi().popup(menu, QPoint(10, 10));

  EXPECT_EQ(picked, &remove);
  // The hidden item is missing, while the disabled one is still listed, marked with "~".
  EXPECT_EQ(shown, (QStringList{QStringLiteral(u"Запрет редактирования+"), QStringLiteral("|"),
                                QStringLiteral(u"Копировать объект~"), QStringLiteral(u"Удалить объект")}));
}

}  // namespace
}  // namespace korvane
