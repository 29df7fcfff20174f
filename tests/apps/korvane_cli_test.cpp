// Tests of the korvane command-line tool, run as the built executable: round trips through
// convert, the JSON of info, the address search, exit codes and one-line errors.
//
// The executable is found as support/cli_runner.h describes (KORVANE_CLI names another one).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/streets.h"
#include "platform/streams.h"
#include "support/cli_runner.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::fixtures;

namespace {

// Runs the built command-line tool as a separate process and checks its exit status, its output
// and the files it leaves. Most tests start from richMap, which has the map control save a fixture
// holding many kinds of object; results are then loaded back through TKorvane, parsed as JSON or
// searched for expected text. The statuses form a contract: 0 for success, 1 for a failed file or
// an unsuccessful search, 2 for wrong arguments. Files live in a temporary folder belonging to the
// fixture.
class KorvaneCliTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so a missing executable gives
    // this one message instead of a string of failed runs.
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo(KorvaneCliPath()).isExecutable())
        << "korvane executable not found at " << KorvaneCliPath().toStdString()
        << " (build the korvane_cli target, or set KORVANE_CLI)";
  }

  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

  //! Runs the tool to its end; a crash fails the test.
  static CliResult run(const QStringList& args) { return RunKorvane(args); }

  //! The every-kind map saved by the map control (streets in directory order, as it saves).
  QString richMap(const QString& name = QStringLiteral("rich.map"))
  {
    // The fixture's bytes pass through a load and a save first, so the file is already in the form
    // the control writes. Without that, convert could differ from its input merely by putting the
    // streets in order. Calling richMap again with the same name writes to the same path.
    TKorvane map;
    TMemoryStream in(MapFileBytes(EveryKindMap()));
    map.LoadFromStream(in);
    map.SetFileName(path(name));
    map.Save();
    return path(name);
  }

  static void load(TKorvane& map, const QString& file)
  {
    // Load takes no path of its own, so the file name has to be set first.
    map.SetFileName(file);
    map.Load();
  }

  QTemporaryDir dir_;
};

// ---- round trips ----------------------------------------------------------------------------

