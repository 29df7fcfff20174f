// PartialStream: a read-only stream over bytes that gives them as a pipe, a socket or a cut
// file may: at most `piece` bytes a read, and never the last `missing` ones, though Size()
// counts them.
//
//   PartialStream pipe(text, 7);                  // every line split across reads
//   PartialStream cut(bytes, kWhole, 1000);       // 1000 bytes short of its size
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/streams.h"

namespace korvane::testing {

class PartialStream final : public TStream {
 public:
  static constexpr Integer kWhole = std::numeric_limits<Integer>::max();

  PartialStream(std::string bytes, Integer piece, std::int64_t missing = 0)
      : bytes_(std::move(bytes)), piece_(piece), missing_(missing)
  {
  }
  Integer Read(void* buffer, Integer count) override
  {
    const std::int64_t end = std::int64_t(bytes_.size()) - missing_;
    const auto n = static_cast<Integer>(std::max<std::int64_t>(0, std::min<std::int64_t>({count, piece_, end - pos_})));
    if (n > 0)
      std::memcpy(buffer, bytes_.data() + pos_, std::size_t(n));
    pos_ += n;
    return n;
  }
  Integer Write(const void*, Integer) override { return 0; }
  int64 Seek(int64 offset, TSeekOrigin origin) override
  {
    pos_ = (origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size()) + offset;
    return pos_;
  }
  [[nodiscard]] int64 Position() const override { return pos_; }
  [[nodiscard]] int64 Size() const override { return int64(bytes_.size()); }
  void SetSize(int64) override {}

 private:
  std::string bytes_;
  Integer piece_;
  std::int64_t missing_;
  int64 pos_ = 0;
};

}  // namespace korvane::testing
