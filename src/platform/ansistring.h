// ansistring: single-byte Windows-1251 strings and the text routines the map code uses on them
// (code-page conversion, Cyrillic-aware case folding and comparison, trimming, numbers, and
// fixed-capacity length-prefixed fields as stored in files).
//
// Map data keep the bytes exactly as files hold them; conversion to QString happens only at
// the user-interface boundary:
//
//   AnsiString street = FromUtf8("улица Ленина");          // 1251 bytes
//   label->setText(AnsiToUnicode(AnsiUpperCase(street)));   // "УЛИЦА ЛЕНИНА"
#pragma once

#include "platform/rtl.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

//! A string of Windows-1251 bytes, one byte per character.
using AnsiString = std::string;

// ---- code page ---------------------------------------------------------------------------
// The byte 0x98 has no character in Windows-1251; it converts to U+0098 and back, so every
// one of the 256 byte values survives a round trip through QString.
//
// Characters the code page cannot hold are transliterated by one rule, the same for every
// text that enters a map (tool arguments, dialogs, imports), so that a name searched as it is
// spelt elsewhere finds what an import stored:
//   1. ß becomes "ss" (ẞ "SS"), æ "ae", œ "oe", þ "th" (their capitals "AE", "OE", "TH");
//   2. a letter with diacritics becomes its base letter: é è ê ë -> e, ç -> c, ő -> o, also
//      the letters whose stroke or bar Unicode does not decompose (ø ł đ ħ ŧ ı and their
//      capitals), and likewise for other scripts whose base letter the code page holds
//      (ѐ -> е, ѝ -> и);
//   3. anything else (other scripts, signs, C1 controls U+0080..U+009F other than U+0098,
//      lone surrogates, characters outside the BMP) becomes '?'.

//! Windows-1251 bytes to Unicode.
[[nodiscard]] QString AnsiToUnicode(const AnsiString& s);
//! Unicode to Windows-1251 bytes, transliterating as described above.
[[nodiscard]] AnsiString UnicodeToAnsi(const QString& s);
//! UnicodeToAnsi, adding to `replaced` the number of characters that were transliterated or
//! became '?' (an import counts the names it could not store as they are).
[[nodiscard]] AnsiString UnicodeToAnsi(const QString& s, int& replaced);
//! UTF-8 text (a source literal) to Windows-1251 bytes.
[[nodiscard]] AnsiString FromUtf8(std::string_view utf8);
//! Windows-1251 bytes to UTF-8, for messages and logs.
[[nodiscard]] std::string AnsiToUtf8(const AnsiString& s);
//! The Unicode character of one Windows-1251 byte.
[[nodiscard]] char16_t AnsiCharToUnicode(Byte b);

// ---- case ----------------------------------------------------------------------------------
// The Ansi* functions fold every cased letter of the code page: Latin a-z, Russian а-я and ё,
// and the Ukrainian, Belarusian, Serbian and Macedonian letters ђ ѓ љ њ ќ ћ џ ў ј ґ є ї і ѕ.
// µ (0xB5) has no capital in the code page and is left alone. UpperCase/LowerCase touch only
// ASCII letters (keys of the text format are folded that way).

[[nodiscard]] AnsiString AnsiUpperCase(const AnsiString& s);
[[nodiscard]] AnsiString AnsiLowerCase(const AnsiString& s);
[[nodiscard]] Byte AnsiUpperChar(Byte b);
[[nodiscard]] Byte AnsiLowerChar(Byte b);
[[nodiscard]] AnsiString UpperCase(const AnsiString& s);
[[nodiscard]] AnsiString LowerCase(const AnsiString& s);

// ---- comparison ----------------------------------------------------------------------------
// Order used by AnsiCompareText: strings are compared byte by byte after upper-casing, by the
// unsigned byte value, with one exception so that Russian words sort alphabetically: Ё sorts
// right after Е (before Ж). Hence all ASCII (in ASCII order, letters upper-cased) sorts before
// the other 1251 letters and signs (0x80..0xBF), and those before Russian А..Я. A proper prefix
// sorts before the longer string. Results are negative, zero or positive.

