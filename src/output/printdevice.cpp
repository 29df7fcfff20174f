/*
 * Print targets that share one job protocol: BeginDoc, drawing through Canvas, NewPage between
 * pages, then EndDoc or Abort. One drives a QPrinter, or a PDF file built beside its target; one
 * paints into a picture in memory; one records drawing calls and job marks in a log. The first two
 * create their canvas in BeginDoc and drop it when the job ends, so a canvas reference must not
 * outlive the job, while the recorder keeps a single canvas for its lifetime.
 */
#include "output/printdevice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>
#include <utility>

#include "platform/qtcanvas.h"
#include "platform/recordingcanvas.h"

namespace korvane {

// ---- the Qt printer -----------------------------------------------------------------------------

QtPrintDevice::QtPrintDevice() : owned_(std::make_unique<QPrinter>(QPrinter::HighResolution)), printer_(owned_.get()) {}

// The caller keeps ownership; the printer must outlive this device, whose destructor may still
// abort a job on it.
QtPrintDevice::QtPrintDevice(QPrinter& printer) : printer_(&printer) {}

// A job not closed by EndDoc is thrown away here, with its temporary file.
QtPrintDevice::~QtPrintDevice() { Abort(); }

std::unique_ptr<QtPrintDevice> QtPrintDevice::pdfFile(const QString& fileName, int dpi)
{
  auto device = std::make_unique<QtPrintDevice>();
  QPrinter& p = *device->printer_;
  p.setOutputFormat(QPrinter::PdfFormat);
  p.setResolution(dpi);
  p.setFullPage(true);
  p.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                              QPageLayout::Millimeter));
  device->target_ = fileName;
  return device;
}

void QtPrintDevice::BeginDoc()
{
  if (Printing())
    throw EPrinter((QStringLiteral("Printing in progress")).toStdString());
  pages_ = 0;
  if (!target_.isEmpty()) {
    // The job writes beside the target; EndDoc renames the finished file over it.
    const QFileInfo info(target_);
    // Reserves a unique name in the target's own folder, so the later rename stays within one
    // directory. Auto-removal is off because the file must outlast this object.
    QTemporaryFile reserve(info.absoluteDir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    reserve.setAutoRemove(false);
    if (!reserve.open())
      throw EFCreateError((QStringLiteral("Cannot create file \"%1\". %2").arg(target_, reserve.errorString())).toStdString());
    temporary_ = reserve.fileName();
    reserve.close();
    printer_->setOutputFileName(temporary_);
  }
  auto engine = std::make_unique<QtRasterEngine>(static_cast<QPaintDevice*>(printer_));
  // The canvas owns the engine; this pointer has to be cleared whenever the canvas goes.
  engine_ = engine.get();
  // The painter, and with it the job's output, begins with the first drawing call: a job
  // that draws nothing prints nothing.
  canvas_ = std::make_unique<TCanvas>(std::move(engine));
}

void QtPrintDevice::NewPage()
{
  if (!Printing())
    throw EPrinter((QStringLiteral("Printer is not currently printing")).toStdString());
  if (!printer_->paintingActive())
    return;  // nothing drawn yet: the first page is still empty
  if (!printer_->newPage())
    throw EPrinter((QStringLiteral("The printer cannot start a new page")).toStdString());
  // Counts the page just left; EndDoc adds the last one. Draw, NewPage, draw, EndDoc takes the
  // count through 0, 1, 2.
  ++pages_;
}

void QtPrintDevice::EndDoc()
{
  if (!Printing())
    throw EPrinter((QStringLiteral("Printer is not currently printing")).toStdString());
  // Read before end(), after which the printer no longer counts as painting.
  const bool drawn = printer_->paintingActive();
  if (drawn)
    ++pages_;
  engine_->end();
  const bool failed = printer_->printerState() == QPrinter::Error;
  canvas_.reset();
  engine_ = nullptr;
  if (temporary_.isEmpty()) {
    if (failed)
      throw EPrinter((QStringLiteral("The print job could not be completed")).toStdString());
    return;
  }
  // Emptied first, so that no error below leaves the device holding the name of a finished job's
  // file.
  const QString temporary = std::exchange(temporary_, QString());
  printer_->setOutputFileName(QString());
  if (failed || !drawn) {
    QFile::remove(temporary);
    if (failed)
      throw EWriteError((QStringLiteral("Cannot write file \"%1\"").arg(target_)).toStdString());
    return;  // an empty job leaves no file
  }
  // The file gets the permissions of the one it replaces, or those a new file gets.
  if (QFile::exists(target_)) {
    QFile::setPermissions(temporary, QFile::permissions(target_));
  } else {
    // umask can be read only by setting it, so the old value goes straight back. A mask of 022
    // gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    std::error_code ignored;
    std::filesystem::permissions(QFile::encodeName(temporary).toStdString(),
                                 std::filesystem::perms(0666 & ~mask), ignored);
  }
  std::error_code ec;
  // Unlike QFile::rename, this replaces an existing target. The error_code form lets the temporary
  // file be removed before the exception.
  std::filesystem::rename(QFile::encodeName(temporary).toStdString(), QFile::encodeName(target_).toStdString(), ec);
  if (ec) {
    QFile::remove(temporary);
    throw EFCreateError((QStringLiteral("Cannot create file \"%1\". %2").arg(target_, QString::fromStdString(ec.message()))).toStdString());
  }
}

void QtPrintDevice::Abort()
{
  if (!Printing())
    return;
  if (printer_->paintingActive() && temporary_.isEmpty())
    printer_->abort();
  releaseJob();
}

void QtPrintDevice::releaseJob()
{
  // The painter must end while its engine still exists and before the file it writes is removed.
  if (engine_ != nullptr)
    engine_->end();
  canvas_.reset();
  engine_ = nullptr;
  pages_ = 0;
  if (!temporary_.isEmpty()) {
    QFile::remove(temporary_);
    temporary_.clear();
    printer_->setOutputFileName(QString());
  }
}

TCanvas& QtPrintDevice::Canvas()
{
  if (!Printing())
    throw EPrinter((QStringLiteral("Printer is not currently printing")).toStdString());
  return *canvas_;
}

Integer QtPrintDevice::PageWidth() const { return printer_->width(); }
Integer QtPrintDevice::PageHeight() const { return printer_->height(); }
Integer QtPrintDevice::ResolutionX() const { return printer_->logicalDpiX(); }
Integer QtPrintDevice::ResolutionY() const { return printer_->logicalDpiY(); }

// ---- the picture printer ----------------------------------------------------------------------

ImagePrintDevice::ImagePrintDevice(int width, int height, int dpi)
    : width_(std::max(1, width)), height_(std::max(1, height)), dpi_(std::max(1, dpi))
{
}

ImagePrintDevice::~ImagePrintDevice() = default;

void ImagePrintDevice::BeginDoc()
{
  if (Printing())
    throw EPrinter(std::string("Printing in progress"));
  page_ = QImage(width_, height_, QImage::Format_RGB32);
  // Qt wants dots per metre: 300 / 0.0254 rounds to 11811.
  page_.setDotsPerMeterX(qRound(dpi_ / 0.0254));
  page_.setDotsPerMeterY(qRound(dpi_ / 0.0254));
  page_.fill(Qt::white);
  canvas_ = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&page_));
  pages_ = 1;
}

