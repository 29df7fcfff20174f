// Tests of the fragment export (metafile, SVG, PDF) and of printing into PDF files, read
// back with their readers: QSvgRenderer, libwmf's wmf2svg and poppler's pdfinfo/pdftoppm
// (tests that need a missing tool are skipped).
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "output/printdevice.h"
#include "output/printengine.h"
#include "platform/bitmap.h"
#include "output_fixtures.h"

namespace korvane {

namespace {

using namespace Qt::StringLiterals;
using output_fixtures::Filled;

std::uint16_t u16(const QByteArray& b, qsizetype at) { return std::uint16_t(Byte(b[at]) | Byte(b[at + 1]) << 8); }
std::uint32_t u32(const QByteArray& b, qsizetype at) { return u16(b, at) | std::uint32_t(u16(b, at + 2)) << 16; }

QByteArray readAll(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool near(QColor got, QColor want, int tolerance = 60)
{
  return std::abs(got.red() - want.red()) < tolerance && std::abs(got.green() - want.green()) < tolerance &&
         std::abs(got.blue() - want.blue()) < tolerance;
}

//! Runs a tool; its standard output, or nullopt when it fails.
std::optional<QByteArray> run(const QString& tool, const QStringList& args, QByteArray* errors = nullptr)
{
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return std::nullopt;
  if (errors != nullptr)
    *errors = p.readAllStandardError();
  return p.readAllStandardOutput();
}

//! A window of 800 x 600 pixels at Scale 200 from (0, 0): 400 x 300 map units. A red box
//! inside, a blue one cut by the bottom-right corner, a green one outside.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest()
  {
    map.SetBounds(0, 0, 800, 600);
    map.SetScale(200);
    map.SetXWind(0);
    map.SetYWind(0);
    TKorvaneTestAccess::add(map, Filled(50, 50, 150, 100, clRed));      // pixels 100..300 x 100..200
    TKorvaneTestAccess::add(map, Filled(350, 250, 450, 350, clBlue));   // from (700, 500) on
    TKorvaneTestAccess::add(map, Filled(500, 400, 600, 500, clLime));   // off the window
    EXPECT_TRUE(dir.isValid());
  }
  [[nodiscard]] QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  //! The window's picture with the map's background, as the PNG render shows it.
  QImage screen()
  {
    map.SetRedrawNeeded(true);
    map.Risovan();
    return map.Picture().Bitmap().image().convertToFormat(QImage::Format_RGB32);
  }
  //! Pixels where the screen shows an object and the export shows another colour, of all
  //! object pixels (the frame's edge pixels left out).
  double mismatch(const QImage& exported)
  {
    const QImage shown = screen();
    const QRgb background = ToQRgb(clGreen);
    int objects = 0, wrong = 0;
    for (int y = 2; y < 598; ++y)
      for (int x = 2; x < 798; ++x) {
        if ((shown.pixel(x, y) & 0xFFFFFF) == (background & 0xFFFFFF))
          continue;
        ++objects;
        if (!near(exported.pixelColor(x, y), shown.pixelColor(x, y), 40))
          ++wrong;
      }
    return objects > 0 ? double(wrong) / objects : 1.0;
  }
  void expectPicture(const QImage& image)
  {
    if (qEnvironmentVariableIsSet("KORVANE_DUMP"))
      image.save(qEnvironmentVariable("KORVANE_DUMP") + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + u".png"_s);
    ASSERT_EQ(image.size(), QSize(800, 600));
    EXPECT_TRUE(near(image.pixelColor(200, 150), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(750, 550), Qt::blue)) << "cut at the edge";
    EXPECT_TRUE(near(image.pixelColor(400, 300), Qt::white)) << "no background";
    // The frame (a one-pixel line on the picture's edge: half of it inside on a vector page).
    auto frame = [&](int x, int y) { return qGray(image.pixel(x, y)) < 200; };
    EXPECT_TRUE(frame(0, 300) || frame(1, 300)) << "frame, left";
    EXPECT_TRUE(frame(400, 0) || frame(400, 1)) << "frame, top";
    EXPECT_TRUE(frame(799, 300) || frame(798, 300)) << "frame, right";
    EXPECT_TRUE(frame(400, 599) || frame(400, 598)) << "frame, bottom";
    EXPECT_LT(mismatch(image), 0.02);
  }

  TKorvane map;
  QTemporaryDir dir;
};

TEST_F(ExportTest, MetafileHasThePlaceableFrameAndWellFormedRecords)
{
  map.SetNameMap(UnicodeToAnsi(u"Центр"_s));
  map.ExportToMetafile(path("view.wmf"));
  const QByteArray f = readAll(path("view.wmf"));
  ASSERT_GE(f.size(), 22 + 18 + 6);
  EXPECT_EQ(u32(f, 0), 0x9AC6CDD7u);
  const int left = std::int16_t(u16(f, 6)), top = std::int16_t(u16(f, 8));
  const int right = std::int16_t(u16(f, 10)), bottom = std::int16_t(u16(f, 12));
  const int inch = u16(f, 14);
  ASSERT_GT(inch, 0);
  EXPECT_NEAR((right - left) * 2540.0 / inch, 40000, 60) << "400 mm wide";
  EXPECT_NEAR((bottom - top) * 2540.0 / inch, 30000, 60) << "300 mm high";
  // Every record fits and the last one is EOF.
  qsizetype at = 22 + 18;
  std::uint16_t last = 0xFFFF;
  int records = 0;
  while (at < f.size()) {
    ASSERT_LE(at + 6, f.size());
    const std::uint32_t words = u32(f, at);
    ASSERT_GE(words, 3u);
    ASSERT_LE(at + qsizetype(words) * 2, f.size());
    last = u16(f, at + 4);
    at += qsizetype(words) * 2;
    ++records;
  }
  EXPECT_EQ(at, f.size());
  EXPECT_EQ(last, 0);
  EXPECT_GT(records, 10);
  const AnsiString description = UnicodeToAnsi(u"Fragment name:Центр"_s);
  EXPECT_TRUE(f.contains(QByteArray(description.data(), qsizetype(description.size()))));
  // The view is as it was.
  EXPECT_EQ(map.Scale(), 200);
  EXPECT_FLOAT_EQ(map.PaintKoef(), 1.0f);
}

TEST_F(ExportTest, MetafileConvertsWithLibwmfAndShowsTheWindow)
{
  const QString wmf2svg = QStandardPaths::findExecutable(u"wmf2svg"_s);
  if (wmf2svg.isEmpty())
    GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
  map.ExportToMetafile(path("view.wmf"));
  QByteArray errors;
  ASSERT_TRUE(run(wmf2svg, {u"-o"_s, path("view.svg"), path("view.wmf")}, &errors));
  EXPECT_FALSE(errors.contains("ERROR")) << errors.toStdString();
  QByteArray svg = readAll(path("view.svg"));
  if (qEnvironmentVariableIsSet("KORVANE_DUMP"))
    QFile::copy(path("view.svg"), qEnvironmentVariable("KORVANE_DUMP") + u"wmf2svg.svg"_s);
  for (char& ch : svg)
    if (Byte(ch) >= 0x80)
      ch = '?';
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  // libwmf sizes the picture by what is drawn (the attribution line above the frame widens
  // it upward, and not in proportion): the window is where the frame, the last rectangle, lies.
  QRegularExpressionMatch frame;
  auto it = QRegularExpression(u"<rect x=\"([-\\d.]+)\" y=\"([-\\d.]+)\" width=\"([\\d.]+)\" height=\"([\\d.]+)\""_s)
                .globalMatch(QString::fromLatin1(svg));
  while (it.hasNext())
    frame = it.next();
  ASSERT_TRUE(frame.hasMatch());
  const double fx = frame.captured(1).toDouble(), fy = frame.captured(2).toDouble();
  const double sx = 800 / frame.captured(3).toDouble(), sy = 600 / frame.captured(4).toDouble();
  const QSizeF whole = renderer.defaultSize();
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(-fx * sx, -fy * sy, whole.width() * sx, whole.height() * sy));
  }
  expectPicture(image);
}

