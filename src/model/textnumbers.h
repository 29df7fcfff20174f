// textnumbers: the text format's number conversions with fast paths for what maps hold.
//
// Each function gives exactly the answer of the general platform conversion named beside it;
// it only takes a shorter way for the common shapes (whole coordinates, coordinates with a
// few decimals, plain decimal integers) and hands every other text or value to the general
// conversion.
//
//   char buf[kFloatCharsMax];
//   std::size_t n = FormatCoordinate(buf, 2315.35f, ',');   // "2315,35", as SingleToChars
//   double v;
//   bool ok = ParseDecimal("2315,35", v, '.');               // 2315.35
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {

//! SingleToChars(out, v, separator), byte for byte: room for kFloatCharsMax bytes in `out`,
//! answers the length.
std::size_t FormatCoordinate(char* out, float v, char separator);

//! std::to_chars of a decimal integer into `out` (room for 24 bytes); answers the length.
std::size_t FormatInteger(char* out, std::int64_t v);

//! TryParseFloat(s, value, '.') || TryParseFloat(s, value, ',') ||
//! TryParseFloat(s, value, separator): the value of `s` read with either common separator or
//! the given one; false, and `value` untouched, when none reads it.
[[nodiscard]] bool ParseDecimal(std::string_view s, double& value, char separator);

//! TryParseInt(s, value).
[[nodiscard]] bool ParseInteger(std::string_view s, Integer& value);

}  // namespace korvane
