// cmd_render: `korvane render MAP OUT.png|.jpg|.wmf|.svg|.pdf [--size WxH] [--scale S --origin X,Y
// | --fit]`, the map drawn by the control's own pipeline: an offscreen map control of the client size
// rebuilds its picture (Risovan) and the picture is written, so the file shows exactly what
// the window would.
#include "cli_common.h"
#include "commands.h"

#include "platform/streams.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cmath>
#include <cstdint>
#include <optional>

#include "control/korvane.h"
#include "platform/bitmap.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"

namespace korvane {
namespace {

//! Largest picture side: a 16384 x 16384 picture is 1 GiB already.
constexpr int kMaxRenderSide = 16384;
//! What one pixel costs while the tool renders: the control's picture, its window surface and
//! the image handed to the PNG writer, 4 bytes each.
constexpr std::int64_t kRenderBytesPerPixel = 12;
//! The memory a render may take for its pictures, and the pixels (W x H) that gives.
constexpr std::int64_t kMaxRenderBytes = std::int64_t(1) << 30;
constexpr std::int64_t kMaxRenderPixels = kMaxRenderBytes / kRenderBytesPerPixel;

constexpr char kUsage[] = "usage: korvane render MAP OUT.png|OUT.jpg|OUT.wmf|OUT.svg|OUT.pdf [--size WxH] [--scale S --origin X,Y | --fit]";

int usage(QTextStream& err)
{
  err << kUsage << "\n  --size: W and H in 1 .. " << kMaxRenderSide << ", W x H at most " << kMaxRenderPixels
      << " pixels (the pictures take " << kRenderBytesPerPixel << " bytes a pixel, 1 GiB at most)\n";
  return 2;
}

bool sizeAllowed(const QSize& size)
{
  return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxRenderSide &&
         size.height() <= kMaxRenderSide && std::int64_t(size.width()) * size.height() <= kMaxRenderPixels;
}

//! "WxH" within sizeAllowed.
std::optional<QSize> parseSize(const QString& text)
{
  const QStringList parts = text.split(QLatin1Char('x'));
  if (parts.size() != 2)
    return std::nullopt;
  const std::optional<long long> w = ParseInteger(parts[0], 1, kMaxRenderSide);
  const std::optional<long long> h = ParseInteger(parts[1], 1, kMaxRenderSide);
  if (!w || !h || !sizeAllowed(QSize(int(*w), int(*h))))
    return std::nullopt;
  return QSize(int(*w), int(*h));
}

//! "X,Y" in map units, both finite.
std::optional<QPointF> parseOrigin(const QString& text)
{
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2)
    return std::nullopt;
  bool okX = false, okY = false;
  const double x = parts[0].toDouble(&okX);
  const double y = parts[1].toDouble(&okY);
  if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e30 || std::fabs(y) > 1e30)
    return std::nullopt;
  return QPointF(x, y);
}

}  // namespace

PictureFormat PictureFormatOf(const QString& path)
{
  // The one place that maps extensions to the pictures the tool writes.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("png"))
    return PictureFormat::Png;
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
    return PictureFormat::Jpeg;
  if (suffix == QLatin1String("wmf"))
    return PictureFormat::Wmf;
  if (suffix == QLatin1String("svg"))
    return PictureFormat::Svg;
  if (suffix == QLatin1String("pdf"))
    return PictureFormat::Pdf;
  return PictureFormat::None;
}

bool RenderMapToImage(TKorvane& map, QImage& image, const RenderOptions& options)
{
  if (!sizeAllowed(options.size))
    return false;
  // One rebuild at the end, whatever the framing changes on the way.
  map.DisablePaint();
  map.SetBorderWidth(0);
  map.SetBounds(0, 0, options.size.width(), options.size.height());
  switch (options.framing) {
    case RenderOptions::Framing::Stored:
      break;  // Scale and origin as the map holds them: the window's top-left stays put
    case RenderOptions::Framing::Fit: {
      // The boxes of the objects, not the extent, which always holds the origin.
      MapRect bounds;
      if (ObjectsBounds(map.Objects(), bounds))
        map.View(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2);
      break;
    }
    case RenderOptions::Framing::Explicit:
      map.SetScale(options.scale);
      map.SetXWind(Single(options.origin.x()));
      map.SetYWind(Single(options.origin.y()));
      break;
  }
  map.SetRedrawNeeded(true);
  map.EnablePaint();
  const TBitmap& picture = map.Picture().Bitmap();
  if (picture.Width() != options.size.width() || picture.Height() != options.size.height())
    return false;
  image = picture.image().copy();
  return true;
}

