// formiconedit: the icon collection editor's layout, commands and handlers.
#include "icons/ui/formiconedit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "icons/iconlib_format.h"
#include "icons/iconpicture.h"
#include "icons/qeliconlist.h"
#include "icons/ui/qelviewicon.h"
#include "platform/canvas.h"
#include "platform/cursors.h"
#include "platform/dialogs.h"
#include "platform/graphics.h"
#include "view/maptools.h"

namespace korvane {

namespace {
constexpr TCursor crEyedropper = 1019;
// The name given to a library that did not come from a file, both by the New command and when an
// icon is added with no library open.
const char kNewLibName[] = "New.lib";
}  // namespace

//! The preview of the selected icon: shows the editor's preview bitmap and reports presses.
class TIconPreview : public QWidget {
 public:
  // Keeps a reference to the form's preview_ and not a copy, so the form draws into its own bitmap
  // and a repaint here shows the new pixels.
  TIconPreview(TBitmap& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap) { setMinimumSize(60, 60); }
  std::function<void(int, int)> onPress;
  std::function<void()> onResize;

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(clBtnFace));
    // Drawn unscaled from the top-left corner, so a point in the widget is the same point in the
    // bitmap. ImageMouseDown relies on this when it reads the pixel under a press.
    if (!bitmap_.Empty())
      p.drawImage(0, 0, bitmap_.image());
  }
  void mousePressEvent(QMouseEvent* event) override
  {
    if (onPress)
      onPress(int(event->position().x()), int(event->position().y()));
  }
  // The bitmap is not stretched here: the form renders it again at the new size through
  // RisovanCurrentPic.
  void resizeEvent(QResizeEvent*) override
  {
    if (onResize)
      onResize();
  }

 private:
  TBitmap& bitmap_;
};

//! The 17 x 17 swatch of the transparent colour (clNone shows as an empty frame).
class TIconSwatch : public QWidget {
 public:
  explicit TIconSwatch(QWidget* parent) : QWidget(parent) { setFixedSize(17, 17); }
  [[nodiscard]] TColor Color() const { return color_; }
  // Stores and repaints only. The library gets the colour when SetProperty reads it back through
  // Color().
  void SetColor(TColor c)
  {
    color_ = c;
    update();
  }
  std::function<void()> onRelease;

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(color_ == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(color_)));
    // A one-pixel pen outlines one pixel further right and down than the rectangle's size: 16 x 16
    // here covers pixels 0 to 16, the whole 17 of the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  void mouseReleaseEvent(QMouseEvent*) override
  {
    if (onRelease)
      onRelease();
  }

 private:
  TColor color_ = clNone;
};

// ---- construction ------------------------------------------------------------------------------
TFormIconEdit::TFormIconEdit(QWidget* Owner) : QDialog(Owner, Qt::Tool)
{
  setWindowTitle(QString::fromUtf8("Редактор коллекций значков"));
  resize(713, 536);
  // Has to come first: the control pointers are null until it has run, and the calls below use
  // them without a check.
  buildControls();
  Image->setCursor(Screen()->Cursors(crEyedropper));
  GetProperty();
  Service();
}

// Members are destroyed before the QDialog base deletes its child widgets, so qelIcon_ goes before
// the grid does. Detaching here, while both still exist, keeps the grid's destructor from calling
// into a destroyed collection.
TFormIconEdit::~TFormIconEdit() { QelViewIcon->SetQelIcon(nullptr); }

