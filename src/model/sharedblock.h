// Shared blocks of a map object record: the detail block (DetailBlock through DetailPtr) and
// the small records a record refers to (SharedRef<T>: the address, the extension record and a
// group's member list).
//
// Both are intrusively counted references: one allocation holds the count and the data, and
// the reference in the record is one pointer. Copies of a reference share the data, as copies
// of a record do; the last one frees it. Counting is atomic, so records may be copied on
// several threads at once (changing shared data is not made safe by that).
//
//   DetailPtr block = MakeDetail(5 * kVertexRecordSize);   // five zero vertices
//   DetailPtr same = block;                                // shares the bytes
//   block->resize(48);                                     // `same` sees 48 bytes too
//   SharedRef<TQELMapAdres> a = MakeShared<TQELMapAdres>();
//
// A detail block keeps its address for its whole life, whatever it is resized to: its first
// bytes live in the same allocation as its header, and bytes that outgrow that room move to a
// buffer of their own, which the block then points to.
//
// A reader that makes many blocks at once takes them from a BlockSlab: large chunks, aligned
// to their size, from which blocks are cut by bumping a pointer. A slab block carries no
// malloc header and no pointer to its chunk: the chunk is found by masking the block's
// address, and its header counts the blocks still alive in it. The chunk is freed when that
// count reaches zero and no slab fills it any more, so a block may outlive its slab and the
// list it was read into (copies in an undo snapshot, an edit buffer, another list).
//
//   BlockSlab slab;
//   DetailPtr block = MakeDetail(slab, bytes);               // cut from the slab's chunk
//   SharedRef<TQELMapAdres> a = MakeShared<TQELMapAdres>(slab, adres);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl.h"

namespace korvane {

//! A detail block's bytes as a plain value (building blocks, comparing them in tests).
using DetailBytes = std::vector<Byte>;

class DetailPtr;
class BlockSlab;

//! The most bytes a detail block holds (4 GiB − 1).
inline constexpr std::size_t kMaxDetailBlock = 0xFFFFFFFFu;

// ---- slabs ----------------------------------------------------------------------------------

//! The header at the start of every slab chunk.
struct SlabChunk {
  //! While a slab fills the chunk: kFillerHold less the blocks freed so far (the blocks it
  //! hands out are not counted one by one). Once the slab lets go of it: the blocks alive.
  std::atomic<std::uint32_t> live{kFillerHold};
  //! More than the blocks a chunk can hold, so that frees while it is filled never reach 0.
  static constexpr std::uint32_t kFillerHold = std::uint32_t(1) << 30;
};

//! Bytes of one slab chunk; chunks are aligned to it.
inline constexpr std::size_t kSlabChunkBytes = std::size_t(1) << 21;
//! The largest allocation a slab serves; larger ones go to the heap.
inline constexpr std::size_t kSlabLargest = std::size_t(1) << 14;
static_assert(kSlabLargest <= 0xFFFF, "a slab block's room fits its 16-bit field");
//! Alignment of every slab allocation.
inline constexpr std::size_t kSlabAlign = 8;

//! The chunk holding slab memory at p.
[[nodiscard]] inline SlabChunk* SlabChunkOf(const void* p) noexcept
{
  return reinterpret_cast<SlabChunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabChunkBytes - 1));
}

//! Returns `bytes` bytes at p, allocated from a slab, to their chunk: the chunk is freed with
//! its last block once no slab fills it.
void SlabFree(void* p, std::size_t bytes) noexcept;

//! Chunks alive in the process and their bytes, and the bytes of the large arrays mapped by
//! AllocateArray (for measuring a loaded map's memory).
struct SlabUsage {
  std::size_t chunks = 0;
  std::size_t bytes = 0;
  std::size_t arrayBytes = 0;
};
[[nodiscard]] SlabUsage SlabUsageNow() noexcept;

