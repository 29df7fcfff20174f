// bitmap: TBitmap's pixels, transparency and BMP files; TPicture.
#include "platform/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bmpcodec.h"
#include "platform/qtcanvas.h"
#include "platform/streams.h"

namespace korvane {

namespace {

// Bitmap canvases measure fonts at the screen's resolution, whatever a file states.
constexpr int kDotsPerMeter96 = 3780;

// The product is taken in 64 bits because two sides that each pass could overflow a 32-bit
// multiplication. Negative sides are not looked for: SetSize clamps them beforehand, and the other
// callers pass a QImage's dimensions.
void checkSize(Integer w, Integer h)
{
  if (w > TBitmap::kMaxBitmapSide || h > TBitmap::kMaxBitmapSide ||
      std::int64_t(w) * h > TBitmap::kMaxBitmapPixels)
    throw EInvalidGraphic("Bitmap size " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
}

[[noreturn]] void outOfMemory(Integer w, Integer h)
{
  throw EInvalidGraphic("Out of memory for a bitmap of " + std::to_string(w) + " x " + std::to_string(h));
}

// Rows are counted in device pixels: a bitmap of height 10 at ratio 2 has rows 0 to 19.
void checkRow(const QImage& image, Integer y)
{
  if (y < 0 || y >= Integer(image.height()))
    throw EInvalidGraphic("Scan line index " + std::to_string(y) + " out of range");
}

QImage to32Bit(const QImage& image)
{
  // convertToFormat gives a null image when memory runs out, so a null result from a non-null
  // source is an allocation failure; a null source passes through as an empty bitmap.
  QImage out = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  if (out.isNull() && !image.isNull())
    outOfMemory(image.width(), image.height());
  // Setting the resolution detaches a QImage that shares its pixels, so it is done only when the
  // values differ.
  if (!out.isNull() && (out.dotsPerMeterX() != kDotsPerMeter96 || out.dotsPerMeterY() != kDotsPerMeter96)) {
    out.setDotsPerMeterX(kDotsPerMeter96);
    out.setDotsPerMeterY(kDotsPerMeter96);
  }
  return out;
}

TPixelFormat formatOf(const BmpInfo& info)
{
  switch (info.bitsPerPixel) {
    case 1: return TPixelFormat::pf1bit;
    case 4: return TPixelFormat::pf4bit;
    case 8: return TPixelFormat::pf8bit;
    // A 16-bit BMP has 5-5-5 pixels unless compression 3 (bit fields) supplies masks; the masks
    // themselves are not examined here.
    case 16: return info.compression == 3 ? TPixelFormat::pf16bit : TPixelFormat::pf15bit;
    case 24: return TPixelFormat::pf24bit;
    case 32: return TPixelFormat::pf32bit;
    default: return TPixelFormat::pfCustom;
  }
}

// Formats without a case are written as 24 bits, so a bitmap loaded with 15 or 16 bits per pixel
// is saved with 24.
int depthOf(TPixelFormat f)
{
  switch (f) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf32bit: return 32;
    default: return 24;
  }
}

}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(Integer width, Integer height) { SetSize(width, height); }

TBitmap::TBitmap(const QImage& image) { setImage(image); }

TBitmap::TBitmap(const TBitmap& other) { Assign(other); }

TBitmap& TBitmap::operator=(const TBitmap& other)
{
  if (this != &other)
    Assign(other);
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::finishDrawing() const
{
  if (canvas_)
    canvas_->Flush();
}

TCanvas& TBitmap::Canvas()
{
  // The engine gets the address of the image_ member, not of one pixel buffer, and no method here
  // resets canvas_ when image_ is reassigned. Copying therefore goes through Assign, which leaves
  // each bitmap its own canvas.
  if (!canvas_)
    canvas_ = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&image_));
  return *canvas_;
}

