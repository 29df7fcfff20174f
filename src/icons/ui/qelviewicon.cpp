// qelviewicon: the thumbnail grid's layout, drawing, selection and input.
#include "icons/ui/qelviewicon.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/keys.h"
#include "view/maptools.h"

namespace korvane {
namespace {

//! Clears a re-entry guard on every way out.
class GuardScope {
 public:
  // The destructor sets the flag to false, not to its earlier value, so a nested guard on the same
  // flag would lift the outer one too soon. Callers therefore test the flag and return before
  // making a guard.
  explicit GuardScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~GuardScope() { flag_ = false; }
  GuardScope(const GuardScope&) = delete;
  GuardScope& operator=(const GuardScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TQelViewIcon::TQelViewIcon(QWidget* Owner) : TMyImage(Owner)
{
  options_.grid_ = this;
}

TQelViewIcon::~TQelViewIcon()
{
  options_.grid_ = nullptr;
  // The collection was given this grid by AddQelViewIcon and must not keep it after it is gone.
  if (qelIcon_)
    qelIcon_->DelQelViewIcon(this);
  qelIcon_ = nullptr;
}

// ---- published ---------------------------------------------------------------------------------

void TQelViewIcon::SetColor(TColor Value)
{
  if (Value == color_)
    return;
  color_ = Value;
  Risovan();
}

void TQelViewIcon::SetQelIcon(TQelIcon* Value)
{
  // Leaving the old collection comes before joining the new one, so passing the current collection
  // again ends with the grid registered and not removed.
  if (qelIcon_)
    qelIcon_->DelQelViewIcon(this);
  if (Value)
    Value->AddQelViewIcon(this);
  qelIcon_ = Value;
  Risovan();
}

void TQelViewIcon::DetachFromCollection(TQelIcon* collection)
{
  // For a collection that is not the one shown, only its link to this grid is dropped; the picture
  // and the selection stay.
  if (collection == qelIcon_)
    SetQelIcon(nullptr);
  else
    collection->DelQelViewIcon(this);
}

// There is no early return for an unchanged name, so calling it again serves as a refresh after
// icons were added or removed: it takes a new count and redraws from the top. The selected number
// is kept.
void TQelViewIcon::SetNameLib(const AnsiString& Name)
{
  nameLib_ = AnsiUpperCase(Name);
  topIndex_ = 0;
  if (qelIcon_) {
    picCount_ = qelIcon_->GetLibCount(Name);
    Risovan();
  }
}

void TQelViewIcon::SetNamePic(const AnsiString& Name)
{
  if (Name == namePic_ || !qelIcon_)
    return;
  namePic_ = Name;
  const Integer at = qelIcon_->GetPositionPic(nameLib_, Name);
  // A name that is not found is still remembered, while the selected position stays where it was.
  if (at >= 0)
    SetNomerSelect(at);
}

void TQelViewIcon::SetNomerSelect(Integer Value)
{
  // An unchanged number does nothing, not even the callback; callers that changed the library
  // under the same number must redraw themselves.
  if (Value == nomerSelect_ || !qelIcon_)
    return;
  // The top first, so an empty library selects 0 rather than -1.
  const Integer count = qelIcon_->GetLibCount(nameLib_);
  // With 3 icons, 7 becomes 2 and -1 becomes 0. With none, min gives -1 and max brings it back to
  // 0.
  Value = std::max<Integer>(std::min<Integer>(Value, count - 1), 0);
  const Integer old = nomerSelect_;
  nomerSelect_ = Value;
  // Needs the new nomerSelect_ in place. A scroll has already redrawn the whole grid, so the two
  // affected cells are redrawn only when there was none.
  const bool scrolled = SetPositionWindow();
  if (hasCells()) {
    xClick_ = (nomerSelect_ - topIndex_) % columns_;
    yClick_ = (nomerSelect_ - topIndex_) / columns_;
  }
  if (!scrolled)
    redrawCells(old, nomerSelect_);
  namePic_ = qelIcon_->GetNamePic(nameLib_, nomerSelect_);
  ClickThumbnail();
}

void TQelViewIcon::SetXClick(Integer Value)
{
  if (Value == xClick_)
    return;
  xClick_ = Value;
  selectClickedCell();
}

void TQelViewIcon::SetYClick(Integer Value)
{
  if (Value == yClick_)
    return;
  yClick_ = Value;
  selectClickedCell();
}

void TQelViewIcon::selectClickedCell()
{
  if (qelIcon_) {
    // Column 2 of row 1 with 5 columns and top position 10 is 2 + 5 + 10 = 17. The result is not
    // limited to the icon count.
    nomerSelect_ = xClick_ + yClick_ * columns_ + topIndex_;
    namePic_ = qelIcon_->GetNamePic(nameLib_, nomerSelect_);
  }
  Risovan();
  ClickThumbnail();
}

void TQelViewIcon::ClickThumbnail()
{
  if (OnClickThumbnail)
    OnClickThumbnail(this, xClick_, yClick_, nameLib_, namePic_, nomerSelect_);
}

// ---- layout ----------------------------------------------------------------------------------

void TQelViewIcon::Raschet()
{
  // A cell pitch of zero or less (options set so) fits no cell rather than dividing by it.
  const Integer pitchX = options_.xSize_ + options_.step_;
  const Integer pitchY = options_.ySize_ + options_.step_;
  // Only whole cells count: a width of 200 with a pitch of 46 gives 4 columns and leaves 16 pixels
  // unused. Aligning the top below turns 12 into 10 when there are 5 columns.
  columns_ = pitchX > 0 ? std::max<Integer>(ClientWidth() / pitchX, 0) : 0;
  rows_ = pitchY > 0 ? std::max<Integer>(ClientHeight() / pitchY, 0) : 0;
  // A new column count keeps the top row whole: the top-left cell starts a row.
  if (columns_ > 0)
    topIndex_ -= topIndex_ % columns_;
}

TRect TQelViewIcon::GetRect(Integer Column, Integer Row) const
{
  const Integer left = Column * (options_.xSize_ + options_.step_);
  const Integer top = Row * (options_.ySize_ + options_.step_);
  return {left, top, left + options_.xSize_, top + options_.ySize_};
}

TRect TQelViewIcon::GetRectPic(const TRect& Rect, const TBitmap* Bitmap) const
{
  if (!Bitmap)
    return Rect;
  const Integer b = options_.border_;
  return GetRectPicture(TRect{Rect.Left + b, Rect.Top + b, Rect.Right - b, Rect.Bottom - b}, Bitmap);
}

// Answers false for a position scrolled out of sight and leaves column and row untouched, so they
// may be used only after true.
bool TQelViewIcon::cellOf(Integer position, Integer& column, Integer& row) const
{
  if (!hasCells() || position < topIndex_ || position >= topIndex_ + columns_ * rows_)
    return false;
  column = (position - topIndex_) % columns_;
  row = (position - topIndex_) / columns_;
  return true;
}

// Scrolls by the fewest whole rows that bring the selection into sight. True means the grid was
// redrawn.
bool TQelViewIcon::SetPositionWindow()
{
  if (!hasCells())
    return false;  // nothing is in sight, whatever the top
  const Integer t = topIndex_ / columns_;
  const Integer s = nomerSelect_ / columns_;
  if (s < t) {
    topIndex_ = std::max<Integer>(topIndex_ - columns_ * (t - s), 0);
    Risovan();
    return true;
  }
  if (nomerSelect_ < topIndex_ + columns_ * rows_)
    return false;
  // With 5 columns, 3 rows and top 0, position 17 is in row 3: (3 - 3 + 1) * 5 = 5, so 5 to 19 are
  // shown and 17 is in the bottom row.
  topIndex_ = (s - (t + rows_) + 1) * columns_ + topIndex_;
  Risovan();
  return true;
}

void TQelViewIcon::ChangeOptions()
{
  Raschet();
  Risovan();
}

// ---- drawing -----------------------------------------------------------------------------------

void TQelViewIcon::Risovan()
{
  // Paint calls this when the sizes differ, so a paint that arrives during a rebuild must not
  // start another one.
  if (inRisovan_)
    return;
  GuardScope guard(inRisovan_);
  // Declared after the guard and so destroyed before it: the result goes to the screen while
  // re-entry is still blocked, and also when decoding an icon raises.
  struct ShowAtEnd {
    TQelViewIcon& grid;
    ~ShowAtEnd() { grid.PaintRectEkran(grid.ClientRect()); }
  } show{*this};
  Raschet();
  TBitmap& picture = Picture().Bitmap();
  picture.SetSize(ClientWidth(), ClientHeight());
  TCanvas& canvas = GetCanvas();
  canvas.Brush.SetColor(color_);
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  canvas.FillRect(TRect{0, 0, picture.Width(), picture.Height()});
  Integer p = topIndex_;
  for (Integer r = 0; r < rows_; ++r)
    for (Integer c = 0; c < columns_; ++c)
      RisovanKletka(c, r, p++);
}

void TQelViewIcon::RisovanKletka(Integer Column, Integer Row, Integer Position)
{
  const TRect r = GetRect(Column, Row);
  PaintRect3D(r, options_.style_);
  const TRect inner{r.Left + 2, r.Top + 1, r.Right - 1, r.Bottom - 1};
  if (!qelIcon_)
    return;
  TBitmap* bitmap = qelIcon_->GetBitmap(nameLib_, Position);
  // A position without an icon keeps just its frame, and no selection colour even when it is
  // selected.
  if (!bitmap)
    return;
  TCanvas& canvas = GetCanvas();
  if (Position == nomerSelect_) {
    canvas.Brush.SetColor(options_.colorSelect_);
    canvas.Brush.SetStyle(options_.brushSelect_);
  } else {
    canvas.Brush.SetColor(color_);
    canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  }
  canvas.FillRect(inner);
  canvas.StretchDraw(GetRectPic(inner, bitmap), *bitmap);
}

void TQelViewIcon::PaintRect3D(const TRect& Rect, TQel3DStyle Style)
{
  const bool raised = Style == qelRaised;
  const TColor first = raised ? clWhite : cl3DDkShadow;
  const TColor second = raised ? cl3DDkShadow : clWhite;
  TCanvas& canvas = GetCanvas();
  canvas.Pen.SetStyle(TPenStyle::psSolid);
  canvas.Pen.SetWidth(1);
  canvas.Pen.SetColor(first);
  canvas.MoveTo(Rect.Left, Rect.Top);
  canvas.LineTo(Rect.Left, Rect.Bottom);
  canvas.MoveTo(Rect.Left, Rect.Top);
  canvas.LineTo(Rect.Right, Rect.Top);
  canvas.Pen.SetColor(second);
  canvas.MoveTo(Rect.Right, Rect.Top);
  canvas.LineTo(Rect.Right, Rect.Bottom);
  canvas.MoveTo(Rect.Right, Rect.Bottom);
  canvas.LineTo(Rect.Left, Rect.Bottom);
}

// Expects nomerSelect_ to hold the new position already: the old cell then loses its highlight and
// the new one gains it. Positions out of sight are skipped.
void TQelViewIcon::redrawCells(Integer oldPosition, Integer newPosition)
{
  for (Integer position : {oldPosition, newPosition}) {
    Integer c = 0;
    Integer r = 0;
    if (!cellOf(position, c, r))
      continue;
    RisovanKletka(c, r, position);
    PaintRectEkran(GetRect(c, r));
  }
}

void TQelViewIcon::Paint()
{
  if (inPaint_)
    return;
  GuardScope guard(inPaint_);
  // A resize is noticed here: the picture is rebuilt when its size no longer matches the client
  // area.
  if (Picture().Width() != ClientWidth() || Picture().Height() != ClientHeight())
    Risovan();
  TMyImage::Paint();
}

// ---- input ---------------------------------------------------------------------------------------

void TQelViewIcon::GetClickRect(Integer X, Integer Y)
{
  if (!qelIcon_ || !hasCells())
    return;
  const Integer pitchX = options_.xSize_ + options_.step_;
  const Integer pitchY = options_.ySize_ + options_.step_;
  // Points beyond the last whole cell count as that cell, and the gap after a cell belongs to it.
  // The position may still be past the last icon, which lets an empty cell be selected.
  const Integer column = std::clamp<Integer>(X / pitchX, 0, columns_ - 1);
  const Integer row = std::clamp<Integer>(Y / pitchY, 0, rows_ - 1);
  nomerSelect_ = column + columns_ * row + topIndex_;
  xClick_ = column;
  yClick_ = row;
  namePic_ = qelIcon_->GetNamePic(nameLib_, nomerSelect_);
}

void TQelViewIcon::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseDown(Button, Shift, X, Y);
  SetFocus();
  const Integer old = nomerSelect_;
  GetClickRect(X, Y);
  redrawCells(old, nomerSelect_);
  ClickThumbnail();
}

void TQelViewIcon::KeyDown(Word& Key, TShiftState Shift)
{
  TMyImage::KeyDown(Key, Shift);
  switch (Key) {
    // The range is left to SetNomerSelect: in an empty library this asks for -1 and gets 0, and Up
    // from position 3 with 5 columns asks for -2 and also gets 0.
    case VK_END: SetNomerSelect(picCount_ - 1); break;
    case VK_HOME: SetNomerSelect(0); break;
    case VK_LEFT: SetNomerSelect(nomerSelect_ - 1); break;
    case VK_UP: SetNomerSelect(nomerSelect_ - columns_); break;
    case VK_RIGHT: SetNomerSelect(nomerSelect_ + 1); break;
    case VK_DOWN: SetNomerSelect(nomerSelect_ + columns_); break;
    default: break;
  }
}

void TQelViewIcon::KeyPress(char& Key) { TMyImage::KeyPress(Key); }

}  // namespace korvane
