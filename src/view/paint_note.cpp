// Painting of notes: the note's icon, centred on its point at its own pixel size.
#include "model/mapobject.h"
#include "platform/bitmap.h"
#include "view/objectpainter_p.h"

namespace korvane {

AfterKind PaintZametka(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  TQELMapZametka note;
  DetailGetZametka(Obj, note);
  Single x = note.X;
  Single y = note.Y;
  ctx.view.toDevice(x, y);

  // Icons keep their pixel size at every zoom and scale only with the device, so a printed
  // note is as large on paper as it is on the screen.
  const TBitmap& picture = ctx.host().GetIcon(note.NameLib, note.NamePic);
  const double koef = ctx.view.paintKoef();
  const Integer w = Round(double(picture.Width()) * koef);
  const Integer h = Round(double(picture.Height()) * koef);
  const Integer left = Round(double(x) - w / 2.0);
  const Integer top = Round(double(y) - h / 2.0);

  TCanvas& canvas = ctx.canvas;
  SetCanvasBrush(canvas, clBlack, TBrushStyle::bsClear);
  canvas.SetCopyMode(cmSrcCopy);
  canvas.StretchDraw({left, top, left + w, top + h}, picture);
  return AfterKind::Done;  // no event and no label for notes
}

}  // namespace korvane
