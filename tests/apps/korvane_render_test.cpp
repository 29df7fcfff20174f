// Tests of `korvane render`, run as the built executable: the picture is the map control's own
// picture at that client size, the three framings, and the refusal of wrong arguments and
// unreadable maps.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/streams.h"
#include "support/cli_runner.h"
#include "support/map_builder.h"

using namespace korvane;
using korvane::fixtures::CliResult;
using korvane::fixtures::KorvaneCliPath;
using korvane::fixtures::RunKorvane;
using namespace korvane::testing;

namespace {

class KorvaneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFileInfo(KorvaneCliPath()).isExecutable()) << "korvane executable not found";
    // A red square (100, 50)-(140, 90) and a blue one (300, 200)-(340, 240) on plane 1.
    MapBuilder map;
    // The squares' centres, (120, 70) and (320, 220), are the points the tests look up; the box
    // round both runs from (100, 50) to (340, 240).
    map.Add(Filled(100, 50, 140, 90, clRed, 0)).Add(Filled(300, 200, 340, 240, clBlue, 1));
    ASSERT_TRUE(map.SaveTo(mapFile()));
  }

  [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }
  [[nodiscard]] QString mapFile() const { return path(QStringLiteral("two.map")); }

  static CliResult run(const QStringList& args)
  {
    return RunKorvane(QStringList{QStringLiteral("render")} + args, 120000);
  }

  QTemporaryDir dir_;
};

// TColor keeps red in its lowest byte and QRgb keeps blue there, so a raw pixel would not compare
// equal to the cl constants.
[[nodiscard]] TColor at(const QImage& image, int x, int y) { return FromQRgb(image.pixel(x, y)); }

TEST_F(KorvaneRenderTest, PictureIsTheMapControlsOwnPicture)
{
  const CliResult r = run({mapFile(), path("out.png"), "--size", "400x300"});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QImage written(path("out.png"));
  ASSERT_EQ(written.size(), QSize(400, 300));

  // The reference is drawn here by the control itself, at the same client size and with no framing
  // set, so a map point such as (120, 70) is also the pixel (120, 70).
  TKorvane map;
  map.SetFileName(mapFile());
  map.Load();
  map.SetBounds(0, 0, 400, 300);
  map.SetRedrawNeeded(true);
  map.Risovan();
  // QImage's equality also compares the pixel format, and the PNG may load in another one than the
  // control's bitmap has.
  EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), map.Picture().Bitmap().image());
  EXPECT_EQ(at(written, 120, 70), clRed);
  EXPECT_EQ(at(written, 320, 220), clBlue);
  EXPECT_EQ(at(written, 10, 10), clGreen);
}

TEST_F(KorvaneRenderTest, FramingByScaleAndOriginOrFittedWhole)
{
  // Scale 200 from (100, 50) puts the red centre (120, 70) at (2 * 20, 2 * 20) = (40, 40) and the
  // blue one at (440, 340), outside the picture; (-1, -1) marks that. Fitting 190 units of height
  // into 100 pixels gives 52 %, and about the middle (220, 145) red lands at (100 - 52, 50 - 39) =
  // (48, 11) and blue at (152, 89).
  const struct {
    const char* what;
    QStringList options;
    QPoint red, blue, ground;
  } cases[] = {
      {"scale 200 from (100, 50): the blue square is out of sight", {"--scale", "200", "--origin", "100,50"},
       {40, 40}, {-1, -1}, {100, 10}},
      {"fitted at 52 % about (220, 145)", {"--fit"}, {48, 11}, {152, 89}, {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CliResult r = run(QStringList{mapFile(), path("framed.png"), "--size", "200x100"} + c.options);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QImage image(path("framed.png"));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(at(image, c.red.x(), c.red.y()), clRed);
    if (c.blue.x() >= 0) {
      EXPECT_EQ(at(image, c.blue.x(), c.blue.y()), clBlue);
    }
    EXPECT_EQ(at(image, c.ground.x(), c.ground.y()), clGreen);
  }
}

TEST_F(KorvaneRenderTest, WrongArgumentsShowTheUsage)
{
  // --scale and --origin are accepted only together, and --fit excludes them. nan is listed
  // because it can parse as a number, so a check on parsing alone would let it through.
  const QStringList cases[] = {
      {mapFile()},
      {mapFile(), path("a.png"), "--scale", "200"},
      {mapFile(), path("a.png"), "--origin", "1,2"},
      {mapFile(), path("a.png"), "--fit", "--scale", "200", "--origin", "1,2"},
      {mapFile(), path("a.png"), "--size", "0x10"},
      {mapFile(), path("a.png"), "--size", "100x20000"},
      {mapFile(), path("a.png"), "--size", "16384x16384"},  // each side allowed, not the area
      {mapFile(), path("a.png"), "--size", "wide"},
      {mapFile(), path("a.png"), "--scale", "0", "--origin", "1,2"},
      {mapFile(), path("a.png"), "--scale", "100", "--origin", "nan,2"},
      {mapFile(), path("a.png"), "--frame"},
      {mapFile(), path("a.png"), "extra"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const CliResult r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith("usage: korvane render")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("a.png")));
  }
}

TEST_F(KorvaneRenderTest, UsageGivesThePixelLimitThatBoundsTheMemory)
{
  // 12 bytes a pixel (picture, window surface, image written) within 1 GiB.
  const CliResult r = run({mapFile(), path("a.png"), "--size", "9000x9943"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.contains("at most 89478485 pixels")) << r.err.toStdString();
  // The longest side passes when the area is small, here 131072 pixels.
  EXPECT_EQ(run({mapFile(), path("b.png"), "--size", "16384x8"}).status, 0);
}

TEST_F(KorvaneRenderTest, UnreadableMapWritesNothing)
{
  QFile bad(path("bad.map"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a map at all");
  // Closing flushes the text to the file before the other process reads it.
  bad.close();
  // One file exists but is too short for a map, the other does not exist; both must end with
  // status 1 and one line, not with the usage and 2.
  for (const QString& in : {path("bad.map"), path("missing.map")}) {
    SCOPED_TRACE(in.toStdString());
    const CliResult r = run({in, path("out.png")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("korvane: " + in + ": ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_FALSE(QFileInfo::exists(path("out.png")));
  }
}

}  // namespace
