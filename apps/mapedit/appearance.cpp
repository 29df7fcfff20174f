// MainWindow's appearance: a calm background and softened category fills of mapedit's own
// (the control keeps its construction defaults; mapedit sets these after creating the map),
// the antialiasing option for the map picture (the overlays on the window stay exact),
// and notes left out below a scale.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSettings>

#include "control/korvane.h"
#include "mainwindow.h"
#include "platform/graphics.h"

namespace korvane {
namespace {

QString ui(const char* text) { return QCoreApplication::translate("mapedit", text); }

//! The paper of the map: a warm light grey.
constexpr TColor kCalmBackground = 0x00E6ECEF;  // $00BBGGRR
//! Notes are drawn from this scale on; below it only when their icon is large enough.
constexpr Integer kNotesFromScale = 60;

//! Mixes Share (0 ... 256) of B into A.
TColor mix(TColor a, TColor b, int share)
{
  const auto channel = [share](int x, int y) { return (x * (256 - share) + y * share) / 256; };
  return TColor(channel(GetRValue(a), GetRValue(b)) | channel(GetGValue(a), GetGValue(b)) << 8 |
                channel(GetBValue(a), GetBValue(b)) << 16);
}

}  // namespace

void MainWindow::setupAppearance(QMenu* view)
{
  map_->SetBackgroundColor(kCalmBackground);
  map_->SetMinZametka(kNotesFromScale);

  // Solid fills of areas lose a third of their strength towards the paper: the categories
  // keep their hues, lines and labels keep theirs.
  auto* calm = new QAction(ui("Спокойные цвета"), this);
  calm->setCheckable(true);
  calm->setStatusTip(ui("Приглушить заливку площадных объектов"));
  const auto applyCalm = [this](bool on) {
    if (on)
      map_->OnPaintObject = [](const TQELMapObjectMem& obj, TPen&, TBrush& brush) {
        if (obj.Tag == okPolygon && brush.Style() == TBrushStyle::bsSolid)
          brush.SetColor(mix(ColorToRGB(brush.Color()), kCalmBackground, 80));
      };
    else
      map_->OnPaintObject = nullptr;
    map_->SetRedrawNeeded(true);
    map_->Risovan();
    map_->Repaint();
  };
  connect(calm, &QAction::toggled, this, applyCalm);

  auto* smooth = new QAction(ui("Сглаживание"), this);
  smooth->setObjectName(QStringLiteral("antialiasAction"));
  smooth->setCheckable(true);
  smooth->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  smooth->setStatusTip(ui("Рисовать карту со сглаженными линиями и текстом"));
  connect(smooth, &QAction::toggled, this, &MainWindow::setAntialiasing);

  // The guide lines with their coordinate labels are the control's default; on a city map they
  // are a drafting aid, so mapedit starts without them and offers them in the View menu.
  auto* guides = new QAction(ui("Направляющие"), this);
  guides->setObjectName(QStringLiteral("guidesAction"));
  guides->setCheckable(true);
  guides->setStatusTip(ui("Показывать направляющие линии с координатами"));
  connect(guides, &QAction::toggled, this, [this](bool on) {
    map_->Options().SetmpGuideLines(on);
    map_->Repaint();
  });

  view->addSeparator();
  view->addAction(smooth);
  view->addAction(calm);
  view->addAction(guides);

  QSettings s = settings();
  calm->setChecked(s.value(QStringLiteral("view/calmColours"), true).toBool());
  smooth->setChecked(s.value(QStringLiteral("view/antialiasing"), true).toBool());
  guides->setChecked(s.value(QStringLiteral("view/guides"), false).toBool());
  map_->Options().SetmpGuideLines(guides->isChecked());
  connect(guides, &QAction::toggled, this, [](bool on) { settings().setValue(QStringLiteral("view/guides"), on); });
  connect(calm, &QAction::toggled, this, [](bool on) { settings().setValue(QStringLiteral("view/calmColours"), on); });
  connect(smooth, &QAction::toggled, this, [](bool on) { settings().setValue(QStringLiteral("view/antialiasing"), on); });
}

void MainWindow::setAntialiasing(bool on)
{
  antialias_ = on;
  // The picture's canvas only; the window surface, where the overlays are drawn with XOR,
  // stays without it.
  map_->GetCanvas().SetAntialiasing(on);
  map_->SetRedrawNeeded(true);
  map_->Risovan();
  map_->Repaint();
}

}  // namespace korvane
