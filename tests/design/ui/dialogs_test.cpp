// Tests of the text label and note dialogs, answered through the scripted modal seam: what
// they show from the edit buffer, the label written while the user types, "Запись" and
// "Отмена" of the note, and their life with the map and the icon collections.
#include "design/ui/mapzamet.h"
#include "design/ui/vvodtext.h"

#include "control/korvane.h"
#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "platform/streams.h"
#include "icons/ui/qelviewicon.h"
#include "platform/dialogs.h"
#include "support/map_builder.h"
#include "support/test_access.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using Access = TKorvaneTestAccess;

// Returns the label detail by value, so an expectation can read one field inline and compare what
// is stored in the object with the edit buffer that TekText() gives.
TQELMapText detailText(const TQELMapObjectMem& obj)
{
  TQELMapText t;
  DetailGetText(obj, t);
  return t;
}

// Does the same for a note. The whole value can be compared with ==, which the cancel test uses to
// show that no field moved.
TQELMapZametka detailNote(const TQELMapObjectMem& obj)
{
  TQELMapZametka z;
  DetailGetZametka(obj, z);
  return z;
}

//! Types each character as a key press with its text, as a keyboard layout would.
void typeText(QWidget* widget, const QString& text)
{
  // The key code stays Key_unknown because a line edit inserts the text carried by the event, so
  // Cyrillic letters need no matching layout. Each QChar becomes one press and one release.
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    // sendEvent returns after the widget has handled the event, so the event may live on the stack
    // and the caller can check the result straight after typeText.
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(widget, &release);
  }
}

// The order of the members matters: use is bound to ui, so it must be built after it and destroyed
// before it. The script passed to answerModal runs inside the later call that shows the dialog, so
// each test sets it first.
struct DialogTest : ::testing::Test {
  DialogTest() { map.resize(200, 150); }
  TKorvane map;
  ScriptedModalUi ui;
  ScopedModalUi use{ui};
};

TEST_F(DialogTest, MapOwnsOneDialogOfEachKind)
{
  EXPECT_EQ(map.QelTextForm().parent(), &map);
  EXPECT_EQ(map.QelZametForm().parent(), &map);
  EXPECT_EQ(map.QelTextForm().windowTitle(), QStringLiteral(u"Текстовая метка"));
  EXPECT_EQ(map.QelZametForm().windowTitle(), QStringLiteral(u"Заметка"));
  EXPECT_EQ(map.QelZametForm().Button1->text(), QStringLiteral(u"Запись"));
  EXPECT_EQ(map.QelZametForm().Button2->text(), QStringLiteral(u"Отмена"));
  EXPECT_EQ(map.QelTextForm().Ugol->maximum(), 3599);
  EXPECT_EQ(map.QelTextForm().Ugol->tickInterval(), 50);
}

TEST_F(DialogTest, NewLabelPostsAtEveryKeystrokeAndUndoesInOneStep)
{
  // This polygon with code 7 is a bystander. After the undo it must still be there, which shows
  // that the step removed the label and nothing else.
  Access::add(map, testing::Box(0, 0, 10, 10).Typ(1).Kode(7));
  // What the text tool does on a press: a new label in the buffer, undo armed, the dialog.
  map.SetInstrument(iText);
  map.AppendObject();
  // The text is left empty on purpose. With nothing typed the label must not reach the list, so
  // the count stays at 1 until the first letter.
  map.TekText() = {50, 50, 0, 0, 12, {}};
  map.DetailPutText(map.TekText());
  map.SetUndoArmed(true);
  TQelTextForm& form = map.QelTextForm();
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(map.Objects().Count(), 1);  // an empty label is not stored
    form.Edit1->setFocus();
    typeText(form.Edit1, QStringLiteral(u"Ю"));
    EXPECT_EQ(map.Objects().Count(), 2);  // posted at the first keystroke
    typeText(form.Edit1, QStringLiteral(u"Я"));
    EXPECT_EQ(map.Objects().Count(), 2);  // the second keystroke posts the same object
    EXPECT_EQ(detailText(map.Objects().Get(1)).Text, FromUtf8("ЮЯ"));
    form.BitBtn1->click();
    // The click has already closed the form with its own result, and the script hands that result
    // back as the modal one.
    return TModalResult(form.result());
  });
  form.VvodTextBuf(&map);
  // Two keystrokes posted twice, yet there is one step, so a single Undo takes away the whole
  // label rather than its last letter.
  ASSERT_EQ(map.UndoCount(), 1);
  map.Undo();
  ASSERT_EQ(map.Objects().Count(), 1);
  EXPECT_EQ(map.Objects()[0].Kode, 7);
  EXPECT_EQ(map.Objects()[0].Tag, okPolygon);
  EXPECT_FALSE(map.CanUndo());
}

