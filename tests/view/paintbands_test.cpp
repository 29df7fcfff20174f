// Parallel bands: a whole rebuild drawn in bands gives the pixels of the one-thread rebuild,
// on the sample town at several scales and with every kind and option that reaches across
// band edges; bands are not used while the host has a painting hook.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/sampletown.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/maprenderer.h"
#include "view/mapview.h"
#include "view/paintbands.h"
#include "support/map_builder.h"
#include "support/golden.h"
#include "band_render.h"

namespace korvane {
namespace {

using namespace korvane::testing;

class Hosts final : public PaintHost, public PipelineHost {
 public:
  Hosts()
  {
    // A picture with a transparent colour, larger than a band is high.
    icon.SetSize(40, 60);
    icon.Canvas().Brush.SetColor(clRed);
    icon.Canvas().FillRect({0, 0, 40, 60});
    icon.Canvas().Brush.SetColor(clWhite);
    icon.Canvas().FillRect({5, 5, 35, 55});
    icon.SetTransparent(true);
    icon.SetTransparentColor(clWhite);
    missing.SetSize(32, 32);
    missing.Canvas().Brush.SetColor(clYellow);
    missing.Canvas().FillRect({0, 0, 32, 32});
  }
  const TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString&) override
  {
    ++iconCalls;
    if (NameLib == "Wide")
      return wideAnswer != nullptr ? *wideAnswer : wide;
    return NameLib == "Lib" ? icon : missing;
  }
  bool PaintObjectAssigned() const override { return paintHook; }
  void PaintObjectEvent(const TQELMapObjectMem&, TPen& Pen, TBrush&) override { Pen.SetColor(clFuchsia); }
  bool PixelLineAssigned() const override { return pixelHook; }
  void PixelLineEvent(const TQELMapObjectMem&, Integer, Integer, Integer, double, TCanvas&) override {}

  bool Filter() const override { return filter; }
  void PaintBackgroundLayer(TCanvas& Canvas, const MapRect&) override
  {
    if (!layer)
      return;
    Canvas.Brush.SetColor(clAqua);
    Canvas.FillRect({100, 100, 300, 250});
  }
  bool GetFilterMassiv(Integer Category) const override { return Category % 5 != 3; }

