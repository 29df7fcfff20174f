// wmfcanvas: a canvas that records a Windows metafile (WMF) and the metafile value that saves
// it as a placeable file.
//
// WmfRecorder is a canvas engine that turns every drawing call into GDI metafile records in
// memory; TMetafileCanvas is a TCanvas over it that hands the finished records to a TMetafile
// when it is destroyed (or at Finish). TMetafile::SaveToFile writes
//   placeable header (key 0x9AC6CDD7, bounding box, units per inch, checksum)
//   METAHEADER (memory metafile, version 0x0300)
//   MFCOMMENT escapes with the creator and description texts
//   SETMAPMODE(MM_ANISOTROPIC), SETWINDOWORG(0, 0), SETWINDOWEXT(Width, Height)
//   the recorded records, META_EOF.
//
//   TMetafile metafile;
//   metafile.SetMMWidth(40000);                // the frame: 400 x 300 mm ...
//   metafile.SetMMHeight(30000);
//   metafile.SetWidth(800);                    // ... that is 800 x 600 recorded pixels
//   metafile.SetHeight(600);
//   {
//     TMetafileCanvas canvas(metafile, 96, u"Korvane"_s, u"Fragment name:Центр"_s);
//     canvas.Polygon({{10, 10}, {300, 20}, {100, 200}});
//   }                                          // the recording is complete here
//   metafile.SaveToFile(path);                 // EFCreateError when it cannot be written
//
// What a WMF cannot hold, and what the recorder does instead:
// - Coordinates are 16-bit. Everything is recorded in device pixels (the window origin is
//   applied here) and kept within +-kWmfCoordLimit and, while a clip rectangle is set, within
//   the clip: lines are cut there; a shape reaching out (polygon, rectangle, ellipse, filled
//   path) is recorded as its fill cut there, drawn without a pen, and its own edges as cut
//   polylines, so no outline runs along the cut; pictures are cut to the clip; text that
//   cannot reach the clip (or whose reference point lies outside the 16-bit box) is left out.
//   So a map object far off the window never wraps around, and players that ignore the clip
//   (libwmf sizes the picture by what is drawn) still show the frame. What is lost: a wide
//   line running just outside the clip no longer reaches into it. A frame wider or higher
//   than the limit is cut to it.
// - Béziers, paths and ellipses inside paths are flattened into polylines and polygons; a
//   filled path is a POLYPOLYGON drawn without a pen.
// - Pens carry only style, width and colour in CREATEPENINDIRECT. The caps and joins of a
//   geometric pen go into the style's PS_ENDCAP_*/PS_JOIN_* bits, which some players read and
//   Windows' own playback ignores (it draws wide pens with round ends); Windows also draws a
//   dashed pen wider than one pixel solid.
// - No alpha: a transparent picture is recorded as one DIBSTRETCHBLT per rectangle of opaque
//   pixels (rows of runs merged downward), so every player leaves the transparent pixels out
//   without raster-operation tricks; pixels of alpha below 128 count as transparent.
// - Text is recorded as TEXTOUT in Windows-1251 with RUSSIAN_CHARSET fonts (characters that
//   1251 lacks become '?'); its look depends on the fonts of the player's system.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QFont>
#include <QString>

#include "platform/canvas.h"

