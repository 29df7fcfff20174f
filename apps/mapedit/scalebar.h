// ScaleBar and FoundMark: small transparent overlays on the map widget. ScaleBar sits in the
// lower-left corner with a bar of a round ground length ("500 м", "2 км") at the current scale;
// FoundMark frames a found object. Both let every mouse event through; the map picture does not
// hold them.
//
//   auto* bar = new ScaleBar(map);     // a child of the map widget
//   bar->setMetresPerPixel(1.25);      // 0 hides it (a map without a ground scale)
#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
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

//! A red frame around a found object on the map, until the view changes or a few seconds
//! pass; drawn over the map widget like the scale bar.
class FoundMark final : public QWidget {
 public:
  explicit FoundMark(QWidget* map);
  //! Frames Box (client coordinates of the map).
  void frame(const QRect& box);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QTimer timer_;
};

}  // namespace korvane