TEST_F(ExportTest, SvgMatchesTheWindow)
{
  map.ExportToSvg(path("view.svg"));
  const QByteArray svg = readAll(path("view.svg"));
  EXPECT_TRUE(svg.contains("width=\"400.00mm\" height=\"300.00mm\"")) << svg.left(400).toStdString();
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage image(800, 600, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, 800, 600));
  }
  expectPicture(image);
}

TEST_F(ExportTest, PdfMatchesTheWindow)
{
  const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
  const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
  if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  map.ExportToPdf(path("view.pdf"));
  const std::optional<QByteArray> info = run(pdfinfo, {path("view.pdf")});
  ASSERT_TRUE(info);
  const QRegularExpressionMatch size = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+) pts"_s).match(QString::fromUtf8(*info));
  ASSERT_TRUE(size.hasMatch());
  EXPECT_NEAR(size.captured(1).toDouble(), 400 / 25.4 * 72, 1.0);
  EXPECT_NEAR(size.captured(2).toDouble(), 300 / 25.4 * 72, 1.0);
  ASSERT_TRUE(run(pdftoppm, {u"-png"_s, u"-scale-to-x"_s, u"800"_s, u"-scale-to-y"_s, u"600"_s, u"-singlefile"_s,
                             path("view.pdf"), path("page")}));
  expectPicture(QImage(path("page.png")).convertToFormat(QImage::Format_RGB32));
}