void TFormIconEdit::buildControls()
{
  auto* menuBar = new QMenuBar(this);
  QMenu* file = menuBar->addMenu(QString::fromUtf8("Файл"));
  connect(file->addAction(QString::fromUtf8("Новая библиотека")), &QAction::triggered, this, [this] { N3Click(); });
  connect(file->addAction(QString::fromUtf8("Открыть")), &QAction::triggered, this, [this] { N4Click(); });
  connect(file->addAction(QString::fromUtf8("Сохранить")), &QAction::triggered, this, [this] { N5Click(); });
  connect(file->addAction(QString::fromUtf8("Сохранить как...")), &QAction::triggered, this, [this] { N6Click(); });
  file->addSeparator();
  connect(file->addAction(QString::fromUtf8("Выход")), &QAction::triggered, this, [this] { N8Click(); });

  const auto button = [this](const char* hint, const char* icon, void (TFormIconEdit::*handler)()) {
    auto* b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    // With no icon in the desktop theme the button falls back to its text, so the first letter of
    // the hint keeps it recognisable.
    b->setText(QString::fromUtf8(hint).left(1));
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  SpeedButton1 = button("Создать новую библиотеку значков", "document-new", &TFormIconEdit::SpeedButton1Click);
  SpeedButton2 = button("Открыть существующую библиотеку значков", "document-open", &TFormIconEdit::SpeedButton2Click);
  SpeedButton3 = button("Сохранить библиотеку значков", "document-save", &TFormIconEdit::SpeedButton3Click);
  SpeedButton4 = button("Добавить картинку в библиотеку значков", "list-add", &TFormIconEdit::SpeedButton4Click);
  SpeedButton5 = button("Убрать текущую картинку из библиотеки значков", "list-remove", &TFormIconEdit::SpeedButton5Click);

  NameLib = new QLineEdit(this);
  NameLib->setMaxLength(iconlib::kNameLibCapacity);
  // textChanged is also emitted when the program sets the text, which is why NameLibChange and
  // NameIconChange test updating_ before writing to the library.
  connect(NameLib, &QLineEdit::textChanged, this, [this] { NameLibChange(); });

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(Splitter1);
  Splitter2 = new QSplitter(Qt::Vertical, left);
  ListBox = new QListWidget(Splitter2);
  connect(ListBox, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
  preview_widget_ = new TIconPreview(preview_, Splitter2);
  preview_widget_->onPress = [this](int x, int y) { ImageMouseDown(x, y); };
  preview_widget_->onResize = [this] { RisovanCurrentPic(); };
  // The same object under two pointers: the public one is a plain QWidget for users of the form,
  // the private one gives access to the callbacks. ShapeTransparent and swatch_ are paired in the
  // same way.
  Image = preview_widget_;
  NameIcon = new QLineEdit(left);
  // The file holds 30 characters of a name: a longer one would not read back as typed.
  NameIcon->setMaxLength(iconlib::kIconNameCapacity);
  connect(NameIcon, &QLineEdit::textChanged, this, [this] { NameIconChange(); });
  swatch_ = new TIconSwatch(left);
  swatch_->onRelease = [this] { ShapeTransparentMouseUp(); };
  ShapeTransparent = swatch_;
  EnableTransparent = new QCheckBox(QString::fromUtf8("Прозрачность цвета"), left);
  // clicked comes from the user's action and not from setChecked, so GetProperty can fill the box
  // without starting a write.
  connect(EnableTransparent, &QCheckBox::clicked, this, [this] { EnableTransparentMouseUp(); });
  auto* l = new QGridLayout(left);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(Splitter2, 0, 0, 1, 3);
  l->addWidget(new QLabel(QString::fromUtf8("Название значка"), left), 1, 0, 1, 3);
  l->addWidget(NameIcon, 2, 0, 1, 3);
  l->addWidget(ShapeTransparent, 3, 0);
  l->addWidget(EnableTransparent, 3, 1, 1, 2);
  l->setRowStretch(0, 1);

  QelViewIcon = new TQelViewIcon(Splitter1);
  // The grid reads the icons straight from the form's collection and holds no copy. The destructor
  // undoes this link.
  QelViewIcon->SetQelIcon(&qelIcon_);
  QelViewIcon->Options().SetXSizeThumbnail(42);
  QelViewIcon->Options().SetYSizeThumbnail(42);
  QelViewIcon->Options().SetSizeBorder(3);
  QelViewIcon->Options().SetColorSelect(clRed);
  QelViewIcon->Options().SetStyleBrushSelect(TBrushStyle::bsSolid);
  QelViewIcon->Options().SetGrid3DStyle(qelRaised);
  // Called for keyboard and program selection as well as for the mouse: SetNomerSelect ends in
  // this callback unless the number is unchanged. A call to it from this form can therefore run
  // QelViewIconClickThumbnail before it returns.
  QelViewIcon->OnClickThumbnail = [this](QObject*, Integer, Integer, const AnsiString& lib, const AnsiString& pic,
                                         Integer) { QelViewIconClickThumbnail(lib, pic); };
  PopupThumbnail = new QMenu(this);
  connect(PopupThumbnail->addAction(QString::fromUtf8("Добавить значок")), &QAction::triggered, this,
          [this] { N13Click(); });
  PopupThumbnail->addSeparator();
  connect(PopupThumbnail->addAction(QString::fromUtf8("Удалить значок")), &QAction::triggered, this,
          [this] { N12Click(); });
  QelViewIcon->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(QelViewIcon, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupThumbnail->popup(QelViewIcon->mapToGlobal(at)); });
  // Index 1 is the grid: it takes the extra width when the window grows, and the left column keeps
  // its own.
  Splitter1->setStretchFactor(1, 1);
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  const int widths[3] = {200, 350, 100};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(StatusBar);
    panels_[i]->setMinimumWidth(widths[i]);
    StatusBar->addWidget(panels_[i]);
  }

  auto* tools = new QHBoxLayout;
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5})
    tools->addWidget(b);
  tools->addSpacing(12);
  tools->addWidget(new QLabel(QString::fromUtf8("Имя библиотеки"), this));
  tools->addWidget(NameLib, 1);
  auto* top = new QVBoxLayout(this);
  top->setMenuBar(menuBar);
  top->addLayout(tools);
  top->addWidget(Splitter1, 1);
  top->addWidget(StatusBar);
}

