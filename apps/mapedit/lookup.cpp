// MainWindow's lookup: the note tooltip, the identify panel for the object under a click, and
// the address search in the toolbar (street with completion from the street directory,
// house, exact or nearest street name) that brings the found building into view.
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFormLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStringListModel>
#include <QToolBar>
#include <QToolTip>
#include <QPainter>
#include <QPolygon>

#include <utility>

#include <algorithm>

#include "control/korvane.h"
#include "mainwindow.h"
#include "model/categories.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/stringlist.h"
#include "scalebar.h"

namespace korvane {
namespace {

// Finds objects on the map and tells the user about them. setupLookup builds the panel, the search
// fields and the mark, and has to run before the other methods use them. Pointer positions are
// turned into map coordinates and handed to the map's own search, and results travel on as indexes
// into its object list, with -1 for nothing found. An address goes through findAddress to
// showFound, which moves the view and frames the object, and then to identify, which fills the
// panel.
QString ui(const char* text) { return QCoreApplication::translate("mapedit", text); }

//! The identify panel's rows: object name of the value label, caption.
struct IdentifyRow {
  // Serves as the label's object name when the row is built and as the key by which identify finds
  // it again.
  const char* name;
  const char* caption;
};
// The captions are only marked for translation here. ui() looks them up when the panel is built,
// as a constant table cannot call the translators.
constexpr IdentifyRow kIdentifyRows[] = {
    {"identifyKind", QT_TRANSLATE_NOOP("mapedit", "Вид:")},
    {"identifyCode", QT_TRANSLATE_NOOP("mapedit", "Код:")},
    {"identifyCategory", QT_TRANSLATE_NOOP("mapedit", "Категория:")},
    {"identifyPlane", QT_TRANSLATE_NOOP("mapedit", "Плоскость:")},
    {"identifyAddress", QT_TRANSLATE_NOOP("mapedit", "Адрес:")},
    {"identifyText", QT_TRANSLATE_NOOP("mapedit", "Надпись:")},
};

// The tag is the index, so the names must stay in the order of the tag values: 0 is the polygon, 8
// the group. A tag past the table, such as 9, is shown as a number.
QString kindName(Byte tag)
{
  static const char* const names[] = {
      QT_TRANSLATE_NOOP("mapedit", "многоугольник"), QT_TRANSLATE_NOOP("mapedit", "линия"),
      QT_TRANSLATE_NOOP("mapedit", "точки"),         QT_TRANSLATE_NOOP("mapedit", "надпись"),
      QT_TRANSLATE_NOOP("mapedit", "растр"),         QT_TRANSLATE_NOOP("mapedit", "кривая"),
      QT_TRANSLATE_NOOP("mapedit", "эллипс"),        QT_TRANSLATE_NOOP("mapedit", "заметка"),
      QT_TRANSLATE_NOOP("mapedit", "группа"),
  };
  return tag < std::size(names) ? ui(names[tag]) : ui("вид %1").arg(tag);
}

// A code missing from kCategories is shown as the bare number, so the row still says something.
QString categoryName(Integer typ)
{
  for (const CategoryEntry& c : kCategories)
    if (c.code == typ)
      return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.name.data(), qsizetype(c.name.size()))).arg(typ);
  return QString::number(typ);
}

}  // namespace

FoundMark::FoundMark(QWidget* map) : QWidget(map)
{
  // Mouse events pass through to the map, which stays usable beneath the mark.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("foundMark"));
  // Fires once per start and hides the mark after six seconds.
  timer_.setSingleShot(true);
  timer_.setInterval(6000);
  connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  hide();
}

void FoundMark::frame(const QRect& box)
{
  // Adds 8 pixels on each side, so a box of 20 x 10 gets a mark of 36 x 26 and the line runs clear
  // of the object.
  setGeometry(box.adjusted(-8, -8, 8, 8));
  show();
  raise();
  // Starting a running timer begins the interval anew, so a second find gets its full six seconds.
  timer_.start();
}

