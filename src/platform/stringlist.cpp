// stringlist: TStrings' generic operations and TStringList's storage, order and events.
#include "platform/stringlist.h"

#include "platform/streams.h"

#include <algorithm>
#include <utility>

namespace korvane {
namespace {

// Implements the list logic twice over: generic operations that reach items only through virtual
// calls, and a vector-backed list that overrides several of them with direct versions. Loading and
// SetText run through Add and so AddObject, which in a sorted list picks the place and applies the
// duplicate rule. In the vector-backed list, edits of the items sit between changing() and
// changed(), which keep the revision and the events in step. An update batch holds back the
// closing event until its counter returns to zero.
[[noreturn]] void raiseSortedListError()
{
  throw EListError("Operation not allowed on sorted list");
}

}  // namespace

// ---- TStrings ------------------------------------------------------------------------------

void TStrings::checkIndex(Integer index, Integer count)
{
  if (index < 0 || index >= count)
    RaiseListIndexError(index);
}

Integer TStrings::AddObject(const AnsiString& s, void* object)
{
  const Integer index = Count();
  InsertObject(index, s, object);
  return index;
}

Integer TStrings::IndexOf(const AnsiString& s) const
{
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i)
    if (compareStrings(Strings(i), s) == 0)
      return i;
  return -1;
}

Integer TStrings::IndexOfObject(const void* object) const
{
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i)
    if (Objects(i) == object)
      return i;
  return -1;
}

void TStrings::Exchange(Integer index1, Integer index2)
{
  checkIndex(index1, Count());
  checkIndex(index2, Count());
  BeginUpdate();
  // Copies of the first item are needed because the next two calls overwrite it.
  const AnsiString s1 = Strings(index1);
  void* o1 = Objects(index1);
  Put(index1, Strings(index2));
  PutObject(index1, Objects(index2));
  Put(index2, s1);
  PutObject(index2, o1);
  EndUpdate();
}

// newIndex counts positions after the removal: with A B C D, Move(0, 2) deletes A, leaving B C D,
// then inserts at 2 to give B C A D.
void TStrings::Move(Integer curIndex, Integer newIndex)
{
  checkIndex(curIndex, Count());
  checkIndex(newIndex, Count());
  if (curIndex == newIndex)
    return;
  BeginUpdate();
  const AnsiString s = Strings(curIndex);
  void* o = Objects(curIndex);
  Delete(curIndex);
  InsertObject(newIndex, s, o);
  EndUpdate();
}

void TStrings::Assign(const TStrings& source)
{
  // Without this test, Clear would empty the source before it is read.
  if (&source == this)
    return;
  BeginUpdate();
  Clear();
  AddStrings(source);
  EndUpdate();
}

void TStrings::AddStrings(const TStrings& source)
{
  // Snapshot first: adding the list to itself must not chase its own growth.
  std::vector<TStringItem> items;
  const Integer n = source.Count();
  items.reserve(std::size_t(n));
  for (Integer i = 0; i < n; ++i)
    items.push_back({source.Strings(i), source.Objects(i)});
  BeginUpdate();
  for (const TStringItem& item : items)
    AddObject(item.String, item.Object);
  EndUpdate();
}

AnsiString TStrings::Text() const
{
  AnsiString text;
  const Integer n = Count();
  for (Integer i = 0; i < n; ++i) {
    text += Strings(i);
    text += lineBreak_;
  }
  return text;
}

// For "a\r\n\r\nb" the items are "a", "" and "b": each pass takes the text up to a break, then
// skips one CR and one LF directly after it. LF followed by CR therefore counts as two breaks.
// Empty text leaves an empty list.
void TStrings::SetText(const AnsiString& text)
{
  BeginUpdate();
  Clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos)
      end = text.size();
    Add(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r')
      ++end;
    if (end < text.size() && text[end] == '\n')
      ++end;
    start = end;
  }
  EndUpdate();
}

void TStrings::BeginUpdate()
{
  if (updateCount_++ == 0)
    setUpdateState(true);
}

void TStrings::EndUpdate()
{
  // An unmatched EndUpdate is ignored, so the counter never goes negative.
  if (updateCount_ == 0)
    return;
  if (--updateCount_ == 0)
    setUpdateState(false);
}

void TStrings::LoadFromStream(TStream& stream)
{
  // readBytes takes an Integer count, so a larger remainder is refused before the narrowing cast.
  // The bytes are read in full before SetText clears anything, so a failed read leaves the items
  // as they were.
  const int64 left = stream.remaining();
  if (left > INT32_MAX)
    throw EReadError("Stream read error");
  SetText(stream.readBytes(Integer(left)));
}

void TStrings::SaveToStream(TStream& stream) const { stream.writeBytes(Text()); }

void TStrings::LoadFromFile(const QString& fileName)
{
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const QString& fileName) const
{
  TMemoryStream buffer;
  SaveToStream(buffer);
  buffer.SaveToFile(fileName);
}

// ---- TStringList ---------------------------------------------------------------------------

AnsiString TStringList::Strings(Integer index) const
{
  checkIndex(index, Count());
  return items_[std::size_t(index)].String;
}

void TStringList::Put(Integer index, const AnsiString& s)
{
  // The checks come before changing(), so a rejected call fires no event and leaves the revision
  // alone.
  checkUnsorted();
  checkIndex(index, Count());
  changing();
  items_[std::size_t(index)].String = s;
  changed();
}

