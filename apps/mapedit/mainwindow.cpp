// MainWindow: menus, toolbar, scroll bars and status bar around the map control.
#include "mainwindow.h"

#include <QAction>
#include <QApplication>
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
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSizeF>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <exception>

#include "control/korvane.h"
#include "platform/ansistring.h"
#include "platform/dialogs.h"
#include "platform/keys.h"
#include "view/paintpipeline.h"
#include "output/printdevice.h"

namespace korvane {
namespace {

//! The text interchange format starts with the line "[HEADER+]" (after blank lines); a
//! binary map never does.
bool isTextMap(const QString& path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = f.read(64 * 1024);
  for (const QByteArray& line : head.split('\n')) {
    const QByteArray t = line.trimmed();
    if (!t.isEmpty())
      return t == "[HEADER+]";
  }
  return false;
}

//! A map coordinate as a scroll-bar position: whole units, kept inside the int range.
int barValue(double v) { return int(std::clamp(std::round(v), -1e9, 1e9)); }

//! The window's width and height in map units at the map's scale.
QSizeF windowExtent(const TKorvane& map)
{
  return {map.ClientWidth() * 100.0 / map.Scale(), map.ClientHeight() * 100.0 / map.Scale()};
}

}  // namespace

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
  progress_->setVisible(false);
  statusBar()->addWidget(scaleLabel_);
  statusBar()->addWidget(pointerLabel_, 1);
  statusBar()->addPermanentWidget(progress_);

  buildActions();

  connect(hbar_, &QScrollBar::valueChanged, this, [this](int v) {
    map_->SetXWind(Single(v));
    viewChanged();
  });
  connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
    map_->SetYWind(Single(v));
    viewChanged();
  });
  map_->OnChangeScale = [this](QObject*) { viewChanged(); };
  map_->OnResize = [this](QObject*) { viewChanged(); };
  map_->OnMouseMove = [this](QObject*, TShiftState, Integer x, Integer y) { showPointer(x, y); };
  map_->OnProgress = [this](QObject*, Integer position) { progress(position); };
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
    key = 0;
  };

  setWindowTitle(QStringLiteral("mapedit"));
  resize(1100, 800);
  viewChanged();
  map_->SetFocus();
}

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
  connect(numbers, &QAction::toggled, this, [this](bool on) { map_->Options().SetmpNumberDom(on); });

  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  file->addAction(open);
  file->addSeparator();
  file->addAction(quit);
  addOutputActions(file, quit);
  QMenu* view = menuBar()->addMenu(QStringLiteral("&Вид"));
  view->addAction(zoomIn);
  view->addAction(zoomOut);
  view->addAction(fit);
  view->addSeparator();
  view->addAction(numbers);

  QToolBar* tools = addToolBar(QStringLiteral("Панель инструментов"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tools->setMovable(false);
  tools->addAction(open);
  tools->addSeparator();
  tools->addAction(zoomIn);
  tools->addAction(zoomOut);
  tools->addAction(fit);
}

bool MainWindow::openMap(const QString& path)
{
  progress_->setValue(0);
  progress_->setVisible(true);
  statusBar()->showMessage(QStringLiteral("Загрузка…"));
  bool ok = true;
  try {
    if (isTextMap(path)) {
      map_->ImportFromText(path);
    } else {
      map_->SetFileName(path);
      map_->Load();
    }
  } catch (const std::exception& e) {
    ok = false;
    (void)MessageDlg(QStringLiteral("Не удалось открыть карту %1:\n%2")
                         .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())),
                     TMsgDlgType::mtError, mbOK);
  }
  progress_->setVisible(false);
  statusBar()->clearMessage();
  if (ok) {
    path_ = path;
    const QString name = AnsiToUnicode(map_->NameMap());
    const QString file = QFileInfo(path).fileName();
    setWindowTitle(name.isEmpty() ? QStringLiteral("%1 — mapedit").arg(file)
                                  : QStringLiteral("%1 (%2) — mapedit").arg(name, file));
  }
  viewChanged();
  return ok;
}

