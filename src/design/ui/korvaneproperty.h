// korvaneproperty: TKorvaneProperty, the object property frame. A host places it beside a
// map and links it through the map's KorvaneProperty; it shows the attributes of the map's
// current object (the edit buffer) and writes every change straight back: each edit is
// posted at once as one undo step and the map repaints the object.
//
//   TKorvaneProperty frame(form);
//   map.SetKorvaneProperty(&frame);   // the map calls LoadProperty when its object changes
//   map.EditObject(3);
//   frame.LoadProperty();
#pragma once

#include <array>

#include <QPointer>
#include <QWidget>

#include "platform/ansistring.h"
#include "platform/rtl.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;

namespace korvane {

class TKorvane;
class TQELSpinEdit;
class TQelViewIcon;

//! Pen and brush style ordinals of the two style lists, by list position.
inline constexpr std::array<Byte, 7> ArrayPenStyle = {5, 1, 3, 4, 2, 6, 0};
inline constexpr std::array<Byte, 8> ArrayBrushStyle = {0, 1, 5, 4, 6, 7, 2, 3};

//! A colour swatch (TShape): a framed rectangle of one colour that reports a mouse press.
class TColorSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit TColorSwatch(QWidget* Owner = nullptr);
  [[nodiscard]] TColor Color() const { return color_; }
  void SetColor(TColor Value);

 signals:
  void pressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TColor color_ = clWhite;
};

class TKorvaneProperty : public QWidget {
  Q_OBJECT

 public:
  //! Both pages hidden, no link, layer 0.
  explicit TKorvaneProperty(QWidget* Owner = nullptr);
  //! Lets go of the grid's collection and unlinks from the map.
  ~TKorvaneProperty() override;

  // ---- linking ---------------------------------------------------------------------------
  //! The linked map, or none.
  [[nodiscard]] TKorvane* Link() const { return link_; }
  //! Unlinks from another map first, then links to Map (the map's SetKorvaneProperty calls it).
  void InitLink(TKorvane* Map);
  //! Forgets the map and the grid's collection.
  void ClearLink();

  // ---- loading and saving ----------------------------------------------------------------
  //! Fills every control from the map's edit buffer; nothing without a link.
  void LoadProperty();
  //! Writes every control into the edit buffer, posts it as one undo step and repaints the
  //! object's old and new rectangles; nothing without a link.
  void SaveProperty();
  //! Refills the font list and the icon library list from the map.
  void Synhronize();
  //! Enables or disables every control but the group boxes; Locked stays enabled.
  void SetEnabled(bool Enabled);
  [[nodiscard]] bool Ready() const { return ready_; }

  // ---- tables ----------------------------------------------------------------------------
  [[nodiscard]] static TColor GetOptimalColor(TColor Color);
  //! Shows the first list position holding Style; a style not in the table leaves the list.
  void SelectPenStyle(Integer Style);
  [[nodiscard]] Integer GetPenStyle() const;
  void SelectBrushStyle(Integer Style);
  [[nodiscard]] Integer GetBrushStyle() const;
  //! -1 -> "Custom", 0 -> "Standart", 1 -> "Square"; other values leave the list.
  void SelectPenCaps(Integer Flags);
  [[nodiscard]] Integer GetPenCaps() const;
  [[nodiscard]] Integer GetPloskost() const;
  void SetPloskost(Integer Value);
  //! Fills STREET with the map's street list.
  void LoadStreet();
  //! Which of the two attribute pages shows.
  [[nodiscard]] bool TabTextVisible() const { return tabTextVisible_; }
  [[nodiscard]] bool TabIconVisible() const { return tabIconVisible_; }

  // ---- handlers --------------------------------------------------------------------------
  void IDChange();
  void PloskostChange();
  void Ploskost1Change();
  void QELSpinEdit1Change();
  void TrackBar1Change();
  void AngleTextChange();
  void AngleText1Change();
  //! The plain savers: text, font size and face, the three style lists, a clicked icon.
  void EditTextChange();
  void ViewIconClickThumbnail();
  //! Opens the colour dialog on the swatch's colour; on OK stores it and saves.
  void Shape1MouseDown(TColorSwatch* Swatch);
  //! Saves the lock, then enables the controls as the lock says.
  void LockedMouseUp();
  //! Shows the chosen library in the grid (nothing is saved until an icon is clicked).
  void NameLibChange();
  //! "Применить": the two addresses into the buffer, then SaveProperty. A street name the
  //! map cannot store (a character outside its code page, or longer than a street name may
  //! be) is refused with a message and nothing is written; house numbers are cut to 6.
  void Button1Click();
  void STREETDropDown();
  void STREET1DropDown();

  // ---- controls --------------------------------------------------------------------------
  QGroupBox* GroupBox1 = nullptr;
  QLineEdit* ID = nullptr;
  QCheckBox* Locked = nullptr;
  QSlider* Ploskost = nullptr;
  TQELSpinEdit* Ploskost1 = nullptr;
  TQELSpinEdit* QELSpinEdit1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  TColorSwatch* Shape1 = nullptr;
  QComboBox* PenStyle = nullptr;
  QComboBox* PenCaps = nullptr;
  TColorSwatch* Shape2 = nullptr;
  QComboBox* BrushStyle = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QComboBox* STREET = nullptr;
  QLineEdit* House = nullptr;
  QComboBox* STREET1 = nullptr;
  QLineEdit* House1 = nullptr;
  QPushButton* Button1 = nullptr;
  QStackedWidget* PageControl1 = nullptr;
  QWidget* TabText = nullptr;
  QComboBox* FontName = nullptr;
  TQELSpinEdit* FontSize = nullptr;
  TQELSpinEdit* AngleText = nullptr;
  QSlider* AngleText1 = nullptr;
  QLineEdit* EditText = nullptr;
  QWidget* TabIcon = nullptr;
  QComboBox* NameLib = nullptr;
  TQelViewIcon* ViewIcon = nullptr;

 private:
  void buildControls();
  void connectHandlers();
  //! The brush list's pictures show the fill colour: drawn again when it changes.
  void drawBrushItems();
  void showPages();
  //! A user edit: one undo step of its own, then SaveProperty.
  void saveEdit();
  //! A street text as the map stores it; false (after a message) when it cannot be stored.
  bool streetText(QComboBox* Box, AnsiString& Street);

  QPointer<TKorvane> link_;
  bool ready_ = false;
  bool tabTextVisible_ = false;
  bool tabIconVisible_ = false;
};

}  // namespace korvane
