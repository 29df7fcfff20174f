// PaintBands: the listed objects of a large picture drawn in horizontal bands on several
// threads, with the pixels of the one-thread drawing.
//
// Every band paints the objects that may reach its rows, in the order of the plane lists,
// through a painter and a canvas of its own on the shared picture, clipped to its rows. A
// pixel therefore sees the same objects in the same order as in the one-thread drawing.
// The thread that calls paint() takes part and returns only when every band is done, so
// the rest of the map control stays single-threaded.
//
// Bands are used only where that is safe and pays (see PaintBands::usable): a Qt raster
// canvas on a 32-bit image of pixel ratio 1, large enough, and nobody outside the library
// to call while drawing (no OnPaintObject, no OnPixelLineEvent, no host background hook).
// Note pictures are fetched from the host on the calling thread before the bands start;
// the bands draw copies of them, kept from one drawing to the next while the host answers
// with the same picture. Text labels are drawn once each into a stamp (see
// QtRasterEngine::recordTextStamps) before the bands start, and a band copies the stamp:
// a label costs its drawing once, and only the bands of the rows its pixels cover.
//
//   PaintBands bands(objects);
//   if (bands.usable(canvas, host, hostBackground, options))
//     bands.paint(view, lists, canvas, host, settings, options);
//   else
//     ... one thread ...
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/iconname.h"
#include "model/korvane_types.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/qtcanvas.h"
#include "view/objectpainter.h"
#include "view/paintpipeline.h"

namespace korvane {

class MapView;
class TCanvas;
class TQelMapList;

//! How a rebuild may split its picture into bands.
struct BandOptions {
  bool enabled = true;  //!< bands at all
  //! Threads drawing at once, the caller's included; 0 takes the machine's cores, at most
  //! kDefaultBandThreads (more rarely pays for a window-sized picture). 1 draws on the
  //! calling thread alone.
  Integer threads = 0;
  //! Pictures of fewer pixels than this are drawn on one thread: below it starting the
  //! bands costs more than they save.
  Integer minPixels = 200 * 1024;
  //! Fewer listed objects than this are drawn on one thread.
  Integer minObjects = 64;
  //! A preparation with fewer index candidates than this tests them on one thread.
  Integer minCandidates = 4096;
};

inline constexpr Integer kMaxBandThreads = 16;
inline constexpr int kDefaultBandThreads = 8;

//! Threads kept across calls that run the tasks of one job and then wait for the next.
//! A thread that has just finished a job watches for the next one for a short while before
//! it sleeps, so that the jobs of one rebuild follow one another without a wake-up.
class BandPool {
 public:
  BandPool() = default;
  ~BandPool();
  BandPool(const BandPool&) = delete;
  BandPool& operator=(const BandPool&) = delete;

  //! Runs task(0) ... task(count - 1) on up to `threads` threads, the caller's among them,
  //! each task once, and returns when all have finished. The first error a task raises is
  //! raised here after the others are done.
  void run(int threads, int count, const std::function<void(int)>& task);
  //! Worker threads started so far (the caller not counted).
  [[nodiscard]] int workers() const { return int(workers_.size()); }

 private:
  void loop(int id);
  void drain();

  // A job word holds the job's sequence number above kJobShift bits and its number of
  // taking part workers below, so that a worker reads both at once.
  static constexpr int kJobShift = 8;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  //! The current job's task and size: written before the job word is published, read by
  //! the workers taking part, and left alone until all of them have finished.
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};     //!< the next task to hand out
  std::atomic<int> pending_{0};  //!< workers taking part not yet finished
  std::atomic<std::uint64_t> job_{0};
  int sleeping_ = 0;  //!< workers waiting on wake_ (under mutex_)
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;  //!< under mutex_
};

class PaintBands {
 public:
  //! The objects must outlive the bands.
  explicit PaintBands(const TQelMapList& Objects);
  ~PaintBands();
  PaintBands(const PaintBands&) = delete;
  PaintBands& operator=(const PaintBands&) = delete;

  //! The threads a drawing with these options uses.
  [[nodiscard]] static int threadCount(const BandOptions& Options);

