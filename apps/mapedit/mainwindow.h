// MainWindow: mapedit's main window, the map control in the middle with scroll bars, the
// File, Edit and View menus, a toolbar, and a status bar with the scale, the pointer's map
// coordinates and the progress of a load.
//
//   MainWindow w;
//   w.show();
//   w.openMap("town.map");    // binary map, or the text format (first line "[HEADER+]")
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QScrollBar;

namespace korvane {

class TKorvane;
struct MapFileContent;
class TQelHugeBitmap;
class TSmallPreView;

// No Q_OBJECT: the window has no signals, slots or properties of its own (lambdas connect
// its actions), so its source can also be compiled into the tests without moc.
class MainWindow final : public QMainWindow {
 public:
  explicit MainWindow(QWidget* parent = nullptr);

  //! Reads the file into the map; a file that cannot be read is reported in a message box
  //! and the map stays as it was. Answers whether the map was read.
  bool openMap(const QString& path);
  [[nodiscard]] TKorvane& map() { return *map_; }

  //! Imports an OpenStreetMap file (.osm, .osm.bz2, .osm.pbf) into the map, with a progress
  //! dialog; a file that cannot be read is reported and the map stays as it was. The map then
  //! has no file of its own.
  bool importOsm(const QString& path);
  //! Imports a GeoPackage, GeoJSON or shapefile into the map, as importOsm does.
  bool importGis(const QString& path);
  //! Writes the map as a GeoPackage, GeoJSON or shapefile; failures are reported.
  bool exportGis(const QString& path);
  // Overview panel and background raster.
  //! Adds a raster tile at (X, Y) in map units and shows it under the map; a file that
  //! cannot be read is reported in a message box and nothing is added.
  bool addRasterTile(int x, int y, const QString& path);
  [[nodiscard]] TSmallPreView& overview() { return *overview_; }
  [[nodiscard]] QDockWidget& overviewDock() { return *overviewDock_; }
  [[nodiscard]] QDockWidget& propertyDock() { return *propertyDock_; }
  [[nodiscard]] TQelHugeBitmap& raster() { return *raster_; }

 private:
  void buildActions();
  //! Edit: Undo, Redo (enabled from the map's stacks), Delete and Clone of the buffered object.
  void buildEditMenu();
  //! The property frame as a dock and Tools > Icon library editor.
  void buildPropertyPanelAndIconEditor();
  //! File > Print…, Print preview and Export (WMF, SVG, PDF, PNG) in front of `before`.
  void addOutputActions(QMenu* file, QAction* before);
  void openFromDialog();
  void importOsmFromDialog();
  void importGisFromDialog();
  void exportGisFromDialog();
  //! Loads an imported map through a temporary map file, as a user's file is loaded.
  bool loadImported(const MapFileContent& content, const QString& source);
  void zoomBy(double factor);
  void fitToMap();
  //! Moves the view by a fraction of the window in each direction.
  void pan(double fx, double fy);
  //! Scroll bars, scale and title after any change of the view or the map.
  void viewChanged();
  void showPointer(int x, int y);
  void progress(int position);
  //! The View menu's overview toggle and the File menu's background raster command.
  void buildOverviewAndRaster(QMenu* file, QMenu* view);
  void addRasterFromDialog();

  TKorvane* map_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  QLabel* scaleLabel_ = nullptr;
  QLabel* pointerLabel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QString path_;
  TSmallPreView* overview_ = nullptr;
  QDockWidget* overviewDock_ = nullptr;
  QDockWidget* propertyDock_ = nullptr;
  TQelHugeBitmap* raster_ = nullptr;
};

}  // namespace korvane
