// TQelMapIndex: cell arithmetic, maintenance and queries of the grid index.
#include "model/mapindex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/maplist.h"

namespace korvane {

namespace {

// A cell rectangle that covers no cell.
constexpr TRect kNoCells{0, 0, -1, -1};

}  // namespace

TQelMapIndex::TQelMapIndex(const TQelMapList& List) : list_(List)
{
  Remap(1000, 1000);
}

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

TRect TQelMapIndex::cellRect(Integer Index) const
{
  const TQELMapObjectMem& o = list_[Index];
  const Single xs[4] = {o.X, o.X1, o.X2, o.X3};
  const Single ys[4] = {o.Y, o.Y1, o.Y2, o.Y3};
  // A box with a NaN corner has no place on the grid.
  for (int i = 0; i < 4; ++i)
    if (std::isnan(xs[i]) || std::isnan(ys[i]))
      return kNoCells;
  const auto [minX, maxX] = std::minmax({xs[0], xs[1], xs[2], xs[3]});
  const auto [minY, maxY] = std::minmax({ys[0], ys[1], ys[2], ys[3]});
  // Each bound is clamped by itself; an object wholly outside ends up with
  // Left > Right or Top > Bottom and covers nothing.
  return TRect{std::max(ColumnOf(minX), 0), std::max(RowOf(minY), 0),
               std::min(ColumnOf(maxX), columns_ - 1), std::min(RowOf(maxY), rows_ - 1)};
}

template <class F>
void TQelMapIndex::forEachItem(F&& f)
{
  for (Cell& c : cells_)
    for (Integer& v : c)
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
}

void TQelMapIndex::AddObject(Integer Index)
{
  if (!active_ || Index < 0 || Index >= list_.Count())
    return;
  const TRect r = cellRect(Index);
  for (Integer c = r.Left; c <= r.Right; ++c)
    for (Integer row = r.Top; row <= r.Bottom; ++row)
      AddKletka(c, row, Index);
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

  std::size_t total = 0;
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
  result_.reserve(total);
  for (Integer p = 0; p < positions; ++p)
    result_.insert(result_.end(), std::size_t(repeats_[std::size_t(p)]), p);
  return true;
}

void TQelMapIndex::IncFrom(Integer N)
{
  if (!active_)
    return;
  forEachItem([N](Integer& v) {
    if (v >= N)
      ++v;
  });
}

void TQelMapIndex::DecFrom(Integer N)
{
  if (!active_)
    return;
  forEachItem([N](Integer& v) {
    if (v >= N)
      --v;
  });
}

void TQelMapIndex::Renum(Integer Old, Integer New)
{
  if (!active_)
    return;
  forEachItem([Old, New](Integer& v) {
    if (v == Old)
      v = New;
  });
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

std::span<const Integer> TQelMapIndex::Kletka(Integer Column, Integer Row) const
{
  if (!inGrid(Column, Row))
    return {};
  return cell(Column, Row);
}

}  // namespace korvane
