// The drawing instruments: polylines (iPolygon, iLine), axis-parallel rectangles and
// ellipses (iRectangle, iEllipse), Bezier curves (iBezier), text labels (iText) and notes
// (iZametka). The object being drawn is stored from the first press on; each later step is
// posted at once, and the whole object is undone in one step (uAppend recorded at the
// first press).
//
//   DrawState state;
//   PolylineInstrument polygon(host, state);
//   polygon.press(at(10, 10));        // vertices 0 and 1 at (10, 10), Drawing
//   polygon.move(at(30, 10));         // vertex 1 follows
//   polygon.press(at(30, 10));        // a third vertex
//   polygon.press(rightAt(30, 30));   // ends the polygon
#pragma once

#include "edit/instruments/instrument.h"

namespace korvane {

//! The object in the middle of a drawing, shared by every drawing family: a drawing goes on
//! when the instrument changes, and the next family's press sees it.
struct DrawState {
  bool drawing = false;   //!< Drawing
  Integer index = -1;     //!< DrawIndex
  Integer point = -1;     //!< DrawPoint: the vertex that follows the pointer
  TQelMapPoint start{};   //!< DrawStartX, DrawStartY
  Integer kode = 0;       //!< identifier of the object being drawn
};

//! Shared steps of the drawing families.
class DrawingInstrument : public Instrument {
 public:
  DrawingInstrument(InstrumentHost& host, DrawState& state) : host_(host), state_(state) {}
  [[nodiscard]] const DrawState& state() const { return state_; }

 protected:
  //! Starts a new object of the instrument's kind with Points vertices at p, posted and
  //! recorded for undo as one uAppend step.
  void start(TQelMapPoint p, Integer Points);
  //! Loads the object being drawn; false (and the drawing ends) when it is no longer in the
  //! list at its position, e.g. after an undo in the middle of a drawing.
  bool loadDrawn();
  //! Ends the drawing: rebuild, repaint, nothing selected.
  void finish();
  //! The move step: vertices changed by Change (which answers false to change nothing),
  //! posted, the centre reset, the old and new rectangles redrawn.
  template <class Change>
  void step(Change change);
  //! The pointer snapped (when snapping is on) to the other objects.
  [[nodiscard]] TQelMapPoint snapped(const PointerEvent& e) const;

  InstrumentHost& host_;
  DrawState& state_;
};

//! iPolygon and iLine: each left press adds a vertex, a right press ends the polyline; a
//! polygon ended with two vertices becomes a line.
class PolylineInstrument final : public DrawingInstrument {
 public:
  using DrawingInstrument::DrawingInstrument;
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
};

//! iRectangle and iEllipse: the first press starts, the second ends; the opposite corner
//! follows the pointer.
class RectangleInstrument final : public DrawingInstrument {
 public:
  using DrawingInstrument::DrawingInstrument;
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
};

//! iBezier: four vertices at the first press, three more at each left press; a right press
//! ends the curve. The second control point and the end node of the last segment follow.
class BezierInstrument final : public DrawingInstrument {
 public:
  using DrawingInstrument::DrawingInstrument;
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
};

//! iText: edits the label under the pointer or starts a new one, in the label dialog.
class TextInstrument final : public Instrument {
 public:
  explicit TextInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;

 private:
  InstrumentHost& host_;
};

//! iZametka: edits the note under the pointer or stores a new one, in the note dialog.
class NoteInstrument final : public Instrument {
 public:
  explicit NoteInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;

 private:
  InstrumentHost& host_;
};

}  // namespace korvane
