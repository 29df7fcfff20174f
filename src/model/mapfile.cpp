// mapfile: reading and writing the binary map file, field by field and little-endian.
#include "model/mapfile.h"
#include "model/textmeasure.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

namespace {

// ---- little-endian fields in a byte buffer ------------------------------------------------

template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 1, std::uint8_t,
               std::conditional_t<sizeof(T) == 2, std::uint16_t,
               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <typename T>
void put(Byte* p, T value)
{
  const auto bits = std::bit_cast<BitsOf<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i)
    p[i] = Byte(bits >> (8 * i));
}

template <typename T>
[[nodiscard]] T get(const Byte* p)
{
  BitsOf<T> bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bits = BitsOf<T>(bits | (BitsOf<T>(p[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

// ---- header layout ------------------------------------------------------------------------
constexpr int kHdrSig = 0;
constexpr int kHdrVer = 41;
constexpr int kHdrName = 45;
constexpr int kHdrCreatedBy = 301;
constexpr int kHdrSysCoord = 557;
constexpr int kHdrEdIzm = 561;
constexpr int kHdrMashtab = 562;
constexpr int kHdrData = 566;
constexpr int kHdrCount = 574;
constexpr int kHdrLastCode = 578;
constexpr int kHdrScale = 582;
constexpr int kHdrXWind = 586;
constexpr int kHdrYWind = 590;
constexpr int kHdrStreetCount = 594;
constexpr int kHdrLastCodeStreet = 598;
// Each field starts where the previous one ends; the last ends at byte 602.
static_assert(kHdrVer == kHdrSig + 1 + kMapSigLength);
static_assert(kHdrName == kHdrVer + 4);
static_assert(kHdrCreatedBy == kHdrName + 1 + kMapNameLength);
static_assert(kHdrSysCoord == kHdrCreatedBy + 1 + kMapNameLength);
static_assert(kHdrMashtab == kHdrEdIzm + 1 && kHdrData == kHdrMashtab + 4);
static_assert(kHdrCount == kHdrData + 8);
static_assert(kHdrLastCodeStreet + 4 == kMapHeaderSize);

// ---- street record layout -----------------------------------------------------------------
constexpr int kStrCode = 0;
constexpr int kStrName = 2;
static_assert(kStrName + 1 + kMapStreetNameLength == kStreetRecordSize);

// ---- object record layout -----------------------------------------------------------------
constexpr int kRecKode = 0;
constexpr int kRecReserved = 4;  // reserved word @4 and reserved byte @8
constexpr int kRecCentreX = 9;
constexpr int kRecCentreY = 13;
constexpr int kRecPloskost = 17;
constexpr int kRecTyp = 21;
constexpr int kRecLock = 25;
constexpr int kRecTag = 26;
constexpr int kRecCount = 27;
constexpr int kRecPenColor = 31;
constexpr int kRecPenStyle = 35;
constexpr int kRecPenWidth = 36;
constexpr int kRecPenFlags = 40;
constexpr int kRecBrushColor = 44;
constexpr int kRecBrushStyle = 48;
constexpr int kRecAdres = 49;
constexpr int kRecExtra = 50;
static_assert(kRecCentreX == kRecReserved + int(std::tuple_size_v<decltype(TQELMapObject::Reserved)>));
static_assert(kRecExtra + 1 == kObjectRecordSize);

constexpr int kTextAngle = 8;  // offset of Angle in the stored text block

//! Whether Count means something for the kind (vertices, bytes or members).
[[nodiscard]] bool countedKind(Byte tag) { return tag <= okGroup; }

//! Detail bytes an entry of a non-group kind carries, without saturation.
[[nodiscard]] std::int64_t detailBytes(Byte tag, Integer count)
{
  if (count <= 0)
    return 0;
  if (IsVertexKind(tag))
    return std::int64_t(count) * kVertexRecordSize;
  if (tag == okText || tag == okBitmap || tag == okZametka)
    return count;
  return 0;
}

// ---- reading ------------------------------------------------------------------------------

//! The 51 bytes at p into the record's fields (the box corners are left as they are).
void decodeObjectRecord(const Byte* p, TQELMapObject& h)
{
  h.Kode = get<Integer>(p + kRecKode);
  std::copy(p + kRecReserved, p + kRecCentreX, h.Reserved.begin());
  h.CentreX = get<Single>(p + kRecCentreX);
  h.CentreY = get<Single>(p + kRecCentreY);
  h.Ploskost = get<Integer>(p + kRecPloskost);
  h.Typ = get<Integer>(p + kRecTyp);
  h.Lock = p[kRecLock] != 0;
  h.Tag = p[kRecTag];
  h.Count = get<Integer>(p + kRecCount);
  h.Pen.Color = get<TColor>(p + kRecPenColor);
  h.Pen.Style = p[kRecPenStyle];
  h.Pen.Width = get<Integer>(p + kRecPenWidth);
  h.Pen.Flags = get<Integer>(p + kRecPenFlags);
  h.Brush.Color = get<TColor>(p + kRecBrushColor);
  h.Brush.Style = p[kRecBrushStyle];
  // A flag counts only when its byte is exactly 1.
  h.Adres = p[kRecAdres] == 1;
  h.Extra = p[kRecExtra] == 1;
}

//! Bytes a memory source is filled with as it is read: a buffer that a file is being read
//! into, piece by piece, on the thread that reads the source.
class ByteFeed {
 public:
  virtual ~ByteFeed() = default;
  //! Reads on until at least `want` bytes from the buffer's start are at hand, or the
  //! stream holds no more; answers the bytes at hand.
  virtual std::int64_t grow(std::int64_t want) = 0;
};

//! The stream being read, with its name and the bytes it still holds. Every read is checked
//! against that budget first, so nothing is allocated for data the stream cannot hold, and
//! every failure names the source and the byte offset. The stream is read ahead in chunks,
//! so that the many small records cost no stream call each; when the reading ends, the
//! stream is set back to just after the last byte used.
class Source {
 public:
  Source(TStream& s, const QString& name)
      : s_(&s), name_(name.isEmpty() ? std::string("Map stream")
                                     : "Map \"" + name.toStdString() + "\""),
        pos_(s.Position()), left_(s.remaining())
  {
  }
  //! Bytes already in memory: `available` of them at `data`, which stand at stream offset
  //! `pos`, of the `left` the stream was said to hold from there. A source holding fewer
  //! bytes than it was said to (a stream that gave less than its size) fails where they end,
  //! as the stream's reader would.
  //! With a `feed`, the bytes at data grow as they are needed.
  Source(const Byte* data, std::int64_t available, std::int64_t pos, std::int64_t left, std::string name,
         ByteFeed* feed = nullptr)
      : name_(std::move(name)), pos_(pos), left_(left), feed_(feed), begin_(data), next_(data),
        end_(data + available)
  {
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() { settle(); }

  [[nodiscard]] std::int64_t position() const { return pos_; }
  [[nodiscard]] std::int64_t left() const { return left_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] TStream* stream() const { return s_; }

  //! Gives the bytes read ahead and not used back to the stream, which then stands at
  //! position(); a stream that cannot seek back is left after what was read ahead.
  void settle() noexcept
  {
    if (!s_)
      return;
    if (const std::size_t unused = end_ - next_) {
      try {
        s_->Seek(-std::int64_t(unused), soCurrent);
      } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch)
      }
    }
    next_ = end_ = nullptr;
  }

  //! For bytes in memory: passes over the next block of n bytes, raising as readBlock would.
  void skipBlock(std::int64_t n, const char* what)
  {
    assert(!s_);
    checkBlock(n, what);
    if (end_ - next_ < n)
      feed(n);
    if (end_ - next_ < n)
      fail(pos_ + std::int64_t(end_ - next_), std::string(what) + " cut short");
    next_ += n;
    pos_ += n;
    left_ -= n;
  }

  [[noreturn]] void fail(std::int64_t offset, const std::string& what) const
  {
    throw EReadError(name_ + ", offset " + std::to_string(offset) + ": " + what);
  }

  //! Raises unless n more bytes can be read.
  void require(std::int64_t n, const char* what) const
  {
    if (n > left_)
      fail(pos_, std::string(what) + " cut short (" + std::to_string(n) + " bytes needed, " +
                     std::to_string(left_) + " left)");
  }

  //! The next n bytes (n at most kChunk), valid until the next call; raises unless the
  //! stream holds them.
  [[nodiscard]] const Byte* take(std::size_t n, const char* what)
  {
    // Bytes read ahead are within the stream (left_ counts them), so only a refill checks.
    if (std::size_t(end_ - next_) < n) {
      require(std::int64_t(n), what);
      refill(n, what);
    }
    const Byte* p = next_;
    next_ += n;
    pos_ += std::int64_t(n);
    left_ -= std::int64_t(n);
    return p;
  }

  void read(void* buffer, std::int64_t n, const char* what)
  {
    require(n, what);
    auto* out = static_cast<Byte*>(buffer);
    if (!s_ && end_ - next_ < n)
      feed(n);
    // What was read ahead first, then the rest straight from the stream.
    const auto ahead = static_cast<std::size_t>(std::min<std::int64_t>(n, end_ - next_));
    if (ahead)
      std::memcpy(out, next_, ahead);
    next_ += ahead;
    std::int64_t done = std::int64_t(ahead);
    if (done < n && !s_)
      fail(pos_ + done, std::string(what) + " cut short");
    while (done < n) {
      const auto chunk = static_cast<Integer>(std::min<std::int64_t>(n - done, 1 << 30));
      const Integer got = s_->Read(out + done, chunk);
      if (got != chunk)
        fail(pos_ + done + std::max<Integer>(got, 0), std::string(what) + " cut short");
      done += chunk;
    }
    pos_ += n;
    left_ -= n;
  }

  //! A new block of n bytes read from the stream (checked before it is allocated), cut from
  //! `slab` where it fits.
  [[nodiscard]] DetailPtr readBlock(BlockSlab& slab, std::int64_t n, const char* what)
  {
    checkBlock(n, what);
    if (n <= std::int64_t(kChunk))
      return MakeDetail(slab, std::span<const Byte>(take(std::size_t(n), what), std::size_t(n)));
    DetailPtr block = MakeDetail(static_cast<std::size_t>(n));
    read(block->data(), n, what);
    return block;
  }

  static constexpr std::size_t kChunk = std::size_t(1) << 18;

 private:
  //! Bytes in memory: asks the feed for n bytes from next_ on.
  void feed(std::int64_t n)
  {
    if (feed_)
      end_ = begin_ + feed_->grow(std::int64_t(next_ - begin_) + n);
  }
  //! Raises unless a block of n bytes can be read.
  void checkBlock(std::int64_t n, const char* what) const
  {
    require(n, what);
    if (n > std::int64_t(kMaxDetailBlock))
      fail(pos_, std::string(what) + " of " + std::to_string(n) + " bytes, more than a block can hold");
  }

  //! Keeps the unused bytes and reads more after them, so that at least n are at hand.
  void refill(std::size_t n, const char* what)
  {
    if (!s_) {  // bytes in memory: those the feed gives, if any
      feed(std::int64_t(n));
      if (std::size_t(end_ - next_) < n)
        fail(pos_ + std::int64_t(end_ - next_), std::string(what) + " cut short");
      return;
    }
    if (buffer_.empty())
      buffer_.resize(2 * kChunk);
    const std::size_t kept = end_ - next_;
    if (kept)
      std::memmove(buffer_.data(), next_, kept);
    // Never ahead of what the stream holds: left_ counts the bytes from next_ on.
    const std::size_t want = std::min<std::size_t>(buffer_.size() - kept, std::size_t(left_) - kept);
    const Integer got = want ? s_->Read(buffer_.data() + kept, static_cast<Integer>(want)) : 0;
    next_ = buffer_.data();
    end_ = next_ + kept + std::size_t(std::max<Integer>(got, 0));
    if (std::size_t(end_ - next_) < n)
      fail(pos_ + std::int64_t(end_ - next_), std::string(what) + " cut short");
  }

  TStream* s_ = nullptr;  //!< nullptr for bytes in memory
  std::string name_;
  std::int64_t pos_;
  std::int64_t left_;  //!< bytes from pos_ to the stream's end, read ahead ones included
  std::vector<Byte> buffer_;
  ByteFeed* feed_ = nullptr;     //!< bytes in memory: what fills them
  const Byte* begin_ = nullptr;  //!< bytes in memory: their start
  const Byte* next_ = nullptr;  //!< the first byte read ahead and not used
  const Byte* end_ = nullptr;
};

//! Progress of the top-level entries: after every 100th and once at the end.
struct Progress {
  const std::function<void(int)>& report;
  Integer total;
  std::int64_t counter = 0;

  void step()
  {
    ++counter;
    if (counter % 100 == 0)
      fire();
  }
  void fire() const
  {
    if (report)
      report(total < 1 ? 100 : static_cast<int>(counter * 100 / total));
  }
};

//! What a merge does to each entry beyond what a load does.
struct MergeShift {
  Single dx = 0;
  Single dy = 0;
  bool angleTimes10 = false;
};

//! The merge's changes to a non-group entry, made after the ellipse conversion and before
//! the box: the shift (ShiftDetail; the block holds exactly Count vertices here) and the
//! tenfold angle of text labels from version-5 maps.
void applyMerge(TQELMapObjectMem& obj, const MergeShift& m)
{
  ShiftDetail(obj, m.dx, m.dy);
  if (obj.Tag == okText && m.angleTimes10 && obj.Detail && obj.Detail->size() >= kTextAngle + 4) {
    // A hostile angle must not overflow: multiply as the 32-bit machine word does.
    Byte* angleAt = obj.Detail->data() + kTextAngle;
    put<std::uint32_t>(angleAt, get<std::uint32_t>(angleAt) * 10u);
  }
}

//! A two-point ellipse (opposite corners) becomes its four corners in order around it; the
//! new block is cut from `slab` when one is given.
void convertLegacyEllipse(TQELMapObjectMem& obj, BlockSlab* slab = nullptr)
{
  const TQELMapPixel a = obj.vertex(0);
  const TQELMapPixel c = obj.vertex(1);
  auto block = slab ? MakeDetail(*slab, 4 * kVertexRecordSize) : MakeDetail(4 * kVertexRecordSize);
  const TQELMapPixel corners[4] = {{a.X, a.Y}, {c.X, a.Y}, {c.X, c.Y}, {a.X, c.Y}};
  for (int i = 0; i < 4; ++i) {
    put<Single>(block->data() + i * kVertexRecordSize, corners[i].X);
    put<Single>(block->data() + i * kVertexRecordSize + 4, corners[i].Y);
  }
  obj.Detail = std::move(block);
  obj.Count = 4;
}

//! A record's count, checked where it is read: at `at`, the record's offset.
void checkCount(const Source& src, std::int64_t at, Byte tag, Integer count)
{
  if (countedKind(tag) && count < 0)
    src.fail(at + kRecCount, "negative count " + std::to_string(count));
}

//! A group of `count` members at level `depth`, with `pending` entries announced and not yet
//! begun. Every entry still to come takes at least one record: the members, the rest of the
//! open groups' members and the top-level entries. A count the stream cannot hold fails
//! here, before room for the members is reserved, so that the room reserved over all levels
//! stays within what the stream's records can fill.
void checkGroup(const Source& src, std::int64_t at, int depth, std::int64_t pending, Integer count)
{
  if (depth + 1 > kMaxGroupDepth)
    src.fail(at, "groups nested deeper than " + std::to_string(kMaxGroupDepth) + " levels");
  if ((pending + std::int64_t(count)) * kObjectRecordSize > src.left())
    src.fail(at + kRecCount, "group of " + std::to_string(count) + " members, the stream holds " +
                                 std::to_string(src.left()) + " bytes");
}

class EntryReader {
 public:
  //! `supply`, when given, prepares the slab's chunks and the top-level record array ahead
  //! of the reading; it must outlive the reader.
  EntryReader(Source& src, const MapReadOptions& options, const MergeShift* merge, PageSupply* supply = nullptr)
      : src_(&src), options_(options), merge_(merge), supply_(supply)
  {
    slab_.supplyFrom(supply);
  }

  //! The source the next entries are read from.
  void readFrom(Source& src) { src_ = &src; }

  //! Reads `count` top-level entries (count was checked against the stream by the caller).
  //! `extent`, when given, is widened by each entry's box as it is read.
  void readTopLevel(TQelMapList& into, Integer count, Progress& progress, MapExtent* extent)
  {
    // The room for every record at once: no growth copies, and its pages can be prepared
    // ahead of the records that fill them.
    into.reserve(count);
    constexpr Integer kReport = 16384;  // records between two reports to the supply
    static_assert(kReport * sizeof(TQELMapObjectMem) <= PageSupply::kArrayAhead / 2);
    if (supply_ && count > 0)
      supply_->aheadOfArray(std::to_address(into.begin()), std::size_t(count) * sizeof(TQELMapObjectMem));
    pending_ = count;
    for (Integer i = 0; i < count; ++i) {
      const TQELMapObjectMem& obj = readEntry(into.AddEmptyUnseen(), 0);
      if (extent)
        extent->widen({obj.X, obj.Y}, {obj.X2, obj.Y2});
      progress.step();
      if (supply_ && (i + 1) % kReport == 0)
        supply_->arrayFilled(std::size_t(i + 1) * sizeof(TQELMapObjectMem));
    }
  }

  //! Reads the `count` top-level entries that the source holds (checked by a scan before)
  //! into the room at `places`, constructing each record there; `built` counts the records
  //! constructed, for whoever must destroy them when this raises. Boxes are computed except
  //! for the entries that hold text labels when there is a canvas to measure them on: their
  //! indices (from `first` on) go to `labels`, in order, and their boxes are left to
  //! measureLabels. `extent` is widened by the boxes computed.
  void readRange(TQELMapObjectMem* places, Integer first, Integer count, std::vector<Integer>& labels,
                 Integer& built, MapExtent& extent)
  {
    deferLabels_ = options_.canvas != nullptr;
    pending_ = count;
    for (Integer i = 0; i < count; ++i) {
      TQELMapObjectMem& obj = *std::construct_at(places + i);
      ++built;
      sawLabel_ = false;
      readEntry(obj, 0);
      if (sawLabel_ && deferLabels_)
        labels.push_back(first + i);
      else
        extent.widen({obj.X, obj.Y}, {obj.X2, obj.Y2});
    }
  }

  //! The boxes readRange left: those of the records at `labels` in `places`, in that order,
  //! on the canvas with the reader's extent cache.
  void measureLabels(TQELMapObjectMem* places, const std::vector<Integer>& labels)
  {
    for (const Integer i : labels)
      RaschetMapObject(places[i], options_.canvas, options_.fonts, extents_);
  }

 private:
  // One entry into `obj`: record, address, extension, then members or the detail block.
  // `depth` is 0 for top-level entries, 1 for the members of a top-level group, and so on.
  // The record is built where it stays: in a list the caller reserved room in (a new list,
  // which nothing has seen yet).
  TQELMapObjectMem& readEntry(TQELMapObjectMem& obj, int depth)
  {
    const std::int64_t at = src_->position();
    --pending_;
    // The records a few entries on are written soon: their lines are asked for now (a hint;
    // it never faults, whatever lies there).
    const auto ahead = reinterpret_cast<std::uintptr_t>(&obj) + 8 * sizeof(TQELMapObjectMem);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64), 1);
    decodeObjectRecord(src_->take(kObjectRecordSize, "object record"), obj);

    if (obj.Adres) {
      // Decoded straight into its box in the slab.
      obj.AdresData = MakeShared<TQELMapAdres>(slab_);
      DecodeAdresInto(src_->take(kAdresRecordSize, "address record"), *obj.AdresData);
    }
    if (obj.Extra) {
      auto extra = MakeShared<ExtraRecord>(slab_);
      std::memcpy(extra->data(), src_->take(kExtraRecordSize, "extension record"), kExtraRecordSize);
      obj.ExtraData = std::move(extra);
    }

    checkCount(*src_, at, obj.Tag, obj.Count);

    if (obj.Tag == okGroup) {
      checkGroup(*src_, at, depth, pending_, obj.Count);
      pending_ += obj.Count;
      obj.Members = MakeShared<TQelMapList>();
      TQelMapList& members = *obj.Members;
      members.reserve(obj.Count);
      for (Integer i = 0; i < obj.Count; ++i)
        readEntry(members.AddEmptyUnseen(), depth + 1);
    } else {
      sawLabel_ = sawLabel_ || obj.Tag == okText;
      const std::int64_t size = detailBytes(obj.Tag, obj.Count);
      if (size > 0)
        obj.Detail = src_->readBlock(slab_, size, "detail block");
      // Old files keep ellipses as two opposite corners; whatever the lock, they get four.
      if (obj.Tag == okEllipse && obj.Count == 2)
        convertLegacyEllipse(obj, &slab_);
      if (merge_)
        applyMerge(obj, *merge_);
    }

    // A group's box computation recurses into its members, so members are left to the
    // top-level entry rather than computed once per level above them.
    if (depth == 0) {
      if (!deferLabels_)
        RaschetMapObject(obj, options_.canvas, options_.fonts, extents_);
      else if (!sawLabel_)  // no label within: the canvas plays no part in the box
        RaschetMapObject(obj, nullptr, options_.fonts);
    }
    return obj;
  }

  Source* src_;  //!< the bytes being read (readFrom changes it)
  const MapReadOptions& options_;
  //! The blocks of the records read (details, addresses, extensions), cut from large chunks;
  //! they keep their chunks alive after the reader has gone.
  BlockSlab slab_;
  TextExtentCache extents_;  //!< labels repeat: each distinct one is measured once a load
  const MergeShift* merge_;
  PageSupply* supply_;
  std::int64_t pending_ = 0;  //!< entries announced and not yet begun, at every level
  bool deferLabels_ = false;  //!< entries holding labels get their boxes from measureLabels
  bool sawLabel_ = false;     //!< the top-level entry being read holds a text label
};

//! Starts a helper preparing memory ahead when the stream is large enough to be worth a
//! thread; the answer is the helper, or nullptr.
PageSupply* startSupply(std::optional<PageSupply>& supply, const Source& src, const MapReadOptions& options)
{
  if (src.left() >= options.prepareAheadFrom) {
    try {
      return &supply.emplace();
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): no thread, no help
    }
  }
  return nullptr;
}

// ---- reading on several threads -------------------------------------------------------------

//! A run of consecutive top-level entries, decoded by one thread.
struct EntryRange {
  Integer first = 0;         //!< the index of its first entry
  Integer count = 0;         //!< its entries
  std::int64_t offset = 0;   //!< its first byte, counted from the first entry's
  std::int64_t bytes = 0;    //!< its bytes
};

//! Walks the entries in memory in file order and makes every check EntryReader makes, in the
//! same order, with the same messages and offsets, building nothing; cuts the top-level
//! entries into ranges of about `rangeBytes` each. Progress is reported per top-level entry
//! as EntryReader reports it.
class EntryScan {
 public:
  explicit EntryScan(Source& src) : src_(src) {}

  //! Hands each range to `publish` as soon as it is checked; at most `most` ranges (the
  //! last takes the rest).
  template <class Publish>
  void scan(Integer count, Progress& progress, std::int64_t rangeBytes, std::size_t most, Publish&& publish)
  {
    const std::int64_t base = src_.position();
    pending_ = count;
    std::size_t cut = 0;
    EntryRange range;
    for (Integer i = 0; i < count; ++i) {
      entry(0);
      progress.step();
      const std::int64_t done = src_.position() - base;
      if ((done - range.offset >= rangeBytes && cut + 1 < most) || i + 1 == count) {
        range.count = i + 1 - range.first;
        range.bytes = done - range.offset;
        publish(range);
        ++cut;
        range = EntryRange{i + 1, 0, done, 0};
      }
    }
  }

 private:
  void entry(int depth)
  {
    const std::int64_t at = src_.position();
    --pending_;
    const Byte* p = src_.take(kObjectRecordSize, "object record");
    const Byte tag = p[kRecTag];
    const auto count = get<Integer>(p + kRecCount);
    const bool adres = p[kRecAdres] == 1;
    const bool extra = p[kRecExtra] == 1;
    if (adres)
      (void)src_.take(kAdresRecordSize, "address record");
    if (extra)
      (void)src_.take(kExtraRecordSize, "extension record");
    checkCount(src_, at, tag, count);
    if (tag == okGroup) {
      checkGroup(src_, at, depth, pending_, count);
      pending_ += count;
      for (Integer i = 0; i < count; ++i)
        entry(depth + 1);
      return;
    }
    if (const std::int64_t size = detailBytes(tag, count); size > 0)
      src_.skipBlock(size, "detail block");
  }

  Source& src_;
  std::int64_t pending_ = 0;  //!< entries announced and not yet begun, at every level
};

//! Most threads that decode one load, the caller's included.
constexpr int kMostDecodeThreads = 4;
//! Entries holding fewer bytes are read in file order on the calling thread.
constexpr std::int64_t kDecodeInParallelFrom = std::int64_t(4) << 20;
//! Bytes of entries that make another decoding thread worth starting.
constexpr std::int64_t kBytesPerDecodeThread = std::int64_t(2) << 20;
//! Ranges cut per decoding thread: the threads take them in turn, so that one slow range
//! does not hold the others up.
constexpr std::int64_t kRangesPerThread = 8;

//! How many threads decode `bytes` of entries: 1 reads them in file order.
int decodeThreadsFor(const MapReadOptions& options, std::int64_t bytes)
{
  if (options.decodeThreads > 0)
    return std::min(options.decodeThreads, kMostDecodeThreads);
  if (bytes < kDecodeInParallelFrom)
    return 1;
  const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<int>(std::clamp<std::int64_t>(
      std::min({bytes / kBytesPerDecodeThread, cores, std::int64_t(kMostDecodeThreads)}), 1, kMostDecodeThreads));
}

//! The bytes from a source's position to its stream's end, in memory: a memory stream's own,
//! or a file's, read into one buffer (bounded by the stream's size, which the header's counts
//! were checked against) piece by piece as the scan reaches them. The stream is left after
//! the bytes read.
class EntryBytes final : public ByteFeed {
 public:
  explicit EntryBytes(Source& src) : stream_(*src.stream()), left_(src.left())
  {
    src.settle();  // the stream stands at src.position() again
    if (const auto* memory = dynamic_cast<const TCustomMemoryStream*>(&stream_); memory && memory->Memory()) {
      data_ = memory->Memory() + src.position();
      available_ = std::clamp<std::int64_t>(memory->Size() - src.position(), 0, left_);
      stream_.Seek(available_, soCurrent);
      return;
    }
    room_ = static_cast<std::size_t>(std::max<std::int64_t>(left_, 1));
    owned_ = static_cast<Byte*>(AllocateArray(room_));
    data_ = owned_;
    // The buffer's pages are made present on a helper thread ahead of the reads.
    try {
      supply_.emplace();
      supply_->aheadOfArray(owned_, room_);
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): no thread, no help
    }
  }
  EntryBytes(const EntryBytes&) = delete;
  EntryBytes& operator=(const EntryBytes&) = delete;
  ~EntryBytes() override
  {
    supply_.reset();
    if (owned_)
      FreeArray(owned_, room_);
  }

  [[nodiscard]] const Byte* data() const { return data_; }
  [[nodiscard]] std::int64_t available() const { return available_; }
  //! Bytes [from, to) are not read again: the buffer's pages wholly within them are freed.
  void done(std::int64_t from, std::int64_t to) noexcept
  {
    if (owned_)
      ReleaseArrayPages(owned_, room_, std::size_t(from), std::size_t(to));
  }
  //! What fills the bytes as they are needed, or nullptr when they are all there.
  [[nodiscard]] ByteFeed* feed() { return owned_ ? this : nullptr; }

  std::int64_t grow(std::int64_t want) override
  {
    constexpr std::int64_t kPiece = std::int64_t(4) << 20;
    while (available_ < std::min(want, left_) && !exhausted_) {
      const std::int64_t wanted = std::min(left_ - available_, std::max(kPiece, want - available_));
      const auto piece = static_cast<Integer>(std::min<std::int64_t>(wanted, 1 << 30));
      const Integer got = stream_.Read(owned_ + available_, piece);
      if (got <= 0) {
        exhausted_ = true;  // the stream gave less than its size
        break;
      }
      available_ += got;
      if (supply_)
        supply_->arrayFilled(std::size_t(available_));
    }
    return available_;
  }

 private:
  TStream& stream_;
  std::int64_t left_;
  const Byte* data_ = nullptr;
  std::int64_t available_ = 0;
  Byte* owned_ = nullptr;
  std::size_t room_ = 0;
  bool exhausted_ = false;
  std::optional<PageSupply> supply_;
};

