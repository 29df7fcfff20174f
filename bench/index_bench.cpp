// Spatial grid index: build time and window queries on a map of a million small objects,
// beside a plain linear scan over the same boxes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "model/mapindex.h"
#include "model/maplist.h"

using namespace korvane;

namespace {

//! A million 20 x 20 objects spread over a 120,000-unit square (the grid's default cover).
const TQelMapList& bigMap()
{
  static std::unique_ptr<TQelMapList> list = [] {
    auto l = std::make_unique<TQelMapList>();
    l->reserve(1'000'000);
    std::uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&s] {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      return s;
    };
    for (int i = 0; i < 1'000'000; ++i) {
      TQELMapObjectMem o;
      o.Kode = i;
      const Single x = Single(next() % 120000) - 60000.0f;
      const Single y = Single(next() % 120000) - 60000.0f;
      o.X = x, o.Y = y, o.X1 = x + 20, o.Y1 = y, o.X2 = x + 20, o.Y2 = y + 20, o.X3 = x, o.Y3 = y + 20;
      l->AddObjectMem(o);
    }
    return l;
  }();
  return *list;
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

}  // namespace

BENCHMARK_MAIN();