  TBitmap icon;
  TBitmap missing;
  TBitmap wide;  //!< a third picture, opaque, of another size (set up by the tests using it)
  const TBitmap* wideAnswer = nullptr;  //!< answered for "Wide" instead of wide, when set
  int iconCalls = 0;
  bool paintHook = false;
  bool pixelHook = false;
  bool filter = false;
  bool layer = false;  //!< a layer between the fill and the objects, as the raster is
};

// A label with its box measured as the map measures it (the builder leaves it empty, and
// the pipeline would leave the label out as too small).
TQELMapObjectMem Measured(const TQELMapObjectMem& label)
{
  TBitmap surface;
  surface.SetSize(8, 8);
  TQELMapObjectMem o = label;
  RaschetMapObject(o, &surface.Canvas(), {});
  return o;
}

// Objects beside the town's own: every kind, wide pens, turned and large labels, a group,
// a patterned line without its handler, objects far outside the window.
void addExtras(TQelMapList& list, const MapRect& town)
{
  const Single cx = (town.X1 + town.X2) / 2, cy = (town.Y1 + town.Y2) / 2;
  list.AddObjectMem(Bezier({{cx - 400, cy}, {cx - 200, cy - 900}, {cx + 200, cy + 900}, {cx + 400, cy}}).PenWidth(6));
  list.AddObjectMem(Ellipse({{cx - 300, cy - 250}, {cx + 300, cy - 250}, {cx + 300, cy + 250}, {cx - 300, cy + 250}})
                        .Fill(clBlue)
                        .PenWidth(3)
                        .Plane(4));
  TQELMapPen dashed;
  dashed.Color = clNavy;
  dashed.Style = Byte(TPenStyle::psDash);
  dashed.Width = 0;
  list.AddObjectMem(Line({{cx - 2000, cy - 2000}, {cx + 2000, cy + 2000}, {cx + 1500, cy - 1800}}).Pen(dashed));
  TQELMapPen patterned;
  patterned.Color = clMaroon;
  patterned.Width = 2;
  patterned.Flags = -1;
  list.AddObjectMem(Line({{cx - 700, cy + 300}, {cx + 700, cy - 300}}).Pen(patterned).Plane(5));
  TQELMapPen square;
  square.Color = clTeal;
  square.Width = 30;
  square.Flags = 1;
  list.AddObjectMem(Line({{cx - 100, cy - 600}, {cx - 100, cy + 600}}).Pen(square).Plane(-3));
  list.AddObjectMem(Marks({{cx + 10, cy + 10}, {cx + 50, cy - 70}, {cx + 90, cy + 130}}).PenWidth(12));
  list.AddObjectMem(Measured(Text(cx - 150, cy - 150, 900, "Длинная надпись поперёк полос", 60).Plane(6)));
  list.AddObjectMem(Measured(Text(cx + 100, cy + 50, 450, "Наклонная", 40).Plane(6)));
  list.AddObjectMem(Measured(Text(cx - 500, cy + 400, 0, "Крупно", 150).Plane(6)));
  list.AddObjectMem(Note(cx + 30, cy - 30).Plane(7));
  list.AddObjectMem(Note(cx - 60, cy + 60, "Other", "X").Plane(7));
  list.AddObjectMem(Group({Filled(cx + 200, cy + 200, cx + 260, cy + 330, clOlive).House("7", "2"),
                           Note(cx + 230, cy + 400),
                           Group({Measured(Text(cx + 210, cy + 250, 1800, "Вложенная", 30))})})
                        .Plane(2));
  list.AddObjectMem(Filled(town.X2 + 50000, town.Y2 + 50000, town.X2 + 50100, town.Y2 + 50100, clRed));
  list.AddObjectMem(Polygon({{cx - 800, cy - 800}, {cx + 800, cy - 700}, {cx, cy + 900}}).Fill(clLime).Adres(1, "15а").Plane(-5));
}

struct Scene {
  Scene()
  {
    SampleTownOptions opt;
    opt.buildings = 1200;
    MapFileContent town = MakeSampleTown(opt);
    objects = std::move(town.objects);
    EXPECT_TRUE(ObjectsBounds(objects, bounds));
    addExtras(objects, bounds);
    index.SetActive(true);
    view.setClientSize(640, 480);
    settings.paint.mpNumberDom = true;
    settings.paint.MinScaleAddress = 20;
    settings.paint.ClientWidth = 640;
    settings.paint.ClientHeight = 480;
    texture.SetSize(8, 8);
    texture.Canvas().Brush.SetColor(clGreen);
    texture.Canvas().FillRect({0, 0, 8, 8});
    texture.Canvas().Brush.SetColor(clSilver);
    texture.Canvas().FillRect({0, 0, 4, 4});
  }

  //! The picture of the current view, with bands (threads > 1) or on one thread.
  QImage render(int threads) { return RenderBanded(renderer, view, lists, settings, threads); }

  void centre(Integer scale)
  {
    const Single cx = (bounds.X1 + bounds.X2) / 2, cy = (bounds.Y1 + bounds.Y2) / 2;
    ASSERT_TRUE(view.viewXY(cx, cy, scale));
  }

