// Tests of NotePlace: the box it gives a note is exactly the pixels drawing the note
// changes, which is what lets the bands hand a note only to the rows it covers.
#include "view/noteplace.h"

#include <gtest/gtest.h>

#include <memory>

#include <QImage>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/mapview.h"
#include "view/objectpainter.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

//! Answers every note with one picture.
class OneIcon final : public PaintHost {
 public:
  explicit OneIcon(const TBitmap& icon) : icon_(icon) {}
  const TBitmap& GetIcon(const AnsiString&, const AnsiString&) override { return icon_; }

 private:
  const TBitmap& icon_;
};

//! The box of the pixels that are not white, or an empty box.
TRect inked(const QImage& image)
{
  TRect box{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0x00FFFFFFu) != 0x00FFFFFFu) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return box;
}

TEST(NotePlaceTest, IsThePixelsTheNoteDraws)
{
  struct Case {
    Single x, y;     // the note's point, in map units
    Integer w, h;    // the icon's size
    Integer scale;   // the view's Scale
    Single koef;     // the device factor
  };
  // Points on whole, half and other pixels, odd and even sizes, halves rounding to even
  // both ways, and a printer's factor.
  const Case cases[] = {
      {50, 40, 32, 32, 100, 1},      {50.5f, 40.5f, 32, 32, 100, 1}, {51.5f, 41.5f, 32, 32, 100, 1},
      {50.5f, 40.5f, 7, 9, 100, 1},  {50.25f, 40.75f, 7, 9, 100, 1}, {25.3f, 20.6f, 16, 12, 200, 1},
      {31.25f, 22.5f, 5, 5, 100, 1.5f}, {20, 15, 10, 6, 100, 2.5f},
  };
  for (const Case& c : cases) {
    TBitmap icon(c.w, c.h);
    icon.Canvas().Brush.SetColor(clRed);
    icon.Canvas().FillRect({0, 0, c.w, c.h});
    OneIcon host(icon);
    ObjectPainter painter(host);
    MapView view;
    view.setClientSize(160, 120);
    view.restoreState(c.scale, 0, 0);
    view.setPaintKoef(c.koef);
    PaintSettings settings;
    settings.ClientWidth = 160;
    settings.ClientHeight = 120;
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto canvas = MakeImageCanvas(image);
    const TQELMapObjectMem note = Note(c.x, c.y);
    painter.PaintObject(note, *canvas, view, settings);
    canvas->Flush();
    const TRect place = NotePlace(c.x, c.y, c.w, c.h, view);
    const TRect drawn = inked(image);
    EXPECT_EQ(drawn.Left, place.Left) << c.x << ", " << c.y << " koef " << c.koef;
    EXPECT_EQ(drawn.Top, place.Top) << c.x << ", " << c.y << " koef " << c.koef;
    EXPECT_EQ(drawn.Right, place.Right) << c.x << ", " << c.y << " koef " << c.koef;
    EXPECT_EQ(drawn.Bottom, place.Bottom) << c.x << ", " << c.y << " koef " << c.koef;
  }
}

}  // namespace
}  // namespace korvane