//! Reads `count` top-level entries (count checked against the stream by the caller) into
//! `into` on `threads` threads: a scan checks them in file order on this thread, reading the
//! bytes as it goes, and cuts them into ranges; the other threads decode each range into the
//! records' own places as soon as it is cut, and this thread joins them after the scan. It
//! then measures the text labels in list order and widens `extent`. The content, the errors
//! and the progress reported are those of EntryReader::readTopLevel.
void readTopLevelInParallel(Source& src, const MapReadOptions& options, TQelMapList& into, Integer count,
                            Progress& progress, MapExtent* extent, int threads)
{
  TStream& stream = *src.stream();
  const std::int64_t base = src.position();
  EntryBytes bytes(src);
  Source whole(bytes.data(), bytes.available(), base, src.left(), src.name(), bytes.feed());
  // Whatever happens, the stream stands after the last byte the scan used.
  struct Reposition {
    TStream& stream;
    const Source& at;
    ~Reposition()
    {
      try {
        stream.SetPosition(at.position());
      } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): left after the bytes read
      }
    }
  } reposition{stream, whole};

  // Each range: cut by the scan, then decoded by one thread.
  struct Range {
    EntryRange entries;
    std::vector<Integer> labels;  //!< entries whose boxes are left to the label pass
    Integer built = 0;            //!< records constructed
    MapExtent extent;             //!< of the boxes computed, from zeros
    bool decoded = false;         //!< (guarded by lock)
  };
  const std::size_t most = std::size_t(threads) * kRangesPerThread;
  const std::int64_t rangeBytes = std::max<std::int64_t>(1, src.left() / std::int64_t(most));
  std::vector<Range> ranges(most);  // never reallocated: the threads hold places in it
  TQELMapObjectMem* const places = into.RoomUnseen(count);

  std::mutex lock;
  std::condition_variable changed;  // a range was cut or decoded, or the scan ended
  std::size_t published = 0;        // ranges cut (guarded by lock)
  bool scanned = false;             // no more ranges come (guarded by lock)
  std::atomic<std::size_t> next{0}; // the next range to decode
  std::atomic<bool> failed{false};
  std::exception_ptr error;         // the first failure (guarded by lock)
  auto fail = [&](std::exception_ptr failure) noexcept {
    failed = true;
    {
      const std::lock_guard hold(lock);
      if (!error)
        error = std::move(failure);
    }
    changed.notify_all();
  };
  // Decodes range k with `reader` (made on first use, so each thread has its own slab).
  auto decode = [&](std::optional<EntryReader>& reader, std::size_t k) {
    Range& r = ranges[k];
    const EntryRange& e = r.entries;
    Source part(bytes.data() + e.offset, e.bytes, base + e.offset, e.bytes, whole.name());
    if (!reader)
      reader.emplace(part, options, nullptr);
    reader->readFrom(part);
    reader->readRange(places + e.first, e.first, e.count, r.labels, r.built, r.extent);
    bytes.done(e.offset, e.offset + e.bytes);  // the scan has passed them: no one reads them again
    {
      const std::lock_guard hold(lock);
      r.decoded = true;
    }
    changed.notify_all();
  };
  auto work = [&]() noexcept {
    try {
      std::optional<EntryReader> reader;
      for (;;) {
        const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
        {
          std::unique_lock wait(lock);
          changed.wait(wait, [&] { return published > k || scanned; });
          if (k >= published || failed.load(std::memory_order_relaxed))
            return;
        }
        decode(reader, k);
      }
    } catch (...) {
      fail(std::current_exception());
    }
  };

  // This thread's part after the scan: the text labels of each decoded range in list order,
  // decoding ranges itself while the next one to measure is not decoded yet. Widening from
  // zeros keeps the least and the greatest value met (a NaN never enters, and a zero of
  // either sign never replaces the first zero), whatever the order: the ranges' extents and
  // their measured labels give what widening in list order gives.
  EntryReader measurer(whole, options, nullptr);
  auto measureAlong = [&]() {
    std::optional<EntryReader> reader;
    for (std::size_t m = 0; m < published && !failed;) {
      bool ready;
      {
        const std::lock_guard hold(lock);
        ready = ranges[m].decoded;
      }
      if (ready) {
        const Range& r = ranges[m++];
        measurer.measureLabels(places, r.labels);
        if (extent) {
          extent->widen({r.extent.MinX, r.extent.MinY}, {r.extent.MaxX, r.extent.MaxY});
          for (const Integer i : r.labels)
            extent->widen({places[i].X, places[i].Y}, {places[i].X2, places[i].Y2});
        }
        continue;
      }
      if (const std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < published) {
        decode(reader, k);
        continue;
      }
      std::unique_lock wait(lock);
      changed.wait(wait, [&] { return ranges[m].decoded || failed.load(); });
    }
  };

  {
    std::vector<std::jthread> helpers;
    helpers.reserve(std::size_t(threads - 1));
    for (int t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads: the ones there take the ranges left
      }
    }
    try {
      EntryScan(whole).scan(count, progress, rangeBytes, most, [&](const EntryRange& e) {
        {
          const std::lock_guard hold(lock);
          ranges[published].entries = e;
          ++published;
        }
        changed.notify_all();
      });
      {
        const std::lock_guard hold(lock);
        scanned = true;
      }
      changed.notify_all();
      measureAlong();
    } catch (...) {
      // The scan's fault comes first: the threads decode only what it passed.
      {
        const std::lock_guard hold(lock);
        scanned = true;
        error = std::current_exception();
      }
      failed = true;
      changed.notify_all();
    }
  }  // the helpers are joined here
  if (error) {
    for (const Range& r : ranges)
      std::destroy_n(places + r.entries.first, r.built);
    std::rethrow_exception(error);
  }
  into.AdoptUnseen(count);
}

