// suite_bench: the map control's main operations on a generated town, each timed beside a
// plain baseline measured in the same process: the least a program must do to get the same
// effect (read or write the bytes, draw the same shapes with QPainter, scan the records).
//
//   suite_bench make 100000 /tmp/town.map    # generate a town of about 100,000 objects
//   suite_bench run 100000 /tmp/town.map     # time everything on it
//
// `run` prints one line per measurement, which tools/bench.sh turns into a table:
//   RESULT <key> <objects> <median ns> <baseline median ns> <reps> <baseline reps>
//   MEMORY <key> <objects> <kB>
//   INFO <text>
// The town is generated in its own process so that the peak memory of `run` belongs to the
// map alone. Times are medians; every operation repeats until it has run for about a second
// (at least three times), except those slower than a few seconds, which run once.
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "control/korvane.h"
#include "model/iconname.h"
#include "model/korvane_types.h"
#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/sampletown.h"
#include "model/textformat.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/streams.h"
#include "view/mapview.h"
#include "view/paintpipeline.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClientWidth = 1024;
constexpr int kClientHeight = 768;
constexpr Integer kStreetScale = 150;

//! Keeps a computed value alive so that the compiler cannot drop the computation.
template <class T>
void keep(const T& value)
{
  asm volatile("" : : "r,m"(value) : "memory");
}

double nsSince(Clock::time_point t0)
{
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// ---- timing ---------------------------------------------------------------------------------

struct Timing {
  double ns = 0;  //!< median of the repetitions
  int reps = 0;
};

//! Runs op until about a second has passed and at least three repetitions are done; an op
//! slower than the cap runs fewer times. A first run shorter than 50 ms only warms caches.
//! setup runs untimed before every repetition.
Timing measure(const std::function<void()>& op, const std::function<void()>& setup = {})
{
  constexpr double kBudgetNs = 1.0e9, kCapNs = 3.0e9, kWarmUpNs = 50e6;
  std::vector<double> t;
  double spent = 0;
  bool warm = false;
  while (t.size() < 200) {
    if (setup)
      setup();
    const auto t0 = Clock::now();
    op();
    const double ns = nsSince(t0);
    spent += ns;
    if (!warm) {
      warm = true;
      if (ns < kWarmUpNs)
        continue;
    }
    t.push_back(ns);
    if ((t.size() >= 3 && spent >= kBudgetNs) || spent >= kCapNs)
      break;
  }
  std::sort(t.begin(), t.end());
  const std::size_t n = t.size();
  return {n % 2 ? t[n / 2] : 0.5 * (t[n / 2 - 1] + t[n / 2]), int(n)};
}

void result(const char* key, long objects, Timing subject, Timing baseline, double perOp = 1,
            double perBaselineOp = 1)
{
  std::printf("RESULT %s %ld %.1f %.1f %d %d\n", key, objects, subject.ns / perOp,
              baseline.ns / perBaselineOp, subject.reps, baseline.reps);
  std::fflush(stdout);
}

long statusKb(const char* field)
{
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t len = std::strlen(field);
  while (std::getline(f, line))
    if (line.compare(0, len, field) == 0)
      return std::atol(line.c_str() + len);
  return -1;
}

// ---- the byte baselines -------------------------------------------------------------------------

//! Reads the whole file into `bytes`, whose room is kept from one call to the next: a
//! baseline repeated this way measures the reading, not fresh pages of memory (whether a
//! baseline got recycled heap memory would otherwise depend on what the map had freed).
bool readWholeInto(const std::string& path, std::vector<char>& bytes)
{
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return false;
  bool ok = false;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    std::rewind(f);
    if (bytes.size() != std::size_t(std::max(0L, size)))
      bytes.resize(std::size_t(std::max(0L, size)));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  if (!ok)
    bytes.clear();
  return ok;
}

std::vector<char> readWhole(const std::string& path)
{
  std::vector<char> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f)
    return bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    std::rewind(f);
    bytes.resize(std::size_t(std::max(0L, size)));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
      bytes.clear();
  }
  std::fclose(f);
  return bytes;
}

//! The binary map's content as plain values: what a reader must produce at the least.
struct BareMap {
  std::vector<MapStreet> streets;
  std::vector<TQELMapObject> records;  //!< every entry, members after their group's record
  std::vector<TQELMapAdres> addresses;
  std::vector<ExtraRecord> extras;
  std::vector<Byte> details;  //!< every detail block, one after the other
  std::vector<char> file;     //!< the file's bytes
};

//! Reads the file and decodes its header, streets and every entry (record, address,
//! extension, detail bytes, group members) into plain vectors, with the bounds checks a
//! reader of hostile input needs, but builds no map: no list, no shared blocks, no boxes.
//! The vectors of `out` keep their room from one parse to the next (readWholeInto).
bool bareParse(const std::string& path, BareMap& out)
{
  out.streets.clear();
  out.records.clear();
  out.addresses.clear();
  out.extras.clear();
  out.details.clear();
  if (!readWholeInto(path, out.file))
    return false;
  const auto* p = reinterpret_cast<const Byte*>(out.file.data());
  std::size_t at = 0;
  const std::size_t size = out.file.size();
  if (size < std::size_t(kMapHeaderSize))
    return false;
  const TQelMapHeader h = TQelMapHeader::decode(std::span<const Byte, kMapHeaderSize>(p, kMapHeaderSize));
  at = kMapHeaderSize;
  if (h.Count < 0 || h.StreetCount < 0 || std::size_t(h.StreetCount) * kStreetRecordSize > size - at)
    return false;
  out.streets.reserve(std::size_t(h.StreetCount));
  for (Integer i = 0; i < h.StreetCount; ++i, at += kStreetRecordSize)
    out.streets.push_back(DecodeStreetRecord(std::span<const Byte, kStreetRecordSize>(p + at, kStreetRecordSize)));
  // Every entry takes at least one record: the rest of the file bounds each vector.
  const std::size_t most = (size - at) / kObjectRecordSize;
  out.records.reserve(std::min(most, std::size_t(h.Count) * 2));
  out.addresses.reserve(std::min(most, std::size_t(h.Count) * 2));
  out.details.reserve(size - at);
  // Entries still to read at each open group level (the top level first).
  std::vector<Integer> open{h.Count};
  while (!open.empty()) {
    if (open.back() == 0) {
      open.pop_back();
      continue;
    }
    --open.back();
    if (size - at < std::size_t(kObjectRecordSize))
      return false;
    const TQELMapObject& r = out.records.emplace_back(
        DecodeObjectRecord(std::span<const Byte, kObjectRecordSize>(p + at, kObjectRecordSize)));
    at += kObjectRecordSize;
    if (r.Adres) {
      if (size - at < std::size_t(kAdresRecordSize))
        return false;
      out.addresses.push_back(DecodeAdres(std::span<const Byte, kAdresRecordSize>(p + at, kAdresRecordSize)));
      at += kAdresRecordSize;
    }
    if (r.Extra) {
      if (size - at < std::size_t(kExtraRecordSize))
        return false;
      ExtraRecord& e = out.extras.emplace_back();
      std::memcpy(e.data(), p + at, kExtraRecordSize);
      at += kExtraRecordSize;
    }
    if (r.Tag <= okGroup && r.Count < 0)
      return false;
    if (r.Tag == okGroup) {
      if (open.size() > 64 || std::size_t(r.Count) * kObjectRecordSize > size - at)
        return false;
      open.push_back(r.Count);
      continue;
    }
    std::size_t bytes = 0;
    if (IsVertexKind(r.Tag))
      bytes = std::size_t(r.Count) * kVertexRecordSize;
    else if (r.Tag == okText || r.Tag == okBitmap || r.Tag == okZametka)
      bytes = std::size_t(r.Count);
    if (bytes > size - at)
      return false;
    out.details.insert(out.details.end(), p + at, p + at + bytes);
    at += bytes;
  }
  return true;
}