//! Memory for a large array (the records of a list): from `kLargeArrayBytes` on, mapped on
//! its own, aligned to kSlabChunkBytes and marked for large pages (a hint, ignored where
//! the system has none); below it, from the heap. Raises std::bad_alloc.
[[nodiscard]] void* AllocateArray(std::size_t bytes);
//! Frees what AllocateArray(bytes) gave.
void FreeArray(void* p, std::size_t bytes) noexcept;
inline constexpr std::size_t kLargeArrayBytes = std::size_t(4) << 20;
//! Gives the pages wholly within bytes [from, to) of an array from AllocateArray(arrayBytes)
//! back to the system when the array is mapped on its own (their bytes then read as zeros);
//! does nothing for other arrays. For bytes no one reads again.
void ReleaseArrayPages(void* array, std::size_t arrayBytes, std::size_t from, std::size_t to) noexcept;

//! Handed to a record vector's emplace_back for an element that its reader has already
//! constructed in the vector's room: ArrayAllocator then constructs nothing.
struct AdoptConstructed {};

//! The allocator of a list's record vector, over AllocateArray.
template <class T>
struct ArrayAllocator {
  using value_type = T;
  ArrayAllocator() = default;
  template <class U>
  ArrayAllocator(const ArrayAllocator<U>&) noexcept  // NOLINT(google-explicit-constructor)
  {
  }
  [[nodiscard]] T* allocate(std::size_t n)
  {
    if (n > std::size_t(-1) / sizeof(T))
      throw std::bad_array_new_length();
    return static_cast<T*>(AllocateArray(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeArray(p, n * sizeof(T)); }
  //! The object at p lives already (see AdoptConstructed); other constructions are the
  //! standard ones.
  template <class U>
  void construct(U*, AdoptConstructed) noexcept {}
  friend bool operator==(const ArrayAllocator&, const ArrayAllocator&) noexcept { return true; }
};

//! Prepares memory a reader is about to fill, on a thread of its own, so that the system's
//! clearing of fresh pages overlaps the reading instead of stalling it: the next chunk of a
//! BlockSlab (one at a time, mapped with its pages present), and the pages of a large record
//! array a few megabytes ahead of where it is being filled. A hint that fails soft: when no
//! chunk is ready the slab maps its own, and pages the system cannot make present ahead are
//! cleared on first touch as before. The supply never holds more than the one chunk it has
//! ready; a chunk not taken is freed with the supply. Its methods are for one thread (the
//! reader's).
class PageSupply {
 public:
  PageSupply();
  PageSupply(const PageSupply&) = delete;
  PageSupply& operator=(const PageSupply&) = delete;
  //! Stops the thread and frees the chunk not taken.
  ~PageSupply();

  //! The array [p, p + bytes) from AllocateArray(bytes) is about to be filled from its start.
  //! Only arrays mapped on their own are prepared; for others this does nothing.
  void aheadOfArray(void* p, std::size_t bytes) noexcept;
  //! The array's first `bytes` are filled: the pages ahead of them are prepared next.
  void arrayFilled(std::size_t bytes) noexcept;
  //! A chunk ready for a slab (kSlabChunkBytes, aligned to them, not yet begun), or nullptr.
  [[nodiscard]] void* takeChunk() noexcept;

  //! Bytes of memory ahead of the filled part of an array that the supply prepares.
  static constexpr std::size_t kArrayAhead = std::size_t(8) << 20;

 private:
  struct State;
  State* s_;
};

//! A filler of slab chunks. Each allocation is cut from the current chunk; a full chunk is
//! let go (it lives on while its blocks do) and a new one begun. Not for concurrent use;
//! the blocks it made may be used and freed on any thread.
class BlockSlab {
 public:
  BlockSlab() = default;
  BlockSlab(const BlockSlab&) = delete;
  BlockSlab& operator=(const BlockSlab&) = delete;
  ~BlockSlab() { retire(); }

  //! `bytes` (1 .. kSlabLargest) bytes aligned to kSlabAlign, counted as one block of the
  //! chunk; raises std::bad_alloc when no chunk can be had.
  [[nodiscard]] void* allocate(std::size_t bytes)
  {
    const std::size_t room = roomFor(bytes);
    if (std::size_t(end_ - next_) < room)
      begin();
    void* p = next_;
    next_ += room;
    ++handed_;  // entered into the chunk's count when the slab lets go of it
    unpoison(p, bytes);
    return p;
  }

  //! Room an allocation of `bytes` takes in a chunk.
  [[nodiscard]] static constexpr std::size_t roomFor(std::size_t bytes)
  {
    return (bytes + kSlabAlign - 1) & ~(kSlabAlign - 1);
  }

  //! Chunks after the first are taken from `supply` when it has one ready (it must outlive
  //! the slab's filling); nullptr maps every chunk here.
  void supplyFrom(PageSupply* supply) noexcept { supply_ = supply; }

 private:
  //! Lets the current chunk go and begins a new one.
  void begin();
  //! Lets the current chunk go: it is freed with its last block.
  void retire() noexcept;
  static void unpoison(void* p, std::size_t bytes) noexcept;

  SlabChunk* chunk_ = nullptr;
  Byte* next_ = nullptr;
  Byte* end_ = nullptr;
  std::size_t begun_ = 0;  //!< chunks begun so far
  std::uint32_t handed_ = 0;  //!< blocks cut from the current chunk
  PageSupply* supply_ = nullptr;
};

//! The bytes of one detail block: a vector-like view of its storage. Made only by MakeDetail
//! and held through DetailPtr. At most 4 GiB − 1 bytes; larger sizes raise std::length_error.
class DetailBlock {
 public:
  using value_type = Byte;
  using size_type = std::size_t;
  using iterator = Byte*;
  using const_iterator = const Byte*;

  DetailBlock(const DetailBlock&) = delete;
  DetailBlock& operator=(const DetailBlock&) = delete;

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] Byte* data() { return external_ ? outside() : inside(); }
  [[nodiscard]] const Byte* data() const { return external_ ? outside() : inside(); }
  [[nodiscard]] Byte& operator[](std::size_t i) { return data()[i]; }
  [[nodiscard]] const Byte& operator[](std::size_t i) const { return data()[i]; }
  [[nodiscard]] iterator begin() { return data(); }
  [[nodiscard]] iterator end() { return data() + size_; }
  [[nodiscard]] const_iterator begin() const { return data(); }
  [[nodiscard]] const_iterator end() const { return data() + size_; }
  [[nodiscard]] std::span<const Byte> bytes() const { return {data(), size_}; }

  //! New bytes are `fill`; the block stays where it is.
  void resize(std::size_t n, Byte fill = 0);
  //! Inserts n bytes of `value` before pos; returns the first of them.
  iterator insert(const_iterator pos, std::size_t n, Byte value);
  //! Removes [first, last); returns the byte after them.
  iterator erase(const_iterator first, const_iterator last);

  //! Whether the block was cut from a slab (else it has a heap allocation of its own).
  [[nodiscard]] bool inSlab() const { return slabRoom_ != 0; }
  //! Bytes the block takes: its header and first room (in a slab, or on the heap without
  //! malloc's own overhead), plus the buffer of its own it may have grown into.
  [[nodiscard]] std::size_t footprint() const;

  //! A plain copy of the bytes.
  operator DetailBytes() const { return DetailBytes(begin(), end()); }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const DetailBlock& a, const DetailBlock& b) { return equal(a.bytes(), b.bytes()); }
  friend bool operator==(const DetailBlock& a, const DetailBytes& b) { return equal(a.bytes(), b); }

