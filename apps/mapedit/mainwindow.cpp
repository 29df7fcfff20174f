// MainWindow: menus, toolbar, scroll bars and status bar around the map control.
#include "mainwindow.h"
#include "instrumentbar.h"

#include <QCoreApplication>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSizeF>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "control/korvane.h"
#include "edit/contextmenu.h"
#include "i18n.h"
#include "interop/gis.h"
#include "interop/osmimport.h"
#include "model/mapfile.h"
#include "platform/streams.h"
#include "platform/ansistring.h"
#include "platform/dialogs.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "view/paintpipeline.h"
#include "output/printdevice.h"
#include "view/raster/hugebitmap.h"
#include "view/ui/smallpreview.h"
#include "design/ui/korvaneproperty.h"
#include "icons/ui/formiconedit.h"

namespace korvane {
namespace {

//! The text interchange format starts with the line "[HEADER+]" (after blank lines); a
//! binary map never does.
bool isTextMap(const QString& path)
{
  // A file that cannot be opened counts as binary, so openMap goes on to Load with it and the
  // failure surfaces there.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  // The first 64 KiB are enough to decide. If they hold nothing but blank lines, the loop falls
  // through and the file is taken as binary.
  const QByteArray head = f.read(64 * 1024);
  for (const QByteArray& line : head.split('\n')) {
    // trimmed() also drops the '\r' of a CRLF line end, so the comparison holds for files with
    // either kind of line end.
    const QByteArray t = line.trimmed();
    // The first line that is not blank settles the answer; a "[HEADER+]" further down does not
    // count.
    if (!t.isEmpty())
      return t == "[HEADER+]";
  }
  return false;
}

//! A modal progress dialog for one import or export: positions 0 … 100, no cancel button (the
//! readers run to their end or raise).
class ProgressWindow {
 public:
  // The object is the dialog's lifetime: it is shown on construction and goes with the scope.
  // Callers therefore keep it inside their try block, where unwinding removes it before a catch
  // handler opens a message box.
  ProgressWindow(QWidget* parent, const QString& text) : dialog_(text, QString(), 0, 100, parent)
  {
    dialog_.setWindowTitle(QStringLiteral("mapedit"));
    dialog_.setCancelButton(nullptr);
    dialog_.setWindowModality(Qt::WindowModal);
    // With no minimum duration the setValue(0) below shows the dialog at once, instead of after
    // Qt's estimate of how long the work will take.
    dialog_.setMinimumDuration(0);
    // Reaching 100 must not hide the dialog, since the reader may still be working after its last
    // report.
    dialog_.setAutoClose(false);
    dialog_.setValue(0);
  }
  //! The callback the readers take.
  std::function<void(int)> callback()
  {
    // The function captures this, so it must not be called once the ProgressWindow is gone.
    // Positions outside 0 … 100 are clamped: 130 shows as 100.
    return [this](int position) { dialog_.setValue(std::clamp(position, 0, 100)); };
  }

 private:
  QProgressDialog dialog_;
};

// The text in `what` needs %1 for the path and %2 for the error. Both go in with one arg() call,
// so a "%2" that happens to stand in a path is not replaced.
void reportFailure(const QString& what, const QString& path, const std::exception& e)
{
  (void)MessageDlg(what.arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                   TMsgDlgType::mtError, mbOK);
}

//! A map coordinate as a scroll-bar position: whole units, kept inside the int range.
int barValue(double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); }

//! The window's width and height in map units at the map's scale.
QSizeF windowExtent(const TKorvane& map)
{
  // The scale is a percentage of pixels per map unit: a control 1000 pixels wide covers 2000 units
  // at scale 50 and 500 units at scale 200.
  return {map.ClientWidth() * 100.0 / map.Scale(), map.ClientHeight() * 100.0 / map.Scale()};
}

//! Shows the measured length and the size of a region selection in the status bar.
void reportFeedback(TKorvane& map, QStatusBar& bar)
{
  // The handlers keep a reference to the status bar, so the bar must live as long as the map can
  // call them. Messages stay for 15 seconds.
  map.OnMeasure = [&bar](QObject*, double length) {
    bar.showMessage(QStringLiteral("Длина: %1").arg(QLocale().toString(length, 'f', 2)), 15000);
  };
  map.OnAfterRegion = [&bar](QObject*, std::span<const Integer> selected) {
    bar.showMessage(QStringLiteral("Выделено объектов: %1").arg(selected.size()), 15000);
  };
}

}  // namespace

