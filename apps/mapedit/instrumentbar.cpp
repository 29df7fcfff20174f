// InstrumentBar: the tools menu and toolbar, snapping, Save / Save as and the question on
// closing with unsaved changes.
#include "instrumentbar.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStatusBar>
#include <QToolBar>

#include <array>
#include <cmath>
#include <exception>

#include "control/korvane.h"
#include "platform/dialogs.h"

namespace korvane {
namespace {

// Puts drawing tools, snapping and saving around one map window and guards it against losing
// edits. A single InstrumentBar object, owned by the window, builds the actions, chains itself
// into the map's callbacks and filters the window's events. Actions send the chosen instrument to
// the map, and the map's change callback checks the matching action in return. Stored objects and
// undo steps set the modified flag, a load or a successful write clears it, and the close event
// reads it. The accessors at the end find the bar again by its object name, so the window needs no
// pointer to it.
constexpr int kSnapAction = 16;
// The numbers 16 to 18 continue the instrument ordinals 0 to 15, so one array can hold every
// action. 17 and 18 have no drawing of their own; their actions use theme icons.
constexpr int kSaveAction = 17;
constexpr int kSaveAsAction = 18;

// One button of the toolbar. Both strings are UTF-8 and go through fromUtf8 before they reach Qt.
struct InstrumentEntry {
  TInstrument instrument;
  const char* caption;
  const char* tip;
};

// The toolbar's order: picking and navigation first, then the drawing tools, then feedback.
constexpr std::array<InstrumentEntry, kInstrumentCount> kEntries{{
    {iPick, "Выбор", "Выбрать объект, перемещать его, его вершины, размер и поворот"},
    {iDragMap, "Перемещение карты", "Перетащить карту мышью"},
    {iLinza, "Лупа", "Щелчок увеличивает, правая кнопка уменьшает, рамка показывает область"},
    {iPolygon, "Многоугольник", "Щелчками ставить вершины, правая кнопка завершает"},
    {iLine, "Линия", "Щелчками ставить вершины, правая кнопка завершает"},
    {iRectangle, "Прямоугольник", "Два щелчка: противоположные углы"},
    {iEllipse, "Эллипс", "Два щелчка: углы описанного прямоугольника"},
    {iBezier, "Кривая Безье", "Щелчками ставить узлы, правая кнопка завершает"},
    {iText, "Текст", "Щелчок: новая надпись или правка надписи под указателем"},
    {iZametka, "Заметка", "Щелчок: новая заметка или правка заметки под указателем"},
    {iPixel, "Точки", "Точечные объекты создаёт программа"},
    {iBitmap, "Рисунок", "Растровые объекты создаёт программа"},
    {iMeasure, "Измерение", "Щелчками ставить точки ломаной, правая кнопка очищает"},
    {iRegion, "Область", "Щелчками обвести область, правая кнопка очищает"},
    {iRegionRect, "Прямоугольная область", "Протянуть рамку области"},
    {iNone, "Без инструмента", "Мышь не меняет карту"},
}};

// ---- icons ----------------------------------------------------------------------------------

const QColor kInk(0x2b, 0x2b, 0x2b);
const QColor kAccent(0x1e, 0x6f, 0xd9);
const QColor kFill(0xcf, 0xe3, 0xff);

// A vertex handle, 3.5 wide and centred on the point. The painter's state is saved and restored so
// that the caller's pen and brush survive, which matters inside loops and before further strokes.
void dot(QPainter& p, QPointF at)
{
  p.save();
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(at.x() - 1.75, at.y() - 1.75, 3.5, 3.5));
  p.restore();
}

//! Draws icon Which on a 24 x 24 square.
void drawIcon(QPainter& p, int which)
{
  // Each case starts from the ink pen and no brush and changes only what it needs. Nothing is
  // reset afterwards, as every icon gets a painter of its own.
  p.setRenderHint(QPainter::Antialiasing);
  const QPen ink(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QPen accent(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  QPen dashed(kAccent, 1.5, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
  // Dash lengths count in pen widths: at 1.5 wide, 2.5 and 2 give dashes of 3.75 and gaps of 3
  // units.
  dashed.setDashPattern({2.5, 2});
  p.setPen(ink);
  p.setBrush(Qt::NoBrush);
  switch (which) {
    case iNone:
      p.drawEllipse(QRectF(5, 5, 14, 14));
      // The stroke ends 4.5 off the centre both ways, about 6.4 out, so it stays within the ring's
      // radius of 7.
      p.drawLine(QPointF(7.5, 16.5), QPointF(16.5, 7.5));
      break;
    case iMeasure: {
      p.save();
      // The ruler is drawn level around the origin, then turned as a whole. The shift to the
      // centre has to come before the rotation, or it would swing around the corner of the icon.
      p.translate(12, 12);
      p.rotate(-35);
      p.setBrush(QColor(0xff, 0xe0, 0x8a));
      p.drawRect(QRectF(-10, -3.5, 20, 7));
      // Five ticks at x = -7, -3.5, 0, 3.5 and 7. Even ones run from -3.5 to 0.5 and are long, odd
      // ones stop at -1 and are short.
      for (int k = 0; k <= 4; ++k)
        p.drawLine(QPointF(-7 + 3.5 * k, -3.5), QPointF(-7 + 3.5 * k, k % 2 == 0 ? 0.5 : -1));
      p.restore();
      break;
    }
    case iPick: {
      QPainterPath arrow;
      arrow.moveTo(6, 3);
      arrow.lineTo(6, 19);
      arrow.lineTo(10, 15);
      arrow.lineTo(13, 21);
      arrow.lineTo(15.5, 20);
      arrow.lineTo(12.5, 14);
      arrow.lineTo(18, 14);
      arrow.closeSubpath();
      p.setBrush(Qt::white);
      p.drawPath(arrow);
      break;
    }
    case iPolygon: {
      const QPointF v[] = {{12, 3.5}, {20.5, 9.5}, {17, 20}, {7, 20}, {3.5, 9.5}};
      p.setPen(accent);
      p.setBrush(kFill);
      p.drawPolygon(v, 5);
      // Handles come after the shape so that they lie on top of its outline.
      for (QPointF x : v)
        dot(p, x);
      break;
    }
    case iRectangle:
      p.setPen(accent);
      p.setBrush(kFill);
      p.drawRect(QRectF(4, 6, 16, 12));
      dot(p, {4, 6});
      dot(p, {20, 18});
      break;
    case iLine: {
      const QPointF v[] = {{3.5, 18}, {9, 7}, {15, 16}, {20.5, 5}};
      p.setPen(accent);
      p.drawPolyline(v, 4);
      for (QPointF x : v)
        dot(p, x);
      break;
    }
    case iPixel:
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      for (QPointF x : {QPointF(6, 7), QPointF(16, 5), QPointF(11, 12), QPointF(18, 16), QPointF(7, 18)})
        p.drawEllipse(x, 2, 2);
      break;
    case iBezier: {
      QPainterPath curve;
      curve.moveTo(3.5, 19);
      curve.cubicTo(6, 3, 18, 21, 20.5, 5);
      // The dotted lines join each end to its control point, the same (6, 3) and (18, 21) given to
      // cubicTo. They go first so that the curve covers them where they cross.
      p.setPen(QPen(kInk, 1, Qt::DotLine));
      p.drawLine(QPointF(3.5, 19), QPointF(6, 3));
      p.drawLine(QPointF(20.5, 5), QPointF(18, 21));
      p.setPen(accent);
      p.drawPath(curve);
      dot(p, {3.5, 19});
      dot(p, {20.5, 5});
      break;
    }
    case iEllipse:
      p.setPen(accent);
      p.setBrush(kFill);
      p.drawEllipse(QRectF(3.5, 6, 17, 12));
      break;
    case iText: {
      QFont f(QStringLiteral("Liberation Serif"));
      // A pixel size ties the letter to the 24-unit square; a point size would vary with the
      // screen's resolution.
      f.setPixelSize(19);
      f.setBold(true);
      p.setFont(f);
      p.setPen(kInk);
      p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
      p.setPen(accent);
      p.drawLine(QPointF(5, 21.5), QPointF(19, 21.5));
      break;
    }
    case iBitmap: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 5, 17, 14));
      QPainterPath hills;
      hills.moveTo(4.5, 18);
      hills.lineTo(10, 11);
      hills.lineTo(13.5, 15);
      hills.lineTo(16, 12.5);
      hills.lineTo(19.5, 18);
      hills.closeSubpath();
      // The hills have no outline, so the pen is dropped after the frame was drawn with it.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0x4c, 0xa8, 0x5a));
      p.drawPath(hills);
      p.setBrush(QColor(0xf0, 0xb4, 0x20));
      p.drawEllipse(QPointF(15.5, 8.5), 1.8, 1.8);
      break;
    }
    case iZametka: {
      QPainterPath note;
      note.moveTo(4.5, 3.5);
      note.lineTo(19.5, 3.5);
      note.lineTo(19.5, 15);
      note.lineTo(14, 20.5);
      note.lineTo(4.5, 20.5);
      note.closeSubpath();
      p.setBrush(QColor(0xff, 0xe8, 0x7a));
      p.drawPath(note);
      // These two lines form the folded corner. They meet at (14, 15) and end where the page's
      // outline is cut off, at (14, 20.5) and (19.5, 15).
      p.drawLine(QPointF(14, 20.5), QPointF(14, 15));
      p.drawLine(QPointF(14, 15), QPointF(19.5, 15));
      p.setPen(QPen(kInk, 1));
      p.drawLine(QPointF(7.5, 8), QPointF(16.5, 8));
      p.drawLine(QPointF(7.5, 11.5), QPointF(14, 11.5));
      break;
    }
    case iLinza:
      p.setBrush(kFill);
      p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
      p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
      // The rim crosses the diagonal near 14.6 (10 + 6.5 × 0.707), so a handle starting at 15
      // touches the lens without running into it.
      p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
      break;
    case iRegion: {
      const QPointF v[] = {{4, 6}, {13, 3.5}, {20.5, 10}, {16, 20.5}, {6, 17}};
      p.setPen(dashed);
      // Alpha 40 of 255 is a tint of about 16 percent, which tells an area selection from the
      // solid fill of the drawn shapes.
      p.setBrush(QColor(0x1e, 0x6f, 0xd9, 40));
      p.drawPolygon(v, 5);
      break;
    }
    case iRegionRect:
      p.setPen(dashed);
      p.setBrush(QColor(0x1e, 0x6f, 0xd9, 40));
      p.drawRect(QRectF(3.5, 5.5, 17, 13));
      break;
    case iDragMap: {
      p.setPen(accent);
      // The shafts stop at 3.5 and 20.5, short of the arrow tips at 2 and 22, so the points stay
      // sharp.
      p.drawLine(QPointF(12, 3.5), QPointF(12, 20.5));
      p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
      p.setBrush(kAccent);
      p.setPen(Qt::NoPen);
      const QPointF heads[4][3] = {{{12, 2}, {9, 6}, {15, 6}},
                                   {{12, 22}, {9, 18}, {15, 18}},
                                   {{2, 12}, {6, 9}, {6, 15}},
                                   {{22, 12}, {18, 9}, {18, 15}}};
      for (const auto& h : heads)
        p.drawPolygon(h, 3);
      break;
    }
    case kSnapAction: {
      p.setPen(QPen(kInk, 1.2));
      p.drawLine(QPointF(3, 20), QPointF(12, 12));
      p.drawLine(QPointF(12, 12), QPointF(21, 16));
      p.setPen(QPen(QColor(0xd0, 0x20, 0xc0), 1.6));
      p.drawRect(QRectF(8, 8, 8, 8));
      p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(12, 2.5), QPointF(12, 6));
      p.drawLine(QPointF(18, 12), QPointF(21.5, 12));
      break;
    }
    // Any other number draws nothing, and InstrumentIcon then returns a transparent icon.
    default: break;
  }
}

