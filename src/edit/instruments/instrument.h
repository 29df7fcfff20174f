// Instrument: one small state machine per family of the map's tools, and InstrumentHost, the
// narrow interface through which an instrument asks the map control for what it needs (the
// edit buffer, undo, the view, repaints, dialogs). Instruments never see the control.
//
//   PolylineInstrument polygon(host, drawState, okPolygon);
//   polygon.press({px, map, TMouseButton::mbLeft, 0});   // starts a polygon at map
//   polygon.move({px2, map2, TMouseButton::mbLeft, 0});  // its last vertex follows
//   polygon.press({px2, map2, TMouseButton::mbRight, 0}); // ends it
#pragma once

#include <vector>

#include "edit/editbuffer.h"
#include "edit/undotypes.h"
#include "model/korvane_types.h"
#include "model/mapobject.h"
#include "platform/cursors.h"
#include "platform/rtl.h"

namespace korvane {

//! One mouse event as the instruments see it: the pointer pixel, its map position (converted
//! once by the control), the button of the press or release (the last press's on a move),
//! the shift state and whether a button is held (MousePressed).
struct PointerEvent {
  TPoint px;
  TQelMapPoint map;
  TMouseButton button = TMouseButton::mbLeft;
  TShiftState shift = 0;
  bool pressed = false;
  [[nodiscard]] bool left() const { return button == TMouseButton::mbLeft; }
  [[nodiscard]] bool right() const { return button == TMouseButton::mbRight; }
  [[nodiscard]] bool shiftHeld() const { return (shift & ssShift) != 0; }
};

//! What the instruments ask of the map control. Effects are requests; the control decides
//! how to paint them.
class InstrumentHost {
 public:
  virtual ~InstrumentHost() = default;

  // ---- options ------------------------------------------------------------------------------
  [[nodiscard]] virtual bool editAllowed() const = 0;         //!< mpEdit
  [[nodiscard]] virtual bool bufferLockRefuses() const = 0;   //!< the buffered Lock under mpLocked
  [[nodiscard]] virtual bool lockedOption() const = 0;        //!< mpLocked, for the Detail calls
  [[nodiscard]] virtual bool moveCell() const = 0;            //!< MoveCell
  [[nodiscard]] virtual Integer sizeRect() const = 0;         //!< half size of a handle, pixels
  [[nodiscard]] virtual Integer stepLinza() const = 0;        //!< StepLinza
  [[nodiscard]] virtual bool linzaDouble() const = 0;         //!< mpLinzaDouble

  // ---- view ---------------------------------------------------------------------------------
  [[nodiscard]] virtual Integer scale() const = 0;
  [[nodiscard]] virtual TQelMapPoint toMap(TPoint px) const = 0;
  [[nodiscard]] virtual TPoint toDevice(TQelMapPoint p) const = 0;
  virtual void viewXY(Single X, Single Y, Integer S) = 0;
  virtual void fitView(Single X1, Single Y1, Single X2, Single Y2) = 0;
  //! The map point at the middle of the window (CenterEkran).
  virtual TQelMapPoint viewCentre() = 0;
  [[nodiscard]] virtual MapExtent extent() const = 0;

  // ---- edit buffer and undo -----------------------------------------------------------------
  virtual EditBuffer& buffer() = 0;
  [[nodiscard]] virtual Integer objectCount() const = 0;
  //! A new object of the kind the current instrument draws (AppendObject).
  virtual void appendObject() = 0;
  virtual void editObject(Integer Index) = 0;
  virtual void postObject() = 0;
  //! The centre of the buffered object reset from its points.
  virtual void resetBufferCentre() = 0;
  virtual void setUndoArmed(bool Value) = 0;
  //! AddObjectUndo: records one step while armed, then disarms.
  virtual void recordUndo(Integer Index, TUndoOperation Operation) = 0;

  // ---- transforms of the buffered object ----------------------------------------------------
  virtual void moveBuffer(Single DX, Single DY) = 0;
  virtual void rotateBuffer(Single Angle) = 0;
  //! CustomResizeObject of the buffer by handle, the pointer the target.
  virtual void resizeBuffer(Integer Handle, bool Proportional) = 0;
  //! OnDragObject with the distance from the press; OnEndDragObject.
  virtual void dragObjectEvent() = 0;
  virtual void endDragObjectEvent() = 0;