// The order of steps matters. The map and the scroll bars come first because buildActions and the
// handlers use map_, and the labels must exist before viewChanged writes to them. TranslateWidgets
// runs once the menus, docks and map popup have been built with their Russian texts.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
  // The map with a scroll bar on its right and one below it.
  auto* centre = new QWidget(this);
  auto* grid = new QGridLayout(centre);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  map_ = new TKorvane(centre);
  map_->setFocusPolicy(Qt::StrongFocus);
  map_->setMinimumSize(64, 64);
  map_->SetUseIndex(true);  // a rebuild then looks only at the objects near the window
  map_->SetWheelZoom(TWheelZoom::Plain);  // the wheel zooms about the pointer
  hbar_ = new QScrollBar(Qt::Horizontal, centre);
  vbar_ = new QScrollBar(Qt::Vertical, centre);
  grid->addWidget(map_, 0, 0);
  grid->addWidget(vbar_, 0, 1);
  grid->addWidget(hbar_, 1, 0);
  setCentralWidget(centre);

  scaleLabel_ = new QLabel(this);
  pointerLabel_ = new QLabel(this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(200);
  // Hidden until openMap needs it; openMap hides it again when the load ends, whether it succeeded
  // or not.
  progress_->setVisible(false);
  statusBar()->addWidget(scaleLabel_);
  statusBar()->addWidget(pointerLabel_, 1);
  // A permanent widget stays visible while showMessage shows a text; the two labels added with
  // addWidget are covered for that time.
  statusBar()->addPermanentWidget(progress_);

  buildActions();
  // The path is handed over as a function, so the bar reads the value path_ has when it asks. A
  // copy taken here would stay empty after a map is opened.
  InstallInstrumentBar(*this, *map_, [this] { return path_; });  // tools, Save, close question

  // A move of the bar sets the view's left edge, then viewChanged recomputes the bars. That does
  // not loop back here, because viewChanged blocks the bars' signals while it sets them.
  connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
    map_->SetXWind(Single(v));
    viewChanged();
  });
  connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
    map_->SetYWind(Single(v));
    viewChanged();
  });
  // Zooming and resizing both change how many map units the window covers, so the page size and
  // range of the bars have to be worked out again.
  map_->OnChangeScale = [this](QObject*) { viewChanged(); };
  map_->OnResize = [this](QObject*) { viewChanged(); };
  map_->OnMouseMove = [this](QObject*, TShiftState, Integer x, Integer y) { showPointer(x, y); };
  map_->OnProgress = [this](QObject*, Integer position) { progress(position); };
  reportFeedback(*map_, *statusBar());
  // Arrow keys move the view by a tenth of the window. Page Up and Page Down move it by nine
  // tenths, which keeps a tenth of the previous view on screen for orientation.
  map_->OnKeyDown = [this](QObject*, Word& key, TShiftState) {
    switch (key) {
      case VK_LEFT: pan(-0.1, 0); break;
      case VK_RIGHT: pan(0.1, 0); break;
      case VK_UP: pan(0, -0.1); break;
      case VK_DOWN: pan(0, 0.1); break;
      case VK_PRIOR: pan(0, -0.9); break;
      case VK_NEXT: pan(0, 0.9); break;
      default: return;
    }
    // Reached after a pan alone: zeroing the code marks the key as used. Other keys return from
    // the default branch with their code unchanged.
    key = 0;
  };

  setWindowTitle(QStringLiteral("mapedit"));
  resize(1100, 800);
  setupNavigation();
  setupLookup();
  buildMapPopup();
  restoreWindow();
  TranslateWidgets(this);
  // Sets the bars and the scale label for the first time, without waiting for a scroll, zoom or
  // resize to do it.
  viewChanged();
  map_->SetFocus();
}

