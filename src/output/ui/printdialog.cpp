/*
 * Runs the print dialog: builds its controls, copies the printer settings into them, writes them
 * back, and paints a small picture of the sheet. Data goes round in a loop: LoadParam fills the
 * controls, a 500 ms timer calls SaveParam to store them in Settings, and SetMaket then hands a
 * copy of Settings to the preview. The controls therefore need no preview code of their own. Fonts
 * are the exception, as they have no editable control and go straight into Settings. Settings must
 * be set before ShowDialog, because loading, saving and preview all do nothing while it is null.
 */
#include "output/ui/printdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/graphics.h"
#include "view/objectpainter.h"

namespace korvane {

//! "Макет листа": the sheet with its shadow, the printable area in the paper colour, the
//! frame, the title and scale labels, the four bar segments and the preview grid.
class SheetPreview final : public QWidget {
 public:
  // The fixed size leaves room for the 113 by 160 sheet at (4, 4) and its shadow, which ends 121
  // pixels across and 168 down.
  explicit SheetPreview(QWidget* parent) : QWidget(parent) { setFixedSize(124, 172); }
  // A copy that SetMaket refreshes, so painting does not depend on the dialog's Settings pointer.
  tQelMapPrinterSettings shown;
  QImage page;  //!< the first page as it prints, when the map gives one

 protected:
  // Has two ways to draw: a ready page image scaled onto the sheet, or, while page is null, a
  // sketch built from the settings.
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect sheet(4, 4, 113, 160);                 // A4 in proportion
    p.fillRect(sheet.translated(4, 4), Qt::gray);      // Ten
    p.fillRect(sheet, Qt::white);                      // Vidpaper
    // 113 / 210 gives about 0.538, so a 20 mm margin is 10.76 pixels, which int() cuts to 10.
    const double k = sheet.width() / 210.0;            // pixels per millimetre
    if (!page.isNull()) {
      // The page as it prints: paper, objects, frame, title, scale bar and label.
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(sheet, page);
      // The grid is not part of the printed page, so it has to be laid over the image here.
      if (shown.Grid()) {
        const QRect area(sheet.left() + int(shown.LeftMargin() * k), sheet.top() + int(shown.TopMargin() * k),
                         int((210 - shown.LeftMargin() - shown.RightMargin()) * k),
                         int((297 - shown.TopMargin() - shown.BottomMargin()) * k));
        p.setPen(QPen(ToQColor(shown.GridColor()), 1, Qt::DotLine));
        p.drawLine(area.center().x(), area.top(), area.center().x(), area.bottom());
        for (int i = 1; i <= 3; ++i)
          p.drawLine(area.left(), area.top() + area.height() * i / 4, area.right(), area.top() + area.height() * i / 4);
      }
      // The image already holds the paper, frame and labels; going on would draw the sketch over
      // it.
      return;
    }
    // The map area inside the margins. With the default margins of 20, 20, 20 and 40 mm it starts
    // at (14, 14) and is 91 by 127 pixels: 170 mm and 237 mm times 0.538, cut to whole pixels.
    const QRect area(sheet.left() + int(shown.LeftMargin() * k), sheet.top() + int(shown.TopMargin() * k),
                     int((210 - shown.LeftMargin() - shown.RightMargin()) * k),
                     int((297 - shown.TopMargin() - shown.BottomMargin()) * k));
    // The brush repeats the texture at its own pixel size; it is not reduced by k as the margins
    // are.
    if (const TBitmap* t = shown.PaperTexture().Graphic())  // Paper
      p.fillRect(area, QBrush(QPixmap::fromImage(t->image())));
    else
      p.fillRect(area, ToQColor(shown.PaperColor()));
    // A sketch of a map so that the sheet reads as one.
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Three grey lines at the quarters of the height, each ending 6 pixels higher on the right, so
    // that they differ from the level grid lines.
    for (int i = 1; i < 4; ++i)
      p.drawLine(area.left(), area.top() + area.height() * i / 4, area.right(), area.top() + area.height() * i / 4 - 6);
    // One vertical line through the middle and three level ones at the quarters. For a height of
    // 127 these lie 31, 63 and 95 pixels below the top, by integer division.
    if (shown.Grid()) {                                 // Setka1 ... Setka4
      p.setPen(QPen(ToQColor(shown.GridColor()), 1, Qt::DotLine));
      p.drawLine(area.center().x(), area.top(), area.center().x(), area.bottom());
      for (int i = 1; i <= 3; ++i)
        p.drawLine(area.left(), area.top() + area.height() * i / 4, area.right(), area.top() + area.height() * i / 4);
    }
    // With the frame switched off the rectangle is still drawn, but in white on the white sheet,
    // so it does not show. The pen stays one pixel wide whatever BorderWidth says.
    p.setPen(QPen(shown.Border() ? ToQColor(shown.BorderColor()) : QColor(Qt::white), 1));  // VidBorder
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(-2, -2, 2, 2));
    QFont f = font();
    f.setPointSize(6);
    p.setFont(f);
    p.setPen(Qt::black);
    if (shown.Title())                                  // NameMap
      p.drawText(area.left(), area.top() - 5, QStringLiteral("Заголовок"));
    // Centred on the whole sheet, not on the map area, so unequal side margins do not shift it.
    if (shown.Mashtab())                                // Mashtab
      p.drawText(QRect(sheet.left(), area.bottom() + 10, sheet.width(), 12), Qt::AlignHCenter, QStringLiteral("1:XXXX"));
    if (shown.ScaleBar()) {                             // VidLin1 ... VidLin4
      // Four segments of 9 pixels, black and white in turn, set against the right edge of the
      // area. With the default margins area.right() is 104, so they start at 68, 77, 86 and 95.
      const int w = 9, y = area.bottom() + 4;
      for (int i = 0; i < 4; ++i) {
        const QRect seg(area.right() - (4 - i) * w, y, w, 3);
        p.fillRect(seg, i % 2 == 0 ? Qt::black : Qt::white);
        p.setPen(Qt::black);
        p.drawRect(seg);
      }
    }
  }
};

