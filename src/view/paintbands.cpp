// PaintBands: the band split, the rows each object may touch, the note pictures handed to
// the bands, and the pool of threads that draws them.
#include "view/paintbands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include <QImage>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/mapview.h"
#include "view/noteplace.h"
#include "view/prefetch.h"

namespace korvane {

// ---- the pool -------------------------------------------------------------------------------

namespace {

// How long a thread keeps watching for the next job (or the caller for the last task to
// end) before it sleeps: about the gap between the jobs of one rebuild.
constexpr auto kWatch = std::chrono::microseconds(50);

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

//! Watches until done() holds or kWatch has passed; true when done() holds.
template <class Done>
[[nodiscard]] bool watch(Done done)
{
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int i = 0;; ++i) {
    if (done())
      return true;
    if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until)
      return false;
    relax();
  }
}

}  // namespace

BandPool::~BandPool()
{
  {
    const std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  wake_.notify_all();
  for (std::thread& t : workers_)
    t.join();
}

void BandPool::drain()
{
  for (;;) {
    const int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_)
      return;
    try {
      (*task_)(i);
    } catch (...) {
      const std::lock_guard lock(mutex_);
      if (!error_)
        error_ = std::current_exception();
    }
  }
}

void BandPool::loop(int id)
{
  std::uint64_t seen = 0;
  for (;;) {
    const auto fresh = [&] { return stop_.load(std::memory_order_acquire) || job_.load(std::memory_order_acquire) != seen; };
    if (!watch(fresh)) {
      std::unique_lock lock(mutex_);
      ++sleeping_;
      wake_.wait(lock, fresh);
      --sleeping_;
    }
    if (stop_.load(std::memory_order_acquire))
      return;
    seen = job_.load(std::memory_order_acquire);
    if (id >= int(seen & ((1u << kJobShift) - 1)))
      continue;  // not taking part in this job
    drain();
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      const std::lock_guard lock(mutex_);
      done_.notify_all();
    }
  }
}

void BandPool::run(int threads, int count, const std::function<void(int)>& task)
{
  if (count <= 0)
    return;
  int helpers = std::clamp(std::min(threads, count) - 1, 0, int(kMaxBandThreads) - 1);
  if (helpers == 0) {
    for (int i = 0; i < count; ++i)
      task(i);
    return;
  }
  bool sleepers = false;
  {
    const std::lock_guard lock(mutex_);
    // A thread the system refuses leaves the work to those there are, the caller's at least.
    try {
      while (int(workers_.size()) < helpers) {
        const int id = int(workers_.size());
        workers_.emplace_back([this, id] { loop(id); });
      }
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): fewer threads draw
    }
    helpers = std::min(helpers, int(workers_.size()));
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    pending_.store(helpers, std::memory_order_relaxed);
    error_ = nullptr;
    const std::uint64_t sequence = (job_.load(std::memory_order_relaxed) >> kJobShift) + 1;
    job_.store((sequence << kJobShift) | std::uint64_t(helpers), std::memory_order_release);
    sleepers = sleeping_ > 0;
  }
  if (sleepers)
    wake_.notify_all();
  drain();
  const auto finished = [&] { return pending_.load(std::memory_order_acquire) == 0; };
  std::exception_ptr error;
  {
    if (!watch(finished)) {
      std::unique_lock lock(mutex_);
      done_.wait(lock, finished);
    }
    const std::lock_guard lock(mutex_);
    task_ = nullptr;
    error = std::exchange(error_, nullptr);
  }
  if (error)
    std::rethrow_exception(error);
}

// ---- the bands ------------------------------------------------------------------------------

