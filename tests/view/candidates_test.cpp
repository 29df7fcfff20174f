// The candidate paths of hit testing and preparation: objects beyond the index's grid are
// still found and drawn, and the R-tree path answers exactly what the grid path answers, on
// the sample town and after edits made through the index's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/sampletown.h"
#include "platform/bitmap.h"
#include "view/hittest.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

// Icons of every size, from none at all to wider than a grid cell at Scale 100: a picture
// named by a number n gets a size from the table (width and height from different rows), any
// other name 32 x 32. `grown` adds to every size, as another collection would.
class Hosts final : public HitTestHost, public PipelineHost {
 public:
  const TBitmap& GetIcon(const AnsiString&, const AnsiString&) override { return icon; }
  TSize GetIconSize(std::string_view, std::string_view NamePic) override
  {
    static constexpr Integer kSizes[] = {0, 1, 7, 16, 32, 48, 100, 256, 2500};
    unsigned n = 0;
    bool number = !NamePic.empty();
    for (const char c : NamePic)
      number = number && c >= '0' && c <= '9', n = n * 10 + unsigned(c - '0');
    if (!number)
      return {32 + grown, 32 + grown};
    return {kSizes[n % std::size(kSizes)] + grown, kSizes[(n / 3 + 4) % std::size(kSizes)] + grown};
  }
  std::uint64_t IconSizesRevision() override { return revision; }
  bool mpEdit() const override { return true; }
  bool Filter() const override { return false; }
  bool GetFilterMassiv(Integer) const override { return true; }
  bool UseIndex() const override { return useIndex; }

  TBitmap icon{32, 32};
  bool useIndex = true;
  Integer grown = 0;
  std::uint64_t revision = 1;
};

// One list seen through three paths: the R-tree, the grid, and (index off) every object.
struct Paths {
  explicit Paths(TQelMapList& list) : objects(list)
  {
    view.setClientSize(1024, 768);
    index.SetActive(true);
    gridHits.SetFastCandidates(false);
    gridPipeline.setFastCandidates(false);
    // The parts of a parallel preparation, run one after another, from the first candidate on.
    partsPipeline.setParallel([](int count, const std::function<void(int)>& task) {
      for (int i = count - 1; i >= 0; --i)
        task(i);
    }, 3, 0);
  }

  std::vector<Integer> find(HitTester& hits, Single x, Single y)
  {
    hits.FindObject(x, y);
    return hits.Found();
  }
  std::vector<Integer> findFast(Single x, Single y) { return find(fastHits, x, y); }
  std::vector<Integer> findGrid(Single x, Single y) { return find(gridHits, x, y); }
  std::vector<Integer> findAll(Single x, Single y)
  {
    hosts.useIndex = false;
    auto r = find(fastHits, x, y);
    hosts.useIndex = true;
    return r;
  }

  DrawLists prepare(PaintPipeline& pipeline, const MapRect& w)
  {
    DrawLists lists;
    pipeline.prepare(view, lists, false, w.X1, w.Y1, w.X2, w.Y2, true, settings);
    return lists;
  }
  DrawLists prepareFast(const MapRect& w) { return prepare(fastPipeline, w); }
  DrawLists prepareGrid(const MapRect& w) { return prepare(gridPipeline, w); }
  DrawLists prepareAll(const MapRect& w) { return prepare(allPipeline, w); }
  DrawLists prepareParts(const MapRect& w) { return prepare(partsPipeline, w); }
  //! The whole of what ObjectsBounds gives, widened by a little.
  MapRect whole() const
  {
    MapRect b{};
    if (!ObjectsBounds(objects, b))
      return b;
    return {b.X1 - 10, b.Y1 - 10, b.X2 + 10, b.Y2 + 10};
  }

  TQelMapList& objects;
  TQelMapIndex index{objects};
  MapView view;
  Hosts hosts;
  PrepareSettings settings;
  HitTester fastHits{objects, index, view, hosts};
  HitTester gridHits{objects, index, view, hosts};
  PaintPipeline fastPipeline{objects, index, hosts};
  PaintPipeline gridPipeline{objects, index, hosts};
  TQelMapIndex offIndex{objects};  //!< never switched on: the walk of every object
  PaintPipeline allPipeline{objects, offIndex, hosts};
  PaintPipeline partsPipeline{objects, index, hosts};
};

