// canvas: TCanvas, the drawing surface the map paints on, over a narrow CanvasEngine.
//
// TCanvas applies the GDI rules once (LineTo leaves out its end pixel, a polygon closes itself,
// an empty box shows a dot of the pen's width, text sits at its top-left point, window origin
// and device clip) and hands the engine only finished primitives and the state that changed.
// Engines: QtRasterEngine (QPainter on a QImage or any QPaintDevice, qtcanvas.h) and
// RecordingEngine (one line of text per call, recordingcanvas.h).
//
//   QImage image(200, 100, QImage::Format_RGB32);
//   TCanvas canvas(std::make_unique<QtRasterEngine>(&image));
//   canvas.Pen.SetMode(TPenMode::pmXor);
//   canvas.Polyline({{10, 10}, {50, 40}});   // drawn twice, the pixels are back
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include <QString>

#include "platform/graphics.h"
#include "platform/rtl.h"

class QImage;

namespace korvane {

class TBitmap;
class TCanvas;
class TPicture;

// ---- copy modes (raster operations of Draw, StretchDraw, CopyRect) -----------------------
using TCopyMode = Cardinal;
inline constexpr TCopyMode cmBlackness = 0x00000042;
inline constexpr TCopyMode cmDstInvert = 0x00550009;
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6;
inline constexpr TCopyMode cmPatCopy = 0x00F00021;
inline constexpr TCopyMode cmPatInvert = 0x005A0049;
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;
inline constexpr TCopyMode cmSrcErase = 0x00440328;
inline constexpr TCopyMode cmSrcInvert = 0x00660046;
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;

// ---- device capabilities (GetDeviceCaps indices) -----------------------------------------
inline constexpr int HORZSIZE = 4;   //!< width in millimetres
inline constexpr int VERTSIZE = 6;   //!< height in millimetres
inline constexpr int HORZRES = 8;    //!< width in pixels
inline constexpr int VERTRES = 10;   //!< height in pixels
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

//! What Pixels answers outside the surface or on a surface that cannot be read.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

//! What an engine does natively; callers ask this instead of testing the engine's type.
struct EngineCaps {
  bool xorPen = false;      //!< pen modes other than copy really combine with the pixels
  bool paths = false;       //!< FillPath fills the exact figure (else a flattened one)
  bool readPixels = false;  //!< Pixels and CopyRect from this surface give real pixels
};

enum DirtyFlag : unsigned {
  kDirtyPen = 1,
  kDirtyBrush = 2,
  kDirtyFont = 4,
  kDirtyCopyMode = 8,
  kDirtyAll = 15,
};
using DirtyFlags = unsigned;

//! The drawing state a canvas hands its engine; the parts named by DirtyFlags changed.
struct CanvasState {
  const PenData& pen;
  const BrushData& brush;
  const FontData& font;
  TCopyMode copyMode;
};

//! The narrow interface an output device implements. Coordinates are logical: the engine
//! applies the window origin (device = logical - origin); clip rectangles are in device
//! pixels. Boxes reach the engine normalised and non-empty; point counts are valid.
//!
//! An engine must draw polylines, polygons, text and images and keep its state; every other
//! call has a default made of those (as QPaintEngine's are), which an engine overrides where
//! it can do better or must record the call itself:
//!   drawLine       -> drawPolyline of its two points
//!   drawBezier     -> drawPolyline of the flattened curve (FlattenBezier)
//!   drawEllipse    -> drawPolygon of the flattened ellipse (EllipsePolygon)
//!   drawRectangle  -> drawPolygon of the outline's corners, or of the box with a clear pen
//!   drawDot        -> drawPolygon of the dot's pixels, brush of the pen's colour, no outline
//!   fillRect       -> drawPolygon of the rect with the brush, no outline, pen mode copy
//!   setPixel       -> drawPolygon of the one pixel, no outline
//!   textExtent     -> QFontMetrics of the font as Qt draws it
//!   pixel          -> read from surface() (CLR_INVALID without one)
//!   paths          -> the figures are collected as polygons; FillPath fills them even-odd
//!                     through one drawPolygon without outline, StrokePath draws each figure
//! A default that needs another pen or brush for its call sets it through setState and
//! gives the canvas's own back afterwards.
class CanvasEngine {
 public:
  CanvasEngine();
  virtual ~CanvasEngine();
  CanvasEngine(const CanvasEngine&) = delete;
  CanvasEngine& operator=(const CanvasEngine&) = delete;

