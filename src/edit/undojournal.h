// UndoJournal: the bounded stack of undo steps and the redo stack beside it.
//
// An undo step names the operation and holds deep copies of the objects it is about, with
// their list positions, taken just before the change (just after, for an added object).
// Undoing a step puts the list back and moves the step onto the redo stack together with
// deep copies of what the undo took away, so that redoing re-applies exactly the same
// change; any new recording empties the redo stack. Steps own their copies: nothing they
// hold is shared with the list, whatever later happens to either.
//
//   journal.arm();                                  // a gesture starts
//   journal.recordArmed(store, {p}, uModify, 20);   // first change: one step
//   ... change object p ...
//   journal.undo(store);                            // object p as it was
//   journal.redo(store);                            // and changed again
#pragma once

#include <span>
#include <vector>

#include "edit/mapstore.h"
#include "edit/undotypes.h"
#include "model/maplist.h"

namespace korvane {

//! One undo step: the operation, the positions it is about and one deep copy of the
//! object at each position, in the same order.
struct TOperationUndo {
  TUndoOperation Operation = uModify;
  std::vector<Integer> Indexes;
  TQelMapList Objects;
};

class UndoJournal {
 public:
  //! Undo and redo of a grouping or ungrouping with more positions than this, in no
  //! ascending order, switch the index off for the duration (rebuilt once afterwards
  //! instead of updated per object); ascending positions move in one pass anyway.
  static constexpr std::size_t kBulkPositions = 101;

  [[nodiscard]] bool armed() const { return armed_; }
  void arm() { armed_ = true; }
  void disarm() { armed_ = false; }

  [[nodiscard]] Integer count() const { return Integer(steps_.size()); }
  [[nodiscard]] Integer redoCount() const { return Integer(redo_.size()); }
  [[nodiscard]] bool canUndo() const { return !steps_.empty(); }
  [[nodiscard]] bool canRedo() const { return !redo_.empty(); }
  //! The step at Index (0 = oldest); raises EListError outside the stack.
  [[nodiscard]] const TOperationUndo& step(Integer Index) const;

  //! Records one step with copies of the objects at Indexes, keeping at most Levels steps
  //! (the oldest go) and emptying the redo stack. Levels 0 records nothing and empties
  //! both stacks. A position outside the list raises EListError and changes nothing.
  void record(const TQelMapList& Objects, std::span<const Integer> Indexes, TUndoOperation Operation,
              Integer Levels);
  //! Reverts the newest step and moves it onto the redo stack. Answers false (and changes
  //! nothing) on an empty stack. A step whose positions no longer fit the list is dropped
  //! without touching the list; the answer is then true (the stack changed).
  bool undo(MapStore& Store);
  //! Re-applies the newest undone step and records it again for undo. Answers false on an
  //! empty redo stack; a step that no longer fits the list is dropped untouched.
  bool redo(MapStore& Store, Integer Levels);

  //! Releases the copies and positions of step Index; the step stays in the stack.
  void free(Integer Index);
  //! Empties both stacks.
  void clear();
  //! Empties the redo stack only.
  void clearRedo() { redo_.clear(); }

 private:
  //! A reverted step and what re-applying it needs.
  struct RedoStep {
    TOperationUndo step;  //!< the step as it was recorded (the state before the change)
    TQelMapList after;    //!< copies of what the change produced, taken before the undo
  };

  void push(TOperationUndo&& Step, Integer Levels);
  [[nodiscard]] static bool fitsForUndo(const TOperationUndo& S, Integer Count);
  [[nodiscard]] static bool fitsForRedo(const RedoStep& R, Integer Count);
  static void apply(MapStore& Store, const TOperationUndo& S);
  static void reapply(MapStore& Store, const RedoStep& R);

  std::vector<TOperationUndo> steps_;
  std::vector<RedoStep> redo_;
  bool armed_ = false;
};

}  // namespace korvane