namespace korvane {

class TStream;

//! Recorded coordinates are kept within -kWmfCoordLimit ... kWmfCoordLimit.
inline constexpr int kWmfCoordLimit = 32000;

// ---- record functions and GDI values written into a metafile ------------------------------
namespace wmf {
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::uint16_t META_EOF = 0x0000;
inline constexpr std::uint16_t META_SAVEDC = 0x001E;
inline constexpr std::uint16_t META_SETBKCOLOR = 0x0201;
inline constexpr std::uint16_t META_SETBKMODE = 0x0102;
inline constexpr std::uint16_t META_SETMAPMODE = 0x0103;
inline constexpr std::uint16_t META_SETROP2 = 0x0104;
inline constexpr std::uint16_t META_SETPOLYFILLMODE = 0x0106;
inline constexpr std::uint16_t META_RESTOREDC = 0x0127;
inline constexpr std::uint16_t META_SETTEXTALIGN = 0x012E;
inline constexpr std::uint16_t META_SELECTOBJECT = 0x012D;
inline constexpr std::uint16_t META_DELETEOBJECT = 0x01F0;
inline constexpr std::uint16_t META_SETTEXTCOLOR = 0x0209;
inline constexpr std::uint16_t META_SETWINDOWORG = 0x020B;
inline constexpr std::uint16_t META_SETWINDOWEXT = 0x020C;
inline constexpr std::uint16_t META_LINETO = 0x0213;
inline constexpr std::uint16_t META_MOVETO = 0x0214;
inline constexpr std::uint16_t META_CREATEPENINDIRECT = 0x02FA;
inline constexpr std::uint16_t META_CREATEFONTINDIRECT = 0x02FB;
inline constexpr std::uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
inline constexpr std::uint16_t META_POLYGON = 0x0324;
inline constexpr std::uint16_t META_POLYLINE = 0x0325;
inline constexpr std::uint16_t META_INTERSECTCLIPRECT = 0x0416;
inline constexpr std::uint16_t META_RECTANGLE = 0x041B;
inline constexpr std::uint16_t META_SETPIXEL = 0x041F;
inline constexpr std::uint16_t META_ELLIPSE = 0x0418;
inline constexpr std::uint16_t META_TEXTOUT = 0x0521;
inline constexpr std::uint16_t META_POLYPOLYGON = 0x0538;
inline constexpr std::uint16_t META_PATBLT = 0x061D;
inline constexpr std::uint16_t META_ESCAPE = 0x0626;
inline constexpr std::uint16_t META_DIBSTRETCHBLT = 0x0B41;
inline constexpr std::uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
inline constexpr std::uint16_t MFCOMMENT = 0x000F;
inline constexpr std::uint16_t MM_ANISOTROPIC = 8;
inline constexpr std::uint16_t TRANSPARENT = 1;
inline constexpr std::uint16_t OPAQUE = 2;
inline constexpr std::uint16_t ALTERNATE = 1;
inline constexpr std::uint16_t R2_COPYPEN = 13;
inline constexpr std::uint16_t R2_XORPEN = 7;
inline constexpr std::uint16_t PS_NULL = 5;
inline constexpr std::uint16_t PS_ENDCAP_SQUARE = 0x0100;
inline constexpr std::uint16_t PS_ENDCAP_FLAT = 0x0200;
inline constexpr std::uint16_t PS_JOIN_BEVEL = 0x1000;
inline constexpr std::uint16_t PS_JOIN_MITER = 0x2000;
inline constexpr std::uint16_t BS_SOLID = 0;
inline constexpr std::uint16_t BS_NULL = 1;
inline constexpr std::uint16_t BS_HATCHED = 2;
inline constexpr std::uint16_t BS_DIBPATTERN = 5;
//! The GDI binary raster operation for a pen mode.
[[nodiscard]] std::uint16_t Rop2(TPenMode mode);
}  // namespace wmf

//! A recorded Windows metafile: the frame and the records, saved as a placeable WMF.
class TMetafile {
 public:
  TMetafile() = default;

  //! Only the Windows format is written: saving an enhanced metafile raises EInvalidGraphic.
  [[nodiscard]] bool Enhanced() const { return enhanced_; }
  void SetEnhanced(bool enhanced) { enhanced_ = enhanced; }

