// recordingcanvas: RecordingEngine, a canvas engine that draws nothing and writes one
// readable line per drawing call, so painting code can be checked call by call.
//
//   auto engine = std::make_unique<RecordingEngine>();
//   RecordingEngine& rec = *engine;
//   TCanvas canvas(std::move(engine));
//   canvas.Brush.SetColor(RGB(0xff, 0xcc, 0x00));
//   canvas.Polygon({{10, 10}, {50, 10}, {50, 40}});
//   // rec.log()[0] == "polygon pen=#000000/1/solid brush=#ffcc00/solid pts=(10,10)(50,10)(50,40)"
//
// Line formats (coordinates logical, as the canvas was given them; colours #rrggbb):
//   line pen=P from=(x,y) to=(x,y)          polyline pen=P pts=...       bezier pen=P pts=...
//   polygon pen=P brush=B pts=...           ellipse pen=P brush=B box=(l,t)-(r,b)
//   rectangle pen=P brush=B box=(l,t)-(r,b) dot pen=P at=(x,y) round|square
//   fillrect brush=B rect=(l,t)-(r,b)
//   text font=F color=#rrggbb [bk=#rrggbb] at=(x,y) 'text'      (text as UTF-8)
//   image dest=(l,t)-(r,b) src=(l,t)-(r,b) of=WxH mode=srccopy|xor|and|or|... [transparent]
//   pixel at=(x,y) #rrggbb      clip (l,t)-(r,b) | clip none      origin (x,y)
//   beginPath  endPath  fillPath brush=B  strokePath pen=P  strokeAndFillPath pen=P brush=B
// P = #rrggbb/width/style[/mode][/geometric-cap]: style solid dash dot dashdot dashdotdot
//     clear insideframe; mode copy is left out, others xor notxor not black white ...;
//     e.g. #ffffff/1/dot/xor, #000000/6/dash/square.
// B = #rrggbb/style (solid clear horizontal vertical fdiagonal bdiagonal cross diagcross)
//     or pattern/WxH.
// F = family/height/escN[/bold][/italic][/underline][/strikeout], family as drawn
//     ("Arial Cyr" is Liberation Sans).
//
// Text is measured by the engine's default, QFontMetrics of the same Qt font the raster engine
// uses, so layout computed from TextExtent is the one the raster engine would give. Pixels
// cannot be read back (Pixels answers CLR_INVALID, CopyRect from it copies nothing).
#pragma once

#include <string>
#include <vector>

#include "platform/canvas.h"

namespace korvane {

class RecordingEngine final : public CanvasEngine {
 public:
  //! A device of the given size and resolution (what GetDeviceCaps answers).
  explicit RecordingEngine(int width = 1000, int height = 1000, int dpi = 96);

  [[nodiscard]] const std::vector<std::string>& log() const { return log_; }
  void clear() { log_.clear(); }
  //! The whole log, one call per line.
  [[nodiscard]] std::string text() const;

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
  void drawImage(const TRect& dest, const QImage& image, const TRect& source, TCopyMode mode,
                 bool transparent) override;
  void setPixel(TPoint at, TColor color) override;
  void beginPath() override;
  void endPath() override;
  void fillPath() override;
  void strokePath() override;
  void strokeAndFillPath() override;

  // Pieces of the line format, also for tests that build expected lines.
  [[nodiscard]] static std::string describe(const PenData& pen);
  [[nodiscard]] static std::string describe(const BrushData& brush);
  [[nodiscard]] static std::string describe(const FontData& font);

 private:
  void add(std::string line) { log_.push_back(std::move(line)); }

  int width_;
  int height_;
  int dpi_;
  PenData pen_;
  BrushData brush_;
  FontData font_;
  std::vector<std::string> log_;
};

}  // namespace korvane
