// The feedback the map window draws over its picture while the user measures, selects a
// region, zooms with the lens or looks for objects, and what those gestures compute: the
// measuring polyline, the region outline and the objects inside it, the lens frame, the
// guide lines with their coordinate labels, the middle-scroll marker, the crosshair, the
// blink colours and the view that brings a set of objects into sight.
//
// The painters draw on any canvas in device pixels; the XOR ones drawn twice leave the
// canvas as it was. Nothing here knows the map control.
//
//   PaintMeasureLine(window, points);                // XOR: a second call removes it
//   const auto inside = RegionObjects(objects, &index, outline);
//   const ViewFit fit = FitObjects(objects, {3}, view, 800);
#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/rtl.h"

namespace korvane {

class MapView;
class TQelMapIndex;

// ---- painters ----------------------------------------------------------------------------------
//! The measuring polyline: XOR, width 3, white, through every point. Fewer than 2 points:
//! nothing.
void PaintMeasureLine(TCanvas& Canvas, std::span<const TPoint> Points);
//! The region outline: a closed polygon, XOR, white, of the given width, clear brush. Fewer
//! than 2 points: nothing.
void PaintRegionOutline(TCanvas& Canvas, std::span<const TPoint> Points, Integer Width);
//! The lens rubber band: a dotted white XOR rectangle of the given width, clear brush.
void PaintLensFrame(TCanvas& Canvas, const TRect& Frame, Integer Width);

//! What the guide lines are drawn with.
struct GuideStyle {
  TColor color = clSilver;
  Integer stepX = 50;
  Integer stepY = 50;
  AnsiString fontName = "Arial Cyr";
};
//! A map coordinate as the guide labels show it: thousands grouped, two decimals, in the
//! system locale's separators.
[[nodiscard]] QString GuideLabel(double Value);
//! Guide lines over a Width x Height window (dotted, width 1, copy mode): vertical lines at
//! x = 0, stepX, ... (Width div stepX + 1 of them), horizontal ones at y = stepY, ... (Height
//! div stepY of them), labelled with the map coordinate under them when the step is above
//! 20 pixels. Steps below 1 draw no lines on that axis. With an `Area` (device pixels), only
//! the pixels inside it are drawn, the same pixels as a full draw gives there; lines and
//! labels that cannot meet it are skipped.
void PaintGuideLines(TCanvas& Canvas, Integer Width, Integer Height, const GuideStyle& Style, Integer Scale,
                     Single XWind, Single YWind, const TRect* Area = nullptr);
//! The middle-scroll marker: Marker centred on At.
void PaintScrollMarker(TCanvas& Canvas, const TBitmap& Marker, TPoint At);
//! The marker's picture ("ScrollM"): a ring with four arrowheads on a transparent ground.
[[nodiscard]] TBitmap MakeScrollMarker();
//! A dotted white XOR crosshair through Centre over a Width x Height canvas, brush black.
void PaintCrosshair(TCanvas& Canvas, TPoint Centre, Integer Width, Integer Height);

// ---- region selection ----------------------------------------------------------------------
//! The objects of Objects whose box's two extreme corners (the smallest x and y of its four
//! corners, and the largest) both lie inside the outline (even-odd) or on its border, in
//! candidate order: the ascending positions Index answers for the outline's bounding box
//! when Index is given and active, else every position. Fewer than 3 points hold nothing.
[[nodiscard]] std::vector<Integer> RegionObjects(const TQelMapList& Objects, const TQelMapIndex* Index,
                                                 std::span<const TQelMapPoint> Outline);

// ---- blinking ---------------------------------------------------------------------------------
//! Each of red, green and blue becomes 255 minus itself; the special colour values (clNone,
//! system colours) are kept.
[[nodiscard]] TColor InvertColor(TColor Color);

// ---- bringing objects into view ----------------------------------------------------------
//! Where ViewObject puts the view: the origin that centres the union box at the scale in
//! force, and the scale to zoom to about that centre.
struct ViewFit {
  Single xWind = 0;
  Single yWind = 0;
  Integer scale = 100;
};
//! The union box is the smallest X, Y and largest X2, Y2 of the listed objects (positions
//! outside the list are skipped; none left: no answer). The scale is AScale when it is 0 or
//! more, else the smallest of the fitting scales and ScaleFind; an axis of zero extent (a
//! note, a one-vertex object) or of no client pixels has no fitting scale, so the box is
//! only centred there.
[[nodiscard]] std::optional<ViewFit> FitObjects(const TQelMapList& Objects, std::span<const Integer> Indexes,
                                                const MapView& View, Integer AScale, Integer ScaleFind);

}  // namespace korvane