//! Case-insensitive comparison in the order described above.
[[nodiscard]] int AnsiCompareText(std::string_view a, std::string_view b);
[[nodiscard]] bool AnsiSameText(std::string_view a, std::string_view b);
//! Case-sensitive comparison: the AnsiCompareText order first; strings that differ only in
//! case are then ordered at their first differing letter, lower case before upper case.
[[nodiscard]] int AnsiCompareStr(std::string_view a, std::string_view b);

// ---- trimming and searching ----------------------------------------------------------------
// Trimming removes bytes up to and including ' ' (blanks and control characters); the
// no-break space 0xA0 is a character and stays.

[[nodiscard]] AnsiString Trim(const AnsiString& s);
[[nodiscard]] AnsiString TrimLeft(const AnsiString& s);
[[nodiscard]] AnsiString TrimRight(const AnsiString& s);
//! One-based position of the first occurrence of sub in s; 0 when absent or sub is empty.
[[nodiscard]] int AnsiPos(const AnsiString& sub, const AnsiString& s);

// ---- numbers ---------------------------------------------------------------------------------
// StrToInt accepts optional leading blanks, an optional sign and decimal digits, or a
// hexadecimal number written "$1F" or "0x1F" (hexadecimal takes the full 32-bit range, so
// "$FFFFFFFF" is -1). Nothing may follow the number. Errors raise EConvertError
// "'<text>' is not a valid integer value". Exception messages are UTF-8.

[[nodiscard]] AnsiString IntToStr(std::int64_t v);
[[nodiscard]] Integer StrToInt(const AnsiString& s);
[[nodiscard]] Integer StrToIntDef(const AnsiString& s, Integer fallback);
[[nodiscard]] bool TryStrToInt(const AnsiString& s, Integer& value);

// Floats use the given decimal separator, never the process locale. FloatToStr writes up to
// 15 significant digits, the shortest form that holds them, with an exponent ("1.5E20",
// "1E-7") only for very large or very small magnitudes. StrToFloat accepts surrounding
// blanks, a sign, digits with one separator and an exponent; the other separator character is
// not accepted. Errors raise EConvertError "'<text>' is not a valid floating point value".

[[nodiscard]] AnsiString FloatToStr(double v, char decimalSeparator = '.');
[[nodiscard]] double StrToFloat(const AnsiString& s, char decimalSeparator = '.');
[[nodiscard]] double StrToFloatDef(const AnsiString& s, double fallback, char decimalSeparator = '.');
[[nodiscard]] bool TryStrToFloat(const AnsiString& s, double& value, char decimalSeparator = '.');

// The same conversions without a string to hold the text: FloatToChars writes FloatToStr's
// text to `out` (room for kFloatCharsMax bytes) and answers its length; TryParseFloat and
// TryParseInt read as TryStrToFloat and TryStrToInt do.
inline constexpr std::size_t kFloatCharsMax = 40;
std::size_t FloatToChars(char* out, double v, char decimalSeparator = '.');
//! FloatToChars of the shortest decimal that reads back (through a double) to the float v, or
//! of v itself when that decimal would not; "0" for an infinity or NaN. Faster than making the
//! shortest decimal and formatting its double.
std::size_t SingleToChars(char* out, float v, char decimalSeparator = '.');
[[nodiscard]] bool TryParseFloat(std::string_view s, double& value, char decimalSeparator = '.');
[[nodiscard]] bool TryParseInt(std::string_view s, Integer& value);

// ---- length-prefixed fields ----------------------------------------------------------------
// A field of capacity n occupies n + 1 bytes: a length byte, then n character bytes. Files
// come from outside, so a length byte above the capacity is clamped to it: the reader never
// looks past the field. A negative capacity describes no field: reading gives "" and writing
// touches nothing.

//! The string held by a field of `capacity` characters (field points at the length byte).
[[nodiscard]] AnsiString ReadShortString(const Byte* field, int capacity);
//! Stores s into the field, cut to the capacity (and to 255); unused bytes become zero.
void WriteShortString(Byte* field, int capacity, const AnsiString& s);

}  // namespace korvane
