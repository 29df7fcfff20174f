// TKorvane selection: the selected objects and the selection flag, grouping and ungrouping,
// the drawing order, alignment on a reference object and the map-wide arithmetic transform.
// The list logic is in src/edit/arrange; the bodies here go through the edit buffer, record
// the undo steps and perform the tails.
#include <algorithm>
#include <memory>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "edit/arrange.h"

namespace korvane {

bool TKorvane::SelectedObject() const { return d->selection.selectedObject; }

void TKorvane::SetSelectedObject(bool Value) { d->selection.selectedObject = Value; }

std::vector<Integer>& TKorvane::SelectedObjects() { return d->selection.objects; }

void TKorvane::AddSelected(Integer Index) { korvane::AddSelected(d->selection.objects, Index); }

void TKorvane::InvSelected(Integer Index) { korvane::InvSelected(d->selection.objects, Index); }

void TKorvane::DelSelected(Integer Index) { korvane::DelSelected(d->selection.objects, Index); }

// ---- grouping ------------------------------------------------------------------------------

void TKorvane::GroupObjects(const std::vector<Integer>& Indexes)
{
  const std::vector<Integer> positions = GroupablePositions(d->objects, Indexes);
  if (positions.size() < 2)
    return;
  d->undo.arm();
  AddObjectUndo(positions, uGroup);

  AppendObject();
  TQELMapObjectMem& g = d->edit.TekObject;
  g.Tag = okGroup;
  g.Count = Integer(positions.size());
  g.Detail.reset();
  // The members share the objects' data; the objects leave the list below, so the members
  // are left its only owners.
  g.Members = MakeShared<TQelMapList>(GroupMembers(d->objects, positions));
  PostObject();

  {
    // The members' objects leave the list, and the index follows, in one pass.
    MapStore store = d->store();
    store.removeMany(positions);
    store.syncCount();
  }
  // What DeleteObject leaves after each object: no selection, the buffer inactive with
  // NomerEdit at most the last position.
  d->selection.selectedObject = false;
  d->selection.objects.clear();
  EditBuffer& e = d->edit;
  e.NomerEdit = std::min(e.NomerEdit, d->objects.Count() - 1);
  e.TekObjectActive = false;
  dataChanged(DataChange::Objects);
}

void TKorvane::UngroupObject()
{
  EditBuffer& e = d->edit;
  const Integer at = e.NomerEdit;
  if (!e.TekObjectActive || e.TekObject.Tag != okGroup || !e.TekObject.Members || at < 0 || at >= d->objects.Count())
    return;
  // DeleteObject would keep a locked group under mpLocked: refused before anything is
  // appended, so the map never holds both the group and copies of its members.
  if (d->objects[at].Lock && d->options.mpLocked())
    return;

  const TQelMapList members = *e.TekObject.Members;  // records sharing the members' data
  {
    // The index follows each appended member, and the group's removal in one pass.
    MapStore store = d->store();
    std::vector<Integer> positions{at};
    positions.reserve(std::size_t(members.Count()) + 1);
    for (const TQELMapObjectMem& m : members)
      positions.push_back(store.append(m));
    store.syncCount();
    d->undo.arm();
    AddObjectUndo(positions, uUnGroup);
    // The appended objects own the members' data now; the buffer lets go of the group.
    e.TekObject.Members.reset();
    DeleteObject(at, true);
    store.syncCount();
  }
  d->selection.selectedObject = false;
  d->settings.redrawNeeded = true;
}

// ---- drawing order -----------------------------------------------------------------------------

namespace {

//! Where the buffered position goes when the object at From moves to To.
Integer followMove(Integer Buffered, Integer From, Integer To)
{
  if (Buffered == From)
    return To;
  if (From < To && Buffered > From && Buffered <= To)
    return Buffered - 1;
  if (To < From && Buffered >= To && Buffered < From)
    return Buffered + 1;
  return Buffered;
}

}  // namespace

void TKorvane::ToFront(Integer Index)
{
  EditBuffer& e = d->edit;
  if (!e.TekObjectActive || Index < 0 || Index >= d->objects.Count())
    return;
  if (d->objects[Index].Lock && d->options.mpLocked())
    return;
  MapStore store = d->store();
  const Integer to = store.count() - 1;
  store.move(Index, to);
  store.syncCount();
  // The buffer keeps naming the object it holds, so a later post cannot overwrite the
  // neighbour that took its old place.
  e.NomerEdit = followMove(e.NomerEdit, Index, to);
  dataChanged(DataChange::Objects);
}

void TKorvane::ToBack(Integer Index)
{
  EditBuffer& e = d->edit;
  if (!e.TekObjectActive || Index < 0 || Index >= d->objects.Count())
    return;
  if (d->objects[Index].Lock && d->options.mpLocked())
    return;
  MapStore store = d->store();
  store.move(Index, 0);
  store.syncCount();
  e.NomerEdit = followMove(e.NomerEdit, Index, 0);
  dataChanged(DataChange::Objects);
}

// ---- alignment and the map-wide transform ---------------------------------------------------

void TKorvane::AlignObjects(Integer HorzMode, Integer VertMode, const std::vector<Integer>& Indexes)
{
  if (Indexes.size() < 2)
    return;
  const std::vector<Integer> selected = d->selection.objects;
  const Integer count = d->objects.Count();
  if (selected.empty() || selected.back() < 0 || selected.back() >= count)
    return;
  const Integer ref = selected.back();
  const TQELMapObjectMem reference = d->objects[ref];
  EditBuffer& e = d->edit;
  const bool wasActive = e.TekObjectActive;
  const Integer was = e.NomerEdit;
  const bool locked = d->options.mpLocked();

  std::vector<Integer> done{ref};
  for (Integer i : selected) {
    if (i < 0 || i >= count || std::find(done.begin(), done.end(), i) != done.end())
      continue;
    done.push_back(i);
    if (d->objects[i].Lock && locked)
      continue;
    const TQelMapPoint offset = AlignOffset(reference, d->objects[i], HorzMode, VertMode);
    EditObject(i);
    SysMoveObject(e.TekObject, offset.X, offset.Y);
    PostObject();
  }
  if (wasActive && was >= 0 && was < d->objects.Count())
    EditObject(was);
  else
    e.TekObjectActive = false;
  pictureChanged();
}

void TKorvane::Transform(Integer Mode, Single Value)
{
  if (d->objects.empty())
    return;
  const bool locked = d->options.mpLocked();
  for (Integer i = 0; i < d->objects.Count(); ++i) {
    if (d->objects[i].Lock && locked)
      continue;
    EditObject(i);
    (void)TransformObject(d->edit.TekObject, Mode, Value, locked);
    PostObject();
  }
  // The map may have shrunk: the extent is taken afresh.
  if (TransformChanges(Mode, Value))
    AllMinMax();
  d->settings.redrawNeeded = true;
}

}  // namespace korvane
