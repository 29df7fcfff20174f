// TKorvane::Parts: the state of the map control, held by value in the order the control is
// constructed (private to the TKorvane bodies; hosts see only korvane.h).
//
// A subsystem adds its state here as one member (or one small struct) in its place in the
// construction order. Members are destroyed in reverse order, which frees the spatial index
// before the object list it refers to; ~TKorvane does the steps that must come earlier
// (stopping the timer, clearing the map) itself.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QString>

#include "edit/contextmenu.h"
#include "edit/editbuffer.h"
#include "edit/handles.h"
#include "edit/scrolling.h"
#include "edit/instruments/instrumentset.h"
#include "edit/mapstore.h"
#include "edit/undojournal.h"
#include "model/categories.h"
#include "control/korvane.h"
#include "model/korvane_types.h"
#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "model/options.h"
#include "model/streets.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/timers.h"
#include "control/korvane_hosts_p.h"
#include "design/ui/korvaneproperty.h"
#include "design/ui/mapzamet.h"
#include "design/ui/vvodtext.h"
#include "view/maprenderer.h"
#include "view/mapview.h"
#include "output/printdevice.h"
#include "output/printengine.h"
#include "output/printersettings.h"

namespace korvane {

//! The view settings of the screen picture beside the transform (MapView).
struct ViewSettings {
  TColor backgroundColor = clGreen;
  Integer minZametka = 1;   //!< from this Scale on notes are drawn at any size
  Integer scaleFind = 800;  //!< the scale the locating operations zoom to
  bool redrawNeeded = true; //!< the picture must be rebuilt before the next paint
};

//! The guide lines of the window overlay.
struct GuideSettings {
  TColor color = clSilver;
  Integer stepX = 50;
  Integer stepY = 50;
};

//! The category filter and its switch.
struct FilterState {
  CategoryFilter categories;
  bool on = false;
};

//! The point lists the gestures collect, the curve buffer and the last pointer pixel.
struct GesturePoints {
  std::vector<TQelMapPoint> measure;  //!< the measuring instrument's points
  std::vector<TQelMapPoint> region;   //!< the region instruments' outline
  std::vector<TQelMapPoint> bezier;   //!< the output buffer of KorvaneBezier
  TPoint pointer;                     //!< the last pointer position in client pixels
  TQelMapPoint press;                 //!< the map point of the last press (dragging's start)
};

//! What the window shows of the lens, the middle-button scroll and blinking objects.
struct FeedbackState {
  bool lensActive = false;         //!< LensActive: the lens rubber band is being drawn
  TQelMapPoint lensFrom, lensTo;   //!< LensRect: start and current corner, map units
  bool lensDrawn = false;          //!< the frame lensShown is on the window (XOR)
  TRect lensShown;                 //!< the window rectangle of the frame last drawn
  bool middleScroll = false;       //!< the middle-button scroll runs
  TPoint middleAt;                 //!< where the middle button went down
  TBitmap scrollMarker;            //!< "ScrollM", drawn at middleAt while scrolling
  std::vector<Integer> blinkList;  //!< positions of the objects that blink
  bool blinkPhase = false;         //!< true: drawn in inverted colours
};

//! The selected objects and the selection flag.
struct SelectionState {
  bool selectedObject = false;
  std::vector<Integer> objects;  //!< list positions, read by the window paint
};

//! The printer settings, the printing state and the printer.
struct OutputState {
  tQelMapPrinterSettings settings;
  PrintState state;
  PrintDevice* device = nullptr;          //!< SetPrintDevice's, not owned
  std::unique_ptr<QtPrintDevice> system;  //!< the system's printer, made on first use
};

//! The handles the selected object shows and the wheel's zoom.
struct FocusHandleState {
  Integer handleMode = kHandleModeSize;  //!< HandleMode: 0 size, 1 vertex, 2 rotation
  TWheelZoom wheelZoom = TWheelZoom::Off;
};

class TSmallPreView;

//! The overview window and the image drawn for it.
struct OverviewState {
  TSmallPreView* view = nullptr;  //!< not owned
  TBitmap bitmap;                 //!< OverviewBitmap: the image without its frame
};

//! What a linked map keeps aside of its own while it shows its main map's data.
struct OwnMapData {
  TQelMapList objects;
  std::vector<MapStreet> streets;
  TQelMapHeader header;
  MapExtent extent;
};

//! The main map and the maps linked to this one (neither owned).
struct LinkState {
  TKorvane* main = nullptr;
  std::vector<TKorvane*> linked;
  std::optional<OwnMapData> own;  //!< held while the map is linked
  bool inRefresh = false;         //!< InLinkRefresh
};

//! The pointer as the last mouse event left it, the gesture state the instruments share with
//! the window, and the instruments themselves.
struct InstrumentState {
  TPoint pixel;                                  //!< MousePixelX, MousePixelY
  TQelMapPoint map;                              //!< MouseMapX, MouseMapY
  TShiftState shift = 0;                         //!< MouseShift
  TMouseButton button = TMouseButton::mbLeft;    //!< MouseButton
  bool pressed = false;                          //!< MousePressed
  bool middleScroll = false;                     //!< MiddleScroll
  TPoint middlePress;                            //!< MiddlePressX, MiddlePressY
  bool snapOn = false;                           //!< snapping while drawing
  Integer snapDistance = 6;                      //!< pixels
  bool snapShown = false;                        //!< the marker is on the window
  TQelMapPoint snapAt;                           //!< where it stands
  std::unique_ptr<InstrumentHost> host;          //!< the adapter the instruments ask
  std::unique_ptr<InstrumentSet> tools;          //!< freed before the adapter they refer to

