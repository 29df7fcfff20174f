// A text colour changed alone keeps the font the engine made, and a change of anything else
// makes it again: labels drawn one after the other in different colours and faces give the
// pixels of each drawn on a fresh canvas.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"

namespace korvane {
namespace {

struct Label {
  TColor color;
  Integer height;
  const char* face;
  TBrushStyle box;
};

void dress(TCanvas& c, const Label& l)
{
  c.Font.SetName(l.face);
  c.Font.SetHeight(l.height);
  c.Font.SetColor(l.color);
  c.Brush.SetColor(clYellow);
  c.Brush.SetStyle(l.box);
}

QImage blankPicture()
{
  QImage image(200, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TEST(TextColourTest, EachLabelAsOnAFreshCanvas)
{
  const std::vector<Label> labels = {
      {clBlack, -14, "DejaVu Sans", TBrushStyle::bsClear}, {clRed, -14, "DejaVu Sans", TBrushStyle::bsClear},
      {clBlue, -14, "DejaVu Sans", TBrushStyle::bsSolid},  {clBlue, -20, "DejaVu Sans", TBrushStyle::bsSolid},
      {clGreen, -20, "DejaVu Serif", TBrushStyle::bsClear}, {clBlack, -20, "DejaVu Serif", TBrushStyle::bsClear},
  };
  QImage together = blankPicture();
  const std::unique_ptr<TCanvas> canvas = MakeImageCanvas(together);
  for (const Label& l : labels) {
    SCOPED_TRACE(testing::Message() << l.face << " " << l.height << " colour " << l.color);
    QImage alone = blankPicture();
    {
      const std::unique_ptr<TCanvas> fresh = MakeImageCanvas(alone);
      dress(*fresh, l);
      fresh->TextOut(5, 5, "Улица 1");
      fresh->Flush();
    }
    together.fill(Qt::white);
    dress(*canvas, l);
    canvas->TextOut(5, 5, "Улица 1");
    canvas->Flush();
    EXPECT_TRUE(together == alone);
    EXPECT_FALSE(alone == blankPicture());
  }
}

}  // namespace
}  // namespace korvane
