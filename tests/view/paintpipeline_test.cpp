// Tests of PaintPipeline: which objects the preparation places on which plane, the filter
// handler, the small-object rule, the index path, and the rebuilds call by call on the
// recording engine (background, host layer, objects, clip per rectangle).
#include "view/paintpipeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/recordingcanvas.h"
#include "view/objectpainter.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Stands in for the application on both sides: the pipeline asks it about filtering and the
// background layer, the painter asks it for icons. Tests steer it through its public fields and
// read back what was recorded in filteredCalls and layers.
class FakeHost final : public PipelineHost, public PaintHost {
 public:
  bool Filter() const override { return filter; }
  bool GetFilterMassiv(Integer category) const override { return category == passingCategory; }
  // Assigned means that onFiltered holds a callable. FilteredObjectEvent calls it without a check,
  // so it relies on the pipeline asking here first; an empty std::function would throw
  // std::bad_function_call.
  bool FilteredObjectAssigned() const override { return bool(onFiltered); }
  void FilteredObjectEvent(const TQELMapObjectMem& obj, bool& visible) override
  {
    ++filteredCalls;
    onFiltered(obj, visible);
  }
  void PaintBackgroundLayer(TCanvas& canvas, const MapRect& window) override
  {
    // The window is recorded before the hook runs, so a layer is counted even when onLayer throws.
    layers.push_back(window);
    if (onLayer)
      onLayer(canvas);
  }
  const TBitmap& GetIcon(const AnsiString&, const AnsiString&) override { return icon; }

  bool filter = false;
  // The one category that passes while the filter is on. Tests use 7 for a category that is
  // filtered out.
  Integer passingCategory = 1;
  std::function<void(const TQELMapObjectMem&, bool&)> onFiltered;
  int filteredCalls = 0;
  std::vector<MapRect> layers;
  std::function<void(TCanvas&)> onLayer;
  TBitmap icon{32, 32};
};

// Wires a real pipeline, index and painter to the fake host and a recording canvas of 400 x 300,
// so that tests can check the draw lists as well as the calls that reach the engine.
class PaintPipelineTest : public ::testing::Test {
 protected:
  PaintPipelineTest()
  {
    auto engine = std::make_unique<RecordingEngine>(400, 300);
    // The raw pointer must be taken before the move, which leaves engine null. The engine then
    // belongs to the canvas, so rec is valid as long as the canvas lives.
    rec = engine.get();
    canvas = std::make_unique<TCanvas>(std::move(engine));
    view.setClientSize(400, 300);
    // The painter settings carry their own client size, which has to agree with the view's.
    paint.ClientWidth = 400;
    paint.ClientHeight = 300;
  }

  // Sets the plane and returns the list's result for the new object. The draw lists hold object
  // indices, so the expected numbers in the tests are the order of the add calls, from 0.
  Integer add(TQELMapObjectMem o, Integer plane = 0)
  {
    o.Ploskost = plane;
    return objects.AddObjectMem(o);
  }
  void prepareWindow(bool fullScan = false)
  {
    // Prepares for the exact window rectangle of the view, computed at each call, so a scale
    // changed by the test takes effect.
    const MapRect w = PaintPipeline::windowRect(view);
    pipeline.prepare(view, lists, fullScan, w.X1, w.Y1, w.X2, w.Y2, true, settings);
  }
  // Joins the lists from the lowest plane to the highest, for tests that care which objects were
  // placed but not on which plane.
  [[nodiscard]] std::vector<Integer> placed() const
  {
    std::vector<Integer> all;
    for (const DrawList& l : lists)
      all.insert(all.end(), l.begin(), l.end());
    return all;
  }
  void rebuild(const PictureBackground& bg = {})
  {
    pipeline.rebuild(view, *canvas, lists, bg, painter, paint, settings);
  }
  //! The recorded calls whose line starts with one of the prefixes; polygons by their points.
  [[nodiscard]] std::vector<std::string> calls(std::initializer_list<const char*> prefixes) const
  {
    std::vector<std::string> out;
    for (const std::string& line : rec->log())
      for (const char* p : prefixes)
        if (line.rfind(p, 0) == 0)
          out.push_back(line.rfind("polygon", 0) == 0 ? "polygon" + line.substr(line.find(" pts=")) : line);
    return out;
  }