  //! The physical frame in hundredths of a millimetre; when 0, from Width/Height at 96 dpi.
  [[nodiscard]] Integer MMWidth() const { return mmWidth_; }
  [[nodiscard]] Integer MMHeight() const { return mmHeight_; }
  void SetMMWidth(Integer value) { mmWidth_ = std::max<Integer>(0, value); }
  void SetMMHeight(Integer value) { mmHeight_ = std::max<Integer>(0, value); }
  //! The frame in the canvas's pixels (the recorded coordinates); when 0, from the MM size
  //! at 96 dpi. The frame is (0, 0) - (Width, Height) of the canvas.
  [[nodiscard]] Integer Width() const;
  [[nodiscard]] Integer Height() const;
  void SetWidth(Integer value) { width_ = std::max<Integer>(0, value); }
  void SetHeight(Integer value) { height_ = std::max<Integer>(0, value); }

  [[nodiscard]] const QString& CreatedBy() const { return createdBy_; }
  [[nodiscard]] const QString& Description() const { return description_; }
  [[nodiscard]] bool Empty() const { return records_.empty(); }
  void Clear();

  //! What the placeable header will say: logical units per inch and the bounding box, chosen
  //! so that the box is exactly MMWidth x MMHeight whenever a divisor of 2540 allows it.
  [[nodiscard]] int Inch() const;
  [[nodiscard]] TRect Bounds() const;

  //! The whole file. Raises EInvalidGraphic for an enhanced metafile or an empty frame.
  [[nodiscard]] QByteArray toByteArray() const;
  void SaveToStream(TStream& stream) const;
  //! Replaces the file only once all of it is written; EFCreateError when it cannot be
  //! created (missing or read-only folder), and then no file is left.
  void SaveToFile(const QString& fileName) const;

 private:
  friend class WmfRecorder;
  friend class TMetafileCanvas;
  [[nodiscard]] int divisor() const;

  bool enhanced_ = false;
  Integer mmWidth_ = 0;
  Integer mmHeight_ = 0;
  Integer width_ = 0;
  Integer height_ = 0;
  QString createdBy_;
  QString description_;
  std::vector<Byte> records_;      //!< the recorded records, without headers and EOF
  int objects_ = 0;                //!< most handles alive at once
  std::uint32_t maxRecordWords_ = 0;
};

//! The canvas engine that records metafile records (see the top of this file).
class WmfRecorder final : public CanvasEngine {
 public:
  //! A reference device of dpi pixels per inch and the given size (what GetDeviceCaps tells).
  explicit WmfRecorder(int dpi = 96, TSize deviceSize = {kWmfCoordLimit, kWmfCoordLimit});
  ~WmfRecorder() override;

  //! Ends an open clip and moves the records into metafile (replacing its records); the
  //! recorder starts empty again afterwards.
  void finish(TMetafile& metafile);
  //! Most handles alive at once so far.
  [[nodiscard]] int objectCount() const { return maxObjects_; }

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
  [[nodiscard]] const QImage* surface() override { return nullptr; }

  struct P {
    std::int64_t x = 0;
    std::int64_t y = 0;
    friend bool operator==(const P&, const P&) = default;
  };
  using Ring = std::vector<P>;
  //! Bounds with both edges included.
  struct Box {
    std::int64_t l = 0, t = 0, r = 0, b = 0;
    [[nodiscard]] bool empty() const { return r < l || b < t; }
    [[nodiscard]] bool contains(const P& p) const { return p.x >= l && p.x <= r && p.y >= t && p.y <= b; }
  };

 private:
  enum Kind { kPen = 0, kBrush = 1, kFont = 2 };
  enum class PenUse { Real, Null };
  enum class BrushUse { Real, Null, Any };
  struct Slot {
    bool used = false;
    Kind kind = kPen;
    std::vector<Byte> create;  //!< the whole creating record: also its identity
  };
  struct DcState {
    std::array<int, 3> selected{-1, -1, -1};
    int rop2 = -1;
    int bkMode = -1;
    std::int64_t textColor = -1;
    std::int64_t bkColor = -1;
  };
  struct Figure {
    Ring points;
    bool closed = false;
  };

