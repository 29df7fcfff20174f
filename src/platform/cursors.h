// cursors: the screen cursor table. Controls name their cursor by a number (TCursor); the
// table turns the number into a QCursor. The standard numbers (crDefault 0 and the negative
// ones) are Qt's own shapes; a component registers its own images under positive numbers
// (the map's cursors live at 1000 ... 1020) with SetCursors.
//
//   Screen()->SetCursors(1008, QCursor(lensPixmap, 7, 7));
//   control.SetCursor(1008);                   // the control shows the lens
//   Screen()->SetCursor(crHourGlass);          // the whole application waits
//   Screen()->SetCursor(crDefault);            // and stops waiting
#pragma once

#include <map>

#include <QCursor>

#include "platform/rtl.h"

namespace korvane {

using TCursor = SmallInt;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;

//! The Qt shape of a standard cursor number (crDefault and the negative ones); Qt::ArrowCursor
//! for any other number.
[[nodiscard]] Qt::CursorShape StandardCursorShape(TCursor id);

class TScreen {
 public:
  TScreen() = default;
  ~TScreen();
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  //! The cursor registered under id; a standard number not replaced by SetCursors gives its
  //! standard shape, and an unknown number the default arrow (as the classic table does).
  [[nodiscard]] QCursor Cursors(TCursor id) const;
  //! Registers (or replaces) the cursor under id.
  void SetCursors(TCursor id, const QCursor& cursor);
  //! Whether a cursor of its own was registered under id.
  [[nodiscard]] bool HasCursor(TCursor id) const { return registered_.count(id) != 0; }
  //! Forgets every registered cursor (done by itself when the application ends).
  void ClearCursors();

  //! The application-wide cursor: crDefault lets every control show its own; any other
  //! number overrides them all until crDefault is set again.
  [[nodiscard]] TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor id);

 private:
  std::map<TCursor, QCursor> registered_;
  TCursor cursor_ = crDefault;
  bool overriding_ = false;
  bool cleanupRegistered_ = false;
};

//! The one screen of the application.
[[nodiscard]] TScreen* Screen();

}  // namespace korvane
