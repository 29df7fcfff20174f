// TKorvane selection: the selected objects and the selection flag.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

bool TKorvane::SelectedObject() const { return d->selection.selectedObject; }

void TKorvane::SetSelectedObject(bool Value) { d->selection.selectedObject = Value; }

std::vector<Integer>& TKorvane::SelectedObjects() { return d->selection.objects; }

}  // namespace korvane
