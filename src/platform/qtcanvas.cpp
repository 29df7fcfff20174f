// qtcanvas: the QPainter engine and the helpers that make canvases over Qt paint devices.
#include "platform/qtcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include <QFontMetrics>
#include <QPaintDevice>
#include <QTransform>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

namespace {

//! r as a QRect. Its sizes must fit an int: rectangles from outside are first kept within
//! reach of the device (see QtRasterEngine::withinReach).
QRect toQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

//! True when toQRect(r) holds r: its sizes fit an int.
bool fitsQRect(const TRect& r)
{
  const auto fits = [](std::int64_t v) { return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max(); };
  return fits(std::int64_t(r.Right) - r.Left) && fits(std::int64_t(r.Bottom) - r.Top);
}

//! r with its sizes taken in 64 bits: a rectangle from outside may span more than an int.
QRectF sizedF(const TRect& r)
{
  return QRectF(r.Left, r.Top, qreal(std::int64_t(r.Right) - r.Left), qreal(std::int64_t(r.Bottom) - r.Top));
}

//! The box a shape's outline runs along: GDI boxes leave out their right and bottom edges,
//! while Qt's outline of QRect(x, y, w, h) covers x ... x + w.
QRect outlineBox(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1); }

// Points and rows beyond this bound are handled apart (texts drawn about their own point,
// recorded rows kept here), so that every offset by a size or a margin fits an int.
constexpr std::int64_t kCoordinateLimit = std::numeric_limits<int>::max() / 4;

// Edges kept within reach of the device stay within this bound: a window origin may put
// the device anywhere in the range of an int, and the edges may still be moved by a pixel.
constexpr std::int64_t kEdgeLimit = std::numeric_limits<int>::max() - 2;

// How far beyond the device a shape's box may reach before it is cut down. An outline's
// dashes and an ellipse's curve depend on the whole box, so only boxes far beyond anything
// the map draws (its device coordinates stay within +-16000) are cut.
constexpr int kShapeSlack = 1 << 16;

// Nearer than this to the visible area a text is drawn as usual: no coordinate of its
// drawing then comes near the end of an int.
constexpr std::int64_t kTextNear = 1 << 20;

Qt::PenStyle geometricDash(TPenStyle s)
{
  switch (s) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
  }
}