TEST_F(KorvaneCliTest, ConvertRoundTripsEveryField)
{
  const QString a = richMap();
  const CliResult r = run({"convert", a, path("b.map")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty());
  const QByteArray before = ReadFileBytes(a);
  const QByteArray after = ReadFileBytes(path("b.map"));
  // mid() beyond the end gives an empty array, so two files that are too short would compare equal
  // below without this check.
  ASSERT_GT(before.size(), kMapHeaderSize);
  // The first kMapSigLength + 1 bytes are left out of the comparison; all the bytes after them
  // must be the same.
  EXPECT_EQ(after.mid(kMapSigLength + 1), before.mid(kMapSigLength + 1));

  TKorvane original, converted;
  load(original, a);
  load(converted, path("b.map"));
  ExpectSameMap(converted, original);
  // Groups, both addresses and the extension records are all there.
  const TQELMapObjectMem& group = converted.Objects()[8];
  // Members is tested at each level before it is dereferenced. Object 8 is a group whose second
  // member is itself a group, so this reaches an address two levels down.
  ASSERT_TRUE(group.Members);
  ASSERT_TRUE((*group.Members)[1].Members);
  EXPECT_EQ((*(*group.Members)[1].Members)[1].AdresData->Ulica, 3);
  EXPECT_EQ(converted.Objects()[1].AdresData->Dom1, "7/1");
  EXPECT_TRUE(converted.Objects()[1].ExtraData);
}

TEST_F(KorvaneCliTest, ConvertThroughTextKeepsWhatTheFormatCarries)
{
  const QString a = richMap();
  ASSERT_EQ(run({"convert", a, path("a.txt")}).status, 0);
  EXPECT_TRUE(ReadFileBytes(path("a.txt")).startsWith("[HEADER+]"));
  const CliResult r = run({"convert", path("a.txt"), path("c.map")});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  TKorvane original, back;
  load(original, a);
  load(back, path("c.map"));
  // The text format does not carry every field, so the result is compared with the original
  // reduced by TextCarried, not with the original itself.
  ExpectSameList(back.Objects(), TextCarried(original.Objects()), true, "object");
  EXPECT_EQ(back.NameMap(), original.NameMap());
  EXPECT_EQ(back.Streets().count(), 3);
}

TEST_F(KorvaneCliTest, ConvertToPngDrawsWhatRenderDraws)
{
  const QString a = richMap();
  const CliResult c = run({"convert", a, path("c.png")});
  ASSERT_EQ(c.status, 0) << c.err.toStdString();
  ASSERT_EQ(run({"render", a, path("r.png")}).status, 0);
  const QImage converted(path("c.png"));
  // Two null images compare equal, so a picture that failed to load has to be caught before the
  // comparison with render's output.
  ASSERT_FALSE(converted.isNull());
  // No size is given to either command, so this is the default one.
  EXPECT_EQ(converted.size(), QSize(1024, 768));
  EXPECT_EQ(converted, QImage(path("r.png")));
}

// ---- info -----------------------------------------------------------------------------------

TEST_F(KorvaneCliTest, InfoJsonHoldsTheWholeMap)
{
  const CliResult r = run({"info", "--json", richMap()});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  const QJsonObject root = doc.object();

  const QJsonObject h = root["header"].toObject();
  // Reading a missing key gives an empty value instead of an error, so presence is checked by name
  // before the values are.
  for (const char* key : {"Sig", "Ver", "Name", "CreatedBy", "SysCoord", "EdIzm", "Mashtab", "Data", "Count",
                          "LastCode", "Scale", "XWind", "YWind", "StreetCount", "LastCodeStreet"})
    EXPECT_TRUE(h.contains(key)) << key;
  EXPECT_EQ(h["Name"].toString(), QStringLiteral("Тестовая карта"));
  EXPECT_EQ(h["Mashtab"].toInt(), 2000);
  // 45000.25 and -7.25 have exact binary forms, so they can be compared for equality without a
  // tolerance.
  EXPECT_EQ(h["Data"].toDouble(), 45000.25);
  EXPECT_EQ(h["YWind"].toDouble(), -7.25);

  const QJsonArray streets = root["streets"].toArray();
  ASSERT_EQ(streets.size(), 3);
  EXPECT_EQ(streets[0].toObject()["name"].toString(), QStringLiteral("АРБАТ"));
  // A street's code is not its position: the first street listed has code 3, and that code is what
  // the Ulica fields of the addresses below refer to.
  EXPECT_EQ(streets[0].toObject()["code"].toInt(), 3);

  const QJsonArray objects = root["objects"].toArray();
  ASSERT_EQ(objects.size(), 9);
  const QJsonObject polygon = objects[0].toObject();
  for (const char* key : {"Kode", "Reserved", "CentreX", "CentreY", "Ploskost", "Typ", "Lock", "Tag", "Count",
                          "Pen", "Brush", "Box", "Adres", "Extra", "Vertices"})
    EXPECT_TRUE(polygon.contains(key)) << key;
  // Raw bytes are printed as two hex digits each, so these ten digits are five bytes.
  EXPECT_EQ(polygon["Reserved"].toString(), QStringLiteral("0102030405"));
  EXPECT_EQ(polygon["CentreY"].toDouble(), 15.5);
  EXPECT_EQ(polygon["Box"].toArray().size(), 8);
  EXPECT_EQ(polygon["Adres"].toObject()["Dom"].toString(), QStringLiteral("12А"));
  // An object without an extension record still has the key, with null as its value; the line
  // object below has a record.
  EXPECT_TRUE(polygon["Extra"].isNull());
  EXPECT_EQ(polygon["Pen"].toObject()["Color"].toInt(), 0x123456);

  // Floats print so that they read back to the same Single.
  const QJsonObject line = objects[1].toObject();
  EXPECT_TRUE(line["Lock"].toBool());
  EXPECT_EQ(line["Pen"].toObject()["Flags"].toInt(), -1);
  // Two hex digits for each byte of the record.
  EXPECT_EQ(line["Extra"].toString().size(), 2 * kExtraRecordSize);
  EXPECT_EQ(line["Adres"].toObject()["Ulica1"].toInt(), 3);
  const QJsonArray v = line["Vertices"].toArray();
  ASSERT_EQ(v.size(), 3);
  // 0.1 has no exact binary form, so the parsed double is narrowed to float before comparing. As a
  // double it would differ from 0.1f even when the tool printed it correctly.
  EXPECT_EQ(float(v[2].toArray()[1].toDouble()), 0.1f);
  EXPECT_EQ(float(v[1].toArray()[0].toDouble()), 100.5f);

  const QJsonObject text = objects[3].toObject()["Text"].toObject();
  EXPECT_EQ(text["Text"].toString(), QStringLiteral("Главная площадь"));
  EXPECT_EQ(text["Angle"].toInt(), 900);
  EXPECT_EQ(text["Font"].toInt(), 1);
  EXPECT_EQ(objects[4].toObject()["Bytes"].toString(), QStringLiteral("000102030405060708090a0b0c0d0e0f"));
  const QJsonObject note = objects[7].toObject()["Note"].toObject();
  EXPECT_EQ(note["Text"].toString(), QStringLiteral("Остановка\r\nавтобуса"));
  EXPECT_EQ(note["NameLib"].toString(), QStringLiteral("City"));

  const QJsonArray members = objects[8].toObject()["Members"].toArray();
  ASSERT_EQ(members.size(), 2);
  const QJsonArray inner = members[1].toObject()["Members"].toArray();
  ASSERT_EQ(inner.size(), 2);
  EXPECT_EQ(inner[1].toObject()["Adres"].toObject()["Ulica"].toInt(), 3);
  EXPECT_EQ(inner[0].toObject()["Text"].toObject()["Text"].toString(), QStringLiteral("Сквер"));
}

TEST_F(KorvaneCliTest, InfoSummarisesHeaderStreetsAndKinds)
{
  const CliResult r = run({"info", richMap()});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  // Nested groups explain the totals: 9 top-level objects, 2 members of the outer group and 2 of
  // the group inside it make 13. "8 group: 2" likewise counts the outer and the inner group.
  for (const char* line : {"Name: Тестовая карта", "Ver: 8", "Mashtab: 2000", "Streets: 3",
                           "Objects: 9 top-level, 13 with group members", "8 group: 2", "7 note: 2",
                           "0 polygon: 2"})
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\n" << r.out.toStdString();
}

// ---- find -----------------------------------------------------------------------------------

TEST_F(KorvaneCliTest, FindAnswersTheObjectOrNotFound)
{
  const QString map = richMap();
  struct Case {
    QStringList args;
    int status;
    const char* out;
  };
  // Letter case does not matter ("арбат" finds the street listed as "АРБАТ"), but the shortened
  // "пр мир" is found with --nearest and not without it. A category narrows the search: the same
  // address is found with 13 and not with 14. In the rows that show both, position counts from 0
  // while Kode is one higher.
  const std::vector<Case> cases{
      {{"--street", "ленина", "--house", "12А"}, 0, "position 0, Kode 1,"},
      {{"--street", "Проспект Мира", "--house", "5"}, 0, "position 1, Kode 2,"},
      {{"--street", "арбат", "--house", "7/1"}, 0, "Kode 2,"},  // the second address
      {{"--street", "пр мир", "--house", "5", "--nearest"}, 0, "Kode 2,"},
      {{"--street", "ленина", "--house", "12А", "--category", "13"}, 0, "Kode 1,"},
      {{"--street", "ленина", "--house", "12А", "--category", "14"}, 1, "not found"},
      {{"--street", "пр мир", "--house", "5"}, 1, "not found"},
      {{"--street", "нет такой", "--house", "1"}, 1, "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliResult r = run(QStringList{"find", map} + c.args);
    EXPECT_EQ(r.status, c.status) << r.err.toStdString();
    // An unsuccessful search is an answer, not an error: it exits with 1 but says "not found" on
    // standard output, where a failed file leaves that output empty.
    EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.out))) << r.out.toStdString();
  }
}

