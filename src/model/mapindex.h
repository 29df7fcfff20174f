// TQelMapIndex: the spatial grid index over an object list. A square grid of cells
// (Kletka), centred on the map origin, keeps in each cell the list positions of the
// objects whose box touches it, so painting and hit testing look only at nearby objects.
//
// The index stores positions, not references: whoever shifts positions in the list tells
// it (IncFrom / DecFrom / Renum), and whoever changes an object's box removes the object
// first and enters it again afterwards:
//
//   TRect cells;  index.GetRect(p, cells);  index.DelObject(cells, p);
//   ... change the box of object p ...
//   index.AddObject(p);
//
// Removal at p: GetRect + DelObject, then DecFrom(p). Insertion at p: IncFrom(p), then
// AddObject(p). While inactive every operation except the size changes does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {

class TQelMapList;

//! The icon a note names: its library and picture, as stored.
struct NoteIconName {
  AnsiString NameLib;
  AnsiString NamePic;
};

class TQelMapIndex {
 public:
  //! Largest grid accepted, in cells. Bigger requests (a tiny cell over a huge square)
  //! would allocate gigabytes of empty cells; they are refused like grids with no cell.
  static constexpr long long kMaxCells = 1LL << 24;

  //! Indexes `List` (not owned; it must outlive the index). Starts inactive with a
  //! 128000-unit square of 1000 x 1000 cells.
  explicit TQelMapIndex(const TQelMapList& List);
  ~TQelMapIndex();

  TQelMapIndex(const TQelMapIndex&) = delete;
  TQelMapIndex& operator=(const TQelMapIndex&) = delete;

  [[nodiscard]] const TQelMapList& List() const { return list_; }
  [[nodiscard]] bool Active() const { return active_; }
  [[nodiscard]] Integer MaxMapSize() const { return maxMapSize_; }
  [[nodiscard]] Integer SizeX() const { return sizeX_; }
  [[nodiscard]] Integer SizeY() const { return sizeY_; }
  [[nodiscard]] Integer Columns() const { return columns_; }
  [[nodiscard]] Integer Rows() const { return rows_; }
  [[nodiscard]] Integer OffsetX() const { return offsetX_; }
  [[nodiscard]] Integer OffsetY() const { return offsetY_; }
  //! The answer of the last GetObjects: ascending, an object met in several cells
  //! repeated once per cell, the repeats adjacent. Objects not wholly inside the covered
  //! square (or with a NaN corner) are part of every answer, once more than their cells.
  [[nodiscard]] Integer ResultCount() const { return static_cast<Integer>(result_.size()); }
  [[nodiscard]] const std::vector<Integer>& Result() const { return result_; }
  //! The positions entered whose box is not wholly inside the covered square (or has a
  //! NaN corner), in no particular order.
  [[nodiscard]] std::span<const Integer> Overflow() const { return overflow_; }

  //! Switching on rebuilds from the list; switching off empties the cells.
  void SetActive(bool Value);
  //! Empties the cells and, when active, enters every object of the list again.
  void Reindex();
  //! Empties every cell and the result; Active is left as it is.
  void ClearIndex();

  //! Enters object `Index` into every cell of its cell rectangle (once per cell).
  void AddObject(Integer Index);
  //! Removes position `Index` from every cell of `Rect` (clipped to the grid).
  void DelObject(const TRect& Rect, Integer Index);
  //! The cell rectangle of object `Index`: Left/Top/Right/Bottom are the first and last
  //! column and row, inclusive; Left > Right or Top > Bottom when it covers no cell.
  //! Left unchanged while inactive or when `Index` is not a list position.
  void GetRect(Integer Index, TRect& Rect) const;
  //! Fills Result with the candidates for the map rectangle (X1,Y1)-(X2,Y2), widened by
  //! one cell on every side. Candidates are not tested against the rectangle. While
  //! inactive the previous result stays.
  void GetObjects(Single X1, Single Y1, Single X2, Single Y2);

  //! The fast candidate query, from a packed R-tree over the boxes (the bounds of the four
  //! corners) that is built with the grid and kept in step by the same calls. Out gets, in
  //! ascending order and each once, every entered position whose box meets the closed
  //! rectangle (corners in any order), and every position whose box has a NaN corner.
  //! With Notes false, notes (okZametka) are left out. Empty while inactive and for a NaN
  //! rectangle. The cells and Result are not touched.
  void Candidates(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, bool Notes = true) const;
  //! The same with notes, except that it may leave out objects other than notes whose size,
  //! the larger of |X - X2| and |Y - Y2| (in double), times Koef is at most Limit: the
  //! objects the preparation drops as too small at that zoom. Those it keeps come from a
  //! smaller tree of the larger objects, so a whole-map search does not walk every house.
  void Candidates(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, double Koef,
                  double Limit) const;
  //! The notes among what GetObjects(X, Y, X, Y) answers whose point (the note's X, Y, where
  //! its icon is centred) lies within ReachX horizontally and ReachY vertically of (X, Y),
  //! edges included, ascending, each once, from the same R-tree. A note is hit by its
  //! picture, not by its box: a point search passes the largest half size an icon can have,
  //! and gets every note the grid answers that can be hit there (a few beyond the reach may
  //! come too). Notes beyond the square or without a box come whatever their point; infinite
  //! reaches give every note of the grid's answer. A note's point and icon names are taken
  //! when it is entered: a change of them is a change of the note, reported as a box change
  //! is (DelObject before, AddObject after).
  void NoteCandidates(Single X, Single Y, double ReachX, double ReachY, std::vector<Integer>& Out) const;
  //! The icon names of the notes entered since the last rebuild (it may still name some that
  //! have left), and a number that changes whenever a name joins.
  [[nodiscard]] std::span<const NoteIconName> NoteIconNames() const;
  [[nodiscard]] std::uint64_t NoteIconNamesRevision() const;

