// qtcanvas: QtRasterEngine, the canvas engine that paints with QPainter on a QImage or on
// any other QPaintDevice (printer, PDF writer), and helpers that make such canvases.
//
// On a QImage of Format_RGB32 or Format_ARGB32_Premultiplied the pen modes are Qt's raster
// operations, so XOR drawn twice restores the pixels. The painter is begun on the first
// drawing call and, on an image, ended by flush(), so that the image may be read, copied or
// resized in between; on other devices it lasts until end() or the engine's destruction
// (ending it would end a print job).
//
//   QImage picture(640, 480, QImage::Format_RGB32);
//   auto canvas = MakeImageCanvas(picture);      // the caller keeps owning picture
//   canvas->Rectangle(10, 10, 100, 50);
//   canvas->Flush();                             // before picture is copied or saved
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "platform/canvas.h"

class QPaintDevice;

namespace korvane {

//! What a text's pixels depend on besides where it is drawn: the text, the font (face,
//! height, angle, colour, ...), the box under it and the smoothing.
struct TextStampKey {
  QString text;
  FontData font;
  bool opaque = false;  //!< drawn on a box of fill
  TColor fill = 0;      //!< the box's colour (0 without a box)
  bool antialias = false;
  friend bool operator==(const TextStampKey&, const TextStampKey&) = default;
};

struct TextStampKeyHash {
  [[nodiscard]] std::size_t operator()(const TextStampKey& k) const;
};

//! A text drawn once into a picture of its own: its pixels are the text's, box included, at
//! offset from the point the text is drawn at; every other pixel is transparent. Without a
//! picture (not ok) the text could not be drawn so (too large, or reaching the picture's
//! edge) and is drawn as usual instead.
struct TextStamp {
  QImage image;
  QPoint offset;
  [[nodiscard]] bool ok() const { return !image.isNull(); }
};

using TextStamps = std::unordered_map<TextStampKey, TextStamp, TextStampKeyHash>;

//! The rows a recorded text covers, top and bottom included, in logical coordinates.
struct TextRows {
  int top = 0;
  int bottom = -1;
};

class QtRasterEngine final : public CanvasEngine {
 public:
  //! Paints on image, which must outlive the engine (the QImage object, not its pixels:
  //! the image may be reassigned between flushes).
  explicit QtRasterEngine(QImage* image);
  //! Paints on any device, which must outlive the engine.
  explicit QtRasterEngine(QPaintDevice* device);
  ~QtRasterEngine() override;
  QtRasterEngine(const QtRasterEngine&) = delete;
  QtRasterEngine& operator=(const QtRasterEngine&) = delete;

  //! Smooth edges for lines, fills and text; off by default (XOR overlays need it off).
  void setAntialiasing(bool on) override;
  [[nodiscard]] bool antialiasing() const { return antialias_; }
  //! The image painted on, nullptr for another device.
  [[nodiscard]] QImage* image() const { return image_; }
  //! True between beginPath and endPath.
  [[nodiscard]] bool pathOpen() const { return pathOpen_; }

  //! While set, a text whose stamp is found there (and ok) is drawn by copying the stamp,
  //! which gives its pixels; others are drawn as usual. The stamps are only read.
  void setTextStamps(const TextStamps* Stamps) { stamps_ = Stamps; }
  //! While set, drawText draws nothing on the device: it makes the text's stamp in Out
  //! (when not there yet), notes the rows the stamp covers (textRows) or, when it is not
  //! ok, counts the text as unstamped. Stamps of more than MaxPixels pixels are not made;
  //! one found in Known (only read) is taken from there instead of being made again.
  void recordTextStamps(TextStamps* Out, std::int64_t MaxPixels = 0, const TextStamps* Known = nullptr)
  {
    recording_ = Out;
    maxStampPixels_ = MaxPixels;
    knownStamps_ = Known;
  }
  //! What recording noted since the last clearRecorded.
  [[nodiscard]] const std::vector<TextRows>& textRows() const { return recordedRows_; }
  [[nodiscard]] int unstampedTexts() const { return unstamped_; }
  void clearRecorded()
  {
    recordedRows_.clear();
    unstamped_ = 0;
  }
  //! Pictures drawn so far by copying their pixels instead of through the painter (see
  //! drawImage), for tests and measurements.
  [[nodiscard]] std::int64_t copiedPictures() const { return copiedPictures_; }
  //! With runs on (the default), a wide solid pen on an image strokes only the runs of an
  //! outline's segments that come near the visible area, each through its own vertices,
  //! where that provably gives the pixels of stroking the whole outline (see runReach).
  //! Off strokes every outline whole, for comparing the two.
  void setStrokeRuns(bool on) { strokeRuns_ = on; }
  //! Ends the painter; the next drawing call begins a new one.
  void end();

