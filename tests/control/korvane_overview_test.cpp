// Tests of the map control with its companions: the overview window (its image, the frame of
// the view, moving the view from it, attaching and detaching), linked maps following every
// change of the data and surviving either side's destruction, and the background raster
// under the map (its link, the seamless tile edges, the cache across rebuilds).
#include "control/korvane.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "support/map_fixtures.h"
#include "model/mapfile.h"
#include "model/streets.h"
#include "platform/bitmap.h"
#include "support/map_builder.h"
#include "platform/bmpcodec.h"
#include "platform/dialogs.h"
#include "platform/streams.h"
#include "view/raster/hugebitmap.h"
#include "view/ui/smallpreview.h"

namespace korvane {
namespace {

using fixtures::MapFileBytes;
using namespace korvane::testing;

TQELMapObjectMem Rect(Single x1, Single y1, Single x2, Single y2, TColor color, Integer kode)
{
  TQELMapObjectMem o = Polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}).Kode(kode);
  o.Pen.Color = color;
  o.Brush.Color = color;
  o.Brush.Style = Byte(TBrushStyle::bsSolid);
  return o;
}

//! A version-8 map file of the given objects.
QByteArray MapBytes(const std::vector<TQELMapObjectMem>& objects)
{
  MapFileContent c;
  c.header.Ver = 8;
  c.header.Scale = 100;
  for (const TQELMapObjectMem& o : objects)
    c.objects.AddObjectMem(o);
  c.header.Count = c.objects.Count();
  c.header.LastCode = c.objects.Count() + 1;
  return MapFileBytes(c);
}

void Load(TKorvane& map, const std::vector<TQELMapObjectMem>& objects)
{
  TMemoryStream in(MapBytes(objects));
  map.LoadFromStream(in);
}

TColor At(const TBitmap& b, int x, int y) { return FromQRgb(b.image().pixel(x, y)); }

// ---- the overview window ---------------------------------------------------------------------

class OverviewTest : public ::testing::Test {
 protected:
  OverviewTest()
  {
    map.SetBounds(0, 0, 400, 300);
    map.SetBackgroundColor(clGreen);
    overview.SetBounds(0, 0, 200, 150);
    // A red square over the whole extent 0 ... 1000.
    Load(map, {Rect(0, 0, 1000, 1000, clRed, 1)});
    map.SetSmallView(&overview);
    map.SmallPreView();
  }

  TKorvane map;
  TSmallPreView overview;
};

TEST_F(OverviewTest, TheWholeMapIsFittedAndCentred)
{
  // 1000 x 1000 units into 200 x 150 pixels: 15 % (the height limits it), 150 pixels wide,
  // centred: columns 25 ... 174.
  const TBitmap& image = map.OverviewBitmap();
  ASSERT_EQ(image.Width(), 200);
  ASSERT_EQ(image.Height(), 150);
  EXPECT_EQ(At(image, 20, 75), clGreen);
  EXPECT_EQ(At(image, 27, 75), clRed);
  EXPECT_EQ(At(image, 172, 140), clRed);
  EXPECT_EQ(At(image, 180, 75), clGreen);
  EXPECT_EQ(map.Scale(), 100);  // the map's own view is untouched
  EXPECT_FLOAT_EQ(map.ScaleKoef(), 1.0f);
}

//! The frame of the view in overview pixels: the white stroke runs along its edges.
void ExpectFrame(const TSmallPreView& overview, int x1, int y1, int x2, int y2)
{
  const TBitmap& shown = const_cast<TSmallPreView&>(overview).Picture().Bitmap();
  const int my = y1 + (y2 - y1) / 4;
  const int mx = x1 + (x2 - x1) / 4;
  EXPECT_EQ(At(shown, x1, my), clWhite) << "left " << x1;
  EXPECT_EQ(At(shown, x2 - 1, my), clWhite) << "right " << x2;
  EXPECT_EQ(At(shown, mx, y1), clWhite) << "top " << y1;
  EXPECT_EQ(At(shown, mx, y2 - 1), clWhite) << "bottom " << y2;
  EXPECT_EQ(At(shown, x1 + 6, y1 + 6), clRed) << "inside";
  EXPECT_EQ(At(shown, x1 - 6, my), clRed) << "outside";
}

