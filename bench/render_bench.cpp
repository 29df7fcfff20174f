// The map window's rebuild (Risovan) of a 1024 x 768 picture over a sample town of about a
// million objects with the spatial index on, at street level and zoomed out to the whole
// town, beside a plain QPainter loop drawing the same visible polygons on a QImage; and
// FindObject at random points, through the index and by a walk of the whole list.
//
//   build/release/bench/render_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdint>
#include <memory>
#include <vector>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/sampletown.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/streams.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"

using namespace korvane;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

//! The town, loaded once into a map control of the window's size with the index on. It is a
//! widget, so main() frees it before the application object goes.
std::unique_ptr<TKorvane> gTown;

TKorvane& town()
{
  if (!gTown) gTown = [] {
    SampleTownOptions options;
    options.buildings = 800'000;  // about a million objects with the group members
    MapFileContent content = MakeSampleTown(options);
    TMemoryStream bytes;
    WriteMapFile(bytes, content.header, content.streets, content.objects);
    bytes.SetPosition(0);
    auto m = std::make_unique<TKorvane>();
    m->SetBounds(0, 0, kWidth, kHeight);
    m->SetUseIndex(true);
    m->LoadFromStream(bytes);
    return m;
  }();
  return *gTown;
}

//! Street level (100 %) at the town centre, or the whole town fitted into the window.
void frame(TKorvane& map, bool whole)
{
  MapRect b;
  if (!ObjectsBounds(map.Objects(), b))
    return;
  if (whole)
    map.View(b.X1, b.Y1, b.X2, b.Y2);
  else
    map.ViewXY((b.X1 + b.X2) / 2, (b.Y1 + b.Y2) / 2, 100);
}

void BM_Risovan(benchmark::State& state)
{
  TKorvane& map = town();
  frame(map, state.range(0) != 0);
  for (auto _ : state) {
    map.SetRedrawNeeded(true);
    map.Risovan();
    benchmark::DoNotOptimize(map.Picture().Bitmap().image().constBits());
  }
  state.counters["drawn"] = double(map.PreparedCount());
  state.counters["objects"] = double(map.Objects().Count());
  state.counters["scale"] = double(map.Scale());
}
BENCHMARK(BM_Risovan)->Arg(0)->Arg(1)->ArgNames({"whole"})->Unit(benchmark::kMillisecond);

//! The selection alone: the plane lists of the window with its 5-pixel margin.
void BM_Prepare(benchmark::State& state)
{
  TKorvane& map = town();
  frame(map, state.range(0) != 0);
  const MapRect w = PaintPipeline::windowRect(map.ViewState());
  const Single m = PaintPipeline::margin(map.ViewState());
  DrawLists lists;
  for (auto _ : state) {
    map.Prepare(lists, false, w.X1 - m, w.Y1 - m, w.X2 + m, w.Y2 + m, true);
    benchmark::DoNotOptimize(lists.data());
  }
  Integer notes = 0;
  for (const DrawList& plane : lists)
    for (const Integer i : plane)
      notes += map.Objects()[i].Tag == okZametka ? 1 : 0;
  state.counters["drawn"] = double(map.PreparedCount());
  state.counters["notes"] = double(notes);
}
BENCHMARK(BM_Prepare)->Arg(0)->Arg(1)->ArgNames({"whole"})->Unit(benchmark::kMillisecond);

//! The baseline: the polygons the rebuild drew, in its order, straight onto a QImage with
//! QPainter (the same transform, fill and one-pixel outline; no index, filter or labels).
void BM_QPainterPolygons(benchmark::State& state)
{
  TKorvane& map = town();
  frame(map, state.range(0) != 0);
  map.SetRedrawNeeded(true);
  map.Risovan();
  std::vector<Integer> polygons;
  for (const DrawList& plane : map.DrawListsOfScreen())
    for (const Integer i : plane)
      if (map.Objects()[i].Tag == okPolygon)
        polygons.push_back(i);

  const MapView& view = map.ViewState();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPolygon points;
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), ToQColor(map.BackgroundColor()));
    for (const Integer i : polygons) {
      const TQELMapObjectMem& o = map.Objects()[i];
      const Integer n = o.vertexCount();
      points.resize(n);
      for (Integer k = 0; k < n; ++k) {
        const TQELMapPixel v = o.vertex(k);
        const TPoint d = view.toDevicePoint(v.X, v.Y);
        points[k] = QPoint(d.X, d.Y);
      }
      p.setPen(ToQColor(o.Pen.Color));
      p.setBrush(ToQColor(o.Brush.Color));
      p.drawPolygon(points, Qt::OddEvenFill);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["drawn"] = double(polygons.size());
}
BENCHMARK(BM_QPainterPolygons)->Arg(0)->Arg(1)->ArgNames({"whole"})->Unit(benchmark::kMillisecond);

void BM_FindObject(benchmark::State& state)
{
  TKorvane& map = town();
  map.SetUseIndex(state.range(0) != 0);
  MapRect b;
  (void)ObjectsBounds(map.Objects(), b);
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s % 1'000'000) / 1'000'000.0;
  };
  std::int64_t hits = 0;
  for (auto _ : state) {
    const auto x = Single(b.X1 + (b.X2 - b.X1) * next());
    const auto y = Single(b.Y1 + (b.Y2 - b.Y1) * next());
    hits += map.FindObject(x, y) ? 1 : 0;
  }
  state.counters["hit rate"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
  map.SetUseIndex(true);
}
BENCHMARK(BM_FindObject)->Arg(1)->Arg(0)->ArgNames({"index"})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // the map is a widget and measures its labels with Qt fonts
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gTown.reset();
  return 0;
}
