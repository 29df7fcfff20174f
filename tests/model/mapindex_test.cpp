// Tests of TQelMapIndex: cell arithmetic, grid sizes, maintenance, queries, and a random
// walk of list edits that checks the index invariant as it goes.
#include "model/mapindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <random>
#include <vector>

#include "model/maplist.h"

#include "support/map_builder.h"

using namespace korvane;
using namespace korvane::testing;

namespace {

void setBox(TQELMapObjectMem& o, Single x1, Single y1, Single x2, Single y2)
{
  const TQELMapObjectMem b = BoxOnly(x1, y1, x2, y2);
  o.X = b.X, o.Y = b.Y, o.X1 = b.X1, o.Y1 = b.Y1, o.X2 = b.X2, o.Y2 = b.Y2, o.X3 = b.X3,
  o.Y3 = b.Y3;
}

// Every cell holds exactly the positions whose cell rectangle covers it, each once.
::testing::AssertionResult IndexMatchesList(const TQelMapIndex& index, const TQelMapList& list)
{
  const Integer rows = index.Rows();
  std::vector<std::vector<Integer>> want(std::size_t(index.Columns()) * std::size_t(rows));
  for (Integer p = 0; p < list.Count(); ++p) {
    TRect k{0, 0, -1, -1};
    index.GetRect(p, k);
    for (Integer c = k.Left; c <= k.Right; ++c)
      for (Integer r = k.Top; r <= k.Bottom; ++r)
        want[std::size_t(c) * std::size_t(rows) + std::size_t(r)].push_back(p);
  }
  for (Integer c = 0; c < index.Columns(); ++c)
    for (Integer r = 0; r < rows; ++r) {
      const auto cell = index.Kletka(c, r);
      std::vector<Integer> got(cell.begin(), cell.end());
      std::sort(got.begin(), got.end());
      if (got != want[std::size_t(c) * std::size_t(rows) + std::size_t(r)])
        return ::testing::AssertionFailure()
               << "cell (" << c << "," << r << ") holds " << got.size() << " positions, expected "
               << want[std::size_t(c) * std::size_t(rows) + std::size_t(r)].size();
    }
  // The overflow holds exactly the positions whose box is not wholly inside the square.
  std::vector<Integer> outside;
  for (Integer p = 0; p < list.Count(); ++p) {
    const TQELMapObjectMem& o = list[p];
    const auto [minX, maxX] = std::minmax({o.X, o.X1, o.X2, o.X3});
    const auto [minY, maxY] = std::minmax({o.Y, o.Y1, o.Y2, o.Y3});
    const bool nan = std::isnan(o.X + o.X1 + o.X2 + o.X3 + o.Y + o.Y1 + o.Y2 + o.Y3);
    if (nan || !(index.ColumnOf(minX) >= 0 && index.RowOf(minY) >= 0 && index.ColumnOf(maxX) < index.Columns() &&
          index.RowOf(maxY) < index.Rows()))
      outside.push_back(p);
  }
  std::vector<Integer> overflow(index.Overflow().begin(), index.Overflow().end());
  std::sort(overflow.begin(), overflow.end());
  if (overflow != outside)
    return ::testing::AssertionFailure() << "overflow holds " << overflow.size() << " positions, expected "
                                         << outside.size();
  return ::testing::AssertionSuccess();
}

struct QelMapIndexTest : ::testing::Test {
  TQelMapList list;
  TQelMapIndex index{list};
  Integer add(Single x1, Single y1, Single x2, Single y2)
  {
    return list.AddObjectMem(BoxOnly(x1, y1, x2, y2));
  }
};

}  // namespace

TEST_F(QelMapIndexTest, ConstructionValues)
{
  EXPECT_FALSE(index.Active());
  EXPECT_EQ(&index.List(), &list);
  EXPECT_EQ(index.MaxMapSize(), 128000);
  EXPECT_EQ(index.SizeX(), 1000);
  EXPECT_EQ(index.SizeY(), 1000);
  EXPECT_EQ(index.Columns(), 128);
  EXPECT_EQ(index.Rows(), 128);
  EXPECT_EQ(index.OffsetX(), 64);
  EXPECT_EQ(index.OffsetY(), 64);
  EXPECT_EQ(index.ResultCount(), 0);
}

TEST_F(QelMapIndexTest, ColumnOfRoundsHalvesToEven)
{
  const float big = std::numeric_limits<float>::max();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Single x;
    Integer column;
  };
  const Case cases[] = {
      {0, 64},       {400, 64},    {499.9f, 64}, {500, 64},   {600, 65},   {1500, 66},
      {2500, 66},    {-500, 64},   {-1500, 62},  {-64500, 0}, {63500, 128}, // 63.5 -> 64 (even)
      {-70000, -2},  {big, 129},   {-big, -2},   {inf, 129},  {-inf, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.ColumnOf(c.x), c.column) << c.x;
    EXPECT_EQ(index.RowOf(c.x), c.column) << c.x;
  }
  EXPECT_EQ(index.ColumnOf(std::numeric_limits<float>::quiet_NaN()), -2);
}

