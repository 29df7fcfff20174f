// Wide strokes in runs against whole strokes: a long wide line of many vertices (a river
// or a road as imported maps hold them) drawn on a 1024 x 768 picture, in four clipped
// bands one after the other as the band threads draw it, and once through a window that
// shows a small part of it. Arg 1 strokes in runs, arg 0 strokes every outline whole.
//
//   build/rel/bench/strokeruns_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"

namespace korvane {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

//! A winding line across the picture and far beyond it, of n vertices.
std::vector<TPoint> windingLine(int n, int left, int right)
{
  std::vector<TPoint> p;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / (n - 1);
    const double x = left + t * (right - left);
    const double y = kHeight / 2 + 300 * std::sin(t * 40) + 80 * std::sin(t * 310);
    p.push_back({int(std::lround(x)), int(std::lround(y))});
  }
  return p;
}

struct Picture {
  QImage image{kWidth, kHeight, QImage::Format_RGB32};
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  explicit Picture(bool runs, int width)
  {
    image.fill(Qt::white);
    dynamic_cast<QtRasterEngine&>(canvas->engine()).setStrokeRuns(runs);
    canvas->Pen.SetColor(TColor(0xC08040));
    canvas->Pen.SetWidth(width);
  }
};

void BM_LongLineInBands(benchmark::State& state)
{
  Picture pic(state.range(0) != 0, 8);
  const std::vector<TPoint> line = windingLine(2000, -200, kWidth + 200);
  for (auto _ : state) {
    for (int b = 0; b < 4; ++b) {
      pic.canvas->SetClipRect({0, kHeight * b / 4, kWidth, kHeight * (b + 1) / 4});
      pic.canvas->Polyline(line);
    }
    pic.canvas->ClearClipRect();
    pic.canvas->Flush();
  }
}
BENCHMARK(BM_LongLineInBands)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LongLineThroughAWindow(benchmark::State& state)
{
  // The line runs 20 pictures wide: a street-level window onto a long road.
  Picture pic(state.range(0) != 0, 8);
  const std::vector<TPoint> line = windingLine(4000, -10 * kWidth, 10 * kWidth);
  for (auto _ : state) {
    pic.canvas->Polyline(line);
    pic.canvas->Flush();
  }
}
BENCHMARK(BM_LongLineThroughAWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvane

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