  // records
  void putRecord(const std::vector<Byte>& record);
  void simple(std::uint16_t function, std::initializer_list<std::int64_t> words);

  // device state
  void setRop2(int rop2);
  void setBkMode(int mode);
  void setTextColor(TColor color);
  void setBkColor(TColor color);
  void select(Kind kind, const std::vector<Byte>& create);
  void collect();
  void prepare(PenUse pen, BrushUse brush, bool penMode = true);
  void selectBrushRecord(const std::vector<Byte>& create);
  [[nodiscard]] std::vector<Byte> penRecord(PenUse use) const;
  [[nodiscard]] std::vector<Byte> brushRecord() const;
  [[nodiscard]] static std::vector<Byte> solidBrushRecord(TColor color);
  [[nodiscard]] std::vector<Byte> fontRecord() const;

  // geometry
  //! Where recorded geometry is kept: the 16-bit box, and the clip widened by margin.
  [[nodiscard]] Box limits(std::int64_t margin) const;
  //! The background mode the pen and brush need: transparent only for dashes and hatches.
  void useBkMode(bool pen, bool brush);
  [[nodiscard]] P dev(TPoint p) const { return {std::int64_t(p.X) - origin_.X, std::int64_t(p.Y) - origin_.Y}; }
  [[nodiscard]] Ring devRing(const TPoint* points, int count) const;
  void emitPolylines(const Ring& points, const Box& box);
  void emitPolygons(const std::vector<Ring>& rings, const Box& box);
  //! Closed figures filled with the brush and outlined with the pen, cut to limits(0).
  void emitShape(const std::vector<Ring>& rings);
  void emitBox(std::uint16_t function, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, const Box& box);
  void patBlt(const TRect& deviceRect, std::uint32_t rop);
  void stretchDib(const TRect& dest, const QImage& image, std::uint32_t rop);
  void addFigure(Ring points, bool closed, bool join);
  [[nodiscard]] std::vector<Ring> pathRings(bool closeAll) const;

  int dpi_;
  TSize deviceSize_;
  PenData pen_;
  BrushData brush_;
  FontData font_;
  TPoint origin_;
  bool clipSaved_ = false;
  DcState dc_;
  DcState saved_;

  std::vector<Slot> slots_;
  int maxObjects_ = 0;
  std::vector<Byte> out_;
  TRect clip_;
  std::uint32_t maxRecordWords_ = 0;

  bool pathOpen_ = false;
  bool pathReady_ = false;
  std::vector<Figure> path_;

  QFont qfont_;
  bool fontReady_ = false;
};

//! A canvas recording into a metafile; the metafile gets the records when the canvas is
//! destroyed or finished, with the two texts as its creator and description.
class TMetafileCanvas : public TCanvas {
 public:
  TMetafileCanvas(TMetafile& metafile, int referenceDpi, const QString& createdBy, const QString& description);
  ~TMetafileCanvas();
  TMetafileCanvas(const TMetafileCanvas&) = delete;
  TMetafileCanvas& operator=(const TMetafileCanvas&) = delete;

  //! Completes the recording now; later drawing is not recorded.
  void Finish();

 private:
  TMetafile& metafile_;
  WmfRecorder* recorder_;
  bool finished_ = false;
  QString createdBy_;
  QString description_;
};

// ---- clipping helpers (also for tests) --------------------------------------------------------
//! The ring (closed) clipped to box; empty when nothing is left.
[[nodiscard]] WmfRecorder::Ring ClipRingToBox(const WmfRecorder::Ring& ring, const WmfRecorder::Box& box);
//! The open line clipped to box: the pieces that remain, each of 2 points or more.
[[nodiscard]] std::vector<WmfRecorder::Ring> ClipLineToBox(const WmfRecorder::Ring& line, const WmfRecorder::Box& box);

}  // namespace korvane
