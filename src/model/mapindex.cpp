// TQelMapIndex: cell arithmetic, maintenance and queries of the grid index.
#include "model/mapindex.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include "geometry/geometry.h"
#include "model/iconname.h"
#include "model/maplist.h"

namespace korvane {

namespace {

// A cell rectangle that covers no cell.
constexpr TRect kNoCells{0, 0, -1, -1};

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<float, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, std::uint32_t>;  // box and slot
// Bulk loading packs the same tree whatever the insertion rule; single insertions (posts)
// take the quadratic rule, which is cheaper than R* and, for the few objects an editing
// session moves, gives queries as fast.
using BTree = bgi::rtree<BValue, bgi::quadratic<16, 4>>;

constexpr Integer kFreeSlot = std::numeric_limits<Integer>::min();
constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();

// Infinities pinned to the float range, so that the tree's centre and area arithmetic
// never meets inf - inf; comparisons against finite values stay the same.
float pinned(float v)
{
  constexpr float m = std::numeric_limits<float>::max();
  return v > m ? m : (v < -m ? -m : v);
}

// The bounds of the four corners; false for a NaN corner.
bool boxOf(const TQELMapObjectMem& o, BBox& b)
{
  const Single xs[4] = {o.X, o.X1, o.X2, o.X3};
  const Single ys[4] = {o.Y, o.Y1, o.Y2, o.Y3};
  for (int i = 0; i < 4; ++i)
    if (std::isnan(xs[i]) || std::isnan(ys[i]))
      return false;
  const auto [minX, maxX] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
  const auto [minY, maxY] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
  b = BBox(BPoint(pinned(minX), pinned(minY)), BPoint(pinned(maxX), pinned(maxY)));
  return true;
}

// Ascending and each once. Large answers are sorted by marking positions, in linear time.
void sortUnique(std::vector<Integer>& v)
{
  if (v.size() >= 4096) {
    Integer lo = v[0], hi = v[0];
    for (Integer p : v) {
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    const std::int64_t span = std::int64_t(hi) - lo + 1;
    if (span <= std::int64_t(v.size()) * 16) {
      std::vector<std::uint8_t> mark(std::size_t(span), 0);
      for (Integer p : v)
        mark[std::size_t(std::int64_t(p) - lo)] = 1;
      v.clear();
      for (std::int64_t i = 0; i < span; ++i)
        if (mark[std::size_t(i)])
          v.push_back(Integer(lo + i));
      return;
    }
  }
  SortPositions(v);
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The size the preparation compares with its pixel limit: the larger side of the box
// (X, Y)-(X2, Y2), in the same double arithmetic (NaN when a side is NaN).
double sizeOf(const TQELMapObjectMem& o)
{
  return std::max(std::fabs(double(o.X) - o.X2), std::fabs(double(o.Y) - o.Y2));
}

//! Where a stored position goes when the objects at Removed (ascending strictly) leave the
//! list, as DecFrom from the last of them moves it: down by the removed positions up to it.
struct AfterRemoval {
  std::span<const Integer> removed;
  [[nodiscard]] Integer operator()(Integer p) const
  {
    return p - Integer(std::upper_bound(removed.begin(), removed.end(), p) - removed.begin());
  }
};

//! Where a stored position goes when objects are inserted to end at Inserted (ascending
//! strictly), as IncFrom of each in turn moves it: up by the insertions whose place, less
//! those before them, is at most p.
struct AfterInsertion {
  std::vector<Integer> base;
  explicit AfterInsertion(std::span<const Integer> Inserted) : base(Inserted.size())
  {
    for (std::size_t i = 0; i < Inserted.size(); ++i)
      base[i] = Inserted[i] - Integer(i);
  }
  [[nodiscard]] Integer operator()(Integer p) const
  {
    return p + Integer(std::upper_bound(base.begin(), base.end(), p) - base.begin());
  }
};

}  // namespace

// The R-trees: one over the boxes of every entered object but the notes, one over the
// notes. A tree value names a slot, a handle that never changes while the object is in:
// `pos` maps a slot to its list position, `slotOf` a position to its slots. A shift of the
// positions (an insertion or a removal in the middle of the list) moves both tables in one
// pass each (a memmove for `slotOf`), and no tree value ever moves. As built, and as long
// as posts and appends keep it so, slot s holds position s: `slotOf` is then not kept.
//
// A note is hit by its icon around its point, not by its box, so the notes' tree holds the
// bounds of box and point together: a search near the point and a search over the box both
// find it, and the slot's own box and point then decide exactly.
//
// Beside the tree of every shape, `large[j]` holds again the shapes whose size (sizeOf) is
// at least levelSize(j): a search that may skip shapes below a size reads the smallest of
// them that still holds every shape it needs, instead of every small shape in the window.
struct TQelMapIndex::Fast {
  static constexpr int kLevels = 15;
  //! 64, 128, 256, ... 2^20 map units: powers of two, so that a size times a factor
  //! compares with a level times the same factor without rounding in between. Most shapes
  //! of a town (houses) are below the first level and held by no large tree.
  [[nodiscard]] static double levelSize(int j) { return std::ldexp(1.0, 6 + j); }
  //! How many of the large trees a shape of size s belongs to (0 for NaN).
  [[nodiscard]] static std::uint8_t levelsOf(double s)
  {
    std::uint8_t n = 0;
    while (n < kLevels && s >= levelSize(n))
      ++n;
    return n;
  }

  BTree tree;
  BTree notes;
  std::array<BTree, kLevels> large;
  std::vector<std::uint8_t> levels;  //!< slot -> how many of `large` hold it (shapes only)
  std::vector<Integer> pos;        //!< slot -> list position, kFreeSlot when unused
  //! Every used slot s holds position s, and `slotOf` is empty: a position's only slot is
  //! its own. Cleared (and `slotOf` filled) by the first shift, renumbering or slot that
  //! holds another position.
  bool identity = true;
  //! position -> its first slot (kNoSlot when it has none), for positions 0 .. size - 1.
  std::vector<std::uint32_t> slotOf;
  //! slot -> the next slot of the same position, for the few that have one: a position has
  //! one slot unless it was entered again without leaving, or two were renumbered into one.
  std::unordered_map<std::uint32_t, std::uint32_t> nextSlot;
  //! The first slots of positions beyond `slotOf` (negative ones, as a swap through a free
  //! position leaves for a moment, or positions shifted past the table's end), each key once.
  std::vector<std::pair<Integer, std::uint32_t>> stray;
  std::vector<BBox> box;           //!< slot -> its box
  //! slot -> a note's point (NaN when it has none); notes only, a few in a hundred objects.
  std::unordered_map<std::uint32_t, BPoint> anchor;
  std::vector<std::uint8_t> note;  //!< slot -> held by `notes`
  std::vector<std::uint32_t> freeSlots;
  std::vector<Integer> unplaced;   //!< positions entered with a NaN corner
  //! The icon names of every note entered since the last rebuild (a name stays after its
  //! notes have gone: the set only has to cover the notes there are).
  std::set<std::pair<std::string, std::string>, IconNameLess> noteNames;
  std::vector<NoteIconName> noteNameList;  //!< the same names, in the order they came
  std::uint64_t noteNamesRevision = 1;

  void clear()
  {
    tree.clear();
    notes.clear();
    for (BTree& t : large)
      t.clear();
    std::vector<std::uint8_t>().swap(levels);
    std::vector<Integer>().swap(pos);
    identity = true;
    std::vector<std::uint32_t>().swap(slotOf);
    std::unordered_map<std::uint32_t, std::uint32_t>().swap(nextSlot);
    std::vector<std::pair<Integer, std::uint32_t>>().swap(stray);
    std::vector<BBox>().swap(box);
    std::unordered_map<std::uint32_t, BPoint>().swap(anchor);
    std::vector<std::uint8_t>().swap(note);
    std::vector<std::uint32_t>().swap(freeSlots);
    std::vector<Integer>().swap(unplaced);
    if (!noteNames.empty()) {
      noteNames.clear();
      noteNameList.clear();
      ++noteNamesRevision;
    }
  }
  [[nodiscard]] std::uint32_t nextOf(std::uint32_t s) const
  {
    if (nextSlot.empty())
      return kNoSlot;
    const auto it = nextSlot.find(s);
    return it == nextSlot.end() ? kNoSlot : it->second;
  }
  //! Chain b joined after chain a (either may be empty); answers the joined chain's head.
  std::uint32_t join(std::uint32_t a, std::uint32_t b)
  {
    if (a == kNoSlot)
      return b;
    if (b != kNoSlot) {
      std::uint32_t s = a;
      for (std::uint32_t t = nextOf(s); t != kNoSlot; t = nextOf(s))
        s = t;
      nextSlot[s] = b;
    }
    return a;
  }
  //! Leaves the identity shortcut: fills `slotOf` from the slots that hold their own
  //! position (all used ones, but for a slot being given another position just now).
  void keepTable()
  {
    if (!identity)
      return;
    identity = false;
    slotOf.assign(pos.size(), kNoSlot);
    for (std::size_t s = 0; s < pos.size(); ++s)
      if (pos[s] == Integer(s))
        slotOf[s] = std::uint32_t(s);
  }
  [[nodiscard]] bool inTable(Integer p) const { return p >= 0 && std::size_t(p) < slotOf.size(); }
  //! Detaches and answers the slots of position p (kNoSlot when it has none).
  std::uint32_t take(Integer p)
  {
    if (identity)
      return p >= 0 && std::size_t(p) < pos.size() && pos[std::size_t(p)] == p ? std::uint32_t(p) : kNoSlot;
    if (inTable(p))
      return std::exchange(slotOf[std::size_t(p)], kNoSlot);
    for (auto it = stray.begin(); it != stray.end(); ++it)
      if (it->first == p) {
        const std::uint32_t head = it->second;
        stray.erase(it);
        return head;
      }
    return kNoSlot;
  }
  //! Joins a chain of slots (which already hold p in `pos`) to the slots of position p.
  //! Only outside the identity shortcut (keepTable first).
  void attach(Integer p, std::uint32_t chain)
  {
    if (chain == kNoSlot)
      return;
    if (inTable(p)) {
      slotOf[std::size_t(p)] = join(chain, slotOf[std::size_t(p)]);
      return;
    }
    for (auto& [key, head] : stray)
      if (key == p) {
        head = join(chain, head);
        return;
      }
    stray.emplace_back(p, chain);
  }
  //! Moves the stray positions that now lie in the table into it.
  void settleStrays()
  {
    for (std::size_t i = 0; i < stray.size();)
      if (inTable(stray[i].first)) {
        const auto [p, chain] = stray[i];
        stray.erase(stray.begin() + std::ptrdiff_t(i));
        attach(p, chain);
      } else {
        ++i;
      }
  }
  //! Room for position p in the table.
  void cover(Integer p)
  {
    if (p >= 0 && std::size_t(p) >= slotOf.size()) {
      slotOf.resize(std::size_t(p) + 1, kNoSlot);
      settleStrays();
    }
  }
  //! Every stored position >= N moves by Step (+1 or -1). The slot table moves in one pass
  //! and the position table in another; positions N - 1 and N meet when Step is -1.
  void shift(Integer N, int Step)
  {
    keepTable();
    for (Integer& p : pos)
      p += Integer(p >= N && p != kFreeSlot) * Step;
    for (Integer& p : unplaced)
      p += Integer(p >= N) * Step;
    for (auto& entry : stray)
      entry.first += Integer(entry.first >= N) * Step;
    const std::size_t size = slotOf.size();
    if (Step > 0) {
      if (N < Integer(size))
        slotOf.insert(slotOf.begin() + std::max(N, 0), kNoSlot);
    } else if (N <= 0) {
      if (size > 0) {
        const std::uint32_t first = slotOf.front();
        slotOf.erase(slotOf.begin());
        attach(-1, first);  // position 0 became -1
      }
    } else if (N < Integer(size)) {
      const std::size_t n = std::size_t(N);
      slotOf[n - 1] = join(slotOf[n - 1], slotOf[n]);
      slotOf.erase(slotOf.begin() + std::ptrdiff_t(n));
    }
    settleStrays();
  }
  //! Every stored position and every entry of the slot table moved by `to`, which keeps
  //! their order (positions it brings together are joined); `size` is the table's length
  //! afterwards. Positions that land outside the table become strays, or join them.
  //! Outside the identity shortcut only (keepTable first).
  template <class To>
  void remapAll(const To& to, std::size_t size)
  {
    for (Integer& p : pos)
      if (p != kFreeSlot)
        p = to(p);
    for (Integer& p : unplaced)
      p = to(p);
    std::vector<std::pair<Integer, std::uint32_t>> outside = std::move(stray);
    stray.clear();
    for (auto& entry : outside)
      entry.first = to(entry.first);
    std::vector<std::uint32_t> table(size, kNoSlot);
    for (std::size_t q = 0; q < slotOf.size(); ++q) {
      const Integer t = to(Integer(q));
      if (t >= 0 && std::size_t(t) < size)
        table[std::size_t(t)] = join(table[std::size_t(t)], slotOf[q]);
      else if (slotOf[q] != kNoSlot)
        outside.emplace_back(t, slotOf[q]);
    }
    slotOf.swap(table);
    for (const auto& [p, chain] : outside)
      attach(p, chain);
  }
  //! shift(N, -1) for every N of the removed positions from the last.
  void shiftDown(const AfterRemoval& to)
  {
    keepTable();
    const auto inTableBefore = std::lower_bound(to.removed.begin(), to.removed.end(), Integer(slotOf.size()));
    remapAll(to, slotOf.size() - std::size_t(inTableBefore - to.removed.begin()));
  }
  //! shift(Inserted[i], +1) for each i in turn (Inserted ascending strictly, from 0 on).
  void shiftUp(const AfterInsertion& to, std::span<const Integer> Inserted)
  {
    // An insertion grows the table when it falls inside it, as the table then is.
    keepTable();
    std::size_t size = slotOf.size();
    for (const Integer n : Inserted)
      size += std::size_t(n < Integer(size));
    remapAll(to, size);
  }
  //! Every stored Old becomes New.
  void renum(Integer Old, Integer New)
  {
    for (Integer& p : unplaced)
      if (p == Old)
        p = New;
    if (Old == New)
      return;
    keepTable();
    const std::uint32_t chain = take(Old);
    for (std::uint32_t s = chain; s != kNoSlot; s = nextOf(s))
      pos[s] = New;
    attach(New, chain);
  }
  void addName(std::string_view lib, std::string_view pic)
  {
    const std::pair<std::string_view, std::string_view> k(lib, pic);
    if (noteNames.find(k) != noteNames.end())
      return;
    noteNames.emplace(std::string(lib), std::string(pic));
    noteNameList.push_back({AnsiString(lib), AnsiString(pic)});
    ++noteNamesRevision;
  }
  //! Fills the slot's note fields and answers the key its tree holds it under.
  BBox placeNote(std::uint32_t slot, const TQELMapObjectMem& o)
  {
    const NoteView v = DetailNoteView(o);
    addName(v.NameLib, v.NamePic);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A point that is not finite is never hit: no search comes near NaN.
    anchor[slot] = std::isfinite(v.X) && std::isfinite(v.Y) ? BPoint(v.X, v.Y) : BPoint(nan, nan);
    return key(slot);
  }
  [[nodiscard]] BPoint anchorOf(std::uint32_t slot) const
  {
    const auto it = anchor.find(slot);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return it == anchor.end() ? BPoint(nan, nan) : it->second;
  }
  //! The box the slot's tree holds it under: its box, for a note with its point added.
  [[nodiscard]] BBox key(std::uint32_t slot) const
  {
    BBox k = box[slot];
    if (note[slot]) {
      const BPoint a = anchorOf(slot);
      if (std::isfinite(a.get<0>()))
        bg::expand(k, a);
    }
    return k;
  }
};

TQelMapIndex::TQelMapIndex(const TQelMapList& List) : list_(List), fast_(std::make_unique<Fast>())
{
  Remap(1000, 1000);
}

TQelMapIndex::~TQelMapIndex() = default;

Integer TQelMapIndex::cellOf(Single v, Integer size, Integer offset, Integer count)
{
  // Rounded in double, halves to even. The pin keeps every answer a valid Integer for
  // coordinates up to the float range (and for NaN), while -2 and count+1 still lie
  // outside the grid after the one-cell widening of a query, so nothing far away is
  // pulled into the border cells.
  double c = std::nearbyint(double(v) / double(size)) + double(offset);
  if (!(c >= -2.0))
    c = -2.0;
  else if (c > double(count) + 1.0)
    c = double(count) + 1.0;
  return static_cast<Integer>(c);
}

bool TQelMapIndex::validGrid(long long maxMapSize, long long sizeX, long long sizeY)
{
  if (sizeX < 1 || sizeY < 1)
    return false;
  const long long columns = maxMapSize / sizeX;
  const long long rows = maxMapSize / sizeY;
  return columns >= 1 && rows >= 1 && columns * rows <= kMaxCells;
}

namespace {
//! The bounds of an object's four box corners; none when a corner is NaN (such a box has no
//! place on the grid).
struct CornerBounds {
  Single minX, minY, maxX, maxY;
};

std::optional<CornerBounds> cornerBounds(const TQELMapObjectMem& o)
{
  const Single xs[4] = {o.X, o.X1, o.X2, o.X3};
  const Single ys[4] = {o.Y, o.Y1, o.Y2, o.Y3};
  for (int i = 0; i < 4; ++i)
    if (std::isnan(xs[i]) || std::isnan(ys[i]))
      return std::nullopt;
  const auto [minX, maxX] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
  const auto [minY, maxY] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
  return CornerBounds{minX, minY, maxX, maxY};
}
}  // namespace

TRect TQelMapIndex::cellRect(Integer Index) const
{
  const std::optional<CornerBounds> b = cornerBounds(list_[Index]);
  if (!b)
    return kNoCells;
  // Each bound is clamped by itself; an object wholly outside ends up with
  // Left > Right or Top > Bottom and covers nothing.
  return TRect{std::max(ColumnOf(b->minX), 0), std::max(RowOf(b->minY), 0),
               std::min(ColumnOf(b->maxX), columns_ - 1), std::min(RowOf(b->maxY), rows_ - 1)};
}

bool TQelMapIndex::whollyInside(Integer Index) const
{
  const std::optional<CornerBounds> b = cornerBounds(list_[Index]);
  return b && ColumnOf(b->minX) >= 0 && RowOf(b->minY) >= 0 && ColumnOf(b->maxX) <= columns_ - 1 &&
         RowOf(b->maxY) <= rows_ - 1;
}

void TQelMapIndex::addOverflow(Integer Index)
{
  if (std::find(overflow_.begin(), overflow_.end(), Index) == overflow_.end())
    overflow_.push_back(Index);
}

template <class F>
void TQelMapIndex::forEachItem(F&& f)
{
  for (Cell& c : cells_)
    for (Integer& v : c)
      f(v);
  for (Integer& v : overflow_)
    f(v);
}

void TQelMapIndex::SetActive(bool Value)
{
  if (Value && !active_) {
    active_ = true;
    Reindex();
  } else if (!Value && active_) {
    ClearIndex();
    active_ = false;
  }
}

void TQelMapIndex::ClearIndex()
{
  for (Cell& c : cells_)
    Cell().swap(c);
  std::vector<Integer>().swap(result_);
  std::vector<Integer>().swap(overflow_);
  fast_->clear();
}

void TQelMapIndex::Reindex()
{
  ClearIndex();
  const Integer n = list_.Count();
  if (!active_ || n == 0)
    return;
  // Two passes: count the entries of every cell, size each cell once, then fill. Every
  // position is entered once into a fresh grid, so no cell needs the duplicate search,
  // and the cells come out in ascending order.
  std::vector<TRect> rects(static_cast<std::size_t>(n));
  std::vector<Integer> sizes(cells_.size(), 0);
  for (Integer p = 0; p < n; ++p) {
    const TRect r = cellRect(p);
    rects[std::size_t(p)] = r;
    if (!whollyInside(p))
      overflow_.push_back(p);
    for (Integer c = r.Left; c <= r.Right; ++c)
      for (Integer row = r.Top; row <= r.Bottom; ++row)
        ++sizes[std::size_t(c) * std::size_t(rows_) + std::size_t(row)];
  }
  for (std::size_t i = 0; i < cells_.size(); ++i)
    cells_[i].reserve(std::size_t(sizes[i]));
  for (Integer p = 0; p < n; ++p) {
    const TRect& r = rects[std::size_t(p)];
    for (Integer c = r.Left; c <= r.Right; ++c)
      for (Integer row = r.Top; row <= r.Bottom; ++row)
        cell(c, row).push_back(p);
  }
  fastBuild();
}

void TQelMapIndex::AddObject(Integer Index)
{
  if (!active_ || Index < 0 || Index >= list_.Count())
    return;
  const TRect r = cellRect(Index);
  for (Integer c = r.Left; c <= r.Right; ++c)
    for (Integer row = r.Top; row <= r.Bottom; ++row)
      AddKletka(c, row, Index);
  if (!whollyInside(Index))
    addOverflow(Index);
  fastAdd(Index);
}

void TQelMapIndex::DelObject(const TRect& Rect, Integer Index)
{
  if (!active_)
    return;
  // Clipped, so a rectangle taken before a grid change cannot reach outside the cells.
  const Integer left = std::max(Rect.Left, 0);
  const Integer top = std::max(Rect.Top, 0);
  const Integer right = std::min(Rect.Right, columns_ - 1);
  const Integer bottom = std::min(Rect.Bottom, rows_ - 1);
  for (Integer c = left; c <= right; ++c)
    for (Integer row = top; row <= bottom; ++row)
      DelKletka(c, row, Index);
  const auto it = std::find(overflow_.begin(), overflow_.end(), Index);
  if (it != overflow_.end())
    overflow_.erase(it);
  fastDel(Index);
}

void TQelMapIndex::GetRect(Integer Index, TRect& Rect) const
{
  if (!active_ || Index < 0 || Index >= list_.Count())
    return;
  Rect = cellRect(Index);
}

void TQelMapIndex::GetObjects(Single X1, Single Y1, Single X2, Single Y2)
{
  if (!active_)
    return;
  result_.clear();
  if (std::isnan(X1) || std::isnan(Y1) || std::isnan(X2) || std::isnan(Y2))
    return;
  Integer left = ColumnOf(X1), top = RowOf(Y1);
  Integer right = ColumnOf(X2), bottom = RowOf(Y2);
  // Order the corners before widening: widening a reversed rectangle first would narrow
  // it instead and lose the objects of its edge columns and rows.
  if (top > bottom)
    std::swap(top, bottom);
  if (left > right)
    std::swap(left, right);
  left = std::max(left - 1, 0);
  top = std::max(top - 1, 0);
  right = std::min(right + 1, columns_ - 1);
  bottom = std::min(bottom + 1, rows_ - 1);

  // Objects the grid cannot hold whole (beyond the square, or without a box) are candidates
  // of every query: the cells alone would lose them.
  std::size_t total = overflow_.size();
  for (Integer c = left; c <= right; ++c)
    for (Integer row = top; row <= bottom; ++row)
      total += cell(c, row).size();

  // A window over much of the map collects about as many entries as there are objects:
  // counting the repeats of each position gives the same ascending answer in linear time,
  // where sorting a million entries would dominate a zoomed-out rebuild.
  const std::size_t positions = std::size_t(std::max(list_.Count(), 0));
  if (total >= 4096 && total * 4 >= positions && countInto(left, top, right, bottom, total))
    return;

  result_.reserve(total);
  for (Integer c = left; c <= right; ++c)
    for (Integer row = top; row <= bottom; ++row) {
      const Cell& k = cell(c, row);
      result_.insert(result_.end(), k.begin(), k.end());
    }
  result_.insert(result_.end(), overflow_.begin(), overflow_.end());
  if (result_.size() >= 2)
    std::sort(result_.begin(), result_.end());
}

bool TQelMapIndex::countInto(Integer left, Integer top, Integer right, Integer bottom, std::size_t total)
{
  const Integer positions = list_.Count();
  repeats_.assign(std::size_t(positions), 0);
  for (Integer c = left; c <= right; ++c)
    for (Integer row = top; row <= bottom; ++row)
      for (Integer p : cell(c, row)) {
        if (p < 0 || p >= positions) {  // a position the list no longer has: sort instead
          result_.clear();
          return false;
        }
        ++repeats_[std::size_t(p)];
      }
  for (Integer p : overflow_) {
    if (p < 0 || p >= positions) {
      result_.clear();
      return false;
    }
    ++repeats_[std::size_t(p)];
  }
  result_.reserve(total);
  for (Integer p = 0; p < positions; ++p)
    result_.insert(result_.end(), std::size_t(repeats_[std::size_t(p)]), p);
  return true;
}

void TQelMapIndex::IncFrom(Integer N)
{
  if (!active_)
    return;
  forEachItem([N](Integer& v) { v += Integer(v >= N); });
  fast_->shift(N, +1);
}

void TQelMapIndex::DecFrom(Integer N)
{
  if (!active_)
    return;
  forEachItem([N](Integer& v) { v -= Integer(v >= N); });
  fast_->shift(N, -1);
}

void TQelMapIndex::DecFromMany(std::span<const Integer> Removed)
{
  if (!active_ || Removed.empty())
    return;
  const AfterRemoval to{Removed};
  forEachItem([&to](Integer& v) { v = to(v); });
  fast_->shiftDown(to);
}

void TQelMapIndex::IncFromMany(std::span<const Integer> Inserted)
{
  if (!active_ || Inserted.empty())
    return;
  const AfterInsertion to(Inserted);
  forEachItem([&to](Integer& v) { v = to(v); });
  fast_->shiftUp(to, Inserted);
}

void TQelMapIndex::Renum(Integer Old, Integer New)
{
  if (!active_)
    return;
  const auto renum = [Old, New](Integer& v) {
    if (v == Old)
      v = New;
  };
  forEachItem(renum);
  fast_->renum(Old, New);
}

void TQelMapIndex::rebuildGrid()
{
  columns_ = maxMapSize_ / sizeX_;
  rows_ = maxMapSize_ / sizeY_;
  offsetX_ = columns_ / 2;
  offsetY_ = rows_ / 2;
  std::vector<Cell>(std::size_t(columns_) * std::size_t(rows_)).swap(cells_);
  Reindex();
}

void TQelMapIndex::Remap(Integer SizeX, Integer SizeY)
{
  if (SizeX == sizeX_ && SizeY == sizeY_)
    return;
  if (!validGrid(maxMapSize_, SizeX, SizeY))
    return;
  ClearIndex();
  sizeX_ = SizeX;
  sizeY_ = SizeY;
  rebuildGrid();
}

void TQelMapIndex::SetMaxMapSize(Integer Value)
{
  if (!validGrid(Value, sizeX_, sizeY_))
    return;
  ClearIndex();
  maxMapSize_ = Value;
  rebuildGrid();
}

void TQelMapIndex::AddKletka(Integer Column, Integer Row, Integer Index)
{
  if (!active_ || !inGrid(Column, Row))
    return;
  Cell& k = cell(Column, Row);
  if (std::find(k.begin(), k.end(), Index) != k.end())
    return;
  k.push_back(Index);
}

void TQelMapIndex::DelKletka(Integer Column, Integer Row, Integer Index)
{
  if (!active_ || !inGrid(Column, Row))
    return;
  Cell& k = cell(Column, Row);
  const auto it = std::find(k.begin(), k.end(), Index);
  if (it != k.end())
    k.erase(it);
}

// ---- the fast candidate path ------------------------------------------------------------------

void TQelMapIndex::fastBuild()
{
  Fast& f = *fast_;
  f.clear();
  const Integer n = list_.Count();
  f.pos.resize(std::size_t(n), kFreeSlot);
  f.box.resize(std::size_t(n));
  f.note.resize(std::size_t(n), 0);
  f.levels.resize(std::size_t(n), 0);
  std::vector<BValue> shapes, notes;
  std::array<std::vector<BValue>, Fast::kLevels> large;
  shapes.reserve(std::size_t(n));
  for (Integer p = 0; p < n; ++p) {
    const std::uint32_t slot = std::uint32_t(p);
    const TQELMapObjectMem& o = list_[p];
    BBox& b = f.box[slot];
    if (!boxOf(o, b)) {
      f.unplaced.push_back(p);
      f.freeSlots.push_back(slot);
      if (o.Tag == okZametka) {
        const NoteView v = DetailNoteView(o);
        f.addName(v.NameLib, v.NamePic);
      }
      continue;
    }
    f.pos[slot] = p;
    f.note[slot] = o.Tag == okZametka;
    if (f.note[slot])
      notes.emplace_back(f.placeNote(slot, o), slot);
    else {
      shapes.emplace_back(b, slot);
      f.levels[slot] = Fast::levelsOf(sizeOf(o));
      for (int j = 0; j < f.levels[slot]; ++j)
        large[std::size_t(j)].emplace_back(b, slot);
    }
  }
  std::reverse(f.freeSlots.begin(), f.freeSlots.end());
  // The range constructors pack the trees in bulk.
  BTree(shapes.begin(), shapes.end()).swap(f.tree);
  BTree(notes.begin(), notes.end()).swap(f.notes);
  for (std::size_t j = 0; j < large.size(); ++j)
    BTree(large[j].begin(), large[j].end()).swap(f.large[j]);
}

void TQelMapIndex::fastAdd(Integer Index)
{
  Fast& f = *fast_;
  const TQELMapObjectMem& o = list_[Index];
  BBox b;
  if (!boxOf(o, b)) {
    if (std::find(f.unplaced.begin(), f.unplaced.end(), Index) == f.unplaced.end())
      f.unplaced.push_back(Index);
    if (o.Tag == okZametka) {
      const NoteView v = DetailNoteView(o);
      f.addName(v.NameLib, v.NamePic);
    }
    return;
  }
  std::uint32_t slot;
  if (!f.freeSlots.empty()) {
    slot = f.freeSlots.back();
    f.freeSlots.pop_back();
  } else {
    slot = std::uint32_t(f.pos.size());
    f.pos.push_back(kFreeSlot);
    f.box.emplace_back();
    f.note.push_back(0);
    f.levels.push_back(0);
  }
  // A position entered twice (AddObject repeated) holds two slots; answers are unique
  // anyway, and removal takes every slot of the position.
  f.pos[slot] = Index;
  // Under the identity shortcut a position's own slot needs no entry.
  if (!(f.identity && slot == std::uint32_t(Index))) {
    f.keepTable();
    f.cover(Index);
    f.attach(Index, slot);
  }
  f.box[slot] = b;
  f.note[slot] = o.Tag == okZametka;
  f.levels[slot] = 0;
  if (f.note[slot]) {
    f.notes.insert(BValue(f.placeNote(slot, o), slot));
  } else {
    f.tree.insert(BValue(b, slot));
    f.levels[slot] = Fast::levelsOf(sizeOf(o));
    for (int j = 0; j < f.levels[slot]; ++j)
      f.large[std::size_t(j)].insert(BValue(b, slot));
  }
}

void TQelMapIndex::fastDel(Integer Index)
{
  Fast& f = *fast_;
  const auto release = [&f](std::size_t s) {
    (f.note[s] ? f.notes : f.tree).remove(BValue(f.key(std::uint32_t(s)), std::uint32_t(s)));
    for (int j = 0; j < f.levels[s]; ++j)
      f.large[std::size_t(j)].remove(BValue(f.box[s], std::uint32_t(s)));
    f.levels[s] = 0;
    f.anchor.erase(std::uint32_t(s));
    f.pos[s] = kFreeSlot;
    f.freeSlots.push_back(std::uint32_t(s));
  };
  for (std::uint32_t s = f.take(Index); s != kNoSlot;) {
    const std::uint32_t next = f.nextOf(s);
    if (next != kNoSlot)
      f.nextSlot.erase(s);
    release(s);
    s = next;
  }
  const auto it = std::find(f.unplaced.begin(), f.unplaced.end(), Index);
  if (it != f.unplaced.end())
    f.unplaced.erase(it);
}

void TQelMapIndex::Candidates(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, bool Notes) const
{
  query(X1, Y1, X2, Y2, Out, Notes, -1);
}

void TQelMapIndex::Candidates(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, double Koef,
                              double Limit) const
{
  // The largest level whose size still gives no more than Limit: every shape it leaves
  // out is smaller than that size, so its size times Koef is at most Limit too (a power
  // of two times Koef is exact, and rounding keeps the order).
  int level = -1;
  if (Koef > 0 && std::isfinite(Koef) && std::isfinite(Limit))
    for (int j = 0; j < Fast::kLevels && Fast::levelSize(j) * Koef <= Limit; ++j)
      level = j;
  query(X1, Y1, X2, Y2, Out, true, level);
}

void TQelMapIndex::query(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, bool Notes,
                         int Level) const
{
  Out.clear();
  if (!active_ || std::isnan(X1) || std::isnan(Y1) || std::isnan(X2) || std::isnan(Y2))
    return;
  const Fast& f = *fast_;
  const BBox q(BPoint(pinned(std::min(X1, X2)), pinned(std::min(Y1, Y2))),
               BPoint(pinned(std::max(X1, X2)), pinned(std::max(Y1, Y2))));
  (Level < 0 ? f.tree : f.large[std::size_t(Level)]).query(bgi::intersects(q),
               boost::make_function_output_iterator([&Out, &f](const BValue& v) { Out.push_back(f.pos[v.second]); }));
  if (Notes)
    // The notes' tree holds the bounds of box and point: the box itself decides.
    f.notes.query(bgi::intersects(q), boost::make_function_output_iterator([&Out, &f, &q](const BValue& v) {
                    if (bg::intersects(f.box[v.second], q))
                      Out.push_back(f.pos[v.second]);
                  }));
  Out.insert(Out.end(), f.unplaced.begin(), f.unplaced.end());
  sortUnique(Out);
}

std::span<const NoteIconName> TQelMapIndex::NoteIconNames() const { return fast_->noteNameList; }

std::uint64_t TQelMapIndex::NoteIconNamesRevision() const { return fast_->noteNamesRevision; }

bool TQelMapIndex::queryBlock(Single X1, Single Y1, Single X2, Single Y2, TRect& Block) const
{
  if (std::isnan(X1) || std::isnan(Y1) || std::isnan(X2) || std::isnan(Y2))
    return false;
  Integer left = ColumnOf(X1), top = RowOf(Y1);
  Integer right = ColumnOf(X2), bottom = RowOf(Y2);
  if (top > bottom)
    std::swap(top, bottom);
  if (left > right)
    std::swap(left, right);
  Block = {std::max(left - 1, 0), std::max(top - 1, 0), std::min(right + 1, columns_ - 1),
           std::min(bottom + 1, rows_ - 1)};
  return true;
}

TRect TQelMapIndex::cellsOfBox(Single minX, Single minY, Single maxX, Single maxY) const
{
  return TRect{std::max(ColumnOf(minX), 0), std::max(RowOf(minY), 0), std::min(ColumnOf(maxX), columns_ - 1),
               std::min(RowOf(maxY), rows_ - 1)};
}

void TQelMapIndex::NoteCandidates(Single X, Single Y, double ReachX, double ReachY, std::vector<Integer>& Out) const
{
  Out.clear();
  TRect block;
  if (!active_ || !queryBlock(X, Y, X, Y, block))
    return;
  const Fast& f = *fast_;
  // Notes reaching beyond the square (or without a box) are in every grid answer.
  for (const Integer p : overflow_)
    if (p >= 0 && p < list_.Count() && list_[p].Tag == okZametka)
      Out.push_back(p);
  for (const Integer p : f.unplaced)
    if (p >= 0 && p < list_.Count() && list_[p].Tag == okZametka)
      Out.push_back(p);
  if (block.Left <= block.Right && block.Top <= block.Bottom && !(ReachX < 0) && !(ReachY < 0)) {
    // The block's map rectangle, a cell wider on every side than its rounding needs; the
    // cell test below then keeps exactly the notes of the block's cells.
    double x1 = (double(block.Left) - offsetX_ - 1.5) * sizeX_;
    double x2 = (double(block.Right) - offsetX_ + 1.5) * sizeX_;
    double y1 = (double(block.Top) - offsetY_ - 1.5) * sizeY_;
    double y2 = (double(block.Bottom) - offsetY_ + 1.5) * sizeY_;
    // Within the reach around the point, a little wider than asked so that the float
    // rectangle of the tree loses nothing; the exact test of the point comes after.
    const double rx = ReachX * (1 + 1e-6) + 1e-3 + std::fabs(double(X)) * 1e-6;
    const double ry = ReachY * (1 + 1e-6) + 1e-3 + std::fabs(double(Y)) * 1e-6;
    x1 = std::max(x1, double(X) - rx);
    x2 = std::min(x2, double(X) + rx);
    y1 = std::max(y1, double(Y) - ry);
    y2 = std::min(y2, double(Y) + ry);
    const bool anyPoint = std::isinf(rx) && std::isinf(ry);  // every note of the block
    if (x1 <= x2 && y1 <= y2 && !f.notes.empty()) {
      const BBox q{BPoint{pinned(float(x1)), pinned(float(y1))}, BPoint{pinned(float(x2)), pinned(float(y2))}};
      f.notes.query(bgi::intersects(q), boost::make_function_output_iterator([&](const BValue& v) {
                      const std::uint32_t s = v.second;
                      const BPoint a = f.anchorOf(s);
                      if (!anyPoint &&
                          !(std::fabs(double(X) - a.get<0>()) <= rx && std::fabs(double(Y) - a.get<1>()) <= ry))
                        return;
                      const BBox& b = f.box[s];
                      const TRect r = cellsOfBox(b.min_corner().get<0>(), b.min_corner().get<1>(),
                                                 b.max_corner().get<0>(), b.max_corner().get<1>());
                      if (r.Left <= block.Right && r.Right >= block.Left && r.Top <= block.Bottom &&
                          r.Bottom >= block.Top)
                        Out.push_back(f.pos[s]);
                    }));
    }
  }
  sortUnique(Out);
}

std::span<const Integer> TQelMapIndex::Kletka(Integer Column, Integer Row) const
{
  if (!inGrid(Column, Row))
    return {};
  return cell(Column, Row);
}

}  // namespace korvane