//! The versions the format has had: 8 holds objects, the older ones are read for their
//! header and streets.
constexpr Integer kOldestMapFileVersion = 1;

//! The header at the source's position. With mapOnly, a header that is plainly no map's
//! raises: a version the format never had (a file of zeros has 0, other files anything) or
//! a signature longer than its field.
[[nodiscard]] TQelMapHeader readHeader(Source& src, bool mapOnly = false)
{
  const std::int64_t start = src.position();
  if (src.left() < kMapHeaderSize)
    src.fail(start, "not a Korvane map file: it holds " + std::to_string(std::max<std::int64_t>(src.left(), 0)) +
                        " bytes, fewer than the 602 of a map header");
  TQelMapHeader::Bytes bytes;
  src.read(bytes.data(), kMapHeaderSize, "header");
  TQelMapHeader h = TQelMapHeader::decode(bytes);
  if (mapOnly && (h.Ver < kOldestMapFileVersion || h.Ver > kMapFileVersion))
    src.fail(start + kHdrVer, "not a Korvane map file: its format version " + std::to_string(h.Ver) +
                                  " is none of " + std::to_string(kOldestMapFileVersion) + " to " +
                                  std::to_string(kMapFileVersion));
  if (mapOnly && bytes[kHdrSig] > kMapSigLength)
    src.fail(start + kHdrSig, "not a Korvane map file: its signature is " + std::to_string(bytes[kHdrSig]) +
                                  " characters long, more than the 40 it may hold");
  return h;
}

