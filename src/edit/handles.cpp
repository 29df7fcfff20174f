// Focus handles: positions, hit testing, cursors and drawing.
#include "edit/handles.h"

#include <algorithm>
#include <cmath>

#include "platform/mapcursors.h"

namespace korvane {

// The order of the result is a contract: HandleCursor and FindHandle work with these indices. A
// box from (10, 20) to (50, 40) has midX 30 and midY 30, so handle 1 lies at (30, 20) and handle 3
// at (50, 30).
std::array<TQelMapPoint, 8> SizeHandlePositions(const TQELMapObject& o)
{
  const Single midX = o.X + std::fabs(o.X - o.X1) / 2;
  const Single midY = o.Y1 + std::fabs(o.Y1 - o.Y2) / 2;
  return {{{o.X, o.Y}, {midX, o.Y}, {o.X1, o.Y1}, {o.X1, midY}, {o.X2, o.Y2}, {midX, o.Y2}, {o.X3, o.Y3}, {o.X, midY}}};
}

// Corner i here is size handle 2 * i, so an index from one mode must not be used in the other.
std::array<TQelMapPoint, 4> CornerPositions(const TQELMapObject& o)
{
  return {{{o.X, o.Y}, {o.X1, o.Y1}, {o.X2, o.Y2}, {o.X3, o.Y3}}};
}

bool HasVertexHandles(const TQELMapObjectMem& Obj)
{
  // An ellipse is left out although it may have vertices; its shape is changed through the other
  // modes.
  return IsVertexKind(Obj.Tag) && Obj.Tag != okEllipse && Obj.vertexCount() > 0;
}

std::vector<VertexHandle> VertexHandles(const TQELMapObjectMem& Obj)
{
  std::vector<VertexHandle> out;
  if (!HasVertexHandles(Obj))
    return out;
  const Integer n = Obj.vertexCount();
  out.reserve(size_t(n));
  auto at = [&](Integer i) {
    const TQELMapPixel p = Obj.vertex(i);
    return TQelMapPoint{p.X, p.Y};
  };
  for (Integer i = 0; i < n; ++i) {
    // Starts as a plain node, which is right for other kinds and for the Bezier nodes; the
    // branches below change the control points.
    VertexHandle h{at(i), VertexHandle::Node, {}};
    if (Obj.Tag == okBezier && i > 0) {
      // Vertex 0 is a node; then each segment runs control, control, node.
      const Integer counter = (i - 1) % 3 + 1;
      if (counter == 1) {
        h.style = VertexHandle::ControlBefore;
        h.node = at(i - 1);
      } else if (counter == 2) {
        h.style = VertexHandle::ControlAfter;
        h.node = i + 1 < n ? at(i + 1) : h.at;  // a curve cut short has no node after it
      }
    }
    out.push_back(h);
  }
  return out;
}

TPoint HandlePixel(const MapView& View, TQelMapPoint P)
{
  // toDevice changes its arguments in place, so it works on copies.
  Single x = P.X, y = P.Y;
  View.toDevice(x, y);
  // Truncation goes towards zero: 12.9 becomes 12 and -3.7 becomes -3. Drawing and hit testing
  // both pass through here and so agree on the pixel.
  return {Trunc(x), Trunc(y)};
}

bool PointOnHandle(TPoint Pointer, TPoint Handle, Integer SizeRect)
{
  // The limits are inclusive on all sides: with SizeRect 4 a handle at 100 takes the pointer from
  // 96 to 104, nine pixels.
  return Pointer.X >= Handle.X - SizeRect && Pointer.X <= Handle.X + SizeRect && Pointer.Y >= Handle.Y - SizeRect &&
         Pointer.Y <= Handle.Y + SizeRect;
}

HandleHit FindHandle(const TQELMapObjectMem& Obj, Integer Mode, const MapView& View, TPoint Pointer, Integer SizeRect)
{
  auto on = [&](TQelMapPoint p) { return PointOnHandle(Pointer, HandlePixel(View, p), SizeRect); };
  // Tested before the corners, so the centre wins when a small object brings them under the same
  // pixel.
  if (Mode == kHandleModeRotate && on({Obj.CentreX, Obj.CentreY}))
    return {HandleHit::Centre, -1};
  if (Mode == kHandleModeVertex && HasVertexHandles(Obj)) {
    // Runs backwards because vertexHandles paints forwards: of handles lying on each other, the
    // one painted last is taken. This matters while drawing, when new vertices start on the same
    // point.
    for (Integer i = Obj.vertexCount() - 1; i >= 0; --i) {
      const TQELMapPixel v = Obj.vertex(i);
      if (on({v.X, v.Y}))
        return {HandleHit::Vertex, i};
    }
  }
  if (Mode == kHandleModeRotate) {
    const auto corners = CornerPositions(Obj);
    for (Integer i = 0; i < 4; ++i)
      if (on(corners[size_t(i)]))
        return {HandleHit::Corner, i};
  }
  if (Mode == kHandleModeSize) {
    const auto handles = SizeHandlePositions(Obj);
    for (Integer i = 0; i < 8; ++i)
      if (on(handles[size_t(i)]))
        return {HandleHit::Size, i};
  }
  // Also the answer for a mode outside the three known ones.
  return {};
}

TCursor HandleCursor(const HandleHit& Hit)
{
  switch (Hit.kind) {
    case HandleHit::Centre: return crSizeAll;
    case HandleHit::Vertex: return kCursorMovePixel;
    case HandleHit::Corner: return kCursorRotate;
    case HandleHit::Size:
      // Opposite handles share a cursor, as they pull along the same line; 3 and 7 fall to the
      // default.
      switch (Hit.index) {
        case 0: case 4: return crSizeNWSE;
        case 2: case 6: return crSizeNESW;
        case 1: case 5: return crSizeNS;
        default: return crSizeWE;
      }
    case HandleHit::None: break;
  }
  return crDefault;
}

// ---- drawing ------------------------------------------------------------------------------

namespace {

// Sets all four pen properties, since the canvas keeps whatever the previous drawing step left.
void setPen(TCanvas& c, TColor color, TPenStyle style, TPenMode mode)
{
  c.Pen.SetColor(color);
  c.Pen.SetStyle(style);
  c.Pen.SetWidth(1);
  c.Pen.SetMode(mode);
}

void setBrush(TCanvas& c, TColor color, TBrushStyle style)
{
  c.Brush.SetColor(color);
  c.Brush.SetStyle(style);
}

//! A closed line through the points (the first repeated at the end, so that LineTo's left
//! out end pixel makes each pixel drawn once).
void closedLine(TCanvas& c, std::span<const TPoint> points)
{
  std::vector<TPoint> ring(points.begin(), points.end());
  ring.push_back(points.front());
  c.Polyline(ring);
}

// Gathers the extremes in map units and converts two opposite corners, giving an upright frame
// even round rotated objects. PaintFocus calls it with at least two objects selected.
void selectionFrame(TCanvas& c, const FocusScene& s)
{
  Single x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool first = true;
  for (const TQELMapObjectMem& o : s.selection)
    for (const TQelMapPoint& p : CornerPositions(o)) {
      // The first corner seeds the extremes; starting from the zeros would pull the frame to the
      // map origin.
      if (first) {
        x1 = x2 = p.X;
        y1 = y2 = p.Y;
        first = false;
      }
      x1 = std::min(x1, p.X);
      y1 = std::min(y1, p.Y);
      x2 = std::max(x2, p.X);
      y2 = std::max(y2, p.Y);
    }
  const TPoint a = HandlePixel(s.view, {x1, y1}), b = HandlePixel(s.view, {x2, y2});
  const TPoint ring[] = {{a.X, a.Y}, {b.X, a.Y}, {b.X, b.Y}, {a.X, b.Y}};
  closedLine(c, ring);
}

// Converts the corners one by one, so the frame of a rotated object is tilted with it.
void objectFrame(TCanvas& c, const FocusScene& s)
{
  const auto corners = CornerPositions(s.object);
  TPoint ring[4];
  for (size_t i = 0; i < 4; ++i)
    ring[i] = HandlePixel(s.view, corners[i]);
  closedLine(c, ring);
}

void sizeHandles(TCanvas& c, const FocusScene& s)
{
  setPen(c, clWhite, TPenStyle::psSolid, TPenMode::pmXor);
  // Black leaves pixels unchanged under XOR, so the inside of the square still shows the picture
  // while the white outline inverts it.
  setBrush(c, clBlack, TBrushStyle::bsSolid);
  for (const TQelMapPoint& p : SizeHandlePositions(s.object))
    PaintHandleRect(c, s.view, p.X, p.Y, TPenMode::pmXor, s.sizeRect);
}

void vertexHandles(TCanvas& c, const FocusScene& s)
{
  for (const VertexHandle& h : VertexHandles(s.object)) {
    if (h.style == VertexHandle::Node) {
      setPen(c, clWhite, TPenStyle::psSolid, TPenMode::pmXor);
      setBrush(c, clWhite, TBrushStyle::bsClear);
    } else {
      // The guide line is dashed and the square solid, so the pen is set again after the line. The
      // next handle may be a node, which sets its own pen and brush.
      setPen(c, clWhite, TPenStyle::psDash, TPenMode::pmXor);
      const TPoint from = HandlePixel(s.view, h.at), to = HandlePixel(s.view, h.node);
      c.MoveTo(from.X, from.Y);
      c.LineTo(to.X, to.Y);
      setPen(c, clWhite, TPenStyle::psSolid, TPenMode::pmXor);
      setBrush(c, clBlue, TBrushStyle::bsSolid);
    }
    PaintHandleRect(c, s.view, h.at.X, h.at.Y, TPenMode::pmXor, s.sizeRect);
  }
}

// Uses the pen width, mode and brush set by the caller; the colour alone is its own.
void centreMark(TCanvas& c, TPoint at, Integer s, TColor color)
{
  c.Pen.SetColor(color);
  // The right and bottom edges of the box are exclusive, hence the + 1: with s 4 the circle covers
  // -4 to +4 round the centre.
  c.Ellipse(at.X - s, at.Y - s, at.X + s + 1, at.Y + s + 1);
  c.MoveTo(at.X, at.Y - s - 3);
  // LineTo leaves out its end pixel, so the arm from -7 to +8 with s 4 covers -7 to +7.
  c.LineTo(at.X, at.Y + s + 4);
  c.MoveTo(at.X - s - 3, at.Y);
  c.LineTo(at.X + s + 4, at.Y);
}

void rotationHandles(TCanvas& c, const FocusScene& s)
{
  setPen(c, clBlack, TPenStyle::psSolid, TPenMode::pmCopy);
  // The clear brush also keeps handleBox from filling the box in copy mode, so the picture stays
  // visible inside the circles.
  setBrush(c, clBlack, TBrushStyle::bsClear);
  for (const TQelMapPoint& p : CornerPositions(s.object))
    PaintHandleCircle(c, s.view, p.X, p.Y, TPenMode::pmCopy, s.sizeRect);
  if (!HasCentreMark(s.object))
    return;
  const TPoint centre = HandlePixel(s.view, {s.object.CentreX, s.object.CentreY});
  centreMark(c, centre, s.sizeRect, clBlack);
  // Drawn after the black mark and one pixel lower right, so the pair stands out on light and dark
  // pictures alike.
  centreMark(c, {centre.X + 1, centre.Y + 1}, s.sizeRect, clWhite);
}

void handleBox(TCanvas& Canvas, const MapView& View, Single X, Single Y, TPenMode Mode, Integer grow, bool round)
{
  const TPoint at = HandlePixel(View, {X, Y});
  const TRect box{at.X - grow, at.Y - grow, at.X + grow, at.Y + grow};
  // The mode stays set on the canvas afterwards; colour, style and width are the caller's.
  Canvas.Pen.SetMode(Mode);
  if (round)
    Canvas.Ellipse(box);
  else
    Canvas.Rectangle(box);
  if (Mode == TPenMode::pmCopy && Canvas.Brush.Style() != TBrushStyle::bsClear)
    Canvas.FillRect(box);
}

}  // namespace

void PaintHandleRect(TCanvas& Canvas, const MapView& View, Single X, Single Y, TPenMode Mode, Integer SizeRect)
{
  handleBox(Canvas, View, X, Y, Mode, SizeRect, false);
}

void PaintHandleCircle(TCanvas& Canvas, const MapView& View, Single X, Single Y, TPenMode Mode, Integer SizeRect)
{
  handleBox(Canvas, View, X, Y, Mode, SizeRect + 2, true);
}

void PaintFocus(TCanvas& Canvas, const FocusScene& s)
{
  // The dotted frames: XOR with the background colour shows black dots over the
  // background; the brush colour is the one the frame's gaps would take on a device that
  // fills them.
  auto framePen = [&] {
    setPen(Canvas, s.backgroundColor, TPenStyle::psDot, TPenMode::pmXor);
    // The mask clears the top byte, which the complement would set: 0x00102030 gives 0x00EFDFCF.
    Canvas.Brush.SetColor(~s.backgroundColor & 0x00FFFFFF);
  };
  // Comes before the test of selectedObject, so a group is framed even when no single object is
  // selected.
  if (s.selection.size() >= 2) {
    framePen();
    selectionFrame(Canvas, s);
  }
  if (!s.selectedObject)
    return;
  if (s.borderSelectedObject && s.selection.size() < 2) {
    framePen();
    objectFrame(Canvas, s);
  }
  // Stops the handles but not the frames above. A locked object loses its handles when the scene's
  // mpLocked is set as well.
  if ((s.object.Lock && s.mpLocked) || !s.mpEdit)
    return;
  switch (s.handleMode) {
    case kHandleModeSize: sizeHandles(Canvas, s); break;
    case kHandleModeVertex: vertexHandles(Canvas, s); break;
    case kHandleModeRotate: rotationHandles(Canvas, s); break;
    default: break;
  }
}

}  // namespace korvane
