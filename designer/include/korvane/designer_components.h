// designer_components: the component names that forms made in Qt Designer use. The code uic
// writes for such a form names the classes without their namespace (TKorvane, TQelIcon …);
// this header declares those names. The numeric spin edit is not offered in Designer's
// widget box: a form uses it by promoting a QDoubleSpinBox to TQELSpinEdit with this header.
#pragma once

#include <korvane/korvane.h>

using korvane::TKorvane;
using korvane::TKorvaneProperty;
using korvane::TQELSpinEdit;
using korvane::TQelViewIcon;
using korvane::TSmallPreView;
using korvane::holders::TQelHugeBitmap;
using korvane::holders::TQelIcon;