  TQelMapList objects;
  MapRect bounds;
  TQelMapIndex index{objects};
  Hosts hosts;
  MapRenderer renderer{objects, index, hosts, hosts};
  MapView view;
  DrawLists lists;
  RenderSettings settings;
  TBitmap texture;
};

TEST(PaintBandsTest, BandsGiveThePixelsOfOneThread)
{
  Scene s;
  struct Case {
    const char* name;
    Integer scale;  //!< 0: the whole map fitted into the window
    bool filter;
    bool texture;
    bool layer;
  };
  for (const Case& c : {Case{"whole map", 0, false, false, false}, Case{"city", 12, true, true, false},
                        Case{"street level", 150, false, true, false}, Case{"house numbers", 400, true, false, false},
                        Case{"street level under a layer", 150, true, false, true}}) {
    SCOPED_TRACE(c.name);
    if (c.scale == 0)
      ASSERT_TRUE(s.view.view(s.bounds.X1, s.bounds.Y1, s.bounds.X2, s.bounds.Y2));
    else
      s.centre(c.scale);
    s.hosts.filter = c.filter;
    s.hosts.layer = c.layer;
    s.settings.backgroundLayer = c.layer;
    s.settings.background = {clGreen, c.texture ? &s.texture : nullptr};
    const QImage one = s.render(1);
    EXPECT_EQ(s.renderer.lastBands(), 0);
    const DrawLists oneLists = s.lists;
    const QImage lists = s.render(1);  // a second one-thread rebuild starts from another canvas state
    EXPECT_EQ(DifferingPixels(one, lists), 0);
    for (const int threads : {2, 3, 5}) {
      const QImage banded = s.render(threads);
      EXPECT_GT(s.renderer.lastBands(), 1) << threads;
      EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
      EXPECT_EQ(s.lists, oneLists) << threads << " threads";  // prepared in parts when the filter is off
    }
  }
}

TEST(PaintBandsTest, GroupsNestedBeyondAFilesDepthAreDrawnAndLeftUnchanged)
{
  // A host may nest groups deeper than a file holds. The innermost members, a note and a
  // wide line across the lower picture, must reach every band their pixels do; and drawing
  // only reads the members' lists (walking them as changed would renumber them, from
  // several threads at once).
  Scene s;
  const Single cx = (s.bounds.X1 + s.bounds.X2) / 2, cy = (s.bounds.Y1 + s.bounds.Y2) / 2;
  TQELMapObjectMem nested = Group({Note(cx + 40, cy + 90, "Wide"), Line({{cx - 400, cy + 60}, {cx + 400, cy + 140}}).PenWidth(9)});
  s.hosts.wide.SetSize(56, 18);
  s.hosts.wide.Canvas().Brush.SetColor(clPurple);
  s.hosts.wide.Canvas().FillRect({0, 0, 56, 18});
  for (int level = 1; level < kMaxGroupDepth + 8; ++level)
    nested = Group({nested, Line({{cx - 50, cy - Single(level)}, {cx + 50, cy - Single(level)}})});
  s.objects.AddObjectMem(nested);
  s.index.Reindex();
  const TQelMapList& top = *std::as_const(s.objects)[s.objects.Count() - 1].Members;
  const std::uint64_t revision = top.Revision();

  ASSERT_TRUE(s.view.view(s.bounds.X1, s.bounds.Y1, s.bounds.X2, s.bounds.Y2));
  const QImage one = s.render(1);
  for (const int threads : {2, 5}) {
    const QImage banded = s.render(threads);
    EXPECT_GT(s.renderer.lastBands(), 1) << threads;
    EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
  }
  EXPECT_EQ(top.Revision(), revision);
}

//! The distinct (library, picture) pairs the notes of a list name, group members too.
int distinctIconNames(const TQelMapList& list)
{
  std::set<std::pair<std::string, std::string>> names;
  const auto visit = [&names](const auto& self, const TQelMapList& l) -> void {
    for (const TQELMapObjectMem& o : l) {
      if (o.Tag == okGroup && o.Members)
        self(self, *o.Members);
      if (o.Tag == okZametka) {
        const NoteView v = DetailNoteView(o);
        names.emplace(std::string(v.NameLib), std::string(v.NamePic));
      }
    }
  };
  visit(visit, list);
  return int(names.size());
}

TEST(PaintBandsTest, NotesDrawTheirOwnPictureInEveryBand)
{
  // Hundreds of notes of three pictures in turn, some in groups, spread over every band
  // edge: a band drawing a note with another note's picture, or one left over from an
  // earlier rebuild, changes pixels.
  Scene s;
  s.hosts.wide.SetSize(56, 18);
  s.hosts.wide.Canvas().Brush.SetColor(clPurple);
  s.hosts.wide.Canvas().FillRect({0, 0, 56, 18});
  const char* const libs[] = {"Lib", "Wide", "Nothing"};
  const Single x0 = s.bounds.X1, y0 = s.bounds.Y1;
  const Single dx = (s.bounds.X2 - s.bounds.X1) / 24, dy = (s.bounds.Y2 - s.bounds.Y1) / 24;
  int n = 0;
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 24; ++col, ++n) {
      const Single x = x0 + dx * (Single(col) + 0.37f), y = y0 + dy * (Single(row) + 0.61f);
      if (n % 7 == 3)
        s.objects.AddObjectMem(Group({Note(x, y, libs[(n + 1) % 3]), Note(x + dx / 3, y + dy / 4, libs[n % 3])}).Plane(8));
      else
        s.objects.AddObjectMem(Note(x, y, libs[n % 3]).Plane(n % 2 == 0 ? 7 : 9));
    }
  s.index.Reindex();
  const int names = distinctIconNames(s.objects);

