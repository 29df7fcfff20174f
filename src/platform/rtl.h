// rtl: the run-time basics the map components are written against: Delphi-style numbers,
// colours, points and rectangles, drawing enumerations and the exception classes.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class QObject;

namespace korvane {

using Single = float;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using SmallInt = std::int16_t;
using Integer = std::int32_t;
using Cardinal = std::uint32_t;

//! Rounds to the nearest integer, halves to even (Delphi's Round under the default FPU mode).
[[nodiscard]] inline Integer Round(double v)
{
  return static_cast<Integer>(std::nearbyint(v));
}
//! Truncates toward zero.
[[nodiscard]] inline Integer Trunc(double v) { return static_cast<Integer>(v); }
//! Delphi's div: integer division truncating toward zero (C++'s / on integers).
[[nodiscard]] constexpr Integer Div(Integer a, Integer b) { return a / b; }

// ---- colours --------------------------------------------------------------------------
//! A colour as 0x00BBGGRR (red in the low byte).
using TColor = std::uint32_t;

[[nodiscard]] constexpr TColor RGB(int r, int g, int b)
{
  return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}
[[nodiscard]] constexpr int GetRValue(TColor c) { return int(c & 0xFF); }
[[nodiscard]] constexpr int GetGValue(TColor c) { return int((c >> 8) & 0xFF); }
[[nodiscard]] constexpr int GetBValue(TColor c) { return int((c >> 16) & 0xFF); }

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
// System colours resolve to fixed values here (a classic light theme).
inline constexpr TColor clBtnFace = 0xC8D0D4;
inline constexpr TColor cl3DDkShadow = 0x404040;
inline constexpr TColor clWindow = 0xFFFFFF;
inline constexpr TColor clWindowText = 0x000000;
inline constexpr TColor clHighlight = 0x6A240A;
inline constexpr TColor clHighlightText = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// ---- points and rectangles -------------------------------------------------------------
struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  [[nodiscard]] Integer Width() const { return Right - Left; }
  [[nodiscard]] Integer Height() const { return Bottom - Top; }
  [[nodiscard]] TPoint TopLeft() const { return {Left, Top}; }
  [[nodiscard]] TPoint BottomRight() const { return {Right, Bottom}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

[[nodiscard]] constexpr TPoint Point(Integer x, Integer y) { return {x, y}; }
[[nodiscard]] constexpr TRect Rect(Integer l, Integer t, Integer r, Integer b) { return {l, t, r, b}; }
[[nodiscard]] inline bool PtInRect(const TRect& r, TPoint p)
{
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
[[nodiscard]] inline bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
//! Intersection; false (and an empty rectangle) when the two do not overlap.
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
//! Smallest rectangle holding both; an empty rectangle counts as nothing.
bool UnionRect(TRect& dst, const TRect& a, const TRect& b);

// ---- drawing enumerations (ordinals are stored in map files) ---------------------------
enum class TPenStyle : Byte { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode : Byte {
  pmBlack = 0, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum class TBrushStyle : Byte { bsSolid = 0, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum class TFontStyle : Byte { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = Byte;  // set of TFontStyle bits

enum class TMouseButton : Byte { mbLeft = 0, mbRight, mbMiddle };
enum TShiftFlag : Word {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = Word;  // set of TShiftFlag bits

//! A plain notification: the handler learns which object fired it (a menu item, a timer, a
//! control). Components keep these as public members named On…; an empty one is not called.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// ---- exceptions ------------------------------------------------------------------------
//! Root of every error the components raise; the message says what and where.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  [[nodiscard]] std::string Message() const { return what(); }
};
class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EConvertError : public Exception { using Exception::Exception; };
class EListError : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EResNotFound : public Exception { using Exception::Exception; };

//! Raises the list index error in the usual wording.
[[noreturn]] void RaiseListIndexError(Integer index);

}  // namespace korvane