//! Writes `size` bytes to a new file from one reused block, as a writer streaming its output
//! would; the block keeps the harness from holding a copy of the file while the map works.
void writeBytes(const std::string& path, std::size_t size)
{
  static const std::vector<char> block(std::size_t(1) << 20, 'x');
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return;
  while (size > 0) {
    const std::size_t n = std::min(size, block.size());
    if (std::fwrite(block.data(), 1, n, f) != n) {
      std::fprintf(stderr, "suite_bench: short write on %s\n", path.c_str());
      break;
    }
    size -= n;
  }
  std::fclose(f);
}

//! KORVANE_SUITE_ONLY="find adres" limits a run to the sections named (for profiling one).
bool wanted(const char* section)
{
  const QByteArray only = qgetenv("KORVANE_SUITE_ONLY");
  if (only.isEmpty())
    return true;
  for (const QByteArray& w : only.split(' '))
    if (w == section)
      return true;
  return false;
}

std::size_t fileSize(const QString& path) { return std::size_t(QFileInfo(path).size()); }

// ---- the drawing baseline ---------------------------------------------------------------------

QColor qColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

//! The note pictures of a drawing by library and picture name, fetched before the timed
//! loop; a lookup goes by views of the names, as the note's block holds them.
using PlainIcons = std::map<std::pair<std::string, std::string>, QImage, IconNameLess>;

//! Draws the objects the pipeline listed with nothing but QPainter calls, doing the work
//! the map's own drawing does for each: the vertices moved to the window, a pen of the
//! object's colour and zoomed width (round ends and corners, square ends for Flags 1), a
//! fill unless clear; point marks as dots of the pen's width; a note's picture blended at
//! its own size centred on its point; a text label in the same face, pixel height, angle
//! and hinting, on its fill box when the brush is solid, left out at 6 pixels or less.
class PlainPainter {
 public:
  PlainPainter(QPainter& p, const MapView& view, const PlainIcons& icons)
      : p_(p), icons_(icons), xWind_(view.xWind()), yWind_(view.yWind()), k_(view.scaleKoef()),
        width_(view.clientWidth()), height_(view.clientHeight())
  {
    for (int i = 0; i < 2; ++i) {
      QFont& f = faces_[std::size_t(i)];
      f = QFont(ResolveFontFamily(i == 0 ? "Arial Cyr" : "Times New Roman Cyr"));
      f.setStyleStrategy(QFont::NoAntialias);
      f.setHintingPreference(QFont::PreferFullHinting);
      f.setKerning(false);
    }
  }

  void draw(const TQELMapObjectMem& o)
  {
    switch (o.Tag) {
      case okPolygon:
      case okLine:
      case okBezier:
      case okEllipse:
        vertexShape(o);
        break;
      case okPixel:
        dots(o);
        break;
      case okText:
        textLabel(o);
        break;
      case okZametka:
        note(o);
        break;
      case okGroup:
        if (o.Members)
          for (const TQELMapObjectMem& m : *o.Members)
            if (memberShown(m))
              draw(m);
        break;
      default:
        break;
    }
  }

 private:
  QPointF deviceF(Single x, Single y) const { return {double((x - xWind_) * k_), double((y - yWind_) * k_)}; }
  QPoint device(Single x, Single y) const
  {
    return {int(std::lround((x - xWind_) * k_)), int(std::lround((y - yWind_) * k_))};
  }
  int penPixels(const TQELMapObjectMem& o) const
  {
    return o.Pen.Width >= 1 ? std::max(1, int(std::lround(o.Pen.Width * k_))) : 1;
  }

  //! The object's dash style; one pixel wide: Qt's fast thin line; wider: round (or square)
  //! ends and round corners.
  void setPen(const TQELMapObjectMem& o)
  {
    const int w = penPixels(o);
    const Qt::PenStyle style = o.Pen.Style <= 4 ? Qt::PenStyle(o.Pen.Style + 1) : o.Pen.Style == 5 ? Qt::NoPen
                                                                                              : Qt::SolidLine;
    p_.setPen(QPen(QBrush(qColor(o.Pen.Color)), w, style, o.Pen.Flags == 1 ? Qt::SquareCap : Qt::RoundCap,
                   Qt::RoundJoin));
  }

  //! The members the pipeline draws: box inside the window, larger than 3 pixels one way.
  bool memberShown(const TQELMapObjectMem& m) const
  {
    const QPoint a = device(std::min(m.X, m.X2), std::min(m.Y, m.Y2));
    const QPoint b = device(std::max(m.X, m.X2), std::max(m.Y, m.Y2));
    if (b.x() < 0 || b.y() < 0 || a.x() > width_ || a.y() > height_)
      return false;
    return m.Tag == okZametka || b.x() - a.x() > 3 || b.y() - a.y() > 3;
  }

  void vertexShape(const TQELMapObjectMem& o)
  {
    const Integer n = o.vertexCount();
    pts_.resize(std::size_t(n));
    for (Integer i = 0; i < n; ++i) {
      const TQELMapPixel v = o.vertex(i);
      pts_[std::size_t(i)] = device(v.X, v.Y);
    }
    setPen(o);
    if (o.Tag == okLine || o.Tag == okBezier) {
      if (o.Tag == okBezier && n >= 4) {
        QPainterPath path(pts_[0]);
        for (Integer i = 1; i + 2 < n; i += 3)
          path.cubicTo(pts_[std::size_t(i)], pts_[std::size_t(i + 1)], pts_[std::size_t(i + 2)]);
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(path);
      } else {
        p_.drawPolyline(pts_.data(), int(n));
      }
      return;
    }
    if (o.Brush.Style == Byte(TBrushStyle::bsClear))
      p_.setBrush(Qt::NoBrush);
    else
      p_.setBrush(qColor(o.Brush.Color));
    if (o.Tag == okEllipse && n >= 4) {
      p_.drawEllipse(QRect(pts_[0], pts_[2]).normalized());
      return;
    }
    p_.drawPolygon(pts_.data(), int(n));
  }

  //! Point marks: a square of the pen's width up to 2 pixels, else a disc.
  void dots(const TQELMapObjectMem& o)
  {
    const int w = penPixels(o);
    const QColor ink = qColor(o.Pen.Color);
    if (w > 2) {
      p_.setPen(Qt::NoPen);
      p_.setBrush(ink);
    }
    for (Integer i = 0; i < o.vertexCount(); ++i) {
      const TQELMapPixel v = o.vertex(i);
      const QPoint c = device(v.X, v.Y);
      const QRect box(c.x() - w / 2, c.y() - w / 2, w, w);
      if (w <= 2)
        p_.fillRect(box, ink);
      else
        p_.drawEllipse(box);
    }
  }

  void note(const TQELMapObjectMem& o)
  {
    const NoteView v = DetailNoteView(o);
    const auto it = icons_.find(std::pair(v.NameLib, v.NamePic));
    if (it == icons_.end())
      return;
    const QImage& icon = it->second;
    const QPointF at = deviceF(v.X, v.Y);
    const int w = icon.width(), h = icon.height();
    const QRect target(int(std::lround(at.x() - w / 2.0)), int(std::lround(at.y() - h / 2.0)), w, h);
    p_.drawImage(target, icon);
  }