namespace {

// Makes a box for a length from 0 to max, with one decimal. The frame width box changes the
// decimals and the step afterwards.
QDoubleSpinBox* millimetreBox(QWidget* parent, double max)
{
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(0, max);
  box->setDecimals(1);
  box->setSingleStep(1);
  return box;
}

// Shows the family the font name resolves to, which can differ from the stored name, followed by
// the size in brackets.
QString fontText(const TFont& font)
{
  return QString::asprintf("%s  [%d]", qPrintable(ResolveFontFamily(font.Name())), font.Size());
}

}  // namespace

// Builds the controls, connects them and starts the timer, but loads no values: Settings is still
// null here, and ShowDialog fills the controls later. Everything created with new gets a Qt parent
// or joins a layout that has one, so Qt deletes it with the dialog.
TQelMapPrint::TQelMapPrint(QWidget* Owner) : QDialog(Owner)
{
  setWindowTitle(QStringLiteral("Печать"));
  setObjectName(QStringLiteral("QelMapPrint"));
  resize(608, 335);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(6, 6, 6, 6);
  root->setSpacing(6);
  auto* top = new QHBoxLayout;
  root->addLayout(top);

  auto* maket = new QGroupBox(QStringLiteral("Макет листа"), this);
  auto* maketLayout = new QVBoxLayout(maket);
  maketLayout->setContentsMargins(4, 4, 4, 4);
  preview_ = new SheetPreview(maket);
  maketLayout->addWidget(preview_);
  top->addWidget(maket);

  Pages = new QTabWidget(this);
  top->addWidget(Pages, 1);

  // ---- page "Печать"
  auto* print = new QWidget(Pages);
  auto* pg = new QGridLayout(print);
  pg->setContentsMargins(6, 6, 6, 6);
  pg->setVerticalSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(QStringLiteral("Заголовок для распечатки"), print));
  Edit1 = new QLineEdit(print);
  titleRow->addSpacing(4);
  titleRow->addWidget(Edit1, 1);
  pg->addLayout(titleRow, 1, 0, 1, 2);
  // Radio buttons with the same parent exclude one another. Separate group boxes keep the choice
  // of region independent of the choice of scale.
  auto* oblast = new QGroupBox(QStringLiteral("Область печати"), print);
  auto* ol = new QVBoxLayout(oblast);
  ol->setContentsMargins(6, 2, 6, 2);
  ol->setSpacing(0);
  OblastCurrent = new QRadioButton(QStringLiteral("Текущий экран просмотра"), oblast);
  OblastAll = new QRadioButton(QStringLiteral("Всю карту"), oblast);
  ol->addWidget(OblastCurrent);
  ol->addWidget(OblastAll);
  pg->addWidget(oblast, 2, 0);
  auto* mashtab = new QGroupBox(QStringLiteral("Масштаб печати"), print);
  auto* ml = new QGridLayout(mashtab);
  ml->setContentsMargins(6, 2, 6, 2);
  ml->setVerticalSpacing(0);
  MashtabX1 = new QRadioButton(QStringLiteral("В масштабе карты"), mashtab);
  MashtabCurrent = new QRadioButton(QStringLiteral("Как на экране"), mashtab);
  MashtabCustom = new QRadioButton(QStringLiteral("По выбору"), mashtab);
  MashtabPrint = new QSpinBox(mashtab);
  // Starting at 0 keeps negative numbers out, which SetCustomMashtab would ignore.
  MashtabPrint->setRange(0, 100000000);
  ml->addWidget(MashtabX1, 0, 0, 1, 2);
  ml->addWidget(MashtabCurrent, 1, 0, 1, 2);
  ml->addWidget(MashtabCustom, 2, 0);
  ml->addWidget(MashtabPrint, 2, 1);
  pg->addWidget(mashtab, 3, 0);
  auto* checks = new QVBoxLayout;
  checks->setSpacing(0);
  ZagolovokCheckBox = new QCheckBox(QStringLiteral("Заголовок карты-схемы"), print);
  MashtabCheckBox = new QCheckBox(QStringLiteral("Масштаб"), print);
  LinejkaCheckBox = new QCheckBox(QStringLiteral("Масштабная линейка"), print);
  SetkaCheckBox = new QCheckBox(QStringLiteral("Сетка"), print);
  NomerDom = new QCheckBox(QStringLiteral("Номера домов"), print);
  RamkaCheckBox = new QCheckBox(QStringLiteral("Рамка листа"), print);
  Contur = new QCheckBox(QStringLiteral("Печатать только контуры"), print);
  for (QCheckBox* c : {ZagolovokCheckBox, MashtabCheckBox, LinejkaCheckBox, SetkaCheckBox, NomerDom, RamkaCheckBox, Contur})
    checks->addWidget(c);
  pg->addLayout(checks, 2, 1, 2, 1);
  auto* pages = new QHBoxLayout;
  Label11 = new QLabel(QStringLiteral("Номер печатаемого листа\r\n(только для режима печати всей карты)").replace(QStringLiteral("\r\n"), QStringLiteral("\n")), print);
  Label11->setWordWrap(true);
  Label12 = new QLabel(QStringLiteral("X:"), print);
  Label13 = new QLabel(QStringLiteral("Y:"), print);
  PageX = new QSpinBox(print);
  PageY = new QSpinBox(print);
  // Zero has to stay in the range: it means that no single page is chosen, and SpeedButton4Click
  // sets it.
  PageX->setRange(0, 100000);
  PageY->setRange(0, 100000);
  SpeedButton4 = new QPushButton(QStringLiteral("очистить"), print);
  SpeedButton4->setFlat(true);
  pages->addWidget(Label11);
  pages->addWidget(Label12);
  pages->addWidget(PageX);
  pages->addWidget(Label13);
  pages->addWidget(PageY);
  pages->addWidget(SpeedButton4);
  pg->addLayout(pages, 4, 0, 1, 2);
  Pages->addTab(print, QStringLiteral("Печать"));

  // ---- page "Параметры страницы"
  auto* params = new QWidget(Pages);
  auto* pp = new QGridLayout(params);
  auto* margins = new QGroupBox(QStringLiteral("Поля листа (мм)"), params);
  auto* mg = new QGridLayout(margins);
  LeftMargin = millimetreBox(margins, 200);
  RightMargin = millimetreBox(margins, 200);
  TopMargin = millimetreBox(margins, 200);
  BottomMargin = millimetreBox(margins, 200);
  mg->addWidget(new QLabel(QStringLiteral("Левое"), margins), 0, 0);
  mg->addWidget(LeftMargin, 0, 1);
  mg->addWidget(new QLabel(QStringLiteral("Правое"), margins), 1, 0);
  mg->addWidget(RightMargin, 1, 1);
  mg->addWidget(new QLabel(QStringLiteral("Верхнее"), margins), 2, 0);
  mg->addWidget(TopMargin, 2, 1);
  mg->addWidget(new QLabel(QStringLiteral("Нижнее"), margins), 3, 0);
  mg->addWidget(BottomMargin, 3, 1);
  pp->addWidget(margins, 0, 0, 2, 1);
  auto* fonts = new QGroupBox(QStringLiteral("Шрифты"), params);
  auto* fg = new QGridLayout(fonts);
  FontTitle = new QLabel(QStringLiteral("--"), fonts);
  FontMashtab = new QLabel(QStringLiteral("--"), fonts);
  ButtonZagolovok = new QPushButton(QStringLiteral("Заголовок"), fonts);
  ButtonMashtab = new QPushButton(QStringLiteral("Значение масштаба"), fonts);
  fg->addWidget(ButtonZagolovok, 0, 0);
  fg->addWidget(FontTitle, 0, 1);
  fg->addWidget(ButtonMashtab, 1, 0);
  fg->addWidget(FontMashtab, 1, 1);
  pp->addWidget(fonts, 0, 1);
  auto* ramka = new QGroupBox(QStringLiteral("Рамка листа"), params);
  auto* rg = new QHBoxLayout(ramka);
  rg->addWidget(new QLabel(QStringLiteral("Толщина (мм)"), ramka));
  RamkaWidth = millimetreBox(ramka, 10);
  // A frame is usually a fraction of a millimetre wide, so this box needs finer values than the
  // margins.
  RamkaWidth->setDecimals(2);
  RamkaWidth->setSingleStep(0.1);
  rg->addWidget(RamkaWidth);
  RamkaColor = new QPushButton(QStringLiteral("Цвет рамки"), ramka);
  RamkaColor->setFlat(true);
  rg->addWidget(RamkaColor);
  pp->addWidget(ramka, 1, 1);
  auto* paper = new QGroupBox(QStringLiteral("Бумага"), params);
  auto* bg = new QGridLayout(paper);
  PaperColor = new QPushButton(QStringLiteral("Цвет бумаги"), paper);
  bg->addWidget(PaperColor, 0, 0);
  bg->addWidget(new QLabel(QStringLiteral("Текстура листа"), paper), 0, 1);
  TextureImage = new QLabel(paper);
  TextureImage->setFixedSize(89, 89);
  TextureImage->setFrameShape(QFrame::Box);
  // The texture is stretched to the 89 by 89 label, so one that is not square looks distorted
  // here.
  TextureImage->setScaledContents(true);
  bg->addWidget(TextureImage, 1, 1, 3, 1);
  SpeedButton1 = new QPushButton(QStringLiteral("Файл"), paper);
  SpeedButton2 = new QPushButton(QStringLiteral("Буфер обмена"), paper);
  SpeedButton3 = new QPushButton(QStringLiteral("Очистить"), paper);
  for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3})
    b->setFlat(true);
  bg->addWidget(SpeedButton1, 1, 0);
  bg->addWidget(SpeedButton2, 2, 0);
  bg->addWidget(SpeedButton3, 3, 0);
  pp->addWidget(paper, 2, 0, 1, 2);
  Pages->addTab(params, QStringLiteral("Параметры страницы"));

  // ---- the buttons
  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton(QStringLiteral("Настройка принтера"), this);
  Button2 = new QPushButton(QStringLiteral("Печатать"), this);
  Button4 = new QPushButton(QStringLiteral("Печать макета"), this);
  Button3 = new QPushButton(QStringLiteral("Отменить"), this);
  // Enter presses this button unless another push button that can act as default has the focus.
  Button2->setDefault(true);
  buttons->addWidget(Button1);
  buttons->addStretch(1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button4);
  buttons->addWidget(Button3);
  root->addLayout(buttons);
  // Stays disabled until SetPrinter supplies a printer.
  Button1->setEnabled(false);

  // Object names make the controls reachable through Qt's lookup by name. The strings are written
  // by hand, so renaming a member does not change them; preview_ goes by "Maket".
  const QList<std::pair<QObject*, const char*>> names = {
      {Edit1, "Edit1"}, {ZagolovokCheckBox, "ZagolovokCheckBox"}, {MashtabCheckBox, "MashtabCheckBox"},
      {LinejkaCheckBox, "LinejkaCheckBox"}, {SetkaCheckBox, "SetkaCheckBox"}, {NomerDom, "NomerDom"},
      {RamkaCheckBox, "RamkaCheckBox"}, {Contur, "Contur"}, {MashtabPrint, "MashtabPrint"}, {PageX, "PageX"},
      {PageY, "PageY"}, {Button1, "Button1"}, {Button2, "Button2"}, {Button3, "Button3"}, {Button4, "Button4"},
      {TextureImage, "TextureImage"}, {preview_, "Maket"}};
  for (const auto& [object, name] : names)
    object->setObjectName(QString::fromLatin1(name));

  // Saving first matters: an edit made since the last timer tick, up to 500 ms ago, would
  // otherwise be missing from the settings when the caller prints.
  connect(Button2, &QPushButton::clicked, this, [this] { SaveParam(); done(mrOk); });
  connect(Button4, &QPushButton::clicked, this, [this] { SaveParam(); done(mrYes); });
  // Closes without a last save, but restores nothing: edits that earlier ticks have stored stay in
  // the settings.
  connect(Button3, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Changing a choice emits toggled twice, from the button going off and from the one going on.
  // SetMashtabValue works from the current state alone, so running it twice does no more than
  // running it once.
  for (QRadioButton* r : {OblastCurrent, OblastAll, MashtabX1, MashtabCurrent, MashtabCustom})
    connect(r, &QRadioButton::toggled, this, [this] { SetMashtabValue(); });
  connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(RamkaColor, &QPushButton::clicked, this, [this] { chooseColor(RamkaColor); });
  connect(PaperColor, &QPushButton::clicked, this, [this] { chooseColor(PaperColor); });
  connect(ButtonZagolovok, &QPushButton::clicked, this, [this] { chooseFont(true); });
  connect(ButtonMashtab, &QPushButton::clicked, this, [this] { chooseFont(false); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
  // Ticks need a running event loop, so in normal use the first one comes after ShowDialog has
  // loaded the controls. With Settings set and events handled before that, a tick would store the
  // still empty controls.
  Timer1.setInterval(500);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1.start();
  // Puts the middle of the dialog on the middle of the screen. At 608 by 335 on a 1920 by 1080
  // screen starting at (0, 0), the corner goes to (959 - 303, 539 - 167) = (656, 372).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
}

// Nothing is released by hand: the controls belong to Qt's parent tree, and Settings and the
// printer belong to the caller.
TQelMapPrint::~TQelMapPrint() = default;

// Passing null takes the printer away again and disables the button. The printer must outlive its
// use here, since only the pointer is kept.
void TQelMapPrint::SetPrinter(QPrinter* printer)
{
  printer_ = printer;
  Button1->setEnabled(printer_ != nullptr);
}

// The settings are loaded before the preview is made, so the sheet is right at once and not after
// the first tick. The title is no part of the settings, so it travels through the parameter.
TModalResult TQelMapPrint::ShowDialog(QString& Title)
{
  LoadParam();
  SetMaket();
  // LoadParam does this too, but returns early without Settings; the page fields and buttons must
  // match the radio buttons in that case as well.
  SetMashtabValue();
  Edit1->setText(Title);
  const TModalResult result = ShowModal(*this);
  Title = Edit1->text();
  return result;
}

// The button itself stores the chosen colour, as the text colour of its palette. SaveParam and
// chooseColor read it back through here, so nothing else may recolour the caption.
TColor TQelMapPrint::buttonColor(const QPushButton* button)
{
  return FromQRgb(button->palette().color(QPalette::ButtonText).rgb());
}

void TQelMapPrint::setButtonColor(QPushButton* button, TColor color)
{
  QPalette p = button->palette();
  p.setColor(QPalette::ButtonText, ToQColor(color));
  // A light colour is written on a dark face, so that the caption stays readable.
  const bool light = GetOptimalColor(color) == clBlack;
  p.setColor(QPalette::Button, light ? QColor(96, 96, 96) : QApplication::palette().color(QPalette::Button));
  // A flat button usually leaves its face unpainted, so the dark background needs this fill to
  // appear.
  button->setAutoFillBackground(light);
  button->setPalette(p);
  QFont f = button->font();
  f.setBold(true);
  button->setFont(f);
}

// Shows the dialog's working copy of the texture; an empty pixmap clears the label when there is
// no graphic.
void TQelMapPrint::showTexture()
{
  const TBitmap* t = texture_.Graphic();
  TextureImage->setPixmap(t != nullptr ? QPixmap::fromImage(t->image()) : QPixmap());
}

// Copies the settings into the controls. A value outside a box's range is clamped, and the next
// SaveParam stores the clamped one: a left margin of 250 becomes 200.
void TQelMapPrint::LoadParam()
{
  if (Settings == nullptr)
    return;
  const tQelMapPrinterSettings& s = *Settings;
  ZagolovokCheckBox->setChecked(s.Title());
  MashtabCheckBox->setChecked(s.Mashtab());
  LinejkaCheckBox->setChecked(s.ScaleBar());
  SetkaCheckBox->setChecked(s.Grid());
  NomerDom->setChecked(s.NumberDom());
  RamkaCheckBox->setChecked(s.Border());
  Contur->setChecked(s.ConturOnly());
  LeftMargin->setValue(s.LeftMargin());
  RightMargin->setValue(s.RightMargin());
  TopMargin->setValue(s.TopMargin());
  BottomMargin->setValue(s.BottomMargin());
  // The box rounds to two decimals. A stored 0.123 shows as 0.12, and SaveParam leaves 0.123
  // alone, because the difference of 0.003 is under its limit of 0.005.
  RamkaWidth->setValue(s.BorderWidth());
  setButtonColor(RamkaColor, s.BorderColor());
  setButtonColor(PaperColor, s.PaperColor());
  // From here on the texture buttons change this copy, and SaveParam passes it back to the
  // settings.
  texture_.Assign(s.PaperTexture());
  showTexture();
  (s.PrintRegion() == AllMap ? OblastAll : OblastCurrent)->setChecked(true);
  (s.MashtabPrint() == S_Custom ? MashtabCustom : s.MashtabPrint() == S_Current ? MashtabCurrent : MashtabX1)->setChecked(true);
  MashtabPrint->setValue(s.CustomMashtab());
  PageX->setValue(s.PageX());
  PageY->setValue(s.PageY());
  // The radio buttons emit toggled just when their state changes. Loading the same choice again
  // would not update the visibility without this call.
  SetMashtabValue();
}

// Copies the controls into the settings, on each tick and before a print button closes the dialog.
// It leaves the fonts, the grid colour and ShowDialogPrint as they are, so a new control has to be
// added both here and in LoadParam.
void TQelMapPrint::SaveParam()
{
  if (Settings == nullptr)
    return;
  tQelMapPrinterSettings& s = *Settings;
  s.SetTitle(ZagolovokCheckBox->isChecked());
  s.SetMashtab(MashtabCheckBox->isChecked());
  s.SetScaleBar(LinejkaCheckBox->isChecked());
  s.SetGrid(SetkaCheckBox->isChecked());
  s.SetBorder(RamkaCheckBox->isChecked());
  // The settings hold whole millimetres, so the decimal is cut off, not rounded: 12.7 is stored as
  // 12.
  s.SetLeftMargin(Trunc(LeftMargin->value()));
  s.SetRightMargin(Trunc(RightMargin->value()));
  s.SetTopMargin(Trunc(TopMargin->value()));
  s.SetBottomMargin(Trunc(BottomMargin->value()));
  s.SetBorderColor(buttonColor(RamkaColor));
  s.SetPaperColor(buttonColor(PaperColor));
  // The spin box shows two decimals; the stored width keeps the value it stood for.
  if (std::abs(RamkaWidth->value() - double(s.BorderWidth())) >= 0.005)
    s.SetBorderWidth(Single(RamkaWidth->value()));
  s.SetPaperTexture(texture_);
  s.SetPrintRegion(OblastAll->isChecked() ? AllMap : CurrentEkran);
  s.SetMashtabPrint(MashtabCustom->isChecked() ? S_Custom : MashtabCurrent->isChecked() ? S_Current : S_x1);
  // The setter ignores a number equal to the stored one, so a tick with 5000 in both places leaves
  // the scale choice from the line above as it is.
  s.SetCustomMashtab(MashtabPrint->value());
  s.SetPageX(PageX->value());
  s.SetPageY(PageY->value());
  s.SetNumberDom(NomerDom->isChecked());
  s.SetConturOnly(Contur->isChecked());
  SetMashtabValue();
}

// Joins the settings into one string that SetMaket compares with the previous one. The
// placeholders are filled in order, so a new entry needs both a further number in the pattern and
// an arg at the matching place. With the default margins the text begins "20 20 20 40".
QString TQelMapPrint::signature(const tQelMapPrinterSettings& s)
{
  // The image's cache key stands for the texture, which avoids comparing pixels; 0 means there is
  // none.
  const TBitmap* t = s.PaperTexture().Graphic();
  return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 %19 %20 %21 %22")
      .arg(s.LeftMargin()).arg(s.RightMargin()).arg(s.TopMargin()).arg(s.BottomMargin())
      .arg(s.Border()).arg(double(s.BorderWidth())).arg(s.BorderColor()).arg(s.Title())
      .arg(s.ScaleBar()).arg(s.PaperColor()).arg(t != nullptr ? t->image().cacheKey() : 0)
      .arg(s.Mashtab()).arg(int(s.PrintRegion())).arg(int(s.MashtabPrint())).arg(s.CustomMashtab())
      .arg(s.PageX()).arg(s.PageY()).arg(s.NumberDom()).arg(s.ConturOnly())
      .arg(QString::fromLatin1(QByteArray::fromStdString(s.TitleFont().Name())) + QString::number(s.TitleFont().Size()))
      .arg(QString::fromLatin1(QByteArray::fromStdString(s.MashtabFont().Name())) + QString::number(s.MashtabFont().Size()))
      .arg(s.Grid());
}

// Brings the preview and the two font labels up to date with Settings. It reads no controls, so
// SaveParam has to run first for fresh edits to show.
void TQelMapPrint::SetMaket()
{
  if (Settings == nullptr)
    return;
  preview_->shown = *Settings;
  if (PagePreview) {
    const QString now = signature(*Settings);
    // Ticks come twice a second, so PagePreview is called just when the signature differs. A null
    // image it returns is also kept until the next change, and the sketch is drawn meanwhile.
    if (now != previewed_) {
      previewed_ = now;
      preview_->page = PagePreview(*Settings);
    }
  }
  // Repaints even when the page image is kept, since the grid and the sketch are drawn from the
  // new copy in shown.
  preview_->update();
  FontTitle->setText(fontText(Settings->TitleFont()));
  FontMashtab->setText(fontText(Settings->MashtabFont()));
}

// Shows the scale number only with the custom scale, and the page number fields only for the whole
// map. The layout sheet button depends on the whole map too, but is disabled and not hidden.
void TQelMapPrint::SetMashtabValue()
{
  MashtabPrint->setVisible(MashtabCustom->isChecked());
  const bool all = OblastAll->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Label11, Label12, Label13, PageX, PageY, SpeedButton4})
    w->setVisible(all);
  Button4->setEnabled(all);
}

