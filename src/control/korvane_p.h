// TKorvane::Parts: the state of the map control, held by value in the order the control is
// constructed (private to the TKorvane bodies; hosts see only korvane.h).
//
// A subsystem adds its state here as one member (or one small struct) in its place in the
// construction order. Members are destroyed in reverse order, which frees the spatial index
// before the object list it refers to; ~TKorvane does the steps that must come earlier
// (stopping the timer, clearing the map) itself.
#pragma once

#include <vector>

#include <QString>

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
#include "view/mapview.h"

namespace korvane {

//! The edit buffer: one working copy of an object record and its address as text. A loaded
//! record shares its detail data with the stored object, so detail changes through the
//! buffer act on the stored object at once; record fields reach it only when posted.
struct EditBufferState {
  TQELMapObjectMem TekObject;
  Integer NomerEdit = -1;       //!< list position of the buffered object
  bool TekObjectActive = false; //!< the buffer holds an object
  TQELMapText TekText;          //!< the label record of a buffered text object
  AnsiString TekStreet1, TekDom1, TekStreet2, TekDom2;
  //! Given to every appended object: white solid outline of width 0 ...
  TQELMapPen TekPen{clWhite, 0, 0, 0};
  //! ... and a clear fill.
  TQELMapBrush TekBrush{clBlack, 1};
  //! The label the text instrument starts from: angle 0, face 0, size 10, no text.
  TQELMapText DefaultText{0, 0, 0, 0, 10, {}};
};

struct TKorvane::Parts {
  // Options and what the control owns beside them.
  tQelMapOptions options;
  TPicture grass;           //!< background texture
  TTimer blinkTimer;        //!< drives the blinking of found objects

  // The map itself.
  TQelMapHeader header;     //!< Scale, XWind, YWind mirror `view`
  QString fileName;
  Integer progressCounter = 0;
  TQelMapList objects;
  TQelMapIndex index{objects};
  bool useIndex = false;
  Integer indexSize = 0;    //!< the index's cell size
  DrawLists planes;         //!< the screen picture's plane lists
  StreetDirectory streets;

  // Edit buffer and drawing settings.
  EditBufferState edit;
  TColor backgroundColor = clGreen;
  TColor guideColor = clSilver;
  Integer guideStepX = 50;
  Integer guideStepY = 50;
  bool selectedObject = false;

  // Off-screen bitmaps: the picture's bitmap is the base control's Picture.
  TBitmap workBitmap;

  // Point lists of the measuring and region instruments; the curve buffer.
  std::vector<TQelMapPoint> measurePoints;
  std::vector<TQelMapPoint> regionPoints;
  std::vector<TQelMapPoint> bezierPoints;

  // View, extent, filter, instrument, navigation.
  MapView view;
  MapExtent extent;
  CategoryFilter categories;
  bool filter = false;
  Integer minZametka = 1;
  Integer scaleFind = 800;
  bool redrawNeeded = true;
  TInstrument instrument = iPick;
  bool mapBof = false;
  bool mapEof = false;

  // Paint pipeline and hit testing: the adapter they ask, the painter and its buffers, the
  // rebuild's switch and guards, the raster under the map, the selection the window paint
  // reads (filled by the selection tools).
  MapHosts hosts;
  ObjectPainter painter{hosts};
  PaintPipeline pipeline{objects, index, view, hosts};
  HitTester hits{objects, index, view, hosts};
  PaintState paint;
  TQelHugeBitmap* scanMap = nullptr;
  std::vector<Integer> selectedObjects;

  // Note icons: made at construction, the built-in collection last.
  MapIcons icons;
};

}  // namespace korvane