  void textLabel(const TQELMapObjectMem& o)
  {
    TQELMapText& t = text_;
    DetailGetText(o, t);
    const int px = int(double(t.Size) * double(k_));
    if (px <= 6)
      return;
    QFont& face = faces_[t.Font == 1 ? 1 : 0];
    if (face.pixelSize() != px) {
      face.setPixelSize(px);
      metrics_[t.Font == 1 ? 1 : 0] = QFontMetrics(face);
    }
    const QFontMetrics& m = metrics_[t.Font == 1 ? 1 : 0];
    p_.setFont(face);
    const QString s = AnsiToUnicode(t.Text);
    p_.save();
    p_.translate(device(t.X, t.Y));
    if (t.Angle % 3600 != 0)
      p_.rotate(-(t.Angle % 3600) / 10.0);
    if (o.Brush.Style == Byte(TBrushStyle::bsSolid))
      p_.fillRect(QRect(0, 0, m.horizontalAdvance(s), m.height()), qColor(o.Brush.Color));
    p_.setPen(qColor(o.Pen.Color));
    p_.drawText(QPoint(0, m.ascent()), s);
    p_.restore();
  }

  QPainter& p_;
  const PlainIcons& icons_;
  Single xWind_, yWind_, k_;
  int width_, height_;
  std::vector<QPoint> pts_;
  TQELMapText text_;
  std::array<QFont, 2> faces_;
  std::array<QFontMetrics, 2> metrics_{QFontMetrics(QFont()), QFontMetrics(QFont())};
};

//! The pictures of the notes in the lists (group members too), as the map draws them: the
//! masked copy of a transparent icon, else its pixels.
void collectIcons(TKorvane& map, const TQELMapObjectMem& o, PlainIcons& icons)
{
  if (o.Tag == okGroup) {
    if (o.Members)
      for (const TQELMapObjectMem& m : *o.Members)
        collectIcons(map, m, icons);
    return;
  }
  if (o.Tag != okZametka)
    return;
  const NoteView v = DetailNoteView(o);
  if (icons.find(std::pair(v.NameLib, v.NamePic)) != icons.end())
    return;
  const TBitmap& b = map.GetIcon(AnsiString(v.NameLib), AnsiString(v.NamePic));
  icons.emplace(std::pair(std::string(v.NameLib), std::string(v.NamePic)),
                b.Transparent() ? b.transparentImage() : b.image());
}

PlainIcons plainIcons(TKorvane& map, const TQelMapList& objects, const DrawLists& lists)
{
  PlainIcons icons;
  for (const DrawList& plane : lists)
    for (Integer pos : plane)
      collectIcons(map, objects[pos], icons);
  return icons;
}

//! Draws every object of the plane lists on a fresh picture of the window's size.
void plainDraw(QImage& image, const TQelMapList& objects, const DrawLists& lists, const MapView& view,
               TColor background, const PlainIcons& icons)
{
  image.fill(qColor(background));
  QPainter p(&image);
  PlainPainter painter(p, view, icons);
  for (const DrawList& plane : lists)
    for (Integer pos : plane)
      painter.draw(objects[pos]);
}

//! Every object whose box meets the window widened by the pipeline's margin, in drawing
//! order (by plane, then by position), with no test of size, filter or kind: what a plain
//! loop over everything the window touches must draw.
DrawLists touchedLists(TKorvane& map, const MapView& view)
{
  const MapRect w = PaintPipeline::windowRect(view);
  const Single m = PaintPipeline::margin(view);
  std::vector<Integer> found;
  map.MapIndex().Candidates(w.X1 - m, w.Y1 - m, w.X2 + m, w.Y2 + m, found);
  DrawLists lists;
  for (const Integer i : found) {
    const Integer plane = std::clamp(map.Objects()[i].Ploskost, -kPlaneOffset, kPlaneOffset);
    lists[std::size_t(plane + kPlaneOffset)].push_back(i);
  }
  return lists;
}

//! Threads of the band rows: KORVANE_BAND_THREADS, else 4.
Integer bandThreads()
{
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("KORVANE_BAND_THREADS", &ok);
  return ok && n > 0 ? n : 4;
}

Integer listedCount(const DrawLists& lists)
{
  Integer n = 0;
  for (const DrawList& plane : lists)
    n += Integer(plane.size());
  return n;
}

// ---- the scan baselines -----------------------------------------------------------------------

//! A small deterministic generator for query points and addresses.
struct Rng {
  std::uint64_t s;
  std::uint64_t next()
  {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return double(next() >> 11) * 0x1.0p-53; }
};

//! The records whose box holds the point, by one pass over the list.
Integer scanPoint(const TQelMapList& objects, Single x, Single y)
{
  Integer hits = 0;
  for (const TQELMapObjectMem& o : objects) {
    const Single x1 = std::min(o.X, o.X2), x2 = std::max(o.X, o.X2);
    const Single y1 = std::min(o.Y, o.Y2), y2 = std::max(o.Y, o.Y2);
    hits += (x >= x1 && x <= x2 && y >= y1 && y <= y2);
  }
  return hits;
}

//! The first top-level record with the address, by one pass over the list.
Integer scanAddress(const TQelMapList& objects, Integer street, const AnsiString& house)
{
  const Integer n = objects.Count();
  for (Integer i = 0; i < n; ++i) {
    const TQELMapObjectMem& o = objects[i];
    if (!o.AdresData)
      continue;
    const TQELMapAdres& a = *o.AdresData;
    if ((a.Ulica == street && a.Dom == house) || (a.Ulica1 == street && a.Dom1 == house))
      return i;
  }
  return -1;
}

Integer countAll(const TQelMapList& list)
{
  Integer n = 0;
  for (const TQELMapObjectMem& o : list) {
    ++n;
    if (o.Tag == okGroup && o.Members)
      n += countAll(*o.Members);
  }
  return n;
}

// ---- where the memory of a loaded map goes ---------------------------------------------------

//! Heap bytes in use, the large blocks malloc maps of their own and the slab chunks included.
std::size_t heapInUse()
{
  const struct mallinfo2 m = mallinfo2();
  const SlabUsage slab = SlabUsageNow();
  return m.uordblks + m.hblkhd + slab.bytes + slab.arrayBytes;
}

//! Heap bytes one block costs (its malloc chunk), measured by making many.
template <class Make>
double heapPerBlock(Make make)
{
  constexpr int kBlocks = 20000;
  std::vector<decltype(make())> held;
  held.reserve(kBlocks);
  const std::size_t before = heapInUse();
  for (int i = 0; i < kBlocks; ++i)
    held.push_back(make());
  return double(heapInUse() - before) / kBlocks;
}

struct LayoutCount {
  long records = 0, recordBytes = 0, lists = 0, details = 0, detailBytes = 0, detailHeap = 0;
  long adres = 0, extra = 0, slabBlocks = 0;
  double adresBytes = 0, extraBytes = 0;
};

void countLayout(const TQelMapList& list, LayoutCount& c, double adresCost, double extraCost, double listCost)
{
  c.records += list.Count();
  c.recordBytes += long(sizeof(TQELMapObjectMem)) * list.Count();
  for (const TQELMapObjectMem& o : list) {
    if (o.Detail) {
      ++c.details;
      c.detailBytes += long(o.Detail->size());
      c.detailHeap += o.Detail->inSlab() ? long(o.Detail->footprint())
                                         : long(malloc_usable_size(o.Detail.get())) + long(sizeof(void*));
    }
    c.adres += o.AdresData ? 1 : 0;
    c.extra += o.ExtraData ? 1 : 0;
    if (o.AdresData)
      c.adresBytes += o.AdresData.inSlab() ? double(BlockSlab::roomFor(sizeof(SharedBox<TQELMapAdres>))) : adresCost;
    if (o.ExtraData)
      c.extraBytes += o.ExtraData.inSlab() ? double(BlockSlab::roomFor(sizeof(SharedBox<ExtraRecord>))) : extraCost;
    c.slabBlocks += (o.Detail && o.Detail->inSlab()) + o.AdresData.inSlab() + o.ExtraData.inSlab();
    if (o.Tag == okGroup && o.Members) {
      ++c.lists;
      countLayout(*o.Members, c, adresCost, extraCost, listCost);
    }
  }
}