TEST_F(OverviewTest, TheFrameFollowsTheViewAfterPanAndZoom)
{
  // Overview origin: (500 - 200 * 100 / 15 / 2, 500 - 150 * 100 / 15 / 2) = (-166.7, 0).
  map.ViewXY(500, 500, 100);  // window 400 x 300 units from (300, 350)
  ExpectFrame(overview, 69, 52, 129, 97);
  map.SetScale(200);          // about the centre: 200 x 150 units from (400, 425)
  ExpectFrame(overview, 84, 63, 114, 86);
  map.SetXWind(100);          // pan: 100 ... 300
  ExpectFrame(overview, 39, 63, 69, 86);
}

TEST_F(OverviewTest, APressCentresTheMainViewOnThatMapPoint)
{
  overview.MouseDown(TMouseButton::mbLeft, {}, 100, 75);  // the centre: map point (500, 500)
  EXPECT_TRUE(overview.Dragging());
  EXPECT_FLOAT_EQ(map.XWind(), 300);
  EXPECT_FLOAT_EQ(map.YWind(), 350);
  overview.MouseMove({}, 40, 30);  // dragging: map point (100, 200)
  EXPECT_NEAR(map.XWind(), -100, 1e-3);
  EXPECT_NEAR(map.YWind(), 50, 1e-3);
  overview.MouseUp(TMouseButton::mbLeft, {}, 40, 30);
  EXPECT_FALSE(overview.Dragging());
  overview.MouseMove({}, 100, 75);  // no longer dragging
  EXPECT_NEAR(map.XWind(), -100, 1e-3);
  EXPECT_EQ(map.Scale(), 100);

  overview.MouseDown(TMouseButton::mbRight, {}, 100, 75);
  EXPECT_FALSE(overview.Dragging());
  EXPECT_NEAR(map.XWind(), -100, 1e-3);
}

TEST_F(OverviewTest, AnOverviewOfAnotherMapIsRefusedWithAMessage)
{
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  overview.SetName("Overview1");
  TKorvane second;
  second.SetSmallView(&overview);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, QString::fromUtf8("Ошибка ! С компонентом Overview1 уже связан другой компонент Korvane"));
  EXPECT_EQ(ui.messages()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(second.SmallView(), nullptr);
  EXPECT_EQ(overview.Map(), &map);
  EXPECT_EQ(map.SmallView(), &overview);

  map.SetSmallView(nullptr);
  EXPECT_EQ(overview.Map(), nullptr);
  second.SetSmallView(&overview);
  EXPECT_EQ(overview.Map(), &second);
  EXPECT_EQ(ui.messages().size(), 1u);
}

TEST(OverviewLifetime, EitherSideMayGoFirst)
{
  {
    TKorvane map;
    auto overview = std::make_unique<TSmallPreView>();
    map.SetSmallView(overview.get());
    overview.reset();
    EXPECT_EQ(map.SmallView(), nullptr);
    map.BorderSmallPreview();
    map.SmallPreView();
  }
  {
    TSmallPreView overview;
    auto map = std::make_unique<TKorvane>();
    map->SetSmallView(&overview);
    map.reset();
    EXPECT_EQ(overview.Map(), nullptr);
    overview.MouseDown(TMouseButton::mbLeft, {}, 5, 5);
    overview.ReCreate();
  }
}

TEST(OverviewImage, NotesAreLeftOutAndAnEmptyExtentChangesNothing)
{
  TKorvane map;
  TSmallPreView overview;
  overview.SetBounds(0, 0, 100, 100);
  map.SetSmallView(&overview);
  map.SmallPreView();  // no objects: nothing drawn
  EXPECT_TRUE(map.OverviewBitmap().Empty());

  Load(map, {Rect(0, 0, 100, 100, clRed, 1), TQELMapObjectMem(Note(500, 500, "City", "Bus", FromUtf8("note")).Kode(2)), Rect(900, 900, 1000, 1000, clRed, 3)});
  map.SmallPreView();
  const TBitmap& image = map.OverviewBitmap();
  ASSERT_FALSE(image.Empty());
  EXPECT_EQ(At(image, 5, 5), clRed);
  // The note's icon would cover the middle.
  for (int y = 40; y < 60; ++y)
    for (int x = 40; x < 60; ++x)
      ASSERT_EQ(At(image, x, y), map.BackgroundColor()) << x << "," << y;
}

