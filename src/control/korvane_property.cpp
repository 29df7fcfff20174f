// TKorvane property frame: the link to the frame that shows the current object.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

TKorvaneProperty* TKorvane::KorvaneProperty() const { return d->propertyFrame; }

void TKorvane::SetKorvaneProperty(TKorvaneProperty* Value)
{
  TKorvaneProperty* old = d->propertyFrame;
  d->propertyFrame = Value;
  if (old && old != Value)
    old->ClearLink();
  if (Value)
    Value->InitLink(this);
}

void TKorvane::propertyFrameReload()
{
  if (TKorvaneProperty* frame = d->propertyFrame)
    frame->LoadProperty();
}

}  // namespace korvane