TEST_F(QelMapIndexTest, CellRectangleOfObjects)
{
  index.SetActive(true);
  const float big = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    TQELMapObjectMem obj;
    TRect cells;  // inclusive; Left > Right or Top > Bottom: no cell
  };
  TQELMapObjectMem rotated = BoxOnly(0, 0, 0, 0);
  rotated.X = 3000, rotated.Y = 0, rotated.X1 = 0, rotated.Y1 = 2000;  // corners in any order
  rotated.X2 = -1000, rotated.Y2 = -1000, rotated.X3 = 500, rotated.Y3 = 4000;
  const Case cases[] = {
      {BoxOnly(400, 0, 600, 10), {64, 64, 65, 64}},
      {BoxOnly(-1e6f, 0, 1e6f, 0), {0, 64, 127, 64}},       // wider than the grid
      {BoxOnly(-big, -big, big, big), {0, 0, 127, 127}},     // the whole float range
      {BoxOnly(70000, 0, 80000, 0), {129, 64, 127, 64}},     // right of the grid
      {BoxOnly(-90000, 0, -80000, 0), {0, 64, -2, 64}},      // left of the grid
      {BoxOnly(0, 0, nan, 10), {0, 0, -1, -1}},
      {rotated, {63, 63, 67, 68}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    list.Clear();
    list.AddObjectMem(cases[i].obj);
    TRect r{-7, -7, -7, -7};
    index.GetRect(0, r);
    if (cases[i].cells.Left <= cases[i].cells.Right && cases[i].cells.Top <= cases[i].cells.Bottom)
      EXPECT_EQ(r, cases[i].cells) << "case " << i;
    else
      EXPECT_TRUE(r.Left > r.Right || r.Top > r.Bottom) << "case " << i;
    index.Reindex();
    EXPECT_TRUE(IndexMatchesList(index, list)) << "case " << i;
  }
}

TEST_F(QelMapIndexTest, ObjectIsEnteredIntoItsCells)
{
  add(400, 0, 600, 10);
  index.SetActive(true);
  EXPECT_EQ(index.Kletka(64, 64).size(), 1u);
  EXPECT_EQ(index.Kletka(65, 64).size(), 1u);
  EXPECT_EQ(index.Kletka(66, 64).size(), 0u);
  EXPECT_EQ(index.Kletka(64, 65).size(), 0u);

  const Integer wide = add(-1e6f, 5, 1e6f, 5);
  index.AddObject(wide);
  for (Integer c = 0; c < index.Columns(); ++c)
    EXPECT_EQ(std::count(index.Kletka(c, 64).begin(), index.Kletka(c, 64).end(), wide), 1) << c;
  EXPECT_TRUE(IndexMatchesList(index, list));
}

TEST_F(QelMapIndexTest, AddObjectTwiceKeepsOneEntryPerCell)
{
  add(400, 0, 600, 10);
  index.SetActive(true);
  index.AddObject(0);
  index.AddKletka(64, 64, 0);
  EXPECT_EQ(index.Kletka(64, 64).size(), 1u);
  EXPECT_EQ(index.Kletka(65, 64).size(), 1u);
}

TEST_F(QelMapIndexTest, QueryInsideOneCellAnswersTheBlockAround)
{
  // Object 0 sits in cell (64,64), 1 in (65,65), 2 spans (63..65, 64) and 3 in (67,64),
  // outside the 3x3 block around (64,64).
  add(0, 0, 10, 10);
  add(1000, 1000, 1010, 1010);
  add(-1000, 0, 1000, 0);
  add(3000, 0, 3000, 0);
  index.SetActive(true);
  index.GetObjects(100, 100, 200, 200);
  EXPECT_EQ(index.Result(), (std::vector<Integer>{0, 1, 2, 2, 2}));
  EXPECT_EQ(index.ResultCount(), 5);

  // Corners given the other way round describe the same rectangle.
  index.GetObjects(2900, 100, -900, 0);
  const std::vector<Integer> reversed = index.Result();
  index.GetObjects(-900, 0, 2900, 100);
  EXPECT_EQ(reversed, index.Result());
  EXPECT_EQ(std::count(reversed.begin(), reversed.end(), 3), 1);
}

