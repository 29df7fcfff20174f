// MapIcons: the lookup of note pictures with the missing-icon answer and the per-rebuild cache.
#include "icons/iconcache.h"

namespace korvane {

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

TBitmap& MapIcons::lookup(const AnsiString& NameLib, const AnsiString& NamePic)
{
  if (!caching) {
    TBitmap* picture = lookUp(active(), NameLib, NamePic);
    return picture ? *picture : missing;
  }
  auto it = cache.find(std::pair<std::string_view, std::string_view>(NameLib, NamePic));
  if (it == cache.end()) {
    // A copy: the library's shared bitmap is overwritten by its next decode.
    TBitmap* picture = lookUp(active(), NameLib, NamePic);
    it = cache.emplace(std::pair(NameLib, NamePic), picture ? std::make_unique<TBitmap>(*picture) : nullptr)
             .first;
  }
  return it->second ? *it->second : missing;
}

}  // namespace korvane
