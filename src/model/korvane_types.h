// korvane_types: the types TKorvane shares with its subsystems (the instruments, the event
// signatures, the display-plane lists and the map extent), so that a subsystem can use them
// without seeing the control.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "model/mapobject.h"
#include "platform/cursors.h"
#include "platform/rtl.h"

class QObject;

namespace korvane {

class TCanvas;
class TPen;
class TBrush;

//! The current tool of the map; the ordinals are those the host stores.
enum TInstrument : Byte {
  iNone = 0,
  iMeasure,
  iPick,
  iPolygon,
  iRectangle,
  iLine,
  iPixel,
  iBezier,
  iEllipse,
  iText,
  iBitmap,
  iZametka,
  iLinza,
  iRegion,
  iRegionRect,
  iDragMap,
};
inline constexpr int kInstrumentCount = 16;

// ---- event signatures (Sender is the map unless the signature has none) ------------------
using TFilteredObjectEvent = std::function<void(const TQELMapObjectMem& MapObject, bool& Visible)>;
using TPixelLineEvent = std::function<void(const TQELMapObjectMem& MapObject, Integer X, Integer Y,
                                           Integer NumberPixel, double Koef, TCanvas& Canvas)>;
using TProgressEvent = std::function<void(QObject* Sender, Integer Position)>;
using TChangeInstrumentEvent = std::function<void(QObject* Sender)>;
using TFindEvent = std::function<void(QObject* Sender, bool Value)>;
using TDragObjectEvent = std::function<void(QObject* Sender, double Dlina)>;
using TMeasureEvent = std::function<void(QObject* Sender, double Dlina)>;
//! SelectedObjects: list positions of the objects concerned.
using TRegionEvent = std::function<void(QObject* Sender, std::span<const Integer> SelectedObjects)>;
using TPaintObjectEvent = std::function<void(const TQELMapObjectMem& MapObject, TPen& Pen, TBrush& Brush)>;
using TPaintBackground =
    std::function<void(TCanvas& Canvas, Single X, Single Y, Single X1, Single Y1)>;
using TBlinkObjectEvent =
    std::function<void(const TQELMapObjectMem& MapObject, TQELMapPen& Pen, TQELMapBrush& Brush)>;
using TUndoEvent = std::function<void(bool Active)>;
using TCursorChangeEvent = std::function<void(TCursor& Cursor, bool& Active)>;

// ---- display planes ---------------------------------------------------------------------------
//! Display planes run from -32 to +32; list p + kPlaneOffset holds plane p.
inline constexpr int kPlaneCount = 65;
inline constexpr int kPlaneOffset = 32;
//! The object list positions to draw on one plane, in drawing order.
using DrawList = std::vector<Integer>;
//! One list per plane: drawn from plane -32 (first) to +32 (last, on top).
using DrawLists = std::array<DrawList, kPlaneCount>;

// ---- map extent -------------------------------------------------------------------------------
//! The rectangle the objects occupy. It only grows until reset: starting at zeros, it
//! always holds the point (0, 0).
struct MapExtent {
  Single MinX = 0;
  Single MinY = 0;
  Single MaxX = 0;
  Single MaxY = 0;

  //! Widens by the corners P1 (an object's corner 0) and P2 (its corner 2): each bound
  //! moves only outward, the minima from P1 and the maxima from P2.
  void widen(TQelMapPoint P1, TQelMapPoint P2)
  {
    if (P1.X < MinX)
      MinX = P1.X;
    if (P2.X > MaxX)
      MaxX = P2.X;
    if (P1.Y < MinY)
      MinY = P1.Y;
    if (P2.Y > MaxY)
      MaxY = P2.Y;
  }
  void reset() { *this = {}; }
  friend bool operator==(const MapExtent&, const MapExtent&) = default;
};

}  // namespace korvane
