// ObjectPainter: draws one map object onto a canvas (screen picture, printer page, metafile,
// overview) from its record, the view state and the painting settings of the map.
//
// The painter dispatches on the object's Tag to one free function per kind (paint_*.cpp).
// It never sees the map control: the control fills a PaintSettings value before each
// rebuild, passes its MapView (or a printing copy of it) with every call and answers the
// few questions the painter has through PaintHost.
//
//   ObjectPainter painter(host);
//   view.setPaintKoef(1.0f);
//   for (const TQelMapList& plane : drawLists)
//     for (const TQELMapObjectMem& obj : plane)
//       painter.PaintObject(obj, canvas, view, settings);
//
// Canvas state is written only when it differs from what the canvas holds (each change may
// recreate a platform object); the pen width is written for every object, which also drops
// the geometric pen made for the object before.
#pragma once

#include <vector>

#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/graphics.h"
#include "platform/rtl.h"

namespace korvane {

class MapView;
class TBitmap;
class TCanvas;

//! What the painter reads from the map's options and printer settings, filled by the control
//! before each rebuild (and by the print job before each page).
struct PaintSettings {
  Integer ObjectView = 3;              //!< group members this small (pixels) are left out
  double MinScaleAddress = 299;        //!< house numbers on screen only above this Scale
  bool mpNumberDom = false;            //!< house numbers on screen at all
  Integer mpNumberDomSizeFont = 8;     //!< house-number font size in points, not zoomed
  bool mpNumberDomFill = true;         //!< house number on a box of the object's fill colour
  AnsiString FontSystem = "Arial Cyr";
  AnsiString FontSystem1 = "Times New Roman Cyr";
  bool Printing = false;               //!< a print job runs: the printer rules below apply
  bool ConturOnly = false;             //!< printer: polygons, texts and curves lose their fill
  bool NumberDom = false;              //!< printer: house numbers are printed
  Integer ClientWidth = 0;             //!< the control's client rectangle, which CustomLine
  Integer ClientHeight = 0;            //!< clips to on every canvas, the printer's too
};

//! What the map control supplies to painting.
class PaintHost {
 public:
  virtual ~PaintHost() = default;
  //! The picture of a note; never missing: the missing-icon bitmap when nothing matches.
  [[nodiscard]] virtual const TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString& NamePic) = 0;
  //! OnPaintObject: the handler may change the canvas's own pen and brush.
  [[nodiscard]] virtual bool PaintObjectAssigned() const { return false; }
  virtual void PaintObjectEvent(const TQELMapObjectMem& /*Obj*/, TPen& /*Pen*/, TBrush& /*Brush*/) {}
  //! OnPixelLineEvent: one call per pixel of a patterned line (Pen.Flags = -1).
  [[nodiscard]] virtual bool PixelLineAssigned() const { return false; }
  virtual void PixelLineEvent(const TQELMapObjectMem& /*Obj*/, Integer /*X*/, Integer /*Y*/,
                              Integer /*NumberPixel*/, double /*Koef*/, TCanvas& /*Canvas*/) {}
};

class ObjectPainter {
 public:
  //! Capacity the device point buffer starts with; larger objects grow it once.
  static constexpr Integer kPointBufferCapacity = 16000;

  //! PointCapacity is what the device point buffer starts with: a painter that draws only
  //! labels needs none.
  explicit ObjectPainter(PaintHost& host, Integer PointCapacity = kPointBufferCapacity);

  //! Draws Obj by kind, then its house-number label; a group draws its members that are
  //! inside RectView and larger than ObjectView pixels (notes at any size).
  void PaintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas, const MapView& View,
                   const PaintSettings& Settings);

  //! The patterned line: clips (X1, Y1)-(X2, Y2) to the client rectangle and walks it with
  //! LineDDA, calling OnPixelLineEvent for PaintedObject once per pixel, numbered from 0.
  void CustomLine(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, const MapView& View,
                  const PaintSettings& Settings);

  //! Fires OnPaintObject when the host has a handler.
  void PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush);

  //! True while the members of a group are being drawn.
  [[nodiscard]] bool PaintingGroup() const { return paintingGroup_; }
  //! The text of the last house-number label; cleared by every top-level call.
  [[nodiscard]] const AnsiString& NumberDomText() const { return numberDomText_; }
  //! The object being drawn (the last one drawn between calls); nullptr before the first.
  //! It refers to the caller's record and is valid only while that record lives.
  [[nodiscard]] const TQELMapObjectMem* PaintedObject() const { return paintedObject_; }

 private:
  friend struct PaintContext;

  PaintHost& host_;
  bool paintingGroup_ = false;
  AnsiString numberDomText_;
  const TQELMapObjectMem* paintedObject_ = nullptr;
  std::vector<TPoint> points_;  //!< device vertices, reused from object to object
  TQELMapText text_;            //!< text label being drawn, reused
  TLogFont workFont_;           //!< description of the label font being made
  AnsiString noteLib_;          //!< icon names of the note being drawn, reused
  AnsiString notePic_;
};

//! A readable colour for text on Color: black when its strongest of red, green and blue is
//! 175 or more, white otherwise.
[[nodiscard]] TColor GetOptimalColor(TColor Color);

//! The pen width in pixels an object is drawn with: its width in map units at the zoom and
//! the device factor, rounded (1 below one map unit).
[[nodiscard]] Integer ObjectPenPixels(const TQELMapObjectMem& Obj, const MapView& View);

//! The character height in pixels of a text label of Size map units, truncated (negative
//! for a negative size); labels of 6 pixels or less are not drawn.
[[nodiscard]] Integer LabelPixels(Integer Size, const MapView& View);

//! True when Obj's house-number label is drawn with these settings at this view.
[[nodiscard]] bool NumberDomShown(const TQELMapObjectMem& Obj, const MapView& View, const PaintSettings& Settings);
//! The point, in map units, the house-number label is centred on: the middle of the box.
void NumberDomAnchor(const TQELMapObjectMem& Obj, Single& X, Single& Y);

//! Extra room a house-number label needs; the labels are laid out without any, so 0.
[[nodiscard]] Integer GetSizeNumberDom(TCanvas& Canvas, Single X, Single Y, const AnsiString& Text);

}  // namespace korvane
