// Detail blocks: one allocation for the header and the first bytes; bytes that outgrow it
// move to a buffer of their own so that the block itself never moves.
#include "model/sharedblock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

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

void unmapChunk(SlabChunk* chunk) noexcept
{
  chunk->~SlabChunk();
  g_chunks.fetch_sub(1, std::memory_order_relaxed);
#ifdef KORVANE_SLAB_ASAN
  ASAN_UNPOISON_MEMORY_REGION(chunk, kSlabChunkBytes);
  std::free(chunk);
#else
  ::munmap(chunk, kSlabChunkBytes);
#endif
}

//! Drops one count of the chunk, freeing it with the last.
void releaseChunk(SlabChunk* chunk) noexcept
{
  if (chunk->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
    unmapChunk(chunk);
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
  const std::uint32_t n = std::exchange(pending_, 0);
  if (chunk->live.fetch_sub(n, std::memory_order_acq_rel) == n)
    unmapChunk(chunk);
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
  void* memory = mapChunk(begun_ > 0);
  ++begun_;
  chunk_ = new (memory) SlabChunk;  // counts the slab's own hold
  next_ = static_cast<Byte*>(memory) + kChunkHeader;
  end_ = static_cast<Byte*>(memory) + kSlabChunkBytes;
  poison(next_, std::size_t(end_ - next_));
}

void BlockSlab::retire() noexcept
{
  if (!chunk_)
    return;
  releaseChunk(std::exchange(chunk_, nullptr));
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

DetailPtr MakeDetail(std::size_t n, Byte fill)
{
  DetailBlock* block = DetailBlock::create(n);
  std::memset(block->inside(), fill, n);
  block->size_ = static_cast<std::uint32_t>(n);
  return DetailPtr(block);
}

DetailPtr MakeDetail(BlockSlab& slab, std::size_t n, Byte fill)
{
  DetailBlock* block = DetailBlock::create(n, &slab);
  std::memset(block->inside(), fill, n);
  block->size_ = static_cast<std::uint32_t>(n);
  return DetailPtr(block);
}

DetailPtr MakeDetail(BlockSlab& slab, std::span<const Byte> bytes)
{
  DetailBlock* block = DetailBlock::create(bytes.size(), &slab);
  if (!bytes.empty())
    std::memcpy(block->inside(), bytes.data(), bytes.size());
  block->size_ = static_cast<std::uint32_t>(bytes.size());
  return DetailPtr(block);
}

DetailPtr MakeDetail(std::span<const Byte> bytes)
{
  DetailBlock* block = DetailBlock::create(bytes.size());
  if (!bytes.empty())
    std::memcpy(block->inside(), bytes.data(), bytes.size());
  block->size_ = static_cast<std::uint32_t>(bytes.size());
  return DetailPtr(block);
}

}  // namespace korvane
