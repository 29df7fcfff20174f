// Selection list, group members, alignment offsets and the map-wide transform.
#include "edit/arrange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "model/mapfile.h"

namespace korvane {

// ---- the selection list ------------------------------------------------------------------

void AddSelected(std::vector<Integer>& Selected, Integer Index)
{
  // A position that is already listed keeps its place: adding 2 to {2, 7} leaves {2, 7}, not {7,
  // 2}.
  if (std::find(Selected.begin(), Selected.end(), Index) == Selected.end())
    Selected.push_back(Index);
}

// Toggling twice restores membership but not order: with {5, 7}, toggling 5 gives {7}, and
// toggling it again gives {7, 5}.
void InvSelected(std::vector<Integer>& Selected, Integer Index)
{
  const auto it = std::find(Selected.begin(), Selected.end(), Index);
  if (it == Selected.end())
    Selected.push_back(Index);
  else
    Selected.erase(it);
}

void DelSelected(std::vector<Integer>& Selected, Integer Index)
{
  const auto it = std::find(Selected.begin(), Selected.end(), Index);
  // Erasing end() is undefined behaviour, so an index that was not found must stop here.
  if (it != Selected.end())
    Selected.erase(it);
}

// ---- grouping ----------------------------------------------------------------------------

Integer GroupLevels(const TQELMapObjectMem& Obj, Integer Cap)
{
  if (Obj.Tag != okGroup)
    return 0;
  Integer deepest = 0;
  // At Cap 1 this group alone reaches the cap, so its members are not visited. That bounds the
  // recursion however deep the nesting goes.
  if (Obj.Members && Cap > 1)
    for (const TQELMapObjectMem& m : std::as_const(*Obj.Members)) {
      deepest = std::max(deepest, GroupLevels(m, Cap - 1));
      // No further member can raise the answer past Cap. With Cap 3 and groups nested five deep,
      // the innermost visited call answers 1, its parent 2 and the outermost 3.
      if (deepest >= Cap - 1)
        break;
    }
  return 1 + deepest;
}

std::vector<Integer> GroupablePositions(const TQelMapList& Objects, std::span<const Integer> Indexes)
{
  std::vector<Integer> out;
  out.reserve(Indexes.size());
  // The range test has to stand before Objects[i] is read. Counting levels only up to
  // kMaxGroupDepth is enough, because an answer equal to the cap already rules the object out.
  for (Integer i : Indexes)
    if (i >= 0 && i < Objects.Count() && !Objects[i].Lock && GroupLevels(Objects[i], kMaxGroupDepth) < kMaxGroupDepth)
      out.push_back(i);
  // std::unique drops only adjacent repeats, so the sort must come first: {7, 2, 7, 4} becomes {2,
  // 4, 7, 7} and then {2, 4, 7}.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TQelMapList GroupMembers(const TQelMapList& Objects, std::span<const Integer> Positions)
{
  TQelMapList members;
  members.reserve(Integer(Positions.size()));
  // Positions are used unchecked here, so they must be valid list positions, such as those
  // GroupablePositions returns for the same unchanged list.
  for (Integer p : Positions)
    members.AddObjectMem(Objects[p]);
  return members;
}

// ---- alignment -----------------------------------------------------------------------------

ObjectBounds BoundsOf(const TQELMapObject& o)
{
  ObjectBounds b;
  // All four corners take part because a turned or mirrored box may have any of them as its
  // extreme.
  b.minX = std::min({o.X, o.X1, o.X2, o.X3});
  b.maxX = std::max({o.X, o.X1, o.X2, o.X3});
  b.minY = std::min({o.Y, o.Y1, o.Y2, o.Y3});
  b.maxY = std::max({o.Y, o.Y1, o.Y2, o.Y3});
  // This is the middle of the bounds, not the object's CentreX: bounds from 10 to 30 give 20.
  b.cx = b.minX + std::fabs(b.minX - b.maxX) / 2;
  b.cy = b.minY + std::fabs(b.minY - b.maxY) / 2;
  return b;
}

TQelMapPoint AlignOffset(const TQELMapObject& Reference, const TQELMapObject& Obj, Integer HorzMode, Integer VertMode)
{
  const ObjectBounds r = BoundsOf(Reference);
  const ObjectBounds o = BoundsOf(Obj);
  // Each axis starts at no move, so an unknown mode leaves its zero. With left edges at 10 in the
  // reference and 25 in the object, HorzMode 1 gives d.X = -15.
  TQelMapPoint d{0, 0};
  switch (HorzMode) {
    case 1: d.X = r.minX - o.minX; break;
    case 2: d.X = r.cx - o.cx; break;
    case 3: d.X = r.maxX - o.maxX; break;
    default: break;
  }
  // Only the value 2 means the same on both axes; 1 and 3 move nothing vertically, just as 4 and 5
  // move nothing horizontally.
  switch (VertMode) {
    case 4: d.Y = r.minY - o.minY; break;
    case 2: d.Y = r.cy - o.cy; break;
    case 5: d.Y = r.maxY - o.maxY; break;
    default: break;
  }
  return d;
}

// ---- the map-wide transform -------------------------------------------------------------

bool TransformChanges(Integer Mode, Single Value) { return Mode >= 1 && Mode <= 4 && !(Mode == 4 && Value == 0); }

double TransformValue(Integer Mode, Single Value, double V)
{
  // This guard lets the default branch below stand for Mode 4 with a nonzero divisor.
  if (!TransformChanges(Mode, Value))
    return V;
  switch (Mode) {
    case 1: return V + Value;
    case 2: return V - Value;
    case 3: return V * Value;
    default: return V / Value;
  }
}

namespace {

//! A rounded integer field, kept within the range an Integer holds (and at least Low).
Integer roundedField(double v, Integer Low)
{
  // std::clamp passes NaN through, so it is caught first and replaced by Low.
  if (std::isnan(v))
    return Low;
  // Clamping precedes rounding so that a huge or infinite value is cut to the integer range before
  // it is converted.
  v = std::clamp(v, double(Low), double(std::numeric_limits<Integer>::max()));
  return Round(v);
}

Single op(Integer Mode, Single Value, Single v) { return Single(TransformValue(Mode, Value, v)); }

}  // namespace

bool TransformObject(TQELMapObjectMem& Obj, Integer Mode, Single Value, bool mpLocked)
{
  // The lock is tested before the mode, so a locked object answers false even for an operation
  // that would change nothing.
  if (Obj.Lock && mpLocked)
    return false;
  // True means the object was not held back by its lock, not that anything in it changed.
  if (!TransformChanges(Mode, Value))
    return true;
  // The width goes through the same arithmetic as the coordinates, additions included: width 3
  // with Mode 2 and Value 5 gives -2, stored as 0.
  Obj.Pen.Width = roundedField(TransformValue(Mode, Value, Obj.Pen.Width), 0);
  Obj.CentreX = op(Mode, Value, Obj.CentreX);
  Obj.CentreY = op(Mode, Value, Obj.CentreY);
  switch (Obj.Tag) {
    case okPolygon:
    case okLine:
    case okPixel:
    case okBezier:
    case okEllipse:
      for (Integer i = 0, n = Obj.vertexCount(); i < n; ++i) {
        const TQELMapPixel p = Obj.vertex(i);
        // X and Y get the same operand, so Mode 1 with 10 moves (3, 4) to (13, 14). Each vertex is
        // read just before it is overwritten and so is transformed once.
        DetailPutCoo(Obj, i, op(Mode, Value, p.X), op(Mode, Value, p.Y), mpLocked);
      }
      break;
    case okText: {
      TQELMapText t;
      // A block shorter than its header is not decoded. The text stays as it was, though the pen
      // width and centre have already been transformed.
      if (!Obj.Detail || Obj.Detail->size() < std::size_t(kTextBlockHeader))
        break;
      DetailGetText(Obj, t);
      t.X = op(Mode, Value, t.X);
      t.Y = op(Mode, Value, t.Y);
      // The lower bound keeps a shrunken label at a size of at least 1: size 10 divided by 40 is
      // 0.25, stored as 1.
      t.Size = roundedField(TransformValue(Mode, Value, t.Size), 1);
      DetailPutText(Obj, t, mpLocked);
      break;
    }
    case okZametka: {
      // The same size test as for text, made before the note's header is decoded.
      if (!Obj.Detail || Obj.Detail->size() < std::size_t(kNoteBlockHeader))
        break;
      TQELMapZametka z;
      DetailGetZametka(Obj, z);
      z.X = op(Mode, Value, z.X);
      z.Y = op(Mode, Value, z.Y);
      DetailPutZametka(Obj, z, mpLocked);
      break;
    }
    case okBitmap:
      // A raster has no vertices: its place is its box.
      Obj.X = op(Mode, Value, Obj.X);
      Obj.Y = op(Mode, Value, Obj.Y);
      Obj.X1 = op(Mode, Value, Obj.X1);
      Obj.Y1 = op(Mode, Value, Obj.Y1);
      Obj.X2 = op(Mode, Value, Obj.X2);
      Obj.Y2 = op(Mode, Value, Obj.Y2);
      Obj.X3 = op(Mode, Value, Obj.X3);
      Obj.Y3 = op(Mode, Value, Obj.Y3);
      break;
    case okGroup:
      // Members are transformed recursively, each under its own lock. With mpLocked on, a locked
      // member stays put while its siblings change, and its false answer does not alter the
      // group's true.
      if (Obj.Members)
        for (TQELMapObjectMem& m : *Obj.Members)
          (void)TransformObject(m, Mode, Value, mpLocked);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace korvane
