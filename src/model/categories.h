// Object categories: the fixed table of category names the map offers its hosts, and the
// category filter that painting, hit testing and locating consult while the map's Filter
// is on.
//
// An object's category is its Typ. The filter keeps one bit per category number in 32002
// words of 16 bits; numbers outside 0 ... kCategoryFilterBits - 1 have no bit: setting one
// changes nothing and reading one answers false.
//
//   CategoryFilter filter;
//   filter.set(16, true);
//   filter.set(17, true);
//   filter.set(17, false);          // bit 16 stays set
//   TStringList names;
//   Initkateg(names);               // 39 items, the code of each as its object
//   GetNomerKategoria(names, 100);  // 22
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/rtl.h"

namespace korvane {

class TStrings;

//! One row of the category table: its code and its name (UTF-8).
struct CategoryEntry {
  Integer code;
  std::string_view name;
};

inline constexpr int kCategoryCount = 39;
//! The categories in list order: 0 ... 21, then 100 ... 116. Two names occur twice
//! ("Продукты" for 106 and 108, "Медицина" for 12 and 111).
extern const std::array<CategoryEntry, kCategoryCount> kCategories;

//! Empties Strings and fills it with the category names (Windows-1251) in table order, each
//! with its code as the item's object; between BeginUpdate and EndUpdate.
void Initkateg(TStrings& Strings);
//! The first position whose object is Code; -1 when none.
[[nodiscard]] Integer GetNomerKategoria(const TStrings& Strings, Integer Code);

inline constexpr int kCategoryFilterWords = 32002;
inline constexpr Integer kCategoryFilterBits = kCategoryFilterWords * 16;

class CategoryFilter {
 public:
  //! Every bit clear.
  CategoryFilter() : words_(kCategoryFilterWords, 0) {}

  //! Sets or clears the bit of category N (word N div 16, bit N mod 16); the other bits of
  //! the word stay as they are.
  void set(Integer N, bool Value);
  [[nodiscard]] bool get(Integer N) const;
  //! Sets every bit to Value.
  void clear(bool Value);

  [[nodiscard]] static bool valid(Integer N) { return N >= 0 && N < kCategoryFilterBits; }
  //! The word holding bit n * 16 ... n * 16 + 15 (0 <= n < kCategoryFilterWords).
  [[nodiscard]] Word word(int n) const { return words_[static_cast<std::size_t>(n)]; }

 private:
  std::vector<Word> words_;
};

}  // namespace korvane
