/*
 * Draws the map fragment a window shows onto a canvas in window pixels and encodes the result.
 * ExportFragment checks the target and the frame, then picks the encoder, and each encoder draws
 * through PaintFragment. The SVG text is built in memory and is also the source of the PDF, which
 * replays it on a page. PaintFragment asks the host for its view again, so that view must stay the
 * same during the export, or the picture no longer fits the frame its encoder was given.
 */
#include "output/fragmentexport.h"

#include <cmath>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include "output/printdevice.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "platform/wmfcanvas.h"

namespace korvane {
namespace {

//! Writes bytes to FileName through a file beside it renamed over it when complete.
void saveWhole(const QString& fileName, const QByteArray& bytes)
{
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError((QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString())).toStdString());
  // A short write skips commit(), and a QSaveFile destroyed without a commit discards what it
  // wrote, so the older file survives either failure.
  if (file.write(bytes) != bytes.size() || !file.commit())
    throw EWriteError((QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString())).toStdString());
}

//! Fails before anything is drawn when the file's folder is not there.
void checkTarget(const QString& fileName)
{
  // A bare file name resolves against the current directory. A name that is itself a directory is
  // refused with the same message.
  const QFileInfo info(fileName);
  if (!info.absoluteDir().exists() || info.isDir())
    throw EFCreateError((QStringLiteral("Cannot create file \"%1\". No such directory").arg(fileName)).toStdString());
}

// 12345 gives "123.45mm"; QString::number ignores the locale, so the separator is a point, as SVG
// needs.
QString millimetres(Integer hundredths) { return QString::number(hundredths / 100.0, 'f', 2) + QStringLiteral("mm"); }

QByteArray svgBytes(FragmentHost& host, const FragmentFrame& f)
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(f.widthPx, f.heightPx));
  svg.setViewBox(QRect(0, 0, f.widthPx, f.heightPx));
  svg.setTitle(AnsiToUnicode(host.fragmentName()));
  svg.setDescription(QStringLiteral("Fragment name:") + AnsiToUnicode(host.fragmentName()));
  {
    // The generator writes the document when its painter ends, so end() has to run before bytes is
    // read below.
    TCanvas canvas(std::make_unique<QtRasterEngine>(static_cast<QPaintDevice*>(&svg)));
    PaintFragment(host, canvas);
    static_cast<QtRasterEngine&>(canvas.engine()).end();
  }
  // The generator gives the physical size at a whole number of dots per inch; the picture
  // is one map unit per millimetre exactly.
  static const QRegularExpression size(QStringLiteral("<svg([^>]*?) width=\"[^\"]*\" height=\"[^\"]*\""));
  QString text = QString::fromUtf8(bytes);
  // Only the physical size changes; the view box stays in pixels and the drawing scales with it. A
  // frame with mmWidth 160000 gets width="1600.00mm".
  text.replace(size, QStringLiteral("<svg\\1 width=\"%1\" height=\"%2\"").arg(millimetres(f.mmWidth), millimetres(f.mmHeight)));
  return text.toUtf8();
}

QByteArray pdfBytes(FragmentHost& host, const FragmentFrame& f)
{
  // The SVG's picture, played onto a page of the fragment's physical size.
  QSvgRenderer picture(svgBytes(host, f));
  if (!picture.isValid())
    throw EWriteError(std::string("Cannot write the PDF"));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(1200);
    pdf.setTitle(AnsiToUnicode(host.fragmentName()));
    pdf.setCreator(QString::fromUtf8(kFragmentAttribution));
    // Without margins pdf.width() and pdf.height() span the whole sheet, so the picture fills it:
    // 100 mm at 1200 dpi is about 4724 dots.
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(f.mmWidth / 100.0, f.mmHeight / 100.0), QPageSize::Millimeter),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&pdf))
      throw EWriteError(std::string("Cannot write the PDF"));
    picture.render(&painter, QRectF(0, 0, pdf.width(), pdf.height()));
    painter.end();
  }
  return bytes;
}

}  // namespace

