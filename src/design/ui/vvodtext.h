// vvodtext: TQelTextForm, the text label dialog ("Текстовая метка"). It edits the label in
// the map's edit buffer and writes every change into the map at once, so the label changes
// on the map while the user types; its one button only closes it.
//
//   map.TekText() = {x, y, 0, 0, 10, {}};      // the text tool fills the buffer first
//   map.QelTextForm().VvodTextBuf(&map);       // modal, through ShowModal
#pragma once

#include <QDialog>

#include "platform/rtl.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace korvane {

class TKorvane;

class TQelTextForm : public QDialog {
  Q_OBJECT

 public:
  //! The dialog with its controls, owned by Owner (the map).
  explicit TQelTextForm(QWidget* Owner = nullptr);
  ~TQelTextForm() override;

  //! Fills the controls from Map's TekText (the faces of its options in the font list) and
  //! shows the dialog modally.
  void VvodTextBuf(TKorvane* Map);
  //! The change handler of all four controls: the controls into TekText, the label's detail,
  //! the map's object and its picture. Nothing while the controls are being filled.
  void Edit1Change();
  //! Closes the dialog; there is nothing to cancel, every change is stored already.
  void BitBtn1Click();

  QSlider* Ugol = nullptr;        //!< angle, tenths of a degree, 0 ... 3599
  QSpinBox* SizeFont = nullptr;   //!< font size in map units
  QComboBox* VybFont = nullptr;   //!< face 0 (FontSystem) or 1 (FontSystem1)
  QLineEdit* Edit1 = nullptr;     //!< the text
  QPushButton* BitBtn1 = nullptr; //!< OK
  QLabel* Label1 = nullptr;       //!< "Угол наклона"
  QLabel* Label2 = nullptr;       //!< "Размер шрифта"
  QLabel* Label3 = nullptr;       //!< "Шрифт"
  QLabel* Label4 = nullptr;       //!< "Текст"

  TKorvane* Map = nullptr;  //!< the map being edited, not owned
  bool Updating = false;    //!< the controls are being filled

 private:
  //! Stores the buffered label in the map and records its undo step.
  void storeLabel();
};

}  // namespace korvane