bool contains(const std::vector<Integer>& v, Integer p) { return std::find(v.begin(), v.end(), p) != v.end(); }
bool contains(const DrawLists& lists, Integer p)
{
  return std::any_of(lists.begin(), lists.end(), [p](const DrawList& l) { return contains(l, p); });
}

// Buildings beyond x = 63,500 used to cover no cell: neither found nor drawn with the index on.
TEST(CandidatesTest, ObjectsBeyondTheGridAreFoundAndDrawn)
{
  TQelMapList list;
  list.AddObjectMem(Box(0, 0, 100, 100).Typ(1));
  const Integer east = list.AddObjectMem(Box(70000, 0, 70400, 400).Typ(1));       // wholly east of the grid
  const Integer across = list.AddObjectMem(Box(63000, 1000, 69000, 1400).Typ(1));  // reaching out of it
  const Integer far = list.AddObjectMem(Box(-2e6f, -2e6f, -1.9e6f, -1.9e6f).Typ(1));
  Paths paths(list);
  const MapRect eastWindow{69000, -1000, 72000, 2000};

  // Each check: FindObject at a point of each object outside the grid, and a window there.
  const auto check = [&](Integer e, Integer a, Integer f, const char* when) {
    SCOPED_TRACE(when);
    for (const auto& [p, x, y] : {std::tuple{e, 70200.f, 200.f}, {a, 68000.f, 1200.f}, {f, -1.95e6f, -1.95e6f}}) {
      EXPECT_TRUE(contains(paths.findFast(x, y), p)) << x;
      EXPECT_TRUE(contains(paths.findGrid(x, y), p)) << x;
      EXPECT_EQ(paths.findFast(x, y), paths.findAll(x, y));
    }
    const DrawLists fast = paths.prepareFast(eastWindow);
    EXPECT_TRUE(contains(fast, e));
    EXPECT_TRUE(contains(fast, a));
    EXPECT_EQ(fast, paths.prepareGrid(eastWindow));
    EXPECT_EQ(fast, paths.prepareAll(eastWindow));
  };
  check(east, across, far, "after load");

  // A move into the grid and back out again, through the index's protocol.
  TRect r;
  paths.index.GetRect(east, r);
  paths.index.DelObject(r, east);
  list.Put(east, Box(1000, 1000, 1400, 1400).Typ(1));
  paths.index.AddObject(east);
  EXPECT_FALSE(contains(paths.findGrid(70200, 200), east));
  EXPECT_FALSE(contains(paths.findFast(70200, 200), east));
  EXPECT_TRUE(contains(paths.findFast(1200, 1200), east));
  paths.index.GetRect(east, r);
  paths.index.DelObject(r, east);
  list.Put(east, Box(70000, 0, 70400, 400).Typ(1));
  paths.index.AddObject(east);
  check(east, across, far, "after moves");

  // Removal of the object before them, then an insertion there.
  paths.index.GetRect(0, r);
  paths.index.DelObject(r, 0);
  list.DeleteObject(0);
  paths.index.DecFrom(0);
  check(east - 1, across - 1, far - 1, "after a removal");
  list.InsertObjectMem(0, Box(0, 0, 100, 100).Typ(1));
  paths.index.IncFrom(0);
  paths.index.AddObject(0);
  check(east, across, far, "after an insertion");

  // The east building and the far one swap places, as a z-order step does.
  paths.index.Renum(east, -1);
  paths.index.Renum(far, east);
  paths.index.Renum(-1, far);
  const TQELMapObjectMem a = list.Get(east);
  list.Put(east, list.Get(far));
  list.Put(far, a);
  check(far, across, east, "after renumbering");

  // Removed for good: found by nobody.
  paths.index.GetRect(far, r);
  paths.index.DelObject(r, far);
  list.DeleteObject(far);
  paths.index.DecFrom(far);
  EXPECT_TRUE(paths.findFast(70200, 200).empty());
  EXPECT_TRUE(paths.findGrid(70200, 200).empty());
}

