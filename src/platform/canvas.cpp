// canvas: the GDI rules of TCanvas over its engine, the engine's default calls, touched-area
// reporting and LineDDA.
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include <QFont>
#include <QFontMetrics>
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

//! v kept within an Integer: bounds near an end of the range stop there.
Integer saturated(std::int64_t v)
{
  return Integer(std::clamp<std::int64_t>(v, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

//! r moved by (dx, dy), its edges kept within an Integer.
TRect shifted(const TRect& r, std::int64_t dx, std::int64_t dy)
{
  return {saturated(r.Left + dx), saturated(r.Top + dy), saturated(r.Right + dx), saturated(r.Bottom + dy)};
}

//! The box a shape's outline runs along: its pixels left ... right - 1, drawn inside the box
//! for a wide psInsideFrame pen.
TRect frameOf(const TRect& box, const PenData& pen)
{
  const std::int64_t d = pen.style == TPenStyle::psInsideFrame && pen.width > 1 ? pen.width / 2 : 0;
  return {saturated(box.Left + d), saturated(box.Top + d), saturated(std::int64_t(box.Right) - 1 - d),
          saturated(std::int64_t(box.Bottom) - 1 - d)};
}

//! Where a picture of w x h pixels drawn at its own size from (x, y) goes, and the part of
//! it drawn: columns and rows that would lie beyond the end of the range are left out.
struct OwnSize {
  TRect dest;
  TRect source;
};
OwnSize ownSize(Integer x, Integer y, Integer w, Integer h)
{
  const Integer right = saturated(std::int64_t(x) + w);
  const Integer bottom = saturated(std::int64_t(y) + h);
  return {{x, y, right, bottom}, {0, 0, Integer(std::int64_t(right) - x), Integer(std::int64_t(bottom) - y)}};
}

std::vector<TPoint> corners(const TRect& r)
{
  return {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
}

TPoint roundPoint(double x, double y) { return {Integer(std::floor(x + 0.5)), Integer(std::floor(y + 0.5))}; }

void appendDistinct(std::vector<TPoint>& points, TPoint p)
{
  if (points.empty() || points.back() != p)
    points.push_back(p);
}

const PenData kNoCanvasPen;
const BrushData kNoCanvasBrush;
const FontData kNoCanvasFont;

}  // namespace

// ---- the engine's defaults ----------------------------------------------------------------
struct CanvasEngine::Defaults {
  struct Figure {
    std::vector<TPoint> points;
    bool closed = false;
  };
  std::vector<Figure> figures;  //!< of the default path
  bool pathEnded = false;       //!< the path is complete, waiting to be filled or stroked
  FontData font;
  std::optional<QFontMetrics> metrics;
};

CanvasEngine::CanvasEngine() = default;
CanvasEngine::~CanvasEngine() = default;

CanvasEngine::Defaults& CanvasEngine::defaults()
{
  if (!defaults_)
    defaults_ = std::make_unique<Defaults>();
  return *defaults_;
}

const PenData& CanvasEngine::currentPen() const { return canvas_ != nullptr ? canvas_->Pen.data() : kNoCanvasPen; }

const BrushData& CanvasEngine::currentBrush() const
{
  return canvas_ != nullptr ? canvas_->Brush.data() : kNoCanvasBrush;
}

template <typename Draw>
void CanvasEngine::drawWith(const PenData& pen, const BrushData& brush, Draw draw)
{
  const FontData& font = canvas_ != nullptr ? canvas_->Font.data() : kNoCanvasFont;
  const TCopyMode mode = canvas_ != nullptr ? canvas_->CopyMode() : cmSrcCopy;
  setState(CanvasState{pen, brush, font, mode}, kDirtyPen | kDirtyBrush);
  draw();
  restoreState();
}

void CanvasEngine::restoreState()
{
  const FontData& font = canvas_ != nullptr ? canvas_->Font.data() : kNoCanvasFont;
  const TCopyMode mode = canvas_ != nullptr ? canvas_->CopyMode() : cmSrcCopy;
  setState(CanvasState{currentPen(), currentBrush(), font, mode}, kDirtyPen | kDirtyBrush);
}

void CanvasEngine::drawLine(TPoint from, TPoint to)
{
  const TPoint ends[2] = {from, to};
  drawPolyline(ends, 2);
}

void CanvasEngine::drawBezier(const TPoint* points, int count)
{
  const std::vector<TPoint> curve = FlattenBezier(points, count);
  if (curve.size() >= 2)
    drawPolyline(curve.data(), int(curve.size()));
}

void CanvasEngine::drawEllipse(const TRect& box)
{
  const TRect f = frameOf(box, currentPen());
  const std::vector<TPoint> outline = EllipsePolygon({f.Left, f.Top, f.Right + 1, f.Bottom + 1});
  if (outline.size() >= 2)
    drawPolygon(outline.data(), int(outline.size()));
}

void CanvasEngine::drawRectangle(const TRect& box)
{
  const PenData& pen = currentPen();
  // Without an outline the brush fills the whole box; with one, the frame is the box's
  // outer pixels and the fill is inside it.
  const std::vector<TPoint> ring = corners(pen.style == TPenStyle::psClear ? box : frameOf(box, pen));
  drawPolygon(ring.data(), int(ring.size()));
}

void CanvasEngine::drawDot(TPoint at, bool round)
{
  const PenData& pen = currentPen();
  if (pen.style == TPenStyle::psClear || pen.mode == TPenMode::pmNop)
    return;
  const Integer w = std::max<Integer>(1, pen.width);
  const Integer left = at.X - w / 2;
  const Integer top = at.Y - w / 2;
  std::vector<TPoint> outline;
  if (!round || w <= 2) {
    outline = corners({left, top, left + w, top + w});
  } else {
    // A disc of diameter w: every pixel whose centre lies inside, as a staircase outline of
    // its rows (right side down, left side up).
    const double r = w / 2.0;
    std::vector<std::pair<Integer, Integer>> spans;
    Integer firstRow = -1;
    for (Integer j = 0; j < w; ++j) {
      const double dy = j + 0.5 - r;
      const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
      const auto x0 = Integer(std::ceil(r - half - 0.5));
      const auto x1 = Integer(std::floor(r + half - 0.5));
      if (x1 < x0)
        continue;
      if (firstRow < 0)
        firstRow = j;
      spans.emplace_back(x0, x1);
    }
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const Integer y = top + firstRow + Integer(k);
      outline.push_back({left + spans[k].second + 1, y});
      outline.push_back({left + spans[k].second + 1, y + 1});
    }
    for (std::size_t k = spans.size(); k-- > 0;) {
      const Integer y = top + firstRow + Integer(k);
      outline.push_back({left + spans[k].first, y + 1});
      outline.push_back({left + spans[k].first, y});
    }
  }
  if (outline.size() < 2)
    return;
  PenData none = pen;
  none.style = TPenStyle::psClear;
  BrushData ink;
  ink.color = pen.mode == TPenMode::pmBlack ? clBlack : pen.mode == TPenMode::pmWhite ? clWhite : pen.color;
  drawWith(none, ink, [&] { drawPolygon(outline.data(), int(outline.size())); });
}

void CanvasEngine::fillRect(const TRect& rect)
{
  const BrushData& brush = currentBrush();
  if (brush.pattern.isNull() && brush.style == TBrushStyle::bsClear)
    return;
  PenData none;
  none.style = TPenStyle::psClear;
  const std::vector<TPoint> ring = corners(rect);
  drawWith(none, brush, [&] { drawPolygon(ring.data(), int(ring.size())); });
}

TSize CanvasEngine::textExtent(const QString& text)
{
  Defaults& d = defaults();
  const FontData& font = canvas_ != nullptr ? canvas_->Font.data() : kNoCanvasFont;
  if (!d.metrics || d.font != font) {
    d.font = font;
    d.metrics.emplace(ToQFont(font, false));
  }
  return {d.metrics->horizontalAdvance(text), d.metrics->height()};
}

TColor CanvasEngine::pixel(TPoint at)
{
  const QImage* pixels = surface();
  if (pixels == nullptr || canvas_ == nullptr)
    return CLR_INVALID;
  const TPoint o = canvas_->WindowOrg();
  const QPoint device(at.X - o.X, at.Y - o.Y);
  if (!pixels->valid(device) || !PtInRect(canvas_->ClipRect(), at))
    return CLR_INVALID;
  return FromQRgb(pixels->pixel(device));
}

void CanvasEngine::setPixel(TPoint at, TColor color)
{
  PenData none;
  none.style = TPenStyle::psClear;
  BrushData ink;
  ink.color = color;
  const std::vector<TPoint> ring = corners({at.X, at.Y, at.X + 1, at.Y + 1});
  drawWith(none, ink, [&] { drawPolygon(ring.data(), int(ring.size())); });
}

// The default path: TCanvas hands the figures of the open path to addPathLine and
// addPathFigure (curves flattened) instead of drawing them.
void CanvasEngine::beginPath()
{
  Defaults& d = defaults();
  d.figures.clear();
  d.pathEnded = false;
  collecting_ = true;
}

void CanvasEngine::endPath()
{
  if (!collecting_)
    return;
  collecting_ = false;
  defaults().pathEnded = true;
}

void CanvasEngine::addPathLine(TPoint from, TPoint to)
{
  // Lines that go on from where the last one ended make one figure, as LineTo does.
  std::vector<Defaults::Figure>& figures = defaults().figures;
  if (!figures.empty() && !figures.back().closed && figures.back().points.back() == from) {
    figures.back().points.push_back(to);
    return;
  }
  figures.push_back({{from, to}, false});
}

void CanvasEngine::addPathFigure(const TPoint* points, int count, bool closed)
{
  defaults().figures.push_back({std::vector<TPoint>(points, points + count), closed});
}

void CanvasEngine::fillPath()
{
  if (!defaults_ || !defaults_->pathEnded)
    return;
  fillFigures();
  defaults_->figures.clear();
  defaults_->pathEnded = false;
}

void CanvasEngine::strokePath()
{
  if (!defaults_ || !defaults_->pathEnded)
    return;
  strokeFigures();
  defaults_->figures.clear();
  defaults_->pathEnded = false;
}

void CanvasEngine::strokeAndFillPath()
{
  if (!defaults_ || !defaults_->pathEnded)
    return;
  fillFigures();
  strokeFigures();
  defaults_->figures.clear();
  defaults_->pathEnded = false;
}

void CanvasEngine::fillFigures()
{
  const std::vector<Defaults::Figure>& figures = defaults().figures;
  const BrushData& brush = currentBrush();
  if (figures.empty() || (brush.pattern.isNull() && brush.style == TBrushStyle::bsClear))
    return;
  // All figures as one polygon, each closed and joined to the first one's start by an edge
  // there and back again: an edge met twice changes no even-odd count, so the fill is the
  // path's own.
  const TPoint anchor = figures.front().points.front();
  std::vector<TPoint> ring;
  for (const Defaults::Figure& f : figures) {
    ring.insert(ring.end(), f.points.begin(), f.points.end());
    ring.push_back(f.points.front());
    ring.push_back(anchor);
  }
  PenData none = currentPen();
  none.style = TPenStyle::psClear;
  drawWith(none, brush, [&] { drawPolygon(ring.data(), int(ring.size())); });
}

void CanvasEngine::strokeFigures()
{
  const std::vector<Defaults::Figure>& figures = defaults().figures;
  const PenData& pen = currentPen();
  if (figures.empty() || pen.style == TPenStyle::psClear)
    return;
  BrushData clear;
  clear.style = TBrushStyle::bsClear;
  drawWith(pen, clear, [&] {
    for (const Defaults::Figure& f : figures) {
      if (f.closed)
        drawPolygon(f.points.data(), int(f.points.size()));
      else
        drawPolyline(f.points.data(), int(f.points.size()));
    }
  });
}

// ---- flattening ---------------------------------------------------------------------------
std::vector<TPoint> FlattenBezier(const TPoint* points, int count)
{
  std::vector<TPoint> out;
  if (count < 1)
    return out;
  out.push_back(points[0]);
  for (int i = 1; i + 2 < count; i += 3) {
    const TPoint& p0 = points[i - 1];
    const TPoint& p1 = points[i];
    const TPoint& p2 = points[i + 1];
    const TPoint& p3 = points[i + 2];
    // A step for about every two pixels of the control polygon keeps the chords within
    // a fraction of a pixel of the curve.
    const auto dist = [](const TPoint& a, const TPoint& b) { return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y); };
    const double length = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
    const int steps = int(std::clamp(std::ceil(length / 2.0), 1.0, 1024.0));
    for (int s = 1; s < steps; ++s) {
      const double t = double(s) / steps;
      const double u = 1.0 - t;
      const double a = u * u * u;
      const double b = 3 * u * u * t;
      const double c = 3 * u * t * t;
      const double e = t * t * t;
      appendDistinct(out, roundPoint(a * p0.X + b * p1.X + c * p2.X + e * p3.X,
                                     a * p0.Y + b * p1.Y + c * p2.Y + e * p3.Y));
    }
    appendDistinct(out, p3);
  }
  return out;
}

std::vector<TPoint> EllipsePolygon(const TRect& box)
{
  // The outline runs through the pixels left ... right - 1, so its extremes sit there.
  const double cx = (double(box.Left) + double(box.Right) - 1) / 2;
  const double cy = (double(box.Top) + double(box.Bottom) - 1) / 2;
  const double rx = (double(box.Right) - 1 - double(box.Left)) / 2;
  const double ry = (double(box.Bottom) - 1 - double(box.Top)) / 2;
  // A multiple of four points, so that the four extremes are vertices; about one for every
  // pixel and a half of the outline.
  const int quarter = int(std::clamp(std::ceil((rx + ry) / 2), 2.0, 1024.0));
  const int n = 4 * quarter;
  std::vector<TPoint> out;
  out.reserve(std::size_t(n));
  constexpr double kPi = 3.14159265358979323846;
  for (int k = 0; k < n; ++k) {
    // The extremes exactly (cos and sin of the quarter turns are not exact in doubles).
    double c = 0;
    double s = 0;
    switch (k % quarter == 0 ? k / quarter : -1) {
      case 0: c = 1; break;
      case 1: s = 1; break;
      case 2: c = -1; break;
      case 3: s = -1; break;
      default:
        c = std::cos(2 * kPi * k / n);
        s = std::sin(2 * kPi * k / n);
    }
    appendDistinct(out, roundPoint(cx + rx * c, cy - ry * s));
  }
  if (out.size() > 1 && out.back() == out.front())
    out.pop_back();
  return out;
}

TCanvas::TCanvas(std::unique_ptr<CanvasEngine> engine) : engine_(std::move(engine))
{
  engine_->canvas_ = this;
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
  const std::int64_t w = std::max<Integer>(1, p.width);
  // A geometric pen's square ends and mitred corners reach up to about the full width.
  return saturated(p.geometric ? w + 1 : (w + 1) / 2 + 1);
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
  const std::int64_t left = std::int64_t(r.Left) - reach;
  const std::int64_t top = std::int64_t(r.Top) - reach;
  const std::int64_t right = std::int64_t(r.Right) + reach + 1;
  const std::int64_t bottom = std::int64_t(r.Bottom) + reach + 1;
  if (inPath_)
    extend(pathBounds_, pathEmpty_, {saturated(left), saturated(top), saturated(right), saturated(bottom)});
  else if (OnTouched)
    touchLogical(left, top, right, bottom);
}

void TCanvas::touchLogical(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
  TRect limit{0, 0, engine_->deviceCaps(HORZRES), engine_->deviceCaps(VERTRES)};
  if (hasClip_ && !IntersectRect(limit, limit, clip_))
    return;
  // In device pixels, and within the limit before it is an Integer again.
  const auto x = [&](std::int64_t v) { return Integer(std::clamp<std::int64_t>(v - windowOrg_.X, limit.Left, limit.Right)); };
  const auto y = [&](std::int64_t v) { return Integer(std::clamp<std::int64_t>(v - windowOrg_.Y, limit.Top, limit.Bottom)); };
  const TRect visible{x(left), y(top), x(right), y(bottom)};
  if (visible.Left < visible.Right && visible.Top < visible.Bottom)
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
  if (engine_->collectingPath())
    engine_->addPathLine(from, penPos_);
  else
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
  if (engine_->collectingPath())
    engine_->addPathFigure(points.data(), int(points.size()), false);
  else
    engine_->drawPolyline(points.data(), int(points.size()));
  if (inPath_ || OnTouched)
    touchPoints(points, penReach());
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
  if (points.size() < 2)
    return;
  sync();
  if (engine_->collectingPath())
    engine_->addPathFigure(points.data(), int(points.size()), true);
  else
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
  if (engine_->collectingPath())
    engine_->addPathFigure(FlattenBezier(points.data(), int(count)), false);
  else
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
  if (engine_->collectingPath())
    pathBox(box, round);
  else if (box.Left == box.Right && box.Top == box.Bottom)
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

void TCanvas::pathBox(const TRect& box, bool round)
{
  // A dot is no figure; a line is one, as the shapes are.
  if (box.Left == box.Right && box.Top == box.Bottom)
    return;
  if (box.Left == box.Right || box.Top == box.Bottom) {
    engine_->addPathLine(box.TopLeft(), box.BottomRight());
    return;
  }
  const TRect f = frameOf(box, Pen.data_);
  if (round) {
    engine_->addPathFigure(
        EllipsePolygon({f.Left, f.Top, saturated(std::int64_t(f.Right) + 1), saturated(std::int64_t(f.Bottom) + 1)}), true);
  } else {
    const TPoint ring[4] = {{f.Left, f.Top}, {f.Right, f.Top}, {f.Right, f.Bottom}, {f.Left, f.Bottom}};
    engine_->addPathFigure(ring, 4, true);
  }
}

void TCanvas::FillRect(const TRect& r)
{
  if (IsRectEmpty(r))
    return;
  sync();
  // Outside the figures of a path: a path leaves it out.
  if (engine_->collectingPath())
    return;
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
  if (engine_->collectingPath())
    return;
  engine_->drawText({x, y}, text);
  if (!OnTouched || inPath_)
    return;
  const TSize size = engine_->textExtent(text);
  const Integer esc = Font.data_.escapement % 3600;
  const std::int64_t x0 = x, y0 = y;
  if (esc == 0) {
    touchLogical(x0 - 1, y0 - 1, x0 + size.cx + 2, y0 + size.cy + 2);
    return;
  }
  // A turned text stays within the circle its box sweeps about the reference point.
  const std::int64_t r = std::abs(std::int64_t(size.cx)) + std::abs(std::int64_t(size.cy)) + 2;
  touchLogical(x0 - r, y0 - r, x0 + r + 1, y0 + r + 1);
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
  if (engine_->collectingPath())
    return;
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
  const OwnSize at = ownSize(x, y, w, h);
  drawImage(at.dest, transparent ? bitmap.transparentImage() : bitmap.image(), at.source, transparent);
}

void TCanvas::Draw(Integer x, Integer y, const TPicture& picture)
{
  if (const TBitmap* b = picture.Graphic())
    Draw(x, y, *b);
}

void TCanvas::Draw(Integer x, Integer y, const QImage& image)
{
  const OwnSize at = ownSize(x, y, image.width(), image.height());
  drawImage(at.dest, image, at.source, false);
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
  drawImage(dest, *pixels, shifted(sourceRect, -std::int64_t(o.X), -std::int64_t(o.Y)), false);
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
  return shifted(r, windowOrg_.X, windowOrg_.Y);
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
    touchLogical(x, y, std::int64_t(x) + 1, std::int64_t(y) + 1);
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
