// Tests of the korvane tool and mapedit as products a user runs: text files that read back
// under every locale, the warning for what the text format drops, files that are plainly no
// map or icon library refused with a sentence, picture formats by extension, help on stdout,
// and mapedit ending with 1 instead of waiting on a message box nobody can answer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include "control/korvane.h"
#include "korvane/commands.h"
#include "model/mapfile.h"
#include "platform/streams.h"
#include "support/cli_runner.h"
#include "support/map_builder.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;
using namespace korvane::testing;

namespace {

//! 25 March 2024: no locale can take its day for a month.
constexpr double kMarch25 = 45376;
// Their habits differ: US English puts the month first and a point in fractions, Russian puts the
// day first and a comma. The strings serve as environment values, as QLocale names and as parts of
// file names.
const QStringList kLocales = {QStringLiteral("C"), QStringLiteral("en_US.UTF-8"), QStringLiteral("ru_RU.UTF-8")};

//! The environment of a process run under a locale: LC_ALL and LANG both name it.
QMap<QString, QString> localeEnv(const QString& locale)
{
  // LC_ALL overrides LANG, so LANG alone would change nothing where LC_ALL is already set.
  return {{QStringLiteral("LC_ALL"), locale}, {QStringLiteral("LANG"), locale}};
}

class KorvaneProductTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo(KorvaneCliPath()).isExecutable()) << KorvaneCliPath().toStdString();
  }

  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

  //! A small map with a date and fractions, so that a date read in the wrong order or a
  //! fraction cut at the wrong separator shows.
  QString datedMap()
  {
    MapBuilder m;
    // The fractions are sums of powers of two (220.125 is 220 + 1/8), so a float holds them
    // exactly and the tests can compare with plain equality.
    m.Add(Box(10.25f, 20.5f, 110.75f, 220.125f).Typ(1)).Window(12.5f, -3.25f);
    m.Header().Data = kMarch25;
    m.Header().Name = "Dated";
    // EXPECT and not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a QString.
    EXPECT_TRUE(m.SaveTo(path("dated.map")));
    return path("dated.map");
  }

  QTemporaryDir dir_;
};

// ---- text files across locales --------------------------------------------------------------

TEST_F(KorvaneProductTest, TextWrittenUnderAnyLocaleReadsBackUnderEveryOther)
{
  const QString map = datedMap();
  QByteArray first;
  for (const QString& writer : kLocales) {
    SCOPED_TRACE("written under " + writer.toStdString());
    const QString txt = path("w_" + writer + ".txt");
    const CliResult w = RunKorvane({"convert", map, txt}, localeEnv(writer));
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
    const QByteArray bytes = ReadFileBytes(txt);
    // The line breaks on both sides pin the whole line: a month-first date, a two-digit year or a
    // carriage return before the line feed would fail.
    EXPECT_TRUE(bytes.contains("\nDATA=25.03.2024\n")) << bytes.constData();
    if (first.isEmpty())
      first = bytes;
    EXPECT_EQ(bytes, first);  // the same file whatever the locale
    for (const QString& reader : kLocales) {
      SCOPED_TRACE("read under " + reader.toStdString());
      const CliResult r = RunKorvane({"info", "--json", txt}, localeEnv(reader));
      ASSERT_EQ(r.status, 0) << r.err.toStdString();
      // Output that is not JSON gives an empty object here, not an error; Data then reads as 0 and
      // the check against 45376 fails.
      const QJsonObject header = QJsonDocument::fromJson(r.out.toUtf8()).object()["header"].toObject();
      EXPECT_EQ(header["Data"].toDouble(), kMarch25);
      EXPECT_EQ(header["XWind"].toDouble(), 12.5);
      EXPECT_EQ(header["YWind"].toDouble(), -3.25);
    }
  }
}