  [[nodiscard]] EngineCaps caps() const override;
  [[nodiscard]] int deviceCaps(int index) const override;
  void setState(const CanvasState& state, DirtyFlags changed) override;
  void setClip(const TRect* deviceRect) override;
  void setWindowOrg(TPoint origin) override;
  void drawLine(TPoint from, TPoint to) override;
  void drawPolyline(const TPoint* points, int count) override;
  void drawPolygon(const TPoint* points, int count) override;
  void drawBezier(const TPoint* points, int count) override;
  void drawEllipse(const TRect& box) override;
  void drawRectangle(const TRect& box) override;
  void drawDot(TPoint at, bool round) override;
  void fillRect(const TRect& rect) override;
  void drawText(TPoint at, const QString& text) override;
  [[nodiscard]] TSize textExtent(const QString& text) override;
  void drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                 bool transparent) override;
  [[nodiscard]] TColor pixel(TPoint at) override;
  void setPixel(TPoint at, TColor color) override;
  void beginPath() override;
  void endPath() override;
  void fillPath() override;
  void strokePath() override;
  void strokeAndFillPath() override;
  [[nodiscard]] const QImage* surface() override { return image_; }
  void flush() override;

 private:
  void ensureActive()
  {
    if (!active_)
      begin();
  }
  void begin();
  void applyPen();
  void applyBrush();
  void applyFont();
  void applyComposition();
  //! Draws without the pen mode (text, FillRect, pixels), as GDI leaves those out of it.
  class PlainMode;
  [[nodiscard]] const QPoint* toQt(const TPoint* points, int count);
  //! The outline box of a shape, drawn inside it for a wide psInsideFrame pen.
  [[nodiscard]] QRect frameBox(const TRect& box) const;
  //! The device's size in logical pixels (0 x 0 without a device).
  [[nodiscard]] QSize logicalSize() const;
  //! r with its edges kept, in 64 bits, within the device area (logical coordinates)
  //! widened by reach: a rectangle a host passes may span more than an int holds. A
  //! rectangle within that area is left as it is.
  [[nodiscard]] TRect withinReach(const TRect& r, int reach) const;
  //! Cuts a picture's target box (logical pixels) that reaches far beyond the device down to
  //! the device widened by kShapeSlack, and its source part in proportion; false when
  //! nothing of it is left.
  [[nodiscard]] bool stretchWithinReach(QRectF& target, QRectF& part) const;
  //! How far beyond the device a shape's box is kept (see kShapeSlack).
  [[nodiscard]] int shapeReach() const;
  //! The clip rectangle kept within a pixel beyond the device on every side.
  [[nodiscard]] TRect deviceClip() const;
  //! True when a text drawn at `at` cannot reach the visible area (told apart only for a
  //! point far from it, where its coordinates could overflow).
  [[nodiscard]] bool outOfReach(TPoint at, const QString& text);
  //! True when a text is drawn on a box of the brush's colour.
  [[nodiscard]] bool textBoxed() const;
  //! Adds a figure of count points to the open path, closed or not.
  void addFigure(const TPoint* points, int count, bool closed);
  void updateVisible();
  //! Adds the pixels of a one-pixel line from a to b (b left out) to pixels_.
  void walk(TPoint a, TPoint b);
  void walkRing(const TPoint* points, int count, bool closed);
  [[nodiscard]] bool dashOn(std::int64_t position) const;
  void flushPixels();
  void plot(QPoint logical);
  void chooseDirect();
  //! The text's box and glyphs on p, whose transform base maps the logical point at.
  void paintText(QPainter& p, QTransform base, QPoint at, const QString& text, bool own);
  [[nodiscard]] TextStampKey stampKey(const QString& text) const;
  [[nodiscard]] TextStamp makeStamp(const QString& text);
  //! Draws a picture at its own size whose pixels are each fully opaque or (all zero) fully
  //! clear, as the painter's SourceOver would, by copying its opaque pixels inside the
  //! visible area. False when it cannot be done so (see drawImage): then the painter draws
  //! it, and what was copied already is drawn again with the same pixels.
  [[nodiscard]] bool copyOpaque(const QRect& target, const QImage& image, const QRect& from);
  //! Where a premultiplied picture's rows hold pixels that are not clear, found once per
  //! picture (by its cache key) so that copyOpaque copies whole runs.
  struct OpaqueRows {
    const uchar* bits = nullptr;  //!< the pixels looked at, with the key
    bool usable = false;          //!< every pixel fully opaque or 0
    //! Per row: the first and one past the last pixel that is not clear, and whether all
    //! between them are opaque.
    struct Run {
      int first = 0;
      int end = 0;
      bool solid = false;
    };
    std::vector<Run> rows;
  };
  [[nodiscard]] const OpaqueRows& opaqueRows(const QImage& image);
  //! How far beyond a segment the painter's wide pen may put pixels (its cap or join
  //! included, plus a margin), or -1 when an outline may not be stroked in runs.
  [[nodiscard]] int runReach() const;
  //! Marks in kept_ the segments of the outline (closed: count of them, else count - 1)
  //! whose box, widened by reach, meets the visible area; true when stroking the kept ones
  //! in runs pays: none is kept, or at least kMinDropped are not.
  bool markSegments(const TPoint* points, int count, bool closed, int reach);
  //! Strokes the runs of consecutive kept segments, each as a polyline through the
  //! outline's own vertices; a closed outline's run may pass its first vertex.
  void strokeKeptRuns(const TPoint* points, int count, bool closed);
  //! What the painter's pen is now, so it is set again only when that changes.
  enum class Held { Pen, Points, None, Text };
  void usePen(Held h);