// ---- helpers -----------------------------------------------------------------------------------
TColor TFormIconEdit::TransparentColorShown() const { return swatch_->Color(); }

// The form keeps its collection at one library at most, so position 0 is the one being edited.
// Callers have to handle nullptr.
TQelIconList* TFormIconEdit::Library() const { return qelIcon_.LibCount() > 0 ? qelIcon_.Libs(0) : nullptr; }

QString TFormIconEdit::StatusText(int Panel) const
{
  return Panel >= 0 && Panel < 3 ? panels_[Panel]->text() : QString();
}

bool TFormIconEdit::confirm(const char* utf8Question)
{
  return MessageDlg(QString::fromUtf8(utf8Question), TMsgDlgType::mtConfirmation, mbYesNo) == mrYes;
}

// Catches Exception only; anything else passes through. Nothing is rolled back, so a step has to
// do what may fail before it changes the library or the file name.
template <class Step>
void TFormIconEdit::guarded(Step step)
{
  try {
    step();
  } catch (const Exception& e) {
    MessageDlg(QString::fromStdString(e.Message()), TMsgDlgType::mtError, mbOK);
  }
}

void TFormIconEdit::showLibrary()
{
  // SetNameLib also scrolls the grid to the top, counts the icons again and redraws. The name is
  // read back from the grid, which holds it upper-cased, so both look the library up under the
  // same text.
  QelViewIcon->SetNameLib(Library() ? Library()->GetNameLib() : AnsiString());
  curNameLib_ = QelViewIcon->NameLib();
  curNamePic_ = QelViewIcon->NamePic();
  GetProperty();
  SynhroniseThumbnail();
  RisovanCurrentPic();
  Service();
}

// ---- commands ----------------------------------------------------------------------------------
void TFormIconEdit::SpeedButton1Click()
{
  if (!confirm("Вы действительно хотите создать новую коллекцию?"))
    return;
  // Cleared before adding, since Library() looks at position 0 only: a library added behind the
  // old one would not be seen.
  qelIcon_.Clear();
  qelIcon_.AddEmptyLib(kNewLibName);
  // A new library is not the file last opened: the next Save asks where to write it.
  fileName_.clear();
  showLibrary();
}

