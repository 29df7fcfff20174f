// qelviewicon: TQelViewIcon, the thumbnail grid: the icons of one library of an icon
// collection in equal cells, one of them selected, picked with the mouse or the keys.
//
//   TQelViewIcon grid(form);
//   grid.SetQelIcon(&collection);                 // links the grid to the collection
//   grid.SetNameLib("Default");                   // shows that library from its first icon
//   grid.OnClickThumbnail = [](QObject*, Integer col, Integer row, const AnsiString& lib,
//                              const AnsiString& pic, Integer pos) { ... };
//   grid.SetNomerSelect(17);                      // scrolls when 17 is out of sight
//
// The grid draws into its off-screen picture (TMyImage) and copies what changed to the window.
// A grid too small for one whole cell has no columns or rows: it shows no cell, and picking
// and keys leave the selection as it is.
#pragma once

#include <functional>

#include "icons/qelicon.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"
#include "view/myimage.h"

namespace korvane {

class TQelViewIcon;

//! The look of the cell borders.
enum class TQel3DStyle : Byte { qelRaised = 0, qelLowered };
inline constexpr TQel3DStyle qelRaised = TQel3DStyle::qelRaised;
inline constexpr TQel3DStyle qelLowered = TQel3DStyle::qelLowered;

//! Column and Row: the selected cell in the visible grid; Position: NomerSelect.
using TClickThumbnail = std::function<void(QObject* Sender, Integer Column, Integer Row, const AnsiString& NameLib,
                                           const AnsiString& PicName, Integer Position)>;

//! Layout and look of a grid. Each setter stores a changed value and, once the options are
//! attached to their grid, lays the grid out again and redraws it.
class TQelViewOptions {
 public:
  TQelViewOptions() = default;
  TQelViewOptions(const TQelViewOptions&) = delete;
  TQelViewOptions& operator=(const TQelViewOptions&) = delete;

  [[nodiscard]] Integer XSizeThumbnail() const { return xSize_; }
  [[nodiscard]] Integer YSizeThumbnail() const { return ySize_; }
  [[nodiscard]] Integer StepThumbnail() const { return step_; }
  [[nodiscard]] Integer SizeBorder() const { return border_; }
  [[nodiscard]] TColor ColorSelect() const { return colorSelect_; }
  [[nodiscard]] TBrushStyle StyleBrushSelect() const { return brushSelect_; }
  [[nodiscard]] TQel3DStyle Grid3DStyle() const { return style_; }
  void SetXSizeThumbnail(Integer Value) { change(xSize_, Value); }
  void SetYSizeThumbnail(Integer Value) { change(ySize_, Value); }
  void SetStepThumbnail(Integer Value) { change(step_, Value); }
  void SetSizeBorder(Integer Value) { change(border_, Value); }
  void SetColorSelect(TColor Value) { change(colorSelect_, Value); }
  void SetStyleBrushSelect(TBrushStyle Value) { change(brushSelect_, Value); }
  void SetGrid3DStyle(TQel3DStyle Value) { change(style_, Value); }

 private:
  friend class TQelViewIcon;
  template <class T>
  void change(T& field, T value);

  Integer xSize_ = 30;
  Integer ySize_ = 30;
  Integer step_ = 1;
  Integer border_ = 5;
  TColor colorSelect_ = clNavy;
  TBrushStyle brushSelect_ = TBrushStyle::bsSolid;
  TQel3DStyle style_ = qelRaised;
  TQelViewIcon* grid_ = nullptr;  //!< notified of changes once attached
};

class TQelViewIcon : public TMyImage, public TQelIconLink {
  Q_OBJECT

 public:
  //! No collection, TopIndex 0, Color clBtnFace; the options attached.
  explicit TQelViewIcon(QWidget* Owner = nullptr);
  //! Unlinks from the collection.
  ~TQelViewIcon() override;

