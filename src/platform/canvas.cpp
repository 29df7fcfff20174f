// canvas: the GDI rules of TCanvas over its engine, touched-area reporting and LineDDA.
#include "platform/canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <QImage>

#include "platform/bitmap.h"

namespace korvane {

namespace {

TRect normalized(Integer x1, Integer y1, Integer x2, Integer y2)
{
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void extend(TRect& bounds, bool& empty, const TRect& r)
{
  if (empty) {
    bounds = r;
    empty = false;
  } else {
    bounds = {std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top), std::max(bounds.Right, r.Right),
              std::max(bounds.Bottom, r.Bottom)};
  }
}

}  // namespace

TCanvas::TCanvas(std::unique_ptr<CanvasEngine> engine) : engine_(std::move(engine))
{
  Pen.dirty_ = &dirty_;
  Pen.bit_ = kDirtyPen;
  Brush.dirty_ = &dirty_;
  Brush.bit_ = kDirtyBrush;
  Font.dirty_ = &dirty_;
  Font.bit_ = kDirtyFont;
  // The default font is 8 points at the device's resolution.
  const int dpi = engine_->deviceCaps(LOGPIXELSY);
  Font.SetPixelsPerInch(dpi > 0 ? dpi : 96);
  Font.data_.height = -((8 * Font.PixelsPerInch() + 36) / 72);
}

TCanvas::~TCanvas() = default;

void TCanvas::pushState()
{
  const DirtyFlags changed = dirty_;
  dirty_ = 0;
  engine_->setState(CanvasState{Pen.data_, Brush.data_, Font.data_, copyMode_}, changed);
}

// ---- touched area -------------------------------------------------------------------------
Integer TCanvas::penReach() const
{
  const PenData& p = Pen.data_;
  const Integer w = std::max<Integer>(1, p.width);
  // A geometric pen's square ends and mitred corners reach up to about the full width.
  return p.geometric ? w + 1 : (w + 1) / 2 + 1;
}

void TCanvas::touchPoints(std::span<const TPoint> points, Integer reach)
{
  if (points.empty())
    return;
  TRect r{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const TPoint& p : points.subspan(1)) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  // Inclusive bounds plus the pen's reach; right and bottom become exclusive.
  r = {r.Left - reach, r.Top - reach, r.Right + reach + 1, r.Bottom + reach + 1};
  if (inPath_)
    extend(pathBounds_, pathEmpty_, r);
  else if (OnTouched)
    touchLogical(r);
}

void TCanvas::touchLogical(TRect r)
{
  r = {r.Left - windowOrg_.X, r.Top - windowOrg_.Y, r.Right - windowOrg_.X, r.Bottom - windowOrg_.Y};
  TRect limit{0, 0, engine_->deviceCaps(HORZRES), engine_->deviceCaps(VERTRES)};
  if (hasClip_ && !IntersectRect(limit, limit, clip_))
    return;
  TRect visible;
  if (IntersectRect(visible, r, limit))
    OnTouched(visible);
}

// ---- lines and shapes ---------------------------------------------------------------------
void TCanvas::LineTo(Integer x, Integer y)
{
  const TPoint from = penPos_;
  penPos_ = {x, y};
  // Outside a path a line to its own start has no pixel to draw: its only one is the end.
  if (from == penPos_ && !inPath_)
    return;
  sync();
  engine_->drawLine(from, penPos_);
  if (inPath_ || OnTouched) {
    const TPoint ends[2] = {from, penPos_};
    touchPoints(ends, penReach());
  }
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
  if (points.size() < 2)
    return;
  sync();
  engine_->drawPolyline(points.data(), int(points.size()));
  if (inPath_ || OnTouched)
    touchPoints(points, penReach());
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
  if (points.size() < 2)
    return;
  sync();
  engine_->drawPolygon(points.data(), int(points.size()));
  if (inPath_ || OnTouched)
    touchPoints(points, penReach());
}

void TCanvas::PolyBezier(std::span<const TPoint> points)
{
  if (points.size() < 4)
    return;
  const std::size_t count = 1 + 3 * ((points.size() - 1) / 3);
  sync();
  engine_->drawBezier(points.data(), int(count));
  // A cubic segment stays inside the hull of its four points.
  if (inPath_ || OnTouched)
    touchPoints(points.first(count), penReach());
}

void TCanvas::Ellipse(Integer x1, Integer y1, Integer x2, Integer y2)
{
  drawBox(normalized(x1, y1, x2, y2), true);
}

void TCanvas::Rectangle(Integer x1, Integer y1, Integer x2, Integer y2)
{
  drawBox(normalized(x1, y1, x2, y2), false);
}

void TCanvas::drawBox(const TRect& box, bool round)
{
  sync();
  if (box.Left == box.Right && box.Top == box.Bottom)
    engine_->drawDot(box.TopLeft(), round);
  else if (box.Left == box.Right || box.Top == box.Bottom)
    engine_->drawLine(box.TopLeft(), box.BottomRight());
  else if (round)
    engine_->drawEllipse(box);
  else
    engine_->drawRectangle(box);
  if (inPath_ || OnTouched) {
    const TPoint corners[2] = {box.TopLeft(), box.BottomRight()};
    touchPoints(corners, penReach());
  }
}

void TCanvas::FillRect(const TRect& r)
{
  if (IsRectEmpty(r))
    return;
  sync();
  engine_->fillRect(r);
  if (OnTouched && !inPath_)
    touchLogical(r);
}

// ---- text ---------------------------------------------------------------------------------
void TCanvas::TextOut(Integer x, Integer y, const QString& text)
{
  if (text.isEmpty())
    return;
  sync();
  engine_->drawText({x, y}, text);
  if (!OnTouched || inPath_)
    return;
  const TSize size = engine_->textExtent(text);
  const Integer esc = Font.data_.escapement % 3600;
  if (esc == 0) {
    touchLogical({x - 1, y - 1, x + size.cx + 2, y + size.cy + 2});
    return;
  }
  // A turned text stays within the circle its box sweeps about the reference point.
  const Integer r = Integer(std::abs(size.cx) + std::abs(size.cy)) + 2;
  touchLogical({x - r, y - r, x + r + 1, y + r + 1});
}

TSize TCanvas::TextExtent(const QString& text)
{
  sync();
  return engine_->textExtent(text);
}

// ---- pictures -----------------------------------------------------------------------------
void TCanvas::drawImage(const TRect& dest, const QImage& image, const TRect& source, bool transparent)
{
  if (image.isNull() || IsRectEmpty(dest) || IsRectEmpty(source))
    return;
  sync();
  engine_->drawImage(dest, image, source, copyMode_, transparent);
  if (OnTouched && !inPath_)
    touchLogical(dest);
}

void TCanvas::Draw(Integer x, Integer y, const TBitmap& bitmap)
{
  if (bitmap.Empty())
    return;
  const Integer w = bitmap.Width();
  const Integer h = bitmap.Height();
  const bool transparent = bitmap.Transparent();
  drawImage({x, y, x + w, y + h}, transparent ? bitmap.transparentImage() : bitmap.image(), {0, 0, w, h},
            transparent);
}

void TCanvas::Draw(Integer x, Integer y, const TPicture& picture)
{
  if (const TBitmap* b = picture.Graphic())
    Draw(x, y, *b);
}

void TCanvas::Draw(Integer x, Integer y, const QImage& image)
{
  drawImage({x, y, x + image.width(), y + image.height()}, image, {0, 0, image.width(), image.height()},
            false);
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& bitmap)
{
  if (bitmap.Empty())
    return;
  const bool transparent = bitmap.Transparent();
  drawImage(dest, transparent ? bitmap.transparentImage() : bitmap.image(),
            {0, 0, bitmap.Width(), bitmap.Height()}, transparent);
}

void TCanvas::StretchDraw(const TRect& dest, const TPicture& picture)
{
  if (const TBitmap* b = picture.Graphic())
    StretchDraw(dest, *b);
}

void TCanvas::StretchDraw(const TRect& dest, const QImage& image)
{
  drawImage(dest, image, {0, 0, image.width(), image.height()}, false);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect)
{
  const QImage* pixels = source.engine_->surface();
  if (pixels == nullptr)
    return;
  const TPoint o = source.windowOrg_;
  const TRect device{sourceRect.Left - o.X, sourceRect.Top - o.Y, sourceRect.Right - o.X, sourceRect.Bottom - o.Y};
  drawImage(dest, *pixels, device, false);
}

// ---- paths --------------------------------------------------------------------------------
void TCanvas::BeginPath()
{
  inPath_ = true;
  pathEmpty_ = true;
  pathBounds_ = {};
  engine_->beginPath();
}

void TCanvas::EndPath()
{
  if (!inPath_)
    return;
  inPath_ = false;
  engine_->endPath();
}

void TCanvas::FillPath() { finishPath(&CanvasEngine::fillPath); }

void TCanvas::StrokePath() { finishPath(&CanvasEngine::strokePath); }

void TCanvas::StrokeAndFillPath() { finishPath(&CanvasEngine::strokeAndFillPath); }

void TCanvas::finishPath(void (CanvasEngine::*draw)())
{
  EndPath();
  sync();
  (engine_.get()->*draw)();
  if (OnTouched && !pathEmpty_)
    touchLogical(pathBounds_);
  pathEmpty_ = true;
}

// ---- clip, origin, pixels -----------------------------------------------------------------
void TCanvas::SetClipRect(const TRect& deviceRect)
{
  hasClip_ = true;
  clip_ = deviceRect;
  engine_->setClip(&clip_);
}

void TCanvas::ClearClipRect()
{
  if (!hasClip_)
    return;
  hasClip_ = false;
  engine_->setClip(nullptr);
}

TRect TCanvas::ClipRect() const
{
  TRect r = hasClip_ ? clip_ : TRect{0, 0, engine_->deviceCaps(HORZRES), engine_->deviceCaps(VERTRES)};
  return {r.Left + windowOrg_.X, r.Top + windowOrg_.Y, r.Right + windowOrg_.X, r.Bottom + windowOrg_.Y};
}

TPoint TCanvas::SetWindowOrg(Integer x, Integer y)
{
  const TPoint previous = windowOrg_;
  if (previous != TPoint{x, y}) {
    windowOrg_ = {x, y};
    engine_->setWindowOrg(windowOrg_);
  }
  return previous;
}

void TCanvas::SetPixels(Integer x, Integer y, TColor color)
{
  engine_->setPixel({x, y}, color);
  if (OnTouched)
    touchLogical({x, y, x + 1, y + 1});
}

// ---- LineDDA ------------------------------------------------------------------------------
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int x, int y)>& callback)
{
  const std::int64_t dx = std::int64_t(x2) - x1;
  const std::int64_t dy = std::int64_t(y2) - y1;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  const std::int64_t ady = dy < 0 ? -dy : dy;
  const int sx = dx < 0 ? -1 : 1;
  const int sy = dy < 0 ? -1 : 1;
  const bool xMajor = adx >= ady;
  const std::int64_t major = xMajor ? adx : ady;
  const std::int64_t minor = xMajor ? ady : adx;
  // Step i along the major axis sits at i * minor / major on the other, rounded to the
  // nearest pixel with exact halves going back toward the start.
  for (std::int64_t i = 0; i < major; ++i) {
    const auto off = std::int64_t((__int128(2) * i * minor + major - 1) / (__int128(2) * major));
    if (xMajor)
      callback(int(x1 + sx * i), int(y1 + sy * off));
    else
      callback(int(x1 + sx * off), int(y1 + sy * i));
  }
}

}  // namespace korvane
