// PickInstrument (iPick): selects the object under the pointer, hits the handles of the
// selected one and cycles its handle mode, and drags its centre, a vertex, its rotation, a
// size handle or the whole object. Every press on an object arms one undo step, so a drag
// of any length is undone in one step.
#pragma once

#include "edit/instruments/instrument.h"

namespace korvane {

//! The handle mode a left click on the selected object gives: a note stays in 1, a group or
//! an ellipse toggles 0 and 2, a text goes 1 -> 2 -> 1, any other kind 0 -> 1 -> 2 -> 0.
[[nodiscard]] Integer NextHandleMode(Byte Tag, Integer Mode);

//! A pixel coordinate reduced to a multiple of 3 (MoveCell), the remainder taking the sign
//! of the coordinate.
[[nodiscard]] inline Integer CellSnap(Integer V) { return V - V % 3; }

//! The map position of size handle Handle (0 .. 7) of Obj's box.
[[nodiscard]] TQelMapPoint SizeHandlePoint(const TQELMapObjectMem& Obj, Integer Handle);

class PickInstrument final : public Instrument {
 public:
  explicit PickInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void release(const PointerEvent& e) override;

  //! The drag of the current press, for the mouse up of another instrument.
  void endGesture(const PointerEvent& e);

  enum class Drag : Byte { None, Object, Vertex, Resize, Rotate, Centre };
  //! The kind of drag running (the first that applies, as the move checks them).
  [[nodiscard]] Drag drag() const;
  [[nodiscard]] Integer vertexIndex() const { return vertexIndex_; }
  //! VertexIndex := -1 and VertexDrag := False: the vertex a menu command edited is done.
  void forgetVertex()
  {
    vertexIndex_ = -1;
    vertexDrag_ = false;
  }
  [[nodiscard]] Integer resizeHandle() const { return resizeHandle_; }
  [[nodiscard]] bool axisLockX() const { return axisLockX_; }
  [[nodiscard]] bool axisLockY() const { return axisLockY_; }

 private:
  //! Steps 1 to 4 of the press: true when a handle took the press.
  bool pressHandles(const PointerEvent& e);
  [[nodiscard]] bool hits(const PointerEvent& e, TQelMapPoint handle) const;
  //! With Shift, the first step of a drag chooses the axis that stays.
  void chooseLock(const PointerEvent& e, Single dx, Single dy);
  void dragCentre(const PointerEvent& e);
  void dragVertex(TQelMapPoint p, const PointerEvent& e);
  void rotate(const PointerEvent& e);
  void resize(const PointerEvent& e);
  void dragObject(TQelMapPoint p, const PointerEvent& e);

  InstrumentHost& host_;
  bool centreDrag_ = false;      //!< CentreDrag
  bool rotating_ = false;        //!< Rotating
  Single rotateAngle_ = 0;       //!< RotateAngle
  bool vertexDrag_ = false;      //!< VertexDrag
  Integer vertexIndex_ = -1;     //!< VertexIndex
  bool resizing_ = false;        //!< Resizing
  Integer resizeHandle_ = 0;     //!< ResizeHandle
  bool objectDragging_ = false;  //!< ObjectDragging
  TPoint pressPx_{};             //!< PressPixelX, PressPixelY
  TQelMapPoint pressMap_{};      //!< PressMapX, PressMapY
  TQelMapPoint lastDrag_{};      //!< LastDragX, LastDragY
  bool axisLockX_ = false;       //!< AxisLockX: x stays
  bool axisLockY_ = false;       //!< AxisLockY: y stays
};

}  // namespace korvane