TEST_F(ExportTest, AFileThatCannotBeCreatedRaisesAndLeavesNothing)
{
  QFile plain(path("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  const std::function<void(TKorvane&, const QString&)> exports[] = {
      [](TKorvane& m, const QString& p) { m.ExportToMetafile(p); },
      [](TKorvane& m, const QString& p) { m.ExportToSvg(p); },
      [](TKorvane& m, const QString& p) { m.ExportToPdf(p); },
  };
  for (const auto& exportTo : exports) {
    for (const QString& target : {path("missing/view.out"), path("plain/view.out")}) {
      EXPECT_THROW(exportTo(map, target), Exception) << target.toStdString();
      EXPECT_FALSE(QFile::exists(target));
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{u"plain"_s});
}

TEST_F(ExportTest, PaintingThatFailsWritesNoFile)
{
  map.OnPaintObject = [](const TQELMapObjectMem&, TPen&, TBrush&) { throw std::runtime_error("broken object"); };
  EXPECT_THROW(map.ExportToMetafile(path("view.wmf")), std::runtime_error);
  EXPECT_THROW(map.ExportToSvg(path("view.svg")), std::runtime_error);
  EXPECT_THROW(map.ExportToPdf(path("view.pdf")), std::runtime_error);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// ---- printing into PDF -------------------------------------------------------------------

TEST_F(ExportTest, APdfPrinterIsTheWholeA4SheetAtItsResolution)
{
  const auto pdf = QtPrintDevice::pdfFile(path("a4.pdf"), 600);
  EXPECT_EQ(pdf->ResolutionX(), 600);
  // Qt's A4 is 595 x 842 points: 4958 x 7016 pixels at 600 dpi.
  EXPECT_NEAR(pdf->PageWidth(), 4960, 3);
  EXPECT_NEAR(pdf->PageHeight(), 7016, 3);
  map.SetPrintDevice(pdf.get());
  map.SystemPrint(0);
  const PrintState& s = map.PrintingState();
  EXPECT_EQ(s.PrintLeft, 472);
  EXPECT_EQ(s.PrintBottom, 944);
  EXPECT_EQ(s.PagesPrinted, 1);
  EXPECT_TRUE(QFile::exists(path("a4.pdf")));
}

TEST_F(ExportTest, APrinterGivenFromOutsideGetsEveryPage)
{
  // As a print preview hands its printer: the job paints on it as it stands.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(72);
  printer.setOutputFileName(path("preview.pdf"));
  QtPrintDevice device(printer);
  map.SetPrintDevice(&device);
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.SystemPrint(0);
  EXPECT_GT(map.PrintingState().PagesPrinted, 1);
  EXPECT_EQ(device.PageCount(), map.PrintingState().PagesPrinted);
  EXPECT_TRUE(QFile::exists(path("preview.pdf")));
}

TEST_F(ExportTest, APrintThatFailsMidwayLeavesNoPdf)
{
  const auto pdf = QtPrintDevice::pdfFile(path("print.pdf"), 72);
  map.SetPrintDevice(pdf.get());
  map.PrinterSettings().SetPrintRegion(AllMap);
  int painted = 0;
  map.OnPaintObject = [&](const TQELMapObjectMem&, TPen&, TBrush&) {
    if (++painted == 2)
      throw std::runtime_error("broken page");
  };
  EXPECT_THROW(map.SystemPrint(0), std::runtime_error);
  EXPECT_FALSE(map.Printing());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  // The device is ready for the next job, which succeeds.
  map.OnPaintObject = nullptr;
  map.SystemPrint(0);
  EXPECT_TRUE(QFile::exists(path("print.pdf")));
}

TEST_F(ExportTest, PrintedPdfShowsTheFrameAndTheObjects)
{
  const QString pdftoppm = QStandardPaths::findExecutable(u"pdftoppm"_s);
  if (pdftoppm.isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  // One page around the view centre (200, 150) at one map unit per millimetre.
  const auto pdf = QtPrintDevice::pdfFile(path("print.pdf"), 150);
  map.SetPrintDevice(pdf.get());
  map.SystemPrint(0);
  ASSERT_TRUE(run(pdftoppm, {u"-png"_s, u"-r"_s, u"150"_s, u"-singlefile"_s, path("print.pdf"), path("page")}));
  const QImage page = QImage(path("page.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.width(), 1240);  // A4 at 150 dpi
  ASSERT_NEAR(page.height(), 1754, 1);
  const PrintState& s = map.PrintingState();
  EXPECT_EQ(s.PrintLeft, 118);
  // The frame, 1 mm (6 pixels) outside the margins and 2 pixels wide.
  auto dark = [&](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
  EXPECT_TRUE(dark(112, 800) || dark(113, 800));
  EXPECT_TRUE(dark(1127, 800) || dark(1128, 800));
  EXPECT_FALSE(dark(100, 800));
  // The red box (50, 50)-(150, 100): the page shows 115 ... 285 around x = 200, so the box's
  // right half lies at the page's left; 1 mm per unit at 150 dpi is 5.9 pixels.
  const double k = std::min(s.Wmm() / 170.0, s.Hmm() / 236.0) * s.PrintPpm;
  const int x = s.PrintLeft + int((140 - 115) * k), y = s.PrintTop + int((75 - 32) * k);
  EXPECT_TRUE(near(page.pixelColor(x, y), Qt::red)) << x << "," << y;
  EXPECT_TRUE(near(page.pixelColor(s.PrintLeft + int((160 - 115) * k), y), Qt::white));
}

TEST(PrintTown, PdfHasThePagesTheSettingsImply)
{
  const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
  if (pdfinfo.isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  QTemporaryDir dir;
  TKorvane map;
  map.SetBounds(0, 0, 640, 480);
  map.SetFileName(QStringLiteral(KORVANE_SOURCE_DIR "/samples/town.map"));
  map.Load();
  tQelMapPrinterSettings& s = map.PrinterSettings();
  s.SetPrintRegion(AllMap);
  s.SetCustomMashtab(map.Mashtab() * 20);  // 20 map units per millimetre
  ASSERT_EQ(s.MashtabPrint(), S_Custom);
  const QString out = dir.filePath(u"town.pdf"_s);
  const auto pdf = QtPrintDevice::pdfFile(out, 72);
  map.SetPrintDevice(pdf.get());
  map.SystemPrint(0);
  const PrintState& st = map.PrintingState();
  const double sx = Round(st.Wmm() * 20), sy = Round(st.Hmm() * 20);
  const int cols = int(std::ceil((map.MaxX() - map.MinX()) / sx));
  const int rows = int(std::ceil((map.MaxY() - map.MinY()) / sy));
  EXPECT_EQ(st.PagesPrinted, cols * rows);
  const std::optional<QByteArray> info = run(pdfinfo, {out});
  ASSERT_TRUE(info);
  const QRegularExpressionMatch pages = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(QString::fromUtf8(*info));
  ASSERT_TRUE(pages.hasMatch()) << info->toStdString();
  EXPECT_EQ(pages.captured(1).toInt(), cols * rows);
  EXPECT_GT(cols * rows, 1);
  EXPECT_TRUE(QString::fromUtf8(*info).contains(QRegularExpression(u"Page size:\\s+59[56][.\\d]* x 84[12][.\\d]* pts \\(A4\\)"_s)))
      << info->toStdString();
}

}  // namespace
}  // namespace korvane
