// TMyImage: the double-buffered base control of the drawn map controls. It owns an
// off-screen picture; a descendant draws into the picture (GetCanvas) whenever its content
// changes, and the window paint only copies the picture to the screen.
//
//   TMyImage view;
//   view.Picture().Bitmap().SetSize(200, 100);        // the descendant sizes the picture
//   view.GetCanvas().FillRect(Rect(0, 0, 200, 100));  // draws off screen
//   view.PaintRectEkran(Rect(0, 0, 50, 50));          // shows just that part
#pragma once

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/rtl.h"

namespace korvane {

class TMyImage : public TCustomControl {
  Q_OBJECT

 public:
  //! A control of 305 x 305 pixels (height set first) with an empty picture.
  explicit TMyImage(QWidget* Owner = nullptr);
  ~TMyImage() override;

  //! The off-screen picture; owned by the control for its whole life.
  [[nodiscard]] TPicture& Picture() { return picture_; }
  [[nodiscard]] const TPicture& Picture() const { return picture_; }
  //! Copies Value into the control's own picture. The picture keeps its bitmap object even
  //! when Value is empty, so GetCanvas stays the same canvas for the control's whole life.
  void SetPicture(const TPicture& Value);

  //! (0, 0, picture width, picture height); (0, 0, 0, 0) until a descendant sizes it.
  [[nodiscard]] virtual TRect DestRect() const;
  //! Copies rectangle R of the picture to the same place on the screen; the rest of the
  //! screen stays as it was.
  void PaintRectEkran(const TRect& R);
  //! The canvas of the picture's bitmap: where descendants draw.
  [[nodiscard]] TCanvas& GetCanvas() { return picture_.Bitmap().Canvas(); }
  //! The control's own canvas: the screen.
  [[nodiscard]] TCanvas& GetEkranCanvas() { return Canvas(); }

  //! Draws the picture at (0, 0) on the screen; an empty picture draws nothing.
  void Paint() override;

 private:
  TPicture picture_;
};

}  // namespace korvane