void TFormIconEdit::SpeedButton2Click()
{
  TOpenDialog dialog;
  dialog.Title = QString::fromUtf8("Загрузка коллекции значков");
  dialog.Filter = QString::fromUtf8("Библиотека значков Korvane|*.Lib");
  dialog.DefaultExt = QStringLiteral("lib");
  dialog.Options = ofHideReadOnly | ofNoChangeDir;
  if (!dialog.Execute())
    return;
  guarded([&] {
    // The file is read into a library of its own first: a file that cannot be read leaves
    // the library being edited as it was.
    TQelIcon read;
    read.AddLibFromFile(dialog.FileName);
    // Reached only when the trial read raised nothing, because an exception leaves the step at
    // once. The file is then read a second time into the form's own collection.
    qelIcon_.Clear();
    qelIcon_.AddLibFromFile(dialog.FileName);
    // Set after both reads, so an error leaves Save pointing at the earlier file.
    fileName_ = dialog.FileName;
    showLibrary();
  });
}

void TFormIconEdit::SpeedButton3Click()
{
  TQelIconList* lib = Library();
  if (!lib)
    return;
  // A library made by the New command, or by adding the first icon, has no file yet and goes
  // through Save as.
  if (fileName_.isEmpty()) {
    N6Click();
    return;
  }
  guarded([&] { lib->Save(fileName_); });
}

void TFormIconEdit::N6Click()
{
  TQelIconList* lib = Library();
  if (!lib)
    return;
  TSaveDialog dialog;
  dialog.Title = QString::fromUtf8("Сохранить коллекцию значков");
  dialog.Filter = QString::fromUtf8("Библиотека значков Korvane|*.lib");
  dialog.DefaultExt = QStringLiteral("lib");
  dialog.Options = ofHideReadOnly | ofNoChangeDir | ofOverwritePrompt;
  if (!dialog.Execute())
    return;
  guarded([&] {
    lib->Save(dialog.FileName);
    // Changed only once the save has succeeded, so a failed Save as does not redirect the next
    // plain Save.
    fileName_ = dialog.FileName;
  });
}

void TFormIconEdit::Button1Click() { accept(); }

void TFormIconEdit::SpeedButton4Click()
{
  TOpenDialog dialog;
  dialog.Filter = QStringLiteral("Bitmap files|*.bmp|PNG files|*.png");
  dialog.Options = ofHideReadOnly | ofNoChangeDir;
  if (!dialog.Execute())
    return;
  guarded([&] {
    // The picture is checked (or converted) before the library is touched.
    TIconRecordMem icon = IconRecordFromPicture(dialog.FileName);
    // An icon can be added with nothing open: a library is created for it, but only after the
    // picture was accepted, so a rejected file does not leave an empty library behind.
    if (!Library()) {
      qelIcon_.AddEmptyLib(kNewLibName);
      QelViewIcon->SetNameLib(Library()->GetNameLib());
    }
    TQelIconList* lib = Library();
    const Integer at = QelViewIcon->NomerSelect();
    // The grid lets an empty cell be selected, so the position can lie past the last icon: with 3
    // icons and cell 5 selected the new one is appended at 3. With cell 1 selected it is inserted
    // at 1 and the later ones move up by one.
    if (at >= lib->Count())
      lib->AddIcon(std::move(icon));
    else
      lib->InsertIcon(std::max(at, 0), std::move(icon));
    QelViewIcon->SetNameLib(lib->GetNameLib());
    // The grid pulls a position past the end back to the last icon: 5 with 4 icons becomes 3, and
    // the clamp below arrives at the same 3. An unchanged number returns without a callback, so
    // the names, list and fields are refreshed by hand here.
    QelViewIcon->SetNomerSelect(at);
    curNameLib_ = QelViewIcon->NameLib();
    curNamePic_ = lib->GetNameIcon(std::clamp(at, 0, lib->Count() - 1));
    QelViewIcon->Risovan();
    RisovanCurrentPic();
    SynhroniseThumbnail();
    GetProperty();
    Service();
  });
}

