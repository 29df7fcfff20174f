// Spatial grid index: build time and window queries on a map of a million small objects,
// beside a plain linear scan over the same boxes; and the cost of editing an indexed list:
// a shift of the positions (an insert or a removal in the middle), and posts of moved
// objects after a fresh build and after such a shift.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/mapindex.h"
#include "model/maplist.h"

using namespace korvane;

namespace {

//! N 20 x 20 objects spread over a 120,000-unit square (the grid's default cover).
std::unique_ptr<TQelMapList> makeMap(int n)
{
  auto l = std::make_unique<TQelMapList>();
  l->reserve(n);
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  };
  for (int i = 0; i < n; ++i) {
    TQELMapObjectMem o;
    o.Kode = i;
    const Single x = Single(next() % 120000) - 60000.0f;
    const Single y = Single(next() % 120000) - 60000.0f;
    o.X = x, o.Y = y, o.X1 = x + 20, o.Y1 = y, o.X2 = x + 20, o.Y2 = y + 20, o.X3 = x, o.Y3 = y + 20;
    l->AddObjectMem(o);
  }
  return l;
}

//! A million of them.
const TQelMapList& bigMap()
{
  static std::unique_ptr<TQelMapList> list = makeMap(1'000'000);
  return *list;
}

//! An indexed map of n objects of its own, so that edits of one benchmark do not reach another.
struct EditedMap {
  std::unique_ptr<TQelMapList> list;
  std::unique_ptr<TQelMapIndex> index;
  bool edited = false;
  explicit EditedMap(int n) : list(makeMap(n)), index(std::make_unique<TQelMapIndex>(*list))
  {
    index->SetActive(true);
  }
  //! Moves the object at From to To under the calling protocol (a "to back" with To 0).
  void move(Integer From, Integer To)
  {
    TRect r{0, 0, -1, -1};
    index->GetRect(From, r);
    index->DelObject(r, From);
    index->DecFrom(From);
    const TQELMapObjectMem o = (*list)[From];
    list->DeleteObject(From);
    list->InsertObjectMem(To, o);
    index->IncFrom(To);
    index->AddObject(To);
  }
  //! Moves the box of object p by (dx, dy) and posts it: out of the index, changed, in again.
  void post(Integer p, Single dx, Single dy)
  {
    TRect r{0, 0, -1, -1};
    index->GetRect(p, r);
    index->DelObject(r, p);
    TQELMapObjectMem& o = list->ref(p);
    o.X += dx, o.X1 += dx, o.X2 += dx, o.X3 += dx;
    o.Y += dy, o.Y1 += dy, o.Y2 += dy, o.Y3 += dy;
    index->AddObject(p);
  }
};

//! One map per size and state (1: after one object was sent to the back, others as built;
//! each benchmark has a state of its own), kept across the benchmark's repetitions.
EditedMap& editedMap(int n, int state)
{
  static std::map<std::pair<int, int>, std::unique_ptr<EditedMap>> maps;
  auto& m = maps[{n, state}];
  if (!m) {
    m = std::make_unique<EditedMap>(n);
    if (state == 1)
      m->move(n / 2, 0);
  }
  return *m;
}

// The window of a 1024 x 768 client at Scale 100, placed at a few spots of the map.
constexpr Single kW = 1024, kH = 768;
Single windowX(int i) { return Single((i * 7919) % 100000 - 50000); }
Single windowY(int i) { return Single((i * 104729) % 100000 - 50000); }

void BM_IndexBuild(benchmark::State& state)
{
  const TQelMapList& list = bigMap();
  for (auto _ : state) {
    TQelMapIndex index(list);
    index.SetActive(true);
    benchmark::DoNotOptimize(index.Columns());
  }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

void BM_IndexWindowQuery(benchmark::State& state)
{
  const TQelMapList& list = bigMap();
  TQelMapIndex index(list);
  index.SetActive(true);
  int i = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    const Single x = windowX(i), y = windowY(i);
    ++i;
    index.GetObjects(x, y, x + kW, y + kH);
    Integer prev = -1;
    for (Integer p : index.Result()) {
      if (p == prev)
        continue;
      prev = p;
      const auto& o = list[p];
      found += (o.X2 >= x && o.X <= x + kW && o.Y2 >= y && o.Y <= y + kH);
    }
  }
  state.counters["visible"] = benchmark::Counter(double(found) / double(i));
}
BENCHMARK(BM_IndexWindowQuery)->Unit(benchmark::kMicrosecond);