//! Checks the header's counts against the stream before anything is read or allocated.
void checkCounts(const Source& src, const TQelMapHeader& h, std::int64_t start, bool objects)
{
  if (h.Count < 0)
    src.fail(start + kHdrCount, "the map file is damaged: its header counts " + std::to_string(h.Count) +
                                    " objects");
  if (h.StreetCount < 0)
    src.fail(start + kHdrStreetCount, "the map file is damaged: its header counts " +
                                          std::to_string(h.StreetCount) + " streets");
  const std::int64_t streetBytes = std::int64_t(h.StreetCount) * kStreetRecordSize;
  if (streetBytes > src.left())
    src.fail(start + kHdrStreetCount, "the map file is cut short or damaged: its header counts " +
                                          std::to_string(h.StreetCount) + " streets, more than the " +
                                          std::to_string(src.left()) + " bytes after it can hold");
  if (objects && std::int64_t(h.Count) * kObjectRecordSize > src.left() - streetBytes)
    src.fail(start + kHdrCount, "the map file is cut short or damaged: its header counts " +
                                    std::to_string(h.Count) + " objects, more than the " +
                                    std::to_string(src.left() - streetBytes) +
                                    " bytes after the streets can hold");
}

[[nodiscard]] MapStreet readStreet(Source& src)
{
  std::array<Byte, kStreetRecordSize> bytes;
  src.read(bytes.data(), kStreetRecordSize, "street record");
  return DecodeStreetRecord(bytes);
}

