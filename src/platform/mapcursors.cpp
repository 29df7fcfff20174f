// mapcursors: the map cursors drawn with QPainter, antialiasing off so that every edge is a
// whole pixel: white shapes with a black outline, which show on dark and light maps alike.
// The directional families are drawn once and mirrored or turned as whole images, so the
// eight directions are exact copies of each other.
#include "platform/mapcursors.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QTransform>

namespace korvane {
namespace {

constexpr int kSize = 32;

QImage blank()
{
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

//! A white shape with a black outline of one pixel.
void outlined(QPainter& p, const QPainterPath& path)
{
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawPath(path);
}

QPainterPath polygonPath(std::initializer_list<QPoint> points)
{
  QPainterPath path;
  path.addPolygon(QPolygonF(QPolygon(QList<QPoint>(points))));
  path.closeSubpath();
  return path;
}

// ---- whole-image moves, with the hot spot carried along ----

CursorImage mirrored(const CursorImage& c, bool horizontal, bool vertical)
{
  const QPoint h(horizontal ? kSize - 1 - c.hotSpot.x() : c.hotSpot.x(),
                 vertical ? kSize - 1 - c.hotSpot.y() : c.hotSpot.y());
  return {c.image.mirrored(horizontal, vertical), h};
}

//! A quarter turn clockwise.
CursorImage turned(const CursorImage& c)
{
  return {c.image.transformed(QTransform().rotate(90)), QPoint(kSize - 1 - c.hotSpot.y(), c.hotSpot.x())};
}

// ---- edge scrolling: a broad arrow with its tip at the edge ----

CursorImage edgeLeft()
{
  QImage image = blank();
  QPainter p(&image);
  outlined(p, polygonPath({{0, 15}, {12, 3}, {12, 10}, {28, 10}, {28, 21}, {12, 21}, {12, 28}, {0, 16}}));
  return {image, QPoint(0, 15)};
}

CursorImage edgeLeftUp()
{
  QImage image = blank();
  QPainter p(&image);
  outlined(p, polygonPath({{0, 0}, {16, 0}, {10, 6}, {27, 23}, {23, 27}, {6, 10}, {0, 16}}));
  return {image, QPoint(0, 0)};
}

// ---- middle-button scrolling: the origin ring and an arrowhead toward the travel ----

void originRing(QPainter& p)
{
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRect(10, 10, 11, 11));
  p.drawEllipse(QRect(13, 13, 5, 5));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRect(15, 15, 2, 2));
}

CursorImage middleLeft()
{
  QImage image = blank();
  QPainter p(&image);
  originRing(p);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon(QList<QPoint>{{1, 15}, {9, 7}, {9, 24}, {1, 16}}));
  return {image, QPoint(15, 15)};
}

CursorImage middleLeftUp()
{
  QImage image = blank();
  QPainter p(&image);
  originRing(p);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPolygon(QPolygon(QList<QPoint>{{1, 1}, {12, 1}, {1, 12}}));
  return {image, QPoint(15, 15)};
}

// ---- the single cursors ----

CursorImage lens()
{
  QImage image = blank();
  QPainter p(&image);
  // The handle first, so the rim covers its end.
  outlined(p, polygonPath({{17, 20}, {20, 17}, {30, 27}, {27, 30}}));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRect(1, 1, 22, 22));
  p.drawEllipse(QRect(4, 4, 16, 16));
  // A plus in the glass.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRect(8, 12, 9, 1));
  p.drawRect(QRect(12, 8, 1, 9));
  return {image, QPoint(12, 12)};
}

CursorImage rotate()
{
  QImage image = blank();
  QPainter p(&image);
  // Three quarters of a broad ring, open at the upper right, and the arrowhead at its end.
  QPainterPath ring;
  ring.arcMoveTo(QRectF(3, 3, 25, 25), 90);
  ring.arcTo(QRectF(3, 3, 25, 25), 90, 270);
  ring.arcTo(QRectF(9, 9, 13, 13), 0, -270);
  ring.closeSubpath();
  QPainterPath head = polygonPath({{15, 0}, {22, 6}, {15, 12}});
  outlined(p, ring.united(head));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRect(QRect(15, 15, 2, 2));
  return {image, QPoint(15, 15)};
}