  //! Bytes allocated with the header; a block of n bytes is made with max(n, this) of them.
  static constexpr std::size_t kMinInline = sizeof(Byte*);

 private:
  friend class DetailPtr;
  friend DetailPtr MakeDetail(std::span<const Byte>);
  friend DetailPtr MakeDetail(std::size_t, Byte);
  friend DetailPtr MakeDetail(BlockSlab&, std::span<const Byte>);
  friend DetailPtr MakeDetail(BlockSlab&, std::size_t, Byte);
  friend class BlockReleaser;

  DetailBlock(std::uint32_t room, std::uint16_t slabRoom) : capacity_(room), slabRoom_(slabRoom) {}
  ~DetailBlock();

  [[nodiscard]] static bool equal(std::span<const Byte> a, std::span<const Byte> b);
  //! A block with room for n bytes, cut from `slab` when given and small enough.
  [[nodiscard]] static DetailBlock* create(std::size_t n, BlockSlab* slab);
  //! The bodies of MakeDetail: a block of n bytes of `fill`, or a copy of `bytes`, cut from
  //! `slab` as create cuts it (null: from the heap).
  [[nodiscard]] static DetailPtr makeFilled(BlockSlab* slab, std::size_t n, Byte fill);
  [[nodiscard]] static DetailPtr makeCopy(BlockSlab* slab, std::span<const Byte> bytes);
  static void destroy(DetailBlock* block);