  //! Adds 1 to every stored position >= N (an object was inserted at N). One pass over the
  //! cells and over the trees' slot tables; removals and posts after it stay as fast as on
  //! a fresh build.
  void IncFrom(Integer N);
  //! Subtracts 1 from every stored position >= N (the object at N left the list).
  void DecFrom(Integer N);
  //! DecFrom(N) for every N of Removed (ascending strictly) from the last, in one pass: a
  //! stored position p ends at p less the number of removed positions up to it.
  void DecFromMany(std::span<const Integer> Removed);
  //! IncFrom(Inserted[i]) for each i in turn (ascending strictly: the places the inserted
  //! objects end at, as TQelMapList::InsertObjects takes them), in one pass.
  void IncFromMany(std::span<const Integer> Inserted);
  //! Replaces every stored Old by New (one pass over the cells; the trees change Old's slots).
  void Renum(Integer Old, Integer New);

  //! Changes the cell size and rebuilds. Sizes below 1, or sizes that leave no column or
  //! row or too many cells, are refused and the current grid stays.
  void Remap(Integer SizeX, Integer SizeY);
  //! Changes the covered square and rebuilds; refused like Remap when it gives no cells.
  void SetMaxMapSize(Integer Value);

  //! Enters `Index` into one cell unless it is there already.
  void AddKletka(Integer Column, Integer Row, Integer Index);
  //! Removes the first occurrence of `Index` from one cell.
  void DelKletka(Integer Column, Integer Row, Integer Index);
  //! The positions held by one cell (empty for a cell outside the grid).
  [[nodiscard]] std::span<const Integer> Kletka(Integer Column, Integer Row) const;

  //! Column of map coordinate x: round(x / SizeX) + OffsetX, halves to even, pinned to
  //! -2 .. Columns+1 so that coordinates far outside the grid stay outside it.
  [[nodiscard]] Integer ColumnOf(Single x) const { return cellOf(x, sizeX_, offsetX_, columns_); }
  [[nodiscard]] Integer RowOf(Single y) const { return cellOf(y, sizeY_, offsetY_, rows_); }

 private:
  using Cell = std::vector<Integer>;

  [[nodiscard]] static Integer cellOf(Single v, Integer size, Integer offset, Integer count);
  [[nodiscard]] static bool validGrid(long long maxMapSize, long long sizeX, long long sizeY);
  //! The cell rectangle of the record at `Index` (which must be a list position).
  [[nodiscard]] TRect cellRect(Integer Index) const;
  [[nodiscard]] Cell& cell(Integer Column, Integer Row)
  {
    return cells_[static_cast<std::size_t>(Column) * static_cast<std::size_t>(rows_) +
                  static_cast<std::size_t>(Row)];
  }
  [[nodiscard]] const Cell& cell(Integer Column, Integer Row) const
  {
    return cells_[static_cast<std::size_t>(Column) * static_cast<std::size_t>(rows_) +
                  static_cast<std::size_t>(Row)];
  }
  [[nodiscard]] bool inGrid(Integer Column, Integer Row) const
  {
    return Column >= 0 && Column < columns_ && Row >= 0 && Row < rows_;
  }
  void rebuildGrid();
  //! True when the box of the record at `Index` lies wholly inside the covered square.
  [[nodiscard]] bool whollyInside(Integer Index) const;
  void addOverflow(Integer Index);
  //! The cell rectangle of a box (clamped to the grid as cellRect does).
  [[nodiscard]] TRect cellsOfBox(Single minX, Single minY, Single maxX, Single maxY) const;
  //! The cell block GetObjects reads for a rectangle; false for a NaN corner.
  [[nodiscard]] bool queryBlock(Single X1, Single Y1, Single X2, Single Y2, TRect& Block) const;
  //! Candidates from the tree of every shape (Level -1) or from large tree Level.
  void query(Single X1, Single Y1, Single X2, Single Y2, std::vector<Integer>& Out, bool Notes, int Level) const;
  void fastBuild();
  void fastAdd(Integer Index);
  void fastDel(Integer Index);
  template <class F>
  void forEachItem(F&& f);

  const TQelMapList& list_;
  bool active_ = false;
  Integer maxMapSize_ = 128000;
  Integer sizeX_ = 0;
  Integer sizeY_ = 0;
  Integer columns_ = 0;
  Integer rows_ = 0;
  Integer offsetX_ = 0;
  Integer offsetY_ = 0;
  //! GetObjects' answer by counting repeats per position; false (and nothing written)
  //! when a cell holds a position outside the list.
  bool countInto(Integer left, Integer top, Integer right, Integer bottom, std::size_t total);

  std::vector<Cell> cells_;  //!< column-major: column * Rows + row
  std::vector<Integer> result_;
  //! Positions whose box reaches beyond the square or has a NaN corner, in no order: the
  //! cells keep what part of them they can, and every GetObjects answers them.
  std::vector<Integer> overflow_;
  std::vector<Integer> repeats_;  //!< per list position, for answers covering much of the map

  struct Fast;
  std::unique_ptr<Fast> fast_;  //!< the R-trees behind Candidates and NoteCandidates
};

}  // namespace korvane