//! Replaces the file's street codes in every address by the map's, in entry order (a record's
//! address before its members').
void translateStreets(TQelMapList& list, const std::unordered_map<SmallInt, AnsiString>& names,
                      const StreetCodeLookup& streetCode)
{
  auto nameOf = [&](SmallInt code) {
    const auto it = names.find(code);
    return it == names.end() ? AnsiString() : it->second;
  };
  for (TQELMapObjectMem& rec : list) {
    if (rec.AdresData) {
      rec.AdresData->Ulica = streetCode(nameOf(rec.AdresData->Ulica));
      rec.AdresData->Ulica1 = streetCode(nameOf(rec.AdresData->Ulica1));
    }
    if (rec.Tag == okGroup && rec.Members)
      translateStreets(*rec.Members, names, streetCode);
  }
}

// ---- writing ------------------------------------------------------------------------------

//! Collects the small pieces of a file (records, address and extra blocks) and hands them to
//! the stream 64 KiB at a time; large blocks go straight through after what is pending.
class ChunkWriter {
 public:
  explicit ChunkWriter(TStream& s) : s_(s) { buffer_.reserve(kChunk); }

  void put(const void* data, std::size_t n)
  {
    if (n >= kChunk) {
      flush();
      const Byte* p = static_cast<const Byte*>(data);
      for (std::size_t done = 0; done < n;) {
        const std::size_t chunk = std::min<std::size_t>(n - done, std::size_t(1) << 30);
        s_.WriteBuffer(p + done, static_cast<Integer>(chunk));
        done += chunk;
      }
      return;
    }
    if (buffer_.size() + n > kChunk)
      flush();
    const Byte* p = static_cast<const Byte*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
  }
  void zeros(std::int64_t n)
  {
    static constexpr Byte kZeros[4096] = {};
    while (n > 0) {
      const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof kZeros));
      put(kZeros, chunk);
      n -= std::int64_t(chunk);
    }
  }
  void flush()
  {
    if (!buffer_.empty())
      s_.WriteBuffer(buffer_.data(), static_cast<Integer>(buffer_.size()));
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kChunk = std::size_t(1) << 16;
  TStream& s_;
  std::vector<Byte> buffer_;
};

