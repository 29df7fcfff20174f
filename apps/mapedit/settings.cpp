// MainWindow's settings and file habits: recent files in the File menu, the window geometry
// and the view of every file (scale and origin, restored when the file is opened again),
// maps dropped onto the window, File > Merge at an offset, and the About box. Settings live
// in an INI file (QSettings, the user's configuration folder: korvane/mapedit.ini).
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "control/korvane.h"
#include "mainwindow.h"
#include "platform/dialogs.h"
#include "platform/streams.h"

namespace korvane {
namespace {

// Keeps what the window remembers between runs and brings other maps in by drop or merge.
// rememberFile puts a path at the head of the stored recent list, rebuilds the menu from it and
// then applies the view saved for that path; saveView writes that view under the same digest key,
// and closeEvent calls it before storing the geometry. Nothing is cached in the window: each step
// reads or writes the INI file through a short-lived settings object. A merge goes from the
// dialogs to mergeMap, which chooses the reader by the file's first line.
QString ui(const char* text) { return QCoreApplication::translate("mapedit", text); }

constexpr int kRecentCount = 8;

//! The key of a file's view: a digest of its absolute path (paths hold '/', which
//! QSettings reads as groups).
QString viewKey(const QString& path)
{
  // Saving and restoring must build the same key, so a relative path is made absolute first.
  // Changing the digest or the prefix would leave the views already saved unreachable.
  const QByteArray abs = QFileInfo(path).absoluteFilePath().toUtf8();
  return QStringLiteral("views/") +
         QString::fromLatin1(QCryptographicHash::hash(abs, QCryptographicHash::Sha1).toHex());
}

//! The first local file among the dropped URLs, "" when there is none.
QString droppedFile(const QMimeData* data)
{
  if (data == nullptr || !data->hasUrls())
    return {};
  // Folders and remote URLs are passed over; when several files are dropped, just the first one
  // counts.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
      return url.toLocalFile();
  return {};
}

//! The text interchange format starts with the line "[HEADER+]" (after blank lines).
bool startsAsTextMap(const QString& path)
{
  QFile f(path);
  // A file that cannot be opened counts as not text, so mergeMap takes its binary branch.
  if (!f.open(QIODevice::ReadOnly))
    return false;
  // The first 64 KiB are enough to decide, so a big binary map is not read whole. Trimming also
  // removes the '\r' of Windows line ends.
  for (const QByteArray& line : f.read(64 * 1024).split('\n'))
    if (!line.trimmed().isEmpty())
      return line.trimmed() == "[HEADER+]";
  return false;
}

}  // namespace

QSettings MainWindow::settings()
{
  // Built directly in the caller's object, as a QSettings cannot be copied.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("korvane"), QStringLiteral("mapedit"));
}

void MainWindow::setupSettings(QMenu* file)
{
  // With fewer than two actions value(1) is null, and the insertions below then append to the
  // menu. Both go in front of the same action, so Merge comes first and the recent files after it.
  QAction* before = file->actions().value(1);  // after Open

  auto* merge = new QAction(ui("Объединить…"), this);
  merge->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
  merge->setStatusTip(ui("Добавить к карте объекты другой карты со сдвигом"));
  connect(merge, &QAction::triggered, this, &MainWindow::mergeFromDialog);
  file->insertAction(before, merge);
  recentMenu_ = new QMenu(ui("Недавние файлы"), file);
  recentMenu_->setObjectName(QStringLiteral("recentMenu"));
  file->insertMenu(before, recentMenu_);

  QMenu* help = menuBar()->addMenu(ui("&Справка"));
  help->setObjectName(QStringLiteral("helpMenu"));
  auto* about = new QAction(ui("О программе…"), this);
  about->setShortcut(QKeySequence::HelpContents);
  connect(about, &QAction::triggered, this, &MainWindow::showAbout);
  help->addAction(about);
  auto* aboutQt = new QAction(ui("О Qt…"), this);
  connect(aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);
  help->addAction(aboutQt);

  setAcceptDrops(true);
  rebuildRecentMenu();
}

void MainWindow::restoreWindow()
{
  const QSettings s = settings();
  // Fails when no geometry has been stored yet. The window is then only ever shrunk: a 1920 x 1080
  // work area limits it to 1728 x 972, and a smaller window keeps its size.
  if (!restoreGeometry(s.value(QStringLiteral("window/geometry")).toByteArray())) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QSize room = screen->availableGeometry().size() * 9 / 10;
      resize(size().boundedTo(room));
    }
  }
}

QStringList MainWindow::recentFiles() const
{
  return settings().value(QStringLiteral("recentFiles")).toStringList();
}

void MainWindow::rememberFile(const QString& path)
{
  const QString abs = QFileInfo(path).absoluteFilePath();
  QStringList files = recentFiles();
  // Removing the path before prepending it moves a reopened file to the front instead of listing
  // it twice.
  files.removeAll(abs);
  files.prepend(abs);
  // A loop, so a stored list longer than the limit is cut down as well.
  while (files.size() > kRecentCount)
    files.removeLast();
  settings().setValue(QStringLiteral("recentFiles"), files);
  // QSettings objects on the same file share their values within the process, so the menu already
  // sees the list written above.
  rebuildRecentMenu();
  // This changes the scale and origin of whatever map is loaded, so the file should be in the map
  // before rememberFile is called.
  restoreView(path);
}

void MainWindow::forgetFile(const QString& path)
{
  QStringList files = recentFiles();
  // The list is written back only when the path was really in it.
  if (files.removeAll(QFileInfo(path).absoluteFilePath()) > 0)
    settings().setValue(QStringLiteral("recentFiles"), files);
  rebuildRecentMenu();
}