void ImagePrintDevice::NewPage()
{
  if (!Printing())
    throw EPrinter(std::string("Printer is not currently printing"));
  ++pages_;
  // True once per job: page three and later draw over the same scrap picture. References from an
  // earlier Canvas() call die here.
  if (pages_ == 2) {
    // The first page is kept; later pages go to a scrap picture of the same size.
    canvas_->Flush();
    scrap_ = page_.copy();
    static_cast<QtRasterEngine&>(canvas_->engine()).end();
    canvas_ = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&scrap_));
  }
}

void ImagePrintDevice::EndDoc()
{
  if (!Printing())
    throw EPrinter(std::string("Printer is not currently printing"));
  canvas_->Flush();
  // The canvas goes before the picture it may paint on; page_ stays as the job's result.
  canvas_.reset();
  scrap_ = QImage();
}

void ImagePrintDevice::Abort()
{
  // There is no check for a running job: the page of a finished one is whitened too, and a null
  // picture is left as it is.
  canvas_.reset();
  scrap_ = QImage();
  page_.fill(Qt::white);
}

TCanvas& ImagePrintDevice::Canvas()
{
  if (!Printing())
    throw EPrinter(std::string("Printer is not currently printing"));
  return *canvas_;
}

// ---- the recording printer ----------------------------------------------------------------------

RecordingPrintDevice::RecordingPrintDevice(int width, int height, int dpi) : width_(width), height_(height), dpi_(dpi)
{
  auto engine = std::make_unique<RecordingEngine>(width, height, dpi);
  engine_ = engine.get();
  canvas_ = std::make_unique<TCanvas>(std::move(engine));
}

RecordingPrintDevice::~RecordingPrintDevice() = default;

// Stores how many drawing entries came before the mark, which is where log() puts it back.
void RecordingPrintDevice::mark(const char* what) { marks_.emplace_back(engine_->log().size(), what); }

void RecordingPrintDevice::BeginDoc()
{
  // Tested first, so a refused job leaves no mark and no changed state.
  if (failBegin)
    throw EPrinter((QStringLiteral("There is no default printer currently selected")).toStdString());
  if (printing_)
    throw EPrinter((QStringLiteral("Printing in progress")).toStdString());
  printing_ = true;
  pages_ = 1;
  mark("beginDoc");
}

void RecordingPrintDevice::NewPage()
{
  ++pages_;
  mark("newPage");
}

void RecordingPrintDevice::EndDoc()
{
  printing_ = false;
  mark("endDoc");
}

void RecordingPrintDevice::Abort()
{
  if (!printing_)
    return;
  printing_ = false;
  mark("abort");
}

std::vector<std::string> RecordingPrintDevice::log() const
{
  const std::vector<std::string>& draws = engine_->log();
  std::vector<std::string> out;
  out.reserve(draws.size() + marks_.size());
  std::size_t m = 0;
  // Runs one step past the last entry to place closing marks. Entries a, b with marks at 0, 1 and
  // 2 give beginDoc, a, newPage, b, endDoc.
  for (std::size_t i = 0; i <= draws.size(); ++i) {
    while (m < marks_.size() && marks_[m].first == i)
      out.push_back(marks_[m++].second);
    if (i < draws.size())
      out.push_back(draws[i]);
  }
  return out;
}

std::vector<std::string> RecordingPrintDevice::lines(const std::string& prefix) const
{
  std::vector<std::string> out;
  // log() returns a fresh vector, so its strings can be moved out. rfind at position 0 tests just
  // the start, and an empty prefix keeps every line.
  for (std::string& line : log())
    if (line.rfind(prefix, 0) == 0)
      out.push_back(std::move(line));
  return out;
}

}  // namespace korvane
