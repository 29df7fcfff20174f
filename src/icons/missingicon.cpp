// missingicon: drawing of the missing-icon bitmap.
#include "icons/missingicon.h"

namespace korvane {

TBitmap MakeMissingIconBitmap()
{
  TBitmap bitmap(kMissingIconSize, kMissingIconSize);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Brush.SetColor(clRed);
  canvas.Brush.SetStyle(TBrushStyle::bsSolid);
  canvas.FillRect(Rect(0, 0, kMissingIconSize, kMissingIconSize));
  // Both frames keep the red brush, so each also fills its inside red again.
  canvas.Pen.SetColor(clWhite);
  canvas.Rectangle(0, 0, kMissingIconSize, kMissingIconSize);
  canvas.Pen.SetColor(clBlack);
  canvas.Rectangle(1, 1, kMissingIconSize - 1, kMissingIconSize - 1);
  canvas.Font.SetName("Arial");
  canvas.Font.SetSize(8);
  canvas.Font.SetColor(clYellow);
  canvas.TextOut(3, 4, "Error!");
  canvas.Flush();
  return bitmap;
}

}  // namespace korvane