void BM_LinearScanWindowQuery(benchmark::State& state)
{
  const TQelMapList& list = bigMap();
  int i = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    const Single x = windowX(i), y = windowY(i);
    ++i;
    for (const auto& o : list)
      found += (o.X2 >= x && o.X <= x + kW && o.Y2 >= y && o.Y <= y + kH);
  }
  state.counters["visible"] = benchmark::Counter(double(found) / double(i));
}
BENCHMARK(BM_LinearScanWindowQuery)->Unit(benchmark::kMicrosecond);

// One insertion and one removal in the middle of the list, as the index sees them: every
// stored position after the middle moves up and back down (the list itself is not changed).
void BM_IndexShiftMiddle(benchmark::State& state)
{
  EditedMap& m = editedMap(int(state.range(0)), 3);
  const Integer mid = m.list->Count() / 2;
  for (auto _ : state) {
    m.index->IncFrom(mid);
    m.index->DecFrom(mid);
  }
}
BENCHMARK(BM_IndexShiftMiddle)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// Posting moved objects: as built (arg 1 = 0), and after one object was sent to the back
// (arg 1 = 1), which renumbered every position before it.
void BM_IndexPost(benchmark::State& state)
{
  EditedMap& m = editedMap(int(state.range(0)), int(state.range(1)));
  const Integer n = m.list->Count();
  std::uint32_t s = 12345;
  int i = 0;
  for (auto _ : state) {
    s = s * 1664525u + 1013904223u;
    const Single d = (i++ & 1) ? -7.0f : 7.0f;
    m.post(Integer(s % std::uint32_t(n)), d, d);
  }
}
BENCHMARK(BM_IndexPost)->ArgsProduct({{100'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The tree's window query on a map as built (arg 1 = 0), and after a fifth of its objects
// were moved by up to 2,000 units and posted one by one (arg 1 = 1): what the single
// insertions leave behind, against the bulk-built tree.
void BM_IndexCandidatesAfterPosts(benchmark::State& state)
{
  const int n = int(state.range(0));
  EditedMap& m = editedMap(n, 10 + int(state.range(1)));
  if (state.range(1) == 1 && m.list->Count() == n && !m.edited) {
    std::uint32_t s = 777;
    for (int i = 0; i < n / 5; ++i) {
      s = s * 1664525u + 1013904223u;
      const Single dx = Single(int(s >> 8) % 4001 - 2000);
      s = s * 1664525u + 1013904223u;
      m.post(Integer(s % std::uint32_t(n)), dx, Single(int(s >> 8) % 4001 - 2000));
    }
    m.edited = true;
  }
  std::vector<Integer> out;
  int i = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    const Single x = windowX(i), y = windowY(i);
    ++i;
    m.index->Candidates(x, y, x + kW, y + kH, out);
    found += std::int64_t(out.size());
  }
  state.counters["candidates"] = benchmark::Counter(double(found) / double(i));
}
BENCHMARK(BM_IndexCandidatesAfterPosts)->ArgsProduct({{100'000, 1'000'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Sending an object to the back and returning it, under the calling protocol, list included:
// two removals and two insertions in the middle.
void BM_IndexToBackAndReturn(benchmark::State& state)
{
  EditedMap& m = editedMap(int(state.range(0)), 2);
  const Integer mid = m.list->Count() / 2;
  for (auto _ : state) {
    m.move(mid, 0);
    m.move(0, mid);
  }
}
BENCHMARK(BM_IndexToBackAndReturn)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// ---- many objects out of the list and back (grouping and its undo) -----------------------

//! Fifty objects spread over a million-object list leave it and come back to their places,
//! one record at a time (state.range(0) == 0) or in one pass each way (1). The list alone:
//! the index's share is in the benchmarks above.
void BM_ListFiftyOutAndBack(benchmark::State& state)
{
  static std::unique_ptr<TQelMapList> list = makeMap(1'000'000);
  const bool batch = state.range(0) != 0;
  std::vector<Integer> positions;
  for (Integer i = 0; i < 50; ++i)
    positions.push_back(1000 + i * 19'000);
  std::vector<TQELMapObjectMem> kept;
  for (Integer p : positions)
    kept.push_back((*list)[p]);
  for (auto _ : state) {
    if (batch) {
      list->DeleteObjects(positions);
      list->InsertObjects(positions, kept);
    } else {
      for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        list->DeleteObject(*it);
      for (std::size_t i = 0; i < positions.size(); ++i)
        list->InsertObjectMem(positions[i], kept[i]);
    }
    benchmark::DoNotOptimize(list->Count());
  }
}
BENCHMARK(BM_ListFiftyOutAndBack)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
