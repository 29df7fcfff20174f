// TKorvane undo and redo: recording steps, reverting and re-applying them, and the reports
// to the host. The stacks are UndoJournal's (src/edit).
#include <algorithm>

#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

// Keeps the undo journal in step with the object list, the edit buffer and the host's undo and
// redo events. A gesture arms the journal, AddObjectUndo records one step and disarms it, and Undo
// or Redo replays a step through a MapStore and ends in undoTail. A level limit of zero or less
// turns recording off and empties the journal.
void TKorvane::AddUndo(const std::vector<Integer>& Indexes, TUndoOperation Operation)
{
  const Integer levels = d->options.UndoLevels();
  if (levels <= 0) {
    ClearUndo();
    return;
  }
  // Read before recording, so that the host hears of a lost redo only if there was one.
  const bool hadRedo = d->undo.canRedo();
  d->undo.record(d->objects, Indexes, Operation, levels);
  if (hadRedo && OnRedoAction)
    OnRedoAction(false);
}

void TKorvane::AddUndo(Integer Index, TUndoOperation Operation) { AddUndo(std::vector<Integer>{Index}, Operation); }

// Disarming at the end lets a gesture record one step however often this is called. An index
// outside the list is ignored and leaves the journal armed.
void TKorvane::AddObjectUndo(Integer Index, TUndoOperation Operation)
{
  if (!d->undo.armed() || Index < 0 || Index >= d->objects.Count())
    return;
  AddUndo(Index, Operation);
  UndoAction();
  d->undo.disarm();
}

void TKorvane::AddObjectUndo(const std::vector<Integer>& Indexes, TUndoOperation Operation)
{
  if (!d->undo.armed())
    return;
  AddUndo(Indexes, Operation);
  UndoAction();
  d->undo.disarm();
}

bool TKorvane::UndoArmed() const { return d->undo.armed(); }

void TKorvane::SetUndoArmed(bool Value)
{
  if (Value)
    d->undo.arm();
  else
    d->undo.disarm();
}

void TKorvane::Undo()
{
  if (!d->undo.canUndo())
    return;
  // Read while the step is still on top of the stack; it decides below whether the extent is
  // recomputed.
  const TUndoOperation op = d->undo.step(d->undo.count() - 1).Operation;
  MapStore store = d->store();
  (void)d->undo.undo(store);
  store.syncCount();
  // Objects put back (or moved) may lie outside the extent as it stands.
  if (op == uDelete || op == uFront || op == uBack)
    AllMinMax();
  undoTail();
}

void TKorvane::Redo()
{
  if (!d->undo.canRedo())
    return;
  MapStore store = d->store();
  (void)d->undo.redo(store, d->options.UndoLevels());
  store.syncCount();
  // Unlike Undo, this recomputes the extent whatever the operation was.
  AllMinMax();
  undoTail();
}

// With 5 objects left, a NomerEdit of 7 becomes 4; with an empty list it becomes -1.
// TekObjectActive is cleared before the property frame is reloaded, so a frame that asks finds no
// active object.
void TKorvane::undoTail()
{
  EditBuffer& e = d->edit;
  e.TekObjectActive = false;
  // Positions moved under the buffer and the selection: neither may name one past the list.
  e.NomerEdit = std::min(e.NomerEdit, d->objects.Count() - 1);
  d->selection.selectedObject = false;
  d->selection.objects.clear();
  dataChanged();
  UndoAction();
  propertyFrameReload();
}

bool TKorvane::CanUndo() const { return d->undo.canUndo(); }
bool TKorvane::CanRedo() const { return d->undo.canRedo(); }
Integer TKorvane::UndoCount() const { return d->undo.count(); }
Integer TKorvane::RedoCount() const { return d->undo.redoCount(); }
const TOperationUndo& TKorvane::UndoStep(Integer Index) const { return d->undo.step(Index); }

void TKorvane::UndoAction()
{
  if (OnUndoAction)
    OnUndoAction(d->undo.canUndo());
  if (OnRedoAction)
    OnRedoAction(d->undo.canRedo());
}

void TKorvane::FreeUndo(Integer Index) { d->undo.free(Index); }

void TKorvane::ClearUndo()
{
  d->undo.clear();
  UndoAction();
}

}  // namespace korvane
