// formpropertyedit: the map's property editor window, the about window and ExecuteFile.
#include "design/ui/formpropertyedit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "control/korvane.h"
#include "model/options.h"
#include "output/printersettings.h"
#include "platform/ansistring.h"
#include "platform/graphics.h"
#include "platform/spinedit.h"

#ifndef KORVANE_ABOUT_URL
// Copies the map's options and print settings into a dialog and, once confirmed, back into the
// map; it also shows an about window whose links go out through ExecuteFile. Edit drives the round
// trip: Fill reads the map into the controls, the modal window runs, and Apply writes the controls
// back if it was accepted. In between, the controls hold the pending state, with colours in a
// property of their buttons and fonts in the two font dialogs. The constructor loads nothing from
// the map, so Fill must run before Apply.
#define KORVANE_ABOUT_URL ""
#endif
#ifndef KORVANE_ABOUT_MAIL
// The build may define both macros beforehand. The about window hides a link whose text is empty.
#define KORVANE_ABOUT_MAIL ""
#endif

namespace korvane {

namespace {

// Some captions carry CR LF breaks; they are reduced to the plain LF that Qt uses for a new line.
QString text(const char* utf8) { return QString::fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// The defaults give a whole-number box that steps by 1. The margins ask for one decimal and the
// border width for two.
TQELSpinEdit* spin(QWidget* parent, double min, double max, double step = 1, int decimals = 0)
{
  auto* s = new TQELSpinEdit(parent);
  s->SetDecimals(decimals);
  s->SetMinValue(min);
  s->SetMaxValue(max);
  s->SetIncrement(step);
  return s;
}

// The braces fill FontChoice by position, so their order must follow its fields. The name goes
// from ANSI to Unicode here and back again in assignFont.
FontChoice choiceOf(const TFont& f) { return {AnsiToUnicode(f.Name()), f.Size(), f.Color(), f.Style()}; }

// Changes the font object it is given in place; Apply passes the print settings' own fonts.
void assignFont(TFont& f, const FontChoice& c)
{
  f.SetName(UnicodeToAnsi(c.Name));
  f.SetSize(c.Size);
  f.SetColor(c.Color);
  f.SetStyle(c.Style);
}

}  // namespace

// ---- the property editor window ----------------------------------------------------------------
TFormPropertyEdit::TFormPropertyEdit(QWidget* Owner) : QDialog(Owner)
{
  setWindowTitle(text("tKORVANE <Редактор свойств>"));
  Pages = new QTabWidget(this);

  auto* main = new QWidget(Pages);
  auto* options = new QGroupBox(text("Опции"), main);
  auto* ol = new QVBoxLayout(options);
  // Creates a checkbox and adds it to the layout at once, so the order of the calls is the order
  // on the page.
  const auto check = [](const char* caption, QWidget* parent, QLayout* layout) {
    auto* c = new QCheckBox(text(caption), parent);
    layout->addWidget(c);
    return c;
  };
  Editmode = check("Редактирование", options, ol);
  DeleteMode = check("Удаление объектов", options, ol);
  GuideLines = check("Сетка координат", options, ol);
  NumberDom = check("Номера домов", options, ol);
  NumberDomFill = check("Номера домов с фоном", options, ol);
  TextureCheckBox = check("Текстуры", options, ol);
  // Shared by the background, grid, border and paper buttons. The click passes its own button on,
  // so one handler serves the four without knowing which colour it edits.
  const auto colorButton = [this](const char* caption, QWidget* parent) {
    auto* b = new QPushButton(text(caption), parent);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    connect(b, &QPushButton::clicked, this, [this, b] { ColorBackgroundClick(b); });
    return b;
  };
  ColorBackground = colorButton("Цвет фона", main);
  ColorSetka = colorButton("Цвет сетки", main);
  StepLinza = spin(main, 5, 32000, 10);
  StepScroll = spin(main, 5, 32000, 10);
  ZoneScroll = spin(main, 5, 32000, 10);
  GuideStepX = spin(main, 5, 32000);
  GuideStepY = spin(main, 5, 32000);
  MinScaleAddress = spin(main, 5, 32000);
  auto* mf = new QFormLayout;
  mf->addRow(ColorBackground, ColorSetka);
  mf->addRow(text("Шаг линзы"), StepLinza);
  mf->addRow(text("Шаг скроллинга"), StepScroll);
  mf->addRow(text("Размер области скроллинга"), ZoneScroll);
  mf->addRow(text("Шаг сетки  координат по X"), GuideStepX);
  mf->addRow(text("Шаг сетки координат по Y"), GuideStepY);
  mf->addRow(text("Минимальный масштаб \r\nдля показа адресов"), MinScaleAddress);
  auto* ml = new QHBoxLayout(main);
  ml->addWidget(options);
  ml->addLayout(mf);
  Pages->addTab(main, text("Главные настройки"));

  auto* perf = new QWidget(Pages);
  auto* pl = new QFormLayout(perf);
  Indexing = new QCheckBox(text("Индексация включена"), perf);
  IndexSize = spin(perf, 100, 5000, 100);
  ObjectView = spin(perf, 1, 100);
  pl->addRow(Indexing);
  pl->addRow(text("Размер сегмента индекса"), IndexSize);
  pl->addRow(text("Минимальный размер\r\nвидимых объектов"), ObjectView);
  Pages->addTab(perf, text("Производительность"));

  auto* printer = new QWidget(Pages);
  auto* margins = new QGroupBox(text("Поля листа (мм)"), printer);
  auto* mg = new QFormLayout(margins);
  LeftMargin = spin(margins, 0, 1000, 10, 1);
  RightMargin = spin(margins, 0, 1000, 10, 1);
  TopMargin = spin(margins, 0, 1000, 10, 1);
  BottomMargin = spin(margins, 0, 1000, 10, 1);
  mg->addRow(text("Левое"), LeftMargin);
  mg->addRow(text("Правое"), RightMargin);
  mg->addRow(text("Верхнее"), TopMargin);
  mg->addRow(text("Нижнее"), BottomMargin);
  auto* frame = new QGroupBox(text("Рамка листа"), printer);
  auto* fr = new QFormLayout(frame);
  RamkaColor = colorButton("Цвет рамки", frame);
  // The step is 0.1 but two decimals are kept, so a width of 0.25 can still be typed.
  RamkaWidth = spin(frame, 0, 100, 0.1, 2);
  fr->addRow(RamkaColor);
  fr->addRow(text("Толщина (мм)"), RamkaWidth);
  auto* paper = new QGroupBox(text("Бумага"), printer);
  auto* pa = new QVBoxLayout(paper);
  PaperColor = colorButton("Цвет бумаги", paper);
  pa->addWidget(PaperColor);
  auto* printed = new QGroupBox(text("Печатаемые объекты"), printer);
  auto* po = new QVBoxLayout(printed);
  PrintNumberDom = check("Номера домов", printed, po);
  Kontur = check("Только контуры объектов", printed, po);
  LineScale = check("Линейка масштабирования", printed, po);
  Mashtab = check("Значение масштаба", printed, po);
  Header = check("Заголовок", printed, po);
  auto* fonts = new QGroupBox(text("Шрифты"), printer);
  auto* fo = new QFormLayout(fonts);
  ButtonZagolovok = new QPushButton(text("Заголовок"), fonts);
  ButtonMashtab = new QPushButton(text("Значение масштаба"), fonts);
  // Both labels start blank; Servis writes the font's name and size into them.
  FontTitle = new QLabel(fonts);
  FontMashtab = new QLabel(fonts);
  fo->addRow(ButtonZagolovok, FontTitle);
  fo->addRow(ButtonMashtab, FontMashtab);
  connect(ButtonZagolovok, &QPushButton::clicked, this, [this] { ButtonZagolovokClick(); });
  connect(ButtonMashtab, &QPushButton::clicked, this, [this] { ButtonMashtabClick(); });
  auto* pg = new QGridLayout(printer);
  pg->addWidget(margins, 0, 0);
  pg->addWidget(frame, 0, 1);
  pg->addWidget(paper, 1, 1);
  pg->addWidget(printed, 1, 0);
  // The fonts group spans both columns below the other four groups.
  pg->addWidget(fonts, 2, 0, 1, 2);
  Pages->addTab(printer, text("Настройки принтера"));

  ButtonOk = new QPushButton(text("ОК"), this);
  ButtonOk->setDefault(true);
  ButtonCancel = new QPushButton(text("Отмена"), this);
  // The buttons only close the dialog. Writing to the map is left to Edit, which looks at the
  // modal result.
  connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);
  buttons->addWidget(ButtonCancel);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Pages);
  top->addLayout(buttons);
}

