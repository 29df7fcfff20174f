// InstrumentSet: one state machine of each family, and which of them serves each of the 16
// instruments. iNone, iPixel and iBitmap do nothing on the mouse: pixel and bitmap objects
// are made by the host through the edit buffer.
//
//   InstrumentSet tools(host);
//   tools.of(iPolygon).press(e);
//   tools.change(iMeasure, iPick);     // the measuring points go
#pragma once

#include "edit/instruments/drawing.h"
#include "edit/instruments/feedback.h"
#include "edit/instruments/instrument.h"
#include "edit/instruments/navigation.h"
#include "edit/instruments/pick.h"

namespace korvane {

class InstrumentSet {
 public:
  explicit InstrumentSet(InstrumentHost& host)
      : pick(host), polyline(host, draw), rectangle(host, draw), bezier(host, draw), text(host), note(host),
        lens(host), dragMap(host), measure(host), region(host), regionRect(host)
  {
  }

  [[nodiscard]] Instrument& of(TInstrument Which)
  {
    switch (Which) {
      case iMeasure: return measure;
      case iPick: return pick;
      case iPolygon:
      case iLine: return polyline;
      case iRectangle:
      case iEllipse: return rectangle;
      case iBezier: return bezier;
      case iText: return text;
      case iZametka: return note;
      case iLinza: return lens;
      case iRegion: return region;
      case iRegionRect: return regionRect;
      case iDragMap: return dragMap;
      case iNone:
      case iPixel:
      case iBitmap:
      default: return none;
    }
  }

  //! SetInstrument's side effects: the old family lets go (even when set again), the new
  //! one takes over.
  void change(TInstrument From, TInstrument To)
  {
    of(From).deactivate();
    of(To).activate();
  }

  //! Whether an instrument draws objects (snapping applies to it).
  [[nodiscard]] static bool draws(TInstrument Which)
  {
    return Which == iPolygon || Which == iLine || Which == iRectangle || Which == iEllipse || Which == iBezier;
  }

  DrawState draw;
  Instrument none;
  PickInstrument pick;
  PolylineInstrument polyline;
  RectangleInstrument rectangle;
  BezierInstrument bezier;
  TextInstrument text;
  NoteInstrument note;
  LensInstrument lens;
  DragMapInstrument dragMap;
  MeasureInstrument measure;
  RegionInstrument region;
  RegionRectInstrument regionRect;
};

}  // namespace korvane
