// mapzamet: TQelZametForm, the note dialog ("Заметка"): the note's text, its icon (library
// and picture, picked in a thumbnail grid), its category and its first address. Nothing is
// written until "Запись"; "Отмена" leaves the edit buffer as the note tool left it.
//
//   map.EditObject(noteAt);
//   map.QelZametForm().VvodZamet(&map);        // modal, through ShowModal
#pragma once

#include <QDialog>

#include "model/mapobject.h"
#include "platform/rtl.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class TKorvane;
class TQelViewIcon;

class TQelZametForm : public QDialog {
  Q_OBJECT

 public:
  //! The dialog with its controls, owned by Owner (the map).
  explicit TQelZametForm(QWidget* Owner = nullptr);
  ~TQelZametForm() override;

  //! Fills the controls from Map's edit buffer (a note), links the grid to the map's active
  //! icon collection and shows the dialog modally.
  void VvodZamet(TKorvane* Map);
  //! The chosen library goes to the grid and into Zametka.
  void NameLibChange();
  //! "Запись": text, icon, address and category into the buffered note, which is stored.
  void Button1Click();
  //! "Отмена": closes without writing anything.
  void Button2Click();

  QComboBox* NameLib = nullptr;          //!< the libraries of the map's collection
  TQelViewIcon* QelViewIcon = nullptr;   //!< the icons of the chosen library
  QComboBox* ComboBox1 = nullptr;        //!< the categories, each with its code as data
  QLineEdit* Edit1 = nullptr;            //!< the first street, upper case
  QLineEdit* Edit2 = nullptr;            //!< the first house number, upper case
  QPlainTextEdit* Memo1 = nullptr;       //!< the note's text
  QPushButton* Button1 = nullptr;        //!< "Запись"
  QPushButton* Button2 = nullptr;        //!< "Отмена"

  TKorvane* Map = nullptr;  //!< the map being edited, not owned
  TQELMapZametka Zametka;   //!< the note record being edited

 private:
  //! Stores the buffered note in the map and marks the map modified.
  void storeNote();
  //! The grid lets go of the collection: it is linked only while the dialog shows.
  void unlinkGrid();

  bool filling_ = false;  //!< the lists are being filled: their changes are not the user's
};

}  // namespace korvane
