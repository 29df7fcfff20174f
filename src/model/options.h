// tQelMapOptions: the map's published options. Each property is a plain value behind its
// setter; the setters of options that change the picture call the change notification
// afterwards, which the map points at its ChangeOptions (mark for redraw, rebuild, repaint).
// While the notify switch is off no setter notifies, so a batch of changes can be applied
// and the map rebuilt once:
//
//   options.SetNotify(false);
//   options.SetFontSystem(FromUtf8("Arial Cyr"));
//   options.SetTexture(true);
//   options.SetNotify(true);
//   map.ChangeOptions();
#pragma once

#include <functional>

#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {

class tQelMapOptions {
 public:
  tQelMapOptions() = default;
  //! Copies the values only: the copy has no change notification, and its switch is on.
  tQelMapOptions(const tQelMapOptions& other) { copyValues(other); }
  //! Takes every value of other, keeping this object's notification and switch. Nothing
  //! is notified: whoever assigns rebuilds once afterwards.
  tQelMapOptions& operator=(const tQelMapOptions& other)
  {
    if (this != &other)
      copyValues(other);
    return *this;
  }
  void Assign(const tQelMapOptions& other) { *this = other; }

  //! Called after a notifying setter stored its value.
  std::function<void()> OnChange;
  //! The notify switch: while off, no setter calls OnChange.
  [[nodiscard]] bool Notify() const { return notify_; }
  void SetNotify(bool Value) { notify_ = Value; }

  // ---- switches ----
  [[nodiscard]] bool mpEdit() const { return mpEdit_; }
  void SetmpEdit(bool Value) { mpEdit_ = Value; }
  [[nodiscard]] bool mpGrid() const { return mpGrid_; }
  void SetmpGrid(bool Value) { store(mpGrid_, Value); }
  [[nodiscard]] bool mpDelete() const { return mpDelete_; }
  void SetmpDelete(bool Value) { mpDelete_ = Value; }
  [[nodiscard]] bool mpGuideLines() const { return mpGuideLines_; }
  void SetmpGuideLines(bool Value) { store(mpGuideLines_, Value); }
  [[nodiscard]] bool mpHint() const { return mpHint_; }
  void SetmpHint(bool Value) { mpHint_ = Value; }
  [[nodiscard]] bool mpNumberDom() const { return mpNumberDom_; }
  void SetmpNumberDom(bool Value) { store(mpNumberDom_, Value); }
  [[nodiscard]] Integer mpNumberDomSizeFont() const { return mpNumberDomSizeFont_; }
  //! House-number labels are never smaller than 6 points: values of 5 or less store 6.
  void SetmpNumberDomSizeFont(Integer Value) { store(mpNumberDomSizeFont_, Value > 5 ? Value : 6); }
  [[nodiscard]] bool mpNumberDomFill() const { return mpNumberDomFill_; }
  void SetmpNumberDomFill(bool Value) { store(mpNumberDomFill_, Value); }
  [[nodiscard]] bool mpLinzaDouble() const { return mpLinzaDouble_; }
  void SetmpLinzaDouble(bool Value) { mpLinzaDouble_ = Value; }
  [[nodiscard]] bool mpAllMapAfterLoad() const { return mpAllMapAfterLoad_; }
  void SetmpAllMapAfterLoad(bool Value) { store(mpAllMapAfterLoad_, Value); }
  [[nodiscard]] bool mpNoScroll() const { return mpNoScroll_; }
  void SetmpNoScroll(bool Value) { mpNoScroll_ = Value; }
  //! While on, no operation changes an object whose Lock is set.
  [[nodiscard]] bool mpLocked() const { return mpLocked_; }
  void SetmpLocked(bool Value) { mpLocked_ = Value; }
  [[nodiscard]] bool RefreshLink() const { return RefreshLink_; }
  void SetRefreshLink(bool Value) { RefreshLink_ = Value; }
  [[nodiscard]] bool Texture() const { return Texture_; }
  void SetTexture(bool Value) { store(Texture_, Value); }

