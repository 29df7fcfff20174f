// PrintDevice: the printer a map prints on (what TPrinter offers the print job): a job
// begun, pages, the page size and resolution in device pixels, and a canvas per job.
//
//   QtPrintDevice pdf = QtPrintDevice::pdfFile("out.pdf");   // or QtPrintDevice() for the
//   map.SetPrintDevice(&pdf);                                //   system's default printer
//   map.SystemPrint(0);                                      // out.pdf appears on success
//
// A job either ends (EndDoc) or is aborted (Abort): an aborted job leaves nothing behind,
// a PDF file is written beside its target and renamed over it only when the job ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/canvas.h"
#include "platform/rtl.h"

class QPrinter;

namespace korvane {

class QtRasterEngine;
class RecordingEngine;

//! The printer's failures: a job that cannot start or cannot be completed.
class EPrinter : public Exception {
  using Exception::Exception;
};

class PrintDevice {
 public:
  virtual ~PrintDevice() = default;
  //! Starts a job (raises EPrinter when it cannot). The canvas is valid until the job ends.
  virtual void BeginDoc() = 0;
  virtual void NewPage() = 0;
  //! Completes the job (raises EPrinter when its output cannot be completed).
  virtual void EndDoc() = 0;
  //! Drops the job: nothing of it is printed or left behind. Never raises.
  virtual void Abort() = 0;
  [[nodiscard]] virtual bool Printing() const = 0;
  [[nodiscard]] virtual TCanvas& Canvas() = 0;
  //! The printable area in device pixels, and the resolution in dots per inch.
  [[nodiscard]] virtual Integer PageWidth() const = 0;
  [[nodiscard]] virtual Integer PageHeight() const = 0;
  [[nodiscard]] virtual Integer ResolutionX() const = 0;
  [[nodiscard]] virtual Integer ResolutionY() const = 0;
  //! Pages drawn on in the last job (0 for a job that printed nothing).
  [[nodiscard]] virtual Integer PageCount() const = 0;
};

//! A Qt printer: the system's (default or chosen in a print dialog) or a PDF file. The job
//! begins its painter at BeginDoc; a QPrinter given from outside (a print preview's) is used
//! as it stands.
class QtPrintDevice final : public PrintDevice {
 public:
  //! The system's default printer.
  QtPrintDevice();
  //! A printer owned elsewhere (print preview), which must outlive the device.
  explicit QtPrintDevice(QPrinter& printer);
  ~QtPrintDevice() override;

  //! A PDF writer into fileName: A4 portrait at dpi, the whole sheet as the page.
  [[nodiscard]] static std::unique_ptr<QtPrintDevice> pdfFile(const QString& fileName, int dpi = 600);

  [[nodiscard]] QPrinter& printer() { return *printer_; }
  //! The PDF file the jobs write, empty for a printer.
  [[nodiscard]] const QString& outputFile() const { return target_; }

  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  [[nodiscard]] bool Printing() const override { return canvas_ != nullptr; }
  [[nodiscard]] TCanvas& Canvas() override;
  [[nodiscard]] Integer PageWidth() const override;
  [[nodiscard]] Integer PageHeight() const override;
  [[nodiscard]] Integer ResolutionX() const override;
  [[nodiscard]] Integer ResolutionY() const override;
  [[nodiscard]] Integer PageCount() const override { return pages_; }

 private:
  void releaseJob();

  std::unique_ptr<QPrinter> owned_;
  QPrinter* printer_ = nullptr;
  QString target_;     //!< the PDF asked for
  QString temporary_;  //!< where the running job writes it
  std::unique_ptr<TCanvas> canvas_;
  QtRasterEngine* engine_ = nullptr;
  Integer pages_ = 0;
};

//! A printer onto a picture: the first page of a job, for previews. Later pages are not
//! drawn (their drawing goes to a scrap picture).
class ImagePrintDevice final : public PrintDevice {
 public:
  //! A page of width x height pixels at dpi.
  ImagePrintDevice(int width, int height, int dpi);
  ~ImagePrintDevice() override;

  //! The first page of the last job (white where nothing was drawn).
  [[nodiscard]] const QImage& page() const { return page_; }

  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  [[nodiscard]] bool Printing() const override { return canvas_ != nullptr; }
  [[nodiscard]] TCanvas& Canvas() override;
  [[nodiscard]] Integer PageWidth() const override { return width_; }
  [[nodiscard]] Integer PageHeight() const override { return height_; }
  [[nodiscard]] Integer ResolutionX() const override { return dpi_; }
  [[nodiscard]] Integer ResolutionY() const override { return dpi_; }
  [[nodiscard]] Integer PageCount() const override { return pages_; }

 private:
  int width_, height_, dpi_;
  QImage page_;
  QImage scrap_;
  std::unique_ptr<TCanvas> canvas_;
  Integer pages_ = 0;
};

//! A printer that records: its canvas is a RecordingEngine, and the job's calls go into
//! the same log as lines "beginDoc", "newPage", "endDoc", "abort".
class RecordingPrintDevice final : public PrintDevice {
 public:
  //! A sheet of width x height pixels at dpi (A4 at 600 dpi: 4960 x 7016).
  RecordingPrintDevice(int width = 4960, int height = 7016, int dpi = 600);
  ~RecordingPrintDevice() override;

  //! Everything drawn and every job call, in order.
  [[nodiscard]] std::vector<std::string> log() const;
  //! Lines of the log starting with prefix.
  [[nodiscard]] std::vector<std::string> lines(const std::string& prefix) const;
  //! BeginDoc raises EPrinter while set.
  bool failBegin = false;

  void BeginDoc() override;
  void NewPage() override;
  void EndDoc() override;
  void Abort() override;
  [[nodiscard]] bool Printing() const override { return printing_; }
  [[nodiscard]] TCanvas& Canvas() override { return *canvas_; }
  [[nodiscard]] Integer PageWidth() const override { return width_; }
  [[nodiscard]] Integer PageHeight() const override { return height_; }
  [[nodiscard]] Integer ResolutionX() const override { return dpi_; }
  [[nodiscard]] Integer ResolutionY() const override { return dpi_; }
  [[nodiscard]] Integer PageCount() const override { return pages_; }

 private:
  void mark(const char* what);

  int width_, height_, dpi_;
  std::unique_ptr<TCanvas> canvas_;
  RecordingEngine* engine_ = nullptr;
  std::vector<std::pair<std::size_t, std::string>> marks_;  //!< (position in the draw log, call)
  bool printing_ = false;
  Integer pages_ = 0;
};

}  // namespace korvane