// A note is hit by its icon around its point, at the current scale: the fast path asks only
// within the largest icon's reach, and must still answer what the grid's block answers for
// icons of every size, for notes whose stored box is not at their point, and after the host's
// pictures change.
TEST(CandidatesTest, NotesAreFoundAsFarAsTheirIconsReach)
{
  TQelMapList list;
  std::vector<Integer> notes;
  for (int n = 0; n < 27; ++n) {
    const Single x = Single(n % 9) * 700.f - 2800, y = Single(n / 9) * 900.f - 900;
    notes.push_back(list.AddObjectMem(Note(x, y, "Default", IntToStr(n)).Typ(1)));
  }
  // A note whose box (as a file may hold it) lies away from its point, and one with no
  // name in the table.
  TQELMapObjectMem off = Note(100, 2500, "Default", "7").Typ(1);
  off.X = off.X1 = off.X2 = off.X3 = 1900;
  off.Y = off.Y1 = off.Y2 = off.Y3 = 2600;
  notes.push_back(list.AddObjectMem(off));
  // One whose box has a NaN corner: in every answer of the grid, and of both fast queries.
  TQELMapObjectMem unplaced = Note(1200, 1800, "Default", "4").Typ(1);
  unplaced.X2 = std::numeric_limits<Single>::quiet_NaN();
  notes.push_back(list.AddObjectMem(unplaced));
  notes.push_back(list.AddObjectMem(Note(-1500, 2500, "Other", "Pic").Typ(1)));
  list.AddObjectMem(Box(-3000, -1000, 3000, 3000).Typ(1));  // under all of them
  Paths paths(list);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> around(-1400, 1400);
  const auto compareAround = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Integer scale : {1, 3, 10, 100, 1000}) {
      paths.view.setScale(scale);
      for (const Integer p : notes) {
        const NoteView v = DetailNoteView(list[p]);
        const TSize icon = paths.hosts.GetIconSize(v.NameLib, v.NamePic);
        const Single hw = Single(icon.cx * 100.0 / scale / 2), hh = Single(icon.cy * 100.0 / scale / 2);
        // The icon's edges exactly, just beyond them, and random points about the note.
        const std::pair<Single, Single> at[] = {{v.X + hw, v.Y},      {v.X - hw, v.Y + hh},
                                                {v.X, v.Y - hh},      {std::nextafter(v.X + hw, 1e9f), v.Y},
                                                {v.X + around(rng), v.Y + around(rng)}};
        for (const auto& [x, y] : at)
          ASSERT_EQ(paths.findFast(x, y), paths.findGrid(x, y)) << "note " << p << " scale " << scale << " at " << x
                                                                << "," << y;
      }
    }
  };
  compareAround("icons as they are");
  // At Scale 100 the note of 2500-pixel icons reaches 1250 units: found from another cell.
  paths.view.setScale(100);
  const NoteView big = DetailNoteView(list[notes[8]]);
  ASSERT_EQ(paths.hosts.GetIconSize(big.NameLib, big.NamePic).cx, 2500);
  EXPECT_TRUE(contains(paths.findFast(big.X + 1200, big.Y), notes[8]));

  // Bigger pictures: a note beyond the old largest reach is found once the host says so.
  const Single far = 32 / 2 + 30;  // beyond a 32-pixel icon's half width at Scale 100
  EXPECT_FALSE(contains(paths.findFast(-1500 + far, 2500), notes.back()));
  paths.hosts.grown = 100;
  paths.hosts.revision = 2;
  EXPECT_TRUE(contains(paths.findFast(-1500 + far, 2500), notes.back()));
  compareAround("icons grown");
  // A host that cannot tell when its pictures change is asked every time.
  paths.hosts.grown = 0;
  paths.hosts.revision = 0;
  EXPECT_FALSE(contains(paths.findFast(-1500 + far, 2500), notes.back()));
  compareAround("icons asked every time");
}

