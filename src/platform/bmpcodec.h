// bmpcodec: our own reader and writer of Windows BMP files, hardened against hostile input.
//
// QImage is only the pixel container here; Qt's BMP plugin is not used, because tiles and icons
// come from files we do not control and the reader must check every size and offset itself.
//
//   BmpInfo info;
//   QImage picture = DecodeBmp(bytes, &info);   // Format_ARGB32; info.bitsPerPixel == 8
//   QByteArray file = EncodeBmp(picture, 24);   // 14 + 40 header bytes, then bottom-up rows
//
// Reading accepts the BITMAPFILEHEADER ("BM") followed by a 12-byte core header or a 40, 52, 56,
// 108 or 124-byte info header; rows stored bottom-up or top-down (negative height); 1, 4 and 8
// bits per pixel with a palette, RLE8 and RLE4; 16 bits (5-5-5, or colour masks); 24 bits;
// 32 bits (plain, or colour masks).
//
// Alpha: a decoded image is opaque (alpha 255) unless the file is BI_BITFIELDS or
// BI_ALPHABITFIELDS and carries a non-zero alpha mask (V3, V4 and V5 headers, or the fourth mask
// of BI_ALPHABITFIELDS). Then the masked alpha is used, except when it is 0 in every pixel: many
// writers fill in the mask but leave the byte zero, and such a file is meant to be opaque.
// The fourth byte of a plain 32-bit file is never alpha.
//
// Every failure raises EInvalidGraphic, "Bitmap image is not valid: <what> (offset N)", before
// anything larger than the data itself is allocated. The output image is the only exception:
// its size is bounded (width and height at most 32768, at most 2^28 pixels) and, for stored
// rows, the data must hold every row; an RLE stream must have at least one byte for every 255
// pixels it claims.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>

#include "platform/rtl.h"

namespace korvane {

//! What a BMP file says about itself, as read from its headers.
struct BmpInfo {
  int width = 0;
  int height = 0;              //!< number of rows, always positive (see topDown)
  int bitsPerPixel = 0;        //!< 1, 4, 8, 16, 24 or 32
  bool topDown = false;        //!< true when the stored height was negative
  int compression = 0;         //!< 0 BI_RGB, 1 RLE8, 2 RLE4, 3 BI_BITFIELDS, 6 BI_ALPHABITFIELDS
  int xPelsPerMeter = 0;       //!< horizontal resolution; 0 for a core header
  int yPelsPerMeter = 0;       //!< vertical resolution; 0 for a core header
  int paletteSize = 0;         //!< palette entries read (0 above 8 bits per pixel)
  friend bool operator==(const BmpInfo&, const BmpInfo&) = default;
};

//! The largest width or height a BMP may have here.
inline constexpr int kBmpMaxSide = 32768;
//! The largest number of pixels (width x height) a BMP may have here: 1 GiB as ARGB32.
inline constexpr std::int64_t kBmpMaxPixels = std::int64_t(1) << 28;

//! Decodes a complete BMP file image into a Format_ARGB32 QImage.
//! Raises EInvalidGraphic naming what is wrong and where when the data is not a valid BMP.
[[nodiscard]] QImage DecodeBmp(const Byte* data, std::size_t size, BmpInfo* info = nullptr);
[[nodiscard]] QImage DecodeBmp(const QByteArray& data, BmpInfo* info = nullptr);

//! Reads and checks the headers only (including that the pixel data is all there, for stored
//! rows), without decoding pixels. Raises EInvalidGraphic as DecodeBmp does.
[[nodiscard]] BmpInfo ReadBmpInfo(const Byte* data, std::size_t size);
[[nodiscard]] BmpInfo ReadBmpInfo(const QByteArray& data);

//! Encodes an image as a BMP file: BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, then rows
//! bottom-up, each padded to 4 bytes; uncompressed; biXPelsPerMeter and biYPelsPerMeter 0
//! (no stated resolution, which readers take as the screen's). bitsPerPixel is 1, 4, 8, 24 or 32.
//!
//! - 1, 4, 8: the palette always has all 2^bpp entries (unused ones black), biClrUsed is 0 and
//!   biSizeImage the pixel bytes, so a 32 x 32 8-bit file is 14 + 40 + 1024 + 1024 = 2102 bytes.
//!   A Format_Indexed8 or Mono image whose colour table has at most 2^bpp entries, and whose
//!   pixels all index below 2^bpp, is written with that table and those indices unchanged.
//!   Any other image gets a palette of its own colours in order of first appearance (top row
//!   first) when it has at most 2^bpp of them, or else a median-cut palette (see
//!   QuantizeToIndexed8).
//! - 24: B, G, R per pixel. 32: B, G, R, 0xFF. A plain BMP has no alpha channel, so the fourth
//!   byte says "opaque" to the readers that look at it, matching what DecodeBmp returns.
//!   Transparency is dropped in every depth: colours are written un-premultiplied.
//!
//! Raises EInvalidGraphic for a null image or an unsupported depth.
[[nodiscard]] QByteArray EncodeBmp(const QImage& image, int bitsPerPixel);

//! Reduces an image to Format_Indexed8 with at most 256 colours (alpha dropped).
//!
//! When `reserved` is a colour (not clNone) it is palette entry 0, pixels of exactly that colour
//! get index 0 and no other pixel does, however close it is: this keeps an icon's transparent
//! colour exact. The other colours follow in order of first appearance when they fit in the
//! remaining entries; otherwise they are reduced by median cut over a 5-5-5 bit histogram, each
//! entry being the mean of the colours in its box.
[[nodiscard]] QImage QuantizeToIndexed8(const QImage& image, TColor reserved = clNone);

}  // namespace korvane
