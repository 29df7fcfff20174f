// MainWindow's navigation: panning with a left drag on empty map in the pick instrument (the
// middle button is the map's own scroll toward the pointer), zooming in with a double click
// about the pointer, the "1:N"
// display with the scale bar, and the pointer's coordinates kept current after every view
// change (zoom, keys, scroll bars), not only when the mouse moves.
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <cmath>

#include "control/korvane.h"
#include "mainwindow.h"
#include "scalebar.h"
#include "view/mapview.h"

namespace korvane {

void MainWindow::setupNavigation()
{
  ratioLabel_ = new QLabel(this);
  ratioLabel_->setObjectName(QStringLiteral("ratioLabel"));
  statusBar()->insertWidget(1, ratioLabel_);
  scaleBar_ = new ScaleBar(map_);
  map_->OnAfterScroll = [this](QObject*) { viewChanged(); };

  map_->OnMouseDown = [this](QObject*, TMouseButton button, TShiftState shift, Integer x, Integer y) {
    if ((shift & ssDouble) != 0) {  // the second press of a double click
      if (button == TMouseButton::mbLeft)
        zoomInAt(x, y);
      return;
    }
    bool pan = false;
    if (button == TMouseButton::mbLeft && map_->Instrument() == iPick) {
      const int index = objectAt(x, y);
      identify(index);
      pan = index < 0;  // a drag on empty map moves the view
    }
    if (pan) {
      panning_ = true;
      panFrom_ = QPoint(x, y);
      map_->setCursor(Qt::ClosedHandCursor);
    }
  };
  map_->OnMouseMove = [this](QObject*, TShiftState, Integer x, Integer y) {
    if (panning_ && QPoint(x, y) != panFrom_) {
      const double unit = 100.0 / map_->Scale();
      const double dx = (x - panFrom_.x()) * unit;
      const double dy = (y - panFrom_.y()) * unit;
      panFrom_ = QPoint(x, y);
      map_->DisablePaint();
      map_->SetXWind(Single(map_->XWind() - dx));
      map_->SetYWind(Single(map_->YWind() - dy));
      map_->EnablePaint();
      viewChanged();
    }
    showPointer(x, y);
  };
  map_->OnMouseUp = [this](QObject*, TMouseButton, TShiftState, Integer, Integer) {
    if (!panning_)
      return;
    panning_ = false;
    map_->SetCursor(map_->Cursor());  // the control's own cursor again
  };
}

void MainWindow::zoomInAt(int x, int y)
{
  Single mx = Single(x), my = Single(y);
  map_->TransKoordToMap(mx, my);
  const Integer scale = Integer(std::clamp(2L * map_->Scale(), long(kMinScale), long(kMaxScale)));
  // A client point shows XWind + x * 100 / Scale: keep (mx, my) under (x, y).
  const double unit = 100.0 / scale;
  map_->DisablePaint();
  map_->SetScale(scale);
  map_->SetXWind(Single(mx - x * unit));
  map_->SetYWind(Single(my - y * unit));
  map_->EnablePaint();
  viewChanged();
}

QString MainWindow::scaleRatioText() const
{
  // A map unit is a millimetre of the sheet at 1 : Mashtab (lengths convert as
  // units x Mashtab / 1000 metres); a logical pixel shows 100 / Scale units and is
  // 25.4 / dpi millimetres long on the screen.
  const int mashtab = map_->Mashtab();
  if (mashtab <= 0)
    return {};
  const double dpi = std::max(1, map_->logicalDpiX());
  const double n = mashtab * 100.0 / map_->Scale() * dpi / 25.4;
  return QStringLiteral("1:%1").arg(qint64(std::llround(n)));
}

void MainWindow::scaleShown()
{
  if (ratioLabel_ != nullptr)
    ratioLabel_->setText(scaleRatioText());
  if (scaleBar_ != nullptr)
    scaleBar_->setMetresPerPixel(map_->Mashtab() / (10.0 * map_->Scale()));
  if (foundMark_ != nullptr)
    foundMark_->hide();  // it framed the object where it was
  refreshPointer();
}

void MainWindow::refreshPointer()
{
  const QPoint at = map_->mapFromGlobal(QCursor::pos()) - QPoint(map_->BorderWidth(), map_->BorderWidth());
  if (0 <= at.x() && at.x() < map_->ClientWidth() && 0 <= at.y() &&
      at.y() < map_->ClientHeight())
    showPointer(at.x(), at.y());
}

}  // namespace korvane
