// qtcanvas: the QPainter engine and the helpers that make canvases over Qt paint devices.
#include "platform/qtcanvas.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintDevice>
#include <QTransform>

namespace korvane {

namespace {

QRect toQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

//! The box a shape's outline runs along: GDI boxes leave out their right and bottom edges,
//! while Qt's outline of QRect(x, y, w, h) covers x ... x + w.
QRect outlineBox(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1); }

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
  if (active_) {
    painter_.setRenderHint(QPainter::Antialiasing, on);
    painter_.setRenderHint(QPainter::TextAntialiasing, on);
  }
}

QPainter& QtRasterEngine::painter()
{
  ensureActive();
  return painter_;
}

void QtRasterEngine::end()
{
  if (active_) {
    painter_.end();
    active_ = false;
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
  painter_.setRenderHint(QPainter::Antialiasing, antialias_);
  painter_.setRenderHint(QPainter::TextAntialiasing, antialias_);
  painter_.setTransform(QTransform::fromTranslate(-origin_.X, -origin_.Y));
  painter_.setBrushOrigin(origin_.X, origin_.Y);
  if (hasClip_)
    setClip(&clip_);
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
  if ((changed & kDirtyPen) != 0) {
    const bool modeChanged = pen_.mode != state.pen.mode;
    pen_ = state.pen;
    applyPen();
    if (modeChanged || (changed & kDirtyAll) == kDirtyAll)
      applyComposition();
  }
  if ((changed & kDirtyBrush) != 0) {
    brush_ = state.brush;
    applyBrush();
  }
  if ((changed & kDirtyFont) != 0) {
    font_ = state.font;
    fontReady_ = false;
  }
  copyMode_ = state.copyMode;
}

void QtRasterEngine::applyPen()
{
  const PenData& p = pen_;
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
      // One pixel: flat ends leave out the last pixel of a line, as GDI's LineTo does.
      qpen_ = QPen(QBrush(c), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      qpen_.setCosmetic(true);
      if (const QList<qreal> dashes = cosmeticDashes(p.style); !dashes.isEmpty())
        qpen_.setDashPattern(dashes);
    } else {
      // Wider plain pens are solid with round ends and corners whatever their style.
      qpen_ = QPen(QBrush(c), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    }
  }
  if (active_)
    painter_.setPen(qpen_);
}

void QtRasterEngine::applyBrush()
{
  if (!brush_.pattern.isNull())
    qbrush_ = QBrush(brush_.pattern);
  else
    qbrush_ = QBrush(ToQColor(brush_.color), hatch(brush_.style));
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
  if (!active_)
    return;
  if (!hasClip_) {
    painter_.setClipping(false);
    return;
  }
  // The painter takes clips in logical coordinates and keeps them fixed to the device.
  QRect r = toQRect(clip_);
  if (r.width() <= 0 || r.height() <= 0)
    r = QRect(clip_.Left, clip_.Top, 0, 0);
  painter_.setClipRect(r.translated(origin_.X, origin_.Y));
}

void QtRasterEngine::setWindowOrg(TPoint origin)
{
  origin_ = origin;
  if (active_) {
    painter_.setTransform(QTransform::fromTranslate(-origin.X, -origin.Y));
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
  painter_.drawLine(QPoint(from.X, from.Y), QPoint(to.X, to.Y));
}

void QtRasterEngine::drawPolyline(const TPoint* points, int count)
{
  if (pathOpen_) {
    path_.moveTo(points[0].X, points[0].Y);
    for (int i = 1; i < count; ++i)
      path_.lineTo(points[i].X, points[i].Y);
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  painter_.drawPolyline(toQt(points, count), count);
}

void QtRasterEngine::drawPolygon(const TPoint* points, int count)
{
  if (pathOpen_) {
    path_.moveTo(points[0].X, points[0].Y);
    for (int i = 1; i < count; ++i)
      path_.lineTo(points[i].X, points[i].Y);
    path_.closeSubpath();
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  painter_.drawPolygon(toQt(points, count), count, Qt::OddEvenFill);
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

void QtRasterEngine::drawEllipse(const TRect& box)
{
  QRect r = outlineBox(box);
  if (pen_.style == TPenStyle::psInsideFrame && pen_.width > 1) {
    const int d = pen_.width / 2;
    r.adjust(d, d, -d, -d);
  }
  if (pathOpen_) {
    path_.addEllipse(QRectF(r));
    return;
  }
  ensureActive();
  if (!active_ || pen_.mode == TPenMode::pmNop)
    return;
  painter_.drawEllipse(r);
}

void QtRasterEngine::drawRectangle(const TRect& box)
{
  QRect r = outlineBox(box);
  if (pen_.style == TPenStyle::psInsideFrame && pen_.width > 1) {
    const int d = pen_.width / 2;
    r.adjust(d, d, -d, -d);
  }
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
  const bool onePixel = pen_.width <= 1 && !pen_.geometric;
  if (onePixel && qbrush_.style() != Qt::NoBrush) {
    // Fill only inside the frame, so that a raster operation meets each pixel once.
    painter_.fillRect(toQRect({box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1}), qbrush_);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(r);
    painter_.setBrush(qbrush_);
    return;
  }
  painter_.drawRect(r);
}

void QtRasterEngine::drawDot(TPoint at, bool round)
{
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_ || qpen_.style() == Qt::NoPen)
    return;
  const int w = std::max<Integer>(1, pen_.width);
  const QBrush ink = qpen_.brush();
  const QRect square(at.X - w / 2, at.Y - w / 2, w, w);
  if (!round || w <= 2) {
    painter_.fillRect(square, ink);
    return;
  }
  painter_.setPen(Qt::NoPen);
  painter_.setBrush(ink);
  painter_.drawEllipse(square);
  painter_.setPen(qpen_);
  painter_.setBrush(qbrush_);
}

void QtRasterEngine::fillRect(const TRect& rect)
{
  if (pathOpen_ || qbrush_.style() == Qt::NoBrush)
    return;
  ensureActive();
  if (!active_)
    return;
  PlainMode plain(*this);
  painter_.fillRect(toQRect(rect), qbrush_);
}

// ---- text ---------------------------------------------------------------------------------
void QtRasterEngine::drawText(TPoint at, const QString& text)
{
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_)
    return;
  if (!fontReady_)
    applyFont();
  PlainMode plain(*this);
  const bool opaque = brush_.pattern.isNull() && brush_.style == TBrushStyle::bsSolid;
  const Integer esc = font_.escapement % 3600;
  QPoint origin(at.X, at.Y);
  const QTransform base = painter_.transform();
  if (esc != 0) {
    // Turned counter-clockwise on the screen (y grows downward) about the top-left point.
    painter_.setTransform(QTransform(base).translate(at.X, at.Y).rotate(-esc / 10.0));
    origin = QPoint(0, 0);
  }
  if (opaque) {
    const int width = metrics_.horizontalAdvance(text);
    painter_.fillRect(QRect(origin.x(), origin.y(), width, cellHeight_), ToQColor(brush_.color));
  }
  painter_.setPen(ToQColor(font_.color));
  painter_.drawText(QPoint(origin.x(), origin.y() + ascent_), text);
  painter_.setPen(qpen_);
  if (esc != 0)
    painter_.setTransform(base);
}

TSize QtRasterEngine::textExtent(const QString& text)
{
  if (!fontReady_)
    applyFont();
  return {metrics_.horizontalAdvance(text), cellHeight_};
}

// ---- pictures and pixels ------------------------------------------------------------------
void QtRasterEngine::drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                               bool transparent)
{
  if (pathOpen_)
    return;
  ensureActive();
  if (!active_)
    return;
  const QRect target = toQRect(dest);
  QRect from = toQRect(source);
  if (!transparent && rasterOps_) {
    if (mode == cmBlackness || mode == cmWhiteness) {
      PlainMode plain(*this);
      painter_.fillRect(target, mode == cmBlackness ? Qt::black : Qt::white);
      return;
    }
    if (mode == cmPatCopy) {
      PlainMode plain(*this);
      painter_.fillRect(target, qbrush_);
      return;
    }
  }
  // Copying a surface onto itself reads from a snapshot of the source area.
  QImage snapshot;
  const QImage* pixels = &image;
  if (image_ != nullptr && !image_->isNull() && image.constBits() == image_->constBits()) {
    snapshot = image.copy(from);
    from = QRect(QPoint(0, 0), snapshot.size());
    pixels = &snapshot;
  }
  const QPainter::CompositionMode blend =
      transparent || !rasterOps_ ? QPainter::CompositionMode_SourceOver : copyComposition(mode);
  painter_.setCompositionMode(blend);
  painter_.drawImage(target, *pixels, from);
  painter_.setCompositionMode(penComposition_);
}

TColor QtRasterEngine::pixel(TPoint at)
{
  if (image_ == nullptr)
    return CLR_INVALID;
  const QPoint d(at.X - origin_.X, at.Y - origin_.Y);
  if (!image_->valid(d) || (hasClip_ && !PtInRect(clip_, {d.x(), d.y()})))
    return CLR_INVALID;
  return FromQRgb(image_->pixel(d));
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
  if (active_ && pen_.mode != TPenMode::pmNop)
    painter_.drawPath(path_);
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
