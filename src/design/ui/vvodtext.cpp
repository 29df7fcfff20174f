// vvodtext: the text label dialog's layout and its live writing into the map.
#include "design/ui/vvodtext.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "control/korvane.h"
#include "platform/ansistring.h"
#include "platform/dialogs.h"

namespace korvane {

TQelTextForm::TQelTextForm(QWidget* Owner)
    : QDialog(Owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
  setWindowTitle(QStringLiteral(u"Текстовая метка"));
  setFixedSize(406, 150);

  Ugol = new QSlider(Qt::Horizontal, this);
  Ugol->setRange(0, 3599);
  Ugol->setTickInterval(50);
  Ugol->setTickPosition(QSlider::TicksBelow);
  SizeFont = new QSpinBox(this);
  SizeFont->setRange(0, 32767);
  VybFont = new QComboBox(this);
  Edit1 = new QLineEdit(this);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setDefault(true);
  Label1 = new QLabel(QStringLiteral(u"Угол наклона"), this);
  Label2 = new QLabel(QStringLiteral(u"Размер шрифта"), this);
  Label3 = new QLabel(QStringLiteral(u"Шрифт"), this);
  Label4 = new QLabel(QStringLiteral(u"Текст"), this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Ugol, 0, 1, 1, 3);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(SizeFont, 1, 1);
  grid->addWidget(Label3, 1, 2);
  grid->addWidget(VybFont, 1, 3);
  grid->addWidget(Label4, 2, 0);
  grid->addWidget(Edit1, 3, 0, 1, 4);
  grid->addWidget(BitBtn1, 4, 3, Qt::AlignRight);
  grid->setColumnStretch(3, 1);

  connect(Ugol, &QSlider::valueChanged, this, [this] { Edit1Change(); });
  connect(SizeFont, &QSpinBox::valueChanged, this, [this] { Edit1Change(); });
  connect(VybFont, &QComboBox::currentIndexChanged, this, [this] { Edit1Change(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

TQelTextForm::~TQelTextForm() = default;

void TQelTextForm::VvodTextBuf(TKorvane* Map_)
{
  Map = Map_;
  if (!Map)
    return;
  const TQELMapText& text = Map->TekText();
  Updating = true;
  VybFont->clear();
  VybFont->addItem(AnsiToUnicode(Map->Options().FontSystem()));
  VybFont->addItem(AnsiToUnicode(Map->Options().FontSystem1()));
  VybFont->setCurrentIndex(text.Font == 1 ? 1 : 0);
  Ugol->setValue(text.Angle);
  SizeFont->setValue(text.Size);
  Edit1->setText(AnsiToUnicode(text.Text));
  Updating = false;
  // The user types the label at once: the text field has the focus, its old text selected.
  Edit1->setFocus();
  Edit1->selectAll();
  (void)ShowModal(*this);
}

void TQelTextForm::Edit1Change()
{
  if (Updating || !Map)
    return;
  TQELMapText& text = Map->TekText();
  text.Angle = Ugol->value();
  text.Font = Byte(std::max(VybFont->currentIndex(), 0));
  text.Size = SizeFont->value();
  text.Text = UnicodeToAnsi(Edit1->text());
  Map->DetailPutText(text);
  storeLabel();
  Map->SetRedrawNeeded(true);
  Map->Risovan();
  Map->Repaint();
}

void TQelTextForm::storeLabel()
{
  // PostObject skips a label whose text is empty; AddObjectUndo records only the first change
  // after the text tool armed undo, so a new label is undone in one step.
  Map->PostObject();
  Map->AddObjectUndo(Map->NomerEdit(), uAppend);
}

void TQelTextForm::BitBtn1Click() { accept(); }

}  // namespace korvane
