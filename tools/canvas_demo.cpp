// canvas_demo: draws one of each drawing primitive the map relies on into a PNG, through
// the same canvas and geometry routines the map control uses.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <vector>

#include "model/mapobject.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/maptools.h"

using namespace korvane;

namespace {

void caption(TCanvas& c, int x, int y, const char* text)
{
  c.Brush.SetStyle(TBrushStyle::bsClear);
  c.Font.SetName("Arial Cyr");
  c.Font.SetHeight(-13);
  c.Font.SetColor(clBlack);
  c.TextOut(x, y, text);
}

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("canvas_demo.png");

  QImage image(820, 560, QImage::Format_RGB32);
  image.fill(Qt::white);
  auto canvas = MakeImageCanvas(image);
  TCanvas& c = *canvas;

  // Polygon with a hatch brush.
  c.Pen.SetColor(clNavy);
  c.Pen.SetWidth(2);
  c.Brush.SetColor(clTeal);
  c.Brush.SetStyle(TBrushStyle::bsDiagCross);
  c.Polygon({{30, 60}, {230, 40}, {250, 200}, {120, 240}, {20, 170}});
  caption(c, 30, 250, "Многоугольник, штриховка");

  // Dashed geometric pen with square caps.
  c.Pen.SetColor(clMaroon);
  c.Pen.SetGeometric(12, TPenCap::Square, TPenStyle::psDash);
  c.Polyline({{300, 60}, {520, 60}, {520, 200}});
  c.Pen.SetStyle(TPenStyle::psSolid);
  c.Pen.SetWidth(1);
  c.Pen.SetColor(clRed);
  c.MoveTo(300, 50);
  c.LineTo(300, 72);
  caption(c, 300, 250, "Пунктир, квадратные концы");

  // Bézier curve sampled by the map's own routine.
  std::vector<TQelMapPoint> control{{560, 200}, {600, 20}, {720, 260}, {790, 60}};
  std::vector<TQelMapPoint> sampled;
  KorvaneBezier(control.data(), int(control.size()), sampled);
  std::vector<TPoint> pts;
  for (const auto& p : sampled)
    pts.push_back({Round(p.X), Round(p.Y)});
  c.Pen.SetColor(clPurple);
  c.Pen.SetWidth(3);
  c.Polyline(pts);
  caption(c, 560, 250, "Кривая Безье");

  // Rotated ellipse through the map's four-corner routine.
  c.Pen.SetColor(clBlack);
  c.Pen.SetWidth(2);
  c.Brush.SetStyle(TBrushStyle::bsSolid);
  c.Brush.SetColor(clAqua);
  KorvaneEllipse(c, 60, 330, 200, 290, 230, 400, 90, 440);
  caption(c, 40, 470, "Эллипс (KorvaneEllipse)");

  // Text at 0, 45 and 90 degrees.
  c.Brush.SetStyle(TBrushStyle::bsClear);
  for (int esc : {0, 450, 900}) {
    TLogFont lf = c.Font.GetDescription();
    lf.FaceName = "Arial Cyr";
    lf.Height = -20;
    lf.Escapement = esc;
    lf.Orientation = esc;
    c.Font.SetDescription(lf);
    c.Font.SetColor(esc == 0 ? clBlack : esc == 450 ? clGreen : clBlue);
    c.TextOut(330, 440, FromUtf8("Улица Ленина"));
  }
  caption(c, 300, 470, "Текст 0°, 45°, 90°");

  // A transparent bitmap: its cyan background is left out.
  TBitmap icon(48, 48);
  icon.Canvas().Brush.SetColor(clAqua);
  icon.Canvas().FillRect({0, 0, 48, 48});
  icon.Canvas().Brush.SetColor(clRed);
  icon.Canvas().Pen.SetColor(clWhite);
  icon.Canvas().Ellipse(4, 4, 44, 44);
  icon.SetTransparentColor(clAqua);
  icon.SetTransparent(true);
  c.Brush.SetStyle(TBrushStyle::bsSolid);
  c.Brush.SetColor(clYellow);
  c.FillRect({600, 320, 760, 440});
  c.Draw(650, 350, icon);
  caption(c, 600, 470, "Прозрачный рисунок");

  c.Flush();
  if (!image.save(out)) {
    std::fprintf(stderr, "canvas_demo: cannot write %s\n", qPrintable(out));
    return 1;
  }
  std::printf("%s\n", qPrintable(out));
  return 0;
}