int RunRenderTo(TKorvane& map, const QString& path, const RenderOptions& options, QTextStream& err)
{
  const char* encoding = nullptr;  // the QImageWriter format of a raster picture
  const PictureFormat format = PictureFormatOf(path);
  switch (format) {
    case PictureFormat::Png:
      encoding = "png";
      break;
    case PictureFormat::Jpeg:
      encoding = "jpeg";
      break;
    case PictureFormat::Wmf:
    case PictureFormat::Svg:
    case PictureFormat::Pdf:
      break;
    case PictureFormat::None:
      ReportFileError(err, path,
                      QStringLiteral("the tool writes pictures as .png, .jpg, .wmf, .svg or .pdf files only"));
      return 1;
  }
  QImage image;
  try {
    if (!RenderMapToImage(map, image, options)) {
      ReportFileError(err, path, QStringLiteral("the map could not be drawn at that size"));
      return 1;
    }
  } catch (const std::exception& e) {
    ReportFileError(err, path, e);
    return 1;
  }
  // The vector formats: the fragment the window shows, one map unit per millimetre.
  if (encoding == nullptr) {
    try {
      if (format == PictureFormat::Wmf)
        map.ExportToMetafile(path);
      else if (format == PictureFormat::Svg)
        map.ExportToSvg(path);
      else
        map.ExportToPdf(path);
    } catch (const std::exception& e) {
      ReportFileError(err, path, e);
      return 1;
    }
    return 0;
  }
  // Written beside the target first: a failed write leaves an older picture intact.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    ReportFileError(err, path, QStringLiteral("cannot create the file: ") + file.errorString());
    return 1;
  }
  // The picture is encoded in memory so that the commit can check every byte reached the disk.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, encoding);
  if (!writer.write(image) || !WriteWholeAndCommit(file, encoded.constData(), encoded.size())) {
    ReportFileError(err, path, QStringLiteral("cannot write the picture: ") +
                                   (writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                                 : file.errorString()));
    return 1;
  }
  return 0;
}

int RunRenderCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  (void)out;
  QString mapPath, outPath;
  RenderOptions options;
  bool scaleGiven = false, originGiven = false, fit = false;
  ArgReader words(args);
  while (!words.atEnd()) {
    const QString w = words.next();
    if (w == QLatin1String("--size")) {
      const std::optional<QString> v = words.value();
      const std::optional<QSize> size = v ? parseSize(*v) : std::nullopt;
      if (!size)
        return usage(err);
      options.size = *size;
    } else if (w == QLatin1String("--scale")) {
      const std::optional<QString> v = words.value();
      const std::optional<long long> s = v ? ParseInteger(*v, kMinScale, kMaxScale) : std::nullopt;
      if (!s)
        return usage(err);
      options.scale = int(*s);
      scaleGiven = true;
    } else if (w == QLatin1String("--origin")) {
      const std::optional<QString> v = words.value();
      const std::optional<QPointF> origin = v ? parseOrigin(*v) : std::nullopt;
      if (!origin)
        return usage(err);
      options.origin = *origin;
      originGiven = true;
    } else if (w == QLatin1String("--fit")) {
      fit = true;
    } else if (w.startsWith(QLatin1String("--"))) {
      return usage(err);
    } else if (mapPath.isEmpty()) {
      mapPath = w;
    } else if (outPath.isEmpty()) {
      outPath = w;
    } else {
      return usage(err);
    }
  }
  // --scale and --origin come together, and not with --fit.
  if (mapPath.isEmpty() || outPath.isEmpty() || scaleGiven != originGiven || (fit && scaleGiven))
    return usage(err);
  if (PictureFormatOf(outPath) == PictureFormat::None) {
    ReportFileError(err, outPath, QStringLiteral("the tool writes pictures as .png, .jpg, .wmf, .svg or .pdf files only"));
    return 2;
  }
  options.framing = fit          ? RenderOptions::Framing::Fit
                    : scaleGiven ? RenderOptions::Framing::Explicit
                                 : RenderOptions::Framing::Stored;

  TKorvane map;
  map.SetUseIndex(true);  // the rebuild then looks only at the objects near the window
  if (!ReadMapFileInto(map, mapPath, err))
    return 1;
  return RunRenderTo(map, outPath, options, err);
}

}  // namespace korvane