// ---- linked maps ---------------------------------------------------------------------------

TEST(LinkedMaps, FollowTheMainMapsLoadMergeAndClearInBothDirections)
{
  TKorvane main, a, b;
  for (TKorvane* m : {&main, &a, &b})
    m->SetBounds(0, 0, 120, 90);
  Load(b, {Rect(0, 0, 5, 5, clBlue, 1)});  // b's own map, kept aside while linked
  a.SetMainKorvane(&main);
  b.SetMainKorvane(&main);
  EXPECT_EQ(main.LinkedCount(), 2);
  EXPECT_EQ(b.GetMainKorvane(), &main);
  EXPECT_EQ(b.Objects().Count(), 0);

  Load(main, {Rect(0, 0, 100, 100, clRed, 1), Rect(200, 0, 300, 100, clRed, 2)});
  for (TKorvane* m : {&a, &b}) {
    EXPECT_EQ(m->Objects().Count(), 2);
    EXPECT_EQ(m->GetCount(), 2);
    EXPECT_FLOAT_EQ(m->MaxX(), 300);
  }

  TMemoryStream more(MapBytes({Rect(0, 500, 50, 550, clRed, 1)}));
  main.MergeFromStream(0, 0, more);
  EXPECT_EQ(a.Objects().Count(), 3);
  EXPECT_EQ(b.Objects().Count(), 3);
  EXPECT_FLOAT_EQ(b.MaxY(), 550);

  // A linked map's change reaches the main map and the other linked map.
  Load(a, {Rect(0, 0, 10, 10, clRed, 1)});
  EXPECT_EQ(main.Objects().Count(), 1);
  EXPECT_EQ(b.Objects().Count(), 1);

  main.MapClear();
  EXPECT_EQ(a.Objects().Count(), 0);
  EXPECT_EQ(b.Objects().Count(), 0);

  // Unlinked, b has its own map again.
  Load(main, {Rect(0, 0, 100, 100, clRed, 1)});
  b.SetMainKorvane(nullptr);
  EXPECT_EQ(main.LinkedCount(), 1);
  ASSERT_EQ(b.Objects().Count(), 1);
  EXPECT_EQ(b.Objects()[0].Pen.Color, clBlue);
  EXPECT_EQ(b.GetCount(), 1);
  EXPECT_EQ(a.Objects().Count(), 1);
}

TEST(LinkedMaps, ALinkedMapStartsFromTheMainMapsViewAndDrawsItsObjects)
{
  TKorvane main, linked;
  main.SetBounds(0, 0, 100, 100);
  linked.SetBounds(0, 0, 100, 100);
  Load(main, {Rect(0, 0, 1000, 1000, clRed, 1)});
  main.ViewXY(500, 500, 200);
  const Single mainX = main.XWind();
  linked.SetMainKorvane(&main);
  EXPECT_EQ(linked.Scale(), 200);
  EXPECT_FLOAT_EQ(linked.XWind(), main.XWind());
  EXPECT_FLOAT_EQ(linked.ScaleKoef(), 2.0f);
  EXPECT_EQ(At(linked.Picture().Bitmap(), 50, 50), clRed);
  // Then at its own position.
  linked.SetXWind(5000);
  EXPECT_FLOAT_EQ(main.XWind(), mainX);
  EXPECT_FLOAT_EQ(linked.XWind(), 5000);
}

TEST(LinkedMaps, ANewStreetReachesEveryLinkedMap)
{
  TKorvane main, a, b;
  a.SetMainKorvane(&main);
  b.SetMainKorvane(&main);
  const Integer code = a.GetStreetKod(FromUtf8("Садовая"));
  ASSERT_GE(code, 0);
  EXPECT_EQ(main.FindStreetKod(FromUtf8("садовая")), code);
  EXPECT_EQ(b.FindStreetKod(FromUtf8("САДОВАЯ")), code);
  // The next street gets the next code wherever it is added.
  EXPECT_NE(b.GetStreetKod(FromUtf8("Полевая")), code);
  EXPECT_EQ(a.Streets().count(), 2);
}

