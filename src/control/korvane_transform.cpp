// TKorvane object transforms: moving, scaling, resizing and rotating a record, the buffer in
// particular, and the drag events. The geometry is in src/edit/transforms.
#include <cmath>

#include "control/korvane.h"
#include "control/korvane_p.h"
#include "edit/transforms.h"

namespace korvane {

// Forwards the control's transform calls to the free functions of the same names and adds what
// those are not given: the recalculation of a moved record, the pointer position, the redraw flag
// and the host's drag events. The short forms act on d->edit.TekObject and go through the general
// ones. Nothing here repaints.
void TKorvane::SysMoveObject(TQELMapObjectMem& Obj, Single DX, Single DY)
{
  korvane::SysMoveObject(Obj, DX, DY, [this](TQELMapObjectMem& o) { RaschetMapObject(o); });
}

void TKorvane::MoveObject(Single DX, Single DY) { SysMoveObject(d->edit.TekObject, DX, DY); }

void TKorvane::SetSizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Single KX, Single KY)
{
  korvane::SetSizeObject(Obj, Other, KX, KY);
}

void TKorvane::CustomResizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Integer Handle,
                                  bool Proportional)
{
  korvane::CustomResizeObject(Obj, Other, Handle, Proportional, GetMouseX(), GetMouseY());
}

void TKorvane::CustomRotateObject(TQELMapObjectMem& Obj, Single Angle, Single CX, Single CY)
{
  // The flag goes up when the geometry function answers true; a false answer leaves it as it was.
  if (korvane::CustomRotateObject(Obj, Angle, CX, CY))
    d->settings.redrawNeeded = true;
}

void TKorvane::RotateObject(Single Angle)
{
  TQELMapObjectMem& o = d->edit.TekObject;
  CustomRotateObject(o, Angle, o.CentreX, o.CentreY);
}

void TKorvane::RotateObjectCustomCentre(Single Angle, Single CX, Single CY)
{
  CustomRotateObject(d->edit.TekObject, Angle, CX, CY);
}

// Hands the host the straight-line distance between the press and the pointer: offsets of 3 and 4
// give 5. Without a handler nothing is computed.
void TKorvane::DragObject()
{
  if (!OnDragObject)
    return;
  const double dx = std::fabs(double(d->gesture.press.X) - double(GetMouseX()));
  const double dy = std::fabs(double(d->gesture.press.Y) - double(GetMouseY()));
  OnDragObject(this, std::sqrt(dx * dx + dy * dy));
}

void TKorvane::EndDragObject()
{
  if (OnEndDragObject)
    OnEndDragObject(this);
}

}  // namespace korvane
