// TKorvane note icons: the built-in collection, the link to an external one and the picture
// lookup with its missing-icon answer.
#include "control/korvane.h"
#include "control/korvane_p.h"

#include <utility>

namespace korvane {

void TKorvane::createIcons()
{
  auto builtin = std::make_unique<TQelIcon>();
  builtin->LoadBuiltin();
  d->icons.builtin = std::move(builtin);
  d->icons.external = nullptr;
}

void TKorvane::releaseIcons()
{
  // The built-in collection is active again and goes away; then the external collection
  // forgets this map, so it will not call back into a control being destroyed.
  MapIcons& icons = d->icons;
  TQelIcon* external = icons.external;
  icons.external = nullptr;
  icons.dropCache();
  if (icons.builtin)
    icons.builtin->Clear();
  icons.builtin.reset();
  if (external)
    external->DelQelViewIcon(&d->hosts);
}

TBitmap& TKorvane::GetIcon(const AnsiString& NameLib, const AnsiString& NamePic)
{
  return d->icons.lookup(NameLib, NamePic);
}

TQelIcon* TKorvane::QelMapIcon() const { return d->icons.external; }

void TKorvane::SetQelMapIcon(TQelIcon* Value)
{
  MapIcons& icons = d->icons;
  if (icons.external)
    icons.external->DelQelViewIcon(&d->hosts);
  if (Value)
    Value->AddQelViewIcon(&d->hosts);
  icons.external = Value;
  // Another collection, or this one again after it may have been destroyed and made anew at
  // the same address: nothing kept from before is valid.
  icons.dropCache();
}

TQelIcon& TKorvane::BuiltinIcons() { return *d->icons.builtin; }

const TBitmap& TKorvane::MissingIcon() const { return d->icons.missing; }

}  // namespace korvane
