// The font soak: rebuilds a labelled map through MapRenderer at thousands of distinct scales,
// each giving its labels new pixel sizes, and prints the process's resident memory and the
// heap in use every few hundred rebuilds. With bands on, labels are drawn and stamped on the
// band pool's threads, which run no event loop; the soak shows whether what the fonts keep
// per thread stays bounded there, beside the same rebuilds drawn on one thread.
//
//   fontsoak [--bands on|off|both] [--rebuilds N] [--every N] [--threads N]
//            [--scales FROM-TO] [--sweeps N] [--fresh N] [--buildings N | --map FILE]
//
//   --bands      the rebuilds with bands, without, or both one after the other (both)
//   --rebuilds   how many rebuilds (3000), a report every --every of them (250)
//   --threads    the bands' threads, the caller's included (4)
//   --scales     the scales swept, in percent (20-10000), --sweeps times there or back (1)
//   --fresh      a new renderer, and so new band threads, every N rebuilds (0: never)
//   --buildings  the sample town's size (20000), or --map a map file of one's own
//
// Run it from a release build: under the sanitizers freed memory is held back and the heap
// figure reads zero.
//
// The calling thread handles its pending events after every rebuild, as the map control's
// UI thread does between pictures.
#include <malloc.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/sampletown.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "platform/rtl.h"
#include "view/maprenderer.h"
#include "view/mapview.h"
#include "view/paintbands.h"
#include "support/plain_hosts.h"

using namespace korvane;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

//! Resident memory in KiB, from /proc/self/status.
long residentKiB()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

long heapKiB() { return long(mallinfo2().uordblks / 1024); }

struct Options {
  std::string bands = "both";
  int rebuilds = 3000;
  int every = 250;
  int sweeps = 1;
  int fresh = 0;  //!< a new renderer every so many rebuilds; 0 keeps one
  Integer from = 20;  //!< the scales swept, first and last
  Integer to = kMaxScale;
  int threads = 4;
  int buildings = 20000;
  std::string map;
};

//! One soak: the rebuilds with bands on or off, on a renderer of its own over the objects.
//! Returns the growth of the heap in use from the report after the first `every` rebuilds
//! (the caches warmed) to the last, in KiB.
long soak(const TQelMapList& objects, const std::vector<TQelMapPoint>& anchors, const Options& o, bool bands)
{
  TQelMapIndex index{objects};
  index.SetActive(true);
  korvane::testing::RedIconHosts hosts;
  // With --fresh the renderer, its band pool and so the pool's threads with all they keep
  // per thread, are made anew every so many rebuilds.
  std::unique_ptr<MapRenderer> renderer;
  BandOptions bo;
  bo.enabled = bands;
  bo.threads = bands ? o.threads : 1;
  // Bands for every picture, also the few objects of a view zoomed in far: what the band
  // threads keep is measured here, not when bands pay.
  bo.minObjects = 1;
  bo.minPixels = 0;
  const auto start = [&] {
    renderer = std::make_unique<MapRenderer>(objects, index, hosts, hosts);
    renderer->setBandOptions(bo);
  };
  start();
  MapView view;
  view.setClientSize(kWidth, kHeight);
  RenderSettings settings;
  settings.paint.mpNumberDom = true;
  settings.paint.ClientWidth = kWidth;
  settings.paint.ClientHeight = kHeight;
  DrawLists lists;
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  std::printf("bands %s (threads %d)\n", bands ? "on" : "off", bands ? o.threads : 1);
  std::printf("%8s %6s %7s %8s %7s %10s %10s\n", "rebuild", "scale", "bands", "labels", "fonts", "rss_kib",
              "heap_kib");
  long firstHeap = -1, lastHeap = 0;
  long long labels = 0;  // labels listed so far
  std::set<std::pair<bool, Integer>> sizes;  // the label fonts drawn so far: face, pixel height
  for (int i = 1; i <= o.rebuilds; ++i) {
    // Zooming in steadily over a label: every rebuild a scale not drawn before, so each
    // label's font gets a pixel size not drawn before. With several sweeps the zoom goes in
    // and out again, over other labels each time.
    const std::int64_t span = std::max<std::int64_t>(std::int64_t(o.rebuilds) / o.sweeps - 1, 1);
    const std::int64_t step = std::int64_t(i - 1) % (span + 1);
    const std::int64_t up = (std::int64_t(i - 1) / (span + 1)) % 2 == 0 ? step : span - step;
    const Integer scale = o.from + Integer(up * (o.to - o.from) / span);
    const TQelMapPoint at = anchors[std::size_t(i) % anchors.size()];
    if (!view.viewXY(at.X, at.Y, scale))
      continue;
    {
      TCanvas canvas(std::make_unique<QtRasterEngine>(&picture));
      renderer->render(view, canvas, lists, settings);
      canvas.Flush();
    }
    QCoreApplication::processEvents();
    for (const DrawList& plane : lists)
      for (const Integer k : plane)
        if (objects[k].Tag == okText) {
          ++labels;
          TQELMapText text;
          DetailGetText(objects[k], text);
          sizes.insert({text.Font == 1, Trunc(double(text.Size) * double(view.scaleKoef()))});
        }
    if (i == 1 || i % o.every == 0 || i == o.rebuilds) {
      lastHeap = heapKiB();
      if (i == o.every)
        firstHeap = lastHeap;
      std::printf("%8d %6d %7d %8lld %7zu %10ld %10ld\n", i, int(scale), renderer->lastBands(), labels, sizes.size(),
                  residentKiB(), lastHeap);
      std::fflush(stdout);
    }
    if (o.fresh > 0 && i % o.fresh == 0)
      start();
  }
  return firstHeap < 0 ? 0 : lastHeap - firstHeap;
}

