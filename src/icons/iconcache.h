// The note icons a map draws with: the missing-icon bitmap, the built-in collection and an
// external one, and the cache that decodes each picture once per rebuild or hit test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "icons/missingicon.h"
#include "icons/qelicon.h"
#include "model/iconname.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"

namespace korvane {

//! The note icons: the missing-icon bitmap, the built-in collection and the external one.
struct MapIcons {
  TBitmap missing = MakeMissingIconBitmap();
  std::unique_ptr<TQelIcon> builtin;  //!< made by the constructor's last step
  TQelIcon* external = nullptr;       //!< QelMapIcon (not owned; it detaches itself)
  //! The collection drawn with: the external one when linked, else the built-in one.
  [[nodiscard]] TQelIcon* active() const { return external ? external : builtin.get(); }

  //! While a rebuild or hit test runs, each picture asked for is decoded once and kept (with
  //! its transparency mask) instead of once per note; nullptr marks a name that is missing.
  //! The pictures stay for the next rebuild or search and are dropped as soon as the active
  //! collection is another one or its revision moved (see TQelIcon::Revision), so a changed
  //! collection shows at once.
  bool caching = false;
  //! Looked up by views of a note's names (no strings copied); a node keeps its place, so
  //! a picture handed out stays where it is until the cache is emptied.
  std::unordered_map<std::pair<AnsiString, AnsiString>, std::unique_ptr<TBitmap>, IconNameHash, IconNameEqual> cache;
  const TQelIcon* cachedFrom = nullptr;  //!< the collection the cache was filled from
  std::pair<std::uint64_t, std::uint64_t> cachedRevision{};
  //! Drops every kept picture.
  void dropCache();
  //! A number (never 0) that changes whenever a lookup may answer another picture than
  //! before: the active collection is another one, or its revision moved, or the cache was
  //! dropped.
  [[nodiscard]] std::uint64_t picturesRevision();
  const TQelIcon* seenFrom = nullptr;  //!< what picturesRevision last saw
  std::pair<std::uint64_t, std::uint64_t> seenRevision{};
  std::uint64_t picturesToken = 1;

  //! The picture of a note from the active collection; the missing-icon bitmap when the
  //! library or the icon is not there or its data cannot be decoded. Outside a cache scope
  //! valid until the next lookup; inside one until the collection changes.
  [[nodiscard]] TBitmap& lookup(const AnsiString& NameLib, const AnsiString& NamePic);
  //! As lookup, from views of the names: inside a cache scope a kept picture costs no copy.
  [[nodiscard]] TBitmap& lookup(std::string_view NameLib, std::string_view NamePic);
};

//! Lets one rebuild or hit test use the kept pictures (see MapIcons::cache). Scopes nest.
class IconCacheScope {
 public:
  explicit IconCacheScope(MapIcons& icons) : icons_(icons), outermost_(!icons.caching)
  {
    icons_.caching = true;
  }
  ~IconCacheScope()
  {
    if (outermost_)
      icons_.caching = false;
  }
  IconCacheScope(const IconCacheScope&) = delete;
  IconCacheScope& operator=(const IconCacheScope&) = delete;

 private:
  MapIcons& icons_;
  bool outermost_;
};

}  // namespace korvane