// ---- sample ---------------------------------------------------------------------------------

TEST_F(KorvaneCliTest, SampleWritesATownInEitherFormat)
{
  const CliResult bin = run({"sample", path("town.map"), "--buildings", "60", "--seed", "7"});
  ASSERT_EQ(bin.status, 0) << bin.err.toStdString();
  // The same seed and building count as the binary run, so both files should describe the same
  // town and their counts can be compared.
  const CliResult txt = run({"sample", path("town.txt"), "--buildings", "60", "--seed", "7"});
  ASSERT_EQ(txt.status, 0) << txt.err.toStdString();
  TKorvane fromBinary, fromText;
  load(fromBinary, path("town.map"));
  fromText.ImportFromText(path("town.txt"));
  // The town holds other objects besides its 60 buildings, hence more than 60 and not exactly 60.
  EXPECT_GT(fromBinary.GetCount(), 60);
  EXPECT_EQ(fromText.GetCount(), fromBinary.GetCount());
  EXPECT_EQ(fromText.Streets().count(), fromBinary.Streets().count());
}

// ---- errors ---------------------------------------------------------------------------------

TEST_F(KorvaneCliTest, BadInputExitsOneWithOneLine)
{
  const QByteArray good = ReadFileBytes(richMap());
  // Losing the last 7 bytes leaves the header whole, so the damage shows up only when the end of
  // the data is read.
  ASSERT_TRUE(WriteFileBytes(path("cut.map"), good.left(good.size() - 7)));
  QByteArray huge = good;
  // These are the lowest and highest bytes of Count. With zeros between them it reads as
  // 0x7F0000FF, about 2.1 billion; the 0x7F on top keeps it positive, so this is a count that is
  // too large and not a negative one.
  huge[574] = char(0xFF);  // Count far beyond the file
  huge[577] = char(0x7F);
  ASSERT_TRUE(WriteFileBytes(path("huge.map"), huge));
  ASSERT_TRUE(WriteFileBytes(path("junk.map"), QByteArray(3, 'x')));
  ASSERT_TRUE(WriteFileBytes(path("bad.txt"), "\n[HEADER+]\nSCALE=big\n[HEADER-]\n"));
  // A folder with a map's extension: the path exists but cannot be read as a file.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.map"));
  const QStringList inputs{path("missing.map"), path("cut.map"), path("huge.map"), path("junk.map"),
                           path("bad.txt"), path("folder.map")};
  // Six inputs with four commands each make 24 runs, and all of them must fail in the same form.
  for (const QString& in : inputs) {
    for (const QStringList& args : {QStringList{"info", in}, QStringList{"info", "--json", in},
                                    QStringList{"convert", in, path("out.map")},
                                    QStringList{"find", in, "--street", "a", "--house", "1"}}) {
      SCOPED_TRACE(args.join(' ').toStdString());
      const CliResult r = run(args);
      EXPECT_EQ(r.status, 1);
      // Nothing may reach standard output before the failure, so info --json must not leave half a
      // document there.
      EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
      EXPECT_TRUE(r.err.startsWith("korvane: " + in + ": ")) << r.err.toStdString();
      EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
  }
  // All the convert runs share this output path, so one check after the loops covers the six of
  // them.
  EXPECT_FALSE(QFileInfo::exists(path("out.map")));

  // Here the input is good and the output folder is missing, so the message has to name the output
  // file.
  const CliResult r = run({"convert", richMap(), path("no/such/folder/out.map")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.startsWith("korvane: " + path("no/such/folder/out.map") + ": ")) << r.err.toStdString();
  EXPECT_EQ(r.err.count('\n'), 1);
}

TEST_F(KorvaneCliTest, WrongArgumentsPrintUsageAndExitTwo)
{
  const QString map = richMap();
  // Covers a missing or unknown command, too few or too many files, an unknown option, an option
  // without its value, and values that are out of range or not numbers.
  const std::vector<QStringList> cases{
      {},
      {"bogus"},
      {"info"},
      {"info", map, map},
      {"info", "--yaml", map},
      {"convert", map},
      {"convert", map, path("x.map"), path("y.map")},
      {"find", map},
      {"find", map, "--street"},
      {"find", map, "--street", "a"},
      {"find", map, "--street", "a", "--house", "1", "--category", "many"},
      {"sample"},
      {"sample", path("s.map"), "--buildings", "0"},
      {"sample", path("s.map"), "--seed", "-1"},
      {"sample", path("s.map"), "--buildings"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliResult r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith("usage: korvane")) << r.err.toStdString();
  }
  // Three of the sample cases name this file, so its absence shows that the arguments are checked
  // before any output is created.
  EXPECT_FALSE(QFileInfo::exists(path("s.map")));
  const CliResult help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Usage that was asked for goes to standard output with status 0; after a mistake the same
  // opening is expected on the error output.
  EXPECT_TRUE(help.out.startsWith("usage: korvane"));
}

}  // namespace