  // ---- what every engine implements -----------------------------------------------------
  [[nodiscard]] virtual EngineCaps caps() const = 0;
  [[nodiscard]] virtual int deviceCaps(int index) const = 0;

  virtual void setState(const CanvasState& state, DirtyFlags changed) = 0;
  //! nullptr removes the clip.
  virtual void setClip(const TRect* deviceRect) = 0;
  virtual void setWindowOrg(TPoint origin) = 0;

  //! Connected segments without the last point's pixel; count >= 2.
  virtual void drawPolyline(const TPoint* points, int count) = 0;
  //! Closed, filled even-odd with the brush, outlined with the pen; count >= 2. Vertices at
  //! pixel corners fill the pixels whose centres lie inside (GDI's rule: a polygon without
  //! outline from (l, t) to (r, b) fills l ... r - 1, t ... b - 1).
  virtual void drawPolygon(const TPoint* points, int count) = 0;
  //! Text with its top-left point at `at`, turned by the font's escapement.
  virtual void drawText(TPoint at, const QString& text) = 0;
  //! Copies source (pixels of image) into dest, stretching; a transparent image is drawn
  //! over the pixels through its alpha, any other with the copy mode.
  virtual void drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                         bool transparent) = 0;

  // ---- calls with a default made of the ones above --------------------------------------
  //! A line without its end pixel (LineTo).
  virtual void drawLine(TPoint from, TPoint to);
  //! Cubic segments sharing end points; count = 1 + 3n, n >= 1.
  virtual void drawBezier(const TPoint* points, int count);
  //! Filled and outlined inside the box, right and bottom edges excluded.
  virtual void drawEllipse(const TRect& box);
  virtual void drawRectangle(const TRect& box);
  //! One dot of the pen's width in the pen's colour, round or square.
  virtual void drawDot(TPoint at, bool round);
  //! Brush only, right and bottom edges excluded, whatever the pen mode.
  virtual void fillRect(const TRect& rect);
  [[nodiscard]] virtual TSize textExtent(const QString& text);
  [[nodiscard]] virtual TColor pixel(TPoint at);
  //! One pixel of color, whatever the pen mode.
  virtual void setPixel(TPoint at, TColor color);

  // While a path is open the drawing calls add figures to it instead of drawing.
  virtual void beginPath();
  virtual void endPath();
  virtual void fillPath();
  virtual void strokePath();
  virtual void strokeAndFillPath();

  //! The pixels drawn so far, for CopyRect and Pixels; nullptr when they cannot be read.
  [[nodiscard]] virtual const QImage* surface() { return nullptr; }
  //! Finishes what is pending so that the device may be read or replaced.
  virtual void flush() {}
  //! Smooth edges where the device can draw them; off unless asked for.
  virtual void setAntialiasing(bool on) { (void)on; }

 protected:
  //! The canvas this engine draws for (set when the canvas takes it), nullptr before.
  [[nodiscard]] const TCanvas* canvas() const { return canvas_; }

 private:
  friend class TCanvas;
  struct Defaults;
  //! Draws with pen and brush in place of the canvas's, which are given back afterwards.
  template <typename Draw>
  void drawWith(const PenData& pen, const BrushData& brush, Draw draw);
  void restoreState();
  [[nodiscard]] const PenData& currentPen() const;
  [[nodiscard]] const BrushData& currentBrush() const;
  [[nodiscard]] Defaults& defaults();

