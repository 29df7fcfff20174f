// tQelMapOptions: copying and comparing the option values.
#include "model/options.h"

namespace korvane {

// Copies and compares the option fields one by one, and both lists must name the same fields. A
// field added to the class but missed here keeps its old value on assignment and its default in a
// copy-constructed object. Writing the fields directly instead of through the setters keeps
// OnChange from running midway, when only some values have arrived.
void tQelMapOptions::copyValues(const tQelMapOptions& o)
{
  mpEdit_ = o.mpEdit_;
  mpGrid_ = o.mpGrid_;
  mpDelete_ = o.mpDelete_;
  mpGuideLines_ = o.mpGuideLines_;
  mpHint_ = o.mpHint_;
  mpNumberDom_ = o.mpNumberDom_;
  // No clamp is needed: the source's setter turned 5 or less into 6 and the default is 8.
  mpNumberDomSizeFont_ = o.mpNumberDomSizeFont_;
  mpNumberDomFill_ = o.mpNumberDomFill_;
  mpLinzaDouble_ = o.mpLinzaDouble_;
  mpAllMapAfterLoad_ = o.mpAllMapAfterLoad_;
  mpNoScroll_ = o.mpNoScroll_;
  mpLocked_ = o.mpLocked_;
  RefreshLink_ = o.RefreshLink_;
  Texture_ = o.Texture_;
  FontSystem_ = o.FontSystem_;
  FontSystem1_ = o.FontSystem1_;
  ObjectView_ = o.ObjectView_;
  SizeRect_ = o.SizeRect_;
  StepLinza_ = o.StepLinza_;
  WidthRectLinza_ = o.WidthRectLinza_;
  StepScroll_ = o.StepScroll_;
  DelayScroll_ = o.DelayScroll_;
  ZoneScroll_ = o.ZoneScroll_;
  MinScaleAddress_ = o.MinScaleAddress_;
  MoveCell_ = o.MoveCell_;
  BorderSelectedObject_ = o.BorderSelectedObject_;
  UndoLevels_ = o.UndoLevels_;
}

bool tQelMapOptions::sameValues(const tQelMapOptions& o) const
{
  // Stops at the first difference. MinScaleAddress_ is compared exactly, so 299.0 and 299.5
  // differ, and a NaN would make even an object and its copy unequal.
  return mpEdit_ == o.mpEdit_ && mpGrid_ == o.mpGrid_ && mpDelete_ == o.mpDelete_ &&
         mpGuideLines_ == o.mpGuideLines_ && mpHint_ == o.mpHint_ && mpNumberDom_ == o.mpNumberDom_ &&
         mpNumberDomSizeFont_ == o.mpNumberDomSizeFont_ && mpNumberDomFill_ == o.mpNumberDomFill_ &&
         mpLinzaDouble_ == o.mpLinzaDouble_ && mpAllMapAfterLoad_ == o.mpAllMapAfterLoad_ &&
         mpNoScroll_ == o.mpNoScroll_ && mpLocked_ == o.mpLocked_ && RefreshLink_ == o.RefreshLink_ &&
         Texture_ == o.Texture_ && FontSystem_ == o.FontSystem_ && FontSystem1_ == o.FontSystem1_ &&
         ObjectView_ == o.ObjectView_ && SizeRect_ == o.SizeRect_ && StepLinza_ == o.StepLinza_ &&
         WidthRectLinza_ == o.WidthRectLinza_ && StepScroll_ == o.StepScroll_ &&
         DelayScroll_ == o.DelayScroll_ && ZoneScroll_ == o.ZoneScroll_ &&
         MinScaleAddress_ == o.MinScaleAddress_ && MoveCell_ == o.MoveCell_ &&
         BorderSelectedObject_ == o.BorderSelectedObject_ && UndoLevels_ == o.UndoLevels_;
}

}  // namespace korvane
