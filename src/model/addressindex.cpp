// AddressIndex: a chained hash of (street code, upper-cased house number) over list positions.
#include "model/addressindex.h"

#include <bit>

#include "model/mapobject.h"
#include "platform/ansistring.h"

namespace korvane {

namespace {

//! FNV-1a over the code's bytes, then the house bytes as given by fold.
template <class Fold>
std::uint32_t hashOf(Integer kod, std::string_view house, Fold fold)
{
  std::uint32_t h = 2166136261u;
  const auto mix = [&h](std::uint8_t b) {
    h ^= b;
    h *= 16777619u;
  };
  const auto k = std::uint32_t(kod);
  for (int shift = 0; shift < 32; shift += 8)
    mix(std::uint8_t(k >> shift));
  for (const char c : house)
    mix(fold(Byte(c)));
  // The low bits pick the bucket: spread the high ones into them.
  return h ^ (h >> 15);
}

std::uint32_t storedHash(Integer kod, const AnsiString& house)
{
  return hashOf(kod, house, [](Byte b) { return AnsiUpperChar(b); });
}

std::uint32_t keyHash(Integer kod, std::string_view key)
{
  return hashOf(kod, key, [](Byte b) { return b; });
}

//! The walk's comparison: equal length, and equal once the stored number is upper-cased.
bool sameHouse(const AnsiString& stored, std::string_view key)
{
  if (stored.size() != key.size())
    return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (AnsiUpperChar(Byte(stored[i])) != Byte(key[i]))
      return false;
  return true;
}

}  // namespace

void AddressIndex::rebuild(const TQelMapList& Objects)
{
  list_ = &Objects;
  revision_ = Objects.Revision();
  entries_.clear();
  std::size_t addressed = 0;
  for (const TQELMapObjectMem& o : Objects)
    addressed += (o.Adres && o.AdresData) ? 1 : 0;
  const std::size_t buckets = std::bit_ceil(std::max<std::size_t>(16, addressed));
  heads_.assign(buckets, -1);
  entries_.reserve(addressed);
  const std::uint32_t mask = std::uint32_t(buckets - 1);
  const auto add = [&](std::uint32_t h, Integer pos) {
    Integer& head = heads_[h & mask];
    entries_.push_back({h, pos, head});
    head = Integer(entries_.size() - 1);
  };
  // From the end, each entry put in front of its bucket: every chain ascends in position.
  for (Integer i = Objects.Count() - 1; i >= 0; --i) {
    const TQELMapObjectMem& o = Objects[i];
    if (!o.Adres || !o.AdresData)
      continue;
    const TQELMapAdres& a = *o.AdresData;
    const bool first = a.Ulica != -1;
    const bool second = a.Ulica1 != -1 && !(a.Ulica1 == a.Ulica && a.Dom1 == a.Dom);
    // The second address goes in first, so the first one leads when both share a bucket.
    if (second)
      add(storedHash(a.Ulica1, a.Dom1), i);
    if (first)
      add(storedHash(a.Ulica, a.Dom), i);
  }
}

Integer AddressIndex::Find(const TQelMapList& Objects, Integer Kategoria, Integer Kod, std::string_view HouseKey)
{
  if (Kod == -1)
    return -1;
  if (list_ != &Objects || revision_ != Objects.Revision() || heads_.empty())
    rebuild(Objects);
  const std::uint32_t h = keyHash(Kod, HouseKey);
  for (Integer e = heads_[h & std::uint32_t(heads_.size() - 1)]; e != -1; e = entries_[std::size_t(e)].next) {
    const Entry& entry = entries_[std::size_t(e)];
    if (entry.hash != h || entry.pos >= Objects.Count())
      continue;
    const TQELMapObjectMem& o = Objects[entry.pos];
    if (!o.Adres || !o.AdresData || (Kategoria >= 0 && o.Typ != Kategoria))
      continue;
    const TQELMapAdres& a = *o.AdresData;
    if ((a.Ulica == Kod && sameHouse(a.Dom, HouseKey)) || (a.Ulica1 == Kod && sameHouse(a.Dom1, HouseKey)))
      return entry.pos;
  }
  return -1;
}

std::size_t AddressIndex::MemoryBytes() const
{
  return heads_.capacity() * sizeof(Integer) + entries_.capacity() * sizeof(Entry);
}

}  // namespace korvane