TEST(LinkedMaps, LinkingRefusesCyclesAndKeepsOneEntryPerMap)
{
  TKorvane main, linked;
  linked.SetMainKorvane(&main);
  main.SetMainKorvane(&linked);
  main.SetMainKorvane(&main);
  EXPECT_EQ(main.GetMainKorvane(), nullptr);
  main.AddKorvane(&linked);
  EXPECT_EQ(main.LinkedCount(), 1);
  main.DelKorvane(&main);  // not there: nothing
  EXPECT_EQ(main.LinkedCount(), 1);
  EXPECT_THROW((void)main.LinkedMaps(1), EListError);
}

TEST(LinkedMaps, EditsThroughTheBufferReachTheLinkedMapAndEnablePaintRefreshesIt)
{
  TKorvane main, linked;
  main.SetBounds(0, 0, 100, 100);
  linked.SetBounds(0, 0, 100, 100);
  Load(main, {Rect(0, 0, 100, 100, clRed, 1)});
  linked.SetMainKorvane(&main);
  linked.ViewXY(50, 50, 100);
  ASSERT_EQ(At(linked.Picture().Bitmap(), 50, 50), clRed);

  // The records share their vertices: moving one in the main map's buffer moves it in the
  // linked map's list too; the refresh redraws the linked map.
  main.DisablePaint();
  main.EditObject(0);
  for (Integer i = 0; i < 4; ++i) {
    Single x = 0, y = 0;
    main.DetailGetCoo(i, x, y);
    main.DetailPutCoo(i, x + 1000, y);
  }
  main.EnablePaint();
  Single x = 0, y = 0;
  linked.DetailGetCoo(linked.Objects()[0], 0, x, y);
  EXPECT_FLOAT_EQ(x, 1000);
  EXPECT_NE(At(linked.Picture().Bitmap(), 50, 50), clRed);
}

TEST(LinkedMaps, EitherSideMayBeDestroyedFirst)
{
  {
    auto main = std::make_unique<TKorvane>();
    TKorvane linked;
    Load(linked, {Rect(0, 0, 5, 5, clBlue, 1)});
    linked.SetMainKorvane(main.get());
    Load(*main, {Rect(0, 0, 100, 100, clRed, 1), Rect(0, 0, 10, 10, clRed, 2)});
    ASSERT_EQ(linked.Objects().Count(), 2);
    main.reset();
    EXPECT_EQ(linked.GetMainKorvane(), nullptr);
    EXPECT_EQ(linked.Objects().Count(), 1);  // its own map back
    linked.SetRedrawNeeded(true);
    linked.Risovan();
    linked.MapClear();
  }
  {
    TKorvane main;
    auto linked = std::make_unique<TKorvane>();
    linked->SetMainKorvane(&main);
    Load(main, {Rect(0, 0, 100, 100, clRed, 1)});
    linked.reset();
    EXPECT_EQ(main.LinkedCount(), 0);
    Load(main, {Rect(0, 0, 10, 10, clRed, 1)});
    main.MapClear();
  }
}

// ---- the raster under the map -----------------------------------------------------------------

QByteArray TileBytes(QRgb color, int size, qint32 ppm)
{
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray b = EncodeBmp(image, 24);
  for (const int at : {38, 42})
    for (int i = 0; i < 4; ++i)
      b[at + i] = char((quint32(ppm) >> (8 * i)) & 0xFF);
  return b;
}

class RasterMapTest : public ::testing::Test {
 protected:
  RasterMapTest()
  {
    map.SetBounds(0, 0, 200, 150);
    map.SetBackgroundColor(clGreen);
    // 2 x 2 tiles of 100 x 100 pixels at 1000 px/m: map units 0 ... 200 both ways.
    for (int i = 0; i < 4; ++i) {
      const QString path = dir.filePath(QString("tile%1.bmp").arg(i));
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(TileBytes(qRgb(255, 0, 0), 100, 1000));
      f.close();
      raster.LoadBitmap((i % 2) * 100, (i / 2) * 100, path);
    }
    raster.SetEnabled(true);
  }