  [[nodiscard]] Byte* inside() { return reinterpret_cast<Byte*>(this + 1); }
  [[nodiscard]] const Byte* inside() const { return reinterpret_cast<const Byte*>(this + 1); }
  [[nodiscard]] Byte* outside() const;
  //! Makes room for at least n bytes, keeping the first size_ of them.
  void reserve(std::size_t n);

  std::atomic<std::uint32_t> refs_{1};
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  bool external_ = false;  //!< the bytes are in a buffer of their own, its address inside()
  std::uint16_t slabRoom_ = 0;  //!< bytes taken in a slab chunk, header included; 0 on the heap
};

static_assert(sizeof(DetailBlock) == 16, "a detail block's header is 16 bytes");

//! What DetailPtr and SharedRef have in common: one pointer to an intrusively counted
//! allocation (`Node`), copied, moved, swapped and compared as a shared reference. `Ref`, the
//! reference derived from it, does the counting in three static functions: `retain(Node*)`
//! adds a count, `release(Node*)` drops one and frees the allocation with the last, and
//! `count(const Node*)` answers the references there are.
template <class Ref, class Node>
class CountedRef {
 public:
  CountedRef() noexcept = default;
  CountedRef(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  CountedRef(const CountedRef& other) noexcept : p_(other.p_)
  {
    if (p_)
      Ref::retain(p_);
  }
  CountedRef(CountedRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  CountedRef& operator=(const CountedRef& other) noexcept
  {
    CountedRef(other).swap(*this);
    return *this;
  }
  CountedRef& operator=(CountedRef&& other) noexcept
  {
    CountedRef(std::move(other)).swap(*this);
    return *this;
  }
  CountedRef& operator=(std::nullptr_t) noexcept
  {
    reset();
    return *this;
  }
  ~CountedRef()
  {
    if (p_)
      Ref::release(p_);
  }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { CountedRef().swap(*this); }
  void swap(CountedRef& other) noexcept { std::swap(p_, other.p_); }
  //! References to the allocation, this one included; 0 without one.
  [[nodiscard]] long use_count() const noexcept { return p_ ? long(Ref::count(p_)) : 0; }

  friend bool operator==(const CountedRef& a, const CountedRef& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const CountedRef& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 protected:
  //! Takes over the count an allocation was made with.
  explicit CountedRef(Node* adopted) noexcept : p_(adopted) {}

  Node* p_ = nullptr;
};

//! The reference to a detail block a record holds: one pointer, shared ownership.
class DetailPtr : public CountedRef<DetailPtr, DetailBlock> {
 public:
  using CountedRef::CountedRef;
  using CountedRef::operator=;

  [[nodiscard]] DetailBlock* get() const noexcept { return p_; }
  DetailBlock* operator->() const noexcept { return p_; }
  DetailBlock& operator*() const noexcept { return *p_; }

 private:
  friend CountedRef;
  friend class DetailBlock;
  friend class BlockReleaser;
  explicit DetailPtr(DetailBlock* adopted) noexcept : CountedRef(adopted) {}

  static void retain(DetailBlock* block) noexcept { block->refs_.fetch_add(1, std::memory_order_relaxed); }
  static void release(DetailBlock* block) noexcept
  {
    if (block->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      DetailBlock::destroy(block);
  }
  static std::uint32_t count(const DetailBlock* block) noexcept
  {
    return block->refs_.load(std::memory_order_relaxed);
  }
};

//! A new block of n bytes of `fill`.
[[nodiscard]] DetailPtr MakeDetail(std::size_t n = 0, Byte fill = 0);
//! A new block holding a copy of `bytes`.
[[nodiscard]] DetailPtr MakeDetail(std::span<const Byte> bytes);
[[nodiscard]] inline DetailPtr MakeDetail(const DetailBytes& bytes) { return MakeDetail(std::span<const Byte>(bytes)); }
[[nodiscard]] inline DetailPtr MakeDetail(const DetailBlock& bytes) { return MakeDetail(bytes.bytes()); }
[[nodiscard]] inline DetailPtr MakeDetail(std::initializer_list<Byte> bytes)
{
  return MakeDetail(std::span<const Byte>(bytes.begin(), bytes.size()));
}
//! As above, cut from `slab` (a block too large for it gets its own heap allocation).
[[nodiscard]] DetailPtr MakeDetail(BlockSlab& slab, std::size_t n, Byte fill = 0);
[[nodiscard]] DetailPtr MakeDetail(BlockSlab& slab, std::span<const Byte> bytes);

//! The count every SharedRef allocation starts with.
struct SharedCount {
  //! Set in `refs` when the allocation was cut from a slab chunk (else it is one heap
  //! allocation); the count is the bits below it.
  static constexpr std::uint32_t kSlabBit = std::uint32_t(1) << 31;
  static constexpr std::uint32_t kCountMask = kSlabBit - 1;

  [[nodiscard]] bool inSlab() const noexcept { return (refs.load(std::memory_order_relaxed) & kSlabBit) != 0; }

  std::atomic<std::uint32_t> refs{1};
};

//! One allocation of a SharedRef: the count, then the value.
template <class T>
struct SharedBox : SharedCount {
  template <class... A>
  explicit SharedBox(A&&... args) : value(std::forward<A>(args)...) {}
  T value;
};

//! Destroys the value of a SharedRef's allocation and frees it, to the heap or its slab.
template <class T>
void FreeSharedBox(SharedCount* count)
{
  auto* box = static_cast<SharedBox<T>*>(count);
  if (!box->inSlab()) {
    delete box;
    return;
  }
  box->~SharedBox<T>();
  SlabFree(box, sizeof(SharedBox<T>));
}

//! Frees a SharedRef's allocation. A type that is only declared where records are copied and
//! destroyed (the member list in mapobject.h) declares an explicit specialisation, defined
//! where the type is complete (as FreeSharedBox<T>).
template <class T>
void DestroySharedBox(SharedCount* box)
{
  FreeSharedBox<T>(box);
}

//! A shared reference to one T, counted in the same allocation as the T.
template <class T>
class SharedRef : public CountedRef<SharedRef<T>, SharedCount> {
  using Base = CountedRef<SharedRef<T>, SharedCount>;

 public:
  using element_type = T;
  using Base::Base;
  using Base::operator=;

  [[nodiscard]] T* get() const noexcept
  {
    return this->p_ ? &static_cast<SharedBox<T>*>(this->p_)->value : nullptr;
  }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }
  //! Whether the value was cut from a slab.
  [[nodiscard]] bool inSlab() const noexcept { return this->p_ && this->p_->inSlab(); }

  template <class U, class... A>
  friend SharedRef<U> MakeShared(A&&... args);
  template <class U, class... A>
  friend SharedRef<U> MakeShared(BlockSlab& slab, A&&... args);
  friend class BlockReleaser;

 private:
  friend Base;
  explicit SharedRef(SharedCount* adopted) noexcept : Base(adopted) {}

  static void retain(SharedCount* box) noexcept { box->refs.fetch_add(1, std::memory_order_relaxed); }
  static void release(SharedCount* box) noexcept
  {
    if ((box->refs.fetch_sub(1, std::memory_order_acq_rel) & SharedCount::kCountMask) == 1)
      DestroySharedBox<T>(box);
  }
  static std::uint32_t count(const SharedCount* box) noexcept
  {
    return box->refs.load(std::memory_order_relaxed) & SharedCount::kCountMask;
  }
};

static_assert(sizeof(DetailPtr) == sizeof(void*) && std::is_nothrow_move_constructible_v<DetailPtr>,
              "a detail reference is one pointer, moved without throwing");

//! A new T made from `args`, held by a SharedRef.
template <class T, class... A>
[[nodiscard]] SharedRef<T> MakeShared(A&&... args)
{
  return SharedRef<T>(new SharedBox<T>(std::forward<A>(args)...));
}

//! As above, cut from `slab`.
template <class T, class... A>
[[nodiscard]] SharedRef<T> MakeShared(BlockSlab& slab, A&&... args)
{
  static_assert(sizeof(SharedBox<T>) <= kSlabLargest && alignof(SharedBox<T>) <= kSlabAlign);
  void* memory = slab.allocate(sizeof(SharedBox<T>));
  SharedBox<T>* box;
  try {
    box = new (memory) SharedBox<T>(std::forward<A>(args)...);
  } catch (...) {
    SlabFree(memory, sizeof(SharedBox<T>));
    throw;
  }
  // Not shared yet: a plain store marks it.
  box->refs.store(SharedCount::kSlabBit | 1, std::memory_order_relaxed);
  return SharedRef<T>(box);
}

// ---- letting go of many references -----------------------------------------------------

//! Lets go of many references, as their destructors would, faster for the blocks of a loaded
//! list: a slab block that only the given reference holds is freed without counting it down
//! first, and its chunk is counted down once for each run of such blocks lying in it (a
//! loaded list's blocks lie in chunk order). Each reference given is left empty. For one
//! thread at a time; the references may share blocks with references on other threads.
class BlockReleaser {
 public:
  BlockReleaser() = default;
  BlockReleaser(const BlockReleaser&) = delete;
  BlockReleaser& operator=(const BlockReleaser&) = delete;
  ~BlockReleaser() { flush(); }

  void release(DetailPtr& ref) noexcept
  {
    DetailBlock* block = std::exchange(ref.p_, nullptr);
    if (!block)
      return;
    // A count of one is the given reference's own: no other can copy the block meanwhile.
    if (const std::size_t room = block->slabRoom_; room && block->refs_.load(std::memory_order_acquire) == 1) {
      block->~DetailBlock();
      dropped(block, room);
    } else if (block->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      DetailBlock::destroy(block);
    }
  }

  //! For the address and extension records (not the member list, freed where it is complete).
  template <class T>
  void release(SharedRef<T>& ref) noexcept
  {
    SharedCount* count = std::exchange(ref.p_, nullptr);
    if (!count)
      return;
    if (count->refs.load(std::memory_order_acquire) == (SharedCount::kSlabBit | 1)) {
      static_cast<SharedBox<T>*>(count)->~SharedBox<T>();
      dropped(count, sizeof(SharedBox<T>));
    } else if ((count->refs.fetch_sub(1, std::memory_order_acq_rel) & SharedCount::kCountMask) == 1) {
      FreeSharedBox<T>(count);
    }
  }

  //! Counts down the chunk of the blocks freed since the last flush.
  void flush() noexcept;

 private:
  //! A slab allocation of `bytes` at p whose value is destroyed: its room is given back.
  void dropped(void* p, std::size_t bytes) noexcept;

  SlabChunk* chunk_ = nullptr;  //!< the chunk of the blocks not yet counted down
  std::uint32_t pending_ = 0;   //!< how many they are
};

}  // namespace korvane
