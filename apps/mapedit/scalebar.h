// ScaleBar: a small transparent overlay in the map window's lower-left corner with a bar of a
// round ground length ("500 м", "2 км") at the map's current scale. It sits on top of the
// map widget and lets every mouse event through; the map picture does not hold it.
//
//   auto* bar = new ScaleBar(map);     // a child of the map widget
//   bar->setMetresPerPixel(1.25);      // 0 hides it (a map without a ground scale)
#pragma once

#include <QString>
#include <QWidget>

namespace korvane {

class ScaleBar final : public QWidget {
 public:
  explicit ScaleBar(QWidget* map);

  //! Ground metres one logical pixel shows; 0 or less hides the bar.
  void setMetresPerPixel(double metres);
  //! The bar's length in pixels and its caption, as last laid out.
  [[nodiscard]] int barPixels() const { return pixels_; }
  [[nodiscard]] QString caption() const { return caption_; }
  //! The ground length of a bar at most MaxPixels long: 1, 2 or 5 times a power of ten metres.
  [[nodiscard]] static double roundLength(double metresPerPixel, int maxPixels);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void place();

  int pixels_ = 0;
  QString caption_;
};

}  // namespace korvane