void writeEntry(ChunkWriter& w, const TQELMapObjectMem& rec, int depth)
{
  // The record is written as what it holds, so the file always reads back: the flags follow
  // the attached records, a group's count is its member count, and a vertex count is never
  // negative.
  TQELMapObject head = rec;
  head.Adres = bool(rec.AdresData);
  head.Extra = bool(rec.ExtraData);
  const bool group = rec.Tag == okGroup;
  const bool legacyEllipse = rec.Tag == okEllipse && rec.Count == 2;
  if (group)
    head.Count = rec.Members ? rec.Members->Count() : 0;
  else if (countedKind(rec.Tag) && head.Count < 0)
    head.Count = 0;
  if (legacyEllipse)
    head.Count = 4;
  if (group && depth + 1 > kMaxGroupDepth) {
    w.flush();  // the stream holds everything before the failing group, as when unbuffered
    throw EWriteError("Map write error: groups nested deeper than " +
                      std::to_string(kMaxGroupDepth) + " levels");
  }

  std::array<Byte, kObjectRecordSize> bytes;
  EncodeObjectRecord(head, bytes);
  w.put(bytes.data(), kObjectRecordSize);
  if (rec.AdresData) {
    std::array<Byte, kAdresRecordSize> adres;
    EncodeAdres(*rec.AdresData, adres);
    w.put(adres.data(), kAdresRecordSize);
  }
  if (rec.ExtraData)
    w.put(rec.ExtraData->data(), kExtraRecordSize);

  if (group) {
    if (rec.Members)
      for (const TQELMapObjectMem& member : *rec.Members)
        writeEntry(w, member, depth + 1);
    return;
  }
  if (legacyEllipse) {
    TQELMapObjectMem four = rec;
    convertLegacyEllipse(four);
    w.put(four.Detail->data(), four.Detail->size());
    return;
  }
  // The block should hold exactly the size the count gives; a shorter one is padded with
  // zeros rather than read past its end.
  const std::int64_t size = detailBytes(head.Tag, head.Count);
  const std::int64_t have = rec.Detail ? std::min<std::int64_t>(size, std::int64_t(rec.Detail->size())) : 0;
  if (have > 0)
    w.put(rec.Detail->data(), std::size_t(have));
  w.zeros(size - have);
}


}  // namespace