namespace {

// Device coordinates stay within +-kDeviceLimit; rows are computed in 64 bits and then
// kept within this bound, so no margin can overflow.
constexpr std::int64_t kRowLimit = std::int64_t(kDeviceLimit) * 4;

[[nodiscard]] int clampRow(double y)
{
  if (!(y == y))
    return 0;
  return int(std::clamp<double>(y, -double(kRowLimit), double(kRowLimit)));
}

// Each band has rows of at least this many pixels, so that its own setup stays small
// beside its drawing.
constexpr int kMinBandRows = 24;

// Stamps of labels larger than this many pixels are not made: copying them would cost
// about what drawing them costs.
constexpr std::int64_t kMaxStampPixels = 256 * 256;

// Fewer listed objects than this have their rows found on the calling thread alone.
constexpr std::size_t kRowsAlone = 2048;

// How many steps ahead the rows' pass asks for the second line of a detail block: that of
// PrefetchAhead's detail blocks, whose records it asked for earlier still.
constexpr std::size_t kDetailAhead = 8;

//! Gives Canvas the pen, brush, font, copy mode and window origin of From: the state a
//! band or a recorder starts drawing from.
void StartFrom(TCanvas& Canvas, const TCanvas& From)
{
  Canvas.Pen.Assign(From.Pen);
  Canvas.Brush.Assign(From.Brush);
  Canvas.Font.Assign(From.Font);
  Canvas.SetCopyMode(From.CopyMode());
  Canvas.SetWindowOrg(From.WindowOrg().X, From.WindowOrg().Y);
}

//! Ends a band's drawing on its canvas when it goes out of scope.
class BandFinish {
 public:
  BandFinish(TCanvas& canvas, QtRasterEngine& engine) : canvas_(canvas), engine_(engine) {}
  ~BandFinish()
  {
    engine_.setTextStamps(nullptr);
    canvas_.ClearClipRect();
    canvas_.Flush();
  }
  BandFinish(const BandFinish&) = delete;
  BandFinish& operator=(const BandFinish&) = delete;

 private:
  TCanvas& canvas_;
  QtRasterEngine& engine_;
};

}  // namespace

//! What a band answers the painter: the note pictures fetched before the bands started, and
//! no host events (bands are used only when the host has none).
class PaintBands::IconHost final : public PaintHost {
 public:
  explicit IconHost(const PaintBands& bands) : bands_(bands) {}
  const TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString& NamePic) override
  {
    // A top-level note's picture was found by its names before the bands started.
    if (const TBitmap* next = std::exchange(next_, nullptr))
      return *next;
    const TBitmap* b = bands_.icon(NameLib, NamePic);
    return b != nullptr ? *b : empty_;
  }
  //! The picture the next GetIcon answers without a lookup (the note about to be drawn).
  void setNext(const TBitmap* Picture) { next_ = Picture; }

 private:
  const PaintBands& bands_;
  TBitmap empty_;
  const TBitmap* next_ = nullptr;
};

struct PaintBands::Band {
  explicit Band(const PaintBands& bands) : host(bands), painter(host) {}
  IconHost host;
  ObjectPainter painter;
  std::vector<std::size_t> steps;  //!< the drawing steps reaching the band, in order
  //! The picture's pixels seen through this band's own image, and a canvas on it; kept
  //! from one drawing to the next while the picture keeps its pixels, so that the painter
  //! and its fonts are not made again each time.
  QImage pixels;
  std::unique_ptr<TCanvas> canvas;

  TCanvas& on(uchar* b, int width, int height, qsizetype bpl, QImage::Format f, int dpmX, int dpmY)
  {
    // An image over pixels it does not own shows those very pixels and never copies them.
    if (!canvas || b != pixels.constBits() || pixels.size() != QSize(width, height) || bpl != pixels.bytesPerLine() ||
        f != pixels.format()) {
      canvas.reset();
      pixels = QImage(b, width, height, bpl, f);
      pixels.setDotsPerMeterX(dpmX);
      pixels.setDotsPerMeterY(dpmY);
      canvas = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&pixels));
    }
    return *canvas;
  }
};

//! Draws text labels into stamps (see QtRasterEngine::recordTextStamps) on a canvas of its
//! own that starts each pass with the drawing canvas's pen, brush and font, as a band does.
struct PaintBands::Recorder {
  // Labels use no device points: the painter reserves none.
  explicit Recorder(const PaintBands& bands) : host(bands), painter(host, 0) {}
  IconHost host;
  ObjectPainter painter;
  QImage scratch;
  std::unique_ptr<TCanvas> canvas;
  TextStamps stamps;

  [[nodiscard]] QtRasterEngine& engine() { return static_cast<QtRasterEngine&>(canvas->engine()); }