// Reads back what SetButtonColor stored. A button that was never given a colour yields 0, because
// an invalid variant converts to 0.
TColor TFormPropertyEdit::ButtonColor(const QPushButton* Button)
{
  return TColor(Button->property("korvaneColor").toUInt());
}

// The exact TColor is kept in a dynamic property, and the caption is drawn in it as a preview.
// Taking the colour from the palette instead would return the converted QColor, not the value that
// was set.
void TFormPropertyEdit::SetButtonColor(QPushButton* Button, TColor Color)
{
  Button->setProperty("korvaneColor", uint(Color));
  QPalette p = Button->palette();
  p.setColor(QPalette::ButtonText, ToQColor(Color));
  Button->setPalette(p);
}

// Calls only getters of the map, so a cancelled dialog has nothing to take back. A control added
// here needs its counterpart in Apply, or its edits are lost on confirmation.
void TFormPropertyEdit::Fill(TKorvane& Map)
{
  const tQelMapOptions& o = Map.Options();
  Editmode->setChecked(o.mpEdit());
  DeleteMode->setChecked(o.mpDelete());
  GuideLines->setChecked(o.mpGuideLines());
  NumberDom->setChecked(o.mpNumberDom());
  NumberDomFill->setChecked(o.mpNumberDomFill());
  TextureCheckBox->setChecked(o.Texture());
  SetButtonColor(ColorBackground, Map.BackgroundColor());
  SetButtonColor(ColorSetka, Map.GuideColor());
  StepLinza->SetValue(o.StepLinza());
  StepScroll->SetValue(o.StepScroll());
  ZoneScroll->SetValue(o.ZoneScroll());
  GuideStepX->SetValue(Map.GuideStepX());
  GuideStepY->SetValue(Map.GuideStepY());
  // The box works in whole numbers: 12.7 is shown as 12, and 12 is what Apply then writes.
  MinScaleAddress->SetValue(std::trunc(o.MinScaleAddress()));
  Indexing->setChecked(Map.UseIndex());
  IndexSize->SetValue(Map.IndexSize());
  ObjectView->SetValue(o.ObjectView());

  const tQelMapPrinterSettings& p = Map.PrinterSettings();
  LeftMargin->SetValue(p.LeftMargin());
  RightMargin->SetValue(p.RightMargin());
  TopMargin->SetValue(p.TopMargin());
  BottomMargin->SetValue(p.BottomMargin());
  SetButtonColor(RamkaColor, p.BorderColor());
  RamkaWidth->SetValue(p.BorderWidth());
  SetButtonColor(PaperColor, p.PaperColor());
  PrintNumberDom->setChecked(p.NumberDom());
  Kontur->setChecked(p.ConturOnly());
  LineScale->setChecked(p.ScaleBar());
  Mashtab->setChecked(p.Mashtab());
  Header->setChecked(p.Title());
  // The font dialogs carry the pending fonts until Apply. The labels merely mirror them, so Servis
  // must come after both assignments.
  FontDialogTitle.Font = choiceOf(p.TitleFont());
  FontDialogMashtab.Font = choiceOf(p.MashtabFont());
  Servis();
}