TEST_F(QelMapIndexTest, QueryEdgesAndOddInput)
{
  add(-1e6f, -1e6f, 1e6f, 1e6f);  // every cell
  index.SetActive(true);
  const float big = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Single x1, y1, x2, y2;
    Integer count;
  };
  const Case cases[] = {
      // The object reaches beyond the square, so every answer holds it once more.
      {0, 0, 0, 0, 9 + 1},
      {-big, -big, big, big, 128 * 128 + 1},
      {-64500, 0, -64500, 0, 2 * 3 + 1},      // column 0: only the widened side inside
      {80000, 0, 90000, 0, 1},                 // wholly right of the grid: still there
      {64000, 0, 64000, 0, 1 * 3 + 1},         // column 128 widened back to 127
      {nan, 0, 10, 10, 0},
  };
  for (const Case& c : cases) {
    index.GetObjects(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(index.ResultCount(), c.count) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(QelMapIndexTest, InactiveIndexKeepsItsLastAnswer)
{
  add(0, 0, 10, 10);
  index.SetActive(true);
  index.GetObjects(0, 0, 0, 0);
  ASSERT_EQ(index.ResultCount(), 1);
  index.SetActive(false);
  EXPECT_EQ(index.ResultCount(), 0);  // switching off clears the result with the cells
  index.GetObjects(0, 0, 0, 0);
  EXPECT_EQ(index.ResultCount(), 0);
  index.SetActive(true);
  index.GetObjects(0, 0, 0, 0);
  ASSERT_EQ(index.ResultCount(), 1);

  TQelMapList other;
  other.AddObjectMem(BoxOnly(0, 0, 0, 0));
  TQelMapIndex idle(other);
  idle.GetObjects(0, 0, 0, 0);
  EXPECT_EQ(idle.ResultCount(), 0);
  // Nothing but the size changes works while inactive.
  idle.AddObject(0);
  idle.AddKletka(64, 64, 0);
  EXPECT_EQ(idle.Kletka(64, 64).size(), 0u);
  TRect r{1, 2, 3, 4};
  idle.GetRect(0, r);
  EXPECT_EQ(r, (TRect{1, 2, 3, 4}));
}

TEST_F(QelMapIndexTest, IncDecAndRenumShiftStoredPositions)
{
  for (int i = 0; i < 8; ++i)
    add(0, 0, 0, 0);  // all in cell (64,64)
  index.SetActive(true);
  auto cell = [&] {
    return std::vector<Integer>(index.Kletka(64, 64).begin(), index.Kletka(64, 64).end());
  };
  index.DelObject(TRect{64, 64, 64, 64}, 5);
  index.DecFrom(5);
  EXPECT_EQ(cell(), (std::vector<Integer>{0, 1, 2, 3, 4, 5, 6}));
  index.IncFrom(3);
  EXPECT_EQ(cell(), (std::vector<Integer>{0, 1, 2, 4, 5, 6, 7}));
  index.Renum(7, 3);
  EXPECT_EQ(cell(), (std::vector<Integer>{0, 1, 2, 4, 5, 6, 3}));
  index.DelKletka(64, 64, 42);  // absent: nothing
  index.DelKletka(500, 64, 0);  // outside the grid: nothing
  EXPECT_EQ(cell().size(), 7u);
}

TEST_F(QelMapIndexTest, GridSizeChanges)
{
  add(400, 0, 600, 10);
  add(-50000, -50000, -49000, -49000);
  index.SetActive(true);
  struct Step {
    enum { Remap, MaxSize } what;
    Integer a, b;
    Integer sizeX, sizeY, columns, rows, offsetX, offsetY, maxMapSize;
  };
  const Step steps[] = {
      {Step::Remap, 1200, 1200, 1200, 1200, 106, 106, 53, 53, 128000},
      {Step::Remap, 1200, 1200, 1200, 1200, 106, 106, 53, 53, 128000},  // same: nothing
      {Step::Remap, 0, 0, 1200, 1200, 106, 106, 53, 53, 128000},        // refused
      {Step::Remap, -5, 100, 1200, 1200, 106, 106, 53, 53, 128000},     // refused
      {Step::Remap, 200000, 1000, 1200, 1200, 106, 106, 53, 53, 128000},// no column: refused
      {Step::Remap, 1, 1, 1200, 1200, 106, 106, 53, 53, 128000},        // too many cells
      {Step::Remap, 1000, 500, 1000, 500, 128, 256, 64, 128, 128000},
      {Step::Remap, 1000, 1000, 1000, 1000, 128, 128, 64, 64, 128000},
      {Step::MaxSize, 64000, 0, 1000, 1000, 64, 64, 32, 32, 64000},
      {Step::MaxSize, 0, 0, 1000, 1000, 64, 64, 32, 32, 64000},         // refused
      {Step::MaxSize, -1000, 0, 1000, 1000, 64, 64, 32, 32, 64000},     // refused
      {Step::MaxSize, 128000, 0, 1000, 1000, 128, 128, 64, 64, 128000},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    if (s.what == Step::Remap)
      index.Remap(s.a, s.b);
    else
      index.SetMaxMapSize(s.a);
    EXPECT_EQ(index.SizeX(), s.sizeX) << i;
    EXPECT_EQ(index.SizeY(), s.sizeY) << i;
    EXPECT_EQ(index.Columns(), s.columns) << i;
    EXPECT_EQ(index.Rows(), s.rows) << i;
    EXPECT_EQ(index.OffsetX(), s.offsetX) << i;
    EXPECT_EQ(index.OffsetY(), s.offsetY) << i;
    EXPECT_EQ(index.MaxMapSize(), s.maxMapSize) << i;
    EXPECT_TRUE(index.Active()) << i;
    EXPECT_TRUE(IndexMatchesList(index, list)) << i;  // rebuilt on the new grid
  }
  TRect r;
  index.SetMaxMapSize(64000);
  index.GetRect(1, r);  // (-50000,-50000) lies outside the 64000 square
  EXPECT_TRUE(r.Left > r.Right && r.Top > r.Bottom);
}

TEST_F(QelMapIndexTest, SwitchingOffAndOnRebuildsFromTheList)
{
  add(0, 0, 10, 10);
  index.SetActive(true);
  index.SetActive(true);  // already on: nothing
  index.SetActive(false);
  EXPECT_EQ(index.Kletka(64, 64).size(), 0u);
  list.ref(0) = BoxOnly(5000, 5000, 5000, 5000);  // changed while the index was off
  add(-3000, 0, -3000, 0);
  index.SetActive(true);
  EXPECT_EQ(index.Kletka(64, 64).size(), 0u);
  EXPECT_EQ(index.Kletka(69, 69).size(), 1u);
  EXPECT_TRUE(IndexMatchesList(index, list));
  index.ClearIndex();
  EXPECT_TRUE(index.Active());
  EXPECT_EQ(index.Kletka(69, 69).size(), 0u);
}

// Random edits of a list under the calling protocol, checking the invariant every few
// steps: moves (box changes), removals, insertions, appends and swaps of two positions.
// The R-tree's answer is exactly the positions whose box meets the window.
::testing::AssertionResult CandidatesMatchList(const TQelMapIndex& index, const TQelMapList& list, Single x1,
                                               Single y1, Single x2, Single y2)
{
  std::vector<Integer> got, want;
  index.Candidates(x1, y1, x2, y2, got);
  for (Integer p = 0; p < list.Count(); ++p) {
    const TQELMapObjectMem& o = list[p];
    const auto [minX, maxX] = std::minmax({o.X, o.X1, o.X2, o.X3});
    const auto [minY, maxY] = std::minmax({o.Y, o.Y1, o.Y2, o.Y3});
    if (minX <= x2 && maxX >= x1 && minY <= y2 && maxY >= y1)
      want.push_back(p);
  }
  if (got != want)
    return ::testing::AssertionFailure() << "the tree answers " << got.size() << " positions, the list " << want.size();
  // The search that may skip small shapes: ascending and each once, nothing the plain search
  // leaves out, and every shape whose size times the factor exceeds the limit.
  for (const auto& [koef, limit] : {std::pair{0.01, 3.0}, {1.0, 100.0}}) {
    std::vector<Integer> sized;
    index.Candidates(x1, y1, x2, y2, sized, koef, limit);
    if (!std::is_sorted(sized.begin(), sized.end()) ||
        std::adjacent_find(sized.begin(), sized.end()) != sized.end() ||
        !std::includes(want.begin(), want.end(), sized.begin(), sized.end()))
      return ::testing::AssertionFailure() << "the sized search at " << koef << " answers beyond the plain one";
    for (const Integer p : want) {
      const TQELMapObjectMem& o = list[p];
      const double size = std::max(std::fabs(double(o.X) - o.X2), std::fabs(double(o.Y) - o.Y2));
      if (size * koef > limit && !std::binary_search(sized.begin(), sized.end(), p))
        return ::testing::AssertionFailure() << "the sized search at " << koef << " misses " << p;
    }
  }
  return ::testing::AssertionSuccess();
}

// The fast paths against the grid itself: Candidates is the grid's answer, each once, less
// what does not meet the window; NoteCandidates is the notes of the grid's block around the
// point whose own point lies within the reach.
::testing::AssertionResult FastPathsMatchTheGrid(TQelMapIndex& index, const TQelMapList& list, Single x1, Single y1,
                                                 Single x2, Single y2, double reach)
{
  const auto meets = [&](const TQELMapObjectMem& o) {
    const auto [minX, maxX] = std::minmax({o.X, o.X1, o.X2, o.X3});
    const auto [minY, maxY] = std::minmax({o.Y, o.Y1, o.Y2, o.Y3});
    const bool nan = std::isnan(o.X + o.X1 + o.X2 + o.X3 + o.Y + o.Y1 + o.Y2 + o.Y3);
    return nan || (minX <= x2 && maxX >= x1 && minY <= y2 && maxY >= y1);
  };
  index.GetObjects(x1, y1, x2, y2);
  std::vector<Integer> want, got;
  for (const Integer p : index.Result())
    if ((want.empty() || want.back() != p) && meets(list[p]))
      want.push_back(p);
  index.Candidates(x1, y1, x2, y2, got);
  if (got != want)
    return ::testing::AssertionFailure() << "the tree answers " << got.size() << " positions, the grid " << want.size();
  index.GetObjects(x1, y1, x1, y1);
  want.clear();
  for (const Integer p : index.Result())
    if ((want.empty() || want.back() != p) && list[p].Tag == okZametka) {
      const NoteView v = DetailNoteView(list[p]);
      if (std::fabs(double(x1) - v.X) <= reach && std::fabs(double(y1) - v.Y) <= reach)
        want.push_back(p);
    }
  index.NoteCandidates(x1, y1, reach, reach, got);
  // A few notes beyond the reach may come too; every one within it must, and none outside
  // the block.
  index.GetObjects(x1, y1, x1, y1);
  for (const Integer p : got)
    if (!std::binary_search(index.Result().begin(), index.Result().end(), p))
      return ::testing::AssertionFailure() << "note " << p << " is not in the grid's block";
  for (const Integer p : want)
    if (!std::binary_search(got.begin(), got.end(), p))
      return ::testing::AssertionFailure() << "note " << p << " within the reach is missing";
  return ::testing::AssertionSuccess();
}

// Random edits of a list as the editor makes them, with the index following each call.
// Every step checks the tree where the edit happened; every few steps, and at the end, the
// whole grid, the tree over random windows and the fast paths against the grid.
struct QelMapIndexEditTest : QelMapIndexTest {
  std::mt19937 rng{20240611};
  std::uniform_real_distribution<float> coord{-70000, 70000};
  std::uniform_real_distribution<float> extent{0, 4000};
  TRect r;

  TQELMapObjectMem randomBox()
  {
    const float x = coord(rng), y = coord(rng);
    return BoxOnly(x, y, x + extent(rng), y + extent(rng));
  }
  // One object in eight is a note, half of them with a box away from their point.
  TQELMapObjectMem randomObject()
  {
    const TQELMapObjectMem b = randomBox();
    if (rng() % 8 != 0)
      return b;
    TQELMapObjectMem o = Note(b.X, b.Y, "Lib", "Pic");
    if (rng() % 2 == 0)
      setBox(o, b.X, b.Y, b.X2, b.Y2);
    else
      setBox(o, b.X + 3000, b.Y - 2000, b.X2 + 3000, b.Y2 - 2000);
    return o;
  }
  void start(int objects)
  {
    index.Remap(5000, 5000);  // a coarser grid keeps the full check quick
    for (int i = 0; i < objects; ++i)
      list.AddObjectMem(randomBox());
    index.SetActive(true);
  }
  ::testing::AssertionResult treeMatches()
  {
    for (int w = 0; w < 8; ++w) {
      const TQELMapObjectMem b = randomBox();
      if (auto ok = CandidatesMatchList(index, list, b.X, b.Y, b.X2 + 20000, b.Y2 + 20000); !ok)
        return ok;
      if (auto ok = FastPathsMatchTheGrid(index, list, b.X, b.Y, b.X2 + 20000, b.Y2 + 20000, double(w) * 1500); !ok)
        return ok;
    }
    return ::testing::AssertionSuccess();
  }

  // The list changes as the editor's store makes them; `touched` collects the boxes that
  // left or came.
  std::vector<TQELMapObjectMem> touched;
  void removeAt(Integer p)
  {
    touched.push_back(list[p]);
    index.GetRect(p, r);
    index.DelObject(r, p);
    index.DecFrom(p);
    list.DeleteObject(p);
  }
  void insertAt(Integer p, const TQELMapObjectMem& o)
  {
    touched.push_back(o);
    list.InsertObjectMem(p, o);
    index.IncFrom(p);
    index.AddObject(p);
  }
  void append(const TQELMapObjectMem& o)
  {
    touched.push_back(o);
    index.AddObject(list.AddObjectMem(o));
  }
  // Distinct positions, ascending.
  std::vector<Integer> somePositions(Integer k)
  {
    std::vector<Integer> v;
    while (Integer(v.size()) < std::min(k, list.Count())) {
      const Integer p = Integer(rng() % std::uint32_t(list.Count()));
      if (std::find(v.begin(), v.end(), p) == v.end())
        v.push_back(p);
    }
    std::sort(v.begin(), v.end());
    return v;
  }
  struct Group {
    std::vector<Integer> at;  // the members' positions before grouping, ascending
    std::vector<TQELMapObjectMem> members;
  };
  std::vector<Group> groups;  // grouped last, their groups still the last objects

  // Steps of edit kinds [0, kinds): moves, removals, insertions, appends, swaps through a
  // free position, then (kinds up to 9) grouping and its undo, ungrouping and sending to
  // the back, deletions undone. The whole check comes every `fullEvery` steps.
  void edit(int steps, std::uint32_t kinds, int fullEvery)
  {
    for (int step = 0; step < steps; ++step) {
      touched.clear();
      const Integer n = list.Count();
      const Integer p = n > 0 ? Integer(rng() % std::uint32_t(n)) : 0;
      const std::uint32_t kind = n > 8 ? rng() % kinds : 2;
      switch (kind) {
        case 0: {  // move
          touched.push_back(list[p]);
          index.GetRect(p, r);
          index.DelObject(r, p);
          const TQELMapObjectMem b = randomBox();
          setBox(list.ref(p), b.X, b.Y, b.X2, b.Y2);
          index.AddObject(p);
          touched.push_back(list[p]);
          break;
        }
        case 1:  // removal
          removeAt(p);
          break;
        case 2:  // insertion
          insertAt(Integer(rng() % std::uint32_t(n + 1)), kinds > 5 ? randomObject() : randomBox());
          break;
        case 3:  // append
          append(kinds > 5 ? randomObject() : randomBox());
          break;
        case 4: {  // swap p and q, as a z-order step does, through a free position
          const Integer q = Integer(rng() % std::uint32_t(n));
          if (q == p)
            break;
          index.Renum(p, -1);
          index.Renum(q, p);
          index.Renum(-1, q);
          const TQELMapObjectMem a = list.Get(p);
          list.Put(p, list.Get(q));
          list.Put(q, a);
          touched.push_back(list[p]);
          touched.push_back(list[q]);
          break;
        }
        case 5: {  // grouping: the members leave from the last, the group comes at the end
          Group g;
          g.at = somePositions(2 + Integer(rng() % 4));
          for (const Integer m : g.at)
            g.members.push_back(list.Get(m));
          for (auto it = g.at.rbegin(); it != g.at.rend(); ++it)
            removeAt(*it);
          TQELMapObjectMem box = g.members.front();
          for (const TQELMapObjectMem& m : g.members) {
            const auto [minX, maxX] = std::minmax({box.X, box.X2, m.X, m.X2});
            const auto [minY, maxY] = std::minmax({box.Y, box.Y2, m.Y, m.Y2});
            box = BoxOnly(minX, minY, maxX, maxY);
          }
          append(box);
          groups.push_back(std::move(g));
          break;
        }
        case 6: {  // undo of the last grouping, or else of a deletion of a few objects
          if (!groups.empty()) {
            const Group g = std::move(groups.back());
            groups.pop_back();
            removeAt(list.Count() - 1);
            for (std::size_t i = 0; i < g.at.size(); ++i)
              insertAt(g.at[i], g.members[i]);
            break;
          }
          const std::vector<Integer> at = somePositions(1 + Integer(rng() % 3));
          std::vector<TQELMapObjectMem> gone;
          for (const Integer m : at)
            gone.push_back(list.Get(m));
          for (auto it = at.rbegin(); it != at.rend(); ++it)
            removeAt(*it);
          for (std::size_t i = 0; i < at.size(); ++i)
            insertAt(at[i], gone[i]);
          break;
        }
        case 7: {  // ungrouping: the members come in after the group, then the group leaves
          const Integer k = 2 + Integer(rng() % 4);
          for (Integer i = 1; i <= k; ++i)
            insertAt(p + i, randomObject());
          removeAt(p);
          break;
        }
        case 8: {  // to back: out of its place, in at the front
          const TQELMapObjectMem o = list.Get(p);
          removeAt(p);
          insertAt(0, o);
          break;
        }
      }
      if (kind != 5 && kind != 6)
        groups.clear();  // another edit came after the groupings: they are no longer undone
      // Where objects left or came, the tree answers exactly the list.
      for (const TQELMapObjectMem& o : touched)
        ASSERT_TRUE(CandidatesMatchList(index, list, o.X, o.Y, o.X2, o.Y2)) << "after step " << step;
      if (step % fullEvery == 0) {
        ASSERT_TRUE(IndexMatchesList(index, list)) << "after step " << step;
        ASSERT_TRUE(treeMatches()) << "after step " << step;
      }
    }
    ASSERT_TRUE(IndexMatchesList(index, list));
    ASSERT_TRUE(treeMatches());
    index.Reindex();
    EXPECT_TRUE(IndexMatchesList(index, list));
    EXPECT_TRUE(treeMatches());
  }
};

TEST_F(QelMapIndexEditTest, RandomEditsKeepTheInvariant)
{
  start(200);
  ASSERT_TRUE(IndexMatchesList(index, list));
  // Moves object p to a random box as posting an edit does; answers where it was, which
  // the tree must no longer answer it for.
  const auto moveToRandomBox = [&](Integer p) {
    const TQELMapObjectMem old = list[p];
    index.GetRect(p, r);
    index.DelObject(r, p);
    const TQELMapObjectMem b = randomBox();
    setBox(list.ref(p), b.X, b.Y, b.X2, b.Y2);
    index.AddObject(p);
    return old;
  };
  // Moves alone first, then every kind of edit.
  for (int step = 0; step < 300; ++step) {
    const TQELMapObjectMem old = moveToRandomBox(Integer(rng() % std::uint32_t(list.Count())));
    ASSERT_TRUE(CandidatesMatchList(index, list, old.X, old.Y, old.X2, old.Y2)) << "after move " << step;
    if (step % 30 == 0) {
      ASSERT_TRUE(treeMatches()) << "after move " << step;
    }
  }
  // A removal shifts the positions after it; moves of those must still leave nothing behind.
  index.GetRect(10, r);
  index.DelObject(r, 10);
  list.DeleteObject(10);
  index.DecFrom(10);
  for (Integer p = 5; p < 40; ++p) {
    const TQELMapObjectMem old = moveToRandomBox(p);
    ASSERT_TRUE(CandidatesMatchList(index, list, old.X, old.Y, old.X2, old.Y2)) << "after moving " << p;
  }
  ASSERT_NO_FATAL_FAILURE(edit(3000, 5, 100));
}

// The editor's compound changes: grouping and its undo, ungrouping, sending to the back and
// deletions undone, among the plain edits, with notes in the list.
TEST_F(QelMapIndexEditTest, GroupingUngroupingAndUndoKeepTheInvariant)
{
  start(150);
  ASSERT_NO_FATAL_FAILURE(edit(300, 9, 10));
}

// A slot freed without a shift (an object without a box when built, or posted with its box
// emptied) is taken again by the next object entered, at another position: removing the
// first position later must not take the other's entry with it.
TEST_F(QelMapIndexTest, SlotsTakenAgainKeepTheirPositions)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Op {
    enum { Append, Post, Again, Remove } what;
    Integer at;  // Post, Again, Remove
    Single x;    // the new box's left edge (Append, Post); NaN: a box with a NaN corner
  };
  struct Scenario {
    const char* name;
    std::vector<Single> start;  // boxes of the list as built
    std::vector<Op> ops;
  };
  const Scenario scenarios[] = {
      {"append after a shapeless object, then post it",
       {0, nan, 1000},
       {{Op::Append, 0, 2000}, {Op::Post, 1, 3000}, {Op::Post, 3, 4000}, {Op::Remove, 1, 0}}},
      {"a post empties a box, an append takes its slot",
       {0, 1000, 2000},
       {{Op::Post, 1, nan}, {Op::Append, 0, 3000}, {Op::Post, 1, 4000}, {Op::Post, 3, 5000}, {Op::Remove, 1, 0}}},
      {"entered twice, then posted and removed",
       {0, 1000, 2000},
       {{Op::Again, 2, 0}, {Op::Post, 2, 6000}, {Op::Append, 0, 7000}, {Op::Remove, 0, 0}, {Op::Post, 2, 8000}}},
  };
  for (const Scenario& sc : scenarios) {
    list.Clear();
    index.SetActive(false);
    for (const Single x : sc.start)
      add(x, 0, x + 10, 10);
    index.SetActive(true);
    TRect r;
    for (std::size_t i = 0; i < sc.ops.size(); ++i) {
      const Op& op = sc.ops[i];
      switch (op.what) {
        case Op::Append:
          index.AddObject(add(op.x, 0, op.x + 10, 10));
          break;
        case Op::Post:
          index.GetRect(op.at, r);
          index.DelObject(r, op.at);
          setBox(list.ref(op.at), op.x, 0, op.x + 10, 10);
          index.AddObject(op.at);
          break;
        case Op::Again:
          index.AddObject(op.at);
          break;
        case Op::Remove:
          index.GetRect(op.at, r);
          index.DelObject(r, op.at);
          index.DecFrom(op.at);
          list.DeleteObject(op.at);
          break;
      }
      ASSERT_TRUE(IndexMatchesList(index, list)) << sc.name << ", step " << i;
      ASSERT_TRUE(FastPathsMatchTheGrid(index, list, -1e6f, -1e6f, 1e6f, 1e6f, 0)) << sc.name << ", step " << i;
      for (Integer p = 0; p < list.Count(); ++p) {
        const TQELMapObjectMem& o = list[p];
        if (!std::isnan(o.X)) {
          ASSERT_TRUE(FastPathsMatchTheGrid(index, list, o.X, o.Y, o.X2, o.Y2, 0)) << sc.name << ", step " << i;
        }
      }
    }
  }
}

// Shifts and renumberings of every kind, also of positions the list does not have (a
// swap's free position -1, shifts from 0 or below and from the end or beyond), positions
// entered twice, two positions renumbered into one, and several shifts made at once: the
// tree answers what a plain list of (position, box) entries answers after the same calls.
TEST_F(QelMapIndexTest, ShiftsAndRenumberingsMatchAPlainEntryList)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-20000, 20000);
  for (int i = 0; i < 40; ++i) {
    const float x = coord(rng), y = coord(rng);
    add(x, y, x + 4000, y + 4000);
  }
  index.Remap(5000, 5000);  // few cells: the shifts walk them all
  index.SetActive(true);
  struct Entry {
    Integer pos;
    TQELMapObjectMem box;
  };
  std::vector<Entry> entries;
  for (Integer p = 0; p < list.Count(); ++p)
    entries.push_back({p, list[p]});
  struct Window {
    Single x1, y1, x2, y2;
  };
  const Window windows[] = {{-1e9f, -1e9f, 1e9f, 1e9f}, {-5000, -5000, 5000, 5000}, {0, 0, 0, 0},
                            {-20000, 0, -10000, 25000}, {10000, -25000, 30000, -8000}};
  const auto matches = [&]() -> ::testing::AssertionResult {
    for (const Window& w : windows) {
      std::vector<Integer> want, got;
      for (const Entry& e : entries) {
        const TQELMapObjectMem& o = e.box;
        if (o.X <= w.x2 && o.X2 >= w.x1 && o.Y <= w.y2 && o.Y2 >= w.y1)
          want.push_back(e.pos);
      }
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end()), want.end());
      index.Candidates(w.x1, w.y1, w.x2, w.y2, got);
      if (got != want)
        return ::testing::AssertionFailure() << "window (" << w.x1 << "," << w.y1 << ") answers " << got.size()
                                             << " positions instead of " << want.size();
    }
    return ::testing::AssertionSuccess();
  };
  const TRect none{0, 0, -1, -1};
  // A few ascending positions from `from` to n + 2, some of them next to each other.
  const auto ascendingSet = [&](Integer from, Integer n) {
    std::vector<Integer> set;
    for (Integer p = from + Integer(rng() % 3); p <= n + 2 && set.size() < 6; p += 1 + Integer(rng() % 9))
      set.push_back(p);
    return set;
  };
  for (int step = 0; step < 1400; ++step) {
    const Integer n = list.Count();
    const Integer a = Integer(rng() % std::uint32_t(n + 6)) - 3;  // -3 .. n + 2
    const Integer b = Integer(rng() % std::uint32_t(n + 6)) - 3;
    const unsigned kind = rng() % 8;
    switch (kind) {
      case 0:
        index.IncFrom(a);
        for (Entry& e : entries)
          e.pos += e.pos >= a;
        break;
      case 1:
        index.DecFrom(a);
        for (Entry& e : entries)
          e.pos -= e.pos >= a;
        break;
      case 2:
        index.Renum(a, b);
        for (Entry& e : entries)
          if (e.pos == a)
            e.pos = b;
        break;
      case 3:  // entered (again) with the box the list has there now
        if (a >= 0 && a < n) {
          index.AddObject(a);
          entries.push_back({a, list[a]});
        }
        break;
      case 4:  // every entry of the position leaves (no cell named: the tree alone)
        index.DelObject(none, a);
        std::erase_if(entries, [a](const Entry& e) { return e.pos == a; });
        break;
      case 5:  // a swap through the free position, as a z-order step does
        for (const auto& [from, to] : {std::pair{a, Integer(-1)}, {b, a}, {Integer(-1), b}}) {
          index.Renum(from, to);
          for (Entry& e : entries)
            if (e.pos == from)
              e.pos = to;
        }
        break;
      case 6: {  // several removals at once, as DecFrom from the last of them
        const std::vector<Integer> removed = ascendingSet(-2, n);
        index.DecFromMany(removed);
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
          for (Entry& e : entries)
            e.pos -= e.pos >= *it;
        break;
      }
      case 7: {  // several insertions at once, as IncFrom of each in turn
        const std::vector<Integer> inserted = ascendingSet(0, n);
        index.IncFromMany(inserted);
        for (const Integer at : inserted)
          for (Entry& e : entries)
            e.pos += e.pos >= at;
        break;
      }
    }
    ASSERT_TRUE(matches()) << "after step " << step << " of kind " << kind;
  }
}

