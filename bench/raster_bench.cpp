// The map window's rebuild (Risovan) of a 1024 x 768 picture over the sample town of about a
// million objects drawn over a background raster of 16 tiles of 2000 x 2000 pixels (4 x 4,
// covering the town): a repaint of an unchanged view that reuses the composed raster, a pan
// step that recomposes it, and the same rebuild without the raster as the baseline; and the
// raster's own composition against the copy of its cache.
//
//   build/release/bench/raster_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/sampletown.h"
#include "platform/bitmap.h"
#include "platform/bmpcodec.h"
#include "platform/streams.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"
#include "view/raster/hugebitmap.h"

using namespace korvane;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTiles = 4;         // per side
constexpr int kTilePixels = 2000;

struct Scene {
  std::unique_ptr<TKorvane> map;
  std::unique_ptr<TQelHugeBitmap> raster;
  QTemporaryDir dir;
  MapRect bounds;
};

//! The town with the index on, and the raster of 16 tiles over its bounds, made once. It holds
//! widgets, so main() frees it before the application object goes.
std::unique_ptr<Scene> gScene;

Scene& scene()
{
  if (!gScene) gScene = [] {
    auto sc = std::make_unique<Scene>();
    SampleTownOptions options;
    options.buildings = 800'000;  // about a million objects with the group members
    MapFileContent content = MakeSampleTown(options);
    TMemoryStream bytes;
    WriteMapFile(bytes, content.header, content.streets, content.objects);
    bytes.SetPosition(0);
    sc->map = std::make_unique<TKorvane>();
    sc->map->SetBounds(0, 0, kWidth, kHeight);
    sc->map->SetUseIndex(true);
    sc->map->LoadFromStream(bytes);
    (void)ObjectsBounds(sc->map->Objects(), sc->bounds);

    // Tile pixels per map unit so that 4 tiles span the town's width.
    const double units = std::max(sc->bounds.X2 - sc->bounds.X1, sc->bounds.Y2 - sc->bounds.Y1) / kTiles + 1;
    const qint32 ppm = qint32(kTilePixels / units * 1000);
    sc->raster = std::make_unique<TQelHugeBitmap>();
    for (int ty = 0; ty < kTiles; ++ty)
      for (int tx = 0; tx < kTiles; ++tx) {
        QImage image(kTilePixels, kTilePixels, QImage::Format_RGB32);
        image.fill(qRgb(200 + tx * 10, 220 - ty * 10, 180));
        QByteArray b = EncodeBmp(image, 24);
        for (const int at : {38, 42})
          for (int i = 0; i < 4; ++i)
            b[at + i] = char((quint32(ppm) >> (8 * i)) & 0xFF);
        const QString path = sc->dir.filePath(QString("tile_%1_%2.bmp").arg(tx).arg(ty));
        QFile f(path);
        (void)f.open(QIODevice::WriteOnly);
        f.write(b);
        f.close();
        sc->raster->LoadBitmap(Integer(sc->bounds.X1 + tx * units), Integer(sc->bounds.Y1 + ty * units), path);
      }
    sc->raster->SetEnabled(true);
    return sc;
  }();
  return *gScene;
}

//! Street level (100 %) at the town centre, where four tiles meet.
void streetLevel(TKorvane& map, const MapRect& b)
{
  map.ViewXY((b.X1 + b.X2) / 2, (b.Y1 + b.Y2) / 2, 100);
}

void report(benchmark::State& state, TQelHugeBitmap* raster, Integer composed0, Integer copies0)
{
  Scene& s = scene();
  state.counters["drawn"] = double(s.map->PreparedCount());
  if (raster != nullptr) {
    state.counters["composes/it"] =
        benchmark::Counter(double(raster->ComposeCount() - composed0), benchmark::Counter::kAvgIterations);
    state.counters["copies/it"] =
        benchmark::Counter(double(raster->CacheCopyCount() - copies0), benchmark::Counter::kAvgIterations);
  }
}