  //! The event the instruments get, from the stored pointer.
  [[nodiscard]] PointerEvent event() const { return {pixel, map, button, shift, pressed}; }
};

//! The context menus: the object menu's command table and the menu last built from it, the
//! host's menu with the table of its copied items, the centre and vertex menus.
struct ContextMenuState {
  ObjectMenuTable table;
  TNotifyEvent click;                       //!< ClickMenu, the handler of every item
  std::unique_ptr<TPopupMenu> objectMenu;   //!< rebuilt by InitPopUpMenu
  HostCommandTable hostCommands;            //!< rebuilt by AppendMenu
  QPointer<TPopupMenu> popupMenu;           //!< the host's PopupMenu, not owned
  std::unique_ptr<TPopupMenu> centreMenu;
  std::unique_ptr<TPopupMenu> vertexMenu;
};

//! Watches the control while a scroll loop runs inside its press handler, for what would
//! keep the release from ever reaching it: the control destroyed or hidden, its window
//! deactivated, or the button up in the window system's view though no release came. Each
//! is watched only if it held when the loop began: a press the window system delivered has
//! its button in QGuiApplication::mouseButtons(), one a host or a test calls directly does
//! not, and is then watched for the rest only.
class ScrollLoopWatch {
 public:
  ScrollLoopWatch(QWidget& control, TMouseButton button)
      : control_(&control),
        button_(button == TMouseButton::mbLeft    ? Qt::LeftButton
                : button == TMouseButton::mbRight ? Qt::RightButton
                                                  : Qt::MiddleButton),
        visible_(control.isVisible()),
        active_(control.isActiveWindow()),
        held_(QGuiApplication::mouseButtons().testFlag(button_))
  {
  }
  //! The control was destroyed.
  [[nodiscard]] bool gone() const { return control_.isNull(); }
  //! The release can no longer come (call only while not gone).
  [[nodiscard]] bool lost() const
  {
    return (visible_ && !control_->isVisible()) || (active_ && !control_->isActiveWindow()) ||
           (held_ && !QGuiApplication::mouseButtons().testFlag(button_));
  }

 private:
  QPointer<QWidget> control_;
  Qt::MouseButton button_;
  bool visible_, active_, held_;
};

struct TKorvane::Parts {
  // Options and what the control owns beside them.
  tQelMapOptions options;
  TPicture grass;           //!< background texture
  TTimer blinkTimer;        //!< drives the blinking of found objects

  // The map itself. The header's Scale, XWind and YWind are taken from `view` whenever the
  // header is read or written (see TKorvane::Header).
  TQelMapHeader header;
  QString fileName;
  Integer progressCounter = 0;
  TQelMapList objects;
  TQelMapIndex index{objects};
  bool useIndex = false;
  Integer indexSize = 0;    //!< the index's cell size
  DrawLists planes;         //!< the screen picture's plane lists
  StreetDirectory streets;

  // Edit buffer (with where navigation stands), undo, selection and what the gestures
  // collect.
  EditBuffer edit;
  UndoJournal undo;
  SelectionState selection;
  GesturePoints gesture;
  FocusHandleState focus;
  EdgeScrollState scrolling;
  FeedbackState feedback;

  // Off-screen bitmaps: the picture's bitmap is the base control's Picture.
  TBitmap workBitmap;

  // View, settings, extent, filter, instrument.
  MapView view;
  ViewSettings settings;
  GuideSettings guides;
  MapExtent extent;
  FilterState filter;
  TInstrument instrument = iPick;

  // Drawing and hit testing: the adapter they ask, the renderer (painter and pipeline), the
  // hit tester, the rebuild's switch and guards, the raster under the map.
  MapHosts hosts;
  MapRenderer renderer{objects, index, hosts, hosts};
  HitTester hits{objects, index, view, hosts};
  PaintState paint;
  TQelHugeBitmap* scanMap = nullptr;

  // Note icons: made at construction, the built-in collection last.
  MapIcons icons;

  // Printing and export.
  OutputState output;
  // The overview window and the maps linked with this one.
  OverviewState overview;
  LinkState links;

  // The text label and note dialogs: made by the constructor with the map as their Qt
  // parent, freed with the parts (before the widget would delete them as children).
  std::unique_ptr<TQelTextForm> textForm;
  std::unique_ptr<TQelZametForm> zametForm;

  // The context menus, made after the dialogs.
  ContextMenuState menus;

  // The instruments and the pointer and gesture state of the mouse handlers.
  InstrumentState instruments;

  // The property frame linked to the map (not owned; forgotten if it goes away unlinked).
  QPointer<TKorvaneProperty> propertyFrame;

  //! The list, its index and the header's count, as the edit buffer and the undo journal
  //! change them.
  [[nodiscard]] MapStore store() { return {objects, index, header}; }
};

//! The header's count, never beyond the list (they are kept equal; this guards the reads).
[[nodiscard]] inline Integer navigableCount(const TQelMapHeader& header, const TQelMapList& objects)
{
  return std::clamp(header.Count, 0, objects.Count());
}

}  // namespace korvane