// Needs map_ to exist, as buildEditMenu and the builders called below read from it or attach to
// it. The menus are created here and handed on, so the order of calls fixes where entries land:
// helpers that insert next to an existing entry run after that entry has been added.
void MainWindow::buildActions()
{
  auto* open = new QAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Открыть…"), this);
  open->setShortcut(QKeySequence::Open);
  open->setStatusTip(QStringLiteral("Открыть карту: двоичный файл или текстовый формат"));
  connect(open, &QAction::triggered, this, &MainWindow::openFromDialog);

  auto* quit = new QAction(QStringLiteral("Выход"), this);
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);

  auto* zoomIn = new QAction(QIcon::fromTheme(QStringLiteral("zoom-in")), QStringLiteral("Увеличить"), this);
  // Ctrl+= is a second shortcut because on many keyboards plus shares its key with the equals sign
  // and would need Shift.
  zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(zoomIn, &QAction::triggered, this, [this] { zoomBy(2.0); });

  auto* zoomOut = new QAction(QIcon::fromTheme(QStringLiteral("zoom-out")), QStringLiteral("Уменьшить"), this);
  zoomOut->setShortcut(QKeySequence::ZoomOut);
  connect(zoomOut, &QAction::triggered, this, [this] { zoomBy(0.5); });

  auto* fit = new QAction(QIcon::fromTheme(QStringLiteral("zoom-fit-best")), QStringLiteral("Вся карта"), this);
  fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(fit, &QAction::triggered, this, &MainWindow::fitToMap);

  auto* numbers = new QAction(QStringLiteral("Номера домов"), this);
  numbers->setCheckable(true);
  numbers->setStatusTip(QStringLiteral("Подписывать номера домов при крупном масштабе"));
  // The option is written on each toggle, so the check mark and the map's setting change together.
  connect(numbers, &QAction::toggled, this, [this](bool on) { map_->Options().SetmpNumberDom(on); });

  auto* importOsm = new QAction(QStringLiteral("Импорт OpenStreetMap…"), this);
  importOsm->setStatusTip(QStringLiteral("Карта из файла OpenStreetMap: .osm, .osm.bz2, .osm.pbf"));
  connect(importOsm, &QAction::triggered, this, &MainWindow::importOsmFromDialog);
  auto* importGis = new QAction(QStringLiteral("Импорт ГИС…"), this);
  importGis->setStatusTip(QStringLiteral("Карта из слоёв ГИС: GeoPackage, GeoJSON, Shapefile"));
  connect(importGis, &QAction::triggered, this, &MainWindow::importGisFromDialog);
  auto* exportGis = new QAction(QStringLiteral("Экспорт ГИС…"), this);
  exportGis->setStatusTip(QStringLiteral("Записать карту слоями ГИС: GeoPackage, GeoJSON, Shapefile"));
  connect(exportGis, &QAction::triggered, this, &MainWindow::exportGisFromDialog);

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  file->setObjectName(QStringLiteral("fileMenu"));
  file->addAction(open);
  file->addSeparator();
  file->addAction(importOsm);
  QMenu* gis = file->addMenu(QStringLiteral("Импорт/экспорт ГИС"));
  gis->addAction(importGis);
  gis->addAction(exportGis);
  file->addSeparator();
  file->addAction(quit);
  buildEditMenu();
  // Comes after file->addAction(quit), since the new entries are inserted before quit and QMenu
  // would append them if quit were not in the menu yet.
  addOutputActions(file, quit);
  QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
  view->setObjectName(QStringLiteral("viewMenu"));
  view->addAction(zoomIn);
  view->addAction(zoomOut);
  view->addAction(fit);
  view->addSeparator();
  view->addAction(numbers);
  buildOverviewAndRaster(file, view);
  setupAppearance(view);
  setupSettings(file);
  buildPropertyPanelAndIconEditor();

  QToolBar* tools = addToolBar(QStringLiteral("Панель инструментов"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->setMovable(false);
  // The toolbar shares the QAction objects with the menus, so a shortcut, text or enabled state is
  // kept in one place for both.
  tools->addAction(open);
  tools->addSeparator();
  tools->addAction(zoomIn);
  tools->addAction(zoomOut);
  tools->addAction(fit);
}

// Undo and redo follow the map's callbacks, while the object commands get their enabled state when
// the menu is about to open. The commands do no editing here; they are passed to the map by name.
void MainWindow::buildEditMenu()
{
  auto* undo = new QAction(QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("Отменить"), this);
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  // The callbacks below report later changes; the state at start has to be asked for once.
  undo->setEnabled(map_->CanUndo());
  connect(undo, &QAction::triggered, this, [this] { map_->Undo(); });

  auto* redo = new QAction(QIcon::fromTheme(QStringLiteral("edit-redo")), QStringLiteral("Повторить"), this);
  redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  redo->setEnabled(map_->CanRedo());
  connect(redo, &QAction::triggered, this, [this] { map_->Redo(); });

  // The map reports both stacks; the actions follow.
  map_->OnUndoAction = [undo](bool active) { undo->setEnabled(active); };
  map_->OnRedoAction = [redo](bool active) { redo->setEnabled(active); };

  // The object commands run the map's own context-menu commands, each one undo step, with
  // their refusals (a locked object under mpLocked, nothing stored in the buffer).
  const auto command = [this](const QString& name) {
    // A throwaway QObject stands in for the clicked menu item and carries the command in its
    // object name. It lives on the stack, so the pointer is valid for the duration of ClickMenu
    // and no longer. The name is captured by value because the slot outlives the call that made
    // it.
    return [this, name] {
      QObject item;
      item.setObjectName(name);
      map_->ClickMenu(&item);
    };
  };
  auto* remove = new QAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Удалить"), this);
  remove->setShortcut(QKeySequence::Delete);
  connect(remove, &QAction::triggered, this, command(kMenuDeleteObject));
  auto* clone = new QAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Дублировать"), this);
  clone->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(clone, &QAction::triggered, this, command(kMenuCloneObject));
  auto* group = new QAction(QStringLiteral("Группировать"), this);
  group->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(group, &QAction::triggered, this, command(kMenuGroup));
  auto* ungroup = new QAction(QStringLiteral("Разгруппировать"), this);
  ungroup->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  connect(ungroup, &QAction::triggered, this, command(kMenuUnGroup));
  auto* front = new QAction(QStringLiteral("На передний план"), this);
  front->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
  connect(front, &QAction::triggered, this, command(kMenuToFront));
  auto* back = new QAction(QStringLiteral("На задний план"), this);
  back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
  connect(back, &QAction::triggered, this, command(kMenuToBack));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Правка"));
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  edit->addAction(remove);
  edit->addAction(clone);
  edit->addSeparator();
  edit->addAction(group);
  edit->addAction(ungroup);
  edit->addAction(front);
  edit->addAction(back);
  connect(edit, &QMenu::aboutToShow, this, [this, remove, clone, group, ungroup, front, back] {
    // The commands on the current object need one in the edit buffer whose index lies inside the
    // map. With 5 objects the valid indexes are 0 to 4, so an index of 5 leaves them disabled.
    const bool active = map_->TekObjectActive() && map_->NomerEdit() < map_->GetCount();
    remove->setEnabled(active);
    clone->setEnabled(active);
    // Grouping works on the selection rather than on the current object, and one object alone
    // makes no group.
    group->setEnabled(map_->SelectedObjects().size() >= 2);
    // The test of active comes first, so TekObject is read for its tag when there is a current
    // object to read.
    ungroup->setEnabled(active && map_->TekObject().Tag == okGroup);
    front->setEnabled(active);
    back->setEnabled(active);
  });
}

// Loads a map and brings the window in line with it. Errors are shown here, so callers use the
// result to stop and show no second message. After a failure path_, the title and the list of
// files keep their former values, while the streets and the view are refreshed in either case.
bool MainWindow::openMap(const QString& path)
{
  // Must come before the load, while path_ and the view still belong to the map that was open
  // until now.
  saveView();
  progress_->setValue(0);
  // Shown before the load starts: the map reports through OnProgress while Load runs, and
  // progress() paints the bar from there.
  progress_->setVisible(true);
  statusBar()->showMessage(QCoreApplication::translate("mapedit", "Загрузка…"));
  bool ok = true;
  try {
    if (isTextMap(path)) {
      map_->ImportFromText(path);
    } else {
      // Load takes no path of its own, so the file name has to be set first.
      map_->SetFileName(path);
      map_->Load();
    }
  } catch (const std::exception& e) {
    // A flag instead of a return, so the progress bar and the status message are cleared below
    // after a failure too.
    ok = false;
    (void)MessageDlg(QCoreApplication::translate("mapedit", "Не удалось открыть карту «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                     TMsgDlgType::mtError, mbOK);
  }
  progress_->setVisible(false);
  statusBar()->clearMessage();
  if (ok) {
    path_ = path;
    const QString name = AnsiToUnicode(map_->NameMap());
    const QString file = QFileInfo(path).fileName();
    // The file name alone when the map has no name, as in "city.map — mapedit"; otherwise the name
    // comes first and the file follows in brackets.
    setWindowTitle(name.isEmpty() ? QStringLiteral("%1 — mapedit").arg(file)
                                  : QStringLiteral("%1 (%2) — mapedit").arg(name, file));
    rememberFile(path);
  }
  refreshStreets();
  viewChanged();
  return ok;
}

void MainWindow::openFromDialog()
{
  TOpenDialog dialog;
  dialog.Title = QCoreApplication::translate("mapedit", "Открыть карту");
  dialog.Filter = QCoreApplication::translate("mapedit", "Карты|*.map;*.txt|Все файлы|*");
  // Starts in the folder of the open map. After an import path_ is empty, so no folder is
  // suggested.
  dialog.InitialDir = path_.isEmpty() ? QString() : QFileInfo(path_).path();
  dialog.Options |= ofFileMustExist;
  if (dialog.Execute())
    openMap(dialog.FileName);
}

namespace {

// Pairs of description and pattern separated by '|', shared by the import and export dialogs so
// that both offer the same formats.
constexpr char kGisFilter[] = "GeoPackage (*.gpkg)|*.gpkg|GeoJSON (*.geojson)|*.geojson;*.json|"
                              "Shapefile (*.shp)|*.shp";

}  // namespace

// Puts imported content into the map by way of a temporary binary file, so an import takes the
// same route through openMap as a map from disk. The map in the window is not touched until that
// file has been written, so a failure before then leaves it as it was. Afterwards the traces of
// the temporary path are removed.
bool MainWindow::loadImported(const MapFileContent& content, const QString& source)
{
  // The folder and the file in it are deleted when this goes out of scope, so it has to live until
  // openMap has read the file.
  QTemporaryDir temp;
  if (!temp.isValid()) {
    (void)MessageDlg(QCoreApplication::translate("mapedit", "Не удалось создать временную папку"), TMsgDlgType::mtError, mbOK);
    return false;
  }
  const QString file = temp.filePath(QStringLiteral("import.map"));
  try {
    SaveMapFile(file, content.header, content.streets, content.objects);
  } catch (const std::exception& e) {
    reportFailure(QCoreApplication::translate("mapedit", "Не удалось загрузить карту %1:\n%2"), source, e);
    return false;
  }
  // openMap has already told the user what went wrong.
  if (!openMap(file))
    return false;
  map_->SetFileName(QString());  // the temporary file goes; the map has no file of its own
  path_.clear();
  // openMap has just remembered the temporary path, which will not exist after this function
  // returns.
  forgetFile(file);
  const QString name = AnsiToUnicode(map_->NameMap());
  // Replaces the title openMap made from import.map with one that names the file the user chose.
  setWindowTitle(QStringLiteral("%1 (%2) — mapedit").arg(name, QFileInfo(source).fileName()));
  fitToMap();
  return true;
}

// Reads the file into a MapFileContent first and hands it to loadImported when that has worked, so
// a file that cannot be read leaves the current map in place. Reading errors are reported here and
// loading errors further down; the caller gets false for both.
bool MainWindow::importOsm(const QString& path)
{
  MapFileContent content;
  OsmImportReport report;
  try {
    // Declared inside the try block so that the modal progress dialog is gone before a message box
    // opens or the map starts to load.
    ProgressWindow progress(this, QCoreApplication::translate("mapedit", "Импорт OpenStreetMap…"));
    OsmImportOptions options;
    options.progress = progress.callback();
    content = ImportOsm(path, options, &report);
  } catch (const std::exception& e) {
    reportFailure(QCoreApplication::translate("mapedit", "Не удалось импортировать OpenStreetMap %1:\n%2"), path, e);
    return false;
  }
  if (!loadImported(content, path))
    return false;
  // Shown last, because openMap clears the status bar when its load ends.
  statusBar()->showMessage(QCoreApplication::translate("mapedit", "Импортировано объектов: %1, зданий: %2, с адресом: %3, улиц: %4")
                               .arg(content.objects.Count())
                               .arg(report.buildings)
                               .arg(report.addressed)
                               .arg(report.streets),
                           15000);
  return true;
}

// Works like importOsm, but has no report besides the content, so the message gives just the
// number of objects.
bool MainWindow::importGis(const QString& path)
{
  MapFileContent content;
  try {
    ProgressWindow progress(this, QCoreApplication::translate("mapedit", "Импорт ГИС…"));
    content = ImportGis(path, progress.callback());
  } catch (const std::exception& e) {
    reportFailure(QCoreApplication::translate("mapedit", "Не удалось импортировать %1:\n%2"), path, e);
    return false;
  }
  if (!loadImported(content, path))
    return false;
  statusBar()->showMessage(QCoreApplication::translate("mapedit", "Импортировано объектов: %1").arg(content.objects.Count()), 15000);
  return true;
}

// Exports the map as it stands in the window, unsaved edits included: it is written to a temporary
// file, read back as plain content and passed to ExportGis. path_ and the title stay as they are,
// so an export does not change which file the window regards as its own.
bool MainWindow::exportGis(const QString& path)
{
  try {
    ProgressWindow progress(this, QCoreApplication::translate("mapedit", "Экспорт ГИС…"));
    // The map as it would be saved, then its layers.
    QTemporaryDir temp;
    // Thrown rather than reported on the spot, so this failure takes the same way out through the
    // handler below as the others.
    if (!temp.isValid())
      throw EFCreateError("Cannot create a temporary folder");
    const QString file = temp.filePath(QStringLiteral("export.map"));
    {
      // The inner block destroys the stream, and so closes the file, before LoadMapFile opens it.
      TFileStream out(file, fmCreate);
      map_->SaveToStream(out);
    }
    const MapFileContent content = LoadMapFile(file, {});
    // The dialog's callback goes to this step alone; it stands at 0 while the map is written and
    // read back.
    ExportGis(path, content.header, content.streets, content.objects, progress.callback());
  } catch (const std::exception& e) {
    reportFailure(QCoreApplication::translate("mapedit", "Не удалось экспортировать карту в %1:\n%2"), path, e);
    return false;
  }
  statusBar()->showMessage(QCoreApplication::translate("mapedit", "Карта записана: %1").arg(QDir::toNativeSeparators(path)), 15000);
  return true;
}

void MainWindow::importOsmFromDialog()
{
  TOpenDialog dialog;
  dialog.Title = QCoreApplication::translate("mapedit", "Импорт OpenStreetMap");
  dialog.Filter = QCoreApplication::translate("mapedit", "OpenStreetMap|*.osm;*.osm.bz2;*.osm.gz;*.osm.pbf;*.pbf|Все файлы|*");
  dialog.Options |= ofFileMustExist;
  // The result can be dropped, since importOsm has shown any error itself.
  if (dialog.Execute())
    importOsm(dialog.FileName);
}

void MainWindow::importGisFromDialog()
{
  TOpenDialog dialog;
  dialog.Title = QCoreApplication::translate("mapedit", "Импорт ГИС");
  dialog.Filter = QString::fromUtf8(kGisFilter);
  if (dialog.Execute())
    importGis(dialog.FileName);
}

void MainWindow::exportGisFromDialog()
{
  TSaveDialog dialog;
  dialog.Title = QCoreApplication::translate("mapedit", "Экспорт ГИС");
  dialog.Filter = QString::fromUtf8(kGisFilter);
  dialog.DefaultExt = QStringLiteral("gpkg");
  // The chosen filter is not passed on: exportGis receives the path and nothing else about the
  // format.
  if (dialog.Execute())
    exportGis(dialog.FileName);
}

void MainWindow::zoomBy(double factor)
{
  // Rounded, then clamped to the scale limits: 100 times 2 gives 200, and 25 times 0.5 is 12.5,
  // which becomes 13. OnChangeScale then updates the bars and the label.
  map_->SetScale(Integer(std::clamp(std::lround(map_->Scale() * factor), long(kMinScale), long(kMaxScale))));
}

void MainWindow::fitToMap()
{
  MapRect bounds;
  // When ObjectsBounds reports no bounds, the view stays where it is.
  if (ObjectsBounds(map_->Objects(), bounds))
    map_->View(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2);
}

// fx and fy are fractions of the window, so a key press moves the picture by the same distance on
// screen at any scale. With 2000 map units across, fx = 0.1 moves the view 200 units to the right.
void MainWindow::pan(double fx, double fy)
{
  const QSizeF window = windowExtent(*map_);
  const double w = window.width();
  const double h = window.height();
  // An axis with no movement is left alone, so a vertical pan does not set the horizontal position
  // again.
  if (fx != 0)
    map_->SetXWind(Single(map_->XWind() + fx * w));
  if (fy != 0)
    map_->SetYWind(Single(map_->YWind() + fy * h));
  // Called directly because setting the position from code does not go through the scroll bars,
  // which have to be brought up to date.
  viewChanged();
}

// Brings the scroll bars and the scale label in line with the map. Scrolling, panning, zooming,
// resizing and loading end up here, and it reads the position without changing it, so it may be
// called at any time after the widgets exist.
void MainWindow::viewChanged()
{
  const QSizeF window = windowExtent(*map_);
  const double w = window.width();
  const double h = window.height();
  // Starts as the visible window, so the bars have a usable range even if ObjectsBounds writes
  // nothing.
  MapRect b{map_->XWind(), map_->YWind(), Single(map_->XWind() + w), Single(map_->YWind() + h)};
  (void)ObjectsBounds(map_->Objects(), b);
  // The bars run over the map with half a window to spare on either side, and always
  // include where the view stands.
  const auto setBar = [](QScrollBar* bar, double lo, double hi, double page, double at) {
    // setRange and setValue may emit valueChanged, whose handler would write the rounded position
    // back to the map and call viewChanged again.
    const QSignalBlocker block(bar);
    // For objects from 0 to 10000 and a page of 2000 the range is -1000 to 9000; at either end
    // half the window lies beyond the objects. A view standing at 12000 stretches the upper end to
    // 12000. The range has to precede setValue, which clips to it.
    bar->setRange(barValue(std::min(lo - page / 2, at)), barValue(std::max(hi - page / 2, at)));
    bar->setPageStep(std::max(1, barValue(page)));
    // At large scales a tenth of the page can round to 0, as with a page of 4 units, and the
    // arrows of the bar would then do nothing; hence at least 1.
    bar->setSingleStep(std::max(1, barValue(page / 10)));
    bar->setValue(barValue(at));
  };
  setBar(hbar_, b.X1, b.X2, w, map_->XWind());
  setBar(vbar_, b.Y1, b.Y2, h, map_->YWind());
  scaleLabel_->setText(QCoreApplication::translate("mapedit", "Масштаб: %1 %").arg(map_->Scale()));
  scaleShown();
}

void MainWindow::showPointer(int x, int y)
{
  Single mx = Single(x);
  Single my = Single(y);
  // Converts in place: mx and my go in as pixels of the control and come out as map units.
  map_->TransKoordToMap(mx, my);
  pointerLabel_->setText(QStringLiteral("X: %1   Y: %2").arg(double(mx), 0, 'f', 1).arg(double(my), 0, 'f', 1));
}

// ---- overview panel and background raster -------------------------------------------------------

void MainWindow::buildOverviewAndRaster(QMenu* file, QMenu* view)
{
  // The overview in a dock on the right, shown from the start; the View menu toggles it.
  overviewDock_ = new QDockWidget(QStringLiteral("Обзор"), this);
  // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing it
  // loses the stored position.
  overviewDock_->setObjectName(QStringLiteral("overviewDock"));
  // At the top of the panel, at a fixed height: a tall overview would only add margins.
  auto* panel = new QWidget(overviewDock_);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 2, 2, 2);
  overview_ = new TSmallPreView(panel);
  overview_->SetName(QStringLiteral("SmallPreView"));
  overview_->setMinimumWidth(240);
  overview_->setFixedHeight(200);
  column->addWidget(overview_);
  column->addStretch(1);
  overviewDock_->setWidget(panel);
  addDockWidget(Qt::RightDockWidgetArea, overviewDock_);
  map_->SetSmallView(overview_);
  QAction* toggle = overviewDock_->toggleViewAction();
  // The dock's own action takes the dock's title by default; the menu gets a longer text instead.
  toggle->setText(QStringLiteral("Обзор карты"));
  view->addSeparator();
  view->addAction(toggle);

  // The raster belongs to the window; the map draws it under its objects.
  raster_ = new TQelHugeBitmap(this);
  raster_->SetEnabled(true);
  map_->SetHugeBitmap(raster_);
  auto* addRaster = new QAction(QStringLiteral("Фоновый растр…"), this);
  addRaster->setStatusTip(QStringLiteral("Добавить лист растровой подложки (BMP, PNG, JPEG) в точке карты"));
  connect(addRaster, &QAction::triggered, this, &MainWindow::addRasterFromDialog);
  // Entry 1 is the separator after Open, so the raster command lands directly below Open. This
  // relies on buildActions having filled the start of the menu in that order.
  file->insertAction(file->actions().value(1), addRaster);
}

// Asks for the file first and the position second; cancelling either dialog adds nothing.
void MainWindow::addRasterFromDialog()
{
  TOpenDialog files;
  files.Title = QCoreApplication::translate("mapedit", "Лист фонового растра");
  files.Filter = QCoreApplication::translate("mapedit", "Растры|*.bmp;*.png;*.jpg;*.jpeg|Все файлы|*");
  files.Options |= ofFileMustExist;
  if (!files.Execute())
    return;
  // Where the tile's top-left corner goes, in map units: the window's corner to start with.
  QDialog ask(this);
  ask.setWindowTitle(QCoreApplication::translate("mapedit", "Положение листа"));
  auto* form = new QFormLayout(&ask);
  auto* x = new QSpinBox(&ask);
  auto* y = new QSpinBox(&ask);
  for (QSpinBox* box : {x, y})
    box->setRange(-1'000'000'000, 1'000'000'000);
  // Set after the range, because a spin box starts with 0 to 99 and would clip the value. The
  // range equals the limits of barValue, so the window's corner fits at any position.
  x->setValue(barValue(map_->XWind()));
  y->setValue(barValue(map_->YWind()));
  form->addRow(QStringLiteral("X:"), x);
  form->addRow(QStringLiteral("Y:"), y);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
  connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
  form->addRow(buttons);
  // The spin boxes are children of the dialog and are read while it still exists on the stack.
  if (ShowModal(ask) == mrOk)
    addRasterTile(x->value(), y->value(), files.FileName);
}

// Used by the dialog above and by --raster on the command line. A file that cannot be loaded is
// reported here and returns false, with no redraw.
bool MainWindow::addRasterTile(int x, int y, const QString& path)
{
  try {
    raster_->LoadBitmap(x, y, path);
  } catch (const std::exception& e) {
    (void)MessageDlg(QCoreApplication::translate("mapedit", "Не удалось добавить лист растра %1:\n%2")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                     TMsgDlgType::mtError, mbOK);
    return false;
  }
  // The tile went into the raster directly, so the map is told that its picture is out of date,
  // redraws it and then shows it, in that order.
  map_->SetRedrawNeeded(true);
  map_->Risovan();
  map_->Repaint();
  return true;
}

// Called through the map's OnProgress. The bar is on screen only between the start and end of
// openMap, so reports at other times change its value unseen.
void MainWindow::progress(int position)
{
  // The load runs on this thread: paint the bar now rather than wait for the event loop.
  progress_->setValue(std::clamp(position, 0, 100));
  progress_->repaint();
}

// ---- printing and export ----------------------------------------------------------------------

void MainWindow::addOutputActions(QMenu* file, QAction* before)
{
  // Captured by value in the slots below, since they run long after this function has returned.
  const auto report = [this](const std::exception& e) {
    (void)MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK);
  };

  auto* print = new QAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Печать…"), this);
  print->setObjectName(QStringLiteral("actionPrint"));
  print->setShortcut(QKeySequence::Print);
  connect(print, &QAction::triggered, this, [this, report] {
    // Exceptions are caught inside the slot because Qt does not support letting them pass through
    // its event loop.
    try {
      map_->Print();
    } catch (const std::exception& e) {
      report(e);
    }
  });

  auto* preview = new QAction(QStringLiteral("Предварительный просмотр…"), this);
  preview->setObjectName(QStringLiteral("actionPrintPreview"));
  connect(preview, &QAction::triggered, this, [this, report] {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    // The preview asks for its pages again whenever they need repainting, for instance after a
    // change of paper, so the device and the title are set up anew on each request.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, report](QPrinter* target) {
      QtPrintDevice device(*target);
      map_->SetPrintDevice(&device);
      map_->SetPrintTitle(map_->NameMap());
      // Caught here and not further out, so that after a printing error the line which takes the
      // device away from the map still runs.
      try {
        map_->SystemPrint(0);
      } catch (const std::exception& e) {
        report(e);
      }
      // The device is a local variable; the map must not keep its address after this handler
      // returns.
      map_->SetPrintDevice(nullptr);
    });
    (void)ShowModal(dialog);
  });

  auto* exportAs = new QAction(QStringLiteral("Экспорт…"), this);
  exportAs->setObjectName(QStringLiteral("actionExport"));
  connect(exportAs, &QAction::triggered, this, [this, report] {
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Экспорт видимого фрагмента");
    dialog.Filter = QStringLiteral("Метафайл Windows|*.wmf|Рисунок SVG|*.svg|Документ PDF|*.pdf|Рисунок PNG|*.png");
    dialog.DefaultExt = QStringLiteral("wmf");
    // Assigned, not added with |=, so these two options replace the dialog's defaults.
    dialog.Options = ofOverwritePrompt | ofPathMustExist;
    if (!dialog.Execute())
      return;
    QString path = dialog.FileName;
    // In the same order as the entries of Filter above; a format added to one has to be added to
    // the other at the same place.
    static const char* const kByFilter[] = {"wmf", "svg", "pdf", "png"};
    // A known suffix in the typed name decides the format, whatever filter is chosen. Any other
    // name gets the filter's suffix appended: "plan.v2" with the second filter becomes
    // "plan.v2.svg".
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("wmf") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf") &&
        suffix != QLatin1String("png")) {
      // FilterIndex counts from 1 and the table from 0. The clamp keeps an index outside 1 … 4
      // within the table, so 0 gives "wmf".
      suffix = QString::fromLatin1(kByFilter[std::clamp(dialog.FilterIndex, 1, 4) - 1]);
      path += QLatin1Char('.') + suffix;
    }
    try {
      if (suffix == QLatin1String("wmf")) {
        map_->ExportToMetafile(path);
      } else if (suffix == QLatin1String("svg")) {
        map_->ExportToSvg(path);
      } else if (suffix == QLatin1String("pdf")) {
        map_->ExportToPdf(path);
      } else {
        // Brings the map's picture up to date before its bitmap is written below.
        map_->Risovan();
        // QSaveFile writes beside the target and replaces it on commit(), so a failed export
        // leaves an existing file as it was.
        QSaveFile out(path);
        // The order carries the logic: each step runs if the one before it succeeded, and commit()
        // comes last because the file does not appear without it.
        if (!out.open(QIODevice::WriteOnly) || !QImageWriter(&out, "png").write(map_->Picture().Bitmap().image()) ||
            !out.commit())
          throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, out.errorString()).toStdString());
      }
    } catch (const std::exception& e) {
      report(e);
    }
  });

  // Each entry goes directly before the same anchor, so they end up in the order of these calls,
  // with the separator between them and the anchor.
  file->insertAction(before, print);
  file->insertAction(before, preview);
  file->insertAction(before, exportAs);
  file->insertSeparator(before);
}

