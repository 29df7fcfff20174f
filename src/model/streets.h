// StreetDirectory: the map's street directory (street names and their 16-bit codes) and the
// address searches built on it.
//
// Addresses in object records hold street codes; the directory turns names into codes and
// back. It is a string list sorted by name that ignores duplicates and compares names without
// regard to letter case, Cyrillic included (AnsiCompareText), each item carrying its code.
//
// The counter of the next new code, `LastCodeStreet`, belongs to the map header; the calls
// that hand out or recompute codes take it by reference, so the header stays the truth.
//
//   StreetDirectory streets;
//   streets.onStreetsChanged = [&] { map.LinkRefreshData(false, false); };
//   const Integer code = streets.GetStreetKod(FromUtf8(" Садовая "), header.LastCodeStreet);
//   const Integer pos = streets.FindObjectAdres(objects, -1, FromUtf8("садовая"), "12");
#pragma once

#include "model/addressindex.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"
#include "platform/stringlist.h"

#include <functional>
#include <span>
#include <vector>

namespace korvane {

//! Characters a street name holds in the map file.
inline constexpr int kStreetNameLength = 40;
//! Street codes an address record can hold: 0 … kMaxStreetCode (−1 means no street).
inline constexpr Integer kMaxStreetCode = 32767;

class StreetDirectory {
 public:
  StreetDirectory();
  StreetDirectory(const StreetDirectory&) = delete;
  StreetDirectory& operator=(const StreetDirectory&) = delete;

  // ---- the directory as stored (file readers and writers) -----------------------------------

  //! Number of streets.
  [[nodiscard]] Integer count() const { return list_.Count(); }
  //! Name and code of the street at position i (0 … count()-1) in directory order, which is
  //! the order of names; raises EListError outside.
  [[nodiscard]] AnsiString name(Integer i) const { return list_.Strings(i); }
  [[nodiscard]] Integer code(Integer i) const;
  //! Adds a street exactly as a file gives it (name not trimmed or upper-cased). A name the
  //! directory already holds, in any letter case, is skipped so that the first code wins;
  //! answers whether the street was added. LastCodeStreet is left alone: the file's header
  //! carries its own.
  bool addStreet(const AnsiString& Name, Integer Code);
  //! Empties the directory.
  void clear() { list_.Clear(); }
  //! The directory as file records, in its own order, as the writers store it.
  [[nodiscard]] std::vector<MapStreet> records() const;

  // ---- map operations -----------------------------------------------------------------

  //! The code of Name, trimmed and upper-cased. A name the directory does not hold is added
  //! (cut to kStreetNameLength characters) with the code lastCodeStreet, which then moves
  //! past it, and onStreetsChanged fires. A counter pointing at a code some street holds, or
  //! outside 0 … kMaxStreetCode, yields a free code instead. −1 for an empty or blank name,
  //! and when no 16-bit code is free.
  [[nodiscard]] Integer GetStreetKod(const AnsiString& Name, Integer& lastCodeStreet);
  //! The name of the first street in directory order with that code; "" for −1 or an
  //! unknown code.
  [[nodiscard]] AnsiString GetStreetName(Integer Code) const;
  void GetStreetName(Integer Code, AnsiString& Name) const { Name = GetStreetName(Code); }
  //! The code of the street named Name (trimmed, any letter case), or −1. Never adds.
  [[nodiscard]] Integer FindStreetKod(const AnsiString& Name) const;
  //! FindStreetKod, falling back to the first street in directory order whose name holds the
  //! blank-separated words of Name in their order (cf. "пр мир" for "ПРОСПЕКТ МИРА"). A name
  //! of blanks only matches the first street. −1 when nothing matches.
  [[nodiscard]] Integer FindStreetKodNearest(const AnsiString& Name) const;

  //! List position of the first top-level object of `objects` with the address (Street,
  //! House): its first or its second address. Kategoria ≥ 0 restricts the search to objects
  //! whose Typ equals it; −1 searches every category. Group members are not searched.
  //! −1 when the street is unknown or no object matches.
  [[nodiscard]] Integer FindObjectAdres(const TQelMapList& objects, Integer Kategoria,
                                        const AnsiString& Street, const AnsiString& House) const;
  //! FindObjectAdres with the street found by FindStreetKodNearest.
  [[nodiscard]] Integer FindObjectAdresNearest(const TQelMapList& objects, Integer Kategoria,
                                               const AnsiString& Street,
                                               const AnsiString& House) const;

  //! Drops every street that no address of `objects` (group members included) uses. Kept
  //! streets keep their codes, so no address changes; lastCodeStreet becomes one above the
  //! highest code in use (1 when no address uses any). Addresses in `alsoUsedBy` (records
  //! held outside the map, such as undo snapshots) keep their streets too, so that restoring
  //! such a record never meets a dropped or reassigned code.
  void OptimizeStreet(const TQelMapList& objects, Integer& lastCodeStreet,
                      std::span<const TQelMapList* const> alsoUsedBy = {});

  //! Replaces the content of Strings by the directory's names, each with its code as the
  //! item's object (IntToObject).
  void GetStreetList(TStrings& Strings) const;

  //! Fires after GetStreetKod has added a street; the map points it at its linked-map
  //! refresh. Adding from a file and OptimizeStreet do not fire it.
  std::function<void()> onStreetsChanged;

 private:
  //! Finds the street named key (trimmed and upper-cased) as GetStreetKod stores it.
  [[nodiscard]] bool lookup(const AnsiString& key, Integer& kod) const;
  //! A code for a new street, or −1 when every 16-bit code is taken.
  [[nodiscard]] Integer newCode(Integer lastCodeStreet) const;

  TStringList list_;
  //! Answers FindObjectAdres; rebuilt by itself when the object list changed.
  mutable AddressIndex addresses_;
};

}  // namespace korvane