  // The declaration order matters: index is built on objects, pipeline on objects, index and host,
  // and painter on host, so each must follow what it is constructed from.
  TQelMapList objects;
  TQelMapIndex index{objects};
  MapView view;
  FakeHost host;
  PaintPipeline pipeline{objects, index, host};
  ObjectPainter painter{host};
  PrepareSettings settings;
  PaintSettings paint;
  DrawLists lists;
  RecordingEngine* rec = nullptr;
  std::unique_ptr<TCanvas> canvas;
};

TEST_F(PaintPipelineTest, LowerPlanesFirstThenListOrderWithinAPlane)
{
  add(Box(10, 10, 50, 50).Typ(1), 3);
  add(Box(60, 10, 100, 50).Typ(1), -2);
  add(Box(110, 10, 150, 50).Typ(1), 3);
  rebuild();
  // Plane p goes to list 32 + p: plane -2 lands in list 30 and plane 3 in list 35. Object 1 was
  // added second but is drawn first because its plane is lower.
  EXPECT_EQ(lists[30], (DrawList{1}));
  EXPECT_EQ(lists[35], (DrawList{0, 2}));
  EXPECT_EQ(pipeline.preparedCount(), 3);
  EXPECT_EQ(calls({"polygon"}), (std::vector<std::string>{"polygon pts=(60,10)(100,10)(100,50)(60,50)",
                                                          "polygon pts=(10,10)(50,10)(50,50)(10,50)",
                                                          "polygon pts=(110,10)(150,10)(150,50)(110,50)"}));
}

TEST_F(PaintPipelineTest, PlanesBeyondTheRangeGoToTheOutermostLists)
{
  add(Box(10, 10, 50, 50).Typ(1), 100);
  add(Box(10, 10, 50, 50).Typ(1), -100);
  prepareWindow();
  // List 64 is plane 32 and list 0 is plane -32; planes 100 and -100 are clamped to these ends
  // instead of being dropped or indexing outside the lists.
  EXPECT_EQ(lists[64], (DrawList{0}));
  EXPECT_EQ(lists[0], (DrawList{1}));
}