  TCanvas& start(const TCanvas& from, int dpmX, int dpmY, const TextStamps* known)
  {
    if (!canvas || scratch.dotsPerMeterX() != dpmX || scratch.dotsPerMeterY() != dpmY) {
      canvas.reset();
      scratch = QImage(1, 1, QImage::Format_RGB32);
      scratch.setDotsPerMeterX(dpmX);
      scratch.setDotsPerMeterY(dpmY);
      canvas = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&scratch));
    }
    engine().recordTextStamps(&stamps, kMaxStampPixels, known);
    StartFrom(*canvas, from);
    return *canvas;
  }
};

PaintBands::PaintBands(const TQelMapList& Objects) : objects_(Objects) {}

PaintBands::~PaintBands() = default;

int PaintBands::threadCount(const BandOptions& Options)
{
  int n = Options.threads;
  if (n <= 0)
    n = std::min(int(std::max(1u, std::thread::hardware_concurrency())), kDefaultBandThreads);
  return std::clamp(n, 1, int(kMaxBandThreads));
}

bool PaintBands::usable(TCanvas& Canvas, const PaintHost& Host, bool HostBackground, Integer Listed,
                        const BandOptions& Options) const
{
  if (!Options.enabled || threadCount(Options) < 2 || Listed < Options.minObjects)
    return false;
  if (HostBackground || Host.PaintObjectAssigned() || Host.PixelLineAssigned())
    return false;
  const auto* engine = dynamic_cast<const QtRasterEngine*>(&Canvas.engine());
  if (engine == nullptr || engine->pathOpen() || engine->antialiasing())
    return false;
  // Raster operations need the image formats the bands' own images take.
  const QImage* image = engine->image();
  if (image == nullptr || image->isNull() || image->devicePixelRatio() != 1 || !engine->caps().xorPen)
    return false;
  return std::int64_t(image->width()) * image->height() >= Options.minPixels &&
         image->height() >= 2 * kMinBandRows;
}

const TBitmap* PaintBands::icon(std::string_view NameLib, std::string_view NamePic) const
{
  const auto it = icons_.find(IconName(NameLib, NamePic));
  return it != icons_.end() ? &it->second.copy : nullptr;
}

void PaintBands::collectNames(const TQELMapObjectMem& Obj, NameSet& Names)
{
  const auto add = [&Names](const TQELMapObjectMem& o) {
    const NoteView note = DetailNoteView(o);
    Names.emplace(note.NameLib, note.NamePic);
  };
  if (Obj.Tag == okZametka)
    add(Obj);
  if (Obj.Tag != okGroup || !Obj.Members)
    return;
  // Every note of a group's members is fetched, drawn or not. Members nest as deep as a
  // host builds them, so the lists still to walk are kept here rather than by recursion
  // (and read as const: a list's non-const walk counts as a change of it).
  std::vector<const TQelMapList*> open{Obj.Members.get()};
  while (!open.empty()) {
    const TQelMapList& list = *open.back();
    open.pop_back();
    for (const TQELMapObjectMem& m : list)
      if (m.Tag == okZametka)
        add(m);
      else if (m.Tag == okGroup && m.Members)
        open.push_back(m.Members.get());
  }
}

void PaintBands::fetchIcon(const IconName& Name, PaintHost& Host)
{
  if (icons_.find(Name) != icons_.end())
    return;
  std::pair<AnsiString, AnsiString> key(AnsiString(Name.first), AnsiString(Name.second));
  const TBitmap& source = Host.GetIcon(key.first, key.second);
  const qint64 pixels = source.image().cacheKey();
  // The copy made for the drawing before serves again while the host answers with the
  // same bitmap holding the same pixels (any change to them changes their key) and the
  // same settings.
  if (const auto old = kept_.find(Name); old != kept_.end()) {
    const TBitmap& copy = old->second.copy;
    if (old->second.source == &source && old->second.pixels == pixels && copy.Width() == source.Width() &&
        copy.Height() == source.Height() && copy.PixelRatio() == source.PixelRatio() &&
        copy.Transparent() == source.Transparent() && copy.TransparentColor() == source.TransparentColor() &&
        copy.TransparentMode() == source.TransparentMode() && copy.PixelFormat() == source.PixelFormat()) {
      // Handed over whole, so that what was made for drawing it comes along.
      prepare(icons_.insert(kept_.extract(old)).position->second.copy);
      return;
    }
  }
  picturesChanged_ = true;
  Picture& picture = icons_.emplace(std::move(key), Picture()).first->second;
  picture.copy.Assign(source);
  picture.source = &source;
  picture.pixels = pixels;
  prepare(picture.copy);
}