// ---- records --------------------------------------------------------------------------------

TQelMapHeader::Bytes TQelMapHeader::encode() const
{
  Bytes b{};
  WriteShortString(b.data() + kHdrSig, kMapSigLength, Sig);
  put(b.data() + kHdrVer, Ver);
  WriteShortString(b.data() + kHdrName, kMapNameLength, Name);
  WriteShortString(b.data() + kHdrCreatedBy, kMapNameLength, CreatedBy);
  put(b.data() + kHdrSysCoord, SysCoord);
  b[kHdrEdIzm] = EdIzm;
  put(b.data() + kHdrMashtab, Mashtab);
  put(b.data() + kHdrData, Data);
  put(b.data() + kHdrCount, Count);
  put(b.data() + kHdrLastCode, LastCode);
  put(b.data() + kHdrScale, Scale);
  put(b.data() + kHdrXWind, XWind);
  put(b.data() + kHdrYWind, YWind);
  put(b.data() + kHdrStreetCount, StreetCount);
  put(b.data() + kHdrLastCodeStreet, LastCodeStreet);
  return b;
}

TQelMapHeader TQelMapHeader::decode(std::span<const Byte, kMapHeaderSize> b)
{
  TQelMapHeader h;
  h.Sig = ReadShortString(b.data() + kHdrSig, kMapSigLength);
  h.Ver = get<Integer>(b.data() + kHdrVer);
  h.Name = ReadShortString(b.data() + kHdrName, kMapNameLength);
  h.CreatedBy = ReadShortString(b.data() + kHdrCreatedBy, kMapNameLength);
  h.SysCoord = get<Integer>(b.data() + kHdrSysCoord);
  h.EdIzm = b[kHdrEdIzm];
  h.Mashtab = get<Integer>(b.data() + kHdrMashtab);
  h.Data = get<double>(b.data() + kHdrData);
  h.Count = get<Integer>(b.data() + kHdrCount);
  h.LastCode = get<Integer>(b.data() + kHdrLastCode);
  h.Scale = get<Integer>(b.data() + kHdrScale);
  h.XWind = get<Single>(b.data() + kHdrXWind);
  h.YWind = get<Single>(b.data() + kHdrYWind);
  h.StreetCount = get<Integer>(b.data() + kHdrStreetCount);
  h.LastCodeStreet = get<Integer>(b.data() + kHdrLastCodeStreet);
  return h;
}

void EncodeStreetRecord(const MapStreet& street, std::span<Byte, kStreetRecordSize> out)
{
  std::fill(out.begin(), out.end(), Byte(0));
  put(out.data() + kStrCode, street.Code);
  WriteShortString(out.data() + kStrName, kMapStreetNameLength, street.Name);
}

MapStreet DecodeStreetRecord(std::span<const Byte, kStreetRecordSize> in)
{
  MapStreet street;
  street.Code = get<SmallInt>(in.data() + kStrCode);
  street.Name = ReadShortString(in.data() + kStrName, kMapStreetNameLength);
  return street;
}

void EncodeObjectRecord(const TQELMapObject& h, std::span<Byte, kObjectRecordSize> out)
{
  Byte* p = out.data();
  put(p + kRecKode, h.Kode);
  std::copy(h.Reserved.begin(), h.Reserved.end(), p + kRecReserved);
  put(p + kRecCentreX, h.CentreX);
  put(p + kRecCentreY, h.CentreY);
  put(p + kRecPloskost, h.Ploskost);
  put(p + kRecTyp, h.Typ);
  p[kRecLock] = h.Lock ? 1 : 0;
  p[kRecTag] = h.Tag;
  put(p + kRecCount, h.Count);
  put(p + kRecPenColor, h.Pen.Color);
  p[kRecPenStyle] = h.Pen.Style;
  put(p + kRecPenWidth, h.Pen.Width);
  put(p + kRecPenFlags, h.Pen.Flags);
  put(p + kRecBrushColor, h.Brush.Color);
  p[kRecBrushStyle] = h.Brush.Style;
  p[kRecAdres] = h.Adres ? 1 : 0;
  p[kRecExtra] = h.Extra ? 1 : 0;
}

TQELMapObject DecodeObjectRecord(std::span<const Byte, kObjectRecordSize> in)
{
  TQELMapObject h;
  decodeObjectRecord(in.data(), h);
  return h;
}

// ---- readers ---------------------------------------------------------------------------------

MapFileContent ReadMapFile(TStream& s, const MapReadOptions& options)
{
  Source src(s, options.sourceName);
  const std::int64_t start = src.position();
  MapFileContent content;
  content.header = readHeader(src, true);
  const TQelMapHeader& h = content.header;
  Progress progress{options.progress, h.Count};

  // A header without objects ends the map: whatever follows is not read.
  if (h.Count == 0) {
    progress.counter = 100;
    progress.fire();
    return content;
  }
  const bool objects = h.Ver == kMapFileVersion;
  checkCounts(src, h, start, objects);

  // The first record of a name wins; later ones in any letter case are dropped, as the
  // street directory would drop them.
  auto lessText = [](const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) < 0; };
  std::set<AnsiString, decltype(lessText)> seen(lessText);
  for (Integer i = 0; i < h.StreetCount; ++i) {
    MapStreet street = readStreet(src);
    if (seen.insert(street.Name).second)
      content.streets.push_back(std::move(street));
  }

  if (objects) {
    // Room for the records (the counts were checked against the stream) and a sixteenth
    // more, so that the first objects added after a load do not move the whole array. The
    // extra room of a large array costs no memory until it is written to.
    content.objects.reserve(
        Integer(std::min<std::int64_t>(std::int64_t(h.Count) * 17 / 16, std::numeric_limits<Integer>::max())));
    if (const int threads = decodeThreadsFor(options, src.left()); threads > 1 && h.Count > 1) {
      readTopLevelInParallel(src, options, content.objects, h.Count, progress, &content.extent, threads);
    } else {
      std::optional<PageSupply> supply;
      EntryReader reader(src, options, nullptr, startSupply(supply, src, options));
      reader.readTopLevel(content.objects, h.Count, progress, &content.extent);
    }
  }
  progress.fire();
  return content;
}

