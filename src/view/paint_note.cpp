// Painting of notes: the note's icon, centred on its point at its own pixel size (see
// NotePlace).
#include "model/mapobject.h"
#include "platform/bitmap.h"
#include "view/noteplace.h"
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
  const TBitmap& picture = ctx.host().GetIcon(lib, pic);
  const TRect place = NotePlace(note.X, note.Y, picture.Width(), picture.Height(), ctx.view);

  TCanvas& canvas = ctx.canvas;
  SetCanvasBrush(canvas, clBlack, TBrushStyle::bsClear);
  canvas.SetCopyMode(cmSrcCopy);
  canvas.StretchDraw(place, picture);
  return AfterKind::Done;  // no event and no label for notes
}

}  // namespace korvane
