// UndoJournal: recording, undoing and redoing steps on the object list.
#include "edit/undojournal.h"

#include <QString>

#include <algorithm>
#include <utility>

#include "platform/rtl.h"

namespace korvane {

namespace {

using Positions = std::vector<Integer>;

//! Switches the index off for a step of many positions and back to its former state (one
//! rebuild) when the step is done, on the way out of an error too.
class BulkIndex {
 public:
  BulkIndex(TQelMapIndex& index, bool bulk) : index_(index), was_(index.Active()), off_(bulk && was_)
  {
    if (off_)
      index_.SetActive(false);
  }
  ~BulkIndex()
  {
    if (off_)
      index_.SetActive(was_);
  }
  BulkIndex(const BulkIndex&) = delete;
  BulkIndex& operator=(const BulkIndex&) = delete;

 private:
  TQelMapIndex& index_;
  bool was_;
  bool off_;
};

//! A grouping or ungrouping of many positions that do not ascend is undone and redone one
//! object at a time, each shifting every position the index holds: the index is rebuilt
//! once instead. Ascending positions (as the commands record them) move in one pass.
bool isBulk(const TOperationUndo& S)
{
  return (S.Operation == uGroup || S.Operation == uUnGroup) && S.Indexes.size() > UndoJournal::kBulkPositions &&
         !AscendStrictly(S.Indexes);
}

}  // namespace

const TOperationUndo& UndoJournal::step(Integer Index) const
{
  if (Index < 0 || Index >= count())
    throw EListError(QStringLiteral("List index out of bounds (%1), %2 undo steps").arg(Index).arg(count()).toStdString());
  return steps_[std::size_t(Index)];
}

void UndoJournal::record(const TQelMapList& Objects, std::span<const Integer> Indexes, TUndoOperation Operation,
                         Integer Levels)
{
  if (Levels <= 0) {
    clear();
    return;
  }
  // The copies first: a position outside the list raises before the stacks change.
  TOperationUndo s;
  s.Operation = Operation;
  s.Indexes.assign(Indexes.begin(), Indexes.end());
  s.Objects.reserve(Integer(Indexes.size()));
  for (Integer p : Indexes)
    s.Objects.AddObjectMem(TQelMapList::CopyObject(Objects.Items(p)));
  redo_.clear();
  push(std::move(s), Levels);
}

void UndoJournal::push(TOperationUndo&& Step, Integer Levels)
{
  if (Levels <= 0) {
    clear();
    return;
  }
  const auto keep = std::size_t(Levels);
  if (steps_.size() >= keep)
    steps_.erase(steps_.begin(), steps_.begin() + std::ptrdiff_t(steps_.size() + 1 - keep));
  steps_.push_back(std::move(Step));
}

void UndoJournal::free(Integer Index)
{
  if (Index < 0 || Index >= count())
    return;
  TOperationUndo& s = steps_[std::size_t(Index)];
  s.Indexes.clear();
  s.Objects.Clear();
}

void UndoJournal::clear()
{
  steps_.clear();
  redo_.clear();
}

// ---- checking a step against the list -----------------------------------------------------------

bool UndoJournal::fitsForUndo(const TOperationUndo& S, Integer n)
{
  const Positions& I = S.Indexes;
  const Integer k = Integer(I.size());
  if (S.Objects.Count() != k)
    return false;
  const auto within = [](Integer p, Integer hi) { return p >= 0 && p < hi; };
  switch (S.Operation) {
    case uModify:
      return std::all_of(I.begin(), I.end(), [&](Integer p) { return within(p, n); });
    case uDelete:  // inserted one after another
      for (Integer i = 0; i < k; ++i)
        if (!within(I[std::size_t(i)], n + i + 1))
          return false;
      return true;
    case uAppend:
    case uCopy:  // removed one after another
      for (Integer i = 0; i < k; ++i)
        if (!within(I[std::size_t(i)], n - i))
          return false;
      return true;
    case uGroup:  // the last object goes, then the copies come back one after another
      if (n < 1)
        return false;
      for (Integer i = 0; i < k; ++i)
        if (!within(I[std::size_t(i)], n + i))
          return false;
      return true;
    case uUnGroup: {  // the group comes back, then the members go from the last
      if (k < 1 || !within(I[0], n + 1))
        return false;
      Integer m = n + 1;
      for (Integer i = k - 1; i >= 1; --i, --m)
        if (!within(I[std::size_t(i)], m))
          return false;
      return true;
    }
    case uFront:
      return k >= 1 && within(I[0], n + 1);
    case uBack:
      return k >= 1 && n >= 1 && within(I[0], n);
  }
  return false;
}

bool UndoJournal::fitsForRedo(const RedoStep& R, Integer n)
{
  const Positions& I = R.step.Indexes;
  const Integer k = Integer(I.size());
  const auto within = [](Integer p, Integer hi) { return p >= 0 && p < hi; };
  switch (R.step.Operation) {
    case uModify:
      return R.after.Count() == k && std::all_of(I.begin(), I.end(), [&](Integer p) { return within(p, n); });
    case uDelete:
    case uGroup:  // removed from the last position recorded
      for (Integer i = k - 1; i >= 0; --i)
        if (!within(I[std::size_t(i)], n - (k - 1 - i)))
          return false;
      return R.step.Operation == uDelete || R.after.Count() == 1;
    case uAppend:
    case uCopy:  // inserted from the last position recorded
      if (R.after.Count() != k)
        return false;
      for (Integer i = k - 1; i >= 0; --i)
        if (!within(I[std::size_t(i)], n + (k - i)))
          return false;
      return true;
    case uUnGroup:
      if (k < 1 || R.after.Count() != k)
        return false;
      for (Integer i = 1; i < k; ++i)
        if (!within(I[std::size_t(i)], n + i))
          return false;
      return within(I[0], n + k - 1);
    case uFront:
      return k >= 1 && R.after.Count() == 1 && within(I[0], n + 1);
    case uBack:
      return k >= 1 && R.after.Count() == 1 && within(I[0], n);
  }
  return false;
}

// ---- undo and redo ----------------------------------------------------------------------------------

bool UndoJournal::undo(MapStore& Store)
{
  if (steps_.empty())
    return false;
  RedoStep r{std::move(steps_.back()), {}};
  steps_.pop_back();
  if (!fitsForUndo(r.step, Store.count()))
    return true;  // the list no longer has the positions the step names: dropped untouched
  const TOperationUndo& S = r.step;
  const Positions& I = S.Indexes;
  const auto put = [&](Integer i) {
    // The step keeps its own copy, to be recorded again when the change is redone.
    Store.insertAt(I[std::size_t(i)], TQelMapList::CopyObject(S.Objects[i]));
  };
  // Every recorded object back at its place (in one pass when the places ascend, as a
  // selection's do); the step keeps its own copies.
  const auto putAll = [&] {
    std::vector<TQELMapObjectMem> copies;
    copies.reserve(I.size());
    for (Integer i = 0; i < Integer(I.size()); ++i)
      copies.push_back(TQelMapList::CopyObject(S.Objects[i]));
    Store.insertMany(I, copies);
  };
  const auto take = [&](Integer p) {
    // A copy of its own: the edit buffer may still share the record's data.
    r.after.AddObjectMem(TQelMapList::CopyObject(Store.objects[p]));
    Store.removeAt(p);
  };
  const BulkIndex bulk(Store.index, isBulk(S));
  const Integer k = Integer(I.size());
  switch (S.Operation) {
    case uModify:
      for (Integer i = 0; i < k; ++i) {
        const Integer p = I[std::size_t(i)];
        r.after.AddObjectMem(TQelMapList::CopyObject(Store.objects[p]));
        Store.replaceAt(p, TQelMapList::CopyObject(S.Objects[i]));
      }
      break;
    case uDelete:
      putAll();
      break;
    case uAppend:
    case uCopy:
      for (Integer i = 0; i < k; ++i)
        take(I[std::size_t(i)]);
      break;
    case uGroup:
      take(Store.count() - 1);
      putAll();
      break;
    case uUnGroup:
      put(0);
      // after[0] is the group's place holder; the members follow in their order.
      r.after.AddObjectMem(TQELMapObjectMem{});
      for (const TQELMapObjectMem& m : Store.removeMany(std::span<const Integer>(I).subspan(1)))
        r.after.AddObjectMem(TQelMapList::CopyObject(m));
      break;
    case uFront:
      put(0);
      take(Store.count() - 1);
      break;
    case uBack:
      take(0);
      put(0);
      break;
  }
  redo_.push_back(std::move(r));
  return true;
}

void UndoJournal::reapply(MapStore& Store, const RedoStep& R)
{
  const Positions& I = R.step.Indexes;
  const Integer k = Integer(I.size());
  const BulkIndex bulk(Store.index, isBulk(R.step));
  switch (R.step.Operation) {
    case uModify:
      for (Integer i = k - 1; i >= 0; --i)
        Store.replaceAt(I[std::size_t(i)], R.after[i]);
      break;
    case uDelete:
      (void)Store.removeMany(I);
      break;
    case uAppend:
    case uCopy:
      for (Integer i = k - 1; i >= 0; --i)
        Store.insertAt(I[std::size_t(i)], R.after[i]);
      break;
    case uGroup:
      (void)Store.removeMany(I);
      (void)Store.append(R.after[0]);
      break;
    case uUnGroup:
      Store.insertMany(std::span<const Integer>(I).subspan(1),
                       std::span<const TQELMapObjectMem>(R.after.begin() + 1, R.after.end()));
      Store.removeAt(I[0]);
      break;
    case uFront:
      (void)Store.append(R.after[0]);
      Store.removeAt(I[0]);
      break;
    case uBack:
      Store.removeAt(I[0]);
      Store.insertAt(0, R.after[0]);
      break;
  }
}

bool UndoJournal::redo(MapStore& Store, Integer Levels)
{
  if (redo_.empty())
    return false;
  RedoStep r = std::move(redo_.back());
  redo_.pop_back();
  if (!fitsForRedo(r, Store.count()))
    return true;
  reapply(Store, r);
  // The list is again as it was when the step was the newest: it is valid as it stands.
  std::vector<RedoStep> pending = std::move(redo_);
  push(std::move(r.step), Levels);
  redo_ = std::move(pending);
  return true;
}

}  // namespace korvane
