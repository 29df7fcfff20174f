// FragmentExport: the visible fragment of a map (what the window shows at its scale and
// origin) as a vector picture file, one map unit per millimetre of the picture: a placeable
// Windows metafile, SVG or PDF. All three are drawn by one path onto a canvas in the
// window's pixels: the attribution line above the frame, the objects of the window clipped
// to it, a one-pixel black frame.
//
//   ExportFragment(host, FragmentFormat::Svg, "view.svg");
//
// The file is written beside its target and renamed over it once complete: a failure leaves
// no partial file (and an older file as it was), and raises the platform's file error.
#pragma once

#include <QString>

#include "model/korvane_types.h"
#include "platform/ansistring.h"
#include "view/mapview.h"
#include "view/objectpainter.h"

namespace korvane {

class TCanvas;

//! What the export asks of the map.
class FragmentHost {
 public:
  virtual ~FragmentHost() = default;
  //! A copy of the screen view with the client size.
  [[nodiscard]] virtual MapView printView() = 0;
  [[nodiscard]] virtual PaintSettings paintSettings() const = 0;
  virtual void prepareAll(MapView& View, DrawLists& Lists, Single X1, Single Y1, Single X2, Single Y2) = 0;
  virtual void paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, const PaintSettings& Paint) = 0;
  //! The map's NameMap, for the metafile's description.
  [[nodiscard]] virtual AnsiString fragmentName() const = 0;
};

enum class FragmentFormat { Wmf, Svg, Pdf };

//! The one-line attribution written into the metafile and drawn above the frame.
inline constexpr char kFragmentAttribution[] = "Korvane city-map components";

//! The picture frame of the fragment in hundredths of a millimetre (the view's size in map
//! units x 100).
struct FragmentFrame {
  Integer widthPx = 0, heightPx = 0;  //!< the window's client size
  Integer mmWidth = 0, mmHeight = 0;  //!< hundredths of a millimetre
  Single X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  //!< the map rectangle shown
};
[[nodiscard]] FragmentFrame FragmentFrameOf(const MapView& View);

//! Draws the fragment onto Canvas (in the window's pixels): the shared path of every format.
void PaintFragment(FragmentHost& Host, TCanvas& Canvas);

void ExportFragment(FragmentHost& Host, FragmentFormat Format, const QString& FileName);

}  // namespace korvane