//! The dash patterns of GDI's one-pixel pens, in pixels.
QList<qreal> cosmeticDashes(TPenStyle s)
{
  switch (s) {
    case TPenStyle::psDash: return {18, 6};
    case TPenStyle::psDot: return {3, 3};
    case TPenStyle::psDashDot: return {9, 6, 3, 6};
    case TPenStyle::psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

Qt::PenCapStyle qtCap(TPenCap c)
{
  switch (c) {
    case TPenCap::Square: return Qt::SquareCap;
    case TPenCap::Flat: return Qt::FlatCap;
    default: return Qt::RoundCap;
  }
}

Qt::PenJoinStyle qtJoin(TPenJoin j)
{
  switch (j) {
    case TPenJoin::Bevel: return Qt::BevelJoin;
    case TPenJoin::Miter: return Qt::MiterJoin;
    default: return Qt::RoundJoin;
  }
}

QPainter::CompositionMode penComposition(TPenMode m)
{
  using C = QPainter::CompositionMode;
  switch (m) {
    case TPenMode::pmNot: return C::RasterOp_NotDestination;
    case TPenMode::pmNotCopy: return C::RasterOp_NotSource;
    case TPenMode::pmXor: return C::RasterOp_SourceXorDestination;
    case TPenMode::pmNotXor: return C::RasterOp_NotSourceXorDestination;
    case TPenMode::pmMerge: return C::RasterOp_SourceOrDestination;
    case TPenMode::pmMask: return C::RasterOp_SourceAndDestination;
    case TPenMode::pmNotMerge: return C::RasterOp_NotSourceAndNotDestination;
    case TPenMode::pmNotMask: return C::RasterOp_NotSourceOrNotDestination;
    case TPenMode::pmMergePenNot: return C::RasterOp_SourceOrNotDestination;
    case TPenMode::pmMaskPenNot: return C::RasterOp_SourceAndNotDestination;
    case TPenMode::pmMergeNotPen: return C::RasterOp_NotSourceOrDestination;
    case TPenMode::pmMaskNotPen: return C::RasterOp_NotSourceAndDestination;
    default: return C::CompositionMode_SourceOver;  // copy, black, white
  }
}

QPainter::CompositionMode copyComposition(TCopyMode m)
{
  using C = QPainter::CompositionMode;
  switch (m) {
    case cmSrcInvert: return C::RasterOp_SourceXorDestination;
    case cmSrcAnd: return C::RasterOp_SourceAndDestination;
    case cmSrcPaint: return C::RasterOp_SourceOrDestination;
    case cmNotSrcCopy: return C::RasterOp_NotSource;
    case cmSrcErase: return C::RasterOp_SourceAndNotDestination;
    case cmNotSrcErase: return C::RasterOp_NotSourceAndNotDestination;
    case cmMergePaint: return C::RasterOp_NotSourceOrDestination;
    case cmDstInvert: return C::RasterOp_NotDestination;
    default: return C::CompositionMode_SourceOver;
  }
}

Qt::BrushStyle hatch(TBrushStyle s)
{
  switch (s) {
    case TBrushStyle::bsHorizontal: return Qt::HorPattern;
    case TBrushStyle::bsVertical: return Qt::VerPattern;
    case TBrushStyle::bsFDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::bsBDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::bsCross: return Qt::CrossPattern;
    case TBrushStyle::bsDiagCross: return Qt::DiagCrossPattern;
    case TBrushStyle::bsClear: return Qt::NoBrush;
    default: return Qt::SolidPattern;
  }
}

bool supportsRasterOps(const QImage* image)
{
  return image != nullptr &&
         (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

//! Switches the painter to plain copying for the drawing done in its lifetime.
class QtRasterEngine::PlainMode {
 public:
  explicit PlainMode(QtRasterEngine& e) : e_(e)
  {
    if (e_.penComposition_ != QPainter::CompositionMode_SourceOver)
      e_.painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  ~PlainMode()
  {
    if (e_.penComposition_ != QPainter::CompositionMode_SourceOver)
      e_.painter_.setCompositionMode(e_.penComposition_);
  }
  PlainMode(const PlainMode&) = delete;
  PlainMode& operator=(const PlainMode&) = delete;

 private:
  QtRasterEngine& e_;
};

QtRasterEngine::QtRasterEngine(QImage* image) : image_(image), device_(image) {}

QtRasterEngine::QtRasterEngine(QPaintDevice* device) : device_(device)
{
  if (device != nullptr && device->devType() == QInternal::Image)
    image_ = static_cast<QImage*>(device);
}

QtRasterEngine::~QtRasterEngine() { end(); }

void QtRasterEngine::setAntialiasing(bool on)
{
  if (antialias_ == on)
    return;
  antialias_ = on;
  fontReady_ = false;
  applyPen();
  if (active_) {
    painter_.setRenderHint(QPainter::Antialiasing, on);
    painter_.setRenderHint(QPainter::TextAntialiasing, on);
  }
}

void QtRasterEngine::end()
{
  if (active_) {
    painter_.end();
    active_ = false;
    bits_ = nullptr;
    direct_ = Direct::None;
  }
}

void QtRasterEngine::flush()
{
  if (image_ != nullptr)
    end();
}

void QtRasterEngine::begin()
{
  if (device_ == nullptr || (image_ != nullptr && image_->isNull()))
    return;
  if (!painter_.begin(device_))
    return;
  active_ = true;
  rasterOps_ = supportsRasterOps(image_);
  // The painter has made the image's pixels its own; they stay put until it ends.
  if (image_ != nullptr && image_->format() == QImage::Format_RGB32) {
    bits_ = image_->bits();
    bytesPerLine_ = image_->bytesPerLine();
  }
  painter_.setRenderHint(QPainter::Antialiasing, antialias_);
  painter_.setRenderHint(QPainter::TextAntialiasing, antialias_);
  painter_.setTransform(QTransform::fromTranslate(-qreal(origin_.X), -qreal(origin_.Y)));
  painter_.setBrushOrigin(origin_.X, origin_.Y);
  if (hasClip_)
    setClip(&clip_);
  updateVisible();
  applyPen();
  applyBrush();
  applyComposition();
  if (fontReady_)
    painter_.setFont(qfont_);
}

// ---- state --------------------------------------------------------------------------------
EngineCaps QtRasterEngine::caps() const
{
  EngineCaps c;
  c.xorPen = supportsRasterOps(image_);
  c.paths = true;
  c.readPixels = image_ != nullptr;
  return c;
}

int QtRasterEngine::deviceCaps(int index) const
{
  if (device_ == nullptr)
    return 0;
  const auto dpi = [](int v) { return v > 0 ? v : 96; };
  switch (index) {
    case HORZRES:
    case PHYSICALWIDTH: return device_->width();
    case VERTRES:
    case PHYSICALHEIGHT: return device_->height();
    case HORZSIZE: return device_->widthMM();
    case VERTSIZE: return device_->heightMM();
    case BITSPIXEL: return device_->depth();
    case LOGPIXELSX: return dpi(device_->logicalDpiX());
    case LOGPIXELSY: return dpi(device_->logicalDpiY());
    default: return 0;
  }
}

void QtRasterEngine::setState(const CanvasState& state, DirtyFlags changed)
{
  // A canvas marks its pen or brush changed whenever a value was written that differs, or
  // a geometric pen was made or dropped; objects drawn one after the other mostly end up
  // with the pen and brush the painter already has. Those are compared as the small values
  // they are, and the Qt pen or brush is made again only when they differ.
  if ((changed & kDirtyPen) != 0) {
    const bool modeChanged = pen_.mode != state.pen.mode;
    if (!penApplied_ || !(pen_ == state.pen)) {
      pen_ = state.pen;
      applyPen();
    }
    if (modeChanged || (changed & kDirtyAll) == kDirtyAll)
      applyComposition();
  }
  if ((changed & kDirtyBrush) != 0 && (!brushApplied_ || !(brush_ == state.brush))) {
    brush_ = state.brush;
    applyBrush();
  }
  if ((changed & kDirtyFont) != 0) {
    // The colour is the text pen's, not the Qt font's: a label of another colour keeps the
    // font and its metrics.
    font_.color = state.font.color;
    if (!(font_ == state.font)) {
      font_ = state.font;
      fontReady_ = false;
    }
  }
  copyMode_ = state.copyMode;
}

void QtRasterEngine::applyPen()
{
  const PenData& p = pen_;
  // Only on images: a printer or PDF gets real lines, not a cloud of device dots.
  pixelPen_ = image_ != nullptr && !p.geometric && p.width <= 1 && p.style != TPenStyle::psClear &&
              p.mode != TPenMode::pmNop && !antialias_;
  if (p.style == TPenStyle::psClear || p.mode == TPenMode::pmNop) {
    qpen_ = QPen(Qt::NoPen);
  } else {
    QColor c = ToQColor(p.color);
    if (p.mode == TPenMode::pmBlack)
      c = Qt::black;
    else if (p.mode == TPenMode::pmWhite)
      c = Qt::white;
    const int w = std::max<Integer>(1, p.width);
    if (p.geometric) {
      qpen_ = QPen(QBrush(c), w, geometricDash(p.style), qtCap(p.cap), qtJoin(p.join));
    } else if (w == 1) {
      qpen_ = QPen(QBrush(c), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      qpen_.setCosmetic(true);
      pointPen_ = qpen_;
      const QList<qreal> dashes = cosmeticDashes(p.style);
      if (!dashes.isEmpty())
        qpen_.setDashPattern(dashes);
      dashCount_ = int(dashes.size());
      dashPeriod_ = 0;
      for (int k = 0; k < dashCount_; ++k) {
        dash_[std::size_t(k)] = int(dashes[k]);
        dashPeriod_ += dash_[std::size_t(k)];
      }
    } else {
      // Wider plain pens are solid with round ends and corners whatever their style.
      qpen_ = QPen(QBrush(c), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
  }
  penApplied_ = true;
  if (active_) {
    painter_.setPen(qpen_);
    held_ = Held::Pen;
  }
  chooseDirect();
}

void QtRasterEngine::usePen(Held h)
{
  // A solid one-pixel pen draws its points with itself.
  if (h == Held::Points && dashCount_ == 0)
    h = Held::Pen;
  if (held_ == h)
    return;
  held_ = h;
  switch (h) {
    case Held::Pen: painter_.setPen(qpen_); break;
    case Held::Points: painter_.setPen(pointPen_); break;
    case Held::None: painter_.setPen(Qt::NoPen); break;
    case Held::Text: break;
  }
}

void QtRasterEngine::applyBrush()
{
  if (!brush_.pattern.isNull())
    qbrush_ = QBrush(brush_.pattern);
  else
    qbrush_ = QBrush(ToQColor(brush_.color), hatch(brush_.style));
  brushApplied_ = true;
  if (active_)
    painter_.setBrush(qbrush_);
}

void QtRasterEngine::applyComposition()
{
  penComposition_ = rasterOps_ || !active_ ? penComposition(pen_.mode) : QPainter::CompositionMode_SourceOver;
  if (active_)
    painter_.setCompositionMode(penComposition_);
}

void QtRasterEngine::applyFont()
{
  qfont_ = ToQFont(font_, antialias_);
  metrics_ = device_ != nullptr ? QFontMetrics(qfont_, device_) : QFontMetrics(qfont_);
  ascent_ = metrics_.ascent();
  cellHeight_ = metrics_.height();
  fontReady_ = true;
  if (active_)
    painter_.setFont(qfont_);
}

void QtRasterEngine::setClip(const TRect* deviceRect)
{
  hasClip_ = deviceRect != nullptr;
  if (hasClip_)
    clip_ = *deviceRect;
  updateVisible();
  if (!active_)
    return;
  if (!hasClip_) {
    painter_.setClipping(false);
    return;
  }
  // The painter takes clips through its transform and keeps them fixed to the device: the
  // clip is given in device pixels, untransformed, so that no logical coordinate of it has
  // to fit an int.
  const TRect c = deviceClip();
  QRect r = toQRect(c);
  if (r.width() <= 0 || r.height() <= 0)
    r = QRect(c.Left, c.Top, 0, 0);
  painter_.resetTransform();
  painter_.setClipRect(r);
  painter_.setTransform(QTransform::fromTranslate(-qreal(origin_.X), -qreal(origin_.Y)));
}

void QtRasterEngine::setWindowOrg(TPoint origin)
{
  origin_ = origin;
  updateVisible();
  if (active_) {
    painter_.setTransform(QTransform::fromTranslate(-qreal(origin.X), -qreal(origin.Y)));
    painter_.setBrushOrigin(origin.X, origin.Y);
  }
}

const QPoint* QtRasterEngine::toQt(const TPoint* points, int count)
{
  if (points_.size() < std::size_t(count))
    points_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i)
    points_[std::size_t(i)] = QPoint(points[i].X, points[i].Y);
  return points_.data();
}

QRect QtRasterEngine::frameBox(const TRect& box) const
{
  if (pen_.style != TPenStyle::psInsideFrame || pen_.width <= 1)
    return outlineBox(box);
  // Moved inward in 64 bits; a pen wider than the box turns it inside out, as it would.
  const std::int64_t d = pen_.width / 2;
  const auto edge = [](std::int64_t v) { return int(std::clamp(v, -kEdgeLimit, kEdgeLimit)); };
  const int left = edge(box.Left + d);
  const int top = edge(box.Top + d);
  const int right = edge(std::int64_t(box.Right) - 1 - d);
  const int bottom = edge(std::int64_t(box.Bottom) - 1 - d);
  const auto size = [](int from, int to) {
    return int(std::clamp<std::int64_t>(std::int64_t(to) - from, -kEdgeLimit, kEdgeLimit));
  };
  return QRect(left, top, size(left, right), size(top, bottom));
}

void QtRasterEngine::addFigure(const TPoint* points, int count, bool closed)
{
  path_.moveTo(points[0].X, points[0].Y);
  for (int i = 1; i < count; ++i)
    path_.lineTo(points[i].X, points[i].Y);
  if (closed)
    path_.closeSubpath();
}

// ---- one-pixel lines ----------------------------------------------------------------------
// Qt's own thin lines leave out whichever end comes last from left to right or top to
// bottom, so a line drawn right to left would lose its start instead of its end. Plain
// one-pixel pens are therefore walked here, pixel by pixel as LineDDA walks them, and the
// pixels go to the painter as points (with the pen mode, clip and origin applied there).

QSize QtRasterEngine::logicalSize() const
{
  if (device_ == nullptr)
    return {};
  // In the painter's (logical) pixels: a picture of a higher pixel ratio has more of its own.
  const qreal ratio = device_->devicePixelRatio();
  return ratio == 1 ? QSize(device_->width(), device_->height())
                    : QSize(int(device_->width() / ratio), int(device_->height() / ratio));
}

TRect QtRasterEngine::withinReach(const TRect& r, int reach) const
{
  const QSize size = logicalSize();
  const auto bound = [](std::int64_t v) { return std::clamp(v, -kEdgeLimit, kEdgeLimit); };
  const std::int64_t left = bound(std::int64_t(origin_.X) - reach);
  const std::int64_t top = bound(std::int64_t(origin_.Y) - reach);
  const std::int64_t right = bound(std::int64_t(origin_.X) + size.width() + reach);
  const std::int64_t bottom = bound(std::int64_t(origin_.Y) + size.height() + reach);
  const auto x = [&](Integer v) { return Integer(std::clamp<std::int64_t>(v, left, right)); };
  const auto y = [&](Integer v) { return Integer(std::clamp<std::int64_t>(v, top, bottom)); };
  return {x(r.Left), y(r.Top), x(r.Right), y(r.Bottom)};
}

TRect QtRasterEngine::deviceClip() const
{
  // A pixel beyond the device on every side keeps an empty clip empty and a clip that
  // covers the device covering it.
  const QSize size = logicalSize();
  const auto x = [&](Integer v) { return Integer(std::clamp<std::int64_t>(v, -1, std::int64_t(size.width()) + 1)); };
  const auto y = [&](Integer v) { return Integer(std::clamp<std::int64_t>(v, -1, std::int64_t(size.height()) + 1)); };
  return {x(clip_.Left), y(clip_.Top), x(clip_.Right), y(clip_.Bottom)};
}

bool QtRasterEngine::stretchWithinReach(QRectF& target, QRectF& part) const
{
  const QSize size = logicalSize();
  const qreal left = qreal(origin_.X) - kShapeSlack;
  const qreal top = qreal(origin_.Y) - kShapeSlack;
  const qreal right = qreal(origin_.X) + size.width() + kShapeSlack;
  const qreal bottom = qreal(origin_.Y) + size.height() + kShapeSlack;
  if (target.left() >= left && target.right() <= right && target.top() >= top && target.bottom() <= bottom)
    return true;
  const QRectF kept = target.intersected(QRectF(QPointF(left, top), QPointF(right, bottom)));
  if (kept.isEmpty())
    return false;
  // The source follows the target's cut in proportion.
  const qreal sx = part.width() / target.width();
  const qreal sy = part.height() / target.height();
  part = QRectF(part.x() + (kept.x() - target.x()) * sx, part.y() + (kept.y() - target.y()) * sy, kept.width() * sx,
                kept.height() * sy);
  target = kept;
  return true;
}

int QtRasterEngine::shapeReach() const
{
  // The pen's width and two pixels of rounding, and the slack.
  return int(std::clamp<Integer>(pen_.width, 1, kShapeSlack)) + 2 + kShapeSlack;
}

void QtRasterEngine::updateVisible()
{
  if (device_ == nullptr)
    return;
  QRect v(QPoint(0, 0), logicalSize());
  if (hasClip_)
    v &= toQRect(deviceClip());
  // In logical coordinates, kept within an int: with the window origin near an end of the
  // range, device pixels beyond it are not reached by any logical point.
  const auto logical = [](std::int64_t d, Integer o) {
    return int(std::clamp<std::int64_t>(d + o, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  };
  if (v.isEmpty()) {
    visible_ = QRect();
    return;
  }
  visible_ = QRect(QPoint(logical(v.left(), origin_.X), logical(v.top(), origin_.Y)),
                   QPoint(logical(v.right(), origin_.X), logical(v.bottom(), origin_.Y)));
}

void QtRasterEngine::walk(TPoint a, TPoint b)
{
  using Wide = __int128;
  const std::int64_t dx = std::int64_t(b.X) - a.X;
  const std::int64_t dy = std::int64_t(b.Y) - a.Y;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const std::int64_t major = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const std::int64_t minor = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
  const int sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t startMajor = xMajor ? a.X : a.Y;
  const std::int64_t startMinor = xMajor ? a.Y : a.X;
  const std::int64_t firstDash = dashPos_;
  dashPos_ += major;
  if (major == 0 || visible_.isEmpty())
    return;

  // Steps i = 0 ... major - 1 that land inside the visible area, found without walking the
  // rest: a segment may run far outside the device.
  const std::int64_t minMajor = xMajor ? visible_.left() : visible_.top();
  const std::int64_t maxMajor = xMajor ? visible_.right() : visible_.bottom();
  const std::int64_t minMinor = xMajor ? visible_.top() : visible_.left();
  const std::int64_t maxMinor = xMajor ? visible_.bottom() : visible_.right();
  std::int64_t lo = 0;
  std::int64_t hi = major - 1;
  if (sMajor > 0) {
    lo = std::max(lo, minMajor - startMajor);
    hi = std::min(hi, maxMajor - startMajor);
  } else {
    lo = std::max(lo, startMajor - maxMajor);
    hi = std::min(hi, startMajor - minMajor);
  }
  // The minor offset of step i is (2 i minor + major - 1) div (2 major), never decreasing.
  std::int64_t offLo = sMinor > 0 ? minMinor - startMinor : startMinor - maxMinor;
  std::int64_t offHi = sMinor > 0 ? maxMinor - startMinor : startMinor - minMinor;
  if (offHi < 0 || offLo > minor)
    return;
  if (minor > 0) {
    if (offLo > 0)
      lo = std::max<std::int64_t>(lo, std::int64_t((Wide(2) * major * offLo - major + 1 + 2 * minor - 1) / (2 * minor)));
    if (offHi < minor) {
      const Wide n = Wide(2) * major * (offHi + 1) - major + 1;
      hi = std::min<std::int64_t>(hi, std::int64_t((n + 2 * minor - 1) / (2 * minor)) - 1);
    }
  }
  for (std::int64_t i = lo; i <= hi; ++i) {
    if (dashCount_ > 0 && !dashOn(firstDash + i))
      continue;
    const std::int64_t off = std::int64_t((Wide(2) * i * minor + major - 1) / (Wide(2) * major));
    const int u = int(startMajor + sMajor * i);
    const int v = int(startMinor + sMinor * off);
    const QPoint q = xMajor ? QPoint(u, v) : QPoint(v, u);
    if (direct_ != Direct::None) {
      plot(q);
      continue;
    }
    pixels_.push_back(q);
    if (pixels_.size() >= kPixelBatch)
      flushPixels();
  }
}

void QtRasterEngine::plot(QPoint logical)
{
  // walk() keeps to the visible area, so the pixel is inside the image and the clip.
  auto* px = reinterpret_cast<QRgb*>(bits_ + std::ptrdiff_t(logical.y() - origin_.Y) * bytesPerLine_) +
             (logical.x() - origin_.X);
  switch (direct_) {
    case Direct::Set: *px = ink_; break;
    case Direct::Xor: *px ^= ink_ & 0x00FFFFFF; break;
    case Direct::NotXor: *px = (~(*px ^ ink_) & 0x00FFFFFF) | 0xFF000000; break;
    case Direct::Not: *px = (~*px & 0x00FFFFFF) | 0xFF000000; break;
    case Direct::None: break;
  }
}

void QtRasterEngine::chooseDirect()
{
  // One-pixel lines in the common modes are written straight into an RGB32 image, which
  // is where the map spends most of its line drawing; other cases go through QPainter.
  direct_ = Direct::None;
  // Above ratio 1 a pixel of the line covers several of the image: QPainter scales them.
  if (!active_ || !pixelPen_ || bits_ == nullptr || image_->devicePixelRatio() != 1)
    return;
  ink_ = pointPen_.color().rgb() | 0xFF000000;
  switch (pen_.mode) {
    case TPenMode::pmCopy:
    case TPenMode::pmBlack:
    case TPenMode::pmWhite: direct_ = Direct::Set; break;
    case TPenMode::pmXor: direct_ = Direct::Xor; break;
    case TPenMode::pmNotXor: direct_ = Direct::NotXor; break;
    case TPenMode::pmNot: direct_ = Direct::Not; break;
    default: break;
  }
}

bool QtRasterEngine::dashOn(std::int64_t position) const
{
  int p = int(position % dashPeriod_);
  for (int k = 0; k < dashCount_; ++k) {
    if (p < dash_[std::size_t(k)])
      return k % 2 == 0;
    p -= dash_[std::size_t(k)];
  }
  return false;
}

void QtRasterEngine::flushPixels()
{
  if (pixels_.empty())
    return;
  usePen(Held::Points);
  if (image_ != nullptr && image_->devicePixelRatio() != 1) {
    // A cosmetic point is one device pixel; a pixel of the line covers all of its own.
    const QColor ink = pointPen_.color();
    for (const QPoint& q : pixels_)
      painter_.fillRect(QRect(q, QSize(1, 1)), ink);
  } else {
    painter_.drawPoints(pixels_.data(), int(pixels_.size()));
  }
  pixels_.clear();
}

void QtRasterEngine::walkRing(const TPoint* points, int count, bool closed)
{
  dashPos_ = 0;
  for (int i = 1; i < count; ++i)
    walk(points[i - 1], points[i]);
  if (closed)
    walk(points[count - 1], points[0]);
  flushPixels();
}

// ---- wide strokes in runs ----------------------------------------------------------------
// Qt makes the outline of a whole wide stroke before it clips it, so a long line drawn in
// a small clip (a band of the picture, or a window onto a street) costs its full length.
// The segments whose box, widened by the pen's reach, misses the visible area put no pixel
// there: the rest are stroked in runs of consecutive segments, each through the outline's
// own vertices, so every edge and join near the visible area is the one the whole stroke
// has. A run ends at a vertex of a dropped segment, farther than the reach from anything
// visible, so its cap there shows nothing either. This holds where a pixel drawn twice is
// as if drawn once (an opaque solid pen copied, no smoothing) and nothing along the
// outline depends on where a stroke starts (no dashes).

int QtRasterEngine::runReach() const
{
  if (!strokeRuns_ || image_ == nullptr || !active_ || antialias_ || pixelPen_ || image_->devicePixelRatio() != 1)
    return -1;
  if (qpen_.style() != Qt::SolidLine || qpen_.isCosmetic() || qpen_.width() < 2 ||
      qpen_.brush().style() != Qt::SolidPattern || !qpen_.brush().isOpaque())
    return -1;
  if (penComposition_ != QPainter::CompositionMode_SourceOver)
    return -1;
  switch (pen_.mode) {
    case TPenMode::pmCopy:
    case TPenMode::pmBlack:
    case TPenMode::pmWhite: break;
    default: return -1;
  }
  const double w = qpen_.widthF();
  // A round or bevel join and a round cap reach w / 2, a square cap w / sqrt 2; a miter
  // reaches at most its limit, in pen widths, from the joint.
  double reach = w;
  if (qpen_.joinStyle() == Qt::MiterJoin || qpen_.joinStyle() == Qt::SvgMiterJoin)
    reach = (std::max(qpen_.miterLimit(), 0.0) + 1) * w;
  if (!(reach < double(1 << 24)))
    return -1;
  return int(std::ceil(reach)) + 2;
}

bool QtRasterEngine::markSegments(const TPoint* points, int count, bool closed, int reach)
{
  const int segments = closed ? count : count - 1;
  kept_.resize(std::size_t(std::max(segments, 0)));
  const std::int64_t left = std::int64_t(visible_.left()) - reach;
  const std::int64_t right = std::int64_t(visible_.right()) + reach;
  const std::int64_t top = std::int64_t(visible_.top()) - reach;
  const std::int64_t bottom = std::int64_t(visible_.bottom()) + reach;
  int dropped = 0;
  for (int i = 0; i < segments; ++i) {
    const TPoint a = points[i];
    const TPoint b = points[i + 1 == count ? 0 : i + 1];
    const bool in = std::max(a.X, b.X) >= left && std::min(a.X, b.X) <= right && std::max(a.Y, b.Y) >= top &&
                    std::min(a.Y, b.Y) <= bottom;
    kept_[std::size_t(i)] = in;
    dropped += !in;
  }
  return dropped > 0 && (dropped == segments || dropped >= kMinDropped);
}

void QtRasterEngine::strokeKeptRuns(const TPoint* points, int count, bool closed)
{
  const int segments = int(kept_.size());
  // A closed outline is walked from just after a dropped segment, so that no run is cut
  // at its first vertex.
  int start = 0;
  if (closed) {
    while (start < segments && kept_[std::size_t(start)])
      ++start;
    if (start == segments)
      return;
    ++start;
  }
  if (points_.size() < std::size_t(count) + 1)
    points_.resize(std::size_t(count) + 1);
  usePen(Held::Pen);
  for (int k = 0; k < segments;) {
    const auto seg = [&](int j) { return (start + j) % segments; };
    if (!kept_[std::size_t(seg(k))]) {
      ++k;
      continue;
    }
    int end = k;
    while (end < segments && kept_[std::size_t(seg(end))])
      ++end;
    // Segments k ... end - 1, through vertices k ... end.
    const int n = end - k + 1;
    for (int j = 0; j < n; ++j) {
      const TPoint& p = points[(start + k + j) % count];
      points_[std::size_t(j)] = QPoint(p.X, p.Y);
    }
    painter_.drawPolyline(points_.data(), n);
    k = end;
  }
}

// ---- shapes -------------------------------------------------------------------------------
void QtRasterEngine::drawLine(TPoint from, TPoint to)
{
  if (pathOpen_) {
    if (path_.elementCount() == 0 || path_.currentPosition() != QPointF(from.X, from.Y))
      path_.moveTo(from.X, from.Y);
    path_.lineTo(to.X, to.Y);
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  if (pixelPen_) {
    const TPoint ends[2] = {from, to};
    walkRing(ends, 2, false);
    return;
  }
  if (const int reach = runReach(); reach >= 0) {
    const TPoint ends[2] = {from, to};
    if (markSegments(ends, 2, false, reach))
      return;
  }
  usePen(Held::Pen);
  painter_.drawLine(QPoint(from.X, from.Y), QPoint(to.X, to.Y));
}

void QtRasterEngine::drawPolyline(const TPoint* points, int count)
{
  if (pathOpen_) {
    addFigure(points, count, false);
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  if (pixelPen_) {
    walkRing(points, count, false);
    return;
  }
  if (const int reach = runReach(); reach >= 0 && count >= 2 && markSegments(points, count, false, reach)) {
    strokeKeptRuns(points, count, false);
    return;
  }
  usePen(Held::Pen);
  painter_.drawPolyline(toQt(points, count), count);
}

void QtRasterEngine::drawPolygon(const TPoint* points, int count)
{
  if (pathOpen_) {
    addFigure(points, count, true);
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  if (!pixelPen_) {
    // Qt fills, then strokes: so do the runs.
    if (const int reach = runReach(); reach >= 0 && count >= 3 && markSegments(points, count, true, reach)) {
      if (qbrush_.style() != Qt::NoBrush) {
        usePen(Held::None);
        painter_.drawPolygon(toQt(points, count), count, Qt::OddEvenFill);
      }
      strokeKeptRuns(points, count, true);
      return;
    }
    usePen(Held::Pen);
    painter_.drawPolygon(toQt(points, count), count, Qt::OddEvenFill);
    return;
  }
  if (qbrush_.style() != Qt::NoBrush) {
    usePen(Held::None);
    painter_.drawPolygon(toQt(points, count), count, Qt::OddEvenFill);
  }
  walkRing(points, count, true);
}

void QtRasterEngine::drawBezier(const TPoint* points, int count)
{
  QPainterPath curve;
  QPainterPath& target = pathOpen_ ? path_ : curve;
  target.moveTo(points[0].X, points[0].Y);
  for (int i = 1; i + 2 < count; i += 3)
    target.cubicTo(points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X, points[i + 2].Y);
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  painter_.strokePath(curve, qpen_);
}

void QtRasterEngine::drawEllipse(const TRect& shape)
{
  const TRect box = withinReach(shape, shapeReach());
  const QRect r = frameBox(box);
  if (pathOpen_) {
    path_.addEllipse(QRectF(r));
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  usePen(Held::Pen);
  painter_.drawEllipse(r);
}

void QtRasterEngine::drawRectangle(const TRect& shape)
{
  const TRect box = withinReach(shape, shapeReach());
  const QRect r = frameBox(box);
  if (pathOpen_) {
    path_.addRect(QRectF(r));
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  if (qpen_.style() == Qt::NoPen) {
    painter_.fillRect(toQRect(box), qbrush_);
    return;
  }
  if (!pixelPen_) {
    usePen(Held::Pen);
    painter_.drawRect(r);
    return;
  }
  // Fill only inside the frame, so that a raster operation meets each pixel once.
  if (qbrush_.style() != Qt::NoBrush)
    painter_.fillRect(toQRect({box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}), qbrush_);
  const TPoint ring[4] = {{box.Left, box.Top}, {box.Right - 1, box.Top}, {box.Right - 1, box.Bottom - 1},
                          {box.Left, box.Bottom - 1}};
  walkRing(ring, 4, true);
}

void QtRasterEngine::drawDot(TPoint at, bool round)
{
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_ || qpen_.style() == Qt::NoPen)
    return;
  const std::int64_t w = std::max<Integer>(1, pen_.width);
  const QBrush ink = qpen_.brush();
  // In 64 bits: a wide dot near an end of the range reaches beyond an int. Only its part on
  // the visible area is filled, which is all the clip lets through.
  const std::int64_t left = std::int64_t(at.X) - w / 2;
  const std::int64_t top = std::int64_t(at.Y) - w / 2;
  const std::int64_t shownLeft = visible_.left();
  const std::int64_t shownRight = std::int64_t(visible_.right()) + 1;
  const auto span = [&](std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1) {
    x0 = std::max(x0, shownLeft);
    x1 = std::min(x1, shownRight);
    y0 = std::max<std::int64_t>(y0, visible_.top());
    y1 = std::min<std::int64_t>(y1, std::int64_t(visible_.bottom()) + 1);
    if (x0 < x1 && y0 < y1)
      painter_.fillRect(QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)), ink);
  };
  if (!round || w <= 2) {
    span(left, left + w, top, top + w);
    return;
  }
  // A disc of diameter w: every pixel whose centre lies inside, one span per row.
  const double r = double(w) / 2.0;
  const std::int64_t firstRow = std::max<std::int64_t>(0, visible_.top() - top);
  const std::int64_t lastRow = std::min<std::int64_t>(w - 1, visible_.bottom() - top);
  for (std::int64_t j = firstRow; j <= lastRow; ++j) {
    const double dy = double(j) + 0.5 - r;
    const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
    const auto x0 = std::int64_t(std::ceil(r - half - 0.5));
    const auto x1 = std::int64_t(std::floor(r + half - 0.5));
    if (x1 >= x0)
      span(left + x0, left + x1 + 1, top + j, top + j + 1);
  }
}

void QtRasterEngine::fillRect(const TRect& rect)
{
  if (pathOpen_ || qbrush_.style() == Qt::NoBrush)
    return;
  ensureActive();
  if (!active_)
    return;
  PlainMode plain(*this);
  // The brush's pattern is aligned to its origin, not to the rectangle: cutting the
  // rectangle down to the device leaves every pixel as it was.
  painter_.fillRect(toQRect(withinReach(rect, 1)), qbrush_);
}

// ---- text ---------------------------------------------------------------------------------
void QtRasterEngine::drawText(TPoint at, const QString& text)
{
  if (pathOpen_)
    return;
  if (recording_ != nullptr) {
    if (device_ == nullptr || (image_ != nullptr && image_->isNull()))
      return;
    TextStampKey key = stampKey(text);
    auto it = recording_->find(key);
    if (it == recording_->end() && knownStamps_ != nullptr)
      if (const auto known = knownStamps_->find(key); known != knownStamps_->end())
        it = recording_->emplace(std::move(key), known->second).first;
    if (it == recording_->end()) {
      if (!fontReady_)
        applyFont();
      it = recording_->emplace(std::move(key), makeStamp(text)).first;
    }
    const TextStamp& stamp = it->second;
    if (!stamp.ok()) {
      ++unstamped_;
    } else {
      const auto row = [](std::int64_t y) { return int(std::clamp(y, -kCoordinateLimit, kCoordinateLimit)); };
      const std::int64_t top = std::int64_t(at.Y) + stamp.offset.y();
      recordedRows_.push_back({row(top), row(top + stamp.image.height() - 1)});
    }
    return;
  }
  ensureActive();
  if (!active_ || outOfReach(at, text))
    return;
  PlainMode plain(*this);
  if (stamps_ != nullptr) {
    const auto it = stamps_->find(stampKey(text));
    if (it != stamps_->end() && it->second.ok()) {
      // The stamp holds the text's pixels, opaque, and nothing else: copying it over what
      // is there gives what drawing the text gives.
      painter_.drawImage(QPointF(qreal(at.X) + it->second.offset.x(), qreal(at.Y) + it->second.offset.y()),
                         it->second.image);
      return;
    }
  }
  if (!fontReady_)
    applyFont();
  paintText(painter_, painter_.transform(), QPoint(at.X, at.Y), text, true);
}

bool QtRasterEngine::outOfReach(TPoint at, const QString& text)
{
  const auto beyond = [](std::int64_t v, int lo, int hi) { return std::max<std::int64_t>({lo - v, v - hi, 0}); };
  const std::int64_t dx = beyond(at.X, visible_.left(), visible_.right());
  const std::int64_t dy = beyond(at.Y, visible_.top(), visible_.bottom());
  if (dx <= kTextNear && dy <= kTextNear)
    return false;
  // Turned or not, the text's box and glyphs lie within its advance and two cells of its
  // point, with a margin for glyphs reaching beyond their cell.
  if (!fontReady_)
    applyFont();
  const std::int64_t reach =
      std::abs(std::int64_t(metrics_.horizontalAdvance(text))) + 2 * std::int64_t(std::abs(cellHeight_)) + 64;
  return dx > reach || dy > reach;
}

bool QtRasterEngine::textBoxed() const { return brush_.pattern.isNull() && brush_.style == TBrushStyle::bsSolid; }

void QtRasterEngine::paintText(QPainter& p, QTransform base, QPoint at, const QString& text, bool own)
{
  const bool opaque = textBoxed();
  const Integer esc = font_.escapement % 3600;
  // Near an end of the range the text is drawn about its own point: no corner of its box
  // and no glyph position then has to fit an int.
  const QTransform given = base;
  const bool far = std::abs(std::int64_t(at.x())) > kCoordinateLimit || std::abs(std::int64_t(at.y())) > kCoordinateLimit;
  if (far) {
    base.translate(at.x(), at.y());
    p.setTransform(base);
    at = QPoint(0, 0);
  }
  QPoint origin = at;
  if (opaque && esc != 0) {
    // The turned box goes in as a polygon of whole pixels: the raster engine fills those
    // the same under any clip, so a picture drawn in clipped parts gets the same pixels.
    const int width = metrics_.horizontalAdvance(text);
    const QTransform turn = QTransform::fromTranslate(at.x(), at.y()).rotate(-esc / 10.0);
    const QPoint corners[4] = {turn.map(QPointF(0, 0)).toPoint(), turn.map(QPointF(width, 0)).toPoint(),
                               turn.map(QPointF(width, cellHeight_)).toPoint(),
                               turn.map(QPointF(0, cellHeight_)).toPoint()};
    if (own)
      usePen(Held::None);
    else
      p.setPen(Qt::NoPen);
    p.setBrush(ToQColor(brush_.color));
    p.drawPolygon(corners, 4);
    p.setBrush(qbrush_);
  }
  if (esc != 0) {
    // Turned counter-clockwise on the screen (y grows downward) about the top-left point.
    p.setTransform(QTransform(base).translate(at.x(), at.y()).rotate(-esc / 10.0));
    origin = QPoint(0, 0);
  } else if (opaque) {
    const int width = metrics_.horizontalAdvance(text);
    p.fillRect(QRect(origin.x(), origin.y(), width, cellHeight_), ToQColor(brush_.color));
  }
  if (!own) {
    p.setPen(ToQColor(font_.color));
  } else if (held_ != Held::Text || textColor_ != font_.color) {
    p.setPen(ToQColor(font_.color));
    held_ = Held::Text;
    textColor_ = font_.color;
  }
  // As drawText(QPoint) does it, with the ascent added beyond the range of an int.
  p.drawText(QPointF(origin.x(), double(origin.y()) + ascent_), text);
  if (esc != 0 || far)
    p.setTransform(given);
}

std::size_t TextStampKeyHash::operator()(const TextStampKey& k) const
{
  std::size_t h = qHash(k.text);
  const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>()(k.font.name));
  mix(std::size_t(std::uint32_t(k.font.height)) | std::size_t(std::uint32_t(k.font.escapement)) << 32);
  mix(std::size_t(std::uint32_t(k.font.color)) | std::size_t(std::uint32_t(k.fill)) << 32);
  mix(std::size_t(k.opaque) | std::size_t(k.antialias) << 1);
  return h;
}

TextStampKey QtRasterEngine::stampKey(const QString& text) const
{
  const bool opaque = textBoxed();
  return {text, font_, opaque, opaque ? brush_.color : TColor(0), antialias_};
}

namespace {
// Texts taller than this are not stamped: Qt may fill large glyphs as outlines, whose
// pixels can depend on the clip.
constexpr int kMaxStampCell = 48;
}  // namespace

TextStamp QtRasterEngine::makeStamp(const QString& text)
{
  TextStamp stamp;
  // Only at a quarter turn or none: the painter's transform then holds whole numbers, so
  // drawing somewhere else moves every glyph and box corner by just that many pixels.
  const Integer esc = ((font_.escapement % 3600) + 3600) % 3600;
  if (esc % 900 != 0 || antialias_ || cellHeight_ > kMaxStampCell || -font_.height > kMaxStampCell ||
      font_.height > kMaxStampCell)
    return stamp;
  const bool opaque = textBoxed();
  // The text's ink and box about its top-left point, unturned, with room to spare: the
  // stamp must hold every pixel, which its empty edge checks below.
  QRect box = metrics_.boundingRect(text).translated(0, ascent_);
  if (opaque)
    box |= QRect(0, 0, metrics_.horizontalAdvance(text), cellHeight_);
  box.adjust(-3, -3, 3, 3);
  const QRect area = esc == 0 ? box : QTransform().rotate(-esc / 10.0).mapRect(box);
  if (area.isEmpty() || std::int64_t(area.width()) * area.height() > maxStampPixels_)
    return stamp;
  // Drawn straight into the stamp's own picture, clear to begin with.
  QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
    return stamp;
  image.fill(0);
  if (image_ != nullptr) {
    image.setDotsPerMeterX(image_->dotsPerMeterX());
    image.setDotsPerMeterY(image_->dotsPerMeterY());
  }
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(qfont_);
    p.setBrush(qbrush_);
    const QTransform base = QTransform::fromTranslate(-area.left(), -area.top());
    p.setTransform(base);
    paintText(p, base, QPoint(0, 0), text, false);
  }
  // A pixel on the edge may belong to ink beyond it: such a text is drawn as usual.
  const int w = image.width();
  const int h = image.height();
  const auto row = [&image](int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
  for (const int y : {0, h - 1})
    for (int x = 0; x < w; ++x)
      if (row(y)[x] != 0)
        return stamp;
  for (int y = 0; y < h; ++y)
    if (row(y)[0] != 0 || row(y)[w - 1] != 0)
      return stamp;
  stamp.image = std::move(image);
  stamp.offset = area.topLeft();
  return stamp;
}

TSize QtRasterEngine::textExtent(const QString& text)
{
  if (!fontReady_)
    applyFont();
  return {metrics_.horizontalAdvance(text), cellHeight_};
}

// ---- pictures and pixels ------------------------------------------------------------------
namespace {

// Pictures of at most this many pixels a side have their opaque runs kept (see opaqueRows),
// and at most this many of them: some 800 KB at worst.
constexpr int kOpaqueRowsSide = 256;
constexpr std::size_t kOpaqueRowsKept = 256;

//! One row of copyOpaque: each fully opaque source pixel replaces the target's, and each
//! clear one (0, accepted only with Clear) leaves it, as SourceOver does with them. False
//! when a pixel is neither; the row's opaque pixels are written even then, and every other
//! target pixel is left as it was.
bool copyOpaqueRow(QRgb* to, const QRgb* from, int n, bool clear)
{
  int i = 0;
  bool fine = true;
#if defined(__SSE2__)
  // Without branches on the pixels: icons mix opaque and clear runs unpredictably.
  const __m128i ones = _mm_set1_epi32(-1);
  const __m128i zero = _mm_setzero_si128();
  const __m128i clearFine = clear ? ones : zero;
  __m128i bad = zero;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    // Alpha 0xFF: the top byte shifted down with its sign is all ones.
    const __m128i opaque = _mm_cmpeq_epi32(_mm_srai_epi32(s, 24), ones);
    const __m128i ok = _mm_or_si128(opaque, _mm_and_si128(clearFine, _mm_cmpeq_epi32(s, zero)));
    bad = _mm_or_si128(bad, _mm_andnot_si128(ok, ones));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, d)));
  }
  fine = _mm_movemask_epi8(bad) == 0;
#endif
  for (; i < n; ++i) {
    const QRgb s = from[i];
    if (qAlpha(s) == 255)
      to[i] = s;
    else if (!clear || s != 0)
      fine = false;
  }
  return fine;
}

//! Copies n pixels; inline, as a row of an icon is too short to pay for a call of memcpy.
inline void copyRun(QRgb* to, const QRgb* from, int n)
{
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
#endif
  for (; i < n; ++i)
    to[i] = from[i];
}

}  // namespace

bool QtRasterEngine::copyOpaque(const QRect& target, const QImage& image, const QRect& from)
{
  // Only where the painter would do no more than that: a 32-bit picture at its own size,
  // onto a 32-bit image with no pixel ratio, no smoothing and no points waiting.
  if (image_ == nullptr || antialias_ || !pixels_.empty())
    return false;
  const QImage::Format onto = image_->format();
  const QImage::Format kind = image.format();
  if ((onto != QImage::Format_RGB32 && onto != QImage::Format_ARGB32_Premultiplied) ||
      (kind != QImage::Format_RGB32 && kind != QImage::Format_ARGB32_Premultiplied))
    return false;
  if (image_->devicePixelRatio() != 1 || image.devicePixelRatio() != 1)
    return false;
  if (target.width() <= 0 || target.height() <= 0 || target.size() != from.size() || !image.rect().contains(from))
    return false;
  if (image.constBits() == image_->constBits())
    return false;  // a copy within the image itself
  // The painter must map logical pixels to the device by the window origin alone and clip
  // to the canvas's clip rectangle, as it is set up to.
  const QTransform& t = painter_.transform();
  if (t.type() > QTransform::TxTranslate || t.dx() != -double(origin_.X) || t.dy() != -double(origin_.Y) ||
      painter_.hasClipping() != hasClip_ || painter_.opacity() != 1)
    return false;

  // The device pixels drawn: the target, moved by the origin, within the image and the clip.
  std::int64_t x0 = 0, y0 = 0;
  std::int64_t x1 = image_->width(), y1 = image_->height();
  if (hasClip_) {
    const QRect c = toQRect(deviceClip());
    if (c.width() <= 0 || c.height() <= 0)
      return true;  // the painter's clip is empty too
    x0 = std::max<std::int64_t>(x0, c.x());
    y0 = std::max<std::int64_t>(y0, c.y());
    x1 = std::min<std::int64_t>(x1, std::int64_t(c.x()) + c.width());
    y1 = std::min<std::int64_t>(y1, std::int64_t(c.y()) + c.height());
  }
  const std::int64_t left = std::int64_t(target.x()) - origin_.X;
  const std::int64_t top = std::int64_t(target.y()) - origin_.Y;
  x0 = std::max(x0, left);
  y0 = std::max(y0, top);
  x1 = std::min(x1, left + target.width());
  y1 = std::min(y1, top + target.height());
  if (x0 >= x1 || y0 >= y1)
    return true;

  // The very pixels the painter draws on: it made them its own when it began.
  uchar* const bits = const_cast<uchar*>(image_->constBits());
  const qsizetype stride = image_->bytesPerLine();
  const bool clear = kind == QImage::Format_ARGB32_Premultiplied;
  const int n = int(x1 - x0);
  const int firstColumn = from.x() + int(x0 - left);
  const int firstRow = from.y() + int(y0 - top);
  const qsizetype sourceStride = image.bytesPerLine();
  const uchar* source = image.constBits() + std::ptrdiff_t(firstRow) * sourceStride + std::ptrdiff_t(firstColumn) * 4;
  uchar* row = bits + std::ptrdiff_t(y0) * stride + std::ptrdiff_t(x0) * 4;
  // A small premultiplied picture nobody paints on now (a note's masked icon) has its runs
  // found once; its opaque runs are then copied whole. Other pictures are checked as they
  // are copied.
  if (clear && !image.paintingActive() && image.width() <= kOpaqueRowsSide && image.height() <= kOpaqueRowsSide) {
    const OpaqueRows& runs = opaqueRows(image);
    if (!runs.usable)
      return false;
    for (std::int64_t y = y0; y < y1; ++y, row += stride, source += sourceStride) {
      const OpaqueRows::Run& run = runs.rows[std::size_t(firstRow + (y - y0))];
      const int lo = std::max(run.first - firstColumn, 0);
      const int hi = std::min(run.end - firstColumn, n);
      if (lo >= hi)
        continue;
      if (run.solid)
        copyRun(reinterpret_cast<QRgb*>(row) + lo, reinterpret_cast<const QRgb*>(source) + lo, hi - lo);
      else
        (void)copyOpaqueRow(reinterpret_cast<QRgb*>(row) + lo, reinterpret_cast<const QRgb*>(source) + lo, hi - lo,
                            true);
    }
    return true;
  }
  for (std::int64_t y = y0; y < y1; ++y, row += stride, source += sourceStride)
    if (!copyOpaqueRow(reinterpret_cast<QRgb*>(row), reinterpret_cast<const QRgb*>(source), n, clear))
      return false;
  return true;
}

const QtRasterEngine::OpaqueRows& QtRasterEngine::opaqueRows(const QImage& image)
{
  // The cache key changes with every change of the pixels (a painter's begin, a write
  // through bits() or scanLine()), so an entry stands while its key does.
  const qint64 key = image.cacheKey();
  if (const auto it = opaqueRows_.find(key); it != opaqueRows_.end() && it->second.bits == image.constBits() &&
                                             it->second.rows.size() == std::size_t(image.height()))
    return it->second;
  if (opaqueRows_.size() >= kOpaqueRowsKept)
    opaqueRows_.clear();
  OpaqueRows& runs = opaqueRows_[key];
  runs.bits = image.constBits();
  runs.usable = true;
  runs.rows.assign(std::size_t(image.height()), {});
  for (int y = 0; y < image.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    OpaqueRows::Run& run = runs.rows[std::size_t(y)];
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (p[x] == 0)
        continue;
      if (qAlpha(p[x]) != 255)
        runs.usable = false;
      if (first < 0)
        first = x;
      last = x;
    }
    if (first < 0)
      continue;
    run.first = first;
    run.end = last + 1;
    run.solid = std::all_of(p + first, p + last + 1, [](QRgb v) { return qAlpha(v) == 255; });
  }
  return runs;
}

void QtRasterEngine::drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                               bool transparent)
{
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_)
    return;
  if (!transparent && rasterOps_ && (mode == cmBlackness || mode == cmWhiteness || mode == cmPatCopy)) {
    PlainMode plain(*this);
    painter_.fillRect(toQRect(withinReach(dest, 1)), mode == cmPatCopy ? qbrush_ : QBrush(mode == cmBlackness ? Qt::black : Qt::white));
    return;
  }
  const QPainter::CompositionMode blend =
      transparent || !rasterOps_ ? QPainter::CompositionMode_SourceOver : copyComposition(mode);
  // A picture of opaque and clear pixels only, such as a note's icon, is copied: the
  // painter's own call costs several times the copy.
  if (blend == QPainter::CompositionMode_SourceOver && fitsQRect(dest) && fitsQRect(source) &&
      copyOpaque(toQRect(dest), image, toQRect(source))) {
    ++copiedPictures_;
    return;
  }
  // Source is in the picture's logical pixels; a picture of a higher ratio holds more.
  const qreal ratio = image.devicePixelRatio();
  QRectF target = sizedF(dest);
  QRectF part = sizedF(source);
  if (ratio != 1)
    part = QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio, part.height() * ratio);
  if (!stretchWithinReach(target, part))
    return;
  // Copying a surface onto itself reads from a snapshot of the source area (of its size,
  // as QImage::copy makes it; a source too large for one gives none, and nothing is drawn).
  QImage snapshot;
  const QImage* pixels = &image;
  if (image_ != nullptr && !image_->isNull() && image.constBits() == image_->constBits()) {
    const auto bound = [](qreal v) { return std::clamp<qreal>(v, -kCoordinateLimit, kCoordinateLimit); };
    const QRectF area = QRectF(QPointF(bound(part.left()), bound(part.top())), QPointF(bound(part.right()), bound(part.bottom())));
    snapshot = image.copy(area.toAlignedRect());
    if (snapshot.isNull())
      return;
    part = QRectF(QPointF(0, 0), part.size());
    pixels = &snapshot;
  }
  // Most pictures are copied in the pen's own composition: then there is nothing to switch.
  if (blend == penComposition_) {
    painter_.drawImage(target, *pixels, part);
    return;
  }
  painter_.setCompositionMode(blend);
  painter_.drawImage(target, *pixels, part);
  painter_.setCompositionMode(penComposition_);
}

TColor QtRasterEngine::pixel(TPoint at)
{
  if (image_ == nullptr)
    return CLR_INVALID;
  const std::int64_t dx = std::int64_t(at.X) - origin_.X;
  const std::int64_t dy = std::int64_t(at.Y) - origin_.Y;
  if (dx < 0 || dy < 0 || dx > image_->width() || dy > image_->height())
    return CLR_INVALID;
  const QPoint d{int(dx), int(dy)};
  const qreal ratio = image_->devicePixelRatio();
  const QPoint device = ratio == 1 ? d : QPoint(int(d.x() * ratio), int(d.y() * ratio));
  if (!image_->valid(device) || (hasClip_ && !PtInRect(clip_, {d.x(), d.y()})))
    return CLR_INVALID;
  return FromQRgb(image_->pixel(device));
}

void QtRasterEngine::setPixel(TPoint at, TColor color)
{
  ensureActive();
  if (!active_)
    return;
  PlainMode plain(*this);
  painter_.fillRect(QRect(at.X, at.Y, 1, 1), ToQColor(color));
}

// ---- paths --------------------------------------------------------------------------------
void QtRasterEngine::beginPath()
{
  path_ = QPainterPath();
  path_.setFillRule(Qt::OddEvenFill);
  pathOpen_ = true;
  pathClosed_ = false;
}

void QtRasterEngine::endPath()
{
  if (pathOpen_) {
    pathOpen_ = false;
    pathClosed_ = true;
  }
}

void QtRasterEngine::fillPath()
{
  if (!pathClosed_)
    return;
  pathClosed_ = false;
  ensureActive();
  if (active_ && pen_.mode != TPenMode::pmNop && qbrush_.style() != Qt::NoBrush)
    painter_.fillPath(path_, qbrush_);
  path_ = QPainterPath();
}

void QtRasterEngine::strokePath()
{
  if (!pathClosed_)
    return;
  pathClosed_ = false;
  ensureActive();
  if (active_ && qpen_.style() != Qt::NoPen)
    painter_.strokePath(path_, qpen_);
  path_ = QPainterPath();
}

void QtRasterEngine::strokeAndFillPath()
{
  if (!pathClosed_)
    return;
  pathClosed_ = false;
  ensureActive();
  if (active_ && pen_.mode != TPenMode::pmNop) {
    usePen(Held::Pen);
    painter_.drawPath(path_);
  }
  path_ = QPainterPath();
}

// ---- factories ----------------------------------------------------------------------------
std::unique_ptr<TCanvas> MakeImageCanvas(QImage& image)
{
  return std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&image));
}

std::unique_ptr<TCanvas> MakeDeviceCanvas(QPaintDevice& device)
{
  return std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&device));
}

}  // namespace korvane
