// iconlib_format: the byte layout of an icon library file (header and icon records).
//
// A file is a 181-byte header, then IconCount entries, each a 40-byte icon record followed by
// Size bytes of BMP data. All integers are little-endian and nothing is padded. The structs
// below hold only byte arrays, so their C++ layout is the file's byte for byte; the numbers
// inside are decoded and encoded explicitly, never by casting.
#pragma once

#include "platform/rtl.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane::iconlib {

//! Capacities of the length-prefixed text fields (characters, without the length byte).
inline constexpr int kSignatureCapacity = 70;
inline constexpr int kNameLibCapacity = 30;
inline constexpr int kIconNameCapacity = 30;
inline constexpr int kReservedSize = 71;

//! The one version a reader accepts and a writer stores.
inline constexpr std::int32_t kVersion = 1;

//! What every writer puts into the signature field: the tag "IconLIB" and 44 more characters.
inline constexpr char kSignatureText[] = "IconLIB (Korvane) city map icon library, format 1.0";
static_assert(sizeof(kSignatureText) - 1 == 51, "the signature text is 51 characters");
static_assert(sizeof(kSignatureText) - 1 <= kSignatureCapacity);

//! The file header, 181 bytes.
struct HeaderDisk {
  std::array<Byte, 1 + kSignatureCapacity> signature;  //!< short string, the reader ignores it
  std::array<Byte, 4> version;                         //!< int32
  std::array<Byte, 1 + kNameLibCapacity> nameLib;      //!< short string
  std::array<Byte, kReservedSize> reserved;            //!< kept as read
  std::array<Byte, 4> iconCount;                       //!< int32
};
static_assert(sizeof(HeaderDisk) == 181);
static_assert(offsetof(HeaderDisk, version) == 71);
static_assert(offsetof(HeaderDisk, nameLib) == 75);
static_assert(offsetof(HeaderDisk, reserved) == 106);
static_assert(offsetof(HeaderDisk, iconCount) == 177);

//! One icon record, 40 bytes; Size bytes of BMP data follow it in the file.
struct IconRecordDisk {
  std::array<Byte, 1 + kIconNameCapacity> name;  //!< short string; bytes past the name mean nothing
  std::array<Byte, 4> transparentColor;          //!< TColor 0x00BBGGRR
  Byte enableTransparent;                        //!< 0 off, 1 on
  std::array<Byte, 4> size;                      //!< int32 byte count of the data
};
static_assert(sizeof(IconRecordDisk) == 40);
static_assert(offsetof(IconRecordDisk, transparentColor) == 31);
static_assert(offsetof(IconRecordDisk, enableTransparent) == 35);
static_assert(offsetof(IconRecordDisk, size) == 36);

inline constexpr int kHeaderSize = int(sizeof(HeaderDisk));
inline constexpr int kIconRecordSize = int(sizeof(IconRecordDisk));

[[nodiscard]] constexpr std::uint32_t getU32(const std::array<Byte, 4>& b)
{
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}
[[nodiscard]] constexpr std::int32_t getI32(const std::array<Byte, 4>& b)
{
  return std::int32_t(getU32(b));
}
constexpr void putU32(std::array<Byte, 4>& b, std::uint32_t v)
{
  for (std::size_t i = 0; i < 4; ++i)
    b[i] = Byte(v >> (8 * i));
}
constexpr void putI32(std::array<Byte, 4>& b, std::int32_t v) { putU32(b, std::uint32_t(v)); }

}  // namespace korvane::iconlib
