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
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "platform/rtl.h"

namespace korvane {

//! A detail block's bytes as a plain value (building blocks, comparing them in tests).
using DetailBytes = std::vector<Byte>;

class DetailPtr;

//! The most bytes a detail block holds (4 GiB − 1).
inline constexpr std::size_t kMaxDetailBlock = 0xFFFFFFFFu;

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

  explicit DetailBlock(std::uint32_t room) : capacity_(room) {}
  ~DetailBlock();

  [[nodiscard]] static bool equal(std::span<const Byte> a, std::span<const Byte> b);
  [[nodiscard]] static DetailBlock* create(std::size_t n);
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
};

static_assert(sizeof(DetailBlock) == 16, "a detail block's header is 16 bytes");

//! The reference to a detail block a record holds: one pointer, shared ownership.
class DetailPtr {
 public:
  DetailPtr() noexcept = default;
  DetailPtr(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  DetailPtr(const DetailPtr& other) noexcept : p_(other.p_) { retain(); }
  DetailPtr(DetailPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  DetailPtr& operator=(const DetailPtr& other) noexcept
  {
    DetailPtr(other).swap(*this);
    return *this;
  }
  DetailPtr& operator=(DetailPtr&& other) noexcept
  {
    DetailPtr(std::move(other)).swap(*this);
    return *this;
  }
  DetailPtr& operator=(std::nullptr_t) noexcept
  {
    reset();
    return *this;
  }
  ~DetailPtr() { release(); }

  [[nodiscard]] DetailBlock* get() const noexcept { return p_; }
  DetailBlock* operator->() const noexcept { return p_; }
  DetailBlock& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  void reset() noexcept { DetailPtr().swap(*this); }
  void swap(DetailPtr& other) noexcept { std::swap(p_, other.p_); }
  //! References to the block, this one included; 0 without a block.
  [[nodiscard]] long use_count() const noexcept
  {
    return p_ ? long(p_->refs_.load(std::memory_order_relaxed)) : 0;
  }

  friend bool operator==(const DetailPtr& a, const DetailPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const DetailPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  friend DetailPtr MakeDetail(std::span<const Byte>);
  friend DetailPtr MakeDetail(std::size_t, Byte);
  explicit DetailPtr(DetailBlock* adopted) noexcept : p_(adopted) {}

  void retain() const noexcept
  {
    if (p_)
      p_->refs_.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept
  {
    if (p_ && p_->refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      DetailBlock::destroy(p_);
    p_ = nullptr;
  }

  DetailBlock* p_ = nullptr;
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

//! The count every SharedRef allocation starts with.
struct SharedCount {
  std::atomic<std::uint32_t> refs{1};
};

//! One allocation of a SharedRef: the count, then the value.
template <class T>
struct SharedBox : SharedCount {
  template <class... A>
  explicit SharedBox(A&&... args) : value(std::forward<A>(args)...) {}
  T value;
};

//! Frees a SharedRef's allocation. A type that is only declared where records are copied and
//! destroyed (the member list in mapobject.h) declares an explicit specialisation, defined
//! where the type is complete.
template <class T>
void DestroySharedBox(SharedCount* box)
{
  delete static_cast<SharedBox<T>*>(box);
}

//! A shared reference to one T, counted in the same allocation as the T.
template <class T>
class SharedRef {
 public:
  using element_type = T;

  SharedRef() noexcept = default;
  SharedRef(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
  SharedRef(const SharedRef& other) noexcept : box_(other.box_) { retain(); }
  SharedRef(SharedRef&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  SharedRef& operator=(const SharedRef& other) noexcept
  {
    SharedRef(other).swap(*this);
    return *this;
  }
  SharedRef& operator=(SharedRef&& other) noexcept
  {
    SharedRef(std::move(other)).swap(*this);
    return *this;
  }
  SharedRef& operator=(std::nullptr_t) noexcept
  {
    reset();
    return *this;
  }
  ~SharedRef() { release(); }

  [[nodiscard]] T* get() const noexcept { return box_ ? &static_cast<SharedBox<T>*>(box_)->value : nullptr; }
  T* operator->() const noexcept { return get(); }
  T& operator*() const noexcept { return *get(); }
  explicit operator bool() const noexcept { return box_ != nullptr; }
  void reset() noexcept { SharedRef().swap(*this); }
  void swap(SharedRef& other) noexcept { std::swap(box_, other.box_); }
  [[nodiscard]] long use_count() const noexcept
  {
    return box_ ? long(box_->refs.load(std::memory_order_relaxed)) : 0;
  }

  friend bool operator==(const SharedRef& a, const SharedRef& b) noexcept { return a.box_ == b.box_; }
  friend bool operator==(const SharedRef& a, std::nullptr_t) noexcept { return a.box_ == nullptr; }

  template <class U, class... A>
  friend SharedRef<U> MakeShared(A&&... args);

 private:
  void retain() const noexcept
  {
    if (box_)
      box_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept
  {
    if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
      DestroySharedBox<T>(box_);
    box_ = nullptr;
  }

  SharedCount* box_ = nullptr;
};

//! A new T made from `args`, held by a SharedRef.
template <class T, class... A>
[[nodiscard]] SharedRef<T> MakeShared(A&&... args)
{
  SharedRef<T> ref;
  ref.box_ = new SharedBox<T>(std::forward<A>(args)...);
  return ref;
}

}  // namespace korvane
