// iconlib_builder: icon library files assembled byte by byte for the tests, independently of
// the library's own writer, plus small BMP pictures to put in them.
#pragma once

#include "platform/bmpcodec.h"
#include "platform/rtl.h"

#include <QColor>
#include <QImage>

#include <climits>
#include <cstdint>
#include <string>

namespace korvane::testing {

inline void putLE32(std::string& out, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(char(Byte(v >> (8 * i))));
}

[[nodiscard]] inline std::uint32_t getLE32(const std::string& bytes, std::size_t at)
{
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= std::uint32_t(Byte(bytes.at(at + std::size_t(i)))) << (8 * i);
  return v;
}

//! A length-prefixed field of `capacity` characters; `filler` pads the unused tail.
[[nodiscard]] inline std::string shortField(const std::string& text, int capacity, char filler = '\0')
{
  std::string out(1, char(Byte(text.size())));
  out += text;
  out.resize(std::size_t(capacity) + 1, filler);
  return out;
}

//! The 181-byte header.
[[nodiscard]] inline std::string libHeader(std::int32_t version, const std::string& nameLib, std::int32_t count,
                                           const std::string& reserved = std::string(71, '\0'),
                                           const std::string& signature = "IconLIB test")
{
  std::string out = shortField(signature, 70, '#');
  putLE32(out, std::uint32_t(version));
  out += shortField(nameLib, 30, '~');
  std::string r = reserved;
  r.resize(71, '\0');
  out += r;
  putLE32(out, std::uint32_t(count));
  return out;
}

//! Stands for "the data's own length" as the size of an entry.
inline constexpr std::int64_t kDataLength = INT64_MIN;

//! One 40-byte icon record followed by its data; `size` defaults to the data's length.
[[nodiscard]] inline std::string libEntry(const std::string& name, TColor color, Byte flag, const std::string& data,
                                          std::int64_t size = kDataLength)
{
  std::string out = shortField(name, 30, 'z');  // the tail after the name means nothing
  putLE32(out, color);
  out.push_back(char(flag));
  putLE32(out, std::uint32_t(size == kDataLength ? std::int64_t(data.size()) : size));
  return out + data;
}

//! A small 8-bit BMP of one colour.
[[nodiscard]] inline std::string smallBmp(int width, int height, QColor color)
{
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  const QByteArray bytes = EncodeBmp(image, 8);
  return bytes.toStdString();
}

}  // namespace korvane::testing