// Keeps the overlapping top-left part of the old pixels and fills the rest with white. The new
// image is built aside, so a size error or failed allocation throws before any member changes. If
// either side is 0 the image is null, though width_ and height_ still hold the requested values.
void TBitmap::SetSize(Integer width, Integer height)
{
  width = std::max<Integer>(0, width);
  height = std::max<Integer>(0, height);
  if (width == width_ && height == height_)
    return;
  checkSize(width, height);
  // Device pixels: the size itself at ratio 1.
  const Integer deviceWidth = ratio_ == 1 ? width : Integer(std::ceil(width * ratio_));
  // Rounded up so that the device pixels cover the whole logical size: 101 at ratio 1.25 is 126.25
  // and takes 127. The result can exceed the limits although the logical size passed, hence the
  // second check.
  const Integer deviceHeight = ratio_ == 1 ? height : Integer(std::ceil(height * ratio_));
  if (ratio_ != 1)
    checkSize(deviceWidth, deviceHeight);
  QImage next;
  if (width > 0 && height > 0) {
    next = QImage(deviceWidth, deviceHeight, QImage::Format_RGB32);
    if (next.isNull())
      outOfMemory(deviceWidth, deviceHeight);
    next.fill(Qt::white);
    next.setDotsPerMeterX(kDotsPerMeter96);
    next.setDotsPerMeterY(kDotsPerMeter96);
    if (ratio_ != 1)
      next.setDevicePixelRatio(ratio_);
    if (!image_.isNull()) {
      const int rows = std::min(deviceHeight, Integer(image_.height()));
      // Both images are RGB32, four bytes a pixel, so rows can be copied raw. Growing from 3 to 5
      // pixels copies 12 bytes and leaves two white pixels.
      const std::size_t bytes = std::size_t(std::min(deviceWidth, Integer(image_.width()))) * 4;
      for (int y = 0; y < rows; ++y)
        std::memcpy(next.scanLine(y), image_.constScanLine(y), bytes);
    }
  }
  finishDrawing();
  image_ = std::move(next);
  width_ = width;
  height_ = height;
}

void TBitmap::SetPixelRatio(qreal ratio)
{
  // Written as a negation so that NaN is refused along with zero and negative ratios.
  if (!(ratio > 0) || ratio == ratio_)
    return;
  const Integer width = width_, height = height_;
  finishDrawing();
  image_ = QImage();  // the old pixels are of the other ratio
  // With the size zeroed, SetSize does not take its early return for an unchanged size; it
  // allocates a white image of the same logical size.
  width_ = height_ = 0;
  ratio_ = ratio;
  SetSize(width, height);
}

// Derives the logical size from the image's own ratio: 300 device pixels at ratio 2 give a width
// of 150. Callers must already have checked the size and converted to 32 bits.
void TBitmap::replaceImage(QImage image)
{
  finishDrawing();
  image_ = std::move(image);
  ratio_ = image_.isNull() ? 1 : image_.devicePixelRatio();
  width_ = ratio_ == 1 ? image_.width() : Integer(std::lround(image_.width() / ratio_));
  height_ = ratio_ == 1 ? image_.height() : Integer(std::lround(image_.height() / ratio_));
}

void TBitmap::setImage(const QImage& image)
{
  // Checked before the conversion, so an oversized image is refused without allocating a second
  // copy.
  checkSize(image.width(), image.height());
  replaceImage(to32Bit(image));
}

const QImage& TBitmap::image() const
{
  finishDrawing();
  return image_;
}

Byte* TBitmap::ScanLine(Integer y)
{
  checkRow(image_, y);
  finishDrawing();
  // The non-const scanLine detaches shared pixels, so writing here does not alter a bitmap that
  // Assign made from this one. Rows hold 32-bit pixels whatever pixelFormat_ says.
  return image_.scanLine(y);
}

const Byte* TBitmap::ScanLine(Integer y) const
{
  checkRow(image_, y);
  finishDrawing();
  return image_.constScanLine(y);
}