  // The path the default beginPath opened: TCanvas hands it its figures while it collects.
  [[nodiscard]] bool collectingPath() const { return collecting_; }
  void addPathLine(TPoint from, TPoint to);
  void addPathFigure(const TPoint* points, int count, bool closed);
  void addPathFigure(const std::vector<TPoint>& points, bool closed)
  {
    if (points.size() >= 2)
      addPathFigure(points.data(), int(points.size()), closed);
  }
  void fillFigures();
  void strokeFigures();

  const TCanvas* canvas_ = nullptr;
  bool collecting_ = false;
  std::unique_ptr<Defaults> defaults_;  //!< made on first use
};

//! The points of a flattened run of cubic segments (count = 1 + 3n), first and last
//! included, rounded to pixels, without repeated points.
[[nodiscard]] std::vector<TPoint> FlattenBezier(const TPoint* points, int count);
//! A closed polygon (last point not repeated) along the ellipse a GDI Ellipse draws in box:
//! through the pixels left ... right - 1 and top ... bottom - 1.
[[nodiscard]] std::vector<TPoint> EllipsePolygon(const TRect& box);

class TCanvas {
 public:
  explicit TCanvas(std::unique_ptr<CanvasEngine> engine);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  //! Called after each drawing call with the device rectangle it may have changed (clipped
  //! to the clip rectangle and the device), when not empty. A window surface repaints it.
  std::function<void(const TRect&)> OnTouched;