TEST_F(DialogTest, TextDialogOpensWithTheTextFieldFocusedAndSelected)
{
  Access::add(map, testing::Text(40, 40, 0, "AB", 12));
  map.EditObject(0);
  TQelTextForm& form = map.QelTextForm();
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(form.focusWidget(), form.Edit1);
    // Because the old text is selected, a user's first keystroke replaces it. The next test has to
    // clear this selection before it can append.
    EXPECT_EQ(form.Edit1->selectedText(), QStringLiteral("AB"));
    return mrOk;
  });
  // The buffer is filled after the script is set but before VvodTextBuf, which is early enough
  // because the script does not run until the dialog is shown.
  map.TekText() = {40, 40, 0, 0, 12, "AB"};
  form.VvodTextBuf(&map);
}

TEST_F(DialogTest, TextDialogShowsTheBufferAndWritesEveryChangeAtOnce)
{
  Access::add(map, testing::Text(40, 40, 0, "AB", 12));
  map.EditObject(0);
  // Font and angle are changed in the buffer alone. The controls must then show 1 and 150 while
  // the stored angle is still 0, which proves that the dialog reads the buffer and not the object.
  map.TekText().Font = 1;
  map.TekText().Angle = 150;  // the buffer differs from the stored detail until a change
  TQelTextForm& form = map.QelTextForm();
  bool shown = false;
  ui.answerModal([&](QDialog&) {
    shown = true;
    // Filling the controls wrote nothing.
    EXPECT_EQ(detailText(map.TekObject()).Angle, 0);
    EXPECT_EQ(form.VybFont->count(), 2);
    EXPECT_EQ(form.VybFont->itemText(0), AnsiToUnicode(map.Options().FontSystem()));
    EXPECT_EQ(form.VybFont->itemText(1), AnsiToUnicode(map.Options().FontSystem1()));
    EXPECT_EQ(form.VybFont->currentIndex(), 1);
    EXPECT_EQ(form.Ugol->value(), 150);
    EXPECT_EQ(form.SizeFont->value(), 12);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("AB"));

    // Typing: each keystroke reaches TekText and the label's detail (shared with the list).
    form.Edit1->setFocus();
    // Moves the caret to the end and drops the selection made on opening. Without it the first
    // letter would replace "AB" and the result would be "Вж" instead of "ABВж".
    form.Edit1->end(false);
    typeText(form.Edit1, QStringLiteral(u"Вж"));
    EXPECT_EQ(map.TekText().Text, FromUtf8("ABВж"));
    EXPECT_EQ(detailText(map.TekObject()).Text, FromUtf8("ABВж"));
    EXPECT_EQ(detailText(map.Objects().Get(0)).Text, FromUtf8("ABВж"));
    // Typing changed the text alone, but the angle of 150 has arrived too: a post writes the whole
    // buffer, not just the field that was edited.
    EXPECT_EQ(detailText(map.TekObject()).Angle, 150);

    // One row for each remaining control. The predicate is applied to the buffer and to the stored
    // detail, so a control that updates just one of them fails.
    struct Step {
      const char* what;
      std::function<void()> change;
      std::function<bool(const TQELMapText&)> holds;
    };
    // Each new value differs from the one on show (150 to 900, 12 to 25, 1 to 0). A Qt control set
    // to the value it already has sends no change signal, and the row would test nothing.
    const Step steps[] = {
        {"angle", [&] { form.Ugol->setValue(900); }, [](const TQELMapText& t) { return t.Angle == 900; }},
        {"size", [&] { form.SizeFont->setValue(25); }, [](const TQELMapText& t) { return t.Size == 25; }},
        {"face", [&] { form.VybFont->setCurrentIndex(0); }, [](const TQELMapText& t) { return t.Font == 0; }},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      s.change();
      EXPECT_TRUE(s.holds(map.TekText()));
      EXPECT_TRUE(s.holds(detailText(map.TekObject())));
    }
    form.BitBtn1->click();
    return TModalResult(form.result());
  });
  form.VvodTextBuf(&map);
  // Guards against a script that was not run, whose expectations would otherwise be skipped
  // without a failure.
  EXPECT_TRUE(shown);
  EXPECT_EQ(ui.modalCount(), 1);
  EXPECT_EQ(form.result(), mrOk);
  const TQELMapText stored = detailText(map.Objects().Get(0));
  EXPECT_EQ(stored.Text, FromUtf8("ABВж"));
  EXPECT_EQ(stored.Angle, 900);
  EXPECT_EQ(stored.Size, 25);
  EXPECT_EQ(stored.Font, 0);
  EXPECT_EQ(stored.X, 40);  // the position stays
}