// Writes every control back, changed or not, and does not compare with the map's present values.
void TFormPropertyEdit::Apply(TKorvane& Map) const
{
  tQelMapOptions& o = Map.Options();
  // Keeps the options from announcing changes while they are half written. The notice is switched
  // on again after the last map setter, whatever its state was on entry.
  o.SetNotify(false);
  o.SetmpEdit(Editmode->isChecked());
  o.SetmpDelete(DeleteMode->isChecked());
  o.SetmpGuideLines(GuideLines->isChecked());
  o.SetmpNumberDom(NumberDom->isChecked());
  o.SetmpNumberDomFill(NumberDomFill->isChecked());
  o.SetTexture(TextureCheckBox->isChecked());
  o.SetStepLinza(StepLinza->AsInteger());
  o.SetStepScroll(StepScroll->AsInteger());
  o.SetZoneScroll(ZoneScroll->AsInteger());
  o.SetMinScaleAddress(MinScaleAddress->AsInteger());
  o.SetObjectView(ObjectView->AsInteger());
  // These belong to the map and not to its options, yet they stay inside the stretch with the
  // notice off.
  Map.SetBackgroundColor(ButtonColor(ColorBackground));
  Map.SetGuidesColor(ButtonColor(ColorSetka));
  Map.SetGuidesStepX(GuideStepX->AsInteger());
  Map.SetGuidesStepY(GuideStepY->AsInteger());
  Map.SetUseIndex(Indexing->isChecked());
  Map.SetIndexSize(IndexSize->AsInteger());
  o.SetNotify(true);

  tQelMapPrinterSettings& p = Map.PrinterSettings();
  // The box allows one decimal but the setting is an integer, and lround rounds halves away from
  // zero: 10.4 becomes 10 and 10.5 becomes 11.
  p.SetLeftMargin(Integer(std::lround(LeftMargin->Value())));
  p.SetRightMargin(Integer(std::lround(RightMargin->Value())));
  p.SetTopMargin(Integer(std::lround(TopMargin->Value())));
  p.SetBottomMargin(Integer(std::lround(BottomMargin->Value())));
  p.SetBorderColor(ButtonColor(RamkaColor));
  // The border width keeps its fraction, unlike the margins.
  p.SetBorderWidth(Single(RamkaWidth->Value()));
  p.SetPaperColor(ButtonColor(PaperColor));
  p.SetNumberDom(PrintNumberDom->isChecked());
  p.SetConturOnly(Kontur->isChecked());
  p.SetScaleBar(LineScale->isChecked());
  p.SetTitle(Header->isChecked());
  p.SetMashtab(Mashtab->isChecked());
  assignFont(p.TitleFont(), FontDialogTitle.Font);
  assignFont(p.MashtabFont(), FontDialogMashtab.Font);

  // The redraw flag is raised before Risovan, so the rebuild already finds it set; Repaint comes
  // last to show the result.
  Map.SetRedrawNeeded(true);
  Map.Risovan();
  Map.Repaint();
}

