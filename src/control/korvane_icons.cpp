// TKorvane note icons: the built-in collection, the link to an external one and the picture
// lookup with its missing-icon answer.
#include "control/korvane.h"
#include "control/korvane_p.h"

#include <string_view>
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
  if (icons.builtin)
    icons.builtin->Clear();
  icons.builtin.reset();
  if (external)
    external->DelQelViewIcon(&d->hosts);
}

namespace {
//! The collection's picture, or nullptr when it has none under those names.
TBitmap* lookUp(TQelIcon* collection, const AnsiString& NameLib, const AnsiString& NamePic)
{
  if (!collection)
    return nullptr;
  try {
    return collection->GetBitmap(NameLib, NamePic);
  } catch (const EInvalidGraphic&) {
    // Icon data that cannot be decoded is shown as missing: a paint must not fail on it.
    return nullptr;
  }
}
}  // namespace

TBitmap& TKorvane::GetIcon(const AnsiString& NameLib, const AnsiString& NamePic)
{
  MapIcons& icons = d->icons;
  if (!icons.caching) {
    TBitmap* picture = lookUp(icons.active(), NameLib, NamePic);
    return picture ? *picture : icons.missing;
  }
  auto it = icons.cache.find(std::pair<std::string_view, std::string_view>(NameLib, NamePic));
  if (it == icons.cache.end()) {
    // A copy: the library's shared bitmap is overwritten by its next decode.
    TBitmap* picture = lookUp(icons.active(), NameLib, NamePic);
    it = icons.cache.emplace(std::pair(NameLib, NamePic), picture ? std::make_unique<TBitmap>(*picture) : nullptr)
             .first;
  }
  return it->second ? *it->second : icons.missing;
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
}

TQelIcon& TKorvane::BuiltinIcons() { return *d->icons.builtin; }

const TBitmap& TKorvane::MissingIcon() const { return d->icons.missing; }

}  // namespace korvane