// Works inside the test process, where the default QLocale takes the place of the environment.
// Each text is written under one default and read under all three by a new control, so nothing
// left from an earlier import can pass for a good one.
TEST_F(KorvaneProductTest, TheControlsLocaleFormReadsBackUnderTheOtherLocales)
{
  TKorvane source;
  source.SetFileName(datedMap());
  source.Load();
  //! Puts the default locale back however the test ends.
  struct RestoreLocale {
    // Default construction copies the default locale of that moment, so this object must exist
    // before the first setDefault.
    QLocale before;
    ~RestoreLocale() { QLocale::setDefault(before); }
  } restore;
  const QLocale before = restore.before;
  for (const QString& writer : kLocales) {
    SCOPED_TRACE("written under " + writer.toStdString());
    QLocale::setDefault(QLocale(writer));
    const QString txt = path("l_" + writer + ".txt");
    source.ExportToText(txt);
    for (const QString& reader : kLocales) {
      SCOPED_TRACE("read under " + reader.toStdString());
      QLocale::setDefault(QLocale(reader));
      TKorvane back;
      back.ImportFromText(txt);
      EXPECT_EQ(back.Header().Data, kMarch25);
      EXPECT_EQ(back.Header().XWind, 12.5f);
      // Fatal, because the next line indexes object 0, which a failed import would not have.
      ASSERT_EQ(back.GetCount(), 1);
      EXPECT_EQ(back.Objects()[0].vertex(0).X, 10.25f);
    }
  }
  QLocale::setDefault(before);
  // The portable form is the tool's, whatever the default locale.
  QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
  // Written while Russian is the default, then compared byte for byte with what the tool converts
  // from the same map file, so a decimal comma slipping into the portable text would show.
  source.ExportToText(path("p.txt"), TKorvane::TTextForm::Portable);
  QLocale::setDefault(before);
  ASSERT_EQ(RunKorvane({"convert", source.FileName(), path("cli.txt")}).status, 0);
  EXPECT_EQ(ReadFileBytes(path("p.txt")), ReadFileBytes(path("cli.txt")));
}

TEST_F(KorvaneProductTest, ConvertToTextCountsWhatTheFormatDrops)
{
  const CliResult town = RunKorvane({"convert", KORVANE_SOURCE_DIR "/samples/town.map", path("town.txt")});
  ASSERT_EQ(town.status, 0) << town.err.toStdString();
  EXPECT_EQ(town.err.count('\n'), 1);
  EXPECT_TRUE(town.err.startsWith("korvane: warning: " + path("town.txt") + ": ")) << town.err.toStdString();
  // The space before 532 keeps a longer number such as 1532 from matching. Both counts belong to
  // the sample, so editing town.map means updating them.
  EXPECT_TRUE(town.err.contains(" 532 second addresses and 4947 object centres;")) << town.err.toStdString();

  // Nothing to drop, nothing said; binary targets carry everything.
  MapBuilder plain;
  plain.Add(Box(0, 0, 10, 10).Adres(1, "2"));
  ASSERT_TRUE(plain.SaveTo(path("plain.map")));
  for (const QString& target : {path("plain.txt"), path("copy.map")}) {
    const CliResult r = RunKorvane({"convert", path("plain.map"), target});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  }
  // The source that warned as text stays silent as a map, so the warning depends on the target and
  // not on the source alone.
  const CliResult copy = RunKorvane({"convert", KORVANE_SOURCE_DIR "/samples/town.map", path("copy.map")});
  EXPECT_TRUE(copy.err.isEmpty()) << copy.err.toStdString();
}

// ---- files that are plainly not what the command reads ---------------------------------------