bool parse(int argc, char** argv, Options& o)
{
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc)
      return false;
    const char* v = argv[++i];
    if (a == "--bands")
      o.bands = v;
    else if (a == "--rebuilds")
      o.rebuilds = std::atoi(v);
    else if (a == "--every")
      o.every = std::atoi(v);
    else if (a == "--sweeps")
      o.sweeps = std::atoi(v);
    else if (a == "--fresh")
      o.fresh = std::atoi(v);
    else if (a == "--threads")
      o.threads = std::atoi(v);
    else if (a == "--buildings")
      o.buildings = std::atoi(v);
    else if (a == "--scales") {
      if (std::sscanf(v, "%d-%d", &o.from, &o.to) != 2)
        return false;
    } else if (a == "--map")
      o.map = v;
    else
      return false;
  }
  return o.rebuilds > 0 && o.sweeps > 0 && o.from >= kMinScale && o.to <= kMaxScale && o.from <= o.to && o.every > 0 && o.threads > 1 && (o.bands == "on" || o.bands == "off" || o.bands == "both");
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: fontsoak [--bands on|off|both] [--rebuilds N] [--every N] [--threads N] "
                 "[--scales FROM-TO] [--sweeps N] [--fresh N] [--buildings N | --map FILE]\n");
    return 2;
  }
  TQelMapList objects;
  try {
    if (o.map.empty()) {
      SampleTownOptions town;
      town.buildings = o.buildings;
      objects = MakeSampleTown(town).objects;
    } else {
      TBitmap surface;
      surface.SetSize(8, 8);
      MapReadOptions read;
      read.canvas = &surface.Canvas();
      objects = LoadMapFile(QString::fromLocal8Bit(o.map.c_str()), read).objects;
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "fontsoak: %s\n", e.Message().c_str());
    return 1;
  }
  std::vector<TQelMapPoint> anchors;
  for (Integer k = 0; k < objects.Count(); ++k)
    if (objects[k].Tag == okText)
      anchors.push_back({objects[k].CentreX, objects[k].CentreY});
  if (anchors.empty()) {
    std::fprintf(stderr, "fontsoak: the map has no text labels\n");
    return 1;
  }
  std::printf("Qt %s, %d objects, %zu labels, %d rebuilds\n", qVersion(), int(objects.Count()), anchors.size(),
              o.rebuilds);
  if (o.bands != "on")
    std::printf("heap growth without bands: %ld KiB\n", soak(objects, anchors, o, false));
  if (o.bands != "off")
    std::printf("heap growth with bands: %ld KiB\n", soak(objects, anchors, o, true));
  return 0;
}