class SampleTownCandidates : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    SampleTownOptions opt;
    opt.buildings = 1500;
    town_ = new MapFileContent(MakeSampleTown(opt));
  }
  static void TearDownTestSuite()
  {
    delete town_;
    town_ = nullptr;
  }

  // Random points (building centres and uniform ones) and windows at several scales, each
  // answered by the R-tree path and the grid path alike.
  static void compare(Paths& paths, std::mt19937& rng, int points, int windows)
  {
    MapRect b{};
    ASSERT_TRUE(ObjectsBounds(paths.objects, b));
    std::uniform_real_distribution<float> ux(b.X1 - 2000, b.X2 + 2000), uy(b.Y1 - 2000, b.Y2 + 2000);
    const Integer n = paths.objects.Count();
    for (int i = 0; i < points; ++i) {
      Single x = ux(rng), y = uy(rng);
      if (i % 2 == 0 && n > 0) {
        const TQELMapObjectMem& o = paths.objects[Integer(rng() % std::uint32_t(n))];
        x = (o.X + o.X2) / 2;
        y = (o.Y + o.Y2) / 2;
      }
      ASSERT_EQ(paths.findFast(x, y), paths.findGrid(x, y)) << "point " << x << "," << y;
    }
    const Integer scales[] = {1, 5, 20, 100, 400};
    for (int i = 0; i < windows; ++i) {
      const Integer scale = scales[std::size_t(i) % std::size(scales)];
      paths.view.setScale(scale);
      const Single w = 1024 * 100.f / Single(scale), h = 768 * 100.f / Single(scale);
      const Single x = ux(rng) - w / 2, y = uy(rng) - h / 2;
      const MapRect r{x, y, x + w, y + h};
      ASSERT_EQ(paths.prepareFast(r), paths.prepareGrid(r)) << "window at " << x << "," << y << " scale " << scale;
    }
    compareWhole(paths);
  }

  // The whole map at the scales that show all of it, with several size limits: the fast path
  // leaves out the shapes too small to be drawn before testing them, and must still give the
  // very lists the grid gives (and the parallel parts too).
  static void compareWhole(Paths& paths)
  {
    const PrepareSettings kept = paths.settings;
    const MapRect w = paths.whole();
    for (const Integer objectView : {0, 3, 12})
      for (const Integer scale : {1, 2, 3, 25}) {
        paths.settings.ObjectView = objectView;
        paths.settings.MinZametka = 2;
        paths.view.setScale(scale);
        const DrawLists grid = paths.prepareGrid(w);
        ASSERT_EQ(paths.prepareFast(w), grid) << "scale " << scale << " limit " << objectView;
        ASSERT_EQ(paths.prepareParts(w), grid) << "scale " << scale << " limit " << objectView;
      }
    paths.settings = kept;
  }

  static MapFileContent* town_;
};

MapFileContent* SampleTownCandidates::town_ = nullptr;

TEST(CandidatesTest, WholeMapPreparedWithoutTheIndexGivesTheSameLists)
{
  // After an answer holding most of a large list, the fast path takes every object as a
  // candidate; its lists must stay those of the grid, the walk of every object and the
  // parallel parts, on the next views too, after edits, and once zoomed in again.
  SampleTownOptions opt;
  opt.buildings = 7000;
  TQelMapList list = MakeSampleTown(opt).objects;
  ASSERT_GE(list.Count(), 4096);
  Paths paths(list);
  const MapRect w = paths.whole();
  const auto same = [&](const MapRect& r, const char* what) {
    const DrawLists grid = paths.prepareGrid(r);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(paths.prepareFast(r), grid) << what << ", round " << round;
      ASSERT_EQ(paths.prepareParts(r), grid) << what << ", round " << round;
    }
    ASSERT_EQ(paths.prepareAll(r), grid) << what;
  };
  for (const Integer objectView : {0, 3, 12})
    for (const Integer scale : {1, 3, 5, 25}) {
      paths.settings.ObjectView = objectView;
      paths.view.setScale(scale);
      same(w, "whole map");
    }
  // Edits through the index, then the whole map again and a street window.
  paths.settings.ObjectView = 0;
  paths.view.setScale(5);
  same(w, "whole map");
  std::mt19937 rng(99);
  TRect cells;
  for (int step = 0; step < 60; ++step) {
    const Integer p = Integer(rng() % std::uint32_t(list.Count()));
    if (step % 3 == 0) {
      paths.index.GetRect(p, cells);
      paths.index.DelObject(cells, p);
      list.DeleteObject(p);
      paths.index.DecFrom(p);
    } else {
      TQELMapObjectMem o = list.Get(p);
      const Single d = Single(rng() % 2000) - 1000;
      o.X += d, o.X1 += d, o.X2 += d, o.X3 += d;
      paths.index.GetRect(p, cells);
      paths.index.DelObject(cells, p);
      list.Put(p, o);
      paths.index.AddObject(p);
    }
  }
  same(w, "whole map after edits");
  paths.view.setScale(150);
  const Single cx = (w.X1 + w.X2) / 2, cy = (w.Y1 + w.Y2) / 2;
  same({cx - 300, cy - 250, cx + 380, cy + 260}, "street window after the whole map");
  same(w, "whole map again");
}