// The form lives on the stack for this one call and has no owner. A dismissed dialog returns
// before Apply. True means the dialog was confirmed, even if no value was altered.
bool TFormPropertyEdit::Edit(TKorvane& Map)
{
  TFormPropertyEdit form;
  form.Fill(Map);
  if (ShowModal(form) != mrOk)
    return false;
  form.Apply(Map);
  return true;
}

void TFormPropertyEdit::Servis()
{
  // Reads the pending fonts from the dialogs, not the map's, so a font just chosen shows before it
  // is applied.
  FontTitle->setText(QStringLiteral("%1  [%2]").arg(FontDialogTitle.Font.Name).arg(FontDialogTitle.Font.Size));
  FontMashtab->setText(QStringLiteral("%1  [%2]").arg(FontDialogMashtab.Font.Name).arg(FontDialogMashtab.Font.Size));
}

// The chosen font stays in the dialog object until Apply; the map is not touched here.
void TFormPropertyEdit::ButtonZagolovokClick()
{
  if (FontDialogTitle.Execute())
    Servis();
}

void TFormPropertyEdit::ButtonMashtabClick()
{
  if (FontDialogMashtab.Execute())
    Servis();
}

// Opens on the button's present colour. When the dialog is dismissed, both the stored colour and
// the caption stay as they were.
void TFormPropertyEdit::ColorBackgroundClick(QPushButton* Button)
{
  TColorDialog dialog;
  dialog.Color = ButtonColor(Button);
  if (dialog.Execute())
    SetButtonColor(Button, dialog.Color);
}

