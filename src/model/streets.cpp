// StreetDirectory: street names and codes, and the address searches.
#include "model/streets.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvane {

namespace {

//! The key names are looked up and added by: trimmed, upper case (Cyrillic folds).
AnsiString streetKey(const AnsiString& name) { return AnsiUpperCase(Trim(name)); }

//! The name as the map file can hold it: the first kStreetNameLength characters, without the
//! blanks a cut may leave at the end.
AnsiString fileName(const AnsiString& key)
{
  return TrimRight(key.substr(0, std::size_t(kStreetNameLength)));
}

//! The words of a trimmed key, split at runs of blanks.
std::vector<AnsiString> wordsOf(const AnsiString& key)
{
  std::vector<AnsiString> words;
  std::size_t pos = 0;
  while (pos < key.size()) {
    const std::size_t start = key.find_first_not_of(' ', pos);
    if (start == AnsiString::npos)
      break;
    const std::size_t end = std::min(key.find(' ', start), key.size());
    words.push_back(key.substr(start, end - start));
    pos = end;
  }
  return words;
}

//! True when name holds the words in their order, each after the end of the previous match.
bool holdsWordsInOrder(std::string_view name, const std::vector<AnsiString>& words)
{
  std::size_t from = 0;
  for (const AnsiString& word : words) {
    const std::size_t at = name.find(word, from);
    if (at == std::string_view::npos)
      return false;
    from = at + word.size();
  }
  return true;
}

}  // namespace

StreetDirectory::StreetDirectory()
{
  list_.SetSorted(true);
  list_.SetDuplicates(dupIgnore);
  list_.SetCaseSensitive(false);
}

Integer StreetDirectory::code(Integer i) const
{
  return static_cast<Integer>(ObjectToInt(list_.Objects(i)));
}

std::vector<MapStreet> StreetDirectory::records() const
{
  std::vector<MapStreet> out;
  out.reserve(std::size_t(count()));
  for (Integer i = 0; i < count(); ++i)
    out.push_back({SmallInt(code(i)), name(i)});
  return out;
}

bool StreetDirectory::addStreet(const AnsiString& Name, Integer Code)
{
  Integer at = -1;
  if (list_.Find(Name, at))
    return false;
  list_.AddObject(Name, IntToObject(Code));
  return true;
}

bool StreetDirectory::lookup(const AnsiString& key, Integer& kod) const
{
  // A name longer than the file holds is stored cut (GetStreetKod), so the cut form is tried
  // after the full one, which a text file may have brought in.
  Integer at = -1;
  const bool cut = key.size() > std::size_t(kStreetNameLength);
  if (list_.Find(key, at) || (cut && list_.Find(fileName(key), at))) {
    kod = code(at);
    return true;
  }
  return false;
}

Integer StreetDirectory::newCode(Integer lastCodeStreet) const
{
  // The counter is the code to use as long as it is a 16-bit code no street holds. A counter
  // that a file left behind the codes in use would give one code to two streets; past
  // 32767 the code would not fit an address record. Then take one above the highest code
  // in use, and failing that the lowest free code.
  bool counterTaken = false;
  Integer highest = -1;
  for (Integer i = 0; i < count(); ++i) {
    const Integer c = code(i);
    counterTaken = counterTaken || c == lastCodeStreet;
    if (c >= 0 && c <= kMaxStreetCode)
      highest = std::max(highest, c);
  }
  if (lastCodeStreet >= 0 && lastCodeStreet <= kMaxStreetCode && !counterTaken)
    return lastCodeStreet;
  if (highest < kMaxStreetCode)
    return highest + 1;
  std::vector<bool> taken(std::size_t(kMaxStreetCode) + 1, false);
  for (Integer i = 0; i < count(); ++i) {
    const Integer c = code(i);
    if (c >= 0 && c <= kMaxStreetCode)
      taken[std::size_t(c)] = true;
  }
  const auto free = std::find(taken.begin(), taken.end(), false);
  return free == taken.end() ? -1 : Integer(free - taken.begin());
}