  //! True when the listed objects may be drawn in bands on Canvas: bands enabled with more
  //! than one thread, at least minObjects listed, a Qt raster canvas on a Format_RGB32 or
  //! Format_ARGB32_Premultiplied image of pixel ratio 1 and at least minPixels pixels, no
  //! path open, and no host hook that drawing would call (OnPaintObject, OnPixelLineEvent,
  //! HostBackground for the background hook).
  [[nodiscard]] bool usable(TCanvas& Canvas, const PaintHost& Host, bool HostBackground, Integer Listed,
                            const BandOptions& Options) const;

  //! Draws the listed objects as ObjectPainter would draw them in order on Canvas, in bands.
  //! Canvas must be usable; it is flushed first and its pen, brush and font are those the
  //! bands start from. With Fill, each band first fills its rows with that background
  //! (the client rectangle, as the pipeline fills it) and the canvas's brush is left as
  //! that fill leaves it.
  void paint(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, PaintHost& Host,
             const PaintSettings& Settings, const BandOptions& Options, const PictureBackground* Fill = nullptr);

  //! Runs task(0) ... task(count - 1) on the bands' threads (see BandPool::run).
  void run(int threads, int count, const std::function<void(int)>& task) { pool_.run(threads, count, task); }
  //! Bands drawn by the last paint (0 before the first).
  [[nodiscard]] int lastBands() const { return lastBands_; }

 private:
  struct Band;
  struct Recorder;
  class IconHost;
  //! The rows an object may touch, top and bottom included.
  struct Rows {
    int top = 0;
    int bottom = -1;
    float cost = 0;  //!< a rough guess of the drawing's work, in microseconds
  };

  //! The icon names a part of the list met, as the notes' blocks hold them.
  using NameSet = std::unordered_set<IconName, IconNameHash>;

  void collectNames(const TQELMapObjectMem& Obj, NameSet& Names);
  void fetchIcon(const IconName& Name, PaintHost& Host);
  //! Makes now what drawing Copy reads, so that the bands only read it.
  static void prepare(const TBitmap& Copy);
  [[nodiscard]] Rows rowsOf(const TQELMapObjectMem& Obj, const MapView& View, const PaintSettings& Settings,
                            int Ppi, int Depth) const;
  [[nodiscard]] static Rows noteRows(const NoteView& Note, const TBitmap* Picture, const MapView& View);
  [[nodiscard]] const TBitmap* icon(std::string_view NameLib, std::string_view NamePic) const;
  //! Splits rows 0 ... Height - 1 (logical rows Origin ...) into Count bands of about even
  //! work, each boundary moved within reach to the row the fewest costly objects cross.
  void split(int Height, int Count, int Origin);

  const TQelMapList& objects_;
  BandPool pool_;
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<Integer> order_;  //!< the listed positions in drawing order
  std::vector<Rows> rows_;      //!< the rows each of them may touch
  std::vector<int> edges_;      //!< band b covers rows edges_[b] ... edges_[b + 1] - 1
  std::vector<double> work_;    //!< split(): work per row, then the work of the rows above
  std::vector<double> crossed_; //!< split(): the cost of the objects crossing above a row
  //! A copy of a note picture, and what it was copied from.
  struct Picture {
    TBitmap copy;
    const TBitmap* source = nullptr;
    qint64 pixels = 0;  //!< the cache key of the source's pixels
  };
  using Pictures = std::unordered_map<std::pair<AnsiString, AnsiString>, Picture, IconNameHash, IconNameEqual>;
  //! Copies of the note pictures of this drawing, made on the calling thread and found by
  //! views of a note's names; the bands only read them.
  Pictures icons_;
  Pictures kept_;  //!< those of the drawing before, while this one's are fetched
  std::vector<NameSet> names_;             //!< the icon names each part of the list met
  std::vector<const TBitmap*> pictures_;  //!< the picture of each listed top-level note
  std::vector<std::vector<std::size_t>> texts_;   //!< the drawing steps of text labels, per part
  std::vector<std::vector<std::size_t>> groups_;  //!< and of groups
  std::vector<char> missed_;  //!< per part: a note without a picture from the drawing before
  bool picturesChanged_ = false;  //!< this drawing copied a picture anew
  std::vector<std::unique_ptr<Recorder>> recorders_;
  //! The labels of this drawing drawn once each, made before the bands start and only
  //! read by them.
  TextStamps stamps_;
  bool allKnown_ = false;  //!< the last drawing made no stamp: it found all it needed
  int lastBands_ = 0;
};

}  // namespace korvane