TEST_F(PaintPipelineTest, FilterHandlerIsAskedOnlyAboutPassingCategoriesWhileTheFilterIsOn)
{
  const struct {
    const char* what;
    bool filter;
    Integer category;
    bool handlerHides;
    bool drawn;
    int calls;
  } cases[] = {
      {"filter off: the handler is never called", false, 7, true, true, 0},
      {"category passes, handler keeps it", true, 1, false, true, 1},
      {"category passes, handler hides it", true, 1, true, false, 1},
      {"category filtered out: handler not asked", true, 7, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    objects.Clear();
    TQELMapObjectMem o = Box(10, 10, 50, 50).Typ(1);
    // Replaces the category set by the builder. The first case uses 7 with the filter off, which
    // shows that neither the category nor the handler counts then.
    o.Typ = c.category;
    add(o);
    host.filter = c.filter;
    host.filteredCalls = 0;
    host.onFiltered = [&c](const TQELMapObjectMem&, bool& visible) {
      // The handler receives visible already true, so one that does nothing keeps the object.
      EXPECT_TRUE(visible);
      if (c.handlerHides)
        visible = false;
    };
    prepareWindow();
    EXPECT_EQ(placed().size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(host.filteredCalls, c.calls);
  }
}

// The filter is on and the handler would hide everything, yet the tiny object is placed and the
// handler is never asked. The other two objects fall out by category and by position.
TEST_F(PaintPipelineTest, FullScanTestsOnlyCategoryAndBox)
{
  TQELMapObjectMem tiny = Box(10, 10, 11, 11).Typ(1);  // far below ObjectView
  add(tiny);
  TQELMapObjectMem other = Box(20, 20, 60, 60).Typ(1);
  other.Typ = 7;
  add(other);
  add(Box(5000, 5000, 5100, 5100).Typ(1));  // outside the window
  host.filter = true;
  host.onFiltered = [](const TQELMapObjectMem&, bool& visible) { visible = false; };
  prepareWindow(true);
  EXPECT_EQ(placed(), (std::vector<Integer>{0}));
  EXPECT_EQ(host.filteredCalls, 0);
}

// An object stays when its box is larger than 3 pixels in at least one direction. A 2 unit box
// gives 2 pixels at scale 100 and 4 at 200. A note failing that test is still drawn once the scale
// reaches MinZametka; the 20 unit note at scale 50 measures 10 pixels and needs no such exception.
TEST_F(PaintPipelineTest, SmallObjectsAreLeftOutExceptNotesFromMinZametka)
{
  TQELMapObjectMem bigNote = Note(40, 40).Typ(1);
  bigNote.X = 30;  // a note whose box is 20 x 20 map units
  bigNote.Y = 30;
  bigNote.X2 = 50;
  bigNote.Y2 = 50;
  const struct {
    const char* what;
    TQELMapObjectMem obj;
    Integer scale;
    Integer minZametka;
    bool drawn;
  } cases[] = {
      {"polygon 2 x 2 pixels", Box(10, 10, 12, 12).Typ(1), 100, 1, false},
      {"the same at twice the scale: 4 x 4", Box(10, 10, 12, 12).Typ(1), 200, 1, true},
      {"3 x 3 pixels is not larger than 3", Box(10, 10, 13, 13).Typ(1), 100, 1, false},
      {"larger in one direction is enough", Box(10, 10, 14, 11).Typ(1), 100, 1, true},
      {"note below MinZametka, point box", Note(40, 40).Typ(1), 50, 100, false},
      {"note at MinZametka", Note(40, 40).Typ(1), 100, 100, true},
      {"note below MinZametka, box 10 x 10 pixels", bigNote, 50, 100, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    objects.Clear();
    add(c.obj);
    // The origin stays at (0, 0), so the objects remain inside the window at each scale and only
    // their size decides.
    view.restoreState(c.scale, 0, 0);
    settings.MinZametka = c.minZametka;
    prepareWindow();
    EXPECT_EQ(placed().size(), c.drawn ? 1u : 0u);
  }
}

TEST_F(PaintPipelineTest, IndexGivesTheSameListsWithEachObjectOnce)
{
  add(Box(-1500, -1500, 1500, 1500).Typ(1), 1);  // registered in many cells
  add(Box(10, 10, 50, 50).Typ(1), 0);
  add(Box(90000, 90000, 90100, 90100).Typ(1), 0);  // far away: no candidate at all
  add(Box(200, 100, 260, 160).Typ(1), 1);
  prepareWindow();
  // A copy is needed because the next prepare refills the same lists.
  const DrawLists walked = lists;
  // Activated after the objects were added, so the index has to take in what the list already
  // holds.
  index.SetActive(true);
  prepareWindow();
  EXPECT_EQ(lists, walked);
  // Object 0 is found through many cells but must appear once, and list order must survive the
  // lookup by cell.
  EXPECT_EQ(lists[33], (DrawList{0, 3}));
  EXPECT_EQ(pipeline.preparedCount(), 3);
}

TEST_F(PaintPipelineTest, NestedPrepareFromTheHandlerReturnsAtOnce)
{
  add(Box(10, 10, 50, 50).Typ(1));
  host.filter = true;
  DrawLists other;
  // The handler runs in the middle of the outer prepare. The nested call must leave its lists, its
  // window and the running state alone, and since visible is not touched the object stays placed.
  host.onFiltered = [&](const TQELMapObjectMem&, bool&) {
    EXPECT_TRUE(pipeline.preparing());
    pipeline.prepare(view, other, false, 0, 0, 1, 1, true, settings);
  };
  prepareWindow();
  EXPECT_EQ(placed().size(), 1u);
  for (const DrawList& l : other)
    EXPECT_TRUE(l.empty());
  EXPECT_FALSE(pipeline.preparing());
  EXPECT_EQ(view.rectView(), (MapRect{0, 0, 400, 300}));  // the outer call's, not (0, 0)-(1, 1)
}

TEST_F(PaintPipelineTest, WholeRebuildFillsThenHostLayerThenObjects)
{
  add(Box(10, 10, 50, 50).Typ(1));
  canvas->SetClipRect({0, 0, 10, 10});  // left over from an interrupted rectangle rebuild
  host.onLayer = [](TCanvas& c) { c.FillRect({1, 2, 3, 4}); };
  // A value other than 1 that the rebuild has to reset.
  view.setPaintKoef(3.0f);
  // Drops the record of the SetClipRect above, so that entry 0 is the first call made by the
  // rebuild itself.
  rec->clear();
  rebuild();
  ASSERT_GE(rec->log().size(), 4u);
  EXPECT_EQ(rec->log()[0], "clip none");
  EXPECT_EQ(rec->log()[1], "fillrect brush=#008000/solid rect=(0,0)-(400,300)");
  EXPECT_EQ(rec->log()[2], "fillrect brush=#008000/solid rect=(1,2)-(3,4)");
  EXPECT_EQ(calls({"polygon"}).size(), 1u);
  ASSERT_EQ(host.layers.size(), 1u);
  EXPECT_EQ(host.layers[0], (MapRect{0, 0, 400, 300}));  // the window, without the margin
  EXPECT_FLOAT_EQ(view.paintKoef(), 1.0f);
}

TEST_F(PaintPipelineTest, TextureFillsTheBackgroundOnly)
{
  add(Box(10, 10, 50, 50).Typ(1));
  TBitmap grass(4, 4);
  host.onLayer = [](TCanvas& c) { c.FillRect({1, 2, 3, 4}); };
  rebuild({clBlue, &grass});
  ASSERT_GE(rec->log().size(), 2u);
  // With no clip left over, the log begins directly with the fill.
  EXPECT_EQ(rec->log()[0], "fillrect brush=pattern/4x4 rect=(0,0)-(400,300)");
  // The host layer sets no brush of its own, so this shows that the pattern was replaced by the
  // solid background colour before the host was called.
  EXPECT_EQ(rec->log()[1], "fillrect brush=#0000ff/solid rect=(1,2)-(3,4)");
}

TEST_F(PaintPipelineTest, RectangleRebuildClipsEachRectangleAndReleasesTheClip)
{
  add(Box(10, 10, 50, 50).Typ(1));     // near the first rectangle
  add(Box(300, 200, 350, 250).Typ(1));  // near the second
  // The rectangles lie far enough apart that each object is prepared for one of them only; its
  // polygon appears once in the log, between the clip and the release of its own rectangle.
  const TRect rects[] = {{0, 0, 60, 60}, {290, 190, 400, 300}};
  pipeline.rebuildRects(view, *canvas, rects, lists, {}, painter, paint, settings);
  EXPECT_EQ(calls({"clip", "fillrect", "polygon"}),
            (std::vector<std::string>{"clip (0,0)-(60,60)", "fillrect brush=#008000/solid rect=(0,0)-(60,60)",
                                      "polygon pts=(10,10)(50,10)(50,50)(10,50)", "clip none",
                                      "clip (290,190)-(400,300)",
                                      "fillrect brush=#008000/solid rect=(290,190)-(400,300)",
                                      "polygon pts=(300,200)(350,200)(350,250)(300,250)", "clip none"}));
  EXPECT_EQ(lists[32], (DrawList{1}));  // the lists of the last rectangle
  // The host draws its layer for the whole window each time; the clip keeps it inside.
  ASSERT_EQ(host.layers.size(), 2u);
  EXPECT_EQ(host.layers[1], (MapRect{0, 0, 400, 300}));
}

// The layer hook throws while the clip is set. The exception must reach the caller, and the clip
// must be gone afterwards, or later drawing would stay confined to the small rectangle.
TEST_F(PaintPipelineTest, ClipIsReleasedWhenDrawingRaises)
{
  host.onLayer = [](TCanvas&) { throw std::runtime_error("hook failed"); };
  const TRect r{0, 0, 60, 60};
  EXPECT_THROW(pipeline.rebuildRects(view, *canvas, std::span(&r, 1), lists, {}, painter, paint, settings),
               std::runtime_error);
  EXPECT_FALSE(canvas->HasClipRect());
  EXPECT_FALSE(pipeline.preparing());
}

// The margin in these cases is 29 pixels a side: 100 to 200 becomes 71 to 229. At 200 % the right
// edge is 400 + 29, cut to the client width of 400. The curve adds half its pen of 4, so 100 - 29
// - 2 = 69. The note reaches 32 + 40 = 72 pixels from its point: 200 - 72 = 128.
TEST(ObjectClientRectTest, BoxWidenedForHandlesAndClippedToTheClient)
{
  MapView view;
  view.setClientSize(400, 300);
  TQELMapObjectMem turned = Label({}).Typ(1).Corners({{100, 120}, {140, 80}, {180, 120}, {140, 160}});
  TQELMapObjectMem curve = Shape(okBezier, {{100, 100}, {150, 20}, {200, 100}, {250, 100}}).Typ(1).PenWidth(4);
  // Computed from this flat box the top would be 100 - 31 = 69; the expected 0 comes from the
  // control point at y = 20, clipped to the client.
  curve.Y = curve.Y2 = 100;  // a box that misses the bulge of the curve
  const struct {
    const char* what;
    TQELMapObjectMem obj;
    Integer scale;
    TRect expected;
  } cases[] = {
      {"polygon", Box(100, 100, 200, 150).Typ(1), 100, {71, 71, 229, 179}},
      {"polygon at 200 %", Box(100, 100, 200, 140).Typ(1), 200, {171, 171, 400, 300}},
      {"near the top-left corner", Box(5, 5, 20, 20).Typ(1), 100, {0, 0, 49, 49}},
      {"turned label: bounds of its corners", turned, 100, {71, 51, 209, 189}},
      {"curve: its points and half the pen", curve, 100, {69, 0, 281, 131}},
      {"note: its icon and 40 pixels around", Note(200, 100).Typ(1), 100, {128, 28, 272, 172}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view.restoreState(c.scale, 0, 0);
    EXPECT_EQ(ObjectClientRect(c.obj, view, 4, {32, 32}), c.expected);
  }
}

TEST(ObjectsBoundsTest, CoversEveryCornerOfTheTopLevelObjects)
{
  TQelMapList objects;
  // Recognisable values: an empty list must return false and leave them alone, and a successful
  // call must replace them rather than extend them.
  MapRect bounds{1, 2, 3, 4};
  EXPECT_FALSE(ObjectsBounds(objects, bounds));
  EXPECT_EQ(bounds, (MapRect{1, 2, 3, 4}));
  objects.AddObjectMem(Box(1000, 1200, 1100, 1250).Typ(1));
  objects.AddObjectMem(Label({}).Typ(1).Corners({{900, 1300}, {950, 1250}, {1000, 1300}, {950, 1350}}));
  ASSERT_TRUE(ObjectsBounds(objects, bounds));
  // Left and bottom come from the corners of the label, top and right from the box, so neither
  // object alone would give this result.
  EXPECT_EQ(bounds, (MapRect{900, 1200, 1100, 1350}));  // not stretched to the origin
}

}  // namespace
}  // namespace korvane
