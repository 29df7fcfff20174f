// designtimewidgets: the components as Designer makes them. Each is the component itself under
// the name the widget box and the form use (without the namespace), so that the class Designer
// asked for is the class it gets; forms built from the .ui file make the components themselves
// (see korvane/designer_components.h).
#pragma once

#include "control/korvane.h"
#include "design/ui/componentholders.h"
#include "design/ui/korvaneproperty.h"
#include "icons/ui/qelviewicon.h"
#include "view/ui/smallpreview.h"

class TKorvane : public korvane::TKorvane {
  Q_OBJECT
 public:
  using korvane::TKorvane::TKorvane;
};

class TKorvaneProperty : public korvane::TKorvaneProperty {
  Q_OBJECT
 public:
  using korvane::TKorvaneProperty::TKorvaneProperty;
};

class TQelHugeBitmap : public korvane::holders::TQelHugeBitmap {
  Q_OBJECT
 public:
  using korvane::holders::TQelHugeBitmap::TQelHugeBitmap;
};

class TQelIcon : public korvane::holders::TQelIcon {
  Q_OBJECT
 public:
  using korvane::holders::TQelIcon::TQelIcon;
};

class TQelViewIcon : public korvane::TQelViewIcon {
  Q_OBJECT
 public:
  using korvane::TQelViewIcon::TQelViewIcon;
};

class TSmallPreView : public korvane::TSmallPreView {
  Q_OBJECT
 public:
  using korvane::TSmallPreView::TSmallPreView;
};
