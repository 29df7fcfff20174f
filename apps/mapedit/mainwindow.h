// MainWindow: mapedit's main window, the map control in the middle with scroll bars, the
// File, Edit and View menus, a toolbar, and a status bar with the scale, the pointer's map
// coordinates and the progress of a load.
//
//   MainWindow w;
//   w.show();
//   w.openMap("town.map");    // binary map, or the text format (first line "[HEADER+]")
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QCompleter;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QScrollBar;
class QSettings;

namespace korvane {

class TKorvane;
class TPopupMenu;
struct MapFileContent;
class TQelHugeBitmap;
class TSmallPreView;
class ScaleBar;
class FoundMark;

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

  // Lookup (lookup.cpp).
  //! The text of the note whose icon is at client point (X, Y) of the map; empty when none.
  [[nodiscard]] QString noteTextAt(int x, int y);
  //! The top-most object at client point (X, Y) of the map, -1 when none.
  [[nodiscard]] int objectAt(int x, int y);
  //! Shows object Index of the map in the identify panel; -1 empties the panel.
  void identify(int index);
  [[nodiscard]] QDockWidget& identifyDock() { return *identifyDock_; }
  //! Looks up the building at Street, House (exact, or with the nearest street name),
  //! brings it into view and answers its list position, -1 when there is none (reported
  //! in the status bar).
  int findAddress(const QString& street, const QString& house, bool nearest);
  [[nodiscard]] QCompleter& streetCompleter() { return *streetCompleter_; }

  // Navigation and the scale (navigation.cpp).
  //! "1:N", the scale of the map on the screen, "" when the map has no ground scale.
  [[nodiscard]] QString scaleRatioText() const;
  [[nodiscard]] const ScaleBar& scaleBar() const { return *scaleBar_; }
  //! Zooms in by two about client point (X, Y), which stays where it is.
  void zoomInAt(int x, int y);
  //! The pointer's map coordinates in the status bar, from where the cursor is now.
  void refreshPointer();

  // Appearance (appearance.cpp).
  //! Draws the map picture with antialiasing; the overlays stay exact.
  void setAntialiasing(bool on);
  [[nodiscard]] bool antialiasing() const { return antialias_; }

  // Settings and files (settings.cpp).
  //! Where mapedit keeps its settings (an INI file in the user's configuration folder).
  [[nodiscard]] static QSettings settings();
  [[nodiscard]] QStringList recentFiles() const;
  //! Adds the objects of the map file at Path, shifted by (DX, DY); failures are reported.
  bool mergeMap(const QString& path, double dx, double dy);
  void showAbout();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void setupNavigation();
  //! After every view change: the 1:N label, the scale bar and the pointer's coordinates.
  void scaleShown();
  void setupLookup();
  void setupAppearance(QMenu* view);
  void setupSettings(QMenu* file);
  //! The last window geometry, else a size that fits the screen.
  void restoreWindow();
  void rememberFile(const QString& path);
  //! Drops Path from the recent files (a temporary file an import went through).
  void forgetFile(const QString& path);
  void restoreView(const QString& path);
  void saveView();
  void rebuildRecentMenu();
  void mergeFromDialog();
  void refreshStreets();
  //! Brings object Index into view and marks it as found (the blink once the map has it).
  void showFound(int index);

  void buildActions();
  //! Edit: Undo, Redo (enabled from the map's stacks), Delete and Clone of the buffered object.
  void buildEditMenu();
  //! The property frame as a dock and Tools > Icon library editor.
  void buildPropertyPanelAndIconEditor();
  //! The map's own popup menu, whose items the map appends to its object menu: the
  //! property panel and the identify panel for the object under the right press.
  void buildMapPopup();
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
  // Lookup.
  QDockWidget* identifyDock_ = nullptr;
  QLineEdit* streetEdit_ = nullptr;
  QLineEdit* houseEdit_ = nullptr;
  QAction* nearestAction_ = nullptr;
  QCompleter* streetCompleter_ = nullptr;
  // Navigation: a drag that pans the view, from where the pointer was.
  bool panning_ = false;
  QPoint panFrom_;
  ScaleBar* scaleBar_ = nullptr;
  FoundMark* foundMark_ = nullptr;
  QLabel* ratioLabel_ = nullptr;
  bool antialias_ = false;
  QMenu* recentMenu_ = nullptr;
  TPopupMenu* mapPopup_ = nullptr;
};

}  // namespace korvane
