// TKorvane dialogs: the text label and note dialogs the map owns, made at its construction.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

void TKorvane::createDialogs()
{
  d->textForm = std::make_unique<TQelTextForm>(this);
  d->zametForm = std::make_unique<TQelZametForm>(this);
}

TQelTextForm& TKorvane::QelTextForm() { return *d->textForm; }

TQelZametForm& TKorvane::QelZametForm() { return *d->zametForm; }

}  // namespace korvane