  // ---- text label faces (Font 0 and Font 1 of a label; at most 255 characters) ----
  [[nodiscard]] const AnsiString& FontSystem() const { return FontSystem_; }
  void SetFontSystem(const AnsiString& Value) { store(FontSystem_, Value.substr(0, 255)); }
  [[nodiscard]] const AnsiString& FontSystem1() const { return FontSystem1_; }
  void SetFontSystem1(const AnsiString& Value) { store(FontSystem1_, Value.substr(0, 255)); }

  // ---- sizes and steps ----
  //! Objects whose box is at most this many pixels each way are not drawn.
  [[nodiscard]] Integer ObjectView() const { return ObjectView_; }
  void SetObjectView(Integer Value) { store(ObjectView_, Value); }
  //! Half size of the focus handles in pixels.
  [[nodiscard]] Integer SizeRect() const { return SizeRect_; }
  void SetSizeRect(Integer Value) { store(SizeRect_, Value); }
  [[nodiscard]] Integer StepLinza() const { return StepLinza_; }
  void SetStepLinza(Integer Value) { StepLinza_ = Value; }
  [[nodiscard]] Integer WidthRectLinza() const { return WidthRectLinza_; }
  void SetWidthRectLinza(Integer Value) { WidthRectLinza_ = Value; }
  [[nodiscard]] Integer StepScroll() const { return StepScroll_; }
  void SetStepScroll(Integer Value) { StepScroll_ = Value; }
  [[nodiscard]] Integer DelayScroll() const { return DelayScroll_; }
  void SetDelayScroll(Integer Value) { DelayScroll_ = Value; }
  [[nodiscard]] Integer ZoneScroll() const { return ZoneScroll_; }
  void SetZoneScroll(Integer Value) { ZoneScroll_ = Value; }
  //! Addresses are drawn only at scales of at least this value.
  [[nodiscard]] double MinScaleAddress() const { return MinScaleAddress_; }
  void SetMinScaleAddress(double Value) { store(MinScaleAddress_, Value); }
  [[nodiscard]] bool MoveCell() const { return MoveCell_; }
  void SetMoveCell(bool Value) { MoveCell_ = Value; }
  [[nodiscard]] bool BorderSelectedObject() const { return BorderSelectedObject_; }
  void SetBorderSelectedObject(bool Value) { BorderSelectedObject_ = Value; }
  [[nodiscard]] Integer UndoLevels() const { return UndoLevels_; }
  void SetUndoLevels(Integer Value) { UndoLevels_ = Value; }

  //! Every value equal (the notification and the switch are not values).
  [[nodiscard]] bool sameValues(const tQelMapOptions& other) const;

 private:
  template <typename T>
  void store(T& field, const T& value)
  {
    field = value;
    changed();
  }
  void changed()
  {
    if (notify_ && OnChange)
      OnChange();
  }
  void copyValues(const tQelMapOptions& other);

  bool notify_ = true;

  bool mpEdit_ = true;
  bool mpGrid_ = false;
  bool mpDelete_ = false;
  bool mpGuideLines_ = true;
  bool mpHint_ = false;
  bool mpNumberDom_ = false;
  Integer mpNumberDomSizeFont_ = 8;
  bool mpNumberDomFill_ = true;
  bool mpLinzaDouble_ = false;
  bool mpAllMapAfterLoad_ = false;
  bool mpNoScroll_ = false;
  bool mpLocked_ = false;
  bool RefreshLink_ = false;
  bool Texture_ = false;
  AnsiString FontSystem_ = "Arial Cyr";
  AnsiString FontSystem1_ = "Times New Roman Cyr";
  Integer ObjectView_ = 3;
  Integer SizeRect_ = 4;
  Integer StepLinza_ = 300;
  Integer WidthRectLinza_ = 3;
  Integer StepScroll_ = 50;
  Integer DelayScroll_ = 50;
  Integer ZoneScroll_ = 30;
  double MinScaleAddress_ = 299.0;
  bool MoveCell_ = false;
  bool BorderSelectedObject_ = true;
  Integer UndoLevels_ = 20;
};

}  // namespace korvane
