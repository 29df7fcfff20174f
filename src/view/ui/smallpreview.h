// TSmallPreView: the overview window. It shows the whole map of the TKorvane it belongs to,
// fitted and centred, with a frame and a cross-hair marking what the map window shows;
// pressing and dragging the left button in it moves the map's view there.
//
//   TSmallPreView overview(form);
//   overview.SetBounds(0, 0, 200, 150);
//   map.SetSmallView(&overview);      // the map draws the overview and keeps its frame current
//
// The map draws the image (TKorvane::SmallPreView) on the overview's first paint, whenever
// its size changes and on ReCreate; moving or zooming the map only redraws the frame
// (TKorvane::BorderSmallPreview) on the kept image.
#pragma once

#include "platform/controls.h"
#include "platform/rtl.h"
#include "view/myimage.h"

namespace korvane {

class TKorvane;

class TSmallPreView : public TMyImage {
  Q_OBJECT

 public:
  explicit TSmallPreView(QWidget* Owner = nullptr);
  //! Detaches itself from its map first.
  ~TSmallPreView() override;

  //! The map it belongs to, or none; set by the map's SetSmallView.
  [[nodiscard]] TKorvane* Map() const { return map_; }
  //! True from a left-button press until the button is released.
  [[nodiscard]] bool Dragging() const { return dragging_; }

  //! Asks the map to redraw the overview image (nothing without a map).
  void ReCreate();
  //! Shows the picture now; during a rebuild inside Paint the running paint shows it.
  void RepaintImage();

  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  //! Rebuilds the image when the size differs from the last rebuild, then shows the picture.
  void Paint() override;

 protected:
  //! The map going away leaves the overview without a map; the overview itself going away
  //! detaches it from its map.
  void Notification(QObject* AComponent, TOperation Operation) override;

 private:
  friend class TKorvane;  // SetSmallView sets and clears the map
  void setMap(TKorvane* map);

  TKorvane* map_ = nullptr;
  bool dragging_ = false;
  bool inReCreate_ = false;
  Integer lastWidth_ = 0;
  Integer lastHeight_ = 0;
};

}  // namespace korvane
