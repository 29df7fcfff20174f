/*
 * Turns a map rectangle into device pixels on a printer canvas, for a single page, a grid of pages
 * or a layout sheet. systemPrint resets the print state and picks the path; initPrinterVariable
 * must then fill the margins and printable size before pageRect or pageStep can use them. Both
 * page paths and the layout sheet end in printRegion, which works out the paper scale, draws the
 * margins' contents, then clips and paints the map. printMap and printLayout walk the same grid
 * with the same PageCol and PageRow counting, so the labels on the layout sheet match the page
 * numbers. Jobs run through runJob, which aborts on any error.
 */
#include "output/printengine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "output/printdevice.h"
#include "platform/canvas.h"

namespace korvane {
namespace {

//! Takes font at its point size on the canvas's device (the settings' fonts are described
//! at screen resolution).
void useFont(TCanvas& canvas, const TFont& font)
{
  // The resolution is changed before the size is set, and the size is read from the passed font
  // rather than from canvas.Font. The point size therefore stays the same while its pixel height
  // follows the device: 9 points at 600 dpi is 75 pixels. A device that reports no resolution is
  // taken as 96 dpi.
  const int ppi = canvas.GetDeviceCaps(LOGPIXELSY);
  canvas.Font.Assign(font);
  canvas.Font.SetPixelsPerInch(ppi > 0 ? ppi : 96);
  canvas.Font.SetSize(font.Size());
}

void useFont(TCanvas& canvas, const AnsiString& name, Integer size, TColor color)
{
  TFont font;
  font.SetName(name);
  font.SetSize(size);
  font.SetColor(color);
  useFont(canvas, font);
}

//! Removes the clip and puts the logical origin back on the way out, errors included.
class AreaScope {
 public:
  explicit AreaScope(TCanvas& canvas) : canvas_(canvas) {}
  ~AreaScope()
  {
    // The clip is removed and the origin set to zero, not put back to earlier values, so two of
    // these scopes must not be nested on one canvas. printLayout opens its own only after the one
    // in printRegion has closed.
    canvas_.ClearClipRect();
    canvas_.SetWindowOrg(0, 0);
  }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  TCanvas& canvas_;
};

//! Clears a flag when the print ends, errors included.
class ClearOnExit {
 public:
  explicit ClearOnExit(bool& flag) : flag_(flag) {}
  // Writes false whatever the flag held before, so the flag has to be set before the body runs and
  // must outlive this object.
  ~ClearOnExit() { flag_ = false; }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;

