// ScaleBar: the scale bar overlay of the map window.
#include "scalebar.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace korvane {
namespace {

// Turns the map's ground resolution into a captioned bar in the lower-left corner of the map. Each
// call of setMetresPerPixel picks a round length, derives the bar's pixels and caption from it,
// then lays out and shows the widget. paintEvent draws from those stored values, so they must be
// set before place sizes the plate.
constexpr int kMaxBarPixels = 140;
constexpr int kMargin = 10;

}  // namespace

ScaleBar::ScaleBar(QWidget* map) : QWidget(map)
{
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setObjectName(QStringLiteral("scaleBar"));
  hide();
}

double ScaleBar::roundLength(double metresPerPixel, int maxPixels)
{
  // Written as a negation so that NaN is turned away too.
  if (!(metresPerPixel > 0) || maxPixels <= 0)
    return 0;
  const double most = metresPerPixel * maxPixels;
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  // Longest step first: 1.25 m per pixel over 140 pixels gives 175 and a power of 100; 500 and 200
  // do not fit, so the answer is 100 m, drawn 80 pixels long.
  for (const double step : {5.0, 2.0, 1.0})
    if (step * power <= most)
      return step * power;
  // Reached only when rounding in log10 or pow puts the power just above the limit.
  return power;
}

void ScaleBar::setMetresPerPixel(double metres)
{
  const double length = roundLength(metres, kMaxBarPixels);
  if (length <= 0 || !std::isfinite(length)) {
    pixels_ = 0;
    caption_.clear();
    hide();
    return;
  }
  pixels_ = std::max(1, int(std::lround(length / metres)));
  caption_ = length >= 1000 ? QCoreApplication::translate("mapedit", "%1 км").arg(length / 1000)
                            : QCoreApplication::translate("mapedit", "%1 м").arg(length);
  place();
  show();
  raise();
  update();
}

void ScaleBar::place()
{
  const QFontMetrics fm(font());
  // The 12 leaves 6 pixels on each side, matching x0 in paintEvent.
  const int w = std::max(pixels_, fm.horizontalAdvance(caption_)) + 12;
  const int h = fm.height() + 16;
  const QWidget* map = parentWidget();
  setGeometry(kMargin, std::max(0, map->height() - h - kMargin), w, h);
}

void ScaleBar::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  // A pale plate keeps the bar readable on any part of the map.
  p.fillRect(rect(), QColor(255, 255, 255, 190));
  const QFontMetrics fm(font());
  const int x0 = 6;
  const int y = height() - 6;
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.drawLine(x0, y, x0 + pixels_, y);
  p.drawLine(x0, y - 5, x0, y);
  p.drawLine(x0 + pixels_, y - 5, x0 + pixels_, y);
  p.drawText(QRect(x0, 2, width() - x0, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

}  // namespace korvane
