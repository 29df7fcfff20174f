// bitmap: TBitmap, a 32-bit picture with its own canvas and transparency, read from and
// written to BMP files; TPicture, the holder of one bitmap.
//
//   TBitmap icon;
//   icon.LoadFromFile("note.bmp");          // PixelFormat now says what the file held
//   icon.SetTransparentColor(0x00FFFF00);   // fixed colour (else the bottom-left pixel)
//   icon.SetTransparent(true);
//   canvas.Draw(10, 10, icon);              // the aqua pixels are left out
#pragma once

#include <memory>

#include <QImage>
#include <QString>

#include "platform/canvas.h"
#include "platform/rtl.h"

namespace korvane {

class TStream;

//! The depth SaveToStream writes; LoadFromStream sets it from the file.
enum class TPixelFormat : Byte { pfDevice = 0, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
//! tmAuto: the transparent colour is the bottom-left pixel; tmFixed: TransparentColor as set.
enum class TTransparentMode : Byte { tmAuto = 0, tmFixed };

class TBitmap {
 public:
  TBitmap();
  TBitmap(Integer width, Integer height);
  //! A bitmap holding a copy of image (converted to 32 bits).
  explicit TBitmap(const QImage& image);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  ~TBitmap();

  [[nodiscard]] Integer Width() const { return width_; }
  [[nodiscard]] Integer Height() const { return height_; }
  //! No pixels: a width or a height of 0.
  [[nodiscard]] bool Empty() const { return image_.isNull(); }
  //! Device pixels per pixel of Width and Height: 1 (the default) for plain bitmaps; a
  //! window's picture takes the screen's ratio, so that drawing in its (logical) pixels
  //! lands on the physical ones. image() and ScanLine then hold Width x Ratio columns.
  //! A change keeps the size and starts a blank (white) picture.
  [[nodiscard]] qreal PixelRatio() const { return ratio_; }
  void SetPixelRatio(qreal ratio);
  // Resizing keeps the pixels that still fit; new ones are white. A width or height of 0
  // (negative counts as 0) leaves no pixels, but the other side is kept, so height then width
  // may be set one after the other. Sides above kMaxBitmapSide, or more than
  // kMaxBitmapPixels pixels, raise EInvalidGraphic and leave the bitmap as it was.
  void SetWidth(Integer width) { SetSize(width, Height()); }
  void SetHeight(Integer height) { SetSize(Width(), height); }
  void SetSize(Integer width, Integer height);

  //! The bitmap's own canvas; the same object for the bitmap's whole life.
  [[nodiscard]] TCanvas& Canvas();

  [[nodiscard]] bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  //! The fixed colour, or (tmAuto) the bottom-left pixel; clDefault for an empty bitmap.
  [[nodiscard]] TColor TransparentColor() const;
  //! Any colour but clDefault fixes the mode to tmFixed; clDefault returns to tmAuto.
  void SetTransparentColor(TColor color);
  [[nodiscard]] TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);

  [[nodiscard]] TPixelFormat PixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat format) { pixelFormat_ = format; }

  //! Reads a BMP file from the position to its end (or to the end its header states).
  //! Raises EInvalidGraphic for malformed data and leaves the bitmap as it was.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const QString& fileName);
  //! Writes a BMP file at PixelFormat's depth (1, 4, 8, 24 or 32; others as 24); an empty
  //! bitmap writes nothing. A transparent bitmap written with a palette keeps its
  //! transparent colour exact.
  void SaveToStream(TStream& stream) const;
  //! Replaces the file only once the whole picture is written.
  void SaveToFile(const QString& fileName) const;

  //! Copies picture, size, transparency and pixel format.
  void Assign(const TBitmap& other);
  //! Drops the picture (Empty afterwards).
  void Clear();

  //! The pixels (Format_RGB32); pending drawing on the canvas is finished first.
  [[nodiscard]] const QImage& image() const;
  //! Replaces the picture with a 32-bit copy of image.
  void setImage(const QImage& image);
  //! Row y of the pixels, 4 bytes per pixel (B, G, R, 0xFF); raises EInvalidGraphic out of
  //! range. Valid until the bitmap is resized, replaced or drawn on.
  [[nodiscard]] Byte* ScanLine(Integer y);
  [[nodiscard]] const Byte* ScanLine(Integer y) const;
  //! The picture with the transparent colour made fully transparent (Format_ARGB32), as Draw
  //! uses it; kept until the pixels or the colour change.
  [[nodiscard]] const QImage& transparentImage() const;

  static constexpr Integer kMaxBitmapSide = 32768;
  static constexpr std::int64_t kMaxBitmapPixels = std::int64_t(1) << 28;

 private:
  void finishDrawing() const;
  void replaceImage(QImage image);

  QImage image_;
  Integer width_ = 0;
  Integer height_ = 0;
  qreal ratio_ = 1;
  std::unique_ptr<TCanvas> canvas_;  //!< made on first use
  bool transparent_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
  TPixelFormat pixelFormat_ = TPixelFormat::pfDevice;
  mutable QImage masked_;
  mutable qint64 maskedKey_ = 0;
  mutable TColor maskedColor_ = clDefault;
};

//! Holds one picture; only bitmaps are pictures here.
class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture& other) { Assign(other); }
  TPicture& operator=(const TPicture& other)
  {
    Assign(other);
    return *this;
  }

  //! The bitmap, made (empty) on first use.
  [[nodiscard]] TBitmap& Bitmap();
  //! The picture held, or nullptr when there is none.
  [[nodiscard]] const TBitmap* Graphic() const { return bitmap_ && !bitmap_->Empty() ? bitmap_.get() : nullptr; }
  void SetGraphic(const TBitmap* bitmap);
  [[nodiscard]] Integer Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  [[nodiscard]] Integer Height() const { return bitmap_ ? bitmap_->Height() : 0; }
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;
  void Assign(const TPicture& other);

 private:
  std::unique_ptr<TBitmap> bitmap_;
};

}  // namespace korvane
