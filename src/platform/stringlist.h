// stringlist: string lists in the VCL manner. TStrings is the abstract list that routines
// filling or reading "some list of strings" take (a category list, a list box's items);
// TStringList stores the items and adds sorting, duplicate control and change events.
//
// Each item is an AnsiString with an untyped per-item pointer, often an integer code:
//
//   TStringList streets;
//   streets.SetSorted(true);                          // dupIgnore is the default
//   streets.AddObject(FromUtf8("УЛИЦА ЛЕНИНА"), IntToObject(7));
//   Integer i = -1;
//   if (streets.Find(FromUtf8("улица Ленина"), i))   // case-insensitive, Cyrillic too
//     code = ObjectToInt(streets.Objects(i));
#pragma once

#include "platform/ansistring.h"
#include "platform/rtl.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace korvane {

class TStream;

//! What a sorted TStringList does when asked to add a string it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

//! One item: the string and its object pointer (not owned).
struct TStringItem {
  AnsiString String;
  void* Object = nullptr;
};

//! An integer code stored as an item's object, and back.
[[nodiscard]] inline void* IntToObject(std::intptr_t code) { return reinterpret_cast<void*>(code); }
[[nodiscard]] inline std::intptr_t ObjectToInt(const void* object)
{
  return reinterpret_cast<std::intptr_t>(object);
}

//! The abstract list of strings. A position outside the list raises EListError
//! "List index out of bounds (N)".
class TStrings {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  virtual ~TStrings() = default;

  [[nodiscard]] virtual Integer Count() const = 0;
  [[nodiscard]] virtual AnsiString Strings(Integer index) const = 0;
  virtual void Put(Integer index, const AnsiString& s) = 0;
  [[nodiscard]] virtual void* Objects(Integer index) const = 0;
  virtual void PutObject(Integer index, void* object) = 0;
  //! Inserts before index (0 … Count).
  virtual void InsertObject(Integer index, const AnsiString& s, void* object) = 0;
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;
  //! Adds at the end (a sorted list: at its place); answers the item's position.
  virtual Integer AddObject(const AnsiString& s, void* object);
  //! Position of the first item equal to s in the list's comparison, or -1.
  [[nodiscard]] virtual Integer IndexOf(const AnsiString& s) const;
  virtual void Exchange(Integer index1, Integer index2);
  //! Takes the item at curIndex out and puts it back at newIndex (both 0 … Count - 1).
  virtual void Move(Integer curIndex, Integer newIndex);
  //! Replaces the items (strings and objects) with those of source.
  virtual void Assign(const TStrings& source);

  Integer Add(const AnsiString& s) { return AddObject(s, nullptr); }
  void Insert(Integer index, const AnsiString& s) { InsertObject(index, s, nullptr); }
  [[nodiscard]] AnsiString operator[](Integer index) const { return Strings(index); }
  [[nodiscard]] Integer IndexOfObject(const void* object) const;
  void AddStrings(const TStrings& source);

  //! Every item followed by LineBreak().
  [[nodiscard]] AnsiString Text() const;
  //! Replaces the items by the lines of text; a line ends at CR LF, CR or LF, and a final
  //! line break does not start another item.
  void SetText(const AnsiString& text);
  [[nodiscard]] const AnsiString& LineBreak() const { return lineBreak_; }
  void SetLineBreak(const AnsiString& lineBreak) { lineBreak_ = lineBreak; }

  //! Brackets a batch of changes: change notices wait until the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  [[nodiscard]] Integer UpdateCount() const { return updateCount_; }

  //! Reads the lines from the stream's position to its end.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  //! Lines of Windows-1251 bytes. Saving replaces the file only once all is written.
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName) const;

 protected:
  //! Called when an update batch opens (true) and when the outermost one closes (false).
  virtual void setUpdateState(bool /*updating*/) {}
  //! The comparison behind IndexOf: case-insensitive, Cyrillic-aware, by default.
  [[nodiscard]] virtual int compareStrings(const AnsiString& a, const AnsiString& b) const
  {
    return AnsiCompareText(a, b);
  }
  //! Raises the list index error unless 0 <= index < count.
  static void checkIndex(Integer index, Integer count);

 private:
  Integer updateCount_ = 0;
  AnsiString lineBreak_ = "\r\n";
};

//! A list of strings held in memory.
//!
//! Sorted lists keep their order by the list's comparison (AnsiCompareText, or
//! AnsiCompareStr when CaseSensitive), look strings up by binary search and honour
//! Duplicates when adding; Put, Insert, Exchange, Move and CustomSort would break the order
//! and raise EListError "Operation not allowed on sorted list" there. Unsorted lists accept
//! any string whatever Duplicates says.
//!
//! OnChanging fires before and OnChange after each change. Inside BeginUpdate … EndUpdate the
//! first change fires OnChanging and the closing EndUpdate fires OnChange once, and only when
//! something changed.
class TStringList : public TStrings {
 public:
  using TStringListSortCompare = std::function<int(const TStringItem&, const TStringItem&)>;
  using TChangeEvent = std::function<void(TStringList& sender)>;

  TStringList() = default;
  ~TStringList() override = default;

  [[nodiscard]] Integer Count() const override { return Integer(items_.size()); }
  [[nodiscard]] AnsiString Strings(Integer index) const override;
  void Put(Integer index, const AnsiString& s) override;
  [[nodiscard]] void* Objects(Integer index) const override;
  void PutObject(Integer index, void* object) override;
  void InsertObject(Integer index, const AnsiString& s, void* object) override;
  void Delete(Integer index) override;
  void Clear() override;
  Integer AddObject(const AnsiString& s, void* object) override;
  [[nodiscard]] Integer IndexOf(const AnsiString& s) const override;
  void Exchange(Integer index1, Integer index2) override;
  void Move(Integer curIndex, Integer newIndex) override;

  //! Binary search of a list in sorted order: true when s is present, with index at its
  //! first occurrence; otherwise false, with index where s would be inserted.
  [[nodiscard]] bool Find(const AnsiString& s, Integer& index) const;

  [[nodiscard]] bool Sorted() const { return sorted_; }
  //! Turning sorting on sorts the list (existing duplicates stay).
  void SetSorted(bool sorted);
  [[nodiscard]] TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  [[nodiscard]] bool CaseSensitive() const { return caseSensitive_; }
  //! A sorted list is sorted again by the new comparison.
  void SetCaseSensitive(bool caseSensitive);

  //! Sorts by the list's comparison; equal strings keep their relative order.
  void Sort();
  //! Sorts an unsorted list by compare (negative, zero, positive); stable.
  void CustomSort(const TStringListSortCompare& compare);

  TChangeEvent OnChange;
  TChangeEvent OnChanging;

  //! Grows with every change of the entries (inside an update batch too), so a reader may
  //! keep what it derived from the list until the number moves.
  [[nodiscard]] std::uint64_t Revision() const { return revision_; }

 protected:
  //! For derived lists whose own data changed outside the entries.
  void touchRevision() { ++revision_; }
  void setUpdateState(bool updating) override;
  [[nodiscard]] int compareStrings(const AnsiString& a, const AnsiString& b) const override;

 private:
  void changing();
  void changed();
  void insertItem(Integer index, const AnsiString& s, void* object);
  void sortBy(const TStringListSortCompare& compare);
  void checkUnsorted() const;

  std::vector<TStringItem> items_;
  TDuplicates duplicates_ = dupIgnore;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool pendingChange_ = false;  // a change happened inside the open update batch
  std::uint64_t revision_ = 0;
};

}  // namespace korvane
