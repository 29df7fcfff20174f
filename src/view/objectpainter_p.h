// Internal to ObjectPainter: the context one PaintObject call hands to the per-kind
// painting functions, and those functions (paint_shapes.cpp, paint_text.cpp, paint_note.cpp).
#pragma once

#include <span>

#include "model/mapobject.h"
#include "platform/canvas.h"
#include "view/mapview.h"
#include "view/objectpainter.h"

namespace korvane {

//! Everything a kind's painting function works with. Built once per top-level call.
struct PaintContext {
  ObjectPainter& painter;
  TCanvas& canvas;
  const MapView& view;
  const PaintSettings& settings;

  [[nodiscard]] PaintHost& host() const { return painter.host_; }
  [[nodiscard]] std::vector<TPoint>& points() const { return painter.points_; }
  [[nodiscard]] TQELMapText& text() const { return painter.text_; }
  [[nodiscard]] TLogFont& workFont() const { return painter.workFont_; }
  [[nodiscard]] AnsiString& noteLib() const { return painter.noteLib_; }
  [[nodiscard]] AnsiString& notePic() const { return painter.notePic_; }
  [[nodiscard]] AnsiString& numberDomText() const { return painter.numberDomText_; }
  [[nodiscard]] bool& paintingGroup() const { return painter.paintingGroup_; }
  [[nodiscard]] const TQELMapObjectMem*& paintedObject() const { return painter.paintedObject_; }

  //! The object's vertices as device points, in the reused buffer.
  [[nodiscard]] std::span<const TPoint> devicePoints(const TQELMapObjectMem& Obj) const
  {
    const Integer n = view.toDeviceArray(Obj, painter.points_);
    return {painter.points_.data(), std::size_t(n)};
  }
  //! True when the printer drops fills (the ConturOnly rule).
  [[nodiscard]] bool contourOnly() const { return settings.Printing && settings.ConturOnly; }

  void fireEvent(const TQELMapObjectMem& Obj) const { painter.PaintObjectEvent(Obj, canvas.Pen, canvas.Brush); }
};

//! What follows a kind's drawing: the house-number label, or nothing.
enum class AfterKind { Label, Done };

// ---- canvas state, written only when it differs ------------------------------------------
//! Brush colour and style; an unknown stored style draws solid.
void SetCanvasBrush(TCanvas& Canvas, TColor Color, Byte Style);
void SetCanvasBrush(TCanvas& Canvas, TColor Color, TBrushStyle Style);
//! The object's brush, cleared for the printer under ConturOnly when `contourRule`.
void SetObjectBrush(const PaintContext& ctx, const TQELMapObjectMem& Obj, bool contourRule);
//! Replaces the canvas pen by a geometric one made from its colour, width and style, with
//! round ends for Flags 0 and square ends for Flags 1 (any other value: round).
void SetGeometricPen(TCanvas& Canvas, Integer Flags);

// ---- one function per kind ------------------------------------------------------------------
AfterKind PaintPolygon(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintLine(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintPixel(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintText(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintBezier(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintEllipse(const PaintContext& ctx, const TQELMapObjectMem& Obj);
AfterKind PaintZametka(const PaintContext& ctx, const TQELMapObjectMem& Obj);

//! The house-number label of an addressed object, centred on its box.
void PaintNumberDom(const PaintContext& ctx, const TQELMapObjectMem& Obj);

}  // namespace korvane