  // ---- gesture flags the other parts read ---------------------------------------------------
  [[nodiscard]] virtual bool selectedObject() const = 0;
  virtual void setSelectedObject(bool Value) = 0;
  [[nodiscard]] virtual Integer handleMode() const = 0;
  virtual void setHandleMode(Integer Value) = 0;
  //! MousePressed := False (a modal dialog takes the release).
  virtual void releasePointer() = 0;
  //! The origin of the drag distance OnDragObject reports.
  virtual void setPressPoint(TQelMapPoint p) = 0;

  // ---- painting -----------------------------------------------------------------------------
  //! The client rectangle of the buffered object with room for its handles.
  [[nodiscard]] virtual TRect bufferRect() = 0;
  //! The picture rebuilt in both rectangles and both copied to the screen.
  virtual void redrawRects(const TRect& Before, const TRect& After) = 0;
  //! Copies a client rectangle of the picture to the screen.
  virtual void paintRect(const TRect& R) = 0;
  //! The picture rebuilt in the object's rectangle and copied (RisovanObjectRect).
  virtual void redrawObject(Integer Index) = 0;
  //! The whole picture marked for a rebuild and rebuilt.
  virtual void rebuild() = 0;
  virtual void repaint() = 0;
  virtual void setCursor(TCursor Cursor) = 0;

  // ---- finding and dialogs ------------------------------------------------------------------
  //! The topmost object under the map point that passes the filter, or -1 (FindObject).
  [[nodiscard]] virtual Integer topmostAt(TQelMapPoint p) = 0;
  //! The text label dialog on the edit buffer (modal).
  virtual void openTextDialog() = 0;
  //! The note dialog on the edit buffer (modal).
  virtual void openNoteDialog() = 0;
  //! The first library of the map's own icon collection and its first picture (empty when
  //! there is none).
  virtual void firstIcon(AnsiString& NameLib, AnsiString& NamePic) = 0;

  //! The pointer drawn to the nearest vertex or edge of a visible object when snapping is on
  //! (the object at Exclude left out); p itself otherwise.
  [[nodiscard]] virtual TQelMapPoint snap(TQelMapPoint p, Integer Exclude) = 0;
  //! Ends the snap marker.
  virtual void clearSnap() = 0;

  // ---- selection, menus and feedback of the other parts -------------------------------------
  //! LocateObject: the topmost object under the point that passes the category filter,
  //! loaded into the buffer; its position or -1.
  virtual Integer locateObject(TQelMapPoint p) = 0;
  virtual void selectOnly(Integer Index) = 0;      //!< the selection becomes just Index
  virtual void invertSelected(Integer Index) = 0;  //!< InvSelected
  virtual void clearSelection() = 0;
  virtual void regionEvent() = 0;                  //!< OnRegion with the selection
  virtual void showCentreMenu(TPoint px) = 0;
  virtual void showVertexMenu(TPoint px) = 0;
  virtual void showObjectMenu(TPoint px) = 0;
  virtual std::vector<TQelMapPoint>& measurePoints() = 0;
  virtual std::vector<TQelMapPoint>& regionPoints() = 0;
  virtual void measure() = 0;       //!< OnMeasure with the polyline's length
  virtual void region() = 0;        //!< selects inside the outline, OnRegion
  virtual void afterRegion() = 0;   //!< OnAfterRegion with the objects in the rectangle
  //! The lens rubber band from a to b (PaintSelectLinza); open false when it closes.
  virtual void lensFrame(bool Open, TQelMapPoint A, TQelMapPoint B) = 0;
};

//! One family of instruments. The control calls press on a left or right press that reached
//! the instruments, move on a pointer move while the last button is the left one, release on
//! every release; activate and deactivate are SetInstrument's side effects.
class Instrument {
 public:
  virtual ~Instrument() = default;
  virtual void press(const PointerEvent&) {}
  virtual void move(const PointerEvent&) {}
  virtual void release(const PointerEvent&) {}
  virtual void activate() {}
  virtual void deactivate() {}
};

}  // namespace korvane