// ---- the bar --------------------------------------------------------------------------------

//! The first line that is not blank reads "[HEADER+]": the text format.
bool holdsTextMap(const QString& path)
{
  // Decides by content, not by name. A file that cannot be opened counts as not text, so save()
  // would write it in binary form.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  // Only the first 64 KiB are looked at, so a large binary map is not read whole. Trimming also
  // removes the '\r' of Windows line ends, and a file with nothing but blank lines in that part
  // answers false.
  for (const QByteArray& line : f.read(64 * 1024).split('\n')) {
    const QByteArray t = line.trimmed();
    if (!t.isEmpty())
      return t == "[HEADER+]";
  }
  return false;
}

// Only the last extension counts, in any letter case: "town.TXT" is text, "town.txt.map" is not.
bool isTextName(const QString& path) { return QFileInfo(path).suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0; }

// The window is the parent and so deletes the bar. The class has no Q_OBJECT macro; its
// connections use lambdas, and barOf recognises it by object name and dynamic_cast.
class InstrumentBar final : public QObject {
 public:
  InstrumentBar(QMainWindow& window, TKorvane& map, std::function<QString()> currentPath)
      : QObject(&window), window_(window), map_(map), currentPath_(std::move(currentPath))
  {
    // barOf searches for exactly this name, so the two must change together.
    setObjectName(QStringLiteral("instrumentBar"));
    buildTools();
    buildFileActions();
    trackChanges();
    // Lets eventFilter see the window's close event before the window itself does.
    window_.installEventFilter(this);
  }