// ---- transparency -------------------------------------------------------------------------
TColor TBitmap::TransparentColor() const
{
  // A fixed mode can still hold clDefault, when SetTransparentMode fixed it on an empty bitmap;
  // the colour is then taken from the pixels, as in automatic mode.
  if (transparentMode_ == TTransparentMode::tmFixed && transparentColor_ != clDefault)
    return transparentColor_;
  if (Empty())
    return clDefault;
  return FromQRgb(image().pixel(0, height_ - 1));
}

void TBitmap::SetTransparentColor(TColor color)
{
  transparentColor_ = color;
  transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
}

void TBitmap::SetTransparentMode(TTransparentMode mode)
{
  if (mode == transparentMode_)
    return;
  // Fixing the mode keeps the colour in use now; automatic goes back to the corner pixel.
  transparentColor_ = mode == TTransparentMode::tmAuto ? clDefault : TransparentColor();
  transparentMode_ = mode;
}

const QImage& TBitmap::transparentImage() const
{
  finishDrawing();
  const TColor color = TransparentColor();
  // cacheKey changes when the image's pixels are modified, so key and colour together tell whether
  // the masked copy is current. Drawing has to be flushed before this test. The returned reference
  // is to this cache, which a later call may rebuild.
  if (!masked_.isNull() && maskedKey_ == image_.cacheKey() && maskedColor_ == color)
    return masked_;
  masked_ = image_.convertToFormat(QImage::Format_ARGB32);
  // The top byte is masked off on both sides, so only the 24 colour bits are compared. Matching
  // pixels become 0, which is fully transparent both in plain and in premultiplied form.
  const QRgb key = ToQRgb(color) & 0x00FFFFFF;
  for (int y = 0; y < masked_.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(masked_.scanLine(y));
    for (int x = 0; x < masked_.width(); ++x)
      if ((row[x] & 0x00FFFFFF) == key)
        row[x] = 0;
  }
  // Premultiplied once here: the raster engine blends this format directly, where it would
  // convert a plain ARGB32 source at every draw (the same pixels either way).
  masked_.convertTo(QImage::Format_ARGB32_Premultiplied);
  maskedKey_ = image_.cacheKey();
  maskedColor_ = color;
  return masked_;
}

// ---- files --------------------------------------------------------------------------------
void TBitmap::LoadFromStream(TStream& stream)
{
  const int64 start = stream.Position();
  const int64 remaining = std::max<int64>(0, stream.Size() - start);
  if (remaining > int64(0x7FFFFFFF))
    throw EInvalidGraphic("Bitmap image is not valid: the stream holds more than 2 GiB (offset " +
                          std::to_string(start) + ")");

  // Take the length the file header states when it is plausible, so that a bitmap inside a
  // longer stream leaves the stream just after itself; otherwise everything to the end.
  QByteArray bytes(int(std::min<int64>(remaining, 14)), Qt::Uninitialized);
  stream.ReadBuffer(bytes.data(), Integer(bytes.size()));
  int64 length = remaining;
  if (bytes.size() == 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    const auto* b = reinterpret_cast<const Byte*>(bytes.constData());
    // The file size is little-endian at offset 2: bytes 36 00 0C 00 give 0x000C0036 = 786486.
    // Widening to int64 first keeps a high last byte from turning the sum negative.
    const int64 stated = int64(b[2]) | int64(b[3]) << 8 | int64(b[4]) << 16 | int64(b[5]) << 24;
    // 26 is the 14-byte file header plus the smallest, 12-byte, info header.
    if (stated >= 26 && stated < remaining)
      length = stated;
  }
  // total counts from the start of the bitmap, not from the current position; bytes already read
  // stay in place and the rest is appended.
  const auto readMore = [&](int64 total) {
    const int have = int(bytes.size());
    bytes.resize(int(total));
    stream.ReadBuffer(bytes.data() + have, Integer(total - have));
  };
  readMore(length);

  BmpInfo info;
  QImage decoded;
  try {
    decoded = DecodeBmp(bytes, &info);
  } catch (const EInvalidGraphic&) {
    // Everything was already read, so a second attempt would decode the same bytes.
    if (length == remaining)
      throw;
    // The header's length was wrong: the bitmap may run on to the end of the stream.
    readMore(remaining);
    length = remaining;
    decoded = DecodeBmp(bytes, &info);
  }
  // The bitmap is replaced only after decoding, size check and conversion have succeeded, so a
  // failed load leaves the old picture.
  checkSize(decoded.width(), decoded.height());
  replaceImage(to32Bit(decoded));
  pixelFormat_ = formatOf(info);
  stream.SetPosition(start + length);
}

