// PrintEngine: prints a map on a PrintDevice: one page around the view or the whole map on
// a grid of pages (each with frame, title, scale bar, scale label and page number in its
// margins, on the paper colour or a tiled texture), or one layout sheet showing how the
// map is cut into pages. Objects are drawn by the map's own renderer with a copy of the
// screen view set to the page, so the screen view is never touched.
//
//   PrintEngine engine(host);                     // the map's answers
//   engine.systemPrint(device, settings, state, 0);
//
// All positions are device pixels of the printer; a map point (x, y) of a page showing
// X1 ... X2 x Y1 ... Y2 at paper scale S lands at ((x - X1) S Ppm, (y - Y1) S Ppm) from the
// printable area's top-left corner (Ppm = printer pixels per millimetre).
#pragma once

#include <QString>

#include "model/korvane_types.h"
#include "output/printersettings.h"
#include "platform/ansistring.h"
#include "platform/graphics.h"
#include "platform/rtl.h"
#include "view/mapview.h"
#include "view/objectpainter.h"

namespace korvane {

class PrintDevice;
class TCanvas;

//! The map's printing state: filled from the printer and the settings at the start of
//! every print and kept until the next one.
struct PrintState {
  Single PrintPpm = 0;  //!< printer pixels per millimetre (horizontal resolution / 25.4)
  Integer PrintLeft = 0, PrintRight = 0, PrintTop = 0, PrintBottom = 0;  //!< margins, pixels
  Integer PrintWidth = 0, PrintHeight = 0;  //!< printable size inside the frame, pixels
  Integer PageWidth = 0, PageHeight = 0;    //!< the printer's page, pixels
  Integer PageCol = 1, PageRow = 1;         //!< the page being printed, from 1
  AnsiString PrintTitle;                    //!< the title printed above the frame
  bool Printing = false;                    //!< a print runs (object painting reads it)
  bool LayoutPrinting = false;              //!< the layout sheet is being printed
  Integer PagesPrinted = 0;                 //!< pages drawn by the last print
  TPrintRegion Region = CurrentEkran;       //!< the region of the print running

  //! Printable width and height in millimetres, and the frame width in pixels.
  [[nodiscard]] double Wmm() const { return PrintPpm > 0 ? PrintWidth / double(PrintPpm) : 0; }
  [[nodiscard]] double Hmm() const { return PrintPpm > 0 ? PrintHeight / double(PrintPpm) : 0; }
};

//! What the print asks of the map.
class PrintHost {
 public:
  virtual ~PrintHost() = default;
  //! A copy of the screen view (with the client size) to derive pages from.
  [[nodiscard]] virtual MapView printView() = 0;
  //! Recomputes the map's extent over every object and answers it.
  [[nodiscard]] virtual MapExtent recomputeExtent() = 0;
  //! The map header's scale denominator.
  [[nodiscard]] virtual Integer mapMashtab() const = 0;
  //! The options' FontSystem (the scale bar's labels).
  [[nodiscard]] virtual AnsiString fontSystem() const = 0;
  //! The screen's painting settings; the print adds its own rules to a copy.
  [[nodiscard]] virtual PaintSettings paintSettings() const = 0;
  //! Every object passing the category filter in the map rectangle, sorted by plane.
  virtual void prepareAll(MapView& View, DrawLists& Lists, Single X1, Single Y1, Single X2, Single Y2) = 0;
  //! Draws the lists in order on Canvas.
  virtual void paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, const PaintSettings& Paint) = 0;
};

//! A map rectangle of the print (map units).
struct PrintRect {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class PrintEngine {
 public:
  explicit PrintEngine(PrintHost& host) : host_(host) {}

  //! Fills State's resolution, margins and printable size from the device and Settings.
  static void initPrinterVariable(const PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State);

  //! Mode 0 prints the map (one page around the view, or the whole map on pages); mode 1
  //! the layout sheet of a whole-map print (nothing for one page). The job is aborted and
  //! the error passed on when a page fails; State.Printing is cleared in every case.
  void systemPrint(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State, Integer Mode);

  //! One page showing the map rectangle on Canvas (the device's) with its decorations.
  void printRegion(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, PrintState& State, double X1, double Y1,
                   double X2, double Y2);

  //! SegmentCount segments of SegmentWidth x BarHeight from (X, Y), alternately filled, the
  //! filled ones with a tick and the label f x SegmentValue + " " + UnitText.
  void scalebar(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State, Integer X, Integer Y,
                Integer SegmentWidth, Integer BarHeight, Integer SegmentCount, Integer SegmentValue,
                const QString& UnitText);

  //! The rectangle of a one-page print, and the page step of a whole-map print, by the
  //! settings' scale choice (State must be initialised).
  [[nodiscard]] PrintRect pageRect(const tQelMapPrinterSettings& Settings, const PrintState& State, MapView& View) const;
  //! The page step (map units) of a whole-map print; raises EPrinter below one unit.
  [[nodiscard]] TSize pageStep(const tQelMapPrinterSettings& Settings, const PrintState& State) const;
  //! The scale bar's step: the distance 10 mm of paper show at paper scale S, with its unit
  //! (metres, or centimetres or millimetres when a metre step would round to 0).
  struct BarStep {
    Integer value = 0;
    QString unit;
  };
  [[nodiscard]] static BarStep barStep(Integer Mashtab, double S);

 private:
  void printMap(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State);
  void printLayout(PrintDevice& Device, const tQelMapPrinterSettings& Settings, PrintState& State);
  void decorations(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, PrintState& State, double S);
  void paper(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State);
  void clipToArea(TCanvas& Canvas, const tQelMapPrinterSettings& Settings, const PrintState& State);

  PrintHost& host_;
};

}  // namespace korvane