//! Prints where the bytes of a loaded map go: the record, its blocks, the index, Qt.
int layout(long objects, const QString& mapPath)
{
  const auto mb = [](double bytes) { return bytes / (1024.0 * 1024.0); };
  const double fileBytes = double(fileSize(mapPath));
  std::printf("LAYOUT %ld file %.1f MiB\n", objects, mb(fileBytes));
  std::printf("LAYOUT %ld sizeof record %zu (fields %zu), pen %zu, brush %zu, address %zu\n", objects,
              sizeof(TQELMapObjectMem), sizeof(TQELMapObject), sizeof(TQELMapPen), sizeof(TQELMapBrush),
              sizeof(TQELMapAdres));
  const double adresCost = heapPerBlock([] { return MakeShared<TQELMapAdres>(); });
  const double extraCost = heapPerBlock([] { return MakeShared<ExtraRecord>(); });
  const double listCost = heapPerBlock([] { return MakeShared<TQelMapList>(); });
  const double vertices5 = heapPerBlock([] { return MakeDetail(5 * kVertexRecordSize); });
  std::printf("LAYOUT %ld heap per block: address %.0f, extension %.0f, member list %.0f, 5-vertex detail %.0f\n",
              objects, adresCost, extraCost, listCost, vertices5);

  const long rss0 = statusKb("VmRSS:");
  TKorvane map;
  map.resize(kClientWidth, kClientHeight);
  map.SetFileName(mapPath);
  QCoreApplication::processEvents();
  const long rssEmpty = statusKb("VmRSS:");
  std::printf("LAYOUT %ld RSS: process %.1f MiB, with an empty TKorvane %.1f MiB\n", objects, rss0 / 1024.0,
              rssEmpty / 1024.0);

  std::size_t heap0 = heapInUse();
  const long rssBefore = statusKb("VmRSS:");
  map.Load();
  QCoreApplication::processEvents();
  const long rssLoaded = statusKb("VmRSS:");
  std::printf("LAYOUT %ld map.Load(): heap +%.1f MiB, RSS %.1f MiB (+%.1f), RSS/file %.2f, (RSS - empty TKorvane)/file %.2f\n",
              objects, mb(double(heapInUse() - heap0)), rssLoaded / 1024.0, (rssLoaded - rssBefore) / 1024.0,
              rssLoaded * 1024.0 / fileBytes, (rssLoaded - rssEmpty) * 1024.0 / fileBytes);
  heap0 = heapInUse();
  map.SetUseIndex(true);
  std::printf("LAYOUT %ld index on: heap +%.1f MiB (grid, overflow, R-trees), RSS %.1f MiB\n", objects,
              mb(double(heapInUse() - heap0)), statusKb("VmRSS:") / 1024.0);
  heap0 = heapInUse();
  keep(map.FindObjectAdres(0, "x", "1"));
  std::printf("LAYOUT %ld address hash: heap +%.1f MiB\n", objects, mb(double(heapInUse() - heap0)));
  // The same file parsed again beside the map, counted block by block, then freed.
  heap0 = heapInUse();
  const SlabUsage slab0 = SlabUsageNow();
  Clock::time_point freeing;
  {
    MapReadOptions opt;
    const auto t0 = Clock::now();
    MapFileContent content = LoadMapFile(mapPath, opt);
    const double ns = nsSince(t0);
    const SlabUsage slab = SlabUsageNow();
    const double slabBytes = double(slab.bytes - slab0.bytes);
    const double heap = double(heapInUse() - heap0);
    LayoutCount c;
    countLayout(content.objects, c, adresCost, extraCost, listCost);
    std::printf("LAYOUT %ld parsed content (no labels measured, %.0f ms): heap %.1f MiB = %.2f x file, %.0f bytes/object\n",
                objects, ns * 1e-6, mb(heap), heap / fileBytes, heap / double(c.records));
    std::printf("LAYOUT %ld   records %ld x %zu = %.1f MiB (top-level capacity %d)\n", objects, c.records,
                sizeof(TQELMapObjectMem), mb(double(c.recordBytes)), content.objects.Count());
    std::printf("LAYOUT %ld   detail blocks %ld: %.1f MiB of bytes, %.1f MiB of heap (%.1f bytes/block overhead)\n",
                objects, c.details, mb(double(c.detailBytes)), mb(double(c.detailHeap)),
                double(c.detailHeap - c.detailBytes) / double(std::max(1L, c.details)));
    std::printf("LAYOUT %ld   addresses %ld = %.1f MiB, extensions %ld = %.1f MiB, member lists %ld x %.0f = %.1f MiB\n",
                objects, c.adres, mb(c.adresBytes), c.extra, mb(c.extraBytes), c.lists, listCost,
                mb(c.lists * listCost));
    std::printf("LAYOUT %ld   slab chunks %zu = %.1f MiB for %ld blocks\n", objects, slab.chunks - slab0.chunks,
                mb(slabBytes), c.slabBlocks);
    const double rest = heap - double(c.recordBytes) - double(c.detailHeap) - c.adresBytes - c.extraBytes -
                        c.lists * listCost;
    std::printf("LAYOUT %ld   the rest (streets, list slack, unused slab room) %.1f MiB\n", objects, mb(rest));
    freeing = Clock::now();
  }
  std::printf("LAYOUT %ld freeing the parsed content: %.0f ms\n", objects, nsSince(freeing) * 1e-6);
  // KORVANE_LAYOUT_LOADS=N reloads N times more, for a profiler to watch the load alone
  // (with the index off, as the suite's load row runs it).
  map.SetUseIndex(false);
  for (int i = qEnvironmentVariableIntValue("KORVANE_LAYOUT_LOADS"); i > 0; --i)
    map.Load();
  return 0;
}

// ---- the two commands -------------------------------------------------------------------------

int makeTown(long objects, const QString& path)
{
  SampleTownOptions opt;
  opt.buildings = std::max(1, int(double(objects) / 1.24 + 0.5));
  const auto t0 = Clock::now();
  MapFileContent town = MakeSampleTown(opt);
  const double ns = nsSince(t0);
  SaveMapFile(path, town.header, town.streets, town.objects);
  std::printf("INFO %ld: generated %d buildings, %d objects (%d top-level) in %.2f s\n", objects,
              opt.buildings, countAll(town.objects), town.objects.Count(), ns * 1e-9);
  return 0;
}