void TBitmap::LoadFromFile(const QString& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TBitmap::SaveToStream(TStream& stream) const
{
  // An empty bitmap writes no bytes, not even a header.
  if (Empty())
    return;
  const int depth = depthOf(pixelFormat_);
  const QImage& pixels = image();
  // Median cut could move the transparent colour; reserve it a palette entry of its own.
  const QByteArray file = depth == 8 && transparent_ ? EncodeBmp(QuantizeToIndexed8(pixels, TransparentColor()), 8)
                                                     : EncodeBmp(pixels, depth);
  stream.WriteBuffer(file.constData(), Integer(file.size()));
}

void TBitmap::SaveToFile(const QString& fileName) const
{
  // Encoding into memory first means that an exception from it comes before the file is touched.
  TMemoryStream memory;
  SaveToStream(memory);
  memory.SaveToFile(fileName);
}

void TBitmap::Assign(const TBitmap& other)
{
  if (this == &other)
    return;
  const QImage& pixels = other.image();
  finishDrawing();
  // QImage shares the pixels until one side writes, so this copies no pixel data.
  image_ = pixels;
  // Copied, not recomputed from the pixels: 127 device pixels at ratio 1.25 would round to 102
  // where the logical width was 101.
  width_ = other.width_;
  height_ = other.height_;
  ratio_ = other.ratio_;
  transparent_ = other.transparent_;
  transparentColor_ = other.transparentColor_;
  transparentMode_ = other.transparentMode_;
  pixelFormat_ = other.pixelFormat_;
}

// Drops only pixels and size; ratio, pixel format and transparency settings remain and apply to
// the next SetSize.
void TBitmap::Clear()
{
  finishDrawing();
  image_ = QImage();
  width_ = 0;
  height_ = 0;
}

// ---- TPicture -----------------------------------------------------------------------------
TBitmap& TPicture::Bitmap()
{
  // Created on first request, so merely asking for the bitmap gives the picture an empty one.
  if (!bitmap_)
    bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

// Copies the bitmap, leaving ownership with the caller; null removes the current one. Passing the
// picture's own bitmap is harmless because Assign ignores itself.
void TPicture::SetGraphic(const TBitmap* bitmap)
{
  if (bitmap == nullptr)
    bitmap_.reset();
  else
    Bitmap().Assign(*bitmap);
}

void TPicture::LoadFromFile(const QString& fileName)
{
  // Loading into a temporary keeps the present bitmap if the file fails. Assign then also resets
  // the transparency settings to those of a new bitmap, while references from Bitmap() stay valid.
  TBitmap loaded;
  loaded.LoadFromFile(fileName);
  Bitmap().Assign(loaded);
}

void TPicture::SaveToFile(const QString& fileName) const
{
  if (bitmap_)
    bitmap_->SaveToFile(fileName);
}

void TPicture::Assign(const TPicture& other)
{
  if (this == &other)
    return;
  if (other.bitmap_)
    Bitmap().Assign(*other.bitmap_);
  else
    bitmap_.reset();
}

}  // namespace korvane
