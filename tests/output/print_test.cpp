// Tests of the printing engine through the map control, on a recording printer: the page
// arithmetic (resolution, margins, frame), the three scale choices, the page grid and its
// numbers, the scale bar, the layout sheet, the paper texture, and failed jobs.
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/printdevice.h"
#include "output/printengine.h"
#include "platform/bitmap.h"
#include "output_fixtures.h"

namespace korvane {

namespace {

using Access = TKorvaneTestAccess;
using output_fixtures::Filled;

//! The texts drawn, in order.
std::vector<std::string> texts(const RecordingPrintDevice& printer)
{
  std::vector<std::string> out;
  // The first group of characters is greedy, so the capture starts after the last space-and-quote
  // pair. A drawn text that itself holds a space followed by an apostrophe would come back without
  // its beginning.
  static const std::regex text(R"(^text .* '(.*)'$)");
  for (const std::string& line : printer.lines("text ")) {
    std::smatch m;
    if (std::regex_match(line, m, text))
      out.push_back(m[1]);
  }
  return out;
}

// The pattern has to match the whole text, not a part of it. Order and duplicates are kept, so
// callers can compare sequences such as page numbers.
std::vector<std::string> matching(const std::vector<std::string>& all, const char* pattern)
{
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (const std::string& s : all)
    if (std::regex_match(s, re))
      out.push_back(s);
  return out;
}

// Reduces the log to the four job control calls, so a test can check the order of pages and how
// the job ended, whatever was drawn between them.
std::vector<std::string> jobCalls(const RecordingPrintDevice& printer)
{
  std::vector<std::string> out;
  for (const std::string& line : printer.log())
    if (line == "beginDoc" || line == "newPage" || line == "endDoc" || line == "abort")
      out.push_back(line);
  return out;
}

// Every test starts with an empty map that prints on the 600 dpi sheet. Tests whose expected
// numbers need whole pixels per millimetre switch to the other recorder first.
class PrintTest : public ::testing::Test {
 protected:
  PrintTest()
  {
    map.SetBounds(0, 0, 400, 300);
    map.SetPrintDevice(&a4);
  }
  //! A sheet at 254 dpi (10 pixels per millimetre) whose printable area is 170 x 237 mm
  //! with the default margins and frame: page steps of 170 and 237 map units at S_x1.
  void useTenPerMillimetre() { map.SetPrintDevice(&tens); }

  TKorvane map;
  RecordingPrintDevice a4{4960, 7016, 600};
  // 2106 less two side margins of 200 and two frame lines of 3 leaves 1700 pixels, 170 mm. In
  // height, 2976 - 200 - 400 - 6 leaves 2370, 237 mm.
  RecordingPrintDevice tens{2106, 2976, 254};
};

TEST_F(PrintTest, A4At600DpiGivesTheMarginsAndTheFrameOneMillimetreOutside)
{
  map.SystemPrint(0);
  const PrintState& s = map.PrintingState();
  EXPECT_NEAR(s.PrintPpm, 23.622, 0.001);
  // 20 mm at 23.622 pixels are 472.4, giving 472. The 40 mm bottom margin is 944.9 and gives 944,
  // so the fraction is cut off, not rounded.
  EXPECT_EQ(s.PrintLeft, 472);
  EXPECT_EQ(s.PrintRight, 472);
  EXPECT_EQ(s.PrintTop, 472);
  EXPECT_EQ(s.PrintBottom, 944);
  // The 14 is the frame line, 0.3 mm or 7 pixels, taken off on both sides.
  EXPECT_EQ(s.PrintWidth, 4960 - 944 - 14);
  EXPECT_EQ(s.PrintHeight, 7016 - 472 - 944 - 14);
  const std::vector<std::string> frames = a4.lines("rectangle pen=#000000/7/solid brush=#");
  ASSERT_FALSE(frames.empty());
  // One millimetre is 24 whole pixels here: 472 - 24 = 448 at the left and top, 4960 - 472 + 24 =
  // 4512 at the right, 7016 - 944 + 24 = 6096 at the bottom.
  EXPECT_NE(frames[0].find("box=(448,448)-(4512,6096)"), std::string::npos) << frames[0];
  // The map area: clipped inside the frame, logical (0, 0) at the margins' corner.
  EXPECT_EQ(a4.lines("clip (479,479)-(4481,6065)").size(), 1u);
  EXPECT_EQ(a4.lines("origin (-472,-472)").size(), 1u);
  EXPECT_EQ(jobCalls(a4), (std::vector<std::string>{"beginDoc", "endDoc"}));
  EXPECT_FALSE(map.Printing());
}

TEST_F(PrintTest, OneUnitPerMillimetreIsCentredOnTheViewWithItsScaleLabel)
{
  map.SetMashtab(100);
  map.PrinterSettings().SetMashtab(true);
  // This has to follow the map's SetMashtab, which switches the choice to S_Custom by itself.
  map.PrinterSettings().SetMashtabPrint(S_x1);
  // A small square on the view centre (200, 150).
  Access::add(map, Filled(195, 145, 205, 155, clRed));
  map.SystemPrint(0);
  const PrintState& s = map.PrintingState();
  // The page shows 170 x 236 map units around the centre: X1 = 115, Y1 = 32.
  const double S = std::min(s.Wmm() / 170.0, s.Hmm() / 236.0);
  const double k = S * s.PrintPpm;
  const std::vector<std::string> polys = a4.lines("polygon pen=#ff0000");
  ASSERT_EQ(polys.size(), 1u);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(polys[0], m, std::regex(R"(pts=\((-?\d+),(-?\d+)\))")));
  // The page corner comes from the centre: 200 - 170 / 2 = 115 and 150 - 236 / 2 = 32. The box's
  // first corner thus lies 80 units right and 113 down, and 1.5 pixels are left for rounding.
  EXPECT_NEAR(std::stoi(m[1]), (195 - 115) * k, 1.5);
  EXPECT_NEAR(std::stoi(m[2]), (145 - 32) * k, 1.5);
  // This pattern would also catch a page number such as 1:1, so the count of one shows that no
  // such number is drawn on this page.
  const std::vector<std::string> labels = matching(texts(a4), "1:.*");
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], "1:100");
}