// Small windows and windows over most of the map take different paths through GetObjects;
// both must give what collecting the cells and sorting gives.
TEST_F(QelMapIndexTest, LargeAndSmallAnswersEqualTheSortedCells)
{
  std::uint32_t s = 12345;
  auto next = [&s] { return s = s * 1664525u + 1013904223u; };
  for (int i = 0; i < 6000; ++i) {
    const Single x = Single(int(next() % 40000) - 20000), y = Single(int(next() % 40000) - 20000);
    const Single w = Single(next() % 3000);
    add(x, y, x + w, y + w / 2);
  }
  index.SetActive(true);
  struct Window { Single x1, y1, x2, y2; };
  for (const Window w : {Window{-64000, -64000, 64000, 64000}, Window{20000, 20000, -20000, -20000},
                         Window{-500, -500, 500, 500}, Window{0, 0, 0, 0}}) {
    index.GetObjects(w.x1, w.y1, w.x2, w.y2);
    std::vector<Integer> want;
    const Integer l = std::max(std::min(index.ColumnOf(w.x1), index.ColumnOf(w.x2)) - 1, 0);
    const Integer r = std::min(std::max(index.ColumnOf(w.x1), index.ColumnOf(w.x2)) + 1, index.Columns() - 1);
    const Integer t = std::max(std::min(index.RowOf(w.y1), index.RowOf(w.y2)) - 1, 0);
    const Integer b = std::min(std::max(index.RowOf(w.y1), index.RowOf(w.y2)) + 1, index.Rows() - 1);
    for (Integer c = l; c <= r; ++c)
      for (Integer row = t; row <= b; ++row)
        for (Integer p : index.Kletka(c, row))
          want.push_back(p);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(index.Result(), want) << "window (" << w.x1 << "," << w.y1 << ")-(" << w.x2 << "," << w.y2 << ")";
  }
}