void TFormIconEdit::SpeedButton5Click()
{
  if (!Library() || !confirm("Вы действительно хотите удалить значок?"))
    return;
  TQelIconList* lib = Library();
  const Integer at = QelViewIcon->NomerSelect();
  // A selected empty cell has no icon to remove.
  if (at < 0 || at >= lib->Count())
    return;
  lib->Delete(at);
  QelViewIcon->SetNameLib(lib->GetNameLib());
  QelViewIcon->SetNomerSelect(std::min(at, lib->Count()));
  // The selected number stays, so the icon after the deleted one moves into it. With 3 icons,
  // deleting position 2 leaves a Count of 2 and nothing at 2: the name becomes empty, and the next
  // icon added is appended.
  curNamePic_ = at < lib->Count() ? lib->GetNameIcon(at) : AnsiString();
  QelViewIcon->Risovan();
  RisovanCurrentPic();
  SynhroniseThumbnail();
  GetProperty();
  Service();
}

// ---- internal operations -----------------------------------------------------------------------
void TFormIconEdit::GetProperty()
{
  // setText emits textChanged. Without the flag the first field set would run SetProperty, which
  // would write the fields still showing the previous icon into the newly selected one.
  updating_ = true;
  TQelIconList* lib = Library();
  NameLib->setText(lib ? AnsiToUnicode(lib->GetNameLib()) : QString());
  const Integer at = QelViewIcon->NomerSelect();
  // The selection can be past the last icon, on an empty cell or in an empty library. The fields
  // are then blanked and the check box disabled, since there is no icon to edit.
  if (lib && at >= 0 && at < lib->Count()) {
    NameIcon->setText(AnsiToUnicode(lib->GetNameIcon(at)));
    swatch_->SetColor(lib->GetTransparentColor(at));
    EnableTransparent->setEnabled(true);
    EnableTransparent->setChecked(lib->GetEnableTransparent(at));
  } else {
    NameIcon->clear();
    swatch_->SetColor(clNone);
    EnableTransparent->setEnabled(false);
    EnableTransparent->setChecked(false);
  }
  updating_ = false;
}

// Writes every field back, whichever one changed, so the controls must already show the selected
// icon. Without a selected icon only the library name is stored.
void TFormIconEdit::SetProperty()
{
  TQelIconList* lib = Library();
  if (!lib)
    return;
  updating_ = true;
  lib->SetNameLib(UnicodeToAnsi(NameLib->text()));
  const Integer at = QelViewIcon->NomerSelect();
  if (at >= 0 && at < lib->Count()) {
    // SetNameIcon gives the entry the name as it stands but cuts the record's copy. Upper-casing
    // and cutting here keeps the two equal, and in the same form that AddIcon produces.
    const AnsiString name = AnsiUpperCase(UnicodeToAnsi(NameIcon->text())).substr(0, iconlib::kIconNameCapacity);
    lib->SetNameIcon(at, name);
    lib->SetTransparentColor(at, swatch_->Color());
    lib->SetEnableTransparent(at, EnableTransparent->isChecked());
    // The preview and the status bar find the icon by name, so the current name has to follow the
    // rename.
    curNamePic_ = name;
  }
  curNameLib_ = AnsiUpperCase(lib->GetNameLib());
  // The grid finds its library by name too and would lose it after a rename. It is told only after
  // the library has taken the new name, because SetNameLib looks it up at once.
  QelViewIcon->SetNameLib(lib->GetNameLib());
  QelViewIcon->SetNomerSelect(at);
  updating_ = false;
}

void TFormIconEdit::RisovanCurrentPic()
{
  // A splitter can shrink the preview to nothing; the bitmap keeps at least one pixel each way.
  const Integer w = std::max(Image->width(), 1);
  const Integer h = std::max(Image->height(), 1);
  preview_.SetSize(w, h);
  TCanvas& canvas = preview_.Canvas();
  canvas.Brush.SetColor(clBtnFace);
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  canvas.FillRect(TRect{0, 0, w, h});
  // Drawn straight away, because a library decodes into one shared bitmap that its next GetBitmap
  // overwrites. When no icon is found the plain background stays.
  if (const TBitmap* icon = qelIcon_.GetBitmap(curNameLib_, curNamePic_))
    canvas.StretchDraw(GetRectPicture(TRect{0, 0, w, h}, icon), *icon);
  Image->update();
}