//! Rebuild of an unchanged view: the raster's cache is copied, not recomposed.
void BM_RisovanOverRaster_Repaint(benchmark::State& state)
{
  Scene& s = scene();
  s.map->SetHugeBitmap(s.raster.get());
  streetLevel(*s.map, s.bounds);
  const Integer c0 = s.raster->ComposeCount(), k0 = s.raster->CacheCopyCount();
  for (auto _ : state) {
    s.map->SetRedrawNeeded(true);
    s.map->Risovan();
    benchmark::DoNotOptimize(s.map->Picture().Bitmap().image().constBits());
  }
  report(state, s.raster.get(), c0, k0);
  s.map->SetHugeBitmap(nullptr);
}
BENCHMARK(BM_RisovanOverRaster_Repaint)->Unit(benchmark::kMillisecond);

//! A pan step of 37 map units back and forth: every rebuild recomposes the raster.
void BM_RisovanOverRaster_Pan(benchmark::State& state)
{
  Scene& s = scene();
  s.map->SetHugeBitmap(s.raster.get());
  streetLevel(*s.map, s.bounds);
  const Integer c0 = s.raster->ComposeCount(), k0 = s.raster->CacheCopyCount();
  Single step = 37;
  for (auto _ : state) {
    s.map->SetXWind(s.map->XWind() + step);  // rebuilds
    step = -step;
    benchmark::DoNotOptimize(s.map->Picture().Bitmap().image().constBits());
  }
  report(state, s.raster.get(), c0, k0);
  s.map->SetHugeBitmap(nullptr);
}
BENCHMARK(BM_RisovanOverRaster_Pan)->Unit(benchmark::kMillisecond);

//! Baseline: the same pan without a raster.
void BM_Risovan_NoRaster_Pan(benchmark::State& state)
{
  Scene& s = scene();
  streetLevel(*s.map, s.bounds);
  Single step = 37;
  for (auto _ : state) {
    s.map->SetXWind(s.map->XWind() + step);
    step = -step;
    benchmark::DoNotOptimize(s.map->Picture().Bitmap().image().constBits());
  }
  report(state, nullptr, 0, 0);
}
BENCHMARK(BM_Risovan_NoRaster_Pan)->Unit(benchmark::kMillisecond);

//! The raster alone onto a 1024 x 768 bitmap: composing (the rectangle moves) or copying
//! the cache (the same rectangle); the baseline is a memcpy of such a picture.
void BM_PaintBitmap(benchmark::State& state)
{
  Scene& s = scene();
  const bool moving = state.range(0) != 0;
  TBitmap target(kWidth, kHeight);
  const Single cx = (s.bounds.X1 + s.bounds.X2) / 2, cy = (s.bounds.Y1 + s.bounds.Y2) / 2;
  const Integer c0 = s.raster->ComposeCount(), k0 = s.raster->CacheCopyCount();
  Single dx = 0;
  for (auto _ : state) {
    if (moving)
      dx = dx == 0 ? 37 : 0;
    s.raster->PaintBitmap(target, 1.0, cx + dx, cy, cx + dx + kWidth, cy + kHeight);
    benchmark::DoNotOptimize(target.image().constBits());
  }
  report(state, s.raster.get(), c0, k0);
}
BENCHMARK(BM_PaintBitmap)->Arg(0)->Arg(1)->ArgNames({"moving"})->Unit(benchmark::kMicrosecond);

void BM_CopyBitmapBaseline(benchmark::State& state)
{
  // memcpy of a 1024 x 768 x 4-byte picture.
  QImage source(kWidth, kHeight, QImage::Format_RGB32), target(kWidth, kHeight, QImage::Format_RGB32);
  source.fill(Qt::white);
  for (auto _ : state) {
    std::memcpy(target.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_CopyBitmapBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  gScene.reset();
  benchmark::Shutdown();
  return 0;
}
