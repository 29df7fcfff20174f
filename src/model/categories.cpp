// Object categories: the name table and the category filter bits.
#include "model/categories.h"

#include <algorithm>

#include "platform/ansistring.h"
#include "platform/stringlist.h"

namespace korvane {

// Codes are not positions: after 21 the codes jump to 100, which sits at position 22. A row added
// here needs kCategoryCount raised too, as the array's size is fixed by it.
const std::array<CategoryEntry, kCategoryCount> kCategories{{
    {0, "Не определен"},
    {1, "Улица"},
    {2, "Район"},
    {3, "Телекоммуникации"},
    {4, "Энергетика"},
    {5, "Канализация"},
    {6, "Водовод"},
    {7, "Транспорт"},
    {8, "Коммерция"},
    {9, "Предприятия"},
    {10, "Парки, сады"},
    {11, "Власть"},
    {12, "Медицина"},
    {13, "Постройки железобетонные"},
    {14, "Постройки деревянные"},
    {15, "Квартал"},
    {16, "Реки, озера, ручьи"},
    {17, "Событие"},
    {18, "Скалы"},
    {19, "Овраги, лощины"},
    {20, "Канавы"},
    {21, "Холмы"},
    {100, "ТВ, видео, аудио"},
    {101, "Компьютеры и оргтехника"},
    {102, "Автомагазины, автосервис"},
    {103, "Бытовые товары и техника"},
    {104, "Мебель, интерьер"},
    {105, "Аптеки"},
    {106, "Продукты"},
    {107, "Одежда, обувь"},
    {108, "Продукты"},
    {109, "Бытовые услуги"},
    {110, "Рестораны, кафе, бары"},
    {111, "Медицина"},
    {112, "Банки, обмен валюты"},
    {113, "Ремонт техники"},
    {114, "Образование"},
    {115, "Парикмахерские"},
    {116, "Культура и спорт"},
}};

void Initkateg(TStrings& Strings)
{
  Strings.BeginUpdate();
  // EndUpdate must run on both paths, or an exception while adding would leave the list in its
  // updating state. The exception is passed on to the caller.
  try {
    Strings.Clear();
    for (const CategoryEntry& c : kCategories)
      Strings.AddObject(FromUtf8(c.name), IntToObject(c.code));
  } catch (...) {
    Strings.EndUpdate();
    throw;
  }
  Strings.EndUpdate();
}

// Searches the item objects, not the names, so names that occur twice do not confuse it.
Integer GetNomerKategoria(const TStrings& Strings, Integer Code)
{
  for (Integer i = 0; i < Strings.Count(); ++i)
    if (ObjectToInt(Strings.Objects(i)) == Code)
      return i;
  return -1;
}

void CategoryFilter::set(Integer N, bool Value)
{
  if (!valid(N))
    return;
  // Category 17 lies in word 1 at bit 1, mask 0x0002. The casts bring the int results of the bit
  // operators back to 16 bits.
  Word& w = words_[static_cast<std::size_t>(N / 16)];
  const Word bit = Word(1u << (N % 16));
  w = Value ? Word(w | bit) : Word(w & ~bit);
}

bool CategoryFilter::get(Integer N) const
{
  // The range check comes first and stops the evaluation, so a negative or too large N never
  // indexes the words.
  return valid(N) && (words_[static_cast<std::size_t>(N / 16)] & (1u << (N % 16))) != 0;
}

void CategoryFilter::clear(bool Value)
{
  // Fills the words in place; their number stays the same, which valid() relies on.
  std::fill(words_.begin(), words_.end(), Value ? Word(0xFFFF) : Word(0));
}

}  // namespace korvane
