// MainWindow: mapedit's main window, the map control in the middle with scroll bars, the
// File and View menus, a toolbar, and a status bar with the scale, the pointer's map
// coordinates and the progress of a load.
//
//   MainWindow w;
//   w.show();
//   w.openMap("town.map");    // binary map, or the text format (first line "[HEADER+]")
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollBar;

namespace korvane {

class TKorvane;

// No Q_OBJECT: the window has no signals, slots or properties of its own (lambdas connect
// its actions), so its source can also be compiled into the tests without moc.
class MainWindow final : public QMainWindow {
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  //! Reads the file into the map; a file that cannot be read is reported in a message box
  //! and the map stays as it was. Answers whether the map was read.
  bool openMap(const QString& path);
  [[nodiscard]] TKorvane& map() { return *map_; }

 private:
  void buildActions();
  //! File > Print…, Print preview and Export (WMF, SVG, PDF, PNG) in front of `before`.
  void addOutputActions(QMenu* file, QAction* before);
  void openFromDialog();
  void zoomBy(double factor);
  void fitToMap();
  //! Moves the view by a fraction of the window in each direction.
  void pan(double fx, double fy);
  //! Scroll bars, scale and title after any change of the view or the map.
  void viewChanged();
  void showPointer(int x, int y);
  void progress(int position);

  TKorvane* map_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QLabel* scaleLabel_ = nullptr;
  QLabel* pointerLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QString path_;
};

}  // namespace korvane
