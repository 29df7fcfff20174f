// TMyImage: an off-screen picture copied to the window canvas.
#include "view/myimage.h"

namespace korvane {

TMyImage::TMyImage(QWidget* Owner) : TCustomControl(Owner)
{
  // The picture covers the client area: no background is cleared before a paint (the
  // opaque style; TCustomControl already asks Qt for opaque paint events).
  SetHeight(305);
  SetWidth(305);
}

TMyImage::~TMyImage() = default;

TRect TMyImage::DestRect() const
{
  return {0, 0, picture_.Width(), picture_.Height()};
}

void TMyImage::SetPicture(const TPicture& Value)
{
  if (&Value == &picture_)
    return;
  if (const TBitmap* graphic = Value.Graphic())
    picture_.Bitmap().Assign(*graphic);
  else
    picture_.Bitmap().Clear();
}

void TMyImage::Paint()
{
  Canvas().Draw(0, 0, picture_);
}

void TMyImage::PaintRectEkran(const TRect& R)
{
  Canvas().CopyRect(R, picture_.Bitmap().Canvas(), R);
}

}  // namespace korvane
