// keys: virtual-key codes as the key handlers of the controls receive them, and the
// translation of Qt's keys, modifiers and buttons into those codes and shift states.
//
// The controls speak the classic virtual-key numbering (VK_LEFT = 37, 'A' = 65 ...), so a
// handler written as `if (Key == VK_DELETE) ...` works unchanged:
//
//   map.OnKeyDown = [](QObject*, Word& key, TShiftState shift) {
//     if (key == VK_LEFT && (shift & ssCtrl)) ...
//   };
#pragma once

#include <Qt>

#include "platform/rtl.h"

namespace korvane {

inline constexpr Word VK_LBUTTON = 0x01;
inline constexpr Word VK_RBUTTON = 0x02;
inline constexpr Word VK_CANCEL = 0x03;
inline constexpr Word VK_MBUTTON = 0x04;
inline constexpr Word VK_BACK = 0x08;
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_CLEAR = 0x0C;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_SHIFT = 0x10;
inline constexpr Word VK_CONTROL = 0x11;
inline constexpr Word VK_MENU = 0x12;  //!< Alt
inline constexpr Word VK_PAUSE = 0x13;
inline constexpr Word VK_CAPITAL = 0x14;
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_PRIOR = 0x21;  //!< Page Up
inline constexpr Word VK_NEXT = 0x22;   //!< Page Down
inline constexpr Word VK_END = 0x23;
inline constexpr Word VK_HOME = 0x24;
inline constexpr Word VK_LEFT = 0x25;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_RIGHT = 0x27;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_SNAPSHOT = 0x2C;
inline constexpr Word VK_INSERT = 0x2D;
inline constexpr Word VK_DELETE = 0x2E;
inline constexpr Word VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.
inline constexpr Word VK_LWIN = 0x5B;
inline constexpr Word VK_RWIN = 0x5C;
inline constexpr Word VK_APPS = 0x5D;
inline constexpr Word VK_NUMPAD0 = 0x60;  //!< VK_NUMPAD0 + n for keypad digit n
inline constexpr Word VK_MULTIPLY = 0x6A;
inline constexpr Word VK_ADD = 0x6B;
inline constexpr Word VK_SUBTRACT = 0x6D;
inline constexpr Word VK_DECIMAL = 0x6E;
inline constexpr Word VK_DIVIDE = 0x6F;
inline constexpr Word VK_F1 = 0x70;  //!< VK_F1 + n - 1 for Fn, up to F24
inline constexpr Word VK_NUMLOCK = 0x90;
inline constexpr Word VK_SCROLL = 0x91;
inline constexpr Word VK_OEM_1 = 0xBA;       //!< ;:
inline constexpr Word VK_OEM_PLUS = 0xBB;    //!< =+
inline constexpr Word VK_OEM_COMMA = 0xBC;
inline constexpr Word VK_OEM_MINUS = 0xBD;
inline constexpr Word VK_OEM_PERIOD = 0xBE;
inline constexpr Word VK_OEM_2 = 0xBF;       //!< /?
inline constexpr Word VK_OEM_3 = 0xC0;       //!< `~
inline constexpr Word VK_OEM_4 = 0xDB;       //!< [{
inline constexpr Word VK_OEM_5 = 0xDC;       //!< \|
inline constexpr Word VK_OEM_6 = 0xDD;       //!< ]}
inline constexpr Word VK_OEM_7 = 0xDE;       //!< '"

//! The virtual-key code of a Qt key; `keypad` picks the VK_NUMPAD codes for digits and
//! operators typed on the keypad. Keys without a code answer 0.
[[nodiscard]] Word QtKeyToVirtualKey(int qtKey, bool keypad = false);

//! Shift state from Qt's keyboard modifiers and the mouse buttons held.
[[nodiscard]] TShiftState ShiftStateFrom(Qt::KeyboardModifiers modifiers,
                                         Qt::MouseButtons buttons = Qt::NoButton);

//! The button a Qt mouse button stands for; false for buttons without one (back, forward).
[[nodiscard]] bool MouseButtonFrom(Qt::MouseButton button, TMouseButton& result);

}  // namespace korvane
