// InstrumentBar: mapedit's tools. The menu "Инструменты" and a toolbar with every instrument
// of the map (icons drawn in code), the snapping toggle, Save and Save as in the File menu
// (binary, or the text format for a .txt name), and the question before closing a window
// whose map has unsaved changes.
//
//   InstallInstrumentBar(window, map, [this] { return path_; });   // in the constructor
#pragma once

#include <functional>

#include <QIcon>
#include <QString>

class QAction;
class QMainWindow;

namespace korvane {

class TKorvane;

//! Adds the tools to window. CurrentPath answers the file the window last opened (empty for
//! none); Save writes there until a Save as or the next load.
void InstallInstrumentBar(QMainWindow& Window, TKorvane& Map, std::function<QString()> CurrentPath);

//! The icon of an instrument (its ordinal, 0 … 15), or of the snapping toggle for 16.
[[nodiscard]] QIcon InstrumentIcon(int Which);

//! The bar installed in Window, for tests; none when there is none.
class InstrumentBarAccess {
 public:
  //! The action that selects instrument Which (0 … 15), the snapping toggle (16), Save (17)
  //! and Save as (18).
  [[nodiscard]] static QAction* action(QMainWindow& Window, int Which);
  //! The map changed since it was loaded or saved.
  [[nodiscard]] static bool modified(QMainWindow& Window);
  //! Writes the map to Path: the text format for a .txt name, else the binary file.
  //! Failures are reported in a message box; answers whether it was written.
  static bool saveTo(QMainWindow& Window, const QString& Path);
};

}  // namespace korvane