CursorImage movePixel()
{
  QImage image = blank();
  QPainter p(&image);
  QPainterPath cross = polygonPath({{15, 0}, {21, 6}, {17, 6}, {17, 13}, {24, 13}, {24, 9}, {30, 15},
                                    {24, 21}, {24, 17}, {17, 17}, {17, 24}, {21, 24}, {15, 30},
                                    {9, 24}, {13, 24}, {13, 17}, {6, 17}, {6, 21}, {0, 15}, {6, 9},
                                    {6, 13}, {13, 13}, {13, 6}, {9, 6}});
  outlined(p, cross);
  // The vertex: a hollow square round the hot spot.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRect(12, 12, 6, 6));
  p.setBrush(Qt::black);
  p.drawRect(QRect(15, 15, 0, 0));
  return {image, QPoint(15, 15)};
}

CursorImage eyedropper()
{
  QImage image = blank();
  QPainter p(&image);
  // The tube from the tip at the lower left up to the bulb at the upper right.
  outlined(p, polygonPath({{0, 31}, {1, 26}, {15, 12}, {19, 16}, {5, 30}}));
  outlined(p, polygonPath({{13, 10}, {15, 8}, {23, 16}, {21, 18}}));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::black);
  p.drawEllipse(QRect(20, 3, 8, 8));
  return {image, QPoint(0, 31)};
}

CursorImage hand()
{
  QImage image = blank();
  QPainter p(&image);
  QPainterPath h;
  h.addRoundedRect(QRectF(9, 4, 4, 15), 2, 2);    // index
  h.addRoundedRect(QRectF(13, 2, 4, 17), 2, 2);   // middle
  h.addRoundedRect(QRectF(17, 3, 4, 16), 2, 2);   // ring
  h.addRoundedRect(QRectF(21, 6, 4, 14), 2, 2);   // little
  h.addRoundedRect(QRectF(9, 14, 16, 14), 4, 4);  // palm
  h.setFillRule(Qt::WindingFill);
  QPainterPath thumb = polygonPath({{3, 14}, {6, 12}, {12, 19}, {11, 25}});
  outlined(p, h.simplified().united(thumb));
  // The gaps between the fingers.
  p.setPen(QPen(Qt::black, 1));
  for (int x : {13, 17, 21})
    p.drawLine(x, 8, x, 17);
  return {image, QPoint(16, 19)};
}

}  // namespace

CursorImage MapCursorImage(TCursor id)
{
  // The eight directions in the table's order: left, up, right, down, left-up, right-up,
  // right-down, left-down.
  auto direction = [](const CursorImage& left, const CursorImage& leftUp, int d) -> CursorImage {
    switch (d) {
      case 0: return left;
      case 1: return turned(left);
      case 2: return mirrored(left, true, false);
      case 3: return mirrored(turned(left), false, true);
      case 4: return leftUp;
      case 5: return mirrored(leftUp, true, false);
      case 6: return mirrored(leftUp, true, true);
      default: return mirrored(leftUp, false, true);
    }
  };
  if (id >= 1000 && id <= 1007)
    return direction(edgeLeft(), edgeLeftUp(), id - 1000);
  if (id >= 1011 && id <= 1018)
    return direction(middleLeft(), middleLeftUp(), id - 1011);
  switch (id) {
    case kCursorLens: return lens();
    case kCursorRotate: return rotate();
    case kCursorMovePixel: return movePixel();
    case kCursorEyedropper: return eyedropper();
    case kCursorHand: return hand();
    default: return {};
  }
}

void RegisterMapCursors()
{
  for (TCursor id = kFirstMapCursor; id <= kLastMapCursor; ++id) {
    const CursorImage c = MapCursorImage(id);
    Screen()->SetCursors(id, QCursor(QPixmap::fromImage(c.image), c.hotSpot.x(), c.hotSpot.y()));
  }
}

}  // namespace korvane