//! A map with an addressed note of the built-in library, loaded into the edit buffer.
struct NoteTest : DialogTest {
  NoteTest()
  {
    // The note stores a street code and not a name, so the code is fetched from the map first. The
    // dialog must turn it back into "ЛЕНИНА".
    const SmallInt street = SmallInt(map.GetStreetKod(FromUtf8("ЛЕНИНА")));
    Access::add(map, testing::Note(30, 30, "Default", "7", FromUtf8("Первая\r\nвторая")).Typ(3).Adres(street, "12"));
    map.EditObject(0);
  }
  TQelZametForm& form = map.QelZametForm();
};

TEST_F(NoteTest, OpeningShowsTheNoteAndCancelWritesNothing)
{
  const TQELMapZametka before = detailNote(map.TekObject());
  ui.answerModal([&](QDialog&) {
    // The map keeps line ends as CR LF, while the text field gives a single LF. The record test
    // checks the way back.
    EXPECT_EQ(form.Memo1->toPlainText(), QStringLiteral(u"Первая\nвторая"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral(u"ЛЕНИНА"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral("12"));
    // The category is the item's data and not its row, so the check does not depend on the order
    // of the list.
    EXPECT_EQ(form.ComboBox1->currentData().toInt(), 3);
    EXPECT_EQ(form.NameLib->currentText(), QStringLiteral("Default"));
    EXPECT_EQ(form.QelViewIcon->QelIcon(), &map.BuiltinIcons());
    // The note says "Default" but the grid reports the name in capitals. This is why a recorded
    // note comes back with "DEFAULT".
    EXPECT_EQ(form.QelViewIcon->NameLib(), "DEFAULT");
    EXPECT_EQ(form.QelViewIcon->NomerSelect(), 7);
    EXPECT_EQ(form.QelViewIcon->NamePic(), "7");
    EXPECT_EQ(form.QelViewIcon->Options().XSizeThumbnail(), 42);
    EXPECT_EQ(form.QelViewIcon->Options().ColorSelect(), clRed);
    // Text and icon are both altered before "Отмена", so the comparison with the earlier copy
    // would catch either one leaking into the object.
    form.Memo1->setPlainText(QStringLiteral("changed"));
    form.QelViewIcon->SetNomerSelect(9);
    form.Button2->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  EXPECT_EQ(form.result(), mrCancel);
  EXPECT_EQ(detailNote(map.TekObject()), before);
  EXPECT_EQ(map.TekObject().Typ, 3);
  EXPECT_EQ(form.QelViewIcon->QelIcon(), nullptr);  // linked only while showing
  EXPECT_EQ(map.BuiltinIcons().LinkCount(), 0);
}

TEST_F(NoteTest, RecordWritesTextIconCategoryAndAddress)
{
  ui.answerModal([&](QDialog&) {
    form.Memo1->setPlainText(QStringLiteral(u"Аптека\nкруглосуточно"));
    form.QelViewIcon->SetNomerSelect(10);
    form.Edit1->setText(QStringLiteral(u"  СОВЕТСКАЯ "));
    // The order of the two steps shows in the result. Trimming first gives "12345678" and then
    // "123456"; cutting first would keep two blanks and end as "1234".
    form.Edit2->setText(QStringLiteral("  12345678  "));
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findData(5));
    form.Button1->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  EXPECT_EQ(form.result(), mrOk);
  const TQELMapZametka z = detailNote(map.TekObject());
  EXPECT_EQ(z.Text, FromUtf8("Аптека\r\nкруглосуточно"));
  EXPECT_EQ(z.NameLib, "DEFAULT");
  EXPECT_EQ(z.NamePic, "10");
  EXPECT_EQ(z.X, 30);
  EXPECT_EQ(map.TekStreet1(), FromUtf8("СОВЕТСКАЯ"));
  EXPECT_EQ(map.TekDom1(), "123456");  // blanks dropped, then cut to 6
  EXPECT_EQ(map.TekObject().Typ, 5);
  EXPECT_EQ(map.BuiltinIcons().LinkCount(), 0);
}

TEST_F(NoteTest, StreetAndHouseAreUpperCasedAsTyped)
{
  ui.answerModal([&](QDialog&) {
    form.Edit1->clear();
    form.Edit1->setFocus();
    typeText(form.Edit1, QStringLiteral(u"мира"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral(u"МИРА"));
    // Edit2 was not cleared, so the typed "5а" follows the loaded "12" and gives "125А". The field
    // needs no focus, as the events are sent to it directly.
    typeText(form.Edit2, QStringLiteral(u"5а"));
    EXPECT_EQ(form.Edit2->text(), QStringLiteral(u"125А"));
    form.Button1->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  EXPECT_EQ(map.TekStreet1(), FromUtf8("МИРА"));
  EXPECT_EQ(map.TekDom1(), FromUtf8("125А"));
}

//! Library "name" of `count` icons "0" … of the built-in library's first picture.
void addLib(TQelIcon& to, TQelIcon& from, const char* name, int count)
{
  // The new library is taken to be the last one, hence the index LibCount() - 1 on the next line.
  to.AddEmptyLib(name);
  TQelIconList* lib = to.Libs(to.LibCount() - 1);
  TQelIconList* source = from.Libs(0);
  // The icons are named by position, "0" to count - 1, so name and index agree. The source library
  // must hold at least count pictures.
  for (int i = 0; i < count; ++i) {
    TIconRecordMem r;
    r.Name = std::to_string(i);
    // The bytes are copied into a new stream, so the new record owns its picture and the source
    // library keeps its own.
    r.Stream = std::make_unique<TMemoryStream>(source->Icon(i).Stream->toByteArray());
    lib->AddIcon(std::move(r));
  }
}

TEST_F(NoteTest, CancelAfterChangingTheLibraryKeepsTheIcon)
{
  TQelIcon external;
  // Twelve icons, "0" to "11", so the note's picture "7" exists in this library as well.
  addLib(external, map.BuiltinIcons(), "Default", 12);
  addLib(external, map.BuiltinIcons(), "Second", 3);
  map.SetQelMapIcon(&external);
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(form.NameLib->count(), 2);
    EXPECT_EQ(form.QelViewIcon->QelIcon(), &external);
    form.NameLib->setCurrentIndex(1);
    EXPECT_EQ(form.QelViewIcon->NameLib(), "SECOND");
    EXPECT_EQ(form.QelViewIcon->PicCount(), 3);
    // The choice goes into the form's own copy of the note at once, spelled as in the list. The
    // object keeps its old library because "Отмена" does not write that copy back.
    EXPECT_EQ(form.Zametka.NameLib, "Second");
    form.Button2->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  EXPECT_EQ(detailNote(map.TekObject()).NameLib, "Default");
  EXPECT_EQ(detailNote(map.TekObject()).NamePic, "7");
  EXPECT_EQ(external.LinkCount(), 1);  // the map alone
  // The collection is a local and goes before the fixture's map, so the map is unlinked from it
  // here.
  map.SetQelMapIcon(nullptr);
}

TEST_F(NoteTest, UnknownLibraryShowsNoSelectionAndStoresNoPicture)
{
  TQELMapZametka z = detailNote(map.TekObject());
  z.NameLib = "Nosuch";
  map.DetailPutZametka(z);
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(form.NameLib->currentIndex(), -1);
    EXPECT_EQ(form.QelViewIcon->PicCount(), 0);
    form.Button1->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  // Recording takes the library name from the grid in capitals. With no icon selected there is no
  // picture to name, so the earlier "7" becomes empty.
  EXPECT_EQ(detailNote(map.TekObject()).NameLib, "NOSUCH");
  EXPECT_EQ(detailNote(map.TekObject()).NamePic, "");
}

TEST_F(NoteTest, UnknownCategoryKeepsTheObjectsOwn)
{
  // A category missing from the list leaves the box without a current row. Recording must then
  // leave the object's number alone and not store a value for "nothing chosen".
  map.TekObject().Typ = 31999;
  ui.answerModal([&](QDialog&) {
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    form.Button1->click();
    return TModalResult(form.result());
  });
  form.VvodZamet(&map);
  EXPECT_EQ(map.TekObject().Typ, 31999);
}

// A dialog left showing (no button pressed) keeps its grid linked: map and collection may
// then go in either order.
TEST(NoteDialogLifeTest, MapAndCollectionGoInEitherOrder)
{
  ScriptedModalUi ui;
  ScopedModalUi use(ui);
  // Both objects are made anew in each pass, so the second order does not inherit links from the
  // first.
  for (bool collectionFirst : {false, true}) {
    SCOPED_TRACE(collectionFirst);
    auto map = std::make_unique<TKorvane>();
    auto external = std::make_unique<TQelIcon>();
    external->AddEmptyLib("Empty");
    map->SetQelMapIcon(external.get());
    Access::add(*map, testing::Note(1, 1, "Empty", "x"));
    map->EditObject(0);
    map->QelZametForm().VvodZamet(map.get());  // no script: ends without a button
    ASSERT_EQ(external->LinkCount(), 2);        // the map and the dialog's grid
    if (collectionFirst) {
      // The collection's end must clear the map's pointer and release the dialog's grid too, since
      // the map and its dialog are destroyed right after it.
      external.reset();
      EXPECT_EQ(map->QelMapIcon(), nullptr);
      map.reset();
    } else {
      // The dialog is a child of the map and goes with it, so both links are dropped and the count
      // falls from 2 to 0.
      map.reset();
      EXPECT_EQ(external->LinkCount(), 0);
      external.reset();
    }
  }
}

}  // namespace
}  // namespace korvane