TEST_F(KorvaneProductTest, FilesThatAreNoMapsAreRefusedWithASentence)
{
  const QByteArray town = ReadFileBytes(KORVANE_SOURCE_DIR "/samples/town.map");
  // The edits below reach byte 577 and the expected sizes subtract the header, so a truncated
  // sample must stop the test here.
  ASSERT_GT(town.size(), kMapHeaderSize);
  QByteArray v9 = town, longSig = town;
  v9[41] = 9;
  // Byte 0 is the signature's length. The version sits at byte 41, which leaves bytes 1 to 40 for
  // the text, so 41 is the smallest length that does not fit.
  longSig[0] = char(41);
  QImage picture(64, 64, QImage::Format_RGB32);  // noise, so the file is longer than a header
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 5 % 256));
  ASSERT_TRUE(picture.save(path("picture.map"), "png"));
  struct Case { const char* name; QByteArray bytes; const char* says; };
  // The picture must be refused for its version, although a PNG's first byte, 0x89, is also too
  // large for a signature length. Its expected text stops before the number, since byte 41 depends
  // on how the PNG was encoded.
  const std::vector<Case> cases = {
      {"zeros.map", QByteArray(2000, '\0'), "format version 0 is none of 1 to 8 (at byte 41)"},
      {"v9.map", v9, "format version 9 is none of 1 to 8 (at byte 41)"},
      {"sig.map", longSig, "signature is 41 characters long"},
      {"short.map", QByteArray("just some words\n"), "holds 16 bytes, fewer than the 602 of a map header"},
      {"picture.map", ReadFileBytes(path("picture.map")), "format version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileBytes(path(c.name), c.bytes));
    const CliResult r = RunKorvane({"info", path(c.name)});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("korvane: " + path(c.name) + ": not a Korvane map file: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1);
  }
  // A map whose header counts more than the file holds says so, the offset last.
  QByteArray huge = town;
  // The object count starts at byte 574 and is stored low byte first, so byte 577 is its highest
  // byte. 0x7F there makes the count at least 0x7F000000, or 2130706432, and leaves the sign bit
  // clear, so the count is too large rather than negative.
  huge[577] = char(0x7F);
  ASSERT_TRUE(WriteFileBytes(path("huge.map"), huge));
  const CliResult h = RunKorvane({"info", path("huge.map")});
  EXPECT_EQ(h.status, 1);
  EXPECT_TRUE(h.err.startsWith("korvane: " + path("huge.map") +
                               ": the map file is cut short or damaged: its header counts "))
      << h.err.toStdString();
  // The header takes 602 bytes and the 35 streets 43 bytes each, 1505 together, so the objects can
  // have the file size less 2107.
  EXPECT_TRUE(h.err.endsWith(" objects, more than the " + QString::number(town.size() - 602 - 35 * 43) +
                             " bytes after the streets can hold (at byte 574)\n"))
      << h.err.toStdString();

  // Older versions are maps all the same: their header and streets load.
  for (int version : {1, 5, 7}) {
    QByteArray old = town;
    // Only the version byte changes and the rest stays as in the sample, so the checks ask for no
    // more than the exit status and the street count.
    old[41] = char(version);
    ASSERT_TRUE(WriteFileBytes(path("old.map"), old));
    const CliResult r = RunKorvane({"info", path("old.map")});
    EXPECT_EQ(r.status, 0) << version << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Streets: 35")) << r.out.toStdString();
  }
}

TEST_F(KorvaneProductTest, IconlibRefusesFilesThatAreNoLibrary)
{
  QString out, err;
  // The command runs in this process and writes to streams over strings. QTextStream buffers, so
  // without the flushes below the strings could still be empty when compared.
  QTextStream o(&out), e(&err);
  const QString town = QStringLiteral(KORVANE_SOURCE_DIR "/samples/town.map");
  EXPECT_EQ(RunIconlibCommand({town}, o, e), 1);
  o.flush();
  e.flush();
  EXPECT_TRUE(out.isEmpty()) << out.toStdString();
  EXPECT_EQ(err, "korvane iconlib: " + town + ": not a Korvane icon library: its format version 0 is not 1\n");
}

// ---- picture formats ------------------------------------------------------------------------

TEST_F(KorvaneProductTest, PicturesFollowTheirExtensionAndOtherExtensionsAreRefused)
{
  const QString map = datedMap();
  // c.JPEG shows that the case of the extension does not matter, and convert is listed because it
  // writes pictures by the same rule as render.
  for (const QStringList& args : {QStringList{"render", map, path("r.jpg")}, QStringList{"convert", map, path("c.JPEG")},
                                  QStringList{"render", map, path("r.png")}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliResult r = RunKorvane(args);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImageReader reader(args.last());
    EXPECT_EQ(reader.format(), args.last().endsWith("png") ? QByteArray("png") : QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(1024, 768));
  }
  const CliResult bmp = RunKorvane({"render", map, path("r.bmp")});
  // Status 2 marks a wrong command line, as against 1 for a file that cannot be read. Qt itself
  // can write BMP, so the refusal has to come from the tool's own list.
  EXPECT_EQ(bmp.status, 2);
  EXPECT_EQ(bmp.err, "korvane: " + path("r.bmp") + ": the tool writes pictures as .png, .jpg, .wmf, .svg or .pdf files only\n");
  EXPECT_FALSE(QFileInfo::exists(path("r.bmp")));

  // sample writes maps only: a picture name is refused rather than given map bytes.
  for (const char* name : {"s.png", "s.jpg"}) {
    const CliResult s = RunKorvane({"sample", path(name), "--buildings", "5"});
    EXPECT_EQ(s.status, 2);
    EXPECT_TRUE(s.err.contains("korvane render")) << s.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(name)));
  }
}

