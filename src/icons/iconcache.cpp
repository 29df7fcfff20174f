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
  return lookup(std::string_view(NameLib), std::string_view(NamePic));
}

TBitmap& MapIcons::lookup(std::string_view NameLib, std::string_view NamePic)
{
  if (!caching) {
    TBitmap* picture = lookUp(active(), AnsiString(NameLib), AnsiString(NamePic));
    return picture ? *picture : missing;
  }
  const TQelIcon* from = active();
  const auto revision = from ? from->Revision() : std::pair<std::uint64_t, std::uint64_t>{};
  // A collection of any size has few distinct pictures; the bound only matters for maps that
  // name thousands of missing ones.
  constexpr std::size_t kMostKept = 4096;
  if (from != cachedFrom || revision != cachedRevision || cache.size() >= kMostKept) {
    cache.clear();
    cachedFrom = from;
    cachedRevision = revision;
  }
  auto it = cache.find(IconName(NameLib, NamePic));
  if (it == cache.end()) {
    // A copy: the library's shared bitmap is overwritten by its next decode.
    TBitmap* picture = lookUp(active(), AnsiString(NameLib), AnsiString(NamePic));
    it = cache
             .emplace(std::pair(AnsiString(NameLib), AnsiString(NamePic)),
                      picture ? std::make_unique<TBitmap>(*picture) : nullptr)
             .first;
  }
  return it->second ? *it->second : missing;
}

void MapIcons::dropCache()
{
  cache.clear();
  cachedFrom = nullptr;
  cachedRevision = {};
  ++picturesToken;
}

std::uint64_t MapIcons::picturesRevision()
{
  const TQelIcon* from = active();
  const auto revision = from ? from->Revision() : std::pair<std::uint64_t, std::uint64_t>{};
  if (from != seenFrom || revision != seenRevision) {
    seenFrom = from;
    seenRevision = revision;
    ++picturesToken;
  }
  return picturesToken;
}

}  // namespace korvane
