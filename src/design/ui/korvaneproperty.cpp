// korvaneproperty: the property frame's layout, its loading from the map's edit buffer and
// its writing back, one undo step per edit.
#include "design/ui/korvaneproperty.h"

#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "control/korvane.h"
#include "icons/qelicon.h"
#include "icons/ui/qelviewicon.h"
#include "model/mapobject.h"
#include "model/options.h"
#include "model/streets.h"
#include "platform/dialogs.h"
#include "platform/graphics.h"
#include "platform/spinedit.h"
#include "platform/stringlist.h"

namespace korvane {

namespace {

// Shows the object in the map's edit buffer and turns each user edit into a save with its own undo
// step. LoadProperty fills the controls with ready_ off, so that their change signals do not save
// half-loaded values. A user's change runs a handler, which brings the twin control into line
// where there is one and calls saveEdit; that arms the undo journal and runs SaveProperty, which
// copies the controls into the buffer, posts it and redraws the old and new areas. Addresses take
// a detour: they reach the buffer through Button1Click, after a check. The frame works on the map
// in link_ and does nothing without one.
constexpr int kItemHeight = 18;
// Limits the house fields while typing and cuts the converted text again in Button1Click.
constexpr int kHouseLength = 6;
// Longest library or picture name that SaveProperty writes into a note; the rest is cut off.
constexpr int kNameLength = 30;

// Runs parallel to ArrayPenStyle: entry i here labels the style number at i there, so both must be
// reordered together.
const char* const kPenStyleNames[] = {"psClear", "psDash", "psDashDot", "psDashDotDot",
                                      "psDot", "psInsideFrame", "psSolid"};
// Parallel to ArrayBrushStyle in the same way. drawBrushItems also counts on bsClear being at
// position 1.
const char* const kBrushStyleNames[] = {"bsSolid", "bsClear", "bsBDiagonal", "bsFDiagonal",
                                        "bsCross", "bsDiagCross", "bsHorizontal", "bsVertical"};

// Maps the style number stored in the pen to Qt's. Numbers without a case, 0 and 6 among them, are
// drawn solid.
Qt::PenStyle qtPenStyle(Byte style)
{
  switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// Maps the stored brush number to Qt's pattern. 0 and numbers above 7 give a solid fill.
Qt::BrushStyle qtBrushStyle(Byte style)
{
  switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

QPixmap penStylePicture(Byte style, int width)
{
  QPixmap pix(width, kItemHeight);
  pix.fill(Qt::white);
  QPainter p(&pix);
  p.setPen(QPen(Qt::black, 1, qtPenStyle(style)));
  p.drawLine(0, kItemHeight / 2, width, kItemHeight / 2);
  return pix;
}

// Position is the index in the PenCaps list: 0 shows a text, 1 a round-capped line and 2 a
// square-capped one.
QPixmap penCapsPicture(int position, int width)
{
  QPixmap pix(width, kItemHeight);
  pix.fill(Qt::white);
  QPainter p(&pix);
  if (position == 0) {
    p.setFont(QFont(QStringLiteral("Arial"), 8));
    p.drawText(QRect(0, 1, width, kItemHeight - 1), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Custom line"));
  } else {
    p.setPen(QPen(Qt::black, 7, Qt::SolidLine, position == 1 ? Qt::RoundCap : Qt::SquareCap));
    // A pen 7 wide reaches 3.5 pixels past the ends of its line, so the inset of 7 keeps the caps
    // inside the picture: at width 90 the line runs from 7 to 83.
    p.drawLine(7, kItemHeight / 2, width - 7, kItemHeight / 2);
  }
  return pix;
}

// Cuts CR LF down to LF, so two-line captions break once.
QLabel* label(const char* utf8, QWidget* parent)
{
  return new QLabel(QString::fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), parent);
}

//! A street combo that asks for its list each time it drops down.
class StreetCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Set after construction by buildControls; without it the popup opens on the list as it is.
  std::function<void()> onDropDown;
  void showPopup() override
  {
    // The handler clears and refills the list, which also replaces the text in the edit line. What
    // the user typed is kept here and put back before the popup opens.
    const QString typed = currentText();
    if (onDropDown)
      onDropDown();
    setEditText(typed);
    QComboBox::showPopup();
  }
};

}  // namespace

// ---- colour swatch -----------------------------------------------------------------------------
TColorSwatch::TColorSwatch(QWidget* Owner) : QWidget(Owner) { setFixedSize(25, 25); }

// Sets and repaints without a signal, so loading a colour does not count as an edit.
void TColorSwatch::SetColor(TColor Value)
{
  color_ = Value;
  update();
}

void TColorSwatch::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(ToQColor(color_));
  // The outline adds a pixel to the right and bottom, so the rectangle is one smaller than the
  // widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton && isEnabled())
    emit pressed();
}

// ---- construction ------------------------------------------------------------------------------
TKorvaneProperty::TKorvaneProperty(QWidget* Owner) : QWidget(Owner)
{
  resize(340, 545);
  // The controls must exist before handlers are attached, and the pages before showPages picks
  // one. The frame then stays disabled until LoadProperty finds an active, unlocked object.
  buildControls();
  connectHandlers();
  SetPloskost(0);
  showPages();
  SetEnabled(false);
}

// The icon view lets go of the collection, which belongs to the map's side and not to this frame,
// and the map is told to drop its pointer to a frame that is going away.
TKorvaneProperty::~TKorvaneProperty()
{
  ViewIcon->SetQelIcon(nullptr);
  if (TKorvane* map = link_)
    map->SetKorvaneProperty(nullptr);
}

void TKorvaneProperty::buildControls()
{
  const QString layerHint = QString::fromUtf8(
      "Плоскость отображения объекта. Объекты\r\nвсегда отрисовываются в порядке их \r\nнумерации в плоскостях.");
  const QString widthHint = QString::fromUtf8("Свойство задает толщину линий\r\nконтура объекта");

  GroupBox1 = new QGroupBox(QString::fromUtf8("Свойства объекта"), this);
  ID = new QLineEdit(GroupBox1);
  ID->setReadOnly(true);
  ID->setStyleSheet(QStringLiteral("background: palette(button)"));
  Locked = new QCheckBox(QString::fromUtf8("Замок"), GroupBox1);
  Ploskost = new QSlider(Qt::Horizontal, GroupBox1);
  // A scale of 33 positions stands for layers -16 to 16; GetPloskost and SetPloskost shift by 16.
  Ploskost->setRange(0, 32);
  Ploskost->setTickInterval(1);
  Ploskost->setTickPosition(QSlider::TicksBelow);
  Ploskost->setToolTip(layerHint);
  Ploskost1 = new TQELSpinEdit(GroupBox1);
  Ploskost1->SetMinValue(-16);
  Ploskost1->SetMaxValue(16);
  Ploskost1->setToolTip(layerHint);
  QELSpinEdit1 = new TQELSpinEdit(GroupBox1);
  QELSpinEdit1->SetMinValue(0);
  // The box reaches far beyond the slider's 50. Widths above that are kept by the box, while the
  // slider rests at its end.
  QELSpinEdit1->SetMaxValue(100000);
  QELSpinEdit1->setToolTip(widthHint);
  TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
  TrackBar1->setRange(0, 50);
  TrackBar1->setTickInterval(2);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setToolTip(widthHint);
  Shape1 = new TColorSwatch(GroupBox1);
  Shape1->setToolTip(QString::fromUtf8("Цвет линий контура объекта"));
  PenStyle = new QComboBox(GroupBox1);
  PenStyle->setIconSize(QSize(90, kItemHeight));
  // Items follow ArrayPenStyle, so a list index is also an index into that table.
  for (int i = 0; i < int(ArrayPenStyle.size()); ++i)
    PenStyle->addItem(penStylePicture(ArrayPenStyle[std::size_t(i)], 90), QString::fromLatin1(kPenStyleNames[i]));
  PenCaps = new QComboBox(GroupBox1);
  PenCaps->setIconSize(QSize(90, kItemHeight));
  // The order of these three items is fixed by SelectPenCaps and GetPenCaps, which translate the
  // index.
  for (int i = 0; i < 3; ++i)
    PenCaps->addItem(penCapsPicture(i, 90),
                     QStringList{QStringLiteral("Custom"), QStringLiteral("Standart"), QStringLiteral("Square")}[i]);
  Shape2 = new TColorSwatch(GroupBox1);
  Shape2->setToolTip(QString::fromUtf8("Цвет заливки внутренней области объекта"));
  BrushStyle = new QComboBox(GroupBox1);
  BrushStyle->setIconSize(QSize(90, kItemHeight));
  for (const char* name : kBrushStyleNames)
    BrushStyle->addItem(QString::fromLatin1(name));
  // Needs Shape2 for the colour and the list entries already added, as it gives icons to existing
  // items.
  drawBrushItems();

  GroupBox2 = new QGroupBox(QString::fromUtf8("Адрес объекта:"), GroupBox1);
  const auto streetBox = [this] {
    auto* box = new StreetCombo(GroupBox2);
    box->setEditable(true);
    box->setMaxVisibleItems(10);
    // Text typed into the box is not added to the list on Enter; the list comes from the map
    // alone.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->lineEdit()->setMaxLength(kStreetNameLength);
    return box;
  };
  const auto houseEdit = [this] {
    auto* edit = new QLineEdit(GroupBox2);
    edit->setToolTip(QString::fromUtf8("Номер дома"));
    edit->setMaxLength(kHouseLength);
    return edit;
  };
  STREET = streetBox();
  House = houseEdit();
  STREET1 = streetBox();
  House1 = houseEdit();
  // The cast holds because streetBox created both boxes as StreetCombo. A box made in another way
  // must not pass through here.
  static_cast<StreetCombo*>(STREET)->onDropDown = [this] { STREETDropDown(); };
  static_cast<StreetCombo*>(STREET1)->onDropDown = [this] { STREET1DropDown(); };
  Button1 = new QPushButton(QString::fromUtf8("Применить"), GroupBox2);
  Button1->setToolTip(QString::fromUtf8("Данная кнопка вызывает запись адреса\r\nобъекта в базу данных"));

  PageControl1 = new QStackedWidget(this);
  // The pages are addressed by position in showPages: 0 is blank, 1 is TabText and 2 is TabIcon.
  // The order of the addWidget calls must stay in line with it.
  PageControl1->addWidget(new QWidget(PageControl1));  // neither page
  TabText = new QWidget(PageControl1);
  FontName = new QComboBox(TabText);
  FontSize = new TQELSpinEdit(TabText);
  FontSize->SetMinValue(2);
  FontSize->SetMaxValue(100);
  AngleText = new TQELSpinEdit(TabText);
  AngleText->SetMinValue(0);
  AngleText->SetMaxValue(3599);
  AngleText->setAlignment(Qt::AlignLeft);
  AngleText1 = new QSlider(Qt::Horizontal, TabText);
  // The same range as the spin box, so the two angle controls can copy their values to each other
  // unchanged.
  AngleText1->setRange(0, 3599);
  AngleText1->setTickInterval(100);
  AngleText1->setTickPosition(QSlider::TicksBelow);
  EditText = new QLineEdit(TabText);
  EditText->setMaxLength(70);
  PageControl1->addWidget(TabText);
  TabIcon = new QWidget(PageControl1);
  NameLib = new QComboBox(TabIcon);
  ViewIcon = new TQelViewIcon(TabIcon);
  ViewIcon->SetColor(clBtnFace);
  ViewIcon->Options().SetXSizeThumbnail(40);
  ViewIcon->Options().SetYSizeThumbnail(40);
  ViewIcon->Options().SetSizeBorder(2);
  ViewIcon->Options().SetColorSelect(clNavy);
  ViewIcon->Options().SetStyleBrushSelect(TBrushStyle::bsSolid);
  ViewIcon->Options().SetGrid3DStyle(qelRaised);
  PageControl1->addWidget(TabIcon);

  // Layout: the object's attributes, its address, then the page of its kind.
  auto* g = new QGridLayout(GroupBox1);
  g->addWidget(ID, 0, 0, 1, 2);
  g->addWidget(Locked, 0, 2, 1, 2);
  g->addWidget(label("Плоскость", GroupBox1), 1, 0);
  g->addWidget(Ploskost, 1, 1, 1, 2);
  g->addWidget(Ploskost1, 1, 3);
  g->addWidget(label("Толщина\r\nлиний", GroupBox1), 2, 0);
  g->addWidget(TrackBar1, 2, 1, 1, 2);
  g->addWidget(QELSpinEdit1, 2, 3);
  g->addWidget(label("Цвет\r\nлиний", GroupBox1), 3, 0);
  g->addWidget(Shape1, 3, 1);
  g->addWidget(label("Стиль\r\nлиний", GroupBox1), 3, 2);
  g->addWidget(PenStyle, 3, 3);
  g->addWidget(label("Доп.\r\nстиль", GroupBox1), 4, 2);
  g->addWidget(PenCaps, 4, 3);
  g->addWidget(label("Цвет\r\nзаливки", GroupBox1), 5, 0);
  g->addWidget(Shape2, 5, 1);
  g->addWidget(label("Тип\r\nзаливки", GroupBox1), 5, 2);
  g->addWidget(BrushStyle, 5, 3);
  g->addWidget(GroupBox2, 6, 0, 1, 4);
  auto* a = new QGridLayout(GroupBox2);
  a->addWidget(label("Улица:", GroupBox2), 0, 0);
  a->addWidget(STREET, 0, 1);
  a->addWidget(label("Дом:", GroupBox2), 0, 2);
  a->addWidget(House, 0, 3);
  a->addWidget(label("Улица1:", GroupBox2), 1, 0);
  a->addWidget(STREET1, 1, 1);
  a->addWidget(label("Дом1:", GroupBox2), 1, 2);
  a->addWidget(House1, 1, 3);
  a->addWidget(Button1, 2, 3);
  a->setColumnStretch(1, 1);
  auto* t = new QGridLayout(TabText);
  t->addWidget(label("Шрифт", TabText), 0, 0);
  t->addWidget(FontName, 0, 1, 1, 3);
  t->addWidget(label("Размер", TabText), 1, 0);
  t->addWidget(FontSize, 1, 1);
  t->addWidget(label("Угол наклона:", TabText), 2, 0);
  t->addWidget(AngleText, 2, 1);
  t->addWidget(AngleText1, 3, 0, 1, 4);
  t->addWidget(label("Текст:", TabText), 4, 0);
  t->addWidget(EditText, 5, 0, 1, 4);
  t->setRowStretch(6, 1);
  auto* i = new QVBoxLayout(TabIcon);
  i->addWidget(label("Библиотека", TabIcon));
  i->addWidget(NameLib);
  i->addWidget(ViewIcon, 1);
  auto* top = new QVBoxLayout(this);
  top->addWidget(GroupBox1);
  top->addWidget(PageControl1, 1);
}

// Some of these signals also fire when the program sets a value, so their handlers test ready_.
// Button and swatch signals come from the user.
void TKorvaneProperty::connectHandlers()
{
  connect(Ploskost, &QSlider::valueChanged, this, [this] { PloskostChange(); });
  connect(Ploskost1, &QDoubleSpinBox::valueChanged, this, [this] { Ploskost1Change(); });
  connect(QELSpinEdit1, &QDoubleSpinBox::valueChanged, this, [this] { QELSpinEdit1Change(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(AngleText, &QDoubleSpinBox::valueChanged, this, [this] { AngleTextChange(); });
  connect(AngleText1, &QSlider::valueChanged, this, [this] { AngleText1Change(); });
  connect(EditText, &QLineEdit::textChanged, this, [this] { EditTextChange(); });
  // Size, font, pen and brush choices share the text field's handler: it has no twin control to
  // update and simply saves.
  connect(FontSize, &QDoubleSpinBox::valueChanged, this, [this] { EditTextChange(); });
  connect(FontName, &QComboBox::currentIndexChanged, this, [this] { EditTextChange(); });
  connect(PenStyle, &QComboBox::currentIndexChanged, this, [this] { EditTextChange(); });
  connect(BrushStyle, &QComboBox::currentIndexChanged, this, [this] { EditTextChange(); });
  connect(PenCaps, &QComboBox::currentIndexChanged, this, [this] { EditTextChange(); });
  connect(Shape1, &TColorSwatch::pressed, this, [this] { Shape1MouseDown(Shape1); });
  connect(Shape2, &TColorSwatch::pressed, this, [this] { Shape1MouseDown(Shape2); });
  // clicked, unlike toggled, stays silent when LoadProperty calls setChecked.
  connect(Locked, &QCheckBox::clicked, this, [this] { LockedMouseUp(); });
  // activated reports a user's choice only, so refilling the list in Synhronize does not reach the
  // handler.
  connect(NameLib, &QComboBox::activated, this, [this] { NameLibChange(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // The arguments are not needed: SaveProperty asks the view itself for the library and picture
  // names.
  ViewIcon->OnClickThumbnail = [this](QObject*, Integer, Integer, const AnsiString&, const AnsiString&, Integer) {
    ViewIconClickThumbnail();
  };
  // Street names are typed in capitals, Cyrillic included.
  for (QComboBox* box : {STREET, STREET1}) {
    // textEdited fires for typing and not for setText, so the correction below does not call this
    // handler again.
    connect(box->lineEdit(), &QLineEdit::textEdited, box, [box](const QString& text) {
      const QString upper = AnsiToUnicode(AnsiUpperCase(UnicodeToAnsi(text)));
      if (upper != text && UnicodeToAnsi(upper) == AnsiUpperCase(UnicodeToAnsi(text))) {
        // setText moves the cursor to the end; restoring it lets the user go on typing in the
        // middle of a name.
        const int at = box->lineEdit()->cursorPosition();
        box->lineEdit()->setText(upper);
        box->lineEdit()->setCursorPosition(at);
      }
    });
  }
}

// ---- linking -----------------------------------------------------------------------------------
void TKorvaneProperty::InitLink(TKorvane* Map)
{
  // A frame serves one map at a time, so the former map gives it up first. The new link is stored
  // after that call, and nothing done to link_ during it can survive.
  if (TKorvane* old = link_; old && old != Map)
    old->SetKorvaneProperty(nullptr);
  link_ = Map;
}

void TKorvaneProperty::ClearLink()
{
  // The view may be showing the map's icon collection, so it is detached together with the link.
  ViewIcon->SetQelIcon(nullptr);
  link_ = nullptr;
}

// ---- tables ------------------------------------------------------------------------------------
TColor TKorvaneProperty::GetOptimalColor(TColor Color)
{
  // Goes by the brightest channel and not by overall lightness: pure red, with 255, gets black,
  // while channels of 100, 174 and 50 get white.
  const int largest = std::max({GetRValue(Color), GetGValue(Color), GetBValue(Color)});
  return largest >= 175 ? TColor(0) : TColor(0xFFFFFF);
}

void TKorvaneProperty::SelectPenStyle(Integer Style)
{
  // A style missing from the table leaves the selection unchanged.
  const auto at = std::find(ArrayPenStyle.begin(), ArrayPenStyle.end(), Style);
  if (at != ArrayPenStyle.end())
    PenStyle->setCurrentIndex(int(at - ArrayPenStyle.begin()));
}

Integer TKorvaneProperty::GetPenStyle() const
{
  const int at = PenStyle->currentIndex();
  // With nothing selected (index -1) the last entry is used, the one labelled psSolid.
  return at >= 0 && at < int(ArrayPenStyle.size()) ? ArrayPenStyle[std::size_t(at)] : ArrayPenStyle.back();
}

void TKorvaneProperty::SelectBrushStyle(Integer Style)
{
  const auto at = std::find(ArrayBrushStyle.begin(), ArrayBrushStyle.end(), Style);
  if (at != ArrayBrushStyle.end())
    BrushStyle->setCurrentIndex(int(at - ArrayBrushStyle.begin()));
}

Integer TKorvaneProperty::GetBrushStyle() const
{
  const int at = BrushStyle->currentIndex();
  // With nothing selected the first entry is used, labelled bsSolid.
  return at >= 0 && at < int(ArrayBrushStyle.size()) ? ArrayBrushStyle[std::size_t(at)] : ArrayBrushStyle.front();
}

// Flags 0, 1 and -1 select positions 1, 2 and 0. GetPenCaps is the inverse, and other flags leave
// the selection alone.
void TKorvaneProperty::SelectPenCaps(Integer Flags)
{
  if (Flags == 0)
    PenCaps->setCurrentIndex(1);
  else if (Flags == 1)
    PenCaps->setCurrentIndex(2);
  else if (Flags == -1)
    PenCaps->setCurrentIndex(0);
}

Integer TKorvaneProperty::GetPenCaps() const
{
  switch (PenCaps->currentIndex()) {
    case 0: return -1;
    case 2: return 1;
    // Covers position 1 and also an empty selection.
    default: return 0;
  }
}

// Slider 0 is layer -16, 16 is layer 0 and 32 is layer 16.
Integer TKorvaneProperty::GetPloskost() const { return Ploskost->value() - 16; }

// The slider clamps to its range: layer 20 asks for 36, stops at 32 and reads back as 16.
void TKorvaneProperty::SetPloskost(Integer Value) { Ploskost->setValue(Value + 16); }

void TKorvaneProperty::drawBrushItems()
{
  // A fill of the list's own colour would not show: the highlight colour stands in for it.
  TColor fill = Shape2->Color();
  if (fill == clWhite)
    fill = clHighlight;
  // The index serves both the list and ArrayBrushStyle, so the list may not hold more entries than
  // the table.
  for (int i = 0; i < BrushStyle->count(); ++i) {
    QPixmap pix(90, kItemHeight);
    pix.fill(Qt::white);
    QPainter p(&pix);
    p.setPen(Qt::black);
    p.setBrush(QBrush(ToQColor(fill), qtBrushStyle(ArrayBrushStyle[std::size_t(i)])));
    p.drawRect(0, 0, 89, kItemHeight - 1);
    // An empty fill leaves nothing to see in the picture, so this entry shows its name.
    if (i == 1) {
      p.setFont(QFont(QStringLiteral("Arial"), 8));
      p.setPen(ToQColor(GetOptimalColor(fill)));
      p.drawText(QRect(0, 1, 90, kItemHeight - 1), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("bsClear"));
    }
    // The painter has to finish before the pixmap is handed over as an icon.
    p.end();
    BrushStyle->setItemIcon(i, pix);
  }
}

// ---- loading -----------------------------------------------------------------------------------
void TKorvaneProperty::SetEnabled(bool Enabled)
{
  const QWidget* controls[] = {ID,      Ploskost, Ploskost1, QELSpinEdit1, TrackBar1, Shape1,    PenStyle,
                               PenCaps, Shape2,   BrushStyle, STREET,      House,     STREET1,   House1,
                               Button1, FontName, FontSize,  AngleText,    AngleText1, EditText, NameLib,
                               ViewIcon};
  for (const QWidget* w : controls)
    const_cast<QWidget*>(w)->setEnabled(Enabled);
  // The lock box stays usable, otherwise a locked object could not be unlocked from this frame.
  Locked->setEnabled(true);
}

// Refills the lists that depend on the linked map. Clearing and adding fonts changes the current
// index and fires EditTextChange, which is why LoadProperty calls this with ready_ off.
void TKorvaneProperty::Synhronize()
{
  TKorvane* map = link_;
  if (!map)
    return;
  FontName->clear();
  // Position 0 is FontSystem and 1 is FontSystem1; the text's Font field stores this position.
  FontName->addItem(AnsiToUnicode(map->Options().FontSystem()));
  FontName->addItem(AnsiToUnicode(map->Options().FontSystem1()));
  // A map without a collection of its own falls back on the built-in icons.
  TQelIcon* icons = map->QelMapIcon() ? map->QelMapIcon() : &map->BuiltinIcons();
  ViewIcon->SetQelIcon(icons);
  ViewIcon->SetNameLib({});
  ViewIcon->SetNamePic({});
  NameLib->clear();
  for (Integer i = 0; i < icons->LibCount(); ++i)
    NameLib->addItem(AnsiToUnicode(icons->GetNameLib(i)));
}

void TKorvaneProperty::LoadStreet()
{
  TKorvane* map = link_;
  if (!map)
    return;
  TStringList streets;
  map->GetStreetList(streets);
  // Clearing wipes the edit line as well. StreetCombo restores the typed text, and a caller
  // outside the popup would have to do so itself.
  STREET->clear();
  for (Integer i = 0; i < streets.Count(); ++i)
    STREET->addItem(AnsiToUnicode(streets.Strings(i)));
}

void TKorvaneProperty::showPages()
{
  // The text page wins if both flags are set.
  PageControl1->setCurrentIndex(tabTextVisible_ ? 1 : tabIconVisible_ ? 2 : 0);
}

void TKorvaneProperty::LoadProperty()
{
  TKorvane* map = link_;
  if (!map)
    return;
  // Holds off the change handlers until the last control is loaded. Without it the first changed
  // value would start a save and write controls still showing the previous object into the buffer.
  ready_ = false;
  // Comes before the object's values, because it empties the font and library lists and the icon
  // view's names that are set further down.
  Synhronize();
  TQELMapObjectMem& obj = map->TekObject();
  const bool active = map->TekObjectActive();
  SetEnabled(active && !obj.Lock);
  Locked->setChecked(obj.Lock);
  ID->setText(QString::number(obj.Kode));
  SetPloskost(obj.Ploskost);
  Ploskost1->SetValue(obj.Ploskost);
  // The street texts are shown as they stand, without the list's completion.
  STREET->setEditText(AnsiToUnicode(map->TekStreet1()));
  House->setText(AnsiToUnicode(map->TekDom1()));
  STREET1->setEditText(AnsiToUnicode(map->TekStreet2()));
  House1->setText(AnsiToUnicode(map->TekDom2()));
  Shape1->SetColor(obj.Pen.Color);
  SelectPenStyle(obj.Pen.Style);
  SelectPenCaps(obj.Pen.Flags);
  QELSpinEdit1->SetValue(obj.Pen.Width);
  // A width of 80 puts the slider at 50, while the box above keeps 80.
  TrackBar1->setValue(std::clamp(obj.Pen.Width, 0, TrackBar1->maximum()));
  Shape2->SetColor(obj.Brush.Color);
  SelectBrushStyle(obj.Brush.Style);
  // Redrawn after Shape2 has its colour, since the fill samples are painted in it.
  drawBrushItems();

  if (obj.Tag == okText) {
    tabTextVisible_ = active;
    if (active) {
      TQELMapText& text = map->TekText();
      // Fetches the text into the map's own text buffer, to which text is a reference.
      map->DetailGetText(text);
      // A font number other than 1 is shown as the first font.
      FontName->setCurrentIndex(text.Font == 1 ? 1 : 0);
      FontSize->SetValue(text.Size);
      AngleText->SetValue(text.Angle);
      AngleText1->setValue(text.Angle);
      EditText->setText(AnsiToUnicode(text.Text));
      tabIconVisible_ = false;
    }
  } else if (obj.Tag == okZametka) {
    tabIconVisible_ = active;
    if (active) {
      tabTextVisible_ = false;
      TQELMapZametka note;
      map->DetailGetZametka(note);
      const QString lib = AnsiToUnicode(note.NameLib);
      // The match ignores case. If the library is not in the list, findText gives -1 and the box
      // shows no choice.
      NameLib->setCurrentIndex(NameLib->findText(lib, Qt::MatchFixedString));
      ViewIcon->SetNameLib(note.NameLib);
      ViewIcon->SetNamePic(note.NamePic);
      ViewIcon->Risovan();
    }
  } else {
    tabTextVisible_ = false;
    tabIconVisible_ = false;
  }
  showPages();
  ready_ = true;
}

// ---- saving ------------------------------------------------------------------------------------
void TKorvaneProperty::SaveProperty()
{
  TKorvane* map = link_;
  if (!map)
    return;
  // Recorded before the buffer is changed and posted, so the step keeps the object's former state.
  // It does nothing unless the journal is armed, which saveEdit sees to.
  map->AddObjectUndo(map->NomerEdit(), uModify);
  TQELMapObjectMem& obj = map->TekObject();
  obj.Lock = Locked->isChecked();
  TRect before;
  // Taken before pen width, text and icon change, as those can alter the area the object covers.
  map->GetTekObjectRect(obj, before);
  obj.Ploskost = GetPloskost();
  obj.Pen.Color = Shape1->Color();
  obj.Pen.Style = Byte(GetPenStyle());
  obj.Pen.Flags = GetPenCaps();
  obj.Pen.Width = QELSpinEdit1->AsInteger();
  obj.Brush.Color = Shape2->Color();
  obj.Brush.Style = Byte(GetBrushStyle());
  if (obj.Tag == okText) {
    TQELMapText& text = map->TekText();
    // The text is read first and then partly overwritten, so fields this frame does not edit keep
    // their values.
    map->DetailGetText(text);
    // An empty selection (-1) is stored as font 0.
    text.Font = Byte(std::max(FontName->currentIndex(), 0));
    text.Size = FontSize->AsInteger();
    text.Angle = AngleText->AsInteger();
    text.Text = UnicodeToAnsi(EditText->text());
    map->DetailPutText(text);
  } else if (obj.Tag == okZametka) {
    TQELMapZametka note;
    map->DetailGetZametka(note);
    note.NameLib = ViewIcon->NameLib().substr(0, kNameLength);
    note.NamePic = ViewIcon->NamePic().substr(0, kNameLength);
    map->DetailPutZametka(note);
  }
  map->PostObject();
  TRect after;
  map->GetTekObjectRect(map->TekObject(), after);
  // Both areas are redrawn: the old one to remove the former picture, the new one to show the
  // object as it is now. After a shrink the new area alone would leave remains.
  map->RisovanRect({before, after});
  map->Repaint();
}

void TKorvaneProperty::saveEdit()
{
  TKorvane* map = link_;
  if (!map)
    return;
  // Each edit of the frame is a gesture of its own: one undo step.
  map->SetUndoArmed(true);
  SaveProperty();
  // Recording already disarms the journal. This covers the case where nothing was recorded, such
  // as an index outside the list, so the armed state does not leak into a later edit.
  map->SetUndoArmed(false);
}

// ---- handlers ----------------------------------------------------------------------------------
void TKorvaneProperty::IDChange()
{
  if (ready_)
    saveEdit();
}

void TKorvaneProperty::PloskostChange()
{
  if (!ready_)
    return;
  // With ready_ off, the twin's own change handler returns at once; otherwise one movement would
  // be saved twice. Slider position 20 puts 4 in the box.
  ready_ = false;
  Ploskost1->SetValue(GetPloskost());
  ready_ = true;
  saveEdit();
}

// The reverse of PloskostChange: layer -3 in the box moves the slider to 13.
void TKorvaneProperty::Ploskost1Change()
{
  if (!ready_)
    return;
  ready_ = false;
  SetPloskost(Ploskost1->AsInteger());
  ready_ = true;
  saveEdit();
}

void TKorvaneProperty::QELSpinEdit1Change()
{
  if (!ready_)
    return;
  // The guard also protects the value here. A width of 80 stops the slider at 50, and its handler
  // would otherwise write 50 back into the box.
  ready_ = false;
  TrackBar1->setValue(std::min(QELSpinEdit1->AsInteger(), TrackBar1->maximum()));
  ready_ = true;
  saveEdit();
}

void TKorvaneProperty::TrackBar1Change()
{
  if (!ready_)
    return;
  ready_ = false;
  // The box covers the slider's whole range, so no limit is needed in this direction.
  QELSpinEdit1->SetValue(TrackBar1->value());
  ready_ = true;
  saveEdit();
}

void TKorvaneProperty::AngleTextChange()
{
  if (!ready_)
    return;
  ready_ = false;
  AngleText1->setValue(AngleText->AsInteger());
  ready_ = true;
  saveEdit();
}

void TKorvaneProperty::AngleText1Change()
{
  if (!ready_)
    return;
  ready_ = false;
  AngleText->SetValue(AngleText1->value());
  ready_ = true;
  saveEdit();
}

// The handler of the controls without a twin. The test of ready_ keeps the list refills and
// assignments of LoadProperty from saving.
void TKorvaneProperty::EditTextChange()
{
  if (ready_)
    saveEdit();
}

// Needs no test of ready_, as it answers a click on a picture.
void TKorvaneProperty::ViewIconClickThumbnail() { saveEdit(); }

// Serves both swatches. If the dialog is dismissed nothing is saved and no undo step arises.
void TKorvaneProperty::Shape1MouseDown(TColorSwatch* Swatch)
{
  TColorDialog dialog;
  dialog.Color = Swatch->Color();
  dialog.FullOpen = true;
  if (!dialog.Execute())
    return;
  Swatch->SetColor(dialog.Color);
  // The samples use the fill colour, so they must follow a change of Shape2; for Shape1 the redraw
  // changes nothing.
  drawBrushItems();
  saveEdit();
}

void TKorvaneProperty::LockedMouseUp()
{
  if (!ready_)
    return;
  saveEdit();
  // The fields follow the new lock state after the save, while SetEnabled keeps the lock box
  // itself usable.
  SetEnabled(!Locked->isChecked());
}

// Switches the library on view without saving. The object takes the new name at the next
// SaveProperty, for instance when a picture is clicked.
void TKorvaneProperty::NameLibChange()
{
  if (!ready_)
    return;
  ViewIcon->SetNameLib(UnicodeToAnsi(NameLib->currentText()));
}

// Checks the name in its converted form, which is what the map stores. On failure the user gets a
// message, the focus returns to the box and Street stays untouched; an empty name passes.
bool TKorvaneProperty::streetText(QComboBox* Box, AnsiString& Street)
{
  const QString text = Box->currentText().trimmed();
  int replaced = 0;
  AnsiString ansi = UnicodeToAnsi(text, replaced);
  QString problem;
  if (replaced > 0)
    problem = QString::fromUtf8("Название улицы «%1» содержит знаки, которые нельзя сохранить в карте.").arg(text);
  else if (int(ansi.size()) > kStreetNameLength)
    problem = QString::fromUtf8("Название улицы «%1» длиннее %2 знаков.").arg(text).arg(kStreetNameLength);
  if (!problem.isEmpty()) {
    MessageDlg(problem, TMsgDlgType::mtError, mbOK);
    Box->setFocus();
    return false;
  }
  Street = AnsiUpperCase(ansi);
  return true;
}

// Everything is checked before the first assignment, so a refused street or house leaves the map's
// address as it was. The second street is not examined if the first one fails.
void TKorvaneProperty::Button1Click()
{
  TKorvane* map = link_;
  if (!map)
    return;
  AnsiString street1, street2;
  if (!streetText(STREET, street1) || !streetText(STREET1, street2))
    return;
  int replaced = 0;
  const AnsiString dom1 = UnicodeToAnsi(House->text().trimmed(), replaced).substr(0, kHouseLength);
  const AnsiString dom2 = UnicodeToAnsi(House1->text().trimmed(), replaced).substr(0, kHouseLength);
  if (replaced > 0) {
    MessageDlg(QString::fromUtf8("Номер дома содержит знаки, которые нельзя сохранить в карте."),
               TMsgDlgType::mtError, mbOK);
    return;
  }
  // The four address texts live in the map beside the buffer, and SaveProperty does not copy them
  // from the controls. They must therefore be set before saveEdit.
  map->TekStreet1() = street1;
  map->TekDom1() = dom1;
  map->TekStreet2() = street2;
  map->TekDom2() = dom2;
  saveEdit();
}

void TKorvaneProperty::STREETDropDown() { LoadStreet(); }

// Does for the second box what LoadStreet does for the first; the list is read anew at each
// drop-down.
void TKorvaneProperty::STREET1DropDown()
{
  TKorvane* map = link_;
  if (!map)
    return;
  TStringList streets;
  map->GetStreetList(streets);
  STREET1->clear();
  for (Integer i = 0; i < streets.Count(); ++i)
    STREET1->addItem(AnsiToUnicode(streets.Strings(i)));
}

}  // namespace korvane