Integer StreetDirectory::GetStreetKod(const AnsiString& Name, Integer& lastCodeStreet)
{
  const AnsiString key = streetKey(Name);
  if (key.empty())
    return -1;
  Integer kod = -1;
  if (lookup(key, kod))
    return kod;
  kod = newCode(lastCodeStreet);
  if (kod == -1)
    return -1;
  list_.AddObject(fileName(key), IntToObject(kod));
  lastCodeStreet = std::max(lastCodeStreet, kod + 1);
  if (onStreetsChanged)
    onStreetsChanged();
  return kod;
}

AnsiString StreetDirectory::GetStreetName(Integer Code) const
{
  if (Code == -1)
    return {};
  for (Integer i = 0; i < count(); ++i)
    if (code(i) == Code)
      return name(i);
  return {};
}

Integer StreetDirectory::FindStreetKod(const AnsiString& Name) const
{
  Integer kod = -1;
  return lookup(streetKey(Name), kod) ? kod : -1;
}

Integer StreetDirectory::FindStreetKodNearest(const AnsiString& Name) const
{
  const Integer exact = FindStreetKod(Name);
  if (exact != -1)
    return exact;
  // Stored names are upper-cased for the comparison too: names read from files keep the
  // letter case they were written in, and the words are upper case.
  const std::vector<AnsiString> words = wordsOf(streetKey(Name));
  for (Integer i = 0; i < count(); ++i)
    if (holdsWordsInOrder(AnsiUpperCase(list_.Strings(i)), words))
      return code(i);
  return -1;
}

Integer StreetDirectory::FindObjectAdres(const TQelMapList& objects, Integer Kategoria,
                                         const AnsiString& Street, const AnsiString& House) const
{
  return addresses_.Find(objects, Kategoria, FindStreetKod(Street), AnsiUpperCase(Trim(House)));
}

Integer StreetDirectory::FindObjectAdresNearest(const TQelMapList& objects, Integer Kategoria,
                                                const AnsiString& Street,
                                                const AnsiString& House) const
{
  return addresses_.Find(objects, Kategoria, FindStreetKodNearest(Street), AnsiUpperCase(Trim(House)));
}

void StreetDirectory::OptimizeStreet(const TQelMapList& objects, Integer& lastCodeStreet,
                                     std::span<const TQelMapList* const> alsoUsedBy)
{
  // Address codes are 16-bit, so codes in use fit a table of 0 … kMaxStreetCode.
  std::vector<bool> used(std::size_t(kMaxStreetCode) + 1, false);
  Integer highest = 0;

  // Every record is visited, group members at any depth. A group record normally carries no
  // address; should one carry it anyway, its street is kept as well rather than lost.
  std::vector<const TQelMapList*> pending{&objects};
  for (const TQelMapList* list : alsoUsedBy)
    if (list)
      pending.push_back(list);
  while (!pending.empty()) {
    const TQelMapList* list = pending.back();
    pending.pop_back();
    for (const TQELMapObjectMem& o : *list) {
      if (o.Tag == okGroup && o.Members)
        pending.push_back(o.Members.get());
      if (!o.Adres || !o.AdresData)
        continue;
      for (const Integer kod : {Integer(o.AdresData->Ulica), Integer(o.AdresData->Ulica1)}) {
        if (kod < 0)
          continue;
        used[std::size_t(kod)] = true;
        highest = std::max(highest, kod);
      }
    }
  }

  // The first street in the old directory with each used code stays, with its code.
  std::unordered_map<Integer, AnsiString> firstName;
  for (Integer i = 0; i < count(); ++i)
    firstName.try_emplace(code(i), name(i));
  list_.Clear();
  for (Integer kod = 0; kod <= highest; ++kod) {
    if (!used[std::size_t(kod)])
      continue;
    const auto it = firstName.find(kod);
    if (it != firstName.end())
      list_.AddObject(it->second, IntToObject(kod));
  }
  lastCodeStreet = highest + 1;
}

void StreetDirectory::GetStreetList(TStrings& Strings) const
{
  Strings.Assign(list_);
}

}  // namespace korvane