  struct Case {
    const char* name;
    Integer scale;  //!< 0: the whole map fitted into the window
  };
  for (const Case& c : {Case{"whole map", 0}, Case{"city", 12}}) {
    SCOPED_TRACE(c.name);
    if (c.scale == 0)
      ASSERT_TRUE(s.view.view(s.bounds.X1, s.bounds.Y1, s.bounds.X2, s.bounds.Y2));
    else
      s.centre(c.scale);
    const QImage one = s.render(1);
    for (const int threads : {2, 3, 5}) {
      s.hosts.iconCalls = 0;
      const QImage banded = s.render(threads);
      EXPECT_GT(s.renderer.lastBands(), 1) << threads;
      EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
      // Each picture is asked for once per rebuild (on the calling thread), not per note.
      EXPECT_LE(s.hosts.iconCalls, names) << threads << " threads";
    }
  }

  // The host's picture changes between two rebuilds, in any of these ways: the bands draw
  // what the host answers now, not what they kept from the rebuild before.
  ASSERT_TRUE(s.view.view(s.bounds.X1, s.bounds.Y1, s.bounds.X2, s.bounds.Y2));
  TBitmap other;
  other.SetSize(56, 18);
  other.Canvas().Brush.SetColor(clTeal);
  other.Canvas().FillRect({0, 0, 56, 18});
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"its pixels",
       [&] {
         s.hosts.wide.Canvas().Brush.SetColor(clYellow);
         s.hosts.wide.Canvas().FillRect({0, 0, 56, 18});
       }},
      {"its transparency", [&] { s.hosts.icon.SetTransparent(false); }},
      {"another bitmap of the same size", [&] { s.hosts.wideAnswer = &other; }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    (void)s.render(3);
    const QImage before = s.render(3);
    change();
    const QImage one = s.render(1);
    const QImage banded = s.render(3);
    EXPECT_GT(DifferingPixels(before, one), 0);
    EXPECT_EQ(DifferingPixels(one, banded), 0);
  }
}

// Labels at every kind of angle, size and length, scattered over the picture so that many
// cross band edges: each band must draw every label that reaches its rows.
TEST(PaintBandsTest, TurnedLabelsCrossingBandsKeepTheirPixels)
{
  Scene s;
  s.objects.Clear();
  s.objects.AddObjectMem(Filled(0, 0, 1000, 1000, clWhite).Plane(-10));
  const char* texts[] = {"Ш", "12", "Проспект", "Очень длинное название улицы", "Wide WWW MMM"};
  const Integer angles[] = {0, 1, 300, 450, 900, 1350, 1799, 1800, 2250, 2700, 3150, 3599, -450, -900, 4050};
  const Integer sizes[] = {16, 40, 110};
  int k = 0;
  for (const Integer angle : angles)
    for (const Integer size : sizes) {
      const Single x = Single(60 + (k * 137) % 880);
      const Single y = Single(40 + (k * 211) % 920);
      TQELMapPen ink;
      ink.Color = TColor(0x101010 * (k % 12));
      s.objects.AddObjectMem(Measured(Text(x, y, angle, texts[k % 5], size).Pen(ink)));
      ++k;
    }
  s.index.SetActive(false);
  s.index.SetActive(true);
  ASSERT_TRUE(s.view.view(0, 0, 1000, 1000));
  const QImage one = s.render(1);
  for (const int threads : {2, 3, 5, 8}) {
    const QImage banded = s.render(threads);
    ASSERT_GT(s.renderer.lastBands(), 1);
    EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
  }
}