  QTemporaryDir dir;
  TQelHugeBitmap raster;
  TKorvane map;
};

TEST_F(RasterMapTest, ScanMapLinksAndUnlinksTheMap)
{
  map.SetHugeBitmap(&raster);
  ASSERT_EQ(raster.LinkCount(), 1);
  EXPECT_EQ(raster.LinkedMaps(0), &map);
  map.SetHugeBitmap(&raster);
  EXPECT_EQ(raster.LinkCount(), 1);
  map.SetHugeBitmap(nullptr);
  EXPECT_EQ(raster.LinkCount(), 0);
  EXPECT_EQ(map.ScanMap(), nullptr);
}

TEST_F(RasterMapTest, TileEdgesAcrossTheWindowShowNoSeamAndOneViewComposesOnce)
{
  map.SetHugeBitmap(&raster);
  // 137 % from (37.3, 21.9): the tile edges at 100 cross the window at fractional pixels.
  map.SetScale(137);
  map.SetXWind(37.3f);
  map.SetYWind(21.9f);
  map.SetRedrawNeeded(true);
  map.Risovan();
  const QImage& picture = map.Picture().Bitmap().image();
  const Single edgeX = (100 - 37.3f) * 1.37f, edgeY = (100 - 21.9f) * 1.37f;
  ASSERT_GT(edgeX, 1);
  ASSERT_LT(edgeX, 199);
  ASSERT_LT(edgeY, 149);
  // The raster covers units up to 200: pixels up to (200 - 37.3) * 1.37 = 222 and
  // (200 - 21.9) * 1.37 = 244, so the whole window.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(FromQRgb(picture.pixel(x, y)), clRed) << "seam at " << x << "," << y;

  const Integer composed = raster.ComposeCount();
  const Integer copies = raster.CacheCopyCount();
  map.SetRedrawNeeded(true);
  map.Risovan();
  EXPECT_EQ(raster.ComposeCount(), composed);
  EXPECT_EQ(raster.CacheCopyCount(), copies + 1);
  map.RisovanRect(TRect{10, 10, 50, 50});  // a rectangle rebuild reuses it too
  EXPECT_EQ(raster.ComposeCount(), composed);

  map.SetXWind(40);  // a pan recomposes
  EXPECT_EQ(raster.ComposeCount(), composed + 1);
}

TEST_F(RasterMapTest, TheHostsBackgroundHookReplacesTheRasterAndDisablingRedraws)
{
  map.SetHugeBitmap(&raster);
  map.SetRedrawNeeded(true);
  map.Risovan();
  EXPECT_EQ(At(map.Picture().Bitmap(), 50, 50), clRed);
  raster.SetEnabled(false);  // redraws the linked map
  EXPECT_FALSE(map.RedrawNeeded());
  EXPECT_EQ(At(map.Picture().Bitmap(), 50, 50), clGreen);
  raster.SetEnabled(true);
  EXPECT_EQ(At(map.Picture().Bitmap(), 50, 50), clRed);

  int hooks = 0;
  map.OnPaintBackground = [&](TCanvas&, Single, Single, Single, Single) { ++hooks; };
  map.SetRedrawNeeded(true);
  map.Risovan();
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(At(map.Picture().Bitmap(), 50, 50), clGreen);
}

TEST(RasterLifetime, EitherSideMayGoFirst)
{
  {
    TKorvane map;
    auto raster = std::make_unique<TQelHugeBitmap>();
    map.SetHugeBitmap(raster.get());
    raster.reset();
    EXPECT_EQ(map.ScanMap(), nullptr);
    map.Risovan();
  }
  {
    TQelHugeBitmap raster;
    auto map = std::make_unique<TKorvane>();
    auto other = std::make_unique<TKorvane>();
    map->SetHugeBitmap(&raster);
    other->SetHugeBitmap(&raster);
    map.reset();
    ASSERT_EQ(raster.LinkCount(), 1);
    EXPECT_EQ(raster.LinkedMaps(0), other.get());
    raster.SetEnabled(true);
  }
}

}  // namespace
}  // namespace korvane