 private:
  bool& flag_;
};

//! Runs a job on the device: ended when body returns, aborted (nothing left of it) and the
//! error passed on when body raises.
template <typename Body>
void runJob(PrintDevice& device, Body body)
{
  // Stays outside the try: a job that failed to start is not aborted, and its error goes straight
  // to the caller.
  device.BeginDoc();
  try {
    body();
    // Inside the try, so a job whose output cannot be completed is aborted as well.
    device.EndDoc();
  } catch (...) {
    device.Abort();
    throw;
  }
}

// Raised before BeginDoc when pageStep or the sheet size check fails, so no job exists yet. Raised
// from printRegion it passes through runJob, which aborts the job.
[[noreturn]] void nothingToPrint()
{
  throw EPrinter((QStringLiteral("Nothing to print: the page would show no part of the map")).toStdString());
}

}  // namespace

void PrintEngine::initPrinterVariable(const PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State)
{
  // Horizontal resolution serves both directions. At 600 dpi this is about 23.62 pixels per
  // millimetre, so a 10 mm margin becomes 236 pixels.
  const Single ppm = Single(Device.ResolutionX() / 25.4);
  State.PrintPpm = ppm;
  State.PageWidth = Device.PageWidth();
  State.PageHeight = Device.PageHeight();
  State.PrintLeft = Trunc(Settings.LeftMargin() * double(ppm));
  State.PrintRight = Trunc(Settings.RightMargin() * double(ppm));
  State.PrintTop = Trunc(Settings.TopMargin() * double(ppm));
  State.PrintBottom = Trunc(Settings.BottomMargin() * double(ppm));
  // Frame width on both sides together. With a 0.5 mm border at 600 dpi it is 24 pixels, so a 4960
  // pixel page with 236 pixel side margins keeps 4960 - 236 - 236 - 24 = 4464 pixels, or about
  // 188.98 mm. Margins wider than the page make the result negative; printRegion then refuses the
  // scale.
  const Integer frame = Round(double(Settings.BorderWidth()) * ppm * 2);
  State.PrintWidth = State.PageWidth - State.PrintLeft - State.PrintRight - frame;
  State.PrintHeight = State.PageHeight - State.PrintTop - State.PrintBottom - frame;
}

PrintEngine::BarStep PrintEngine::barStep(Integer Mashtab, double S)
{
  // 10 mm of paper show 10 / S map units, Mashtab / 1000 metres each.
  const double metres = Mashtab * 10.0 / 1000.0 / S;
  // The first unit that does not round to 0 wins. Mashtab 500 at S = 1 gives 5 m; 50 at S = 2
  // gives 0.25 m, which rounds to 0 and becomes 25 cm. A result that is not finite, as from S = 0,
  // is answered as 0 m.
  if (Round(metres) != 0 || !std::isfinite(metres))
    return {std::isfinite(metres) ? Round(metres) : 0, QStringLiteral(" m")};
  if (Round(metres * 100) != 0)
    return {Round(metres * 100), QStringLiteral(" cm")};
  return {Round(metres * 1000), QStringLiteral(" mm")};
}

PrintRect PrintEngine::pageRect(const tQelMapPrinterSettings& Settings, const PrintState& State, MapView& View) const
{
  const TQelMapPoint c = View.centerEkran();
  const double wmm = State.Wmm(), hmm = State.Hmm();
  const Integer mashtab = host_.mapMashtab();
  PrintRect r;
  tScalePrint choice = Settings.MashtabPrint();
  // The custom scale divides by the map's own denominator, so a map without one falls back to one
  // map unit per millimetre of paper.
  if (choice == S_Custom && mashtab == 0)
    choice = S_x1;
  switch (choice) {
    case S_x1:
      // Half sizes are rounded to whole units on each side of the view's centre: 188.98 mm gives
      // 94 units each way, a rectangle 188 units wide.
      r = {c.X - double(Round(wmm / 2)), c.Y - double(Round(hmm / 2)), c.X + double(Round(wmm / 2)),
           c.Y + double(Round(hmm / 2))};
      break;
    case S_Current: {
      // Client pixels become map units through the percentage scale: 1000 pixels at 200 show 500
      // units. This case starts at the view's corner, not its centre. A printable width of 0 gives
      // a rectangle without height, which printRegion and pageStep both refuse.
      const double w = View.clientWidth() * 100.0 / View.scale();
      const double h = View.clientHeight() * 100.0 / View.scale();
      const double ratio = State.PrintWidth != 0 ? double(State.PrintHeight) / State.PrintWidth : 0;
      r = {View.xWind(), View.yWind(), View.xWind() + w, View.yWind() + h * ratio};
      break;
    }
    case S_Custom: {
      // Above 1 the page shows more map: a 1:1000 print of a 1:500 map has k = 2, so each
      // millimetre of paper covers two map units.
      const double k = double(Settings.CustomMashtab()) / mashtab;
      r = {c.X - double(Round(wmm / 2 * k)), c.Y - double(Round(hmm / 2 * k)), c.X + double(Round(wmm / 2 * k)),
           c.Y + double(Round(hmm / 2 * k))};
      break;
    }
  }
  return r;
}

TSize PrintEngine::pageStep(const tQelMapPrinterSettings& Settings, const PrintState& State) const
{
  double sx = 0, sy = 0;
  // The grid then steps by the size of the rectangle a one-page print would show; its position is
  // dropped because printMap and printLayout start at the map's extent.
  if (Settings.MashtabPrint() == S_Current) {
    MapView view = host_.printView();
    const PrintRect r = pageRect(Settings, State, view);
    sx = Round(std::fabs(r.X2 - r.X1));
    sy = Round(std::fabs(r.Y2 - r.Y1));
  } else {
    const Integer mashtab = host_.mapMashtab();
    const double k =
        Settings.MashtabPrint() == S_Custom && mashtab != 0 ? double(Settings.CustomMashtab()) / mashtab : 1.0;
    // Steps are whole map units: 188.98 mm with k = 2 gives 378. printRegion recomputes the scale
    // from the rounded step, so the page still fits the paper.
    sx = Round(State.Wmm() * k);
    sy = Round(State.Hmm() * k);
  }
  // A step below one map unit would print nothing, and the page walk would never end.
  if (!(sx >= 1 && sy >= 1))
    nothingToPrint();
  return {Integer(sx), Integer(sy)};
}

void PrintEngine::systemPrint(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State, Integer Mode)
{
  MapView view = host_.printView();
  (void)view.centerEkran();
  State.Printing = true;
  // Covers every way out from here, including the early return for a one-page print with a nonzero
  // Mode.
  const ClearOnExit printing(State.Printing);
  State.PageCol = 1;
  State.PageRow = 1;
  State.PagesPrinted = 0;
  // decorations reads this later to decide whether a page number is printed.
  State.Region = Settings.PrintRegion();
  if (Settings.PrintRegion() == CurrentEkran) {
    // Done before the Mode test, so even a call that prints nothing leaves State matching the
    // device and settings.
    initPrinterVariable(Device, Settings, State);
    if (Mode != 0)
      return;
    const PrintRect r = pageRect(Settings, State, view);
    runJob(Device, [&] {
      printRegion(Device.Canvas(), Settings, State, r.X1, r.Y1, r.X2, r.Y2);
      ++State.PagesPrinted;
    });
    return;
  }
  if (Mode == 0)
    printMap(Device, Settings, State);
  else if (Mode == 1)
    printLayout(Device, Settings, State);
}

void PrintEngine::printMap(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State)
{
  const MapExtent e = host_.recomputeExtent();
  initPrinterVariable(Device, Settings, State);
  // Needs the printable size set just above. Both can raise here without leaving a job open.
  const TSize step = pageStep(Settings, State);
  const double sx = step.cx, sy = step.cy;
  runJob(Device, [&] {
    bool first = true;
    // Pages start at the extent's minimum corner and run while their start lies below the maximum:
    // an extent of 0 to 400 with step 189 gives columns at 0, 189 and 378. An empty extent gives
    // no pages, yet the job is still begun and ended.
    for (double y = e.MinY; y < e.MaxY; y += sy) {
      for (double x = e.MinX; x < e.MaxX; x += sx) {
        // A zero in either setting prints the whole grid; otherwise just the one page with that
        // column and row. A pair outside the grid prints nothing and leaves PagesPrinted at 0.
        if (Settings.PageX() == 0 || Settings.PageY() == 0 ||
            (Settings.PageX() == State.PageCol && Settings.PageY() == State.PageRow)) {
          // Requested between printed pages, not before the first, since the job already opens
          // with a page. Testing the loop position instead would put a blank page before a single
          // selected one.
          if (!first)
            Device.NewPage();
          first = false;
          printRegion(Device.Canvas(), Settings, State, x, y, x + sx, y + sy);
          ++State.PagesPrinted;
        }
        // Skipped pages are counted too, because the selection compares against these numbers.
        ++State.PageCol;
      }
      ++State.PageRow;
      State.PageCol = 1;
    }
  });
}

void PrintEngine::printLayout(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State)
{
  const MapExtent e = host_.recomputeExtent();
  initPrinterVariable(Device, Settings, State);
  const TSize step = pageStep(Settings, State);
  const double sx = step.cx, sy = step.cy;
  const double wmm = State.Wmm(), hmm = State.Hmm();
  // The sheet covers whole printable areas from the origin.
  double f = e.MaxX / wmm, g = e.MaxY / hmm;
  // Rounds up to whole printable areas, ignoring an excess of up to a hundredth: 400 units over
  // 188.98 is 2.117 and becomes 3, while 2.005 stays as it is.
  if (f - std::trunc(f) > 0.01)
    f = std::trunc(f) + 1;
  if (g - std::trunc(g) > 0.01)
    g = std::trunc(g) + 1;
  const double sheetX = wmm * f, sheetY = hmm * g;
  if (!(std::fabs(sheetX - e.MinX) > 0 && std::fabs(sheetY - e.MinY) > 0))
    nothingToPrint();

  // Makes decorations leave out its scale label, whose place the heading takes, and makes
  // printRegion turn off NumberDom.
  State.LayoutPrinting = true;
  const ClearOnExit layout(State.LayoutPrinting);
  runJob(Device, [&] {
    TCanvas& canvas = Device.Canvas();
    const Integer mashtab = host_.mapMashtab();
    // Scale of the real pages, not of this sheet: 188.98 mm over a step of 378 is about 0.5, so a
    // 1:500 map is announced as 1:1000.
    const double sp = wmm / sx;
    const QString heading = QStringLiteral("Макет распечатки карты масштаба 1:") +
                            QString::number(qint64(Round(mashtab / sp / 100)) * 100);
    canvas.Brush.SetStyle(TBrushStyle::bsClear);
    useFont(canvas, Settings.MashtabFont());
    useFont(canvas, "Arial Cyr", 14, clBlack);
    canvas.TextOut(State.PageWidth / 2 - canvas.TextWidth(heading) / 2,
                   State.PageHeight - State.PrintBottom + Trunc(7 * double(State.PrintPpm)), heading);

    // Comes before the grid so the page boxes lie on top of the map. It removes its clip and
    // origin when it returns, which is why they are set again below.
    printRegion(canvas, Settings, State, e.MinX, e.MinY, sheetX, sheetY);
    State.PagesPrinted = 1;

    const AreaScope area(canvas);
    clipToArea(canvas, Settings, State);
    // Must stay the same formula as in printRegion for this rectangle, or the boxes would not line
    // up with the map beneath them.
    const double sl = std::min(wmm / std::fabs(sheetX - e.MinX), hmm / std::fabs(sheetY - e.MinY));
    const double unit = sl * State.PrintPpm;
    const Integer penWidth = Trunc(0.17 * double(State.PrintPpm));
    State.PageCol = 1;
    State.PageRow = 1;
    for (double y = e.MinY; y < e.MaxY; y += sy) {
      for (double x = e.MinX; x < e.MaxX; x += sx) {
        const Integer l = Round((x - e.MinX) * unit), t = Round((y - e.MinY) * unit);
        // The far edges are computed from x + sx and y + sy rather than from l and t plus a size,
        // so neighbouring boxes round to the same shared edge and leave no gap.
        const Integer r = Round((x + sx - e.MinX) * unit), b = Round((y + sy - e.MinY) * unit);
        // Set again for each box, since the label of the previous one leaves a solid white brush
        // that would cover the map.
        canvas.Brush.SetStyle(TBrushStyle::bsClear);
        canvas.Pen.SetStyle(TPenStyle::psSolid);
        canvas.Pen.SetColor(clBlack);
        canvas.Pen.SetWidth(penWidth);
        canvas.Rectangle(l, t, r, b);
        canvas.Brush.SetStyle(TBrushStyle::bsSolid);
        canvas.Brush.SetColor(clWhite);
        useFont(canvas, "Arial", 9, clBlack);
        canvas.TextOut(l + penWidth, t + penWidth, QStringLiteral("%1:%2").arg(State.PageCol).arg(State.PageRow));
        ++State.PageCol;
      }
      ++State.PageRow;
      State.PageCol = 1;
    }
  });
}

void PrintEngine::clipToArea(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State)
{
  const Integer bw = Round(double(Settings.BorderWidth()) * State.PrintPpm);
  // The clip is given in pixels from the page corner, so it is set before the origin moves. It
  // keeps the map inside the frame width on all four sides.
  Canvas.SetClipRect({State.PrintLeft + bw, State.PrintTop + bw, State.PageWidth - State.PrintRight - bw,
                      State.PageHeight - State.PrintBottom - bw});
  // A negative origin shifts drawing right and down: logical (0, 0) now lands on the corner where
  // the left and top margins meet.
  Canvas.SetWindowOrg(-State.PrintLeft, -State.PrintTop);
}

void PrintEngine::printRegion(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, PrintState& State, double X1,
                              double Y1, double X2, double Y2)
{
  // Written as a negated comparison so that a NaN coordinate is refused along with an empty
  // rectangle.
  if (!(std::fabs(X2 - X1) > 0 && std::fabs(Y2 - Y1) > 0))
    nothingToPrint();
  // Millimetres of paper per map unit. The smaller ratio lets the whole rectangle fit without
  // distortion; the other direction may keep spare room.
  const double s = std::min(State.Wmm() / std::fabs(X2 - X1), State.Hmm() / std::fabs(Y2 - Y1));
  if (!(s > 0) || !std::isfinite(s))
    nothingToPrint();
  // Has to run before the clip is set, because frame, title, scale bar and labels lie in the
  // margins outside it.
  decorations(Canvas, Settings, State, s);

  const AreaScope area(Canvas);
  clipToArea(Canvas, Settings, State);
  paper(Canvas, Settings, State);

  DrawLists lists;
  MapView page = host_.printView();
  // Gets the page view by non-const reference; the page's own origin and scale are set after it,
  // so they are what paintLists sees.
  host_.prepareAll(page, lists, Single(X1), Single(Y1), Single(X2), Single(Y2));
  (void)page.setXWind(Single(X1));
  (void)page.setYWind(Single(Y1));
  page.setScaleKoef(Single(s));
  page.setPaintKoef(State.PrintPpm);
  PaintSettings paint = host_.paintSettings();
  paint.Printing = true;
  paint.ConturOnly = Settings.ConturOnly();
  paint.NumberDom = Settings.NumberDom() && !State.LayoutPrinting;
  host_.paintLists(page, lists, Canvas, paint);
}

void PrintEngine::paper(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State)
{
  const TBitmap* texture = Settings.PaperTexture().Graphic();
  if (texture == nullptr) {
    Canvas.Brush.SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush.SetColor(Settings.PaperColor());
    Canvas.Pen.SetStyle(TPenStyle::psClear);
    // Larger than the printable area once the origin has moved; the clip cuts off the excess.
    Canvas.FillRect({0, 0, State.PageWidth, State.PageHeight});
    return;
  }
  const Integer tw = texture->Width(), th = texture->Height();
  // The loops run up to and including these counts, so one extra tile makes up for rounding down:
  // 4464 pixels with 1000 pixel tiles give nx = 4 and five tiles, covering 5000.
  const Integer nx = std::max(1, Round(double(State.PrintWidth) / tw));
  const Integer ny = std::max(1, Round(double(State.PrintHeight) / th));
  for (Integer i = 0; i <= nx; ++i)
    for (Integer j = 0; j <= ny; ++j)
      Canvas.Draw(i * tw, j * th, *texture);
}

void PrintEngine::decorations(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, PrintState& State, double S)
{
  const double ppm = State.PrintPpm;
  const Integer bw = Round(double(Settings.BorderWidth()) * ppm);
  const Integer mashtab = host_.mapMashtab();
  if (Settings.Border()) {
    const Integer r = Round(ppm);
    Canvas.Pen.SetStyle(TPenStyle::psSolid);
    Canvas.Pen.SetWidth(bw);
    Canvas.Pen.SetColor(Settings.BorderColor());
    Canvas.Brush.SetStyle(TBrushStyle::bsClear);
    // The frame stands one millimetre outside the margin lines, on the margin side.
    Canvas.Rectangle(State.PrintLeft - r, State.PrintTop - r, State.PageWidth - State.PrintRight + r,
                     State.PageHeight - State.PrintBottom + r);
  }
  if (Settings.Title()) {
    Canvas.Brush.SetStyle(TBrushStyle::bsClear);
    useFont(Canvas, Settings.TitleFont());
    // Text height, a millimetre of space and the frame width are stacked upward from the top
    // margin line. A title that would reach the page's top edge is left out.
    const Integer y = State.PrintTop - (Canvas.TextHeight(State.PrintTitle) + Trunc(ppm) + bw);
    if (y > 0)
      Canvas.TextOut(State.PrintLeft, y, State.PrintTitle);
  }
  if (Settings.ScaleBar() && mashtab != 0) {
    const BarStep step = barStep(mashtab, S);
    // Eight segments of 10 mm make 80 mm, placed so that the bar ends about a millimetre beyond
    // the right margin line, level with the frame. At 600 dpi on a 4960 pixel page with a 236
    // pixel margin, X is 4960 - 236 - 1890 + 24 = 2858.
    scalebar(Canvas, Settings, State, State.PageWidth - State.PrintRight - Round(80 * ppm) + Round(ppm),
             State.PageHeight - State.PrintBottom + Round(ppm), Round(10 * ppm), Round(2 * ppm), 8, step.value,
             step.unit);
  }
  if (!State.LayoutPrinting && Settings.Mashtab() && mashtab != 0) {
    // Rounding to hundreds hides the small error from whole map units: 500 / 0.49995 is 1000.1 and
    // prints as 1:1000.
    const QString text = QStringLiteral("1:") + QString::number(qint64(Round(mashtab / S / 100)) * 100);
    Canvas.Brush.SetStyle(TBrushStyle::bsClear);
    useFont(Canvas, Settings.MashtabFont());
    const TSize size = Canvas.TextExtent(text);
    const Integer x = State.PageWidth / 2 - size.cx / 2;
    const Integer y = State.PageHeight - State.PrintBottom + Trunc(11 * ppm);
    // Left out when the bottom margin is too small to hold it, instead of running off the page.
    if (y + size.cy < State.PageHeight)
      Canvas.TextOut(x, y, text);
  }
  if (State.Region == AllMap) {
    // Column first, then row, the same pair that PageX and PageY select and the layout sheet
    // shows.
    const QString text = QStringLiteral("%1:%2").arg(State.PageCol).arg(State.PageRow);
    Canvas.Brush.SetStyle(TBrushStyle::bsClear);
    useFont(Canvas, "Arial", 8, clBlack);
    const TSize size = Canvas.TextExtent(text);
    const Integer x = State.PrintRight - size.cx;
    const Integer y = State.PageHeight - State.PrintBottom + Trunc(11 * ppm);
    if (y + size.cy < State.PageHeight)
      Canvas.TextOut(x, y, text);
  }
}

void PrintEngine::scalebar(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State, Integer X,
                           Integer Y, Integer SegmentWidth, Integer BarHeight, Integer SegmentCount,
                           Integer SegmentValue, const QString& UnitText)
{
  Canvas.Pen.SetStyle(TPenStyle::psSolid);
  Canvas.Pen.SetColor(clBlack);
  Canvas.Pen.SetWidth(Round(double(Settings.BorderWidth()) * State.PrintPpm));
  Canvas.Brush.SetColor(clBlack);
  useFont(Canvas, host_.fontSystem(), 8, clBlack);
  for (Integer f = 0; f < SegmentCount; ++f) {
    const Integer g = X + SegmentWidth * f;
    // Odd segments are outlines without tick or label, so with a value of 5 and eight segments the
    // labels read 0, 10, 20 and 30.
    if (f % 2 != 0) {
      Canvas.Brush.SetStyle(TBrushStyle::bsClear);
      Canvas.Rectangle(g, Y, g + SegmentWidth, Y + BarHeight);
      continue;
    }
    // Needed on every filled segment, as the label drawn for the previous one leaves the brush
    // clear.
    Canvas.Brush.SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush.SetColor(clBlack);
    Canvas.Rectangle(g, Y, g + SegmentWidth, Y + BarHeight);
    // The tick runs half a bar height below the bar, and the label starts 3 pixels right of and
    // below its end.
    const Integer h = Y + BarHeight + BarHeight / 2;
    Canvas.MoveTo(g, Y);
    Canvas.LineTo(g, h);
    Canvas.Brush.SetStyle(TBrushStyle::bsClear);
    // Widened to 64 bits before multiplying, so a large SegmentValue cannot overflow the label.
    Canvas.TextOut(g + 3, h + 3, QString::number(qint64(f) * SegmentValue) + QLatin1Char(' ') + UnitText);
  }
}

}  // namespace korvane