FragmentFrame FragmentFrameOf(const MapView& View)
{
  FragmentFrame f;
  f.widthPx = View.clientWidth();
  f.heightPx = View.clientHeight();
  f.X1 = View.xWind();
  f.Y1 = View.yWind();
  // The scale is a percentage of pixels per map unit and must not be zero: 800 pixels at scale 200
  // cover 800 * 100 / 200 = 400 units, which makes mmWidth 40000 when X1 is 0.
  f.X2 = Single(View.xWind() + f.widthPx * 100.0 / View.scale());
  f.Y2 = Single(View.yWind() + f.heightPx * 100.0 / View.scale());
  f.mmWidth = Trunc(std::fabs(double(f.X1) - f.X2) * 100);
  f.mmHeight = Trunc(std::fabs(double(f.Y1) - f.Y2) * 100);
  return f;
}

void PaintFragment(FragmentHost& Host, TCanvas& Canvas)
{
  MapView view = Host.printView();
  const FragmentFrame f = FragmentFrameOf(view);
  Canvas.Font.SetName("Arial Cyr");
  Canvas.Font.SetColor(clNavy);
  Canvas.Font.SetSize(12);
  Canvas.Brush.SetStyle(TBrushStyle::bsClear);
  // Drawn before the clip is set, since y = -20 lies outside it.
  Canvas.TextOut(0, -20, kFragmentAttribution);

  DrawLists lists;
  Host.prepareAll(view, lists, f.X1, f.Y1, f.X2, f.Y2);
  view.setPaintKoef(1.0f);
  Canvas.SetClipRect({0, 0, f.widthPx, f.heightPx});
  try {
    Host.paintLists(view, lists, Canvas, Host.paintSettings());
  } catch (...) {
    Canvas.ClearClipRect();
    throw;
  }
  Canvas.ClearClipRect();
  Canvas.Pen.SetStyle(TPenStyle::psSolid);
  Canvas.Pen.SetColor(clBlack);
  Canvas.Pen.SetWidth(1);
  Canvas.Brush.SetStyle(TBrushStyle::bsClear);
  // Drawn last and unclipped, so that objects cannot cover the frame; the clear brush keeps it
  // from filling over them.
  Canvas.Rectangle(0, 0, f.widthPx, f.heightPx);
}

void ExportFragment(FragmentHost& Host, FragmentFormat Format, const QString& FileName)
{
  checkTarget(FileName);
  const FragmentFrame f = FragmentFrameOf(Host.printView());
  // Trunc can bring a tiny fragment to zero even with a real window: one pixel at scale 20000 is
  // 0.005 units, or 0.5 hundredths, cut to 0.
  if (f.widthPx <= 0 || f.heightPx <= 0 || f.mmWidth <= 0 || f.mmHeight <= 0)
    throw EInvalidGraphic((QStringLiteral("The map shows no fragment to export (the window has no size)")).toStdString());
  switch (Format) {
    case FragmentFormat::Svg:
      // The bytes are complete before saveWhole opens the target, so a drawing error leaves the
      // file alone.
      saveWhole(FileName, svgBytes(Host, f));
      return;
    case FragmentFormat::Pdf:
      saveWhole(FileName, pdfBytes(Host, f));
      return;
    case FragmentFormat::Wmf: {
      TMetafile metafile;
      metafile.SetEnhanced(false);
      metafile.SetMMWidth(f.mmWidth);
      metafile.SetMMHeight(f.mmHeight);
      metafile.SetWidth(f.widthPx);
      metafile.SetHeight(f.heightPx);
      {
        // The screen is the reference device; the recording is complete when the canvas goes.
        TMetafileCanvas canvas(metafile, 96, QString::fromUtf8(kFragmentAttribution),
                               QStringLiteral("Fragment name:") + AnsiToUnicode(Host.fragmentName()));
        PaintFragment(Host, canvas);
      }
      metafile.SaveToFile(FileName);
      return;
    }
  }
}

}  // namespace korvane
