// Golden images: compare, or write them when KORVANE_UPDATE_GOLDEN=1.
#include "support/golden.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace korvane::testing {

namespace {

// Compares a picture with a stored PNG pixel by pixel, or stores the picture as the new PNG when
// updating is asked for. MatchesGolden checks the name, the picture, the golden and the sizes in
// that order, and each failed check returns its own message before a pixel is read. Only a real
// mismatch writes files to the output folder, and ExpectMatchesGolden wraps the result in a
// non-fatal expectation. DifferingPixels stands apart: it compares two pictures in memory with no
// tolerance.
QString goldenPath(const QString& name) { return QStringLiteral(KORVANE_TEST_DATA "/golden/") + name + ".png"; }
QString outputDir() { return QStringLiteral(KORVANE_TEST_OUTPUT "/golden"); }

bool updating() { return qEnvironmentVariable("KORVANE_UPDATE_GOLDEN") == QLatin1String("1"); }

int channelDifference(QRgb a, QRgb b)
{
  // The largest channel difference decides, not the sum: (10, 20, 30) against (12, 20, 25) at
  // equal alpha gives 5.
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                   std::abs(qAlpha(a) - qAlpha(b))});
}

}  // namespace

::testing::AssertionResult MatchesGolden(const QImage& actualImage, const QString& name, int tolerance)
{
  // The name becomes part of three file paths, so separators and dots are refused.
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
  if (!plainName.match(name).hasMatch())
    return ::testing::AssertionFailure() << "golden name \"" << name.toStdString()
                                         << "\": letters, digits, '_' and '-' only";
  const QString path = goldenPath(name);
  // Both pictures are brought to ARGB32 so that their lines can be read as QRgb below; a null
  // image stays null and is caught next.
  const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
  if (actual.isNull())
    return ::testing::AssertionFailure() << "golden " << name.toStdString() << ": the picture is empty";
  // Comes before the golden is loaded, so a missing one can be created.
  if (updating()) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!actual.save(path, "PNG"))
      return ::testing::AssertionFailure() << "cannot write the golden " << path.toStdString();
    return ::testing::AssertionSuccess() << "golden " << path.toStdString() << " written";
  }
  const QImage golden = QImage(path).convertToFormat(QImage::Format_ARGB32);
  if (golden.isNull())
    return ::testing::AssertionFailure() << "no golden image " << path.toStdString()
                                         << "; run the test with KORVANE_UPDATE_GOLDEN=1 to create it from this picture";
  // The loop indexes both pictures by the actual one's width and height, so unequal sizes must
  // stop here.
  if (golden.size() != actual.size())
    return ::testing::AssertionFailure() << "golden " << name.toStdString() << " is " << golden.width() << "x"
                                         << golden.height() << ", the picture " << actual.width() << "x"
                                         << actual.height();
  qint64 differing = 0;
  int largest = 0;
  QImage diff(actual.size(), QImage::Format_ARGB32);
  for (int y = 0; y < actual.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const auto* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      const int delta = channelDifference(a[x], g[x]);
      largest = std::max(largest, delta);
      // A difference equal to the tolerance still passes.
      if (delta > tolerance) {
        ++differing;
        d[x] = qRgb(255, 0, 0);
      } else {
        // Grey 0 becomes 170 and 255 stays 255, so the background is pale and the red pixels stand
        // out.
        d[x] = qRgb(qGray(g[x]) / 3 + 170, qGray(g[x]) / 3 + 170, qGray(g[x]) / 3 + 170);  // faded golden
      }
    }
  }
  if (differing == 0)
    return ::testing::AssertionSuccess();
  QDir().mkpath(outputDir());
  const QString actualPath = outputDir() + "/" + name + ".actual.png";
  const QString diffPath = outputDir() + "/" + name + ".diff.png";
  actual.save(actualPath, "PNG");
  diff.save(diffPath, "PNG");
  return ::testing::AssertionFailure() << "picture differs from the golden " << path.toStdString() << ": "
                                       << differing << " pixel(s) differ by more than " << tolerance
                                       << ", the largest difference is " << largest << "; see "
                                       << actualPath.toStdString() << " and " << diffPath.toStdString()
                                       << " (KORVANE_UPDATE_GOLDEN=1 accepts the new picture)";
}

void ExpectMatchesGolden(const QImage& actual, const QString& name, int tolerance)
{
  EXPECT_TRUE(MatchesGolden(actual, name, tolerance)) << "golden " << name.toStdString();
}

int DifferingPixels(const QImage& a, const QImage& b)
{
  if (a.size() != b.size())
    return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    // Each comparison adds 0 or 1; whole words are compared, so a difference in alpha alone
    // counts.
    for (int x = 0; x < a.width(); ++x)
      n += ra[x] != rb[x];
  }
  return n;
}

}  // namespace korvane::testing