// Pictures just large enough for two bands, narrow and odd-sized ones: the bands still
// cover every row once.
TEST(PaintBandsTest, OddPictureSizesKeepTheirPixels)
{
  Scene s;
  s.settings.background = {clGreen, &s.texture};
  for (const auto& [w, h] : {std::pair{640, 48}, {97, 481}, {1023, 77}, {333, 768}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    s.view.setClientSize(w, h);
    s.settings.paint.ClientWidth = w;
    s.settings.paint.ClientHeight = h;
    s.centre(150);
    const QImage one = s.render(1);
    for (const int threads : {2, 5, 16}) {
      const QImage banded = s.render(threads);
      ASSERT_GT(s.renderer.lastBands(), 1);
      EXPECT_EQ(DifferingPixels(one, banded), 0) << threads << " threads";
    }
  }
}

TEST(PaintBandsTest, HostHooksKeepTheRebuildOnOneThread)
{
  Scene s;
  s.centre(150);
  (void)s.render(4);
  ASSERT_GT(s.renderer.lastBands(), 1);
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    (void)s.render(4);
    EXPECT_EQ(s.renderer.lastBands(), 0);
  };
  s.hosts.paintHook = true;
  check("OnPaintObject");
  s.hosts.paintHook = false;
  s.hosts.pixelHook = true;
  check("OnPixelLineEvent");
  s.hosts.pixelHook = false;
  s.settings.hostBackground = true;
  check("OnPaintBackground");
  s.settings.hostBackground = false;
  (void)s.render(4);
  EXPECT_GT(s.renderer.lastBands(), 1);
}

TEST(PaintBandsTest, OnlyLargeRasterPicturesAreSplit)
{
  TQelMapList objects;
  Hosts hosts;
  PaintBands bands(objects);
  BandOptions o;
  o.threads = 4;
  QImage big(1024, 768, QImage::Format_RGB32);
  TCanvas canvas(std::make_unique<QtRasterEngine>(&big));
  EXPECT_TRUE(bands.usable(canvas, hosts, false, 1000, o));
  EXPECT_FALSE(bands.usable(canvas, hosts, false, 10, o));  // too few objects to pay
  QImage small(200, 150, QImage::Format_RGB32);
  TCanvas smallCanvas(std::make_unique<QtRasterEngine>(&small));
  EXPECT_FALSE(bands.usable(smallCanvas, hosts, false, 1000, o));
  QImage hiDpi(2048, 1536, QImage::Format_RGB32);
  hiDpi.setDevicePixelRatio(2);
  TCanvas hiDpiCanvas(std::make_unique<QtRasterEngine>(&hiDpi));
  EXPECT_FALSE(bands.usable(hiDpiCanvas, hosts, false, 1000, o));
  o.threads = 1;
  EXPECT_FALSE(bands.usable(canvas, hosts, false, 1000, o));
  o.threads = 4;
  o.enabled = false;
  EXPECT_FALSE(bands.usable(canvas, hosts, false, 1000, o));
}

// A picture whose pixels all differ from their neighbours, so that a copied text that
// is off by a pixel, or covers what it should leave, shows.
QImage Patterned(int w, int h)
{
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixel(x, y, qRgb((x * 7 + y * 3) & 0xFF, (x * 5 + y * 11) & 0xFF, (x ^ y) & 0xFF));
  return image;
}

struct TextCase {
  const char* text;
  Integer angle;
  Integer height;  //!< pixels of the em
  bool opaque;
};

//! Sets the canvas as a label of the case is drawn.
void DressForLabel(TCanvas& canvas, const TextCase& c)
{
  TLogFont lf = canvas.Font.GetDescription();
  lf.Height = -c.height;
  lf.Escapement = c.angle;
  lf.Orientation = c.angle;
  lf.Weight = FW_NORMAL;
  lf.CharSet = RUSSIAN_CHARSET;
  lf.FaceName = "Arial Cyr";
  canvas.Font.SetDescription(lf);
  canvas.Font.SetColor(TColor(0x2040A0));
  canvas.Brush.SetColor(clYellow);
  canvas.Brush.SetStyle(c.opaque ? TBrushStyle::bsSolid : TBrushStyle::bsClear);
}

