// AddressIndex: the first object of the list with an address (street code, house number),
// found by a hash instead of a walk of the list.
//
//   AddressIndex index;
//   const Integer pos = index.Find(objects, -1, kod, AnsiUpperCase(Trim(house)));
//
// The answer is exactly the one of the walk: the first top-level record in list order that
// has an address record, the category asked for (any when Kategoria < 0), and the street code
// with a house number equal to the key after upper-casing (Cyrillic folded), in the first or
// the second address of the record. The hash is built on the first search and again whenever
// the list's Revision moved since, so every change through the list is seen without a call.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/maplist.h"
#include "platform/rtl.h"

namespace korvane {

class AddressIndex {
 public:
  //! The position of the first matching record, -1 when none (and for the street code −1).
  //! HouseKey must be upper-cased already.
  [[nodiscard]] Integer Find(const TQelMapList& Objects, Integer Kategoria, Integer Kod,
                             std::string_view HouseKey);

  //! Bytes held by the hash (for the memory figures).
  [[nodiscard]] std::size_t MemoryBytes() const;

 private:
  struct Entry {
    std::uint32_t hash;  //!< of (code, house upper-cased)
    Integer pos;  //!< list position
    Integer next;  //!< next entry of the bucket, −1 at the end
  };
  void rebuild(const TQelMapList& Objects);

  const TQelMapList* list_ = nullptr;
  std::uint64_t revision_ = 0;
  std::vector<Integer> heads_;  //!< first entry of each bucket, −1 when empty
  std::vector<Entry> entries_;  //!< each bucket's chain ascends in list position
};

}  // namespace korvane