// ---- the about window --------------------------------------------------------------------------
TLinkLabel::TLinkLabel(const QString& Text, QWidget* Owner) : QLabel(Text, Owner)
{
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
}

// Reports on the press, not on the release, and for the left button alone.
void TLinkLabel::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    emit clicked();
}

// The window hints ask for a title bar without a close button, which leaves Button1 as the visible
// way out, and keep the window above others.
TFormAbout::TFormAbout(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
  setWindowTitle(text("О Korvane"));
  auto* picture = new QLabel(this);
  // If the icon theme has no such icon, the pixmap is null and the label stays blank.
  picture->setPixmap(QIcon::fromTheme(QStringLiteral("applications-science")).pixmap(48, 48));
  Family = new QLabel(text("Korvane — компоненты городских карт"), this);
  QFont f = Family->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 2);
  Family->setFont(f);
  auto* info = new QLabel(text("Карта города, её редактор, печать, значки и свойства объектов.\n"
                               "Библиотека на C++ и Qt 6."),
                          this);
  Label1 = new TLinkLabel(QString::fromUtf8(KORVANE_ABOUT_URL), this);
  Label2 = new TLinkLabel(QString::fromUtf8(KORVANE_ABOUT_MAIL), this);
  // A link without text is hidden, so there is nothing to click that ExecuteFile would refuse.
  Label1->setVisible(!Label1->text().isEmpty());
  Label2->setVisible(!Label2->text().isEmpty());
  connect(Label1, &TLinkLabel::clicked, this, [this] { Label1Click(); });
  connect(Label2, &TLinkLabel::clicked, this, [this] { Label2Click(); });
  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addWidget(Family, 1);
  top->addLayout(head);
  top->addWidget(info);
  top->addWidget(Label1);
  top->addWidget(Label2);
  top->addWidget(Button1, 0, Qt::AlignRight);
}

// The label's text is itself the link, so it must carry its http or https scheme. The result is
// dropped: a link that fails to open gives no message.
void TFormAbout::Label1Click() { (void)ExecuteFile(this, Label1->text(), {}, {}, SW_SHOWMAXIMIZED); }

// ExecuteFile accepts no link without a scheme, so a bare mail address gets the prefix first, and
// text that already has it passes unchanged.
void TFormAbout::Label2Click()
{
  QString target = Label2->text();
  if (!target.startsWith(QStringLiteral("mailto:")))
    target.prepend(QStringLiteral("mailto:"));
  (void)ExecuteFile(this, target, {}, {}, SW_SHOWMAXIMIZED);
}

// Goes through a row of refusals, each answering 0: extra arguments, an invalid or foreign scheme,
// then a link without a target. What is left goes to QDesktopServices.
Integer ExecuteFile(QWidget* Handle, const QString& FileName, const QString& Params, const QString& DefaultDir,
                    Integer ShowCmd)
{
  (void)Handle;
  (void)ShowCmd;
  // Only links go out, and only to the desktop's URL handler: no shell sees the text, so
  // nothing in it can start a program or name a local file.
  if (!Params.isEmpty() || !DefaultDir.isEmpty())
    return 0;
  // Strict mode makes malformed text invalid instead of repairing it. Spaces around the link are
  // cut beforehand, so they do not cause a refusal.
  const QUrl url(FileName.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || !(scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                          scheme == QLatin1String("mailto")))
    return 0;
  const bool mail = scheme == QLatin1String("mailto");
  // A mail link has no host; its address is the URL's path. A mailto with nothing after it is
  // therefore refused by the path test, and a web link without a host by the other.
  if (mail ? url.path().isEmpty() : url.host().isEmpty())
    return 0;
  // 42 says the desktop took the link, not that a page has loaded.
  return QDesktopServices::openUrl(url) ? 42 : 0;
}

}  // namespace korvane