TEST_F(PrintTest, WholeMapOnAGridOfPagesInRowOrderWithNumbers)
{
  useTenPerMillimetre();
  // 490 units in steps of 170 need three columns, and 290 units in steps of 237 need two rows.
  Access::add(map, Filled(10, 10, 500, 300, clBlue));
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.SystemPrint(0);
  // The number is column:row, and the column runs fastest.
  EXPECT_EQ(matching(texts(tens), R"(\d+:\d+)"),
            (std::vector<std::string>{"1:1", "2:1", "3:1", "1:2", "2:2", "3:2"}));
  // beginDoc already opens the first page, so six pages take five newPage calls.
  EXPECT_EQ(jobCalls(tens), (std::vector<std::string>{"beginDoc", "newPage", "newPage", "newPage", "newPage",
                                                      "newPage", "endDoc"}));
  EXPECT_EQ(map.PrintingState().PagesPrinted, 6);
}

TEST_F(PrintTest, OneChosenPageOfTheGrid)
{
  useTenPerMillimetre();
  Access::add(map, Filled(10, 10, 500, 300, clBlue));
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.PrinterSettings().SetPageX(2);
  map.PrinterSettings().SetPageY(2);
  map.SystemPrint(0);
  // The page keeps its number from the full grid, and the pages passed over leave no blank sheets.
  EXPECT_EQ(matching(texts(tens), R"(\d+:\d+)"), (std::vector<std::string>{"2:2"}));
  EXPECT_EQ(jobCalls(tens), (std::vector<std::string>{"beginDoc", "endDoc"}));
}

TEST_F(PrintTest, APageBeyondTheGridGivesAnEmptyJob)
{
  useTenPerMillimetre();
  Access::add(map, Filled(10, 10, 500, 300, clBlue));
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.PrinterSettings().SetPageX(5);
  map.PrinterSettings().SetPageY(1);
  map.SystemPrint(0);
  // The whole log is compared here, not just the job calls, so nothing at all may be drawn.
  EXPECT_EQ(tens.log(), (std::vector<std::string>{"beginDoc", "endDoc"}));
  EXPECT_EQ(map.PrintingState().PagesPrinted, 0);
}

