// TQelMapList: the ordered list of map object records (the map's object list, every
// group's member list and the working lists).
//
// Records are held by value in one contiguous vector, so painting and the spatial index
// can scan a million objects without chasing pointers. A record's detail block, member
// list, address record and extension record are shared: `Get` hands out a copy that
// refers to the same data, as a byte copy of the record would, and nothing can dangle.
// `CopyObject` and `CloneObject` make deep copies that share nothing with their source.
//
//   TQelMapList list;
//   const Integer i = list.AddObjectFile(head, MakeDetail(bytes));
//   TQELMapObjectMem rec = list.Get(i);   // shares rec.Detail with the list
//   list.DeleteObject(i);                 // the list lets go; rec still holds its bytes
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "model/mapobject.h"
#include "platform/rtl.h"

namespace korvane {

//! The detail reference handed to AddObjectFile / InsertObjectFile: a detail block for
//! kinds 0..7, a member list for a group, or nothing. Converts implicitly from either
//! shared pointer and from nullptr, so callers write `list.AddObjectFile(head, bytes)`.
struct DetailRef {
  DetailRef(std::nullptr_t = nullptr) {}  // NOLINT(google-explicit-constructor)
  DetailRef(DetailPtr detail)  // NOLINT(google-explicit-constructor)
      : Detail(std::move(detail)) {}
  DetailRef(SharedRef<TQelMapList> members)  // NOLINT(google-explicit-constructor)
      : Members(std::move(members)) {}

  DetailPtr Detail;
  SharedRef<TQelMapList> Members;
};

class TQelMapList {
 public:
  //! Large record arrays are mapped on their own (sharedblock.h: AllocateArray).
  using container = std::vector<TQELMapObjectMem, ArrayAllocator<TQELMapObjectMem>>;
  using iterator = container::iterator;
  using const_iterator = container::const_iterator;

  TQelMapList() = default;
  //! A copy holds what its source holds, so it keeps the source's Revision.
  TQelMapList(const TQelMapList&) = default;
  TQelMapList& operator=(const TQelMapList&) = default;
  //! The source is left empty with a new Revision.
  TQelMapList(TQelMapList&& other) noexcept;
  TQelMapList& operator=(TQelMapList&& other) noexcept;
  ~TQelMapList() { releaseAll(); }

  //! A stamp of the list's content, unique across every list of the process: it takes a new
  //! value with each change of the records through the list's methods, and with each use of
  //! the mutable accessors (ref, mutable Items, begin and end), which may change them. A
  //! reader may keep what it derived from the records (the address hash) while it is equal.
  //! Changing a shared address or detail through a copy held elsewhere (an edit buffer)
  //! does not move it: such a change reaches the list through Put.
  [[nodiscard]] std::uint64_t Revision() const { return revision_; }

  [[nodiscard]] Integer Count() const { return static_cast<Integer>(items_.size()); }

  //! Appends a copy of the record (sharing its references); returns its index, Count()-1.
  Integer AddObjectMem(const TQELMapObjectMem& Obj);
  //! As above, taking the record's references over instead of sharing them.
  Integer AddObjectMem(TQELMapObjectMem&& Obj);
  //! Appends a record built from the head `Obj` and the given references. The Adres and
  //! Extra flags follow the references given, so the record is consistent whatever the
  //! head's flags said.
  Integer AddObjectFile(const TQELMapObject& Obj, DetailRef Detail,
                        SharedRef<TQELMapAdres> AdresData = nullptr,
                        SharedRef<ExtraRecord> ExtraData = nullptr);
  //! Appends a record with every field zero and no references, for a reader to fill in
  //! place; the reference stays valid while nothing is added beyond the room reserved.
  TQELMapObjectMem& AddEmpty()
  {
    touch();
    return items_.emplace_back();
  }
  //! As AddEmpty, for a reader filling a new list whose Revision no one has taken yet: the
  //! Revision it was made with stays, as no reader can hold anything derived from it.
  TQELMapObjectMem& AddEmptyUnseen() { return items_.emplace_back(); }
  //! For readers that construct records in place, several at once, in a new list whose
  //! Revision no one has taken yet: room for `n` records after the last one, not
  //! constructed. The readers construct each record at its place (std::construct_at), and
  //! AdoptUnseen(n) then makes them the list's; until then the list neither sees nor
  //! destroys them, and nothing else may be added.
  [[nodiscard]] TQELMapObjectMem* RoomUnseen(Integer n)
  {
    items_.reserve(items_.size() + (n > 0 ? static_cast<std::size_t>(n) : 0));
    return items_.data() + items_.size();
  }
  //! Takes the `n` records constructed in the room RoomUnseen(n) gave as the list's last.
  void AdoptUnseen(Integer n)
  {
    assert(n >= 0 && items_.size() + static_cast<std::size_t>(n) <= items_.capacity());
    for (Integer i = 0; i < n; ++i)
      items_.emplace_back(AdoptConstructed{});
  }
  //! Inserts before `Index` (0 .. Count()); raises EListError otherwise.
  void InsertObjectMem(Integer Index, const TQELMapObjectMem& Obj);
  void InsertObjectFile(Integer Index, const TQELMapObject& Obj, DetailRef Detail,
                        SharedRef<TQELMapAdres> AdresData = nullptr,
                        SharedRef<ExtraRecord> ExtraData = nullptr);