void MainWindow::buildPropertyPanelAndIconEditor()
{
  // The object property frame in a dock beside the map; the map reloads it whenever its
  // current object changes.
  propertyDock_ = new QDockWidget(QStringLiteral("Свойства объекта"), this);
  propertyDock_->setObjectName(QStringLiteral("propertyDock"));
  // In a scroll area, so that the frame's height never keeps the window from fitting the
  // screen.
  auto* scroll = new QScrollArea(propertyDock_);
  auto* frame = new TKorvaneProperty(scroll);
  scroll->setWidget(frame);
  // Lets the frame follow the width of the dock; scrolling sets in when it no longer fits.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  propertyDock_->setWidget(scroll);
  addDockWidget(Qt::RightDockWidgetArea, propertyDock_);
  map_->SetKorvaneProperty(frame);
  // The first fill is done by hand, as the current object has not changed since the frame was
  // attached.
  frame->LoadProperty();

  QMenu* tools = menuBar()->addMenu(QStringLiteral("С&ервис"));
  tools->addAction(propertyDock_->toggleViewAction());
  QAction* icons = tools->addAction(QStringLiteral("Редактор библиотек значков…"));
  icons->setObjectName(QStringLiteral("iconLibraryEditor"));
  connect(icons, &QAction::triggered, this, [this] {
    // Built anew for each use and destroyed when it closes, so no state is carried over in the
    // dialog from one use to the next.
    TFormIconEdit editor(this);
    (void)ShowModal(editor);
  });
}

// The commands read the docks and the current object when they are chosen, not when the popup is
// built.
void MainWindow::buildMapPopup()
{
  // The map shows these after its own commands when an object is right-clicked, and calls
  // them with itself as Sender; the object stays in its edit buffer.
  mapPopup_ = new TPopupMenu(this);
  mapPopup_->SetName(QStringLiteral("mapPopup"));
  mapPopup_->Items().addItem(QCoreApplication::translate("mapedit", "Свойства объекта…"),
                             QStringLiteral("mapPopupProperties"), [this](QObject*) {
                               // show() brings back a closed dock, and raise() brings it forward
                               // when it is tabbed behind another one.
                               propertyDock_->show();
                               propertyDock_->raise();
                             });
  mapPopup_->Items().addItem(QCoreApplication::translate("mapedit", "Сведения об объекте"),
                             QStringLiteral("mapPopupIdentify"), [this](QObject*) {
                               // -1 stands for no current object, so identify does not receive a
                               // leftover index.
                               identify(map_->TekObjectActive() ? map_->NomerEdit() : -1);
                               identifyDock_->show();
                               identifyDock_->raise();
                             });
  map_->SetPopupMenu(mapPopup_);
}

}  // namespace korvane