// ---- help -----------------------------------------------------------------------------------

TEST_F(KorvaneProductTest, HelpOfEveryCommandIsOnStdoutWithZero)
{
  for (const char* command : {"info", "convert", "find", "sample", "render", "iconlib"}) {
    // No test creates x.map: help must win before the command tries to open its argument.
    for (const QStringList& args : {QStringList{command, "--help"}, QStringList{command, "-h"},
                                    QStringList{"help", command}, QStringList{command, "x.map", "--help"}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      const CliResult r = RunKorvane(args);
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.out.startsWith(QStringLiteral("usage: korvane %1 ").arg(command))) << r.out.toStdString();
      EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
  }
  // An unknown command is a mistake even when help is asked for, so the usage goes to stderr and
  // stdout stays empty.
  for (const QStringList& args : {QStringList{"bogus", "--help"}, QStringList{"help", "bogus"}}) {
    const CliResult r = RunKorvane(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("usage: korvane")) << r.err.toStdString();
  }
}

// ---- mapedit without anyone to answer -------------------------------------------------------

TEST_F(KorvaneProductTest, MapeditReportsABadMapOnStderrAndEndsWithOne)
{
  const QString mapedit = QDir(QCoreApplication::applicationDirPath()).filePath("../apps/mapedit/mapedit");
  ASSERT_TRUE(QFileInfo(mapedit).isExecutable()) << mapedit.toStdString();
  ASSERT_TRUE(WriteFileBytes(path("bad.map"), QByteArray(2000, '\0')));
  auto run = [&](const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Options the caller has set are left alone; otherwise the leak checker gets the project's
    // suppression file.
    if (!env.contains("LSAN_OPTIONS"))
      env.insert("LSAN_OPTIONS", "suppressions=" KORVANE_SOURCE_DIR "/tests/support/lsan.supp");
    p.setProcessEnvironment(env);
    p.start(mapedit, args);
    // A message box would keep the process alive without end, so two minutes without an exit count
    // as waiting for an answer.
    const bool ended = p.waitForStarted() && p.waitForFinished(120000);
    if (!ended)
      p.kill();
    EXPECT_TRUE(ended) << "mapedit waited for an answer";
    // -1 stands for a run that did not end; it matches neither the 0 nor the 1 the checks expect.
    return std::pair(ended ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError()));
  };
  for (const QStringList& args : {QStringList{path("bad.map"), "--screenshot", path("shot.png")},
                                  QStringList{path("bad.map")}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const auto [status, err] = run(args);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(err.startsWith("mapedit: ")) << err.toStdString();
    EXPECT_TRUE(err.contains("not a Korvane map file")) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();  // and no Qt warnings
  }
  EXPECT_FALSE(QFileInfo::exists(path("shot.png")));
  // The same call with a good map must succeed, which shows that the failures above come from the
  // map and not from the platform or the paths.
  const auto [status, err] = run({datedMap(), "--screenshot", path("good.png")});
  EXPECT_EQ(status, 0) << err.toStdString();
  EXPECT_FALSE(QImage(path("good.png")).isNull());
}

}  // namespace