// Shapes of sizes on both sides of every power of two, at zooms where a power of two times the
// zoom is exactly the size limit: the shapes the fast path may skip are only those the size
// rule drops, so every list matches the grid's and the walk of every object.
TEST(CandidatesTest, SizeLimitsAtTheEdgesOfTheSizeClasses)
{
  TQelMapList list;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> place(-50000, 50000);
  for (int c = 0; c <= 22; ++c) {
    const Single size = std::ldexp(1.f, c);
    for (const Single s : {std::nextafter(size, 0.f), size, std::nextafter(size, 1e30f), size * 0.75f, size * 1.5f})
      for (int k = 0; k < 2; ++k) {
        const Single x = place(rng), y = place(rng);
        // Wide or tall, and turned: the size is taken from (X, Y)-(X2, Y2), not the bounds.
        TQELMapObjectMem o = k == 0 ? Box(x, y, x + s, y + 1).Typ(1) : Box(x, y, x + 1, y - s).Typ(1);
        if (c % 3 == 0)
          o.X1 = o.X3 = x - 3 * s;
        list.AddObjectMem(o);
      }
  }
  list.AddObjectMem(Note(10, 10, "Default", "1").Typ(1));
  TQELMapObjectMem nan = Box(0, 0, 5000, 5000).Typ(1);
  nan.Y3 = std::numeric_limits<Single>::quiet_NaN();
  list.AddObjectMem(nan);
  TQELMapObjectMem huge = Box(-1e30f, -5, 1e30f, 5).Typ(1);
  list.AddObjectMem(huge);
  Paths paths(list);
  const MapRect w = paths.whole();
  for (const Integer scale : {1, 2, 4, 25, 50, 100, 400, 3200, 10000})
    for (const Integer objectView : {0, 1, 2, 3, 8, 32, 128}) {
      paths.view.setScale(scale);
      paths.settings.ObjectView = objectView;
      const DrawLists all = paths.prepareAll(w);
      ASSERT_EQ(paths.prepareFast(w), all) << "scale " << scale << " limit " << objectView;
      ASSERT_EQ(paths.prepareGrid(w), all) << "scale " << scale << " limit " << objectView;
      ASSERT_EQ(paths.prepareParts(w), all) << "scale " << scale << " limit " << objectView;
    }
}