// The order matters: the preview is made from Settings, so drawing first would show the state of
// the tick before.
void TQelMapPrint::Timer1Timer()
{
  SaveParam();
  SetMaket();
}

// The result is dropped because an accepted dialog leaves its choices in the printer object
// itself. The null test is needed although the button is disabled, since the handler is public and
// can be called directly.
void TQelMapPrint::Button1Click()
{
  if (printer_ == nullptr)
    return;
  QPrintDialog dialog(printer_, this);
  (void)ShowModal(dialog);
}

// Page (0, 0) chooses no single page, so the whole map is printed again. The settings get it with
// the next save.
void TQelMapPrint::SpeedButton4Click()
{
  PageX->setValue(0);
  PageY->setValue(0);
}

// The new colour goes to the button alone; the next SaveParam carries it to the settings.
// Cancelling leaves the button as it was.
void TQelMapPrint::chooseColor(QPushButton* button)
{
  TColorDialog dialog;
  dialog.Color = buttonColor(button);
  if (dialog.Execute())
    setButtonColor(button, dialog.Color);
}

// Edits the title font, or the scale label font when title is false, directly in Settings. Ticks
// that arrive while the font dialog is open do no harm to it, as SaveParam writes no fonts.
void TQelMapPrint::chooseFont(bool title)
{
  if (Settings == nullptr)
    return;
  TFont& font = title ? Settings->TitleFont() : Settings->MashtabFont();
  TFontDialog dialog;
  // The settings keep the name in ANSI and the font dialog takes Unicode, so it is converted here
  // and back again after the dialog.
  dialog.Font.Name = AnsiToUnicode(font.Name());
  dialog.Font.Size = font.Size();
  dialog.Font.Color = font.Color();
  dialog.Font.Style = font.Style();
  if (!dialog.Execute())
    return;
  font.SetName(UnicodeToAnsi(dialog.Font.Name));
  font.SetSize(dialog.Font.Size);
  font.SetColor(dialog.Font.Color);
  font.SetStyle(dialog.Font.Style);
  // Updates the font labels at once, without waiting for the timer.
  SetMaket();
}