  // Indexed by instrument ordinal, then by the three constants at the top: 16 + 3 = 19 slots. A
  // slot no action was made for stays null, and readers check for that.
  std::array<QAction*, 19> actions{};
  bool modified = false;

  // Both save paths and the test accessor end here. savedPath_ and modified change only after the
  // write returned without an exception, so a failed save leaves the map marked as changed and
  // closing will ask again.
  bool saveTo(const QString& path, bool text)
  {
    try {
      if (text) {
        map_.ExportToText(path, TKorvane::TTextForm::Portable);
      } else {
        // The binary form is written to the map's own file name, so the name has to be set before
        // Save. The text export takes the path directly.
        map_.SetFileName(path);
        map_.Save();
      }
    } catch (const std::exception& e) {
      (void)MessageDlg(QStringLiteral("Не удалось записать карту %1:\n%2")
                           .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                       TMsgDlgType::mtError, mbOK);
      return false;
    }
    savedPath_ = path;
    modified = false;
    window_.statusBar()->showMessage(QStringLiteral("Карта записана: %1").arg(QDir::toNativeSeparators(path)), 5000);
    return true;
  }

  bool save()
  {
    // After a Save as, savedPath_ wins over the window's path. Loading clears it, and from then on
    // currentPath_ answers again.
    const QString path = savedPath_.isEmpty() ? currentPath_() : savedPath_;
    if (path.isEmpty())
      return saveAs();
    // An existing file keeps the form it was read in; a new one takes its extension's.
    return saveTo(path, QFileInfo::exists(path) ? holdsTextMap(path) : isTextName(path));
  }

