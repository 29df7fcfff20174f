// Tests of `korvane print` and of the vector formats of `korvane render`, run as the built
// executable on the sample town: the page counts the options imply, the layout sheet, a page
// that is not on the map, wrong arguments, and the format chosen by the extension.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "support/cli_runner.h"

using korvane::fixtures::CliResult;
using korvane::fixtures::KorvaneCliPath;
using korvane::fixtures::RunKorvane;

namespace {

// Runs the built tool's print and render commands on the sample town and checks status, messages
// and the files written. For printed PDFs the number of pages is told twice, by the tool's own
// message and by the external pdfinfo through pdfPages, and both must match the expected text. The
// test that needs pdfinfo is skipped where it is not installed. Output goes to a temporary folder
// that belongs to the fixture, so each test starts with an empty one.
const QString kTown = QStringLiteral(KORVANE_SOURCE_DIR "/samples/town.map");

//! The page count pdfinfo gives, or -1.
int pdfPages(const QString& pdf)
{
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  QProcess p;
  p.start(pdfinfo, {pdf});
  // A program that does not start, runs past 60 seconds or exits with an error gives -1, which
  // equals none of the expected counts.
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    return -1;
  // From a line such as "Pages:   2" the first capture is "2"; the spaces between are matched
  // whatever their number.
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class KorvanePrintTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFileInfo(KorvaneCliPath()).isExecutable()) << "korvane executable not found";
  }
  QTemporaryDir dir;
};

TEST_F(KorvanePrintTest, PrintsThePagesTheOptionsAsk)
{
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
    GTEST_SKIP() << "poppler-utils is not installed";
  // At scale 40000 the whole map takes two pages, and adding --page 2:1 leaves one of them. The
  // layout sheet counts as a single page.
  const struct {
    QStringList options;
    QString said;
  } cases[] = {
      {{}, QStringLiteral("1 page")},
      {{QStringLiteral("--whole"), QStringLiteral("--scale"), QStringLiteral("40000")}, QStringLiteral("2 pages")},
      {{QStringLiteral("--whole"), QStringLiteral("--scale"), QStringLiteral("40000"), QStringLiteral("--page"),
        QStringLiteral("2:1")},
       QStringLiteral("1 page")},
      {{QStringLiteral("--whole"), QStringLiteral("--layout"), QStringLiteral("--scale"), QStringLiteral("20000")},
       QStringLiteral("1 page")},
  };
  int n = 0;
  for (const auto& c : cases) {
    // The counter gives each case its own file, so a PDF left by an earlier case cannot be counted
    // by mistake.
    const QString out = dir.filePath(QStringLiteral("print%1.pdf").arg(++n));
    const CliResult r = RunKorvane(QStringList{QStringLiteral("print"), kTown, out} + c.options);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), out + QStringLiteral(": ") + c.said);
    // The first word of the expected message is the number, so "2 pages" also requires pdfinfo to
    // count 2.
    EXPECT_EQ(pdfPages(out), c.said.section(QLatin1Char(' '), 0, 0).toInt()) << c.options.join(' ').toStdString();
  }
}

TEST_F(KorvanePrintTest, APageNotOnTheMapIsAnErrorAndWritesNothing)
{
  const QString out = dir.filePath(QStringLiteral("none.pdf"));
  // 9:9 is well formed but lies beyond the two pages the map has at this scale, so the run fails
  // with 1 and not with the 2 of a wrong argument.
  const CliResult r = RunKorvane({QStringLiteral("print"), kTown, out, QStringLiteral("--whole"), QStringLiteral("--page"),
                                  QStringLiteral("9:9"), QStringLiteral("--scale"), QStringLiteral("40000")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("no page to print"))) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(out));
  // Checks the whole folder, so a partial file under another name would be noticed too.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(KorvanePrintTest, WrongArgumentsAndUnwritableFiles)
{
  // The four cases are a missing output file, --layout without --whole, a scale that is not a
  // number, and page 0:1, which is refused as an argument because it can name no page on any map.
  for (const QStringList& args : {QStringList{QStringLiteral("print"), kTown},
                                  QStringList{QStringLiteral("print"), kTown, QStringLiteral("x.pdf"), QStringLiteral("--layout")},
                                  QStringList{QStringLiteral("print"), kTown, QStringLiteral("x.pdf"), QStringLiteral("--scale"), QStringLiteral("big")},
                                  QStringList{QStringLiteral("print"), kTown, QStringLiteral("x.pdf"), QStringLiteral("--whole"), QStringLiteral("--page"), QStringLiteral("0:1")}}) {
    const CliResult r = RunKorvane(args);
    EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("usage: korvane print"))) << r.err.toStdString();
  }
  // The arguments are right but the folder does not exist, so the status is 1 and the message
  // starts with the output path.
  const QString missing = dir.filePath(QStringLiteral("missing/out.pdf"));
  const CliResult r = RunKorvane({QStringLiteral("print"), kTown, missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.startsWith(QStringLiteral("korvane: ") + missing)) << r.err.toStdString();
}

TEST_F(KorvanePrintTest, RenderChoosesTheVectorFormatByExtension)
{
  const QString svg = dir.filePath(QStringLiteral("town.svg"));
  const QString wmf = dir.filePath(QStringLiteral("town.wmf"));
  const QString pdf = dir.filePath(QStringLiteral("town.pdf"));
  // The three runs differ in the file name alone, so the extension is what selects the format.
  for (const QString& out : {svg, wmf, pdf}) {
    const CliResult r = RunKorvane({QStringLiteral("render"), kTown, out, QStringLiteral("--size"), QStringLiteral("400x300"),
                                    QStringLiteral("--fit")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
  }
  QSvgRenderer renderer(svg);
  EXPECT_TRUE(renderer.isValid());
  QFile w(wmf);
  ASSERT_TRUE(w.open(QIODevice::ReadOnly));
  // The opening bytes are compared, since a file could have the right extension and still hold
  // another format.
  EXPECT_TRUE(w.read(4) == QByteArray("\xD7\xCD\xC6\x9A", 4));
  QFile p(pdf);
  ASSERT_TRUE(p.open(QIODevice::ReadOnly));
  EXPECT_TRUE(p.read(5) == QByteArray("%PDF-"));
}

}  // namespace