void MainWindow::openFromDialog()
{
  TOpenDialog dialog;
  dialog.Title = QStringLiteral("Открыть карту");
  dialog.Filter = QStringLiteral("Карты|*.map;*.txt|Все файлы|*");
  dialog.InitialDir = path_.isEmpty() ? QString() : QFileInfo(path_).path();
  dialog.Options |= ofFileMustExist;
  if (dialog.Execute())
    openMap(dialog.FileName);
}

void MainWindow::zoomBy(double factor)
{
  map_->SetScale(Integer(std::clamp(std::lround(map_->Scale() * factor), long(kMinScale), long(kMaxScale))));
}

void MainWindow::fitToMap()
{
  MapRect bounds;
  if (ObjectsBounds(map_->Objects(), bounds))
    map_->View(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2);
}

void MainWindow::pan(double fx, double fy)
{
  const QSizeF window = windowExtent(*map_);
  const double w = window.width();
  const double h = window.height();
  if (fx != 0)
    map_->SetXWind(Single(map_->XWind() + fx * w));
  if (fy != 0)
    map_->SetYWind(Single(map_->YWind() + fy * h));
  viewChanged();
}

void MainWindow::viewChanged()
{
  const QSizeF window = windowExtent(*map_);
  const double w = window.width();
  const double h = window.height();
  MapRect b{map_->XWind(), map_->YWind(), Single(map_->XWind() + w), Single(map_->YWind() + h)};
  (void)ObjectsBounds(map_->Objects(), b);
  // The bars run over the map with half a window to spare on either side, and always
  // include where the view stands.
  const auto setBar = [](QScrollBar* bar, double lo, double hi, double page, double at) {
    const QSignalBlocker block(bar);
    bar->setRange(barValue(std::min(lo - page / 2, at)), barValue(std::max(hi - page / 2, at)));
    bar->setPageStep(std::max(1, barValue(page)));
    bar->setSingleStep(std::max(1, barValue(page / 10)));
    bar->setValue(barValue(at));
  };
  setBar(hbar_, b.X1, b.X2, w, map_->XWind());
  setBar(vbar_, b.Y1, b.Y2, h, map_->YWind());
  scaleLabel_->setText(QStringLiteral("Масштаб: %1 %").arg(map_->Scale()));
}

void MainWindow::showPointer(int x, int y)
{
  Single mx = Single(x);
  Single my = Single(y);
  map_->TransKoordToMap(mx, my);
  pointerLabel_->setText(QStringLiteral("X: %1   Y: %2").arg(double(mx), 0, 'f', 1).arg(double(my), 0, 'f', 1));
}

void MainWindow::progress(int position)
{
  // The load runs on this thread: paint the bar now rather than wait for the event loop.
  progress_->setValue(std::clamp(position, 0, 100));
  progress_->repaint();
}

// ---- printing and export ----------------------------------------------------------------------

void MainWindow::addOutputActions(QMenu* file, QAction* before)
{
  const auto report = [this](const std::exception& e) {
    (void)MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOK);
  };

  auto* print = new QAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Печать…"), this);
  print->setObjectName(QStringLiteral("actionPrint"));
  print->setShortcut(QKeySequence::Print);
  connect(print, &QAction::triggered, this, [this, report] {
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
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, report](QPrinter* target) {
      QtPrintDevice device(*target);
      map_->SetPrintDevice(&device);
      map_->SetPrintTitle(map_->NameMap());
      try {
        map_->SystemPrint(0);
      } catch (const std::exception& e) {
        report(e);
      }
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
    dialog.Options = ofOverwritePrompt | ofPathMustExist;
    if (!dialog.Execute())
      return;
    QString path = dialog.FileName;
    static const char* const kByFilter[] = {"wmf", "svg", "pdf", "png"};
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("wmf") && suffix != QLatin1String("svg") && suffix != QLatin1String("pdf") &&
        suffix != QLatin1String("png")) {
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
        map_->Risovan();
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !QImageWriter(&out, "png").write(map_->Picture().Bitmap().image()) ||
            !out.commit())
          throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, out.errorString()).toStdString());
      }
    } catch (const std::exception& e) {
      report(e);
    }
  });

  file->insertAction(before, print);
  file->insertAction(before, preview);
  file->insertAction(before, exportAs);
  file->insertSeparator(before);
}

}  // namespace korvane
