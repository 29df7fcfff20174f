// spinedit: TQELSpinEdit, the numeric spin edit the dialogs and the property frame use: a
// value (whole or fractional), its bounds, its step and its number of decimals, up and down
// buttons and a change notice (Qt's valueChanged). A typed value outside the bounds is
// brought back inside them.
//
//   TQELSpinEdit width(form);
//   width.SetMinValue(0);  width.SetMaxValue(100000);
//   width.SetValue(80);    // width.AsInteger() == 80
#pragma once

#include <QDoubleSpinBox>

#include "platform/rtl.h"

namespace korvane {

class TQELSpinEdit : public QDoubleSpinBox {
  Q_OBJECT
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(double Increment READ Increment WRITE SetIncrement)
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)

 public:
  //! Whole numbers 0 ... 100, step 1, centred text.
  explicit TQELSpinEdit(QWidget* Owner = nullptr);

  [[nodiscard]] double Value() const { return value(); }
  void SetValue(double v) { setValue(v); }
  //! The whole part of the value.
  [[nodiscard]] Integer AsInteger() const { return Integer(value()); }
  [[nodiscard]] double MinValue() const { return minimum(); }
  [[nodiscard]] double MaxValue() const { return maximum(); }
  void SetMinValue(double v) { setMinimum(v); }
  void SetMaxValue(double v) { setMaximum(v); }
  [[nodiscard]] double Increment() const { return singleStep(); }
  void SetIncrement(double v) { setSingleStep(v); }
  [[nodiscard]] int Decimals() const { return decimals(); }
  void SetDecimals(int v) { setDecimals(v); }
};

}  // namespace korvane
