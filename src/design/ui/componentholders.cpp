// componentholders: the placeholders' look: a framed square with the component's initials.
#include "design/ui/componentholders.h"

#include <QPainter>

namespace korvane::holders {

namespace {
// Paints two small fixed-size widgets that each own a non-widget component. Both constructors
// create the component as a child, so Qt deletes it with its holder, and both paint events end
// here.
void paintHolder(QWidget& w, const QString& initials)
{
  QPainter p(&w);
  p.fillRect(w.rect(), QColor(0xF0, 0xF0, 0xE0));
  p.setPen(Qt::darkGray);
  // A one-pixel pen draws one past the rectangle's size: 31 wide fills columns 0 to 31 of a
  // 32-pixel widget.
  p.drawRect(w.rect().adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawText(w.rect(), Qt::AlignCenter, initials);
}
}  // namespace

TQelIcon::TQelIcon(QWidget* Owner) : QWidget(Owner), icons_(new korvane::TQelIcon(this))
{
  setFixedSize(32, 32);
  setToolTip(QStringLiteral("TQelIcon"));
}

void TQelIcon::paintEvent(QPaintEvent*) { paintHolder(*this, QStringLiteral("Ico")); }

TQelHugeBitmap::TQelHugeBitmap(QWidget* Owner) : QWidget(Owner), raster_(new korvane::TQelHugeBitmap(this))
{
  setFixedSize(32, 32);
  setToolTip(QStringLiteral("TQelHugeBitmap"));
}

void TQelHugeBitmap::paintEvent(QPaintEvent*) { paintHolder(*this, QStringLiteral("Ras")); }

}  // namespace korvane::holders