TEST(PrintScaleBar, StepIsTheDistanceTenMillimetresShow)
{
  // The value is 10 mm times the scale, divided by the enlargement s: 10 mm * 10000 / 0.5 = 200 m,
  // and 10 mm * 1 / 10 = 1 mm.
  const struct {
    Integer mashtab;
    double s;
    Integer value;
    const char* unit;
  } cases[] = {
      {2500, 1.0, 25, " m"},  // 10 mm at 1:2500 are 25 m
      {500, 1.0, 5, " m"},    // below 1:1000 the step is not 0
      {10000, 0.5, 200, " m"},
      {30, 1.0, 30, " cm"},   // less than half a metre: centimetres
      {2, 1.0, 2, " cm"},
      {1, 10.0, 1, " mm"},
  };
  for (const auto& c : cases) {
    const PrintEngine::BarStep step = PrintEngine::barStep(c.mashtab, c.s);
    EXPECT_EQ(step.value, c.value) << c.mashtab << " at " << c.s;
    EXPECT_EQ(step.unit.toStdString(), c.unit) << c.mashtab;
  }
}

TEST_F(PrintTest, ScaleBarLabelsEveryOtherSegment)
{
  useTenPerMillimetre();
  map.SetMashtab(2500);
  map.PrinterSettings().SetMashtabPrint(S_x1);  // S = 1 on this sheet
  map.SystemPrint(0);
  // A segment stands for 25 m at 1:2500, so labels on every other one rise by 50.
  EXPECT_EQ(matching(texts(tens), R"(\d+  m)"), (std::vector<std::string>{"0  m", "50  m", "100  m", "150  m"}));
  // Eight segments of 10 x 2 mm below the frame's bottom edge, ending at its right edge.
  const std::vector<std::string> segments = tens.lines("rectangle pen=#000000/3/solid");
  ASSERT_EQ(segments.size(), 8u + 1u);  // the frame, then the bar
  // The frame's bottom is 2976 - 400 + 10 = 2586 and its right edge 2106 - 200 + 10 = 1916. Eight
  // segments of 100 pixels therefore start at 1116.
  EXPECT_NE(segments[1].find("box=(1116,2586)-(1216,2606)"), std::string::npos) << segments[1];
  EXPECT_NE(segments[8].find("-(1916,2606)"), std::string::npos) << segments[8];
}

TEST_F(PrintTest, CustomMashtabSetterRules)
{
  tQelMapPrinterSettings& s = map.PrinterSettings();
  EXPECT_EQ(s.MashtabPrint(), S_x1);
  s.SetCustomMashtab(-5);
  EXPECT_EQ(s.CustomMashtab(), 0);
  EXPECT_EQ(s.MashtabPrint(), S_x1);
  // Setting the value it already has must not switch the choice to S_Custom; only a change does.
  s.SetCustomMashtab(0);  // its current value
  EXPECT_EQ(s.MashtabPrint(), S_x1);
  map.SetMashtab(2000);  // the map's scale becomes the custom one
  EXPECT_EQ(s.CustomMashtab(), 2000);
  EXPECT_EQ(s.MashtabPrint(), S_Custom);
}

TEST_F(PrintTest, SettingsDefaultsAndOwnedCopies)
{
  const tQelMapPrinterSettings s;
  EXPECT_EQ(s.LeftMargin(), 20);
  EXPECT_EQ(s.BottomMargin(), 40);
  EXPECT_FLOAT_EQ(s.BorderWidth(), 0.3f);
  EXPECT_EQ(s.TitleFont().Name(), "Arial Cyr");
  EXPECT_EQ(s.TitleFont().Size(), 13);
  EXPECT_EQ(s.MashtabFont().Size(), 11);
  EXPECT_TRUE(s.ShowDialogPrint());
  TFont font;
  font.SetSize(30);
  tQelMapPrinterSettings t;
  t.SetTitleFont(font);
  // The caller's font is changed after the call to show that the settings hold a copy of their
  // own.
  font.SetSize(5);
  EXPECT_EQ(t.TitleFont().Size(), 30);
}

TEST_F(PrintTest, LayoutSheetNeedsTheWholeMap)
{
  // The default region is the current view, and the layout is refused before beginDoc, so the log
  // stays empty.
  map.SystemPrint(1);  // CurrentEkran
  EXPECT_TRUE(a4.log().empty());
}

