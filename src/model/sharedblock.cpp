// Detail blocks: one allocation for the header and the first bytes; bytes that outgrow it
// move to a buffer of their own so that the block itself never moves.
#include "model/sharedblock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace korvane {

namespace {

constexpr std::size_t kMaxBlock = kMaxDetailBlock;

void checkSize(std::size_t n)
{
  if (n > kMaxBlock)
    throw std::length_error("detail block larger than 4 GiB");
}

}  // namespace

DetailBlock* DetailBlock::create(std::size_t n)
{
  checkSize(n);
  const std::size_t room = std::max(n, kMinInline);
  void* memory = ::operator new(sizeof(DetailBlock) + room);
  return new (memory) DetailBlock(static_cast<std::uint32_t>(room));
}

void DetailBlock::destroy(DetailBlock* block)
{
  block->~DetailBlock();
  ::operator delete(static_cast<void*>(block));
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

DetailPtr MakeDetail(std::span<const Byte> bytes)
{
  DetailBlock* block = DetailBlock::create(bytes.size());
  if (!bytes.empty())
    std::memcpy(block->inside(), bytes.data(), bytes.size());
  block->size_ = static_cast<std::uint32_t>(bytes.size());
  return DetailPtr(block);
}

}  // namespace korvane
