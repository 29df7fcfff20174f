// Painting of notes: the note's icon, centred on its point at its own pixel size.
#include "model/mapobject.h"
#include "platform/bitmap.h"
#include "view/objectpainter_p.h"

namespace korvane {

AfterKind PaintZametka(const PaintContext& ctx, const TQELMapObjectMem& Obj)
{
  // The names are read in place and copied into buffers the painter keeps, so a note
  // allocates nothing (the note's own text is not needed for drawing).
  const NoteView note = DetailNoteView(Obj);
  AnsiString& lib = ctx.noteLib();
  AnsiString& pic = ctx.notePic();
  lib.assign(note.NameLib);
  pic.assign(note.NamePic);
  Single x = note.X;
  Single y = note.Y;
  ctx.view.toDevice(x, y);

  // Icons keep their pixel size at every zoom and scale only with the device, so a printed
  // note is as large on paper as it is on the screen.
  const TBitmap& picture = ctx.host().GetIcon(lib, pic);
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