void PaintBands::prepare(const TBitmap& Copy)
{
  // What drawing reads later is made now, on this thread: the bands only read it.
  if (Copy.Transparent())
    (void)Copy.transparentImage();
  else
    (void)Copy.image();
}

PaintBands::Rows PaintBands::noteRows(const NoteView& Note, const TBitmap* Picture, const MapView& View)
{
  // Just the rows the icon covers, as the note is drawn; without a picture it draws none.
  if (Picture == nullptr || Picture->Empty())
    return {};
  const TRect place = NotePlace(Note.X, Note.Y, Picture->Width(), Picture->Height(), View);
  return {clampRow(place.Top), clampRow(double(place.Bottom) - 1), 4};
}

PaintBands::Rows PaintBands::rowsOf(const TQELMapObjectMem& Obj, const MapView& View, const PaintSettings& Settings,
                                    int Ppi, int Depth) const
{
  Rows r{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
  const auto cover = [&r](double top, double bottom) {
    r.top = std::min(r.top, clampRow(std::floor(top)));
    r.bottom = std::max(r.bottom, clampRow(std::ceil(bottom)));
  };
  const auto point = [&](Single x, Single y, double reach) {
    View.toDevice(x, y);
    cover(double(y) - reach, double(y) + reach);
  };

  if (Obj.Tag == okGroup) {
    // Deeper than a file holds (a host's own nesting), a group is given every row rather
    // than walked further.
    if (Depth >= kMaxGroupDepth)
      return {-int(kRowLimit), int(kRowLimit), 1000};
    if (Obj.Members)
      for (const TQELMapObjectMem& m : std::as_const(*Obj.Members)) {
        const Rows part = rowsOf(m, View, Settings, Ppi, Depth + 1);
        if (part.top <= part.bottom) {
          r.top = std::min(r.top, part.top);
          r.bottom = std::max(r.bottom, part.bottom);
          r.cost += part.cost;
        }
      }
    return r;
  }

  // The pen as the painter sets it, and more: round or square ends, round corners and
  // the rounding of every vertex stay within its width plus two pixels.
  const double pen = double(ObjectPenPixels(Obj, View));
  const double reach = pen + 2;

  switch (Obj.Tag) {
    case okPolygon:
    case okLine:
    case okPixel:
    case okBezier:
    case okEllipse: {
      // A curve stays within the hull of its control points, an ellipse within its box.
      // The transform keeps the order of y (it scales by a positive factor and clamps), so
      // the lowest and highest vertices give the rows; a NaN vertex is drawn at 0.
      const Integer n = Obj.vertexCount();
      if (n == 0)
        break;
      r.cost = 3 + float(n) / 4 + float(pen) / 2;
      Single lo = std::numeric_limits<Single>::infinity();
      Single hi = -lo;
      bool nan = false;
      for (Integer i = 0; i < n; ++i) {
        const Single y = Obj.vertex(i).Y;
        if (y != y) {
          nan = true;
          continue;
        }
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
      if (lo <= hi) {
        point(0, lo, reach);
        point(0, hi, reach);
      }
      if (nan)
        cover(-reach, reach);
      break;
    }
    case okText: {
      TQELMapText text;
      DetailGetText(Obj, text);
      const double pixels = std::min(std::fabs(double(LabelPixels(text.Size, View))), double(kMaxFontPixels));
      Single x = text.X;
      Single y = text.Y;
      View.toDevice(x, y);
      // The label's line runs from its point along its angle, turned about that point; no
      // glyph of a normal face is wider than two character heights, nor reaches further
      // than that beyond its cell, and a line is at most two heights high. So the label
      // lies within a box reaching `margin` beyond its line's length and height, turned by
      // the angle the canvas turns it by.
      const double margin = pixels * 2 + 4;
      const double length = pixels * 2 * double(text.Text.size()) + margin;
      const double height = pixels * 2 + margin;
      const double turn = double(text.Angle % 3600) / 10.0 * (3.14159265358979323846 / 180.0);
      const double s = std::sin(turn);
      const double c = std::cos(turn);
      // A point (u along the line, v down across it) lands at y - u sin + v cos.
      double lo = 0;
      double hi = 0;
      for (const double u : {-margin, length})
        for (const double v : {-margin, height}) {
          const double dy = -u * s + v * c;
          lo = std::min(lo, dy);
          hi = std::max(hi, dy);
        }
      cover(double(y) + lo - 2, double(y) + hi + 2);
      r.cost = 30;  // shaping and glyphs
      break;
    }
    case okZametka: {
      const NoteView note = DetailNoteView(Obj);
      return noteRows(note, icon(note.NameLib, note.NamePic), View);  // a note has no house number
    }
    default:
      break;
  }

  // The house number, centred on the box, one line of the number font high.
  if (NumberDomShown(Obj, View, Settings)) {
    Single ax = 0;
    Single ay = 0;
    NumberDomAnchor(Obj, ax, ay);
    const double size = std::min(std::fabs(double(Settings.mpNumberDomSizeFont)) * std::max(Ppi, 1) / 72.0,
                                 double(kMaxFontPixels));
    point(ax, ay, size * 2 + 4);
    r.cost += 20;
  }
  return r;
}

void PaintBands::split(int Height, int Count, int Origin)
{
  // An object costs its work in every band it touches: spread over its rows it gives the
  // work of each row; counted on each row boundary it crosses it gives what cutting there
  // costs twice.
  const auto rows = std::size_t(Height);
  work_.assign(rows + 1, 0.0);
  crossed_.assign(rows + 1, 0.0);
  for (const Rows& r : rows_) {
    if (r.top > r.bottom)
      continue;  // draws nothing
    const auto top = int(std::max<std::int64_t>(std::int64_t(r.top) - Origin, 0));
    const auto bottom = int(std::min<std::int64_t>(std::int64_t(r.bottom) - Origin, Height - 1));
    if (top > bottom)
      continue;
    const double per = double(r.cost) / double(bottom - top + 1);
    work_[std::size_t(top)] += per;
    work_[std::size_t(bottom) + 1] -= per;
    crossed_[std::size_t(top) + 1] += double(r.cost);
    crossed_[std::size_t(bottom) + 1] -= double(r.cost);
  }
  // Running sums: work_[y] becomes the work of the rows above y, crossed_[y] the cost of
  // the objects that reach both row y - 1 and row y.
  double density = 0;
  double above = 0;
  double crossing = 0;
  for (std::size_t y = 0; y <= rows; ++y) {
    crossing += crossed_[y];
    crossed_[y] = crossing;
    const double w = density + work_[y];
    density = w;
    work_[y] = above;
    above += w;
  }
  const double total = above > 0 ? above : 1;

  edges_.assign(std::size_t(Count) + 1, 0);
  edges_.back() = Height;
  const int reach = std::max(1, Height / Count / 4);
  std::size_t y = 0;
  for (int b = 1; b < Count; ++b) {
    // The first row at which the work above reaches this band's share (or the even split
    // when nothing is drawn), kept clear of the bands around it.
    int ideal = int(std::int64_t(Height) * b / Count);
    if (above > 0) {
      const double share = total * double(b) / double(Count);
      while (y < rows && work_[y] < share)
        ++y;
      ideal = int(y);
    }
    const int lo = std::max(edges_[std::size_t(b) - 1] + kMinBandRows / 2, ideal - reach);
    const int hi = std::min(Height - (Count - b) * (kMinBandRows / 2), ideal + reach);
    int best = std::clamp(ideal, lo, std::max(lo, hi));
    for (int c = lo; c <= hi; ++c) {
      const double here = crossed_[std::size_t(c)];
      const double now = crossed_[std::size_t(best)];
      if (here < now || (here == now && std::abs(c - ideal) < std::abs(best - ideal)))
        best = c;
    }
    edges_[std::size_t(b)] = std::clamp(best, edges_[std::size_t(b) - 1] + 1, Height - (Count - b));
  }
}

void PaintBands::paint(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, PaintHost& Host,
                       const PaintSettings& Settings, const BandOptions& Options, const PictureBackground* Fill)
{
  // The brush the fill leaves, also on the canvas itself; the texture's pixels are taken
  // here, on this thread, and only read by the bands.
  QImage texture;
  if (Fill != nullptr) {
    Canvas.Brush.SetColor(Fill->color);
    Canvas.Brush.SetStyle(TBrushStyle::bsSolid);
    if (Fill->texture != nullptr && !Fill->texture->Empty())
      texture = Fill->texture->image();
  }
  const TRect client = View.clientRect();
  auto& engine = dynamic_cast<QtRasterEngine&>(Canvas.engine());
  // The canvas's painter ends here; from now on only the bands draw, each on its own rows.
  Canvas.Flush();
  QImage& picture = *engine.image();
  const int width = picture.width();
  const int height = picture.height();
  uchar* bits = picture.bits();
  const qsizetype bytesPerLine = picture.bytesPerLine();

  order_.clear();
  for (const DrawList& list : Lists)
    for (const Integer i : list)
      if (i >= 0 && i < objects_.Count())  // lists kept from an earlier preparation may be stale
        order_.push_back(i);

  const int threads = threadCount(Options);
  const int ppi = Canvas.Font.PixelsPerInch();
  rows_.resize(order_.size());
  pictures_.assign(order_.size(), nullptr);
  // A few hundred objects are measured here sooner than the threads would be woken.
  const int chunks = order_.size() < kRowsAlone ? 1 : threads * 4;
  const int workers = chunks == 1 ? 1 : threads;
  const std::size_t per = (order_.size() + std::size_t(chunks) - 1) / std::size_t(chunks);
  if (int(names_.size()) < chunks)
    names_.resize(std::size_t(chunks));
  // The rows of every object but the labels and groups, and the icon names of notes and
  // groups, on all threads: a whole-map view lists thousands of notes, scattered over the
  // list.
  if (int(texts_.size()) < chunks) {
    texts_.resize(std::size_t(chunks));
    groups_.resize(std::size_t(chunks));
  }
  missed_.assign(std::size_t(chunks), 0);
  pool_.run(workers, chunks, [&](int c) {
    NameSet& names = names_[std::size_t(c)];
    names.clear();
    std::vector<std::size_t>& texts = texts_[std::size_t(c)];
    texts.clear();
    std::vector<std::size_t>& groups = groups_[std::size_t(c)];
    groups.clear();
    missed_[std::size_t(c)] = 0;
    const std::size_t from = std::size_t(c) * per;
    const std::size_t to = std::min(order_.size(), from + per);
    for (std::size_t k = from; k < to; ++k) {
      PrefetchAhead(objects_, k, to, [this](std::size_t j) { return order_[j]; });
      // A note's names run into its block's second cache line.
      if (k + kDetailAhead < to)
        if (const DetailBlock* b = objects_[order_[k + kDetailAhead]].Detail.get())
          __builtin_prefetch(reinterpret_cast<const char*>(b) + 64);
      const TQELMapObjectMem& o = objects_[order_[k]];
      if (o.Tag == okZametka) {
        // The picture this note had in the drawing before, if any: while the host answers
        // with the same pictures, which is what a drawing mostly finds, these rows and
        // pictures stand and no second pass over the notes is needed.
        const NoteView note = DetailNoteView(o);
        names.emplace(note.NameLib, note.NamePic);
        pictures_[k] = icon(note.NameLib, note.NamePic);
        rows_[k] = noteRows(note, pictures_[k], View);
        if (pictures_[k] == nullptr)
          missed_[std::size_t(c)] = 1;
      } else if (o.Tag == okGroup) {
        collectNames(o, names);
        groups.push_back(k);
      } else if (o.Tag == okText)
        texts.push_back(k);
      else
        rows_[k] = rowsOf(o, View, Settings, ppi, 0);
    }
  });
  // The pictures, fetched from the host on this thread, each name once.
  kept_.swap(icons_);
  icons_.clear();
  picturesChanged_ = false;
  for (int c = 0; c < chunks; ++c)
    for (const IconName& name : names_[std::size_t(c)])
      fetchIcon(name, Host);
  kept_.clear();
  // A note whose picture was not there before, or any picture copied anew, and the notes
  // are placed again with this drawing's pictures.
  const bool notesAgain =
      picturesChanged_ || std::any_of(missed_.begin(), missed_.end(), [](char m) { return m != 0; });
  // Then the text labels, each drawn once into a stamp of its own that the bands copy,
  // and the rows of the notes and groups, which depend on the pictures' sizes, with the
  // picture of each top-level note, so that a band draws it without a lookup. A short
  // list's labels are handed out one by one to whichever thread is free (they come in
  // runs on their planes), unless the last drawing found every stamp it needed already
  // made: then this one most likely does too, and they are only looked up, on this thread.
  const std::vector<std::size_t>& firstTexts = texts_[0];
  const bool queue = chunks == 1 && !allKnown_ && firstTexts.size() > 1;
  const int tasks = queue ? std::min<int>(threads, int(firstTexts.size())) : chunks;
  while (int(recorders_.size()) < tasks)
    recorders_.push_back(std::make_unique<Recorder>(*this));
  std::atomic<std::size_t> nextLabel{0};
  const auto second = [&](int t) {
    Recorder& recorder = *recorders_[std::size_t(t)];
    recorder.stamps.clear();
    const std::vector<std::size_t>& texts = queue ? firstTexts : texts_[std::size_t(t)];
    if (!texts.empty()) {
      TCanvas& canvas = recorder.start(Canvas, picture.dotsPerMeterX(), picture.dotsPerMeterY(), &stamps_);
      const auto next = [&](std::size_t j) {
        return queue ? nextLabel.fetch_add(1, std::memory_order_relaxed) : j + 1;
      };
      for (std::size_t j = queue ? next(0) : 0; j < texts.size(); j = next(j)) {
        const std::size_t k = texts[j];
        const TQELMapObjectMem& o = objects_[order_[k]];
        recorder.engine().clearRecorded();
        recorder.painter.PaintObject(o, canvas, View, Settings);
        // A house number takes the turn of the label drawn before it on the band's canvas,
        // so its rows are not known here: such a label keeps the rows it may reach.
        if (recorder.engine().unstampedTexts() > 0 || (o.Adres && o.AdresData)) {
          rows_[k] = rowsOf(o, View, Settings, ppi, 0);
          continue;
        }
        // Each text the label drew has a stamp: the label touches just the stamps' rows,
        // and copying them is little work.
        Rows r{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0};
        for (const TextRows& used : recorder.engine().textRows()) {
          r.top = std::min(r.top, used.top);
          r.bottom = std::max(r.bottom, used.bottom);
          r.cost += 2;
        }
        rows_[k] = r;
      }
    }
    if (t >= chunks)
      return;
    for (const std::size_t k : groups_[std::size_t(t)])
      rows_[k] = rowsOf(objects_[order_[k]], View, Settings, ppi, 0);
    if (!notesAgain)
      return;
    const std::size_t from = std::size_t(t) * per;
    const std::size_t to = std::min(order_.size(), from + per);
    for (std::size_t k = from; k < to; ++k) {
      const TQELMapObjectMem& o = objects_[order_[k]];
      if (o.Tag == okZametka) {
        const NoteView note = DetailNoteView(o);
        pictures_[k] = icon(note.NameLib, note.NamePic);
        rows_[k] = noteRows(note, pictures_[k], View);
      }
    }
  };
  const bool texts = std::any_of(texts_.begin(), texts_.begin() + chunks, [](const auto& v) { return !v.empty(); });
  const bool groups = std::any_of(groups_.begin(), groups_.begin() + chunks, [](const auto& v) { return !v.empty(); });
  if (notesAgain || texts || groups)
    pool_.run(queue ? threads : workers, tasks, second);
  else
    for (int t = 0; t < tasks; ++t)
      recorders_[std::size_t(t)]->stamps.clear();
  // The stamps this drawing uses, made on every thread or kept from the drawing before,
  // together; the bands only read them. The others are let go.
  TextStamps next;
  for (int t = 0; t < tasks; ++t)
    for (auto& [key, stamp] : recorders_[std::size_t(t)]->stamps)
      if (stamp.ok())
        next.try_emplace(key, std::move(stamp));
  allKnown_ = std::all_of(next.begin(), next.end(), [this](const auto& e) { return stamps_.find(e.first) != stamps_.end(); });
  stamps_.swap(next);

  // An object that reaches several bands is drawn in each of them. Where the objects are
  // tall beside the picture (a street-level view) that costs more than finer bands win
  // back by balance, so each thread gets one band and the edges follow the work (see
  // split); where they are small (a whole town), two bands per thread cost little more
  // and let a thread that finds its band light take another.
  double weighted = 0;
  double spans = 0;
  const int originY = Canvas.WindowOrg().Y;
  for (const Rows& r : rows_) {
    if (r.top > r.bottom)
      continue;
    const std::int64_t top = std::max<std::int64_t>(std::int64_t(r.top) - originY, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(r.bottom) - originY, height - 1);
    if (top > bottom)
      continue;
    weighted += double(r.cost);
    spans += double(r.cost) * double(bottom - top + 1);
  }
  const bool small = weighted > 0 && spans / weighted * threads * 4 < height;
  const int count = std::clamp(small ? threads * 2 : threads, 2, std::max(2, height / kMinBandRows));
  while (int(bands_.size()) < count)
    bands_.push_back(std::make_unique<Band>(*this));
  lastBands_ = count;
  split(height, count, originY);

  // The steps reaching each band, in drawing order, sorted into the bands in one pass.
  // Band b holds logical rows edges_[b] + originY ... edges_[b + 1] - 1 + originY and takes
  // the objects whose rows r meet them: those from the first band whose last row is at
  // least r.top on, while the band's first row is at most r.bottom.
  for (int b = 0; b < count; ++b)
    bands_[std::size_t(b)]->steps.clear();
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const Rows& r = rows_[k];
    const std::int64_t top = std::clamp<std::int64_t>(std::int64_t(r.top) - originY, -1, height);
    const std::int64_t bottom = std::int64_t(r.bottom) - originY;
    auto b = std::size_t(std::upper_bound(edges_.begin() + 1, edges_.end(), top) - (edges_.begin() + 1));
    for (; b < std::size_t(count) && edges_[b] <= bottom; ++b)
      bands_[b]->steps.push_back(k);
  }

  const QImage::Format format = picture.format();
  const int dpmX = picture.dotsPerMeterX();
  const int dpmY = picture.dotsPerMeterY();
  pool_.run(threads, count, [&](int b) {
    Band& band = *bands_[std::size_t(b)];
    const int top = edges_[std::size_t(b)];
    const int bottom = edges_[std::size_t(b) + 1];
    // The band's own image over the same pixels: a painter of its own, clipped to its rows,
    // so no two bands write one pixel.
    TCanvas& canvas = band.on(bits, width, height, bytesPerLine, format, dpmX, dpmY);
    auto& engine = dynamic_cast<QtRasterEngine&>(canvas.engine());
    // However the drawing ends, also by an error, the band lets go of the stamps, its clip
    // and its painter on the picture's pixels: the canvas's own painter is then alone on them.
    const BandFinish finish(canvas, engine);
    {
      StartFrom(canvas, Canvas);
      canvas.SetClipRect({0, top, width, bottom});
      if (Fill != nullptr) {
        // As the pipeline fills the picture: the texture only for the fill itself.
        if (!texture.isNull())
          canvas.Brush.SetPattern(texture);
        canvas.FillRect(client);
        if (!texture.isNull())
          canvas.Brush.SetPattern(QImage());
      }
      engine.setTextStamps(stamps_.empty() ? nullptr : &stamps_);
      const std::size_t n = band.steps.size();
      for (std::size_t j = 0; j < n; ++j) {
        PrefetchAhead(objects_, j, n, [&](std::size_t i) { return order_[band.steps[i]]; });
        const std::size_t k = band.steps[j];
        band.host.setNext(pictures_[k]);
        band.painter.PaintObject(objects_[order_[k]], canvas, View, Settings);
        band.host.setNext(nullptr);
      }
    }
  });
}

}  // namespace korvane