  //! A copy of record `Index` that shares the list's data; raises EListError when out of range.
  [[nodiscard]] TQELMapObjectMem Get(Integer Index) const;
  //! Position of the first of the first Count objects whose Kode is ID (Count clamped to
  //! the list), -1 when none.
  [[nodiscard]] Integer FindKode(Integer ID, Integer Count) const;
  [[nodiscard]] TQELMapObjectMem GetMapObject(Integer Index) const { return Get(Index); }
  //! Replaces the whole record, references included (0 <= Index < Count()).
  void Put(Integer Index, const TQELMapObjectMem& Obj);
  //! As Put, except that an Index at or beyond Count() appends the record.
  void PutMapObject(Integer Index, const TQELMapObjectMem& Obj);

  //! Removes record `Index` and lets go of everything it refers to. Data still shared
  //! with a copy held elsewhere (an edit buffer, an undo snapshot) lives on there.
  void DeleteObject(Integer Index);
  //! Removes the records at Positions, which ascend strictly, in one pass: the list ends as
  //! DeleteObject on each of them from the last would leave it. Raises EListError for a
  //! position outside the list or out of order, changing nothing.
  void DeleteObjects(std::span<const Integer> Positions);
  //! Inserts Objs[i] so that it ends at Positions[i], in one pass: the list ends as
  //! InsertObjectMem(Positions[i], Objs[i]) for each i in turn would leave it. Positions
  //! ascend strictly and Positions[i] is at most Count() + i; otherwise EListError, and
  //! nothing changes. Objs holds as many records as Positions, none of them in this list.
  void InsertObjects(std::span<const Integer> Positions, std::span<const TQELMapObjectMem> Objs);
  //! Removes every record.
  void Clear();

  //! A deep copy: new detail bytes, new member list (members copied recursively), new
  //! address and extension records. Every field, Kode included, is kept.
  [[nodiscard]] static TQELMapObjectMem CopyObject(const TQELMapObjectMem& Obj);
  //! A deep copy shifted by (DX, DY) that takes its identifier from `Code` and increments
  //! it; a group's members take the following identifiers, depth first. The box corners
  //! are not recomputed: the caller runs RaschetMapObject before using the clone.
  [[nodiscard]] static TQELMapObjectMem CloneObject(const TQELMapObjectMem& Obj, Integer& Code,
                                                    Single DX, Single DY);
  //! Bytes of the record's detail block (for a group: its member count).
  [[nodiscard]] static Integer GetSizeDetail(const TQELMapObjectMem& Obj)
  {
    return korvane::GetSizeDetail(Obj);
  }

  // ---- fast access for painting, hit testing and the index ------------------------
  //! Unchecked access (checked by assert in debug builds).
  [[nodiscard]] const TQELMapObjectMem& operator[](Integer Index) const
  {
    assert(Index >= 0 && Index < Count());
    return items_[static_cast<std::size_t>(Index)];
  }
  //! Unchecked mutable access to the stored record (checked by assert in debug builds).
  [[nodiscard]] TQELMapObjectMem& ref(Integer Index)
  {
    assert(Index >= 0 && Index < Count());
    touch();
    return items_[static_cast<std::size_t>(Index)];
  }
  //! Checked access; raises EListError when out of range.
  [[nodiscard]] const TQELMapObjectMem& Items(Integer Index) const;
  [[nodiscard]] TQELMapObjectMem& Items(Integer Index);

  [[nodiscard]] iterator begin()
  {
    touch();
    return items_.begin();
  }
  [[nodiscard]] iterator end()
  {
    touch();
    return items_.end();
  }
  [[nodiscard]] const_iterator begin() const { return items_.begin(); }
  [[nodiscard]] const_iterator end() const { return items_.end(); }
  [[nodiscard]] bool empty() const { return items_.empty(); }
  void reserve(Integer n) { items_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }

 private:
  void checkIndex(Integer Index) const;
  //! Lets go of the records' detail, address and extension blocks in one pass (BlockReleaser);
  //! the records stay, without them.
  void releaseAll() noexcept;
  //! Gives the list a new Revision.
  void touch() { revision_ = NextRevision(); }
  [[nodiscard]] static std::uint64_t NextRevision();
  [[nodiscard]] static TQELMapObjectMem build(const TQELMapObject& Obj, DetailRef Detail,
                                              SharedRef<TQELMapAdres> AdresData,
                                              SharedRef<ExtraRecord> ExtraData);

  container items_;
  std::uint64_t revision_ = NextRevision();
};

//! Lets go of every record of `list` on a helper thread, as the list's destructor would, so
//! that the caller does not wait for it (a replaced map's million records). The list is left
//! empty. Blocks the records share with copies kept elsewhere (an undo snapshot, an edit
//! buffer, a drawing list) live on with those copies, which may be used and dropped meanwhile
//! on any thread: the counts are atomic, and a block is freed only by whoever drops its last
//! reference. One list is released at a time: a call made while the last one is still being
//! released waits for it first, so at most one handed-over list is ever held. Where no
//! thread can be had (or while the process exits), the list is released here.
void ReleaseInBackground(TQelMapList&& list);
//! Returns once every list handed to ReleaseInBackground has been released.
void WaitForBackgroundReleases();

}  // namespace korvane