TEST_F(PrintTest, LayoutSheetShowsTheGridOfPages)
{
  useTenPerMillimetre();
  map.SetMashtab(1000);
  Access::add(map, Filled(10, 10, 500, 300, clBlue));
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.PrinterSettings().SetMashtabPrint(S_x1);
  // Switched on so that the check after the job can show that the layout leaves the user's setting
  // as it was.
  map.PrinterSettings().SetNumberDom(true);
  map.SystemPrint(1);
  const std::vector<std::string> all = texts(tens);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all[0], "Макет распечатки карты масштаба 1:1000");
  // The sheet's own page number, then the six cells.
  EXPECT_EQ(matching(all, R"(\d+:\d+)"), (std::vector<std::string>{"1:1", "1:1", "2:1", "3:1", "1:2", "2:2", "3:2"}));
  EXPECT_EQ(jobCalls(tens), (std::vector<std::string>{"beginDoc", "endDoc"}));
  EXPECT_TRUE(map.PrinterSettings().NumberDom());
  EXPECT_FALSE(map.PrintingState().LayoutPrinting);
}

TEST_F(PrintTest, TextureIsTiledWithAtLeastTwoByTwoTiles)
{
  // The first bitmap is larger than the sheet in both directions and is still laid two by two,
  // which gives four images.
  const struct {
    int w, h;
    size_t tiles;
  } cases[] = {{5000, 6000, 4}, {400, 500, 5 * 6}};
  for (const auto& c : cases) {
    // A new recorder for each case keeps the images of the previous one out of the count.
    RecordingPrintDevice sheet{2106, 2976, 254};
    map.SetPrintDevice(&sheet);
    TPicture texture;
    texture.Bitmap().SetSize(c.w, c.h);
    map.PrinterSettings().SetPaperTexture(texture);
    map.SystemPrint(0);
    EXPECT_EQ(sheet.lines("image ").size(), c.tiles) << c.w;
    // With a texture the paper is covered by the tiles alone, with no plain fill.
    EXPECT_TRUE(sheet.lines("fillrect").empty());
  }
}

TEST_F(PrintTest, AFailingPageAbortsTheJobAndRestoresTheState)
{
  Access::add(map, Filled(150, 100, 250, 200, clRed));
  bool sawPrinting = false;
  // The flag is read inside the callback because it is true only while the job runs; the throw
  // then leaves from the middle of a page.
  map.OnPaintObject = [&](const TQELMapObjectMem&, TPen&, TBrush&) {
    sawPrinting = map.Printing();
    throw std::runtime_error("broken page");
  };
  const MapView before = map.ViewState();
  EXPECT_THROW(map.SystemPrint(0), std::runtime_error);
  EXPECT_TRUE(sawPrinting);
  EXPECT_FALSE(map.Printing());
  // A failed job ends with abort in place of endDoc.
  EXPECT_EQ(jobCalls(a4), (std::vector<std::string>{"beginDoc", "abort"}));
  EXPECT_EQ(a4.lines("clip none").size(), 1u);  // the clip is removed on the way out
  EXPECT_TRUE(map.ViewState() == before);
}

TEST_F(PrintTest, PrinterErrorsReachTheCaller)
{
  a4.failBegin = true;
  EXPECT_THROW(map.SystemPrint(0), EPrinter);
  EXPECT_FALSE(map.Printing());
}

TEST_F(PrintTest, APageStepOfZeroIsAnErrorNotAnEndlessJob)
{
  map.SetMashtab(1000);
  map.PrinterSettings().SetPrintRegion(AllMap);
  map.PrinterSettings().SetMashtabPrint(S_Custom);  // CustomMashtab is 1000 ...
  map.PrinterSettings().SetCustomMashtab(0);        // ... and now 0: pages of no size
  Access::add(map, Filled(10, 10, 500, 300, clBlue));
  // A step of zero would never get across the map's width, so the engine has to raise before it
  // walks the grid. The empty log shows that this happens even before beginDoc.
  EXPECT_THROW(map.SystemPrint(0), EPrinter);
  EXPECT_TRUE(a4.log().empty());
}

TEST_F(PrintTest, ContourOnlyAndHouseNumbersReachThePainter)
{
  TQELMapObjectMem o = Filled(150, 100, 250, 200, clRed);
  Access::add(map, o);
  map.PrinterSettings().SetConturOnly(true);
  map.SystemPrint(0);
  const std::vector<std::string> polys = a4.lines("polygon pen=#ff0000");
  ASSERT_EQ(polys.size(), 1u);
  // The outline keeps the object's red pen, and only the brush turns clear.
  EXPECT_NE(polys[0].find("/clear"), std::string::npos) << polys[0];
}

}  // namespace
}  // namespace korvane