TEST(CandidatesTest, PreparationInStripsLosesNothingAtTheStripEdges)
{
  // A parallel preparation may ask the index in side by side strips of the rectangle. Boxes
  // on an edge, ending or starting there, or one step of a float beside it, are in the
  // lists just once, as on one thread.
  const MapRect w{-1000.3f, -500, 2000.7f, 500};
  constexpr int kWays = 3;  // as Paths sets up its parallel pipeline
  TQelMapList list;
  for (int p = 0; p <= kWays; ++p) {
    const double lo = w.X1, hi = w.X2;
    const Single e = p == kWays ? w.X2 : Single(lo + (hi - lo) * p / kWays);
    const Single before = std::nextafter(e, -1e30f), after = std::nextafter(e, 1e30f);
    for (const auto& [x1, x2] : {std::pair(e, e), std::pair(e - 40, e), std::pair(e, e + 40), std::pair(before, before),
                                 std::pair(after, after), std::pair(e - 40, before), std::pair(after, e + 40)})
      list.AddObjectMem(Box(x1, -100, x2, 100).Typ(1));
  }
  list.AddObjectMem(Box(w.X1 - 5000, -20, w.X2 + 5000, 20).Typ(1));  // across every strip
  Paths paths(list);
  const DrawLists all = paths.prepareAll(w);
  std::size_t listed = 0;
  for (const DrawList& l : all)
    listed += l.size();
  // All but the four boxes a float step beyond the rectangle's left and right sides.
  ASSERT_EQ(listed, std::size_t(list.Count()) - 4);
  for (int round = 0; round < 3; ++round)  // the strips are used once a large answer was seen
    EXPECT_EQ(paths.prepareParts(w), all) << round;
}

TEST_F(SampleTownCandidates, FastPathAnswersWhatTheGridAnswers)
{
  TQelMapList list = town_->objects;
  Paths paths(list);
  std::mt19937 rng(17);
  compare(paths, rng, 2000, 200);
  // A finer grid and a small covered square (most of the town beyond it) answer alike too.
  paths.index.Remap(300, 300);
  compare(paths, rng, 300, 40);
  paths.index.SetMaxMapSize(6000);
  compare(paths, rng, 300, 40);
}

TEST_F(SampleTownCandidates, FastPathFollowsEditsThroughTheIndex)
{
  TQelMapList list = town_->objects;
  Paths paths(list);
  std::mt19937 rng(2024);
  MapRect b{};
  ASSERT_TRUE(ObjectsBounds(list, b));
  std::uniform_real_distribution<float> ux(b.X1, b.X2), uy(b.Y1, b.Y2), extent(10, 3000);
  // Copies of town objects moved to a random place (notes and labels included).
  const auto moved = [&](Integer from) {
    TQELMapObjectMem o = list.Get(from);
    const Single dx = ux(rng) - o.X, dy = uy(rng) - o.Y;
    o.X += dx, o.X1 += dx, o.X2 += dx, o.X3 += dx;
    o.Y += dy, o.Y1 += dy, o.Y2 += dy, o.Y3 += dy;
    if (rng() % 4 == 0)
      o = Box(o.X, o.Y, o.X + extent(rng), o.Y + extent(rng)).Typ(1);
    return o;
  };
  TRect r;
  for (int step = 0; step < 400; ++step) {
    const Integer n = list.Count();
    const Integer p = Integer(rng() % std::uint32_t(n));
    switch (rng() % 5) {
      case 0: {  // change
        const TQELMapObjectMem o = moved(p);
        paths.index.GetRect(p, r);
        paths.index.DelObject(r, p);
        list.Put(p, o);
        paths.index.AddObject(p);
        break;
      }
      case 1:  // delete
        paths.index.GetRect(p, r);
        paths.index.DelObject(r, p);
        list.DeleteObject(p);
        paths.index.DecFrom(p);
        break;
      case 2: {  // insert
        const TQELMapObjectMem o = moved(p);
        list.InsertObjectMem(p, o);
        paths.index.IncFrom(p);
        paths.index.AddObject(p);
        break;
      }
      case 3:  // append
        list.AddObjectMem(moved(p));
        paths.index.AddObject(list.Count() - 1);
        break;
      case 4: {  // swap through a free position
        const Integer q = Integer(rng() % std::uint32_t(n));
        if (q == p)
          break;
        paths.index.Renum(p, -1);
        paths.index.Renum(q, p);
        paths.index.Renum(-1, q);
        const TQELMapObjectMem a = list.Get(p);
        list.Put(p, list.Get(q));
        list.Put(q, a);
        break;
      }
    }
    if (step % 50 == 49)
      compare(paths, rng, 100, 10);
  }
  compare(paths, rng, 400, 40);
  paths.index.Reindex();  // a rebuild from the list answers the same as the kept structures
  compare(paths, rng, 200, 20);
}

}  // namespace
}  // namespace korvane