// A text drawn by copying its stamp gives the pixels of drawing it, at every quarter turn,
// size and box, under a clip that cuts it; other angles are drawn as usual. The rows the
// recording notes hold every pixel the text changes.
TEST(PaintBandsTest, StampedTextsGiveTheirOwnPixels)
{
  std::vector<TextCase> cases;
  for (const char* text : {"Ш", "Проспект Мира", "12/3", "Wide WWW jgq"})
    for (const Integer angle : {0, 900, 1800, 2700, -900, 4500, 450, 1350})
      for (const Integer height : {8, 17, 30})
        for (const bool opaque : {false, true})
          cases.push_back({text, angle, height, opaque});
  const TPoint at{150, 140};
  const TRect cut{0, 120, 300, 160};
  const QImage blank = Patterned(300, 300);
  int stamped = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " at " << c.angle << ", " << c.height << " px"
                                      << (c.opaque ? ", on a box" : ""));
    const AnsiString text = UnicodeToAnsi(QString::fromUtf8(c.text));
    const auto draw = [&](const TextStamps* stamps, const TRect* clip) {
      QImage picture = blank;
      TCanvas canvas(std::make_unique<QtRasterEngine>(&picture));
      static_cast<QtRasterEngine&>(canvas.engine()).setTextStamps(stamps);
      DressForLabel(canvas, c);
      if (clip != nullptr)
        canvas.SetClipRect(*clip);
      canvas.TextOut(at.X, at.Y, text);
      canvas.Flush();
      return picture;
    };
    const QImage direct = draw(nullptr, &cut);
    const QImage whole = draw(nullptr, nullptr);

    TextStamps stamps;
    QImage scratch(1, 1, QImage::Format_RGB32);
    TCanvas recorder(std::make_unique<QtRasterEngine>(&scratch));
    auto& rec = static_cast<QtRasterEngine&>(recorder.engine());
    rec.recordTextStamps(&stamps, 1 << 20);
    DressForLabel(recorder, c);
    recorder.TextOut(at.X, at.Y, text);
    ASSERT_EQ(stamps.size(), 1u);
    const TextStamp& stamp = stamps.begin()->second;
    EXPECT_EQ(stamp.ok(), c.angle % 900 == 0);
    if (stamp.ok()) {
      ++stamped;
      ASSERT_EQ(rec.textRows().size(), 1u);
      EXPECT_EQ(rec.unstampedTexts(), 0);
      for (int y = 0; y < whole.height(); ++y)
        if (std::memcmp(whole.constScanLine(y), blank.constScanLine(y), std::size_t(whole.bytesPerLine())) != 0) {
          EXPECT_GE(y, rec.textRows()[0].top);
          EXPECT_LE(y, rec.textRows()[0].bottom);
        }
    } else {
      EXPECT_TRUE(rec.textRows().empty());
      EXPECT_EQ(rec.unstampedTexts(), 1);
    }
    const QImage copied = draw(&stamps, &cut);
    EXPECT_GT(DifferingPixels(direct, blank), 0);
    EXPECT_EQ(DifferingPixels(direct, copied), 0);
    if (stamp.ok()) {
      // The copy comes from the stamp: a stamp made wrong shows in the picture.
      TextStamps wrong = stamps;
      wrong.begin()->second.offset += QPoint(1, 0);
      EXPECT_GT(DifferingPixels(direct, draw(&wrong, &cut)), 0);
    }
  }
  EXPECT_EQ(stamped, 4 * 6 * 3 * 2);
}

