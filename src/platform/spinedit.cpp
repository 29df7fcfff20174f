// spinedit: the numeric spin edit's defaults.
#include "platform/spinedit.h"

namespace korvane {

TQELSpinEdit::TQELSpinEdit(QWidget* Owner) : QDoubleSpinBox(Owner)
{
  setDecimals(0);
  setRange(0, 100);
  setSingleStep(1);
  setAlignment(Qt::AlignCenter);
  setKeyboardTracking(false);
}

}  // namespace korvane
