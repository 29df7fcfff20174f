// mapzamet: the note dialog's layout, its filling from the edit buffer and "Запись".
#include "design/ui/mapzamet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/korvane.h"
#include "icons/qelicon.h"
#include "icons/ui/qelviewicon.h"
#include "platform/ansistring.h"
#include "platform/dialogs.h"
#include "platform/stringlist.h"

namespace korvane {
namespace {

constexpr std::size_t kNameCapacity = 30;
constexpr std::size_t kDomCapacity = 6;

//! Upper-cases what the user types, as the code page folds it, keeping the caret.
void keepUpperCase(QLineEdit* edit)
{
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = AnsiToUnicode(AnsiUpperCase(UnicodeToAnsi(text)));
    if (upper == text)
      return;
    const int caret = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(caret);
  });
}

//! Line breaks of a stored note are CR LF; the memo uses LF.
QString memoText(const AnsiString& stored)
{
  QString text = AnsiToUnicode(stored);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

AnsiString storedText(const QString& memo)
{
  QString text = memo;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return UnicodeToAnsi(text);
}

}  // namespace

TQelZametForm::TQelZametForm(QWidget* Owner) : QDialog(Owner)
{
  setWindowTitle(QStringLiteral(u"Заметка"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(559, 498);

  NameLib = new QComboBox(this);
  NameLib->setMaxVisibleItems(10);
  QelViewIcon = new TQelViewIcon(this);
  QelViewIcon->setMinimumHeight(180);
  TQelViewOptions& o = QelViewIcon->Options();
  o.SetXSizeThumbnail(42);
  o.SetYSizeThumbnail(42);
  o.SetSizeBorder(1);
  o.SetColorSelect(clRed);
  o.SetStyleBrushSelect(TBrushStyle::bsSolid);
  o.SetGrid3DStyle(qelRaised);
  QelViewIcon->SetNameLib("DEFAULT");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setMaxVisibleItems(10);
  Edit1 = new QLineEdit(this);
  Edit2 = new QLineEdit(this);
  keepUpperCase(Edit1);
  keepUpperCase(Edit2);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = new QPushButton(QStringLiteral(u"Запись"), this);
  Button2 = new QPushButton(QStringLiteral(u"Отмена"), this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral(u"Имя библиотеки значков"), this));
  top->addWidget(NameLib, 1);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral(u"Категория объекта"), this), 0, 0);
  fields->addWidget(ComboBox1, 0, 1, 1, 3);
  fields->addWidget(new QLabel(QStringLiteral(u"Адрес:"), this), 1, 0);
  fields->addWidget(new QLabel(QStringLiteral(u"Улица"), this), 2, 0);
  fields->addWidget(Edit1, 2, 1);
  fields->addWidget(new QLabel(QStringLiteral(u"Дом"), this), 2, 2);
  fields->addWidget(Edit2, 2, 3);
  fields->setColumnStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(QelViewIcon, 3);
  column->addLayout(fields);
  column->addWidget(Memo1, 2);
  column->addLayout(buttons);

  connect(NameLib, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_)
      NameLibChange();
  });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TQelZametForm::~TQelZametForm() = default;

void TQelZametForm::VvodZamet(TKorvane* Map_)
{
  Map = Map_;
  if (!Map)
    return;
  Zametka = {};
  Map->DetailGetZametka(Zametka);
  Memo1->setPlainText(memoText(Zametka.Text));
  Edit1->setText(AnsiToUnicode(Map->TekStreet1()));
  Edit2->setText(AnsiToUnicode(Map->TekDom1()));

  filling_ = true;
  TStringList categories;
  Map->Initkateg(categories);
  ComboBox1->clear();
  for (Integer i = 0; i < categories.Count(); ++i) {
    const auto code = int(ObjectToInt(categories.Objects(i)));
    ComboBox1->addItem(AnsiToUnicode(categories.Strings(i)), code);
    if (code == Map->TekObject().Typ)
      ComboBox1->setCurrentIndex(int(i));
  }
  if (ComboBox1->findData(int(Map->TekObject().Typ)) < 0)
    ComboBox1->setCurrentIndex(-1);

  TQelIcon* collection = Map->QelMapIcon() ? Map->QelMapIcon() : &Map->BuiltinIcons();
  QelViewIcon->SetQelIcon(collection);
  NameLib->clear();
  for (Integer i = 0; i < collection->LibCount(); ++i)
    NameLib->addItem(AnsiToUnicode(collection->GetNameLib(i)));
  NameLib->setCurrentIndex(NameLib->count() > 0 ? 0 : -1);
  NameLib->setCurrentIndex(int(collection->GetLibPos(Zametka.NameLib)));
  filling_ = false;

  QelViewIcon->SetNameLib(Zametka.NameLib);
  // The grid keeps the picture name of its last showing; clear it so that the note's own
  // name always selects its icon, then make sure the selection is in sight. A library the
  // collection lacks leaves the picture name empty.
  QelViewIcon->SetNamePic({});
  if (collection->GetLibPos(Zametka.NameLib) >= 0)
    QelViewIcon->SetNamePic(Zametka.NamePic);
  QelViewIcon->SetPositionWindow();
  (void)ShowModal(*this);
}

void TQelZametForm::NameLibChange()
{
  const AnsiString chosen = UnicodeToAnsi(NameLib->currentText()).substr(0, kNameCapacity);
  QelViewIcon->SetNameLib(chosen);
  Zametka.NameLib = chosen;
}

void TQelZametForm::Button1Click()
{
  if (Map) {
    Zametka.Text = storedText(Memo1->toPlainText());
    Zametka.NameLib = QelViewIcon->NameLib().substr(0, kNameCapacity);
    Zametka.NamePic = QelViewIcon->NamePic().substr(0, kNameCapacity);
    Map->DetailPutZametka(Zametka);
    Map->TekStreet1() = Trim(UnicodeToAnsi(Edit1->text()));
    Map->TekDom1() = Trim(UnicodeToAnsi(Edit2->text())).substr(0, kDomCapacity);
    // Without a selected category (a code the map does not know) the object keeps its own.
    if (ComboBox1->currentIndex() >= 0)
      Map->TekObject().Typ = ComboBox1->currentData().toInt();
    storeNote();
    Map->SetRedrawNeeded(true);
    Map->Risovan();
    Map->Repaint();
  }
  unlinkGrid();
  done(mrOk);
}

void TQelZametForm::Button2Click()
{
  unlinkGrid();
  done(mrCancel);
}

void TQelZametForm::storeNote()
{
  // Awaits the editing core: Map->PostObject() (the record, its address from TekStreet1 and
  // TekDom1, the index and the extent) and then marking the map modified. Until then the
  // note's detail is written (shared with a loaded object) and the rest waits in the buffer.
}

void TQelZametForm::unlinkGrid() { QelViewIcon->SetQelIcon(nullptr); }

}  // namespace korvane
