// Detail blocks: one allocation for the header and the first bytes; bytes that outgrow it
// move to a buffer of their own so that the block itself never moves.
#include "model/sharedblock.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_SLAB_ASAN 1
#endif
#endif

#ifdef KORVANE_SLAB_ASAN
#include <sanitizer/asan_interface.h>
#else
#include <sys/mman.h>
#endif

namespace korvane {

// ---- slab chunks ------------------------------------------------------------------------------
//
// Chunks come from mmap, trimmed to an aligned range, so that freeing one gives its pages
// straight back. Under AddressSanitizer they come from the (checked) heap instead, the room
// no live block uses is poisoned, and a freed chunk goes to the sanitizer's quarantine: a
// block used after its chunk was freed, or slab room used after its block died, is reported.

namespace {

//! Bytes at a chunk's start before its first block.
constexpr std::size_t kChunkHeader = 16;
static_assert(sizeof(SlabChunk) <= kChunkHeader && kChunkHeader % kSlabAlign == 0);
static_assert(kSlabChunkBytes / kSlabAlign < SlabChunk::kFillerHold, "a filled chunk never counts down to 0");

std::atomic<std::size_t> g_chunks{0};
std::atomic<std::size_t> g_arrayBytes{0};

void poison([[maybe_unused]] const void* p, [[maybe_unused]] std::size_t n) noexcept
{
#ifdef KORVANE_SLAB_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

#ifndef KORVANE_SLAB_ASAN
//! Whole chunks for `bytes` (a multiple of kSlabChunkBytes), mapped and aligned to
//! kSlabChunkBytes: one chunk more is mapped, then the unaligned head and tail go back.
[[nodiscard]] void* mapAligned(std::size_t bytes, bool largePages)
{
  const std::size_t span = bytes + kSlabChunkBytes;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (base + kSlabChunkBytes - 1) & ~std::uintptr_t(kSlabChunkBytes - 1);
  if (aligned > base)
    ::munmap(raw, aligned - base);
  if (const std::uintptr_t tail = base + span - (aligned + bytes))
    ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  void* p = reinterpret_cast<void*>(aligned);
  // A hint: one large page instead of 512 small ones where the system lends them (fewer
  // page faults when the memory is first filled).
  if (largePages)
    ::madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

[[nodiscard]] constexpr std::size_t wholeChunks(std::size_t bytes)
{
  return (bytes + kSlabChunkBytes - 1) & ~(kSlabChunkBytes - 1);
}
#endif

[[nodiscard]] void* mapChunk([[maybe_unused]] bool largePages)
{
#ifdef KORVANE_SLAB_ASAN
  void* p = std::aligned_alloc(kSlabChunkBytes, kSlabChunkBytes);
  if (!p)
    throw std::bad_alloc();
#else
  void* p = mapAligned(kSlabChunkBytes, largePages);
#endif
  g_chunks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

//! Frees the memory of a chunk, begun or not.
void freeChunk(void* p) noexcept
{
  g_chunks.fetch_sub(1, std::memory_order_relaxed);
#ifdef KORVANE_SLAB_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, kSlabChunkBytes);
  std::free(p);
#else
  ::munmap(p, kSlabChunkBytes);
#endif
}

//! Drops n counts of the chunk, freeing it with the last.
void releaseChunk(SlabChunk* chunk, std::uint32_t n = 1) noexcept
{
  if (chunk->live.fetch_sub(n, std::memory_order_acq_rel) == n) {
    chunk->~SlabChunk();
    freeChunk(chunk);
  }
}

}  // namespace

void SlabFree(void* p, std::size_t bytes) noexcept
{
  poison(p, BlockSlab::roomFor(bytes));
  releaseChunk(SlabChunkOf(p));
}

void* AllocateArray(std::size_t bytes)
{
#ifndef KORVANE_SLAB_ASAN
  if (bytes >= kLargeArrayBytes) {
    void* p = mapAligned(wholeChunks(bytes), true);
    g_arrayBytes.fetch_add(wholeChunks(bytes), std::memory_order_relaxed);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void FreeArray(void* p, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifndef KORVANE_SLAB_ASAN
  if (bytes >= kLargeArrayBytes) {
    ::munmap(p, wholeChunks(bytes));
    g_arrayBytes.fetch_sub(wholeChunks(bytes), std::memory_order_relaxed);
    return;
  }
#endif
  ::operator delete(p);
}

void ReleaseArrayPages([[maybe_unused]] void* array, [[maybe_unused]] std::size_t arrayBytes,
                       [[maybe_unused]] std::size_t from, [[maybe_unused]] std::size_t to) noexcept
{
#ifndef KORVANE_SLAB_ASAN
  if (arrayBytes < kLargeArrayBytes)
    return;  // heap memory, not mapped on its own
  constexpr std::size_t kPage = 4096;
  const std::size_t first = (from + kPage - 1) & ~(kPage - 1);
  const std::size_t last = std::min(to, arrayBytes) & ~(kPage - 1);
  if (first < last)
    ::madvise(static_cast<Byte*>(array) + first, last - first, MADV_DONTNEED);
#endif
}

void BlockReleaser::dropped(void* p, std::size_t bytes) noexcept
{
  poison(p, BlockSlab::roomFor(bytes));
  SlabChunk* chunk = SlabChunkOf(p);
  if (chunk != chunk_) {
    flush();
    chunk_ = chunk;
  }
  ++pending_;
}

void BlockReleaser::flush() noexcept
{
  if (!chunk_)
    return;
  SlabChunk* chunk = std::exchange(chunk_, nullptr);
  releaseChunk(chunk, std::exchange(pending_, 0));
}

SlabUsage SlabUsageNow() noexcept
{
  const std::size_t chunks = g_chunks.load(std::memory_order_relaxed);
  return {chunks, chunks * kSlabChunkBytes, g_arrayBytes.load(std::memory_order_relaxed)};
}

void BlockSlab::begin()
{
  retire();
  // A small map fills a part of its only chunk: a large page would be cleared whole for it.
  void* memory = supply_ && begun_ > 0 ? supply_->takeChunk() : nullptr;
  if (!memory)
    memory = mapChunk(begun_ > 0);
  ++begun_;
  chunk_ = new (memory) SlabChunk;  // the slab's own hold
  handed_ = 0;
  next_ = static_cast<Byte*>(memory) + kChunkHeader;
  end_ = static_cast<Byte*>(memory) + kSlabChunkBytes;
  poison(next_, std::size_t(end_ - next_));
}

// ---- memory prepared ahead ---------------------------------------------------------------------

namespace {

#ifndef KORVANE_SLAB_ASAN
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif
//! Makes the pages of [p, p + bytes) present and writable, as the first write to each would;
//! whether the system could is the answer. No byte is written from here.
bool makePresent(void* p, std::size_t bytes) noexcept
{
  return ::madvise(p, bytes, MADV_POPULATE_WRITE) == 0;
}
#endif

//! A chunk for the supply: mapped with its pages present. Its pages are written to only
//! where the system cannot make them present; no one else sees the chunk until it is taken.
void* prepareChunk()
{
  void* p = mapChunk(true);
#ifndef KORVANE_SLAB_ASAN
  if (!makePresent(p, kSlabChunkBytes)) {
    constexpr std::size_t kPage = 4096;
    for (std::size_t at = 0; at < kSlabChunkBytes; at += kPage)
      static_cast<volatile Byte*>(p)[at] = 0;
  }
#endif
  return p;
}

}  // namespace

struct PageSupply::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool noChunks = false;      //!< mapping a chunk failed: the slab maps its own
  void* ready = nullptr;      //!< a chunk prepared and not taken
  Byte* array = nullptr;      //!< the array being filled, when it is prepared ahead
  std::size_t arrayBytes = 0;
  std::size_t filled = 0;     //!< bytes of the array the reader has reached
  std::size_t prepared = 0;   //!< bytes of the array made present
  bool idle = false;          //!< the thread waits to be woken
  std::thread thread;

  void run();
};

void PageSupply::State::run()
{
  // Large pages are made present one at a time, so that the reader is never far behind.
  constexpr std::size_t kStep = kSlabChunkBytes;
  std::unique_lock lock(mutex);
  while (!stop) {
    if (!ready && !noChunks) {
      lock.unlock();
      void* chunk = nullptr;
      try {
        chunk = prepareChunk();
      } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): the slab maps its own
      }
      lock.lock();
      ready = chunk;
      noChunks = !chunk;
      continue;
    }
    if (array && prepared < arrayBytes && prepared < filled + kArrayAhead) {
      const std::size_t from = prepared;
      prepared = std::min(arrayBytes, from + kStep);
      Byte* const at = array + from;
      const std::size_t bytes = prepared - from;
      lock.unlock();
#ifndef KORVANE_SLAB_ASAN
      // Nothing to fall back to: writing the reader's array from here would race with it.
      if (!makePresent(at, bytes)) {
        lock.lock();
        array = nullptr;
        continue;
      }
#else
      static_cast<void>(at);
      static_cast<void>(bytes);
#endif
      lock.lock();
      continue;
    }
    idle = true;
    wake.wait(lock);
    idle = false;
  }
}

PageSupply::PageSupply() : s_(new State)
{
  try {
    s_->thread = std::thread([state = s_] { state->run(); });
  } catch (...) {
    delete s_;
    throw;
  }
}

PageSupply::~PageSupply()
{
  {
    const std::lock_guard lock(s_->mutex);
    s_->stop = true;
  }
  s_->wake.notify_one();
  s_->thread.join();
  if (s_->ready)
    freeChunk(s_->ready);
  delete s_;
}

void PageSupply::aheadOfArray([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifndef KORVANE_SLAB_ASAN
  if (bytes < kLargeArrayBytes)
    return;  // heap memory, not mapped on its own
  {
    const std::lock_guard lock(s_->mutex);
    s_->array = static_cast<Byte*>(p);
    s_->arrayBytes = bytes;
    s_->filled = s_->prepared = 0;
  }
  s_->wake.notify_one();
#endif
}

void PageSupply::arrayFilled(std::size_t bytes) noexcept
{
  bool wake;
  {
    const std::lock_guard lock(s_->mutex);
    if (!s_->array)
      return;
    s_->filled = bytes;
    wake = s_->idle;  // a busy thread looks at `filled` before it waits again
  }
  if (wake)
    s_->wake.notify_one();
}

void* PageSupply::takeChunk() noexcept
{
  void* chunk;
  bool wake;
  {
    const std::lock_guard lock(s_->mutex);
    chunk = std::exchange(s_->ready, nullptr);
    wake = chunk && s_->idle;
  }
  if (wake)
    s_->wake.notify_one();
  return chunk;
}

void BlockSlab::retire() noexcept
{
  if (!chunk_)
    return;
  // The hold becomes the count of the blocks handed out; freed ones were taken off it.
  SlabChunk* chunk = std::exchange(chunk_, nullptr);
  releaseChunk(chunk, SlabChunk::kFillerHold - std::exchange(handed_, 0));
  next_ = end_ = nullptr;
}

void BlockSlab::unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef KORVANE_SLAB_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

// ---- detail blocks ----------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxBlock = kMaxDetailBlock;

void checkSize(std::size_t n)
{
  if (n > kMaxBlock)
    throw std::length_error("detail block larger than 4 GiB");
}

}  // namespace

DetailBlock* DetailBlock::create(std::size_t n, BlockSlab* slab)
{
  checkSize(n);
  const std::size_t room = std::max(n, kMinInline);
  if (slab && sizeof(DetailBlock) + room <= kSlabLargest) {
    // The slab's rounding slack is the block's too.
    const std::size_t taken = BlockSlab::roomFor(sizeof(DetailBlock) + room);
    void* memory = slab->allocate(taken);
    return new (memory) DetailBlock(static_cast<std::uint32_t>(taken - sizeof(DetailBlock)),
                                    static_cast<std::uint16_t>(taken));
  }
  void* memory = ::operator new(sizeof(DetailBlock) + room);
  return new (memory) DetailBlock(static_cast<std::uint32_t>(room), 0);
}

void DetailBlock::destroy(DetailBlock* block)
{
  const std::size_t slabRoom = block->slabRoom_;
  block->~DetailBlock();
  if (slabRoom)
    SlabFree(block, slabRoom);
  else
    ::operator delete(static_cast<void*>(block));
}

std::size_t DetailBlock::footprint() const
{
  // A grown heap block no longer knows its first room: the smallest one is counted.
  const std::size_t home = slabRoom_ ? slabRoom_ : sizeof(DetailBlock) + (external_ ? kMinInline : capacity_);
  return home + (external_ ? capacity_ : 0);
}

DetailBlock::~DetailBlock()
{
  if (external_)
    ::operator delete(static_cast<void*>(outside()));
}

Byte* DetailBlock::outside() const
{
  Byte* p;
  std::memcpy(&p, inside(), sizeof p);
  return p;
}

bool DetailBlock::equal(std::span<const Byte> a, std::span<const Byte> b)
{
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void DetailBlock::reserve(std::size_t n)
{
  if (n <= capacity_)
    return;
  checkSize(n);
  // Growing step by step (a line drawn vertex by vertex) costs amortised constant time.
  const std::size_t room = std::min(std::max(n, std::size_t(capacity_) * 2), kMaxBlock);
  auto* buffer = static_cast<Byte*>(::operator new(room));
  if (size_)
    std::memcpy(buffer, data(), size_);
  if (external_)
    ::operator delete(static_cast<void*>(outside()));
  std::memcpy(inside(), &buffer, sizeof buffer);
  external_ = true;
  capacity_ = static_cast<std::uint32_t>(room);
}

void DetailBlock::resize(std::size_t n, Byte fill)
{
  reserve(n);
  if (n > size_)
    std::memset(data() + size_, fill, n - size_);
  size_ = static_cast<std::uint32_t>(n);
}

DetailBlock::iterator DetailBlock::insert(const_iterator pos, std::size_t n, Byte value)
{
  const auto at = static_cast<std::size_t>(pos - begin());
  checkSize(std::size_t(size_) + n);
  reserve(std::size_t(size_) + n);
  Byte* p = data();
  std::memmove(p + at + n, p + at, size_ - at);
  std::memset(p + at, value, n);
  size_ = static_cast<std::uint32_t>(size_ + n);
  return p + at;
}

DetailBlock::iterator DetailBlock::erase(const_iterator first, const_iterator last)
{
  Byte* p = data();
  const auto from = static_cast<std::size_t>(first - p);
  const auto to = static_cast<std::size_t>(last - p);
  std::memmove(p + from, p + to, size_ - to);
  size_ = static_cast<std::uint32_t>(size_ - (to - from));
  return p + from;
}

DetailPtr DetailBlock::makeFilled(BlockSlab* slab, std::size_t n, Byte fill)
{
  DetailBlock* block = create(n, slab);
  std::memset(block->inside(), fill, n);
  block->size_ = static_cast<std::uint32_t>(n);
  return DetailPtr(block);
}

DetailPtr DetailBlock::makeCopy(BlockSlab* slab, std::span<const Byte> bytes)
{
  DetailBlock* block = create(bytes.size(), slab);
  if (!bytes.empty())
    std::memcpy(block->inside(), bytes.data(), bytes.size());
  block->size_ = static_cast<std::uint32_t>(bytes.size());
  return DetailPtr(block);
}

DetailPtr MakeDetail(std::size_t n, Byte fill) { return DetailBlock::makeFilled(nullptr, n, fill); }
DetailPtr MakeDetail(BlockSlab& slab, std::size_t n, Byte fill) { return DetailBlock::makeFilled(&slab, n, fill); }
DetailPtr MakeDetail(std::span<const Byte> bytes) { return DetailBlock::makeCopy(nullptr, bytes); }
DetailPtr MakeDetail(BlockSlab& slab, std::span<const Byte> bytes) { return DetailBlock::makeCopy(&slab, bytes); }

}  // namespace korvane