void MainWindow::rebuildRecentMenu()
{
  // The menu does not exist until setupSettings has run.
  if (recentMenu_ == nullptr)
    return;
  recentMenu_->clear();
  const QStringList files = recentFiles();
  for (qsizetype i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    // Entries get the mnemonics 1 to 8. The path is filled in last, so a "%1" inside a file name
    // is not taken for a placeholder.
    QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
    connect(a, &QAction::triggered, this, [this, path] { openMap(path); });
  }
  recentMenu_->setEnabled(!files.isEmpty());
}

void MainWindow::restoreView(const QString& path)
{
  QSettings s = settings();
  s.beginGroup(viewKey(path));
  bool okScale = false, okX = false, okY = false;
  const int scale = s.value(QStringLiteral("scale")).toInt(&okScale);
  const double x = s.value(QStringLiteral("x")).toDouble(&okX);
  const double y = s.value(QStringLiteral("y")).toDouble(&okY);
  // A file without a saved view has none of the keys, and one missing or unreadable value rejects
  // all three, so a view is not half restored. A scale below 1 is refused because other code
  // divides by it, as in 100 / Scale.
  if (!okScale || !okX || !okY || scale < 1)
    return;
  // Painting is held back while scale and origin change together; viewChanged then brings the rest
  // of the window up to date once.
  map_->DisablePaint();
  map_->SetScale(scale);
  map_->SetXWind(Single(x));
  map_->SetYWind(Single(y));
  map_->EnablePaint();
  viewChanged();
}

void MainWindow::saveView()
{
  // A map without a file of its own has no key to save its view under.
  if (path_.isEmpty())
    return;
  QSettings s = settings();
  s.beginGroup(viewKey(path_));
  s.setValue(QStringLiteral("scale"), map_->Scale());
  s.setValue(QStringLiteral("x"), double(map_->XWind()));
  s.setValue(QStringLiteral("y"), double(map_->YWind()));
}

void MainWindow::closeEvent(QCloseEvent* e)
{
  saveView();
  settings().setValue(QStringLiteral("window/geometry"), saveGeometry());
  QMainWindow::closeEvent(e);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
  // Without acceptance here Qt sends no drop event, so a drag that holds no local file is refused
  // from the start.
  if (!droppedFile(e->mimeData()).isEmpty())
    e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e)
{
  const QString path = droppedFile(e->mimeData());
  if (path.isEmpty())
    return;
  e->acceptProposedAction();
  openMap(path);
}

void MainWindow::mergeFromDialog()
{
  TOpenDialog files;
  files.Title = ui("Объединить с картой");
  files.Filter = ui("Карты|*.map;*.txt|Все файлы|*");
  files.Options |= ofFileMustExist;
  if (!files.Execute())
    return;
  QDialog ask(this);
  ask.setWindowTitle(ui("Сдвиг добавляемой карты"));
  auto* form = new QFormLayout(&ask);
  auto* dx = new QDoubleSpinBox(&ask);
  auto* dy = new QDoubleSpinBox(&ask);
  for (QDoubleSpinBox* box : {dx, dy}) {
    // A QDoubleSpinBox starts with the range 0 to 99.99, which would allow neither negative nor
    // large shifts.
    box->setRange(-1e9, 1e9);
    box->setDecimals(1);
  }
  form->addRow(ui("По X:"), dx);
  form->addRow(ui("По Y:"), dy);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
  connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
  form->addRow(buttons);
  // Cancelling either dialog leaves the map untouched.
  if (ShowModal(ask) == mrOk)
    mergeMap(files.FileName, dx->value(), dy->value());
}

bool MainWindow::mergeMap(const QString& path, double dx, double dy)
{
  // Taken before the merge for the message at the end: 1200 objects before and 1350 after report
  // 150 added.
  const Integer before = map_->GetCount();
  try {
    if (startsAsTextMap(path)) {
      // The text format is read by a map of its own and handed over as a binary stream.
      TKorvane other;
      other.ImportFromText(path);
      TMemoryStream bytes;
      other.SaveToStream(bytes);
      // Back to the start, so that the merge reads from the first byte just written.
      bytes.SetPosition(0);
      map_->MergeFromStream(Single(dx), Single(dy), bytes);
    } else {
      TFileStream in(path, fmOpenRead);
      map_->MergeFromStream(Single(dx), Single(dy), in);
    }
  } catch (const std::exception& e) {
    (void)MessageDlg(ui("Не удалось объединить с картой «%1»: %2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                     TMsgDlgType::mtError, mbOK);
    return false;
  }
  // Reached only after a merge that threw nothing: the picture is redrawn, then the street list
  // and the view displays follow the enlarged map.
  map_->SetRedrawNeeded(true);
  map_->Risovan();
  map_->Repaint();
  refreshStreets();
  viewChanged();
  statusBar()->showMessage(ui("Добавлено объектов: %1").arg(map_->GetCount() - before), 10000);
  return true;
}

void MainWindow::showAbout()
{
  (void)MessageDlg(ui("mapedit %1 — редактор карт города на компонентах Korvane.\n\n"
                      "Мышь: колесо и двойной щелчок — масштаб, перетаскивание средней кнопкой "
                      "или левой по пустому месту — сдвиг, щелчок — сведения об объекте.")
                       .arg(QStringLiteral(KORVANE_MAPEDIT_VERSION)),
                   TMsgDlgType::mtInformation, mbOK);
}

}  // namespace korvane