void TFormIconEdit::Service()
{
  // nullptr when nothing is selected or the name is not found; the size is then shown as 0 x 0.
  const TBitmap* icon = qelIcon_.GetBitmap(curNameLib_, curNamePic_);
  const QString lib = AnsiToUnicode(curNameLib_);
  panels_[0]->setText(QString::fromUtf8("Имя коллекции: %1").arg(lib));
  panels_[1]->setText(QString::fromUtf8("Имя рисунка: %1 Размеры: %2 x %3")
                          .arg(AnsiToUnicode(curNamePic_))
                          .arg(icon ? icon->Width() : 0)
                          .arg(icon ? icon->Height() : 0));
  panels_[2]->setText(QString::fromUtf8("Всего значков: %1").arg(qelIcon_.GetLibCount(curNameLib_)));
  setWindowTitle(QString::fromUtf8("Редактор коллекций значков [") + lib + QStringLiteral("]"));
}

void TFormIconEdit::SynhroniseThumbnail()
{
  TQelIconList* lib = Library();
  if (!lib)
    return;
  // Only itemClicked is connected, so refilling the list and moving its row from here does not run
  // ListBoxClick and send the selection back to the grid.
  ListBox->clear();
  for (Integer i = 0; i < lib->Count(); ++i)
    ListBox->addItem(AnsiToUnicode(lib->GetNameIcon(i)));
  // A selected cell past the last icon has no row, and -1 leaves the list without a current one.
  ListBox->setCurrentRow(QelViewIcon->NomerSelect() < lib->Count() ? QelViewIcon->NomerSelect() : -1);
}

void TFormIconEdit::SynhroniseListBox()
{
  // The other direction, from list to grid. If the number changes, the grid's callback refills the
  // list and puts its row back on the same position, so the row read below still holds. If it does
  // not change there is no callback, and the names are set below.
  QelViewIcon->SetNomerSelect(ListBox->currentRow());
  if (TQelIconList* lib = Library(); lib && ListBox->currentRow() >= 0 && ListBox->currentRow() < lib->Count()) {
    curNameLib_ = QelViewIcon->NameLib();
    curNamePic_ = lib->GetNameIcon(ListBox->currentRow());
  }
  RisovanCurrentPic();
}

// ---- handlers ----------------------------------------------------------------------------------
void TFormIconEdit::QelViewIconClickThumbnail(const AnsiString& NameLib_, const AnsiString& PicName)
{
  curNameLib_ = NameLib_;
  curNamePic_ = PicName;
  RisovanCurrentPic();
  SynhroniseThumbnail();
  GetProperty();
  Service();
}

void TFormIconEdit::ListBoxClick()
{
  SynhroniseListBox();
  GetProperty();
  Service();
}

void TFormIconEdit::NameLibChange()
{
  // Skips changes made by GetProperty, and text typed while there is no library to hold it.
  if (updating_ || !Library())
    return;
  SetProperty();
  Service();
}

void TFormIconEdit::NameIconChange()
{
  if (updating_ || !Library())
    return;
  // Runs on each change of the text, so the library also holds the name while it is half typed.
  SetProperty();
}

void TFormIconEdit::EnableTransparentMouseUp()
{
  if (updating_ || !Library())
    return;
  SetProperty();
  RisovanCurrentPic();
}

// A release on the swatch does not choose a colour: it writes the values shown and redraws the
// preview, just as the check box does.
void TFormIconEdit::ShapeTransparentMouseUp() { EnableTransparentMouseUp(); }

void TFormIconEdit::ImageMouseDown(Integer X, Integer Y)
{
  if (preview_.Empty() || X < 0 || Y < 0 || X >= preview_.Width() || Y >= preview_.Height())
    return;
  // The swatch has to be set before SetProperty, which takes the colour from it. The pixel comes
  // from the preview as drawn, scaled to the widget.
  swatch_->SetColor(preview_.Canvas().Pixels(X, Y));
  SetProperty();
  QelViewIcon->Risovan();
  RisovanCurrentPic();
}

void TFormIconEdit::Splitter1Moved() { RisovanCurrentPic(); }

}  // namespace korvane