void TQelMapPrint::SpeedButton1Click()
{
  TOpenPictureDialog open;
  open.Filter = QStringLiteral("Файлы bitmap|*.bmp");
  open.Title = QStringLiteral("Загрузка текстур из файла");
  if (!open.Execute())
    return;
  // The file is read into a separate picture, so the current texture is replaced only after the
  // load has come through.
  TPicture picture;
  picture.LoadFromFile(open.FileName);  // the platform's picture error for a bad file
  texture_.Assign(picture);
  showTexture();
}

// An empty clipboard is passed over silently, while one that holds something other than a picture
// brings a message.
void TQelMapPrint::SpeedButton2Click()
{
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || data->formats().isEmpty())
    return;
  if (!data->hasImage()) {
    MessageDlg(QStringLiteral("В буфере обмена нет картинки BITMAP !"), TMsgDlgType::mtInformation, mbOK);
    return;
  }
  const QImage image = qvariant_cast<QImage>(data->imageData());
  // The clipboard can announce an image and still deliver none; the old texture then stays.
  if (image.isNull())
    return;
  // RGB32 has no alpha channel, so the stored texture is opaque.
  texture_.Bitmap().setImage(image.convertToFormat(QImage::Format_RGB32));
  showTexture();
}

// Clears the working copy; the settings keep their texture until the next SaveParam.
void TQelMapPrint::SpeedButton3Click()
{
  texture_.Bitmap().Clear();
  showTexture();
}

}  // namespace korvane