  QImage* image_ = nullptr;
  QPaintDevice* device_ = nullptr;
  QPainter painter_;
  bool active_ = false;
  bool antialias_ = false;
  bool rasterOps_ = false;  //!< the device supports QPainter's raster operations

  PenData pen_;
  BrushData brush_;
  bool penApplied_ = false;    //!< qpen_ has been made from pen_
  bool brushApplied_ = false;  //!< qbrush_ has been made from brush_
  FontData font_;
  TCopyMode copyMode_ = cmSrcCopy;
  QPen qpen_{Qt::black, 1};
  QPen pointPen_{Qt::black, 1};
  Held held_ = Held::Pen;
  TColor textColor_ = 0;  //!< the painter's pen colour while held_ is Held::Text
  bool pixelPen_ = false;  //!< a plain one-pixel pen: lines are walked here
  std::array<int, 6> dash_{};
  int dashCount_ = 0;
  int dashPeriod_ = 0;
  std::int64_t dashPos_ = 0;
  QRect visible_;  //!< device area (within the clip) in logical coordinates
  enum class Direct { None, Set, Xor, NotXor, Not };
  Direct direct_ = Direct::None;  //!< how walked pixels go straight into the image
  QRgb ink_ = 0;
  uchar* bits_ = nullptr;  //!< the RGB32 image's pixels while the painter is active
  qsizetype bytesPerLine_ = 0;
  QBrush qbrush_{Qt::white};
  QFont qfont_;
  QFontMetrics metrics_{QFont()};
  int ascent_ = 0;
  int cellHeight_ = 0;
  bool fontReady_ = false;
  QPainter::CompositionMode penComposition_ = QPainter::CompositionMode_SourceOver;

  bool hasClip_ = false;
  TRect clip_;
  TPoint origin_;

  bool pathOpen_ = false;
  bool pathClosed_ = false;
  QPainterPath path_;

  const TextStamps* stamps_ = nullptr;
  TextStamps* recording_ = nullptr;
  const TextStamps* knownStamps_ = nullptr;
  std::int64_t maxStampPixels_ = 0;
  std::vector<TextRows> recordedRows_;
  int unstamped_ = 0;

  std::int64_t copiedPictures_ = 0;
  std::unordered_map<qint64, OpaqueRows> opaqueRows_;
  bool strokeRuns_ = true;
  std::vector<char> kept_;  //!< markSegments(): per segment, whether it is stroked
  //! Fewer dropped segments than this save less than another stroke call costs.
  static constexpr int kMinDropped = 4;

  std::vector<QPoint> points_;
  std::vector<QPoint> pixels_;
  static constexpr std::size_t kPixelBatch = 4096;
};

//! A canvas on an image the caller owns (QtRasterEngine over it).
[[nodiscard]] std::unique_ptr<TCanvas> MakeImageCanvas(QImage& image);
//! A canvas on any paint device the caller owns.
[[nodiscard]] std::unique_ptr<TCanvas> MakeDeviceCanvas(QPaintDevice& device);

}  // namespace korvane