void FoundMark::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half of the 3-pixel line falls outside the path. The inset of 2 below leaves room for those
  // 1.5 pixels, which the widget's edge would otherwise cut off.
  p.setPen(QPen(QColor(220, 40, 40), 3));
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
}

void MainWindow::setupLookup()
{
  // The identify panel: one row per field, under the overview.
  identifyDock_ = new QDockWidget(ui("Объект"), this);
  identifyDock_->setObjectName(QStringLiteral("identifyDock"));
  auto* panel = new QWidget(identifyDock_);
  auto* form = new QFormLayout(panel);
  for (const IdentifyRow& row : kIdentifyRows) {
    auto* value = new QLabel(panel);
    value->setObjectName(QString::fromLatin1(row.name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    form->addRow(ui(row.caption), value);
  }
  identifyDock_->setWidget(panel);
  addDockWidget(Qt::RightDockWidgetArea, identifyDock_);
  QAction* toggle = identifyDock_->toggleViewAction();
  // Qt gives this action the dock's title, so its own text is set after the title. A later change
  // of title would overwrite it.
  toggle->setText(ui("Сведения об объекте"));
  toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  for (QMenu* menu : menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
    if (menu->objectName() == QLatin1String("viewMenu"))
      menu->addAction(toggle);

  // The address search.
  QToolBar* search = addToolBar(ui("Поиск по адресу"));
  search->setObjectName(QStringLiteral("addressBar"));
  search->setMovable(false);
  streetEdit_ = new QLineEdit(search);
  streetEdit_->setObjectName(QStringLiteral("streetEdit"));
  streetEdit_->setPlaceholderText(ui("Улица"));
  streetEdit_->setClearButtonEnabled(true);
  streetEdit_->setMinimumWidth(220);
  streetEdit_->setMaximumWidth(320);
  // The model starts empty and is filled by refreshStreets, which casts it back to
  // QStringListModel; another model type here would break that cast.
  streetCompleter_ = new QCompleter(new QStringListModel(this), this);
  streetCompleter_->setCaseSensitivity(Qt::CaseInsensitive);
  // Matches the typed letters anywhere in the name, so a street is also found by its second word.
  streetCompleter_->setFilterMode(Qt::MatchContains);
  streetCompleter_->setMaxVisibleItems(12);
  streetEdit_->setCompleter(streetCompleter_);
  houseEdit_ = new QLineEdit(search);
  houseEdit_->setObjectName(QStringLiteral("houseEdit"));
  houseEdit_->setPlaceholderText(ui("Дом"));
  houseEdit_->setMaximumWidth(70);
  nearestAction_ = new QAction(ui("Похожая улица"), this);
  nearestAction_->setCheckable(true);
  nearestAction_->setStatusTip(ui("Искать и на улице с ближайшим названием, когда точного нет"));
  auto* find = new QAction(QIcon::fromTheme(QStringLiteral("edit-find")), ui("Найти"), this);
  find->setStatusTip(ui("Найти здание по адресу"));
  auto* focus = new QAction(ui("Поиск по адресу"), this);
  focus->setShortcut(QKeySequence::Find);
  connect(focus, &QAction::triggered, this, [this] {
    streetEdit_->setFocus();
    streetEdit_->selectAll();
  });
  // The action sits in no menu or toolbar. Adding it to the window is what makes its shortcut
  // work.
  addAction(focus);
  search->addWidget(new QLabel(ui(" Адрес: "), search));
  search->addWidget(streetEdit_);
  search->addWidget(houseEdit_);
  search->addAction(find);
  search->addAction(nearestAction_);
  // Shared by the Find action and Enter in the house field. Enter in the street field only moves
  // on to the house.
  const auto run = [this] { (void)findAddress(streetEdit_->text(), houseEdit_->text(), nearestAction_->isChecked()); };
  connect(find, &QAction::triggered, this, run);
  connect(houseEdit_, &QLineEdit::returnPressed, this, run);
  connect(streetEdit_, &QLineEdit::returnPressed, this, [this] { houseEdit_->setFocus(); });

  // A find shows the building with its surroundings rather than the control's close-up.
  map_->SetScaleFind(400);
  foundMark_ = new FoundMark(map_);

  // Tooltips of notes: the map's tooltip events come here.
  map_->installEventFilter(this);
  // Puts the panel into its empty state with the hint to click an object.
  identify(-1);
}

// Does nothing while there is no completer. The list is a copy, so it has to be refreshed whenever
// the map's street directory changes.
void MainWindow::refreshStreets()
{
  if (streetCompleter_ == nullptr)
    return;
  TStringList list;
  map_->GetStreetList(list);
  QStringList names;
  names.reserve(list.Count());
  for (Integer i = 0; i < list.Count(); ++i)
    names << AnsiToUnicode(list[i]);
  names.sort(Qt::CaseInsensitive);
  static_cast<QStringListModel*>(streetCompleter_->model())->setStringList(names);
}

int MainWindow::objectAt(int x, int y)
{
  // TransKoordToMap converts its arguments in place, hence the local copies.
  Single mx = Single(x), my = Single(y);
  map_->TransKoordToMap(mx, my);
  if (!map_->FindObject(mx, my) || map_->Found().empty())
    return -1;
  return map_->Found().back();  // the top-most
}

QString MainWindow::noteTextAt(int x, int y)
{
  Single mx = Single(x), my = Single(y);
  map_->TransKoordToMap(mx, my);
  if (!map_->FindObject(mx, my))
    return {};
  const std::vector<Integer>& found = map_->Found();
  // Goes from the top-most object down and takes the first note, so a note covered by another kind
  // of object still shows its text.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    if (*it < 0 || *it >= map_->Objects().Count())
      continue;
    const TQELMapObjectMem obj = map_->Objects().Get(*it);
    if (obj.Tag == okZametka) {
      TQELMapZametka note;
      DetailGetZametka(obj, note);
      return AnsiToUnicode(note.Text);
    }
  }
  return {};
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
  if (watched == map_ && e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    // The event counts from the widget's outer corner, the lookup from inside the border. With a
    // border of 2, (50, 30) becomes (48, 28).
    const QPoint at = help->pos() - QPoint(map_->BorderWidth(), map_->BorderWidth());
    const QString text = noteTextAt(at.x(), at.y());
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, map_);
    // The event counts as handled whether or not there was a note, so the map does not process it
    // as well.
    return true;
  }
  return QMainWindow::eventFilter(watched, e);
}

// Fills every row on each call, so nothing of the previous object remains. An index outside the
// list, -1 included, clears the rows and shows the hint.
void MainWindow::identify(int index)
{
  QWidget* panel = identifyDock_->widget();
  // A name without a matching label is silently skipped.
  const auto set = [panel](const char* name, const QString& text) {
    if (auto* label = panel->findChild<QLabel*>(QString::fromLatin1(name)))
      label->setText(text);
  };
  if (index < 0 || index >= map_->Objects().Count()) {
    for (const IdentifyRow& row : kIdentifyRows)
      set(row.name, QString());
    set("identifyKind", ui("щёлкните по объекту"));
    return;
  }
  const TQELMapObjectMem obj = map_->Objects().Get(index);
  set("identifyKind", kindName(obj.Tag));
  set("identifyCode", QString::number(obj.Kode));
  set("identifyCategory", categoryName(obj.Typ));
  set("identifyPlane", QString::number(obj.Ploskost));
  // Stays empty unless the object is flagged as having an address and the data is there. A second
  // street number of 0 or more adds another address after a semicolon, as in "A, 5; B, 12"; a
  // negative one means there is none.
  QString address;
  if (obj.Adres && obj.AdresData) {
    const auto one = [this](SmallInt street, const AnsiString& house) {
      const QString name = AnsiToUnicode(map_->GetStreetName(street)).trimmed();
      return QStringLiteral("%1, %2").arg(name, AnsiToUnicode(house).trimmed());
    };
    address = one(obj.AdresData->Ulica, obj.AdresData->Dom);
    if (obj.AdresData->Ulica1 >= 0)
      address += QStringLiteral("; ") + one(obj.AdresData->Ulica1, obj.AdresData->Dom1);
  }
  set("identifyAddress", address);
  // Only labels and notes carry text; for other kinds the row is emptied.
  QString text;
  if (obj.Tag == okText) {
    TQELMapText label;
    DetailGetText(obj, label);
    text = AnsiToUnicode(label.Text);
  } else if (obj.Tag == okZametka) {
    TQELMapZametka note;
    DetailGetZametka(obj, note);
    text = AnsiToUnicode(note.Text);
  }
  set("identifyText", text);
}

// Returns the object's index or -1. The exact search goes first, and the nearest street name is
// tried only when it fails and the caller allows it. On failure the view and the panel stay as
// they were.
int MainWindow::findAddress(const QString& street, const QString& house, bool nearest)
{
  const AnsiString s = UnicodeToAnsi(street.trimmed());
  const AnsiString h = UnicodeToAnsi(house.trimmed());
  int index = map_->FindObjectAdres(-1, s, h);
  if (index < 0 && nearest)
    index = map_->FindObjectAdresNearest(-1, s, h);
  if (index < 0) {
    statusBar()->showMessage(ui("Адрес «%1, %2» не найден").arg(street.trimmed(), house.trimmed()), 10000);
    return -1;
  }
  showFound(index);
  identify(index);
  const TQELMapObjectMem obj = map_->Objects().Get(index);
  // The message gives the address stored with the object, because a nearest search may have ended
  // on another street than the one typed. The typed house is used only when the object has no
  // address data.
  QString found = house.trimmed();
  if (obj.Adres && obj.AdresData)
    found = AnsiToUnicode(map_->GetStreetName(obj.AdresData->Ulica)).trimmed() + QStringLiteral(", ") +
            AnsiToUnicode(obj.AdresData->Dom).trimmed();
  statusBar()->showMessage(ui("Найдено: %1").arg(found), 10000);
  return index;
}

// The index must be valid, since it is not checked here; findAddress rules out negative ones
// first.
void MainWindow::showFound(int index)
{
  // Centred at the scale of finds, or closer when the view already is. Once the map can
  // blink an object (BlinkObject) and bring it into view (ViewObject), this is where they go.
  const TQELMapObjectMem obj = map_->Objects().Get(index);
  // The centre is the mean of the four corners, which also holds for a turned box: x values 0, 10,
  // 10 and 0 give 5.
  const double cx = (double(obj.X) + obj.X1 + obj.X2 + obj.X3) / 4;
  const double cy = (double(obj.Y) + obj.Y1 + obj.Y2 + obj.Y3) / 4;
  // With the find scale of 400, a view at 250 goes to 400 and one at 900 stays there.
  map_->ViewXY(Single(cx), Single(cy), std::max(map_->Scale(), map_->ScaleFind()));
  viewChanged();
  // The box on the screen, framed until the view changes or a few seconds pass.
  QPolygon box;
  // The corners are converted only after ViewXY, because their screen positions depend on the new
  // view. All four are needed, as a turned object's extremes can lie at any of them.
  for (const auto& [x, y] : {std::pair{obj.X, obj.Y}, {obj.X1, obj.Y1}, {obj.X2, obj.Y2}, {obj.X3, obj.Y3}}) {
    Single sx = x, sy = y;
    map_->TransKoordToMapObjectToEkran(sx, sy);
    box << QPoint(int(sx), int(sy));
  }
  foundMark_->frame(box.boundingRect());
}

}  // namespace korvane