void* TStringList::Objects(Integer index) const
{
  checkIndex(index, Count());
  return items_[std::size_t(index)].Object;
}

void TStringList::PutObject(Integer index, void* object)
{
  checkIndex(index, Count());
  changing();
  items_[std::size_t(index)].Object = object;
  changed();
}

void TStringList::InsertObject(Integer index, const AnsiString& s, void* object)
{
  checkUnsorted();
  // An index equal to Count() is valid here and appends.
  if (index < 0 || index > Count())
    RaiseListIndexError(index);
  insertItem(index, s, object);
}

void TStringList::Delete(Integer index)
{
  checkIndex(index, Count());
  changing();
  items_.erase(items_.begin() + index);
  changed();
}

void TStringList::Clear()
{
  if (items_.empty())
    return;
  changing();
  items_.clear();
  changed();
}

// In a sorted list, Find supplies either the first equal item or the insertion point. dupIgnore
// returns the existing position and drops the new object pointer; dupAccept inserts ahead of the
// equal items.
Integer TStringList::AddObject(const AnsiString& s, void* object)
{
  if (!sorted_) {
    const Integer index = Count();
    insertItem(index, s, object);
    return index;
  }
  Integer index = 0;
  if (Find(s, index)) {
    switch (duplicates_) {
      case dupIgnore: return index;
      case dupError: throw EListError("String list does not allow duplicates");
      case dupAccept: break;
    }
  }
  insertItem(index, s, object);
  return index;
}

Integer TStringList::IndexOf(const AnsiString& s) const
{
  if (!sorted_)
    return TStrings::IndexOf(s);
  Integer index = 0;
  return Find(s, index) ? index : -1;
}

void TStringList::Exchange(Integer index1, Integer index2)
{
  checkUnsorted();
  checkIndex(index1, Count());
  checkIndex(index2, Count());
  changing();
  std::swap(items_[std::size_t(index1)], items_[std::size_t(index2)]);
  changed();
}

void TStringList::Move(Integer curIndex, Integer newIndex)
{
  checkUnsorted();
  checkIndex(curIndex, Count());
  checkIndex(newIndex, Count());
  if (curIndex == newIndex)
    return;
  changing();
  const auto first = items_.begin();
  // Rotation shifts only the items between the two positions. With A B C D, Move(0, 2) rotates the
  // first three to give B C A D, and Move(3, 1) rotates the last three to give A D B C.
  if (curIndex < newIndex)
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  changed();
}

// The items must already be ordered by compareStrings. In a, c, c, searching "c" gives index 1 and
// true, "b" gives 1 and false, and "d" gives 3 and false; the end test guards the dereference in
// that last case.
bool TStringList::Find(const AnsiString& s, Integer& index) const
{
  const auto it = std::lower_bound(items_.begin(), items_.end(), s,
                                   [this](const TStringItem& item, const AnsiString& key) {
                                     return compareStrings(item.String, key) < 0;
                                   });
  index = Integer(it - items_.begin());
  return it != items_.end() && compareStrings(it->String, s) == 0;
}

void TStringList::SetSorted(bool sorted)
{
  if (sorted == sorted_)
    return;
  if (sorted)
    Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
  if (caseSensitive == caseSensitive_)
    return;
  // Set before sorting, because compareStrings reads this flag.
  caseSensitive_ = caseSensitive;
  if (sorted_)
    Sort();
}

void TStringList::Sort()
{
  // Goes straight to sortBy without checkUnsorted, so SetCaseSensitive can reorder a list that is
  // already marked sorted.
  sortBy([this](const TStringItem& a, const TStringItem& b) { return compareStrings(a.String, b.String); });
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
  checkUnsorted();
  sortBy(compare);
}

void TStringList::sortBy(const TStringListSortCompare& compare)
{
  if (items_.size() < 2)
    return;
  changing();
  std::stable_sort(items_.begin(), items_.end(),
                   [&compare](const TStringItem& a, const TStringItem& b) { return compare(a, b) < 0; });
  changed();
}

void TStringList::setUpdateState(bool updating)
{
  if (!updating && pendingChange_) {
    // Cleared before the handler runs, so a batch opened inside the handler starts with no pending
    // change.
    pendingChange_ = false;
    if (OnChange) {
      const TChangeEvent handler = OnChange;  // the handler may reassign OnChange
      handler(*this);
    }
  }
}

int TStringList::compareStrings(const AnsiString& a, const AnsiString& b) const
{
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Must run before the items are touched. Within a batch the first call fires OnChanging and sets
// pendingChange_, which silences later calls and tells setUpdateState that OnChange is due.
void TStringList::changing()
{
  ++revision_;
  if (!pendingChange_ && OnChanging) {
    const TChangeEvent handler = OnChanging;
    handler(*this);
  }
  if (UpdateCount() > 0)
    pendingChange_ = true;
}

void TStringList::changed()
{
  if (UpdateCount() == 0 && OnChange) {
    const TChangeEvent handler = OnChange;
    handler(*this);
  }
}

// Does no checking itself: callers must pass an index within 0 to Count() that keeps a sorted list
// in order.
void TStringList::insertItem(Integer index, const AnsiString& s, void* object)
{
  changing();
  items_.insert(items_.begin() + index, TStringItem{s, object});
  changed();
}

// Delete and PutObject skip this check, since neither can disturb the order of the strings.
void TStringList::checkUnsorted() const
{
  if (sorted_)
    raiseSortedListError();
}

}  // namespace korvane
