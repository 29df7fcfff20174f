// componentholders: the two components that are not widgets, held by small widgets so that
// a form (and Qt Designer) can place them: the icon collection and the background raster.
// In forms they are named TQelIcon and TQelHugeBitmap (see the Designer plugin's header).
//
//   korvane::holders::TQelIcon* holder = ui.icons;   // placed on the form
//   map.SetQelMapIcon(&holder->Icons());
#pragma once

#include <QWidget>

#include "icons/qelicon.h"
#include "view/raster/hugebitmap.h"

namespace korvane::holders {

//! A 32 x 32 placeholder, visible only while a form is designed (hidden at run time unless
//! shown), that owns one icon collection.
class TQelIcon : public QWidget {
  Q_OBJECT

 public:
  explicit TQelIcon(QWidget* Owner = nullptr);
  [[nodiscard]] korvane::TQelIcon& Icons() { return *icons_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  korvane::TQelIcon* icons_;  //!< a child of this widget
};

//! The same for the background raster.
class TQelHugeBitmap : public QWidget {
  Q_OBJECT

 public:
  explicit TQelHugeBitmap(QWidget* Owner = nullptr);
  [[nodiscard]] korvane::TQelHugeBitmap& Raster() { return *raster_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  korvane::TQelHugeBitmap* raster_;
};

}  // namespace korvane::holders