int runSuite(long objects, const QString& mapPath)
{
  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "suite_bench: no temporary directory\n");
    return 1;
  }
  const QString savePath = dir.filePath(QStringLiteral("saved.map"));
  const QString textPath = dir.filePath(QStringLiteral("town.txt"));
  const std::string rawPath = dir.filePath(QStringLiteral("raw.bin")).toStdString();
  const std::string mapFile = mapPath.toStdString();
  std::printf("MEMORY start %ld %ld\n", objects, statusKb("VmRSS:"));

  TKorvane map;
  map.resize(kClientWidth, kClientHeight);
  map.SetFileName(mapPath);

  // ---- binary load and save ---------------------------------------------------------------
  // The first load fills the empty map; the timed ones replace a loaded map, which holds the
  // old content until the new one has been read.
  map.Load();
  std::printf("MEMORY loaded %ld %ld\n", objects, statusKb("VmRSS:"));
  std::printf("MEMORY firstload %ld %ld\n", objects, statusKb("VmHWM:"));
  std::printf("INFO %ld: the map holds %d objects, %d of them top-level\n", objects, countAll(map.Objects()),
              map.Objects().Count());
  if (wanted("load")) {
    const Timing load = measure([&] { map.Load(); });
    // The reloads' peak: the old map and the new one together, before the baselines run.
    std::printf("MEMORY reload %ld %ld\n", objects, statusKb("VmHWM:"));
    std::vector<char> whole;
    const Timing loadBase = measure([&] { keep(readWholeInto(mapFile, whole)); });
    whole = {};
    result("load", objects, load, loadBase);
    BareMap bare;
    if (!bareParse(mapFile, bare))
      std::fprintf(stderr, "suite_bench: the bare parse could not read %s\n", mapFile.c_str());
    std::printf("INFO %ld: the bare parse finds %zu entries, %zu addresses, %zu detail bytes\n", objects,
                bare.records.size(), bare.addresses.size(), bare.details.size());
    const Timing parseBase = measure([&] { keep(bareParse(mapFile, bare)); });
    bare = BareMap{};
    result("load_parse", objects, load, parseBase);
  }

  if (wanted("text")) {
    map.SetFileName(savePath);
    const Timing save = measure([&] { map.Save(); });
    const std::size_t mapBytes = fileSize(savePath);
    const Timing saveBase = measure([&] { writeBytes(rawPath, mapBytes); });
    result("save", objects, save, saveBase);

    // ---- text export and import -------------------------------------------------------------
    const Timing exportText = measure([&] { map.ExportToText(textPath); });
    const std::size_t textBytes = fileSize(textPath);
    const Timing exportBase = measure([&] { writeBytes(rawPath, textBytes); });
    result("export", objects, exportText, exportBase);
    std::printf("MEMORY export %ld %ld\n", objects, statusKb("VmHWM:"));
    std::printf("INFO %ld: map file %zu bytes, text file %zu bytes\n", objects, mapBytes, textBytes);

    {
      // The codec alone, in memory: the same text written to and read from a memory stream.
      TQelMapHeader header;
      header.Count = map.Objects().Count();
      const std::vector<MapStreet> streets;
      const TextExportOptions opt = TextExportOptions::forLocale(QLocale());
      TMemoryStream mem;
      const Timing exportMem =
          measure([&] { ExportText(mem, header, streets, map.Objects(), opt); }, [&] { mem.Clear(); });
      const std::size_t memBytes = std::size_t(mem.Size());
      result("export_mem", objects, exportMem, Timing{double(memBytes) / 0.2, 1});
      TextImportOptions in = TextImportOptions::forLocale(QLocale());
      const Timing importMem = measure([&] {
        mem.SetPosition(0);
        keep(ImportText(mem, in).objects.Count());
      });
      result("import_mem", objects, importMem, Timing{double(memBytes) / 0.2, 1});
      std::printf("INFO %ld: text codec in memory: export %.0f MB/s, import %.0f MB/s\n", objects,
                  double(memBytes) * 1e3 / exportMem.ns, double(memBytes) * 1e3 / importMem.ns);
    }
    const Timing importText = measure([&] { map.ImportFromText(textPath); });
    const Timing importBase = measure([&] { keep(readWhole(textPath.toStdString()).size()); });
    result("import", objects, importText, importBase);
    std::printf("INFO %ld: text file: ExportToText %.0f MB/s, ImportFromText %.0f MB/s\n", objects,
                double(textBytes) * 1e3 / exportText.ns, double(textBytes) * 1e3 / importText.ns);
    std::printf("MEMORY import %ld %ld\n", objects, statusKb("VmHWM:"));

    // Back to the binary map for the rest.
    map.SetFileName(mapPath);
    map.Load();
  }
  const TQelMapList& list = map.Objects();

  // ---- spatial index ----------------------------------------------------------------------
  const MapExtent extent = map.Extent();
  const Single cx = (extent.MinX + extent.MaxX) / 2, cy = (extent.MinY + extent.MaxY) / 2;
  const Timing index = measure([&] { map.SetUseIndex(true); }, [&] { map.SetUseIndex(false); });
  const Timing indexBase = measure([&] { keep(scanPoint(list, cx, cy)); });
  result("index", objects, index, indexBase);
  map.SetUseIndex(true);

  // ---- rebuilding the picture -------------------------------------------------------------
  // Each view is timed on one thread beside two plain QPainter loops: over the objects the
  // pipeline kept ("risovan_*") and over every object whose box meets the window
  // ("risovan_*_all"); then with parallel bands beside the same one-thread loop over the
  // kept objects ("risovan_*_bands").
  // "render_street" or "render_whole" limits the section to one view (for profiling one).
  if (wanted("render") || wanted("render_street") || wanted("render_whole")) {
    QImage plain(kClientWidth, kClientHeight, QImage::Format_RGB32);
    const auto rebuild = [&] {
      map.SetRedrawNeeded(true);
      map.Risovan();
    };
    const auto views = [&](const char* key, const char* what) {
      map.SetParallelBands(false);
      rebuild();
      const DrawLists kept = map.DrawListsOfScreen();
      const MapView view = map.ViewState();
      const DrawLists touched = touchedLists(map, view);
      const Timing one = measure(rebuild);
      // The note pictures, fetched before the loops run, as a plain program holds them.
      const PlainIcons icons = plainIcons(map, list, touched);
      const Timing keptBase = measure([&] { plainDraw(plain, list, kept, view, map.BackgroundColor(), icons); });
      const Timing touchedBase =
          measure([&] { plainDraw(plain, list, touched, view, map.BackgroundColor(), icons); });
      // KORVANE_SUITE_PAIRS=N also times N turns of: the rebuild on one thread, the kept
      // loop, the rebuild in bands, the preparation alone. Taken in turns, both sides of a
      // ratio see the same machine, so the median ratio holds on a busy one.
      if (const int pairs = qEnvironmentVariableIntValue("KORVANE_SUITE_PAIRS"); pairs > 0) {
        std::vector<double> oneRatio, bandRatio, prepared;
        DrawLists mine;
        const MapRect w = PaintPipeline::windowRect(view);
        const Single m = PaintPipeline::margin(view);
        for (int i = 0; i < pairs; ++i) {
          auto t0 = Clock::now();
          rebuild();
          const double mapNs = nsSince(t0);
          t0 = Clock::now();
          plainDraw(plain, list, kept, view, map.BackgroundColor(), icons);
          const double loopNs = nsSince(t0);
          map.SetParallelBands(true);
          map.SetBandThreads(bandThreads());
          t0 = Clock::now();
          rebuild();
          const double bandNs = nsSince(t0);
          map.SetParallelBands(false);
          t0 = Clock::now();
          map.Prepare(mine, false, w.X1 - m, w.Y1 - m, w.X2 + m, w.Y2 + m, true);
          prepared.push_back(nsSince(t0));
          oneRatio.push_back(mapNs / loopNs);
          bandRatio.push_back(bandNs / loopNs);
        }
        const auto median = [](std::vector<double>& v) {
          std::sort(v.begin(), v.end());
          return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
        };
        std::vector<Integer> candidates;
        map.MapIndex().Candidates(w.X1 - m, w.Y1 - m, w.X2 + m, w.Y2 + m, candidates, double(view.scaleKoef()),
                                  double(map.Options().ObjectView()));
        std::printf("PAIRS %s %ld: one thread / loop %.3f, bands / loop %.3f, preparation %.2f ms of %zu candidates "
                    "(%d turns)\n",
                    key, objects, median(oneRatio), median(bandRatio), median(prepared) * 1e-6, candidates.size(), pairs);
      }
      // KORVANE_SUITE_DUMP=DIR keeps the map's picture and the kept loop's beside it, to
      // see that the loop draws what the map draws.
      if (const QString dump = qEnvironmentVariable("KORVANE_SUITE_DUMP"); !dump.isEmpty()) {
        rebuild();
        plainDraw(plain, list, kept, view, map.BackgroundColor(), icons);
        map.Picture().Bitmap().image().save(QStringLiteral("%1/%2_%3_map.png").arg(dump, key).arg(objects));
        plain.save(QStringLiteral("%1/%2_%3_loop.png").arg(dump, key).arg(objects));
      }
      result(key, objects, one, keptBase);
      result((std::string(key) + "_all").c_str(), objects, one, touchedBase);
      map.SetParallelBands(true);
      map.SetBandThreads(bandThreads());
      const Timing banded = measure(rebuild);
      result((std::string(key) + "_bands").c_str(), objects, banded, keptBase);
      std::printf("INFO %ld: %s at Scale %d draws %d objects; the window touches %d; bands use %d threads\n", objects,
                  what, view.scale(), listedCount(kept), listedCount(touched), bandThreads());
    };
    if (wanted("render") || wanted("render_street")) {
      map.ViewXY(cx, cy, kStreetScale);
      views("risovan_street", "street view");
    }
    map.View(extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
    if (wanted("render") || wanted("render_whole"))
      views("risovan_whole", "whole map");
    std::printf("INFO %ld: whole map is %.0f x %.0f units\n", objects, double(extent.MaxX - extent.MinX),
                double(extent.MaxY - extent.MinY));
    map.SetParallelBands(false);

    // The window paint after a pointer move: the picture is current, so it is only copied.
    map.ViewXY(cx, cy, kStreetScale);
    rebuild();
    std::vector<std::uint32_t> windowCopy(std::size_t(kClientWidth) * kClientHeight);
    const std::vector<std::uint32_t> pictureCopy(windowCopy.size(), 0x00336699u);
    constexpr int kPaints = 20;
    const Timing repaint = measure([&] {
      for (int i = 0; i < kPaints; ++i)
        map.Paint();
    });
    const Timing repaintBase = measure([&] {
      for (int i = 0; i < kPaints; ++i) {
        std::memcpy(windowCopy.data(), pictureCopy.data(), windowCopy.size() * sizeof(std::uint32_t));
        keep(windowCopy.data());
      }
    });
    result("repaint", objects, repaint, repaintBase, kPaints, kPaints);
  }

  // ---- finding ----------------------------------------------------------------------------
  const Single w = extent.MaxX - extent.MinX, h = extent.MaxY - extent.MinY;
  std::vector<TQelMapPoint> points(256);
  Rng rng{42};
  for (TQelMapPoint& p : points)
    p = {Single(extent.MinX + rng.unit() * w), Single(extent.MinY + rng.unit() * h)};
  if (wanted("find")) {
    // At street level, whichever sections ran before.
    map.ViewXY(cx, cy, kStreetScale);
    const Timing find = measure([&] {
      for (const TQelMapPoint& p : points)
        (void)map.FindObject(p.X, p.Y);
    });
    const int scanPoints = objects >= 500000 ? 8 : 32;
    Integer boxHits = 0;
    const Timing findBase = measure([&] {
      for (int i = 0; i < scanPoints; ++i)
        boxHits += scanPoint(list, points[std::size_t(i)].X, points[std::size_t(i)].Y);
      keep(boxHits);
    });
    result("find", objects, find, findBase, double(points.size()), scanPoints);
    Integer hits = 0;
    long candidates = 0;
    for (const TQelMapPoint& p : points) {
      hits += map.FindObject(p.X, p.Y) ? 1 : 0;
      // What the grid's GetObjects answers: the 3 x 3 cells around the point's cell.
      const TQelMapIndex& grid = map.MapIndex();
      const Integer c0 = grid.ColumnOf(p.X), r0 = grid.RowOf(p.Y);
      for (Integer c = c0 - 1; c <= c0 + 1; ++c)
        for (Integer r = r0 - 1; r <= r0 + 1; ++r)
          candidates += long(grid.Kletka(c, r).size());
      candidates += long(grid.Overflow().size());
    }
    std::vector<Integer> notes;
    long noteCount = 0;
    for (const TQelMapPoint& p : points) {
      map.MapIndex().NoteCandidates(p.X, p.Y, INFINITY, INFINITY, notes);
      noteCount += long(notes.size());
    }
    std::printf(
        "INFO %ld: %d of %zu random points hit an object; the grid offers %ld candidates a point; "
        "%ld notes a point lie in the 3 x 3 cells around it\n",
        objects, hits, points.size(), candidates / long(points.size()), noteCount / long(points.size()));

    // ---- the same searches beside a packed Boost R*-tree over the same boxes ------------------
    // The baseline builds the tree over the bounds of every top-level object's four corners
    // (packed by the range constructor) and runs the same exact test on each candidate that
    // FindObject runs; the window baseline answers the positions whose box meets the window.
    namespace bg = boost::geometry;
    namespace bgi = boost::geometry::index;
    using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
    using BBox = bg::model::box<BPoint>;
    using BValue = std::pair<BBox, Integer>;
    std::vector<BValue> values;
    values.reserve(std::size_t(list.Count()));
    for (Integer i = 0; i < list.Count(); ++i) {
      const TQELMapObjectMem& o = list[i];
      const auto [x1, x2] = std::minmax({o.X, o.X1, o.X2, o.X3});
      const auto [y1, y2] = std::minmax({o.Y, o.Y1, o.Y2, o.Y3});
      values.emplace_back(BBox(BPoint(x1, y1), BPoint(x2, y2)), i);
    }
    const bgi::rtree<BValue, bgi::rstar<16>> rtree(values.begin(), values.end());
    std::vector<Integer> baseFound;
    const auto rtreeFind = [&](Single x, Single y) {
      baseFound.clear();
      const BBox q(BPoint(x - 1, y - 1), BPoint(x + 1, y + 1));
      rtree.query(bgi::intersects(q), boost::make_function_output_iterator([&](const BValue& v) {
                    Single px = x, py = y;
                    if (map.TestPointFromObject(px, py, list, v.second) >= 0)
                      baseFound.push_back(v.second);
                  }));
      std::sort(baseFound.begin(), baseFound.end());
      return baseFound.size();
    };
    std::vector<TQelMapPoint> centres(256);
    for (TQelMapPoint& p : centres) {
      const TQELMapObjectMem& o = list[Integer(rng.next() % std::uint64_t(list.Count()))];
      p = {(o.X + o.X2) / 2, (o.Y + o.Y2) / 2};
    }
    for (const auto& [key, pts] : {std::pair{"find_uniform", &points}, {"find_centres", &centres}}) {
      const Timing fast = measure([&] {
        for (const TQelMapPoint& p : *pts)
          (void)map.FindObject(p.X, p.Y);
      });
      std::size_t n = 0;
      const Timing base = measure([&] {
        for (const TQelMapPoint& p : *pts)
          n += rtreeFind(p.X, p.Y);
        keep(n);
      });
      result(key, objects, fast, base, double(pts->size()), double(pts->size()));
    }
    // That baseline leaves out work FindObject must do: a note is hit by its icon around its
    // point (Scale-dependent, reaching beyond its one-point box), and the hits come sorted
    // into drawing order. The full baseline adds both: a second packed R*-tree over the
    // notes' points, asked within the largest icon's half size at the view's scale, each
    // note's icon size known in advance (its test is two comparisons), and the sort by plane
    // and position. Both are timed at street level and at city level (Scale 10).
    std::vector<BValue> shapeValues, noteValues;
    std::vector<TSize> noteIcon(std::size_t(list.Count()));
    TSize largest{0, 0};
    for (Integer i = 0; i < list.Count(); ++i) {
      const TQELMapObjectMem& o = list[i];
      if (o.Tag != okZametka) {
        shapeValues.push_back(values[std::size_t(i)]);
        continue;
      }
      const NoteView v = DetailNoteView(o);
      const TBitmap& icon = map.GetIcon(AnsiString(v.NameLib), AnsiString(v.NamePic));
      noteIcon[std::size_t(i)] = {icon.Width(), icon.Height()};
      largest.cx = std::max(largest.cx, icon.Width());
      largest.cy = std::max(largest.cy, icon.Height());
      noteValues.emplace_back(BBox(BPoint(v.X, v.Y), BPoint(v.X, v.Y)), i);
    }
    const bgi::rtree<BValue, bgi::rstar<16>> shapeTree(shapeValues.begin(), shapeValues.end());
    const bgi::rtree<BValue, bgi::rstar<16>> noteTree(noteValues.begin(), noteValues.end());
    const auto fullFind = [&](Single x, Single y, Integer scale) {
      baseFound.clear();
      shapeTree.query(bgi::intersects(BBox(BPoint(x - 1, y - 1), BPoint(x + 1, y + 1))),
                      boost::make_function_output_iterator([&](const BValue& v) {
                        Single px = x, py = y;
                        if (map.TestPointFromObject(px, py, list, v.second) >= 0)
                          baseFound.push_back(v.second);
                      }));
      const Single rx = largest.cx * 100.f / Single(scale) / 2, ry = largest.cy * 100.f / Single(scale) / 2;
      noteTree.query(bgi::intersects(BBox(BPoint(x - rx, y - ry), BPoint(x + rx, y + ry))),
                     boost::make_function_output_iterator([&](const BValue& v) {
                       const TSize icon = noteIcon[std::size_t(v.second)];
                       const BPoint& a = v.first.min_corner();
                       if (std::fabs(x - a.get<0>()) <= icon.cx * 100.f / Single(scale) / 2 &&
                           std::fabs(y - a.get<1>()) <= icon.cy * 100.f / Single(scale) / 2)
                         baseFound.push_back(v.second);
                     }));
      const std::int64_t n1 = std::int64_t(list.Count()) + 1;
      std::sort(baseFound.begin(), baseFound.end(), [&](Integer a, Integer b) {
        return std::int64_t(list[a].Ploskost) * n1 + a < std::int64_t(list[b].Ploskost) * n1 + b;
      });
      return baseFound.size();
    };
    for (const Integer scale : {kStreetScale, Integer(10)}) {
      map.ViewXY(cx, cy, scale);
      const bool street = scale == kStreetScale;
      for (const auto& [key, pts] : {std::pair{street ? "find_uniform_all" : "find_uniform_city", &points},
                                     {street ? "find_centres_all" : "find_centres_city", &centres}}) {
        const Timing fast = measure([&] {
          for (const TQelMapPoint& p : *pts)
            (void)map.FindObject(p.X, p.Y);
        });
        std::size_t n = 0;
        const Timing base = measure([&] {
          for (const TQelMapPoint& p : *pts)
            n += fullFind(p.X, p.Y, scale);
          keep(n);
        });
        result(key, objects, fast, base, double(pts->size()), double(pts->size()));
      }
    }
    std::printf("INFO %ld: %zu notes, icons up to %d x %d pixels\n", objects, noteValues.size(), int(largest.cx),
                int(largest.cy));
    map.ViewXY(cx, cy, kStreetScale);

    // Windows of a 1024 x 768 client at Scale 10 (city level), placed at random.
    constexpr Integer kCityScale = 10;
    const Single ww = kClientWidth * 100.f / kCityScale, wh = kClientHeight * 100.f / kCityScale;
    std::vector<TQelMapPoint> corners(64);
    for (TQelMapPoint& p : corners)
      p = {Single(extent.MinX + rng.unit() * w - ww / 2), Single(extent.MinY + rng.unit() * h - wh / 2)};
    std::vector<Integer> answer;
    long answered = 0;
    const Timing window = measure([&] {
      for (const TQelMapPoint& p : corners) {
        map.MapIndex().Candidates(p.X, p.Y, p.X + ww, p.Y + wh, answer);
        answered += long(answer.size());
      }
      keep(answered);
    });
    const Timing windowBase = measure([&] {
      for (const TQelMapPoint& p : corners) {
        answer.clear();
        rtree.query(bgi::intersects(BBox(BPoint(p.X, p.Y), BPoint(p.X + ww, p.Y + wh))),
                    boost::make_function_output_iterator([&](const BValue& v) { answer.push_back(v.second); }));
        std::sort(answer.begin(), answer.end());
        answered += long(answer.size());
      }
      keep(answered);
    });
    result("window", objects, window, windowBase, double(corners.size()), double(corners.size()));
    map.MapIndex().Candidates(corners[0].X, corners[0].Y, corners[0].X + ww, corners[0].Y + wh, answer);
    std::printf("INFO %ld: a city-level window (Scale %d) meets about %zu boxes\n", objects, kCityScale,
                answer.size());

  // Region selection: star-shaped outlines of 300 vertices (concave, radius between 0.3 and
  // 0.5 of a city-level window) at the same random places. The baseline asks the R*-tree for
  // the outline's bounding box and runs the same exact test (both extreme corners of each
  // box inside the outline).
  constexpr int kRegionVertices = 300;
  std::vector<std::vector<TQelMapPoint>> regions;
  for (std::size_t r = 0; r < 16; ++r) {
    const TQelMapPoint c{corners[r].X + ww / 2, corners[r].Y + wh / 2};
    std::vector<TQelMapPoint> outline;
    for (int v = 0; v < kRegionVertices; ++v) {
      const double a = 2 * M_PI * v / kRegionVertices;
      const double radius = wh * (v % 2 == 0 ? 0.5 : 0.3);
      outline.push_back({Single(c.X + radius * std::cos(a)), Single(c.Y + radius * std::sin(a))});
    }
    regions.push_back(std::move(outline));
  }
  map.SetUseIndex(true);
  long selected = 0;
  const Timing region = measure([&] {
    for (const auto& outline : regions)
      selected += map.GetRegionObjects(kRegionVertices, outline);
    keep(selected);
  });
  const Timing regionBase = measure([&] {
    for (const auto& outline : regions) {
      Single x1 = outline[0].X, x2 = x1, y1 = outline[0].Y, y2 = y1;
      for (const TQelMapPoint& p : outline) {
        x1 = std::min(x1, p.X), x2 = std::max(x2, p.X);
        y1 = std::min(y1, p.Y), y2 = std::max(y2, p.Y);
      }
      answer.clear();
      rtree.query(bgi::intersects(BBox(BPoint(x1, y1), BPoint(x2, y2))),
                  boost::make_function_output_iterator([&](const BValue& v) {
                    const BBox& b = v.first;
                    if (TKorvane::InObject(b.min_corner().get<0>(), b.min_corner().get<1>(), outline) &&
                        TKorvane::InObject(b.max_corner().get<0>(), b.max_corner().get<1>(), outline))
                      answer.push_back(v.second);
                  }));
      std::sort(answer.begin(), answer.end());
      selected += long(answer.size());
    }
    keep(selected);
  });
  result("region", objects, region, regionBase, double(regions.size()), double(regions.size()));
  std::printf("INFO %ld: a %d-vertex region selects about %d objects\n", objects, kRegionVertices,
              map.GetRegionObjects(kRegionVertices, regions[0]));
  }

  // The largest towns run the sections named only (tools/bench.sh: load and render).
  if (!wanted("adres") && !wanted("edit")) {
    std::printf("MEMORY peak %ld %ld\n", objects, statusKb("VmHWM:"));
    return 0;
  }

  // Addresses of houses picked at random, searched by street name and number.
  struct Query {
    AnsiString street, house;
    Integer code;
  };
  std::vector<Query> queries;
  std::vector<Integer> addressed;
  for (Integer i = 0; i < list.Count(); ++i)
    if (list[i].AdresData && list[i].AdresData->Ulica >= 0)
      addressed.push_back(i);
  const int queryCount = objects >= 500000 ? 8 : 32;
  for (int i = 0; i < queryCount && !addressed.empty(); ++i) {
    const TQELMapAdres& a = *list[addressed[std::size_t(rng.next() % addressed.size())]].AdresData;
    queries.push_back({map.GetStreetName(a.Ulica), a.Dom, a.Ulica});
  }
  Integer found = 0;
  const Timing adres = measure([&] {
    for (const Query& q : queries)
      found += map.FindObjectAdres(-1, q.street, q.house) >= 0;
  });
  const Timing adresBase = measure([&] {
    for (const Query& q : queries)
      found += scanAddress(list, q.code, q.house) >= 0;
    keep(found);
  });
  const double perQuery = std::max<std::size_t>(1, queries.size());
  result("adres", objects, adres, adresBase, perQuery, perQuery);

  // ---- dragging a building -------------------------------------------------------------------
  // A pick press on a building in the middle of a street-level window, 100 drag moves and the
  // release, through the mouse handlers as the GUI calls them (the index on, no edge zones);
  // each move moves the building, posts it and rebuilds only its old and new rectangles. The
  // release and an undo that puts the building back run untimed between repetitions. The
  // baseline is one full rebuild of the same view.
  if (wanted("drag")) {
    map.SetUseIndex(true);
    const bool noScroll = map.Options().mpNoScroll();
    map.Options().SetmpNoScroll(true);
    map.SetInstrument(iPick);
    Integer target = -1;
    Integer px = kClientWidth / 2, py = kClientHeight / 2;
    for (Integer i = list.Count() / 2; i < list.Count() && target < 0; ++i) {
      const TQELMapObjectMem& o = list[i];
      if (o.Tag != okPolygon || !o.AdresData)
        continue;
      const Single bx = (o.X + o.X2) / 2, by = (o.Y + o.Y2) / 2;
      if (map.LocateObject(bx, by) != i)
        continue;  // tested before the view moves there: each move rebuilds the picture
      map.ViewXY(bx, by, kStreetScale);
      Single sx = bx, sy = by;
      map.TransKoordToMapObjectToEkran(sx, sy);
      px = Integer(std::lround(sx));
      py = Integer(std::lround(sy));
      Single mx = Single(px), my = Single(py);
      map.TransKoordToMap(mx, my);
      if (map.LocateObject(mx, my) == i)  // the building is the topmost object under the press
        target = i;
    }
    if (target >= 0) {
      map.SetRedrawNeeded(true);
      map.Risovan();
      constexpr int kMoves = 100;
      bool pressed = false;
      const auto release = [&] {
        if (!pressed)
          return;
        map.MouseUp(TMouseButton::mbLeft, 0, px + 4, py);
        map.Undo();  // the building back at its place, the picture rebuilt
        pressed = false;
      };
      const auto gesture = [&] {
        return measure(
            [&] {
              // Out 50 pixels and back, every move past the 3-pixel threshold.
              for (int i = 1; i <= kMoves; ++i)
                map.MouseMove(ssLeft, px + 4 + (i <= kMoves / 2 ? i : kMoves - i), py);
            },
            [&] {
              release();
              map.MouseDown(TMouseButton::mbLeft, ssLeft, px, py);
              pressed = true;
            });
      };
      const Timing drag = gesture();
      const bool dragged = map.NomerEdit() == target && map.UndoCount() > 0;
      release();
      // The same without the guide-line overlay, which every window copy draws again.
      const bool guides = map.Options().mpGuideLines();
      map.Options().SetmpGuideLines(false);
      const Timing bare = gesture();
      release();
      map.Options().SetmpGuideLines(guides);
      const Timing full = measure([&] {
        map.SetRedrawNeeded(true);
        map.Risovan();
      });
      result("drag", objects, drag, full, kMoves, 1);
      result("drag_noguides", objects, bare, full, kMoves, 1);
      std::printf("INFO %ld: the drag moves building %d (%s) at Scale %d, pressed at pixel (%d, %d)\n", objects,
                  target, dragged ? "moved, one undo step" : "NOT MOVED", kStreetScale, px, py);
    } else {
      std::printf("INFO %ld: no building lies topmost under its own centre: no drag row\n", objects);
    }
    map.Options().SetmpNoScroll(noScroll);
    map.SelectedObjects().clear();
    map.SetSelectedObject(false);
  }

  // ---- editing ------------------------------------------------------------------------------
  // Posting one edited building with the index on: the index entries of that one object
  // move, nothing is re-indexed. The baseline recomputes the box of a copy and stores it.
  map.SetUseIndex(true);
  Integer building = -1;
  for (Integer i = list.Count() / 2; i < list.Count() && building < 0; ++i)
    if (list[i].Tag == okPolygon && list[i].AdresData)
      building = i;
  if (building >= 0) {
    constexpr int kPosts = 1000;
    map.EditObject(building);
    Single step = 1;
    const Timing post = measure([&] {
      for (int i = 0; i < kPosts; ++i) {
        map.MoveObject(step, 0);
        map.PostObject();
        step = -step;
      }
    });
    std::vector<TQELMapObjectMem> stored(1);
    TQELMapObjectMem record = list[building];
    const Timing postBase = measure([&] {
      for (int i = 0; i < kPosts; ++i) {
        RaschetMapObject(record, nullptr, {});
        stored[0] = record;
        keep(stored[0].X);
      }
    });
    result("post_object", objects, post, postBase, kPosts, kPosts);
  }

  // Undoing the grouping of 10,000 objects: they come back at their places, the list and the
  // index's positions moved once. Set up by grouping the last objects with the index off,
  // then by redoing. The baseline deep-copies as many records.
  const Integer groupSize = std::min<Integer>(10000, list.Count() / 2);
  if (groupSize >= 2) {
    std::vector<Integer> positions;
    for (Integer i = list.Count() - groupSize; i < list.Count(); ++i)
      positions.push_back(i);
    map.SetUseIndex(false);
    map.SetUndoArmed(true);
    map.AddObjectUndo(positions, uGroup);
    auto members = MakeShared<TQelMapList>();
    for (Integer p : positions)
      members->AddObjectMem(list[p]);
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
      map.DeleteObject(*it, false);
    map.SetInstrument(iPick);
    map.AppendObject();
    map.TekObject().Tag = okGroup;
    map.TekObject().Members = members;
    map.TekObject().Count = members->Count();
    map.PostObject();
    map.SetUseIndex(true);
    const Timing undo = measure([&] { map.Undo(); }, [&] {
      if (map.CanRedo())
        map.Redo();
    });
    const Timing undoBase = measure([&] {
      TQelMapList copies;
      for (Integer i = 0; i < members->Count(); ++i)
        copies.AddObjectMem(TQelMapList::CopyObject((*members)[i]));
      keep(copies.Count());
    });
    result("undo_group", objects, undo, undoBase);
    std::printf("INFO %ld: undo of a group of %d objects puts them back among %d objects\n", objects, groupSize,
                list.Count());
  }

  std::printf("MEMORY peak %ld %ld\n", objects, statusKb("VmHWM:"));
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4 || (args[1] != QLatin1String("make") && args[1] != QLatin1String("run") &&
                           args[1] != QLatin1String("layout"))) {
    std::fprintf(stderr, "usage: suite_bench make|run|layout OBJECTS MAPFILE\n");
    return 2;
  }
  const long objects = args[2].toLong();
  if (objects < 1) {
    std::fprintf(stderr, "suite_bench: OBJECTS must be a positive number\n");
    return 2;
  }
  try {
    if (args[1] == QLatin1String("layout"))
      return layout(objects, args[3]);
    return args[1] == QLatin1String("make") ? makeTown(objects, args[3]) : runSuite(objects, args[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "suite_bench: %s\n", e.what());
    return 1;
  }
}
