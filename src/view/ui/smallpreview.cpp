// TSmallPreView: the overview window's mouse handling, rebuild on resize and detaching.
#include "view/ui/smallpreview.h"

#include "control/korvane.h"

namespace korvane {

// Passes mouse input and rebuild requests to the attached map, which does the drawing of the
// overview image. Paint compares the current size with that of the last rebuild and calls ReCreate
// when they differ; a left press or drag hands window coordinates to the map and has it redraw the
// frame. The map pointer can be absent, so the methods check it before use.
TSmallPreView::TSmallPreView(QWidget* Owner) : TMyImage(Owner) {}

TSmallPreView::~TSmallPreView()
{
  if (map_ != nullptr)
    map_->SetSmallView(nullptr);
}

void TSmallPreView::setMap(TKorvane* map)
{
  if (map_ == map)
    return;
  if (map_ != nullptr)
    RemoveFreeNotification(map_);
  map_ = map;
  // A drag begun on the previous map must not go on moving the new one.
  dragging_ = false;
  lastWidth_ = lastHeight_ = 0;  // a new map is drawn at the next paint
  if (map_ != nullptr)
    FreeNotification(map_);
}

void TSmallPreView::ReCreate()
{
  if (map_ != nullptr)
    map_->SmallPreView();
}

void TSmallPreView::RepaintImage()
{
  if (!inReCreate_)
    Repaint();
}

void TSmallPreView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseDown(Button, Shift, X, Y);
  if (map_ == nullptr || Button != TMouseButton::mbLeft)
    return;
  dragging_ = true;
  map_->WindowToSmallView(Single(X), Single(Y));
  map_->BorderSmallPreview();
}

void TSmallPreView::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseMove(Shift, X, Y);
  if (!dragging_ || map_ == nullptr)
    return;
  map_->WindowToSmallView(Single(X), Single(Y));
  map_->BorderSmallPreview();
  RepaintImage();
}

void TSmallPreView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  TMyImage::MouseUp(Button, Shift, X, Y);
  dragging_ = false;
}

void TSmallPreView::Paint()
{
  if (!inReCreate_ && (Width() != lastWidth_ || Height() != lastHeight_)) {
    // While this is set, RepaintImage does nothing and a nested Paint skips the rebuild.
    inReCreate_ = true;
    try {
      ReCreate();
    } catch (...) {
      // The sizes stay unrecorded after a failure, so the next paint tries the rebuild again.
      inReCreate_ = false;
      throw;
    }
    lastWidth_ = Width();
    lastHeight_ = Height();
    inReCreate_ = false;
  }
  TMyImage::Paint();
}

void TSmallPreView::Notification(QObject* AComponent, TOperation Operation)
{
  TMyImage::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove || map_ == nullptr)
    return;
  if (AComponent == static_cast<QObject*>(this))
    map_->SetSmallView(nullptr);
  else if (AComponent == static_cast<QObject*>(map_))
    map_ = nullptr;  // the map is being destroyed: nothing of it may be called any more
}

}  // namespace korvane