MapFileContent ReadMergeFile(TStream& s, Single DX, Single DY, const StreetCodeLookup& streetCode,
                             bool mapVer5, const MapReadOptions& options)
{
  Source src(s, options.sourceName);
  const std::int64_t start = src.position();
  MapFileContent content;
  content.header = readHeader(src);
  const TQelMapHeader& h = content.header;
  if (h.Ver != kMapFileVersion)
    throw EMergeVersion("Map merge: version " + std::to_string(h.Ver) + ", only version " +
                            std::to_string(kMapFileVersion) + " files can be merged",
                        h.Ver);
  checkCounts(src, h, start, true);

  std::unordered_map<SmallInt, AnsiString> names;  // the first record of each code
  for (Integer i = 0; i < h.StreetCount; ++i) {
    content.streets.push_back(readStreet(src));
    names.try_emplace(content.streets.back().Code, content.streets.back().Name);
  }

  Progress progress{options.progress, h.Count};
  if (h.Count == 0) {
    progress.counter = 100;
  } else {
    const MergeShift shift{DX, DY, mapVer5};
    std::optional<PageSupply> supply;
    EntryReader reader(src, options, &shift, startSupply(supply, src, options));
    reader.readTopLevel(content.objects, h.Count, progress, nullptr);
  }
  // Only a file that parsed completely may add streets to the map.
  if (streetCode)
    translateStreets(content.objects, names, streetCode);
  progress.fire();
  return content;
}

TQelMapHeader ReadHeaderOnly(TStream& s, const QString& sourceName)
{
  Source src(s, sourceName);
  return readHeader(src);
}

// ---- writers ---------------------------------------------------------------------------------

void WriteHeaderOnly(TStream& s, const TQelMapHeader& header)
{
  const TQelMapHeader::Bytes bytes = header.encode();
  s.WriteBuffer(bytes.data(), kMapHeaderSize);
}

void WriteMapFile(TStream& s, const TQelMapHeader& header, std::span<const MapStreet> streets,
                  const TQelMapList& objects)
{
  TQelMapHeader h = header;
  h.Ver = kMapFileVersion;
  h.Count = objects.Count();
  h.StreetCount = static_cast<Integer>(streets.size());
  ChunkWriter w(s);
  const TQelMapHeader::Bytes head = h.encode();
  w.put(head.data(), kMapHeaderSize);
  for (const MapStreet& street : streets) {
    std::array<Byte, kStreetRecordSize> bytes;
    EncodeStreetRecord(street, bytes);
    w.put(bytes.data(), kStreetRecordSize);
  }
  for (const TQELMapObjectMem& rec : objects)
    writeEntry(w, rec, 0);
  w.flush();
}

// ---- files -----------------------------------------------------------------------------------

SafeFileStream::SafeFileStream(const QString& fileName) : file_(fileName)
{
  // Unbuffered: the writers pass whole blocks, and a refused write reports the system's
  // reason at once instead of at a later flush that loses it.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw EFCreateError("Cannot create file \"" + fileName.toStdString() + "\". " +
                        file_.errorString().toStdString());
}

Integer SafeFileStream::Read(void*, Integer)
{
  return 0;
}

Integer SafeFileStream::Write(const void* buffer, Integer count)
{
  if (count <= 0)
    return 0;
  // A write the system refuses (a full disk, a quota) is reported here with its reason;
  // the generic "Stream write error" of WriteBuffer would not say what happened.
  if (!WriteAll(file_, static_cast<const char*>(buffer), count))
    RaiseNotSaved(file_.fileName(), file_);
  size_ = std::max<int64>(size_, file_.pos());
  return count;
}

int64 SafeFileStream::Seek(int64 offset, TSeekOrigin origin)
{
  const int64 base = origin == soBeginning ? 0 : origin == soCurrent ? file_.pos() : file_.size();
  const int64 target = base + offset;
  if (target < 0 || !file_.seek(target))
    throw EStreamError("Stream seek error");
  return target;
}

int64 SafeFileStream::Position() const
{
  return file_.pos();
}

int64 SafeFileStream::Size() const
{
  return file_.size();
}

void SafeFileStream::SetSize(int64 newSize)
{
  if (newSize < 0 || !file_.resize(newSize))
    throw EStreamError("Stream size error");
  size_ = newSize;
}

void SafeFileStream::commit()
{
  // The temporary file goes with this stream when the caller unwinds.
  if (!CommitWhole(file_, size_))
    RaiseNotSaved(file_.fileName(), file_);
}

void SaveMapFile(const QString& path, const TQelMapHeader& header,
                 std::span<const MapStreet> streets, const TQelMapList& objects)
{
  SafeFileStream out(path);
  WriteMapFile(out, header, streets, objects);
  out.commit();
}

MapFileContent LoadMapFile(const QString& path, const MapReadOptions& options)
{
  TFileStream in(path, fmOpenRead);
  if (!options.sourceName.isEmpty())
    return ReadMapFile(in, options);
  MapReadOptions named = options;
  named.sourceName = path;
  return ReadMapFile(in, named);
}

TQelMapHeader LoadMapHeader(const QString& path)
{
  TFileStream in(path, fmOpenRead);
  return ReadHeaderOnly(in, path);
}

void SaveMapHeader(const QString& path, const TQelMapHeader& header)
{
  TFileStream out(path, fmOpenWrite);
  out.SetPosition(0);
  WriteHeaderOnly(out, header);
}

void SaveMapHeaderOverFile(const QString& path, TQelMapHeader header)
{
  {
    TFileStream in(path, fmOpenRead);
    if (in.Size() >= kMapHeaderSize) {
      const TQelMapHeader stored = ReadHeaderOnly(in, path);
      header.Ver = stored.Ver;
      header.Count = stored.Count;
      header.StreetCount = stored.StreetCount;
    } else {
      header.Ver = kMapFileVersion;
      header.Count = 0;
      header.StreetCount = 0;
    }
  }
  SaveMapHeader(path, header);
}

}  // namespace korvane