  [[nodiscard]] TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode)
  {
    if (copyMode_ != mode) {
      copyMode_ = mode;
      dirty_ |= kDirtyCopyMode;
    }
  }

  // ---- lines and shapes ----
  void MoveTo(Integer x, Integer y) { penPos_ = {x, y}; }
  [[nodiscard]] TPoint PenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { penPos_ = p; }
  //! From the pen position to (x, y), leaving out (x, y); the pen position moves there.
  void LineTo(Integer x, Integer y);
  void Polyline(std::span<const TPoint> points);
  void Polyline(std::initializer_list<TPoint> points) { Polyline(std::span(points.begin(), points.size())); }
  //! Closes itself; filled even-odd with the brush (not with a clear brush), outlined.
  void Polygon(std::span<const TPoint> points);
  void Polygon(std::initializer_list<TPoint> points) { Polygon(std::span(points.begin(), points.size())); }
  //! 1 + 3n points; points after the last whole segment are left out.
  void PolyBezier(std::span<const TPoint> points);
  void PolyBezier(std::initializer_list<TPoint> points) { PolyBezier(std::span(points.begin(), points.size())); }
  //! An empty box (x1 = x2 and y1 = y2) shows a round dot of the pen's width.
  void Ellipse(Integer x1, Integer y1, Integer x2, Integer y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  //! An empty box shows a square dot of the pen's width.
  void Rectangle(Integer x1, Integer y1, Integer x2, Integer y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void FillRect(const TRect& r);

  // ---- text (AnsiString is Windows-1251; a char pointer is a UTF-8 literal) ----
  //! Top-left at (x, y); the background is filled only with a solid brush.
  void TextOut(Integer x, Integer y, const QString& text);
  void TextOut(Integer x, Integer y, const AnsiString& text) { TextOut(x, y, AnsiToUnicode(text)); }
  void TextOut(Integer x, Integer y, const char* utf8) { TextOut(x, y, QString::fromUtf8(utf8)); }
  [[nodiscard]] TSize TextExtent(const QString& text);
  [[nodiscard]] TSize TextExtent(const AnsiString& text) { return TextExtent(AnsiToUnicode(text)); }
  [[nodiscard]] TSize TextExtent(const char* utf8) { return TextExtent(QString::fromUtf8(utf8)); }
  template <typename S>
  [[nodiscard]] Integer TextWidth(const S& text) { return TextExtent(text).cx; }
  template <typename S>
  [[nodiscard]] Integer TextHeight(const S& text) { return TextExtent(text).cy; }

  // ---- pictures ----
  //! Natural size at (x, y); a transparent bitmap leaves out its transparent colour.
  void Draw(Integer x, Integer y, const TBitmap& bitmap);
  void Draw(Integer x, Integer y, const TPicture& picture);
  void Draw(Integer x, Integer y, const QImage& image);
  void StretchDraw(const TRect& dest, const TBitmap& bitmap);
  void StretchDraw(const TRect& dest, const TPicture& picture);
  void StretchDraw(const TRect& dest, const QImage& image);
  //! Copies source's pixels in sourceRect (its logical coordinates) into dest with
  //! CopyMode, stretching; source may be this canvas. Nothing when source cannot be read.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

  // ---- paths ----
  void BeginPath();
  void EndPath();
  //! Fills the figure with the brush (even-odd) without outlining it; the path is used up.
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();

  // ---- clip, origin, pixels, device ----
  //! Nothing is drawn outside r (device pixels, right and bottom excluded).
  void SetClipRect(const TRect& deviceRect);
  void ClearClipRect();
  [[nodiscard]] bool HasClipRect() const { return hasClip_; }
  //! The drawable area in logical coordinates: the clip, or the whole device.
  [[nodiscard]] TRect ClipRect() const;
  //! Logical (x, y) lands on device (0, 0); answers the previous origin.
  TPoint SetWindowOrg(Integer x, Integer y);
  [[nodiscard]] TPoint WindowOrg() const { return windowOrg_; }
  [[nodiscard]] TColor Pixels(Integer x, Integer y) { return engine_->pixel({x, y}); }
  void SetPixels(Integer x, Integer y, TColor color);
  [[nodiscard]] int GetDeviceCaps(int index) const { return engine_->deviceCaps(index); }

  [[nodiscard]] EngineCaps caps() const { return engine_->caps(); }
  [[nodiscard]] CanvasEngine& engine() { return *engine_; }
  //! Ends pending drawing so the device can be read or replaced (see CanvasEngine::flush).
  void Flush() { engine_->flush(); }
  //! Smooth edges (off by default: XOR overlays and exact pixels need hard edges).
  void SetAntialiasing(bool on) { engine_->setAntialiasing(on); }

 private:
  void sync()
  {
    if (dirty_ != 0)
      pushState();
  }
  void pushState();
  void drawImage(const TRect& dest, const QImage& image, const TRect& source, bool transparent);
  //! Ellipse (round) or Rectangle on a normalised box: a dot or a line when it is empty.
  void drawBox(const TRect& box, bool round);
  //! The figure drawBox adds to the engine's default path instead.
  void pathBox(const TRect& box, bool round);
  //! Ends the path, draws it with the engine call and reports the path's bounds.
  void finishPath(void (CanvasEngine::*draw)());
  [[nodiscard]] Integer penReach() const;
  void touchPoints(std::span<const TPoint> points, Integer reach);
  void touchLogical(TRect logical) { touchLogical(logical.Left, logical.Top, logical.Right, logical.Bottom); }
  //! Reports the logical area [left, right) x [top, bottom) where it meets the device and
  //! the clip; its edges may lie beyond an int.
  void touchLogical(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom);

  std::unique_ptr<CanvasEngine> engine_;
  unsigned dirty_ = kDirtyAll;
  TCopyMode copyMode_ = cmSrcCopy;
  TPoint penPos_;
  TPoint windowOrg_;
  bool hasClip_ = false;
  TRect clip_;
  bool inPath_ = false;
  bool pathEmpty_ = true;
  TRect pathBounds_;  //!< logical bounds of the figures of the open path
};

//! Walks the line from (x1, y1) to (x2, y2) pixel by pixel, leaving out the end point, and
//! calls back once per pixel in order. A diagonal step is one pixel; where the exact line
//! passes halfway between two pixels the one nearer the start is taken.
void LineDDA(int x1, int y1, int x2, int y2, const std::function<void(int x, int y)>& callback);

}  // namespace korvane