  // ---- published -------------------------------------------------------------------------
  [[nodiscard]] TColor Color() const { return color_; }
  void SetColor(TColor Value);
  //! The collection shown (not owned).
  [[nodiscard]] TQelIcon* QelIcon() const { return qelIcon_; }
  //! Unlinks from the old collection, links to the new one, redraws.
  void SetQelIcon(TQelIcon* Value);
  //! The library shown, in upper case.
  [[nodiscard]] const AnsiString& NameLib() const { return nameLib_; }
  //! Upper-cases the name, scrolls to the top, takes the library's icon count (with a
  //! collection) and redraws; NomerSelect stays.
  void SetNameLib(const AnsiString& Name);
  [[nodiscard]] const AnsiString& NamePic() const { return namePic_; }
  //! Stores a new name (with a collection) and selects that icon when the library has it.
  void SetNamePic(const AnsiString& Name);
  [[nodiscard]] Integer NomerSelect() const { return nomerSelect_; }
  //! Selects the icon at Value, clamped to the library; scrolls it into sight.
  void SetNomerSelect(Integer Value);
  [[nodiscard]] TQelViewOptions& Options() { return options_; }
  [[nodiscard]] const TQelViewOptions& Options() const { return options_; }
  TClickThumbnail OnClickThumbnail;

  // ---- layout state ----------------------------------------------------------------------
  [[nodiscard]] Integer Columns() const { return columns_; }
  [[nodiscard]] Integer Rows() const { return rows_; }
  //! Library position of the top-left cell; a multiple of Columns.
  [[nodiscard]] Integer TopIndex() const { return topIndex_; }
  [[nodiscard]] Integer XClick() const { return xClick_; }
  [[nodiscard]] Integer YClick() const { return yClick_; }
  void SetXClick(Integer Value);
  void SetYClick(Integer Value);
  //! The library's icon count when NameLib was last set.
  [[nodiscard]] Integer PicCount() const { return picCount_; }

  // ---- drawing and layout ----------------------------------------------------------------
  //! Recomputes Columns and Rows from the client size.
  void Raschet();
  //! Lays out and redraws every cell into the picture, then shows it.
  void Risovan();
  //! Draws one cell: its border and, when the library has an icon at Position, the icon.
  void RisovanKletka(Integer Column, Integer Row, Integer Position);
  [[nodiscard]] TRect GetRect(Integer Column, Integer Row) const;
  //! Selects the cell under the client point (nothing without a collection or a cell).
  void GetClickRect(Integer X, Integer Y);
  //! Rect less SizeBorder on every side, fitted to the bitmap; Rect itself without one.
  [[nodiscard]] TRect GetRectPic(const TRect& Rect, const TBitmap* Bitmap) const;
  void PaintRect3D(const TRect& Rect, TQel3DStyle Style);
  //! Scrolls so that the selected icon is in sight; true when it scrolled.
  bool SetPositionWindow();
  //! Raschet, Risovan.
  void ChangeOptions();
  //! Fires OnClickThumbnail.
  void ClickThumbnail();

  // ---- handlers --------------------------------------------------------------------------
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void Paint() override;

  // TQelIconLink
  [[nodiscard]] bool IsThumbnailGrid() const override { return true; }
  void RefreshFromCollection() override { Risovan(); }
  void DetachFromCollection(TQelIcon* collection) override;

 private:
  //! Whole cells fit: the grid has at least one column and one row.
  [[nodiscard]] bool hasCells() const { return columns_ > 0 && rows_ > 0; }
  //! Redraws the cells of two positions when they are in sight, and shows them.
  void redrawCells(Integer oldPosition, Integer newPosition);
  //! The visible cell of a library position; false when it is out of sight.
  [[nodiscard]] bool cellOf(Integer position, Integer& column, Integer& row) const;
  //! NomerSelect and NamePic from the selected cell (SetXClick, SetYClick).
  void selectClickedCell();

  TQelViewOptions options_;
  TColor color_ = clBtnFace;
  TQelIcon* qelIcon_ = nullptr;
  AnsiString nameLib_;
  AnsiString namePic_;
  Integer nomerSelect_ = 0;
  Integer columns_ = 0;
  Integer rows_ = 0;
  Integer topIndex_ = 0;
  Integer xClick_ = 0;
  Integer yClick_ = 0;
  Integer picCount_ = 0;
  bool inRisovan_ = false;
  bool inPaint_ = false;
};

template <class T>
void TQelViewOptions::change(T& field, T value)
{
  if (field == value)
    return;
  field = value;
  if (grid_)
    grid_->ChangeOptions();
}

}  // namespace korvane