  // Returns false when the dialog is cancelled or the write fails. confirmClose depends on that to
  // keep the window open.
  bool saveAs()
  {
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Сохранить карту как");
    dialog.Filter = QStringLiteral("Карта (*.map)|*.map|Текстовый формат (*.txt)|*.txt|Все файлы|*");
    const QString current = savedPath_.isEmpty() ? currentPath_() : savedPath_;
    dialog.InitialDir = current.isEmpty() ? QString() : QFileInfo(current).path();
    if (!dialog.Execute())
      return false;
    QString path = dialog.FileName;
    // An extension is added only when the name has none. "town" becomes "town.txt" under the
    // second filter and "town.map" under the others, while "town.v2" is kept and written in binary
    // form. This must precede isTextName, which picks the format from the finished name.
    if (QFileInfo(path).suffix().isEmpty())
      path += dialog.FilterIndex == 2 ? QStringLiteral(".txt") : QStringLiteral(".map");
    return saveTo(path, isTextName(path));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // The question is asked last, only for a changed map. Returning true stops the event before
    // the window handles it, and ignore() tells Qt that the close was refused.
    if (watched == &window_ && event->type() == QEvent::Close && modified && !confirmClose()) {
      event->ignore();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  //! Yes saves (closing only when it was written), No discards, Cancel stays.
  bool confirmClose()
  {
    switch (MessageDlg(QStringLiteral("Карта изменена. Сохранить изменения?"), TMsgDlgType::mtConfirmation,
                       mbYesNoCancel)) {
      // When the write fails or the user backs out of Save as, this is false and the window stays.
      case mrYes: return save();
      case mrNo: return true;
      default: return false;
    }
  }

  // Must run while the menu captions are still the Russian source texts, because the Edit menu is
  // found by its caption. After TranslateWidgets has given it an English one, the search would
  // find nothing.
  void buildTools()
  {
    QMenu* menu = new QMenu(QStringLiteral("&Инструменты"), &window_);
    QToolBar* bar = new QToolBar(QStringLiteral("Инструменты"), &window_);
    bar->setObjectName(QStringLiteral("instrumentToolBar"));
    bar->setIconSize(QSize(24, 24));
    bar->setMovable(false);
    window_.addToolBar(Qt::LeftToolBarArea, bar);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const InstrumentEntry& e : kEntries) {
      auto* a = new QAction(InstrumentIcon(e.instrument), QString::fromUtf8(e.caption), this);
      a->setObjectName(QStringLiteral("instrument%1").arg(int(e.instrument)));
      a->setToolTip(QString::fromUtf8(e.caption) + QStringLiteral(": ") + QString::fromUtf8(e.tip));
      a->setStatusTip(QString::fromUtf8(e.tip));
      a->setCheckable(true);
      // Checked before the signal is connected, so the starting state follows the map and is not
      // sent back to it.
      a->setChecked(map_.Instrument() == e.instrument);
      group->addAction(a);
      const TInstrument which = e.instrument;
      // triggered fires when the user picks the action, not on setChecked. The map's change
      // callback can therefore check an action without calling SetInstrument again.
      connect(a, &QAction::triggered, this, [this, which] {
        map_.SetInstrument(which);
        // Moves keyboard focus from the toolbar or menu to the map.
        map_.SetFocus();
      });
      actions[std::size_t(e.instrument)] = a;
      menu->addAction(a);
      bar->addAction(a);
      // The separators fall after the last entry of each group in kEntries. When the table is
      // reordered, these three must be chosen anew.
      if (e.instrument == iLinza || e.instrument == iBitmap || e.instrument == iRegionRect) {
        menu->addSeparator();
        bar->addSeparator();
      }
    }
    auto* snap = new QAction(InstrumentIcon(kSnapAction), QStringLiteral("Привязка к объектам"), this);
    snap->setObjectName(QStringLiteral("snapToObjects"));
    snap->setStatusTip(QStringLiteral("Притягивать указатель к вершинам и сторонам ближних объектов"));
    snap->setCheckable(true);
    // Map and action are both set to on before the connection exists. From then on toggled carries
    // each change to the map, including one made by setChecked.
    map_.SetSnapToObjects(true);
    snap->setChecked(true);
    connect(snap, &QAction::toggled, this, [this](bool on) { map_.SetSnapToObjects(on); });
    actions[kSnapAction] = snap;
    menu->addAction(snap);
    bar->addAction(snap);
    // After the Edit menu when there is one, else at the end.
    QAction* before = nullptr;
    const QList<QAction*> menus = window_.menuBar()->actions();
    // Stops one short of the end because the menu after Edit is wanted. With File, Edit, View the
    // result is View; when Edit is last or absent, before stays null and insertMenu appends.
    for (qsizetype i = 0; i + 1 < menus.size(); ++i)
      if (menus[i]->text().contains(QStringLiteral("Правка")))
        before = menus[i + 1];
    window_.menuBar()->insertMenu(before, menu);

    // The checked action follows an instrument the program sets.
    auto previous = map_.OnChangeInstrument;
    map_.OnChangeInstrument = [this, previous](QObject* sender) {
      if (previous)
        previous(sender);
      // The exclusive group unchecks the former action by itself.
      if (QAction* a = actions[std::size_t(map_.Instrument())])
        a->setChecked(true);
    };
  }

  void buildFileActions()
  {
    auto* save = new QAction(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Сохранить"), this);
    save->setObjectName(QStringLiteral("saveMap"));
    save->setShortcut(QKeySequence::Save);
    // this-> is needed, since the local variable save hides the method of the same name.
    connect(save, &QAction::triggered, this, [this] { (void)this->save(); });
    auto* saveAs = new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")), QStringLiteral("Сохранить как…"), this);
    saveAs->setObjectName(QStringLiteral("saveMapAs"));
    saveAs->setShortcut(QKeySequence::SaveAs);
    saveAs->setStatusTip(QStringLiteral("Записать карту: двоичный файл или текстовый формат (.txt)"));
    connect(saveAs, &QAction::triggered, this, [this] { (void)this->saveAs(); });
    actions[kSaveAction] = save;
    actions[kSaveAsAction] = saveAs;
    // In the File menu, after its first item (Open).
    for (QAction* m : window_.menuBar()->actions()) {
      QMenu* file = m->menu();
      if (!file || !m->text().contains(QStringLiteral("Файл")))
        continue;
      const QList<QAction*> items = file->actions();
      // Both actions are inserted before the same old second item, which yields Open, Save, Save
      // as, then the rest. With one item or none, the null pointer makes insertAction append.
      QAction* after = items.size() > 1 ? items[1] : nullptr;
      file->insertAction(after, save);
      file->insertAction(after, saveAs);
      return;
    }
    // Without a File menu the actions go straight onto the menu bar, so their shortcuts still
    // work.
    window_.menuBar()->addAction(save);
    window_.menuBar()->addAction(saveAs);
  }

  //! Stored objects and undo steps change the map; a load or a save makes it clean again.
  void trackChanges()
  {
    auto posted = map_.OnAfterPostObject;
    map_.OnAfterPostObject = [this, posted](QObject* sender) {
      if (posted)
        posted(sender);
      modified = true;
    };
    auto undo = map_.OnUndoAction;
    map_.OnUndoAction = [this, undo](bool active) {
      if (undo)
        undo(active);
      // Undo notices that arrive between the two load callbacks are not edits by the user and are
      // not counted.
      if (!loading_)
        modified = true;
    };
    auto before = map_.OnBeforeLoad;
    map_.OnBeforeLoad = [this, before](QObject* sender) {
      if (before)
        before(sender);
      loading_ = true;
    };
    auto after = map_.OnAfterLoad;
    map_.OnAfterLoad = [this, after](QObject* sender) {
      if (after)
        after(sender);
      loading_ = false;
      modified = false;
      savedPath_.clear();  // the window's path names the file just read
    };
  }

  QMainWindow& window_;
  TKorvane& map_;
  std::function<QString()> currentPath_;
  QString savedPath_;   //!< the last Save as, until the next load
  bool loading_ = false;
};

// The name finds the object and dynamic_cast confirms its type. The result is null when no bar is
// installed.
InstrumentBar* barOf(QMainWindow& window)
{
  return dynamic_cast<InstrumentBar*>(window.findChild<QObject*>(QStringLiteral("instrumentBar"), Qt::FindDirectChildrenOnly));
}

}  // namespace

QIcon InstrumentIcon(int Which)
{
  QIcon icon;
  // One pixmap for normal and one for double density screens. The second has 48 x 48 pixels and a
  // ratio of 2, so drawIcon keeps working in 24 units and only gains detail.
  for (int ratio : {1, 2}) {
    QPixmap pixmap(24 * ratio, 24 * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    drawIcon(p, Which);
    // Painting has to end before the icon takes the pixmap.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void InstallInstrumentBar(QMainWindow& Window, TKorvane& Map, std::function<QString()> CurrentPath)
{
  (void)new InstrumentBar(Window, Map, std::move(CurrentPath));
}

QAction* InstrumentBarAccess::action(QMainWindow& Window, int Which)
{
  InstrumentBar* bar = barOf(Window);
  // Accepts 0 to 18; other numbers, or a window without a bar, give null.
  return bar && Which >= 0 && Which < int(bar->actions.size()) ? bar->actions[std::size_t(Which)] : nullptr;
}

bool InstrumentBarAccess::modified(QMainWindow& Window)
{
  InstrumentBar* bar = barOf(Window);
  return bar && bar->modified;
}

bool InstrumentBarAccess::saveTo(QMainWindow& Window, const QString& Path)
{
  InstrumentBar* bar = barOf(Window);
  // The format follows the name alone, whereas save() looks into an existing file: a binary map
  // called "a.txt" would become text here but stay binary there.
  return bar && bar->saveTo(Path, isTextName(Path));
}

}  // namespace korvane
