// iconpicture: BMP files checked, PNG files converted to an 8-bit BMP icon.
#include "icons/iconpicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <memory>

#include "icons/iconlib_format.h"
#include "platform/ansistring.h"
#include "platform/bmpcodec.h"
#include "platform/graphics.h"
#include "platform/streams.h"

namespace korvane {

namespace {

// Picture errors leave through here so that the message names the file; noreturn lets the failing
// branches end without a return.
[[noreturn]] void fail(const QString& fileName, const std::string& what)
{
  throw EInvalidGraphic("Picture " + fileName.toStdString() + ": " + what);
}

//! Opaque pixels in RGB; pixels at least half transparent become the key colour, and opaque
//! pixels of the key colour move one step off it, so only the transparent ones match it.
QImage keyedImage(const QImage& picture, bool& anyTransparent)
{
  // ARGB32 holds plain, not premultiplied, colours in 32 bits a pixel, which the QRgb row pointer
  // below relies on.
  QImage img = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = ToQRgb(kPictureTransparentColor);
  anyTransparent = false;
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = row[x];
      // Alpha 127 becomes the key colour; alpha 128 keeps its colour and turns fully opaque.
      if (qAlpha(px) < 128) {
        row[x] = key;
        anyTransparent = true;
      } else if (qRgb(qRed(px), qGreen(px), qBlue(px)) == key) {
        // The key is aqua, so its green is 255 and the step down cannot wrap: (0, 255, 255)
        // becomes (0, 254, 255).
        row[x] = qRgb(qRed(key), qGreen(key) - 1, qBlue(key));
      } else {
        row[x] = qRgb(qRed(px), qGreen(px), qBlue(px));
      }
    }
  }
  return img.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TIconRecordMem IconRecordFromPicture(const QString& fileName)
{
  TMemoryStream file;
  file.LoadFromFile(fileName);  // EFOpenError when it cannot be opened
  QByteArray bytes(int(file.Size()), Qt::Uninitialized);
  file.SetPosition(0);
  // An empty file skips the read, matches neither signature and ends in the last fail.
  if (!bytes.isEmpty())
    file.ReadBuffer(bytes.data(), bytes.size());

  TIconRecordMem icon;
  icon.Name = UnicodeToAnsi(QFileInfo(fileName).fileName()).substr(0, iconlib::kIconNameCapacity);
  if (bytes.startsWith("BM")) {
    // Decoding serves only as a check: its result is dropped and the file's own bytes are stored.
    try {
      (void)DecodeBmp(bytes);
    } catch (const EInvalidGraphic& e) {
      fail(fileName, e.Message());
    }
    icon.Stream = std::make_unique<TMemoryStream>(bytes);
  } else if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size is asked before the pixels are read, so an oversized picture is refused without
    // decoding it: 1024 x 1024 passes, 1025 x 10 does not.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
      fail(fileName, "the PNG header cannot be read");
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
      fail(fileName, std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                         " pixels is larger than an icon may be (" + std::to_string(kMaxPictureSide) + ")");
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
      fail(fileName, "the PNG data cannot be converted: " + reader.errorString().toStdString());
    bool anyTransparent = false;
    const QImage keyed = keyedImage(picture, anyTransparent);
    icon.Stream = std::make_unique<TMemoryStream>(EncodeBmp(QuantizeToIndexed8(keyed, kPictureTransparentColor), 8));
    icon.TransparentColor = kPictureTransparentColor;
    // The flag is set only when some pixel took the key colour, so a fully opaque picture gets no
    // transparent colour in use.
    icon.EnableTransparent = anyTransparent;
  } else {
    fail(fileName, "neither a BMP nor a PNG picture");
  }
  icon.Size = Integer(icon.Stream->Size());
  return icon;
}

}  // namespace korvane
