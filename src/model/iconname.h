// The names a note's icon goes by (library, picture), as keys of the tables that keep icons
// and their names: ordered and hashed by the two names, looked up by views of them, so that
// asking with a note's names as its block holds them copies no strings.
//
//   std::unordered_map<std::pair<AnsiString, AnsiString>, TBitmap, IconNameHash, IconNameEqual> kept;
//   kept.find(IconName(note.NameLib, note.NamePic));
//   std::set<std::pair<AnsiString, AnsiString>, IconNameLess> names;
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

namespace korvane {

//! An icon's library and picture names, viewed.
using IconName = std::pair<std::string_view, std::string_view>;

//! Orders icon keys by library, then picture, whatever string type each pair holds.
struct IconNameLess {
  using is_transparent = void;
  template <class A, class B>
  [[nodiscard]] bool operator()(const A& a, const B& b) const
  {
    return IconName(a.first, a.second) < IconName(b.first, b.second);
  }
};

//! Hashes an icon key by its two names, whatever string type the pair holds.
struct IconNameHash {
  using is_transparent = void;
  template <class A>
  [[nodiscard]] std::size_t operator()(const A& key) const noexcept
  {
    const std::size_t a = std::hash<std::string_view>{}(std::string_view(key.first));
    const std::size_t b = std::hash<std::string_view>{}(std::string_view(key.second));
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

//! Compares icon keys name by name, whatever string type each pair holds.
struct IconNameEqual {
  using is_transparent = void;
  template <class A, class B>
  [[nodiscard]] bool operator()(const A& a, const B& b) const
  {
    return IconName(a.first, a.second) == IconName(b.first, b.second);
  }
};

}  // namespace korvane