// Labels at quarter turns, on boxes and with house numbers, across band edges: the bands
// copy each label's stamp, made once and kept from one rebuild to the next, and a label
// that changes (text, face, colour, zoom) is drawn anew.
TEST(PaintBandsTest, StampedLabelsFollowEveryChange)
{
  Scene s;
  s.objects.Clear();
  s.objects.AddObjectMem(Filled(0, 0, 1000, 1000, clWhite).Plane(-10));
  const char* texts[] = {"Ш", "Садовая", "Очень длинное название улицы", "Площадь"};
  Integer edited = -1;
  int k = 0;
  for (const Integer angle : {0, 900, 1800, 2700})
    for (const Integer size : {12, 20, 34}) {
      const Single x = Single(80 + (k * 137) % 840);
      const Single y = Single(60 + (k * 211) % 880);
      TQELMapPen ink;
      ink.Color = TColor(0x102030 * (k % 7));
      Obj label = Text(x, y, angle, texts[k % 4], size).Pen(ink);
      if (k % 2 == 1)
        label.Fill(TColor(0x00C0FF - 0x100 * k));
      if (k % 3 == 0)
        label.House("4", "1");
      s.objects.AddObjectMem(Measured(label));
      if (angle == 900 && size == 34)
        edited = s.objects.Count() - 1;  // a label large enough to be drawn, on a box
      // The same label again elsewhere: one stamp serves both.
      if (k % 5 == 0)
        s.objects.AddObjectMem(Measured(Text(x + 40, Single(int(y + 470) % 960), angle, texts[k % 4], size).Pen(ink)));
      ++k;
    }
  s.index.SetActive(false);
  s.index.SetActive(true);
  ASSERT_TRUE(s.view.view(0, 0, 1000, 1000));
  const auto same = [&](const char* what) -> QImage {
    SCOPED_TRACE(what);
    const QImage one = s.render(1);
    for (const int threads : {2, 3, 5}) {
      const QImage first = s.render(threads);
      const QImage again = s.render(threads);  // with the stamps kept from the rebuild before
      EXPECT_GT(s.renderer.lastBands(), 1);
      EXPECT_EQ(DifferingPixels(one, first), 0) << threads << " threads";
      EXPECT_EQ(DifferingPixels(one, again), 0) << threads << " threads, again";
    }
    return one;
  };
  s.settings.paint.MinScaleAddress = 1;
  const QImage before = same("as made");

  // Another text in one label, the same font and place.
  ASSERT_GE(edited, 0);
  TQELMapText text;
  DetailGetText(s.objects[edited], text);
  const TQELMapPen pen = s.objects[edited].Pen;
  const TQELMapBrush brush = s.objects[edited].Brush;
  s.objects.Items(edited) =
      Measured(Text(text.X, text.Y, text.Angle, "Новая надпись", text.Size).Pen(pen).Brush(brush));
  s.index.SetActive(false);
  s.index.SetActive(true);
  const QImage edit = same("a label's text edited");
  EXPECT_GT(DifferingPixels(before, edit), 0);

  s.settings.paint.FontSystem = "Times New Roman Cyr";
  const QImage face = same("another face");
  EXPECT_GT(DifferingPixels(edit, face), 0);

  TQelMapList& list = s.objects;
  for (Integer i = 1; i < list.Count(); ++i)
    list.Items(i).Pen.Color = clRed;
  const QImage red = same("another colour");
  EXPECT_GT(DifferingPixels(face, red), 0);

  ASSERT_TRUE(s.view.view(100, 100, 700, 600));
  (void)same("zoomed in");
}

TEST(PaintBandsTest, PoolRunsEveryTaskOnceAndPassesErrorsOn)
{
  BandPool pool;
  for (int round = 0; round < 3; ++round) {
    std::vector<std::atomic<int>> runs(37);
    pool.run(4, 37, [&](int i) { ++runs[std::size_t(i)]; });
    for (const auto& r : runs)
      EXPECT_EQ(r.load(), 1);
  }
  EXPECT_EQ(pool.workers(), 3);
  EXPECT_THROW(pool.run(4, 8, [](int i) {
    if (i == 5)
      throw std::runtime_error("band");
  }),
               std::runtime_error);
  std::atomic<int> after{0};
  pool.run(4, 8, [&](int) { ++after; });
  EXPECT_EQ(after.load(), 8);
}

// Jobs of changing size and thread count right after one another, as the parts of one
// rebuild come: workers that sit a job out must neither run its tasks nor miss the next,
// and what the tasks write is seen by the caller once run returns.
TEST(PaintBandsTest, PoolHandsOverJobsOfEverySize)
{
  BandPool pool;
  std::vector<int> written;  // plain ints: the pool's hand-over must order them
  for (int round = 0; round < 300; ++round) {
    const int threads = 1 + round % 7;
    const int count = (round * 13) % 23;
    written.assign(std::size_t(count), 0);
    pool.run(threads, count, [&](int i) { written[std::size_t(i)] += i + 1; });
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(written[std::size_t(i)], i + 1) << "round " << round << ", task " << i;
  }
  EXPECT_EQ(pool.workers(), 6);
}

}  // namespace
}  // namespace korvane