// The notes a point search may hit: those of the grid's block whose point (not their box)
// lies within the reach, whatever the reach; and the icon names the index has seen.
TEST_F(QelMapIndexTest, NoteCandidatesAreTheBlocksNotesWithinTheReach)
{
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> coord(-6000, 6000), shift(-1500, 1500);
  for (int i = 0; i < 400; ++i) {
    TQELMapObjectMem o = Note(coord(rng), coord(rng), "Lib", IntToStr(i % 5));
    if (i % 4 == 0)  // a stored box away from the point, as a file may hold it
      setBox(o, o.X + shift(rng), o.Y + shift(rng), o.X + 10, o.Y + 10);
    list.AddObjectMem(o);
    if (i % 3 == 0)
      add(coord(rng), coord(rng), coord(rng), coord(rng));
  }
  index.SetActive(true);
  EXPECT_EQ(index.NoteIconNames().size(), 5u);
  const std::uint64_t names = index.NoteIconNamesRevision();
  list.AddObjectMem(Note(0, 0, "Lib", "0"));
  index.AddObject(list.Count() - 1);
  EXPECT_EQ(index.NoteIconNamesRevision(), names);  // a name it knows
  list.AddObjectMem(Note(0, 0, "Lib", "new"));
  index.AddObject(list.Count() - 1);
  EXPECT_NE(index.NoteIconNamesRevision(), names);
  EXPECT_EQ(index.NoteIconNames().back().NamePic, "new");

  std::vector<Integer> got;
  for (int q = 0; q < 300; ++q) {
    const Single x = coord(rng), y = coord(rng);
    const double reach = q % 3 == 0 ? INFINITY : double(q % 50) * 40;
    index.GetObjects(x, y, x, y);
    std::vector<Integer> block;
    for (const Integer p : index.Result())
      if (list[p].Tag == okZametka && (block.empty() || block.back() != p))
        block.push_back(p);
    index.NoteCandidates(x, y, reach, reach, got);
    ASSERT_TRUE(std::is_sorted(got.begin(), got.end()));
    ASSERT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end());
    for (const Integer p : got)  // nothing beyond the block
      ASSERT_TRUE(std::binary_search(block.begin(), block.end(), p)) << p;
    for (const Integer p : block) {  // every note of the block within the reach
      const NoteView v = DetailNoteView(list[p]);
      const bool within = std::isinf(reach) || (std::fabs(double(x) - v.X) <= reach && std::fabs(double(y) - v.Y) <= reach);
      if (within) {
        ASSERT_TRUE(std::binary_search(got.begin(), got.end(), p)) << "note " << p << " reach " << reach;
      }
    }
  }
}
