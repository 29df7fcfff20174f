// TKorvane viewport: thin forwards to MapView, plus what a view change sets off on the
// control (the change-of-scale event, the redraw flag, the overview frame, the rebuild
// and the repaint) through the one tail, viewChanged.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

// Passes viewport calls to d->view and lets viewChanged do the follow-up work when a setter has
// moved or scaled the view. Calls that depend on the window's size go through liveView, which
// hands the current client size to the view first. The coordinate conversions and getters use
// d->view as it stands.
MapView& TKorvane::liveView()
{
  d->view.setClientSize(ClientWidth(), ClientHeight());
  return d->view;
}


const MapView& TKorvane::ViewState() const { return d->view; }
Integer TKorvane::Scale() const { return d->view.scale(); }
Single TKorvane::XWind() const { return d->view.xWind(); }
Single TKorvane::YWind() const { return d->view.yWind(); }
Single TKorvane::ViewWidth() const { return d->view.viewWidth(); }
Single TKorvane::ViewHeight() const { return d->view.viewHeight(); }
Single TKorvane::ScaleKoef() const { return d->view.scaleKoef(); }
Single TKorvane::PaintKoef() const { return d->view.paintKoef(); }
void TKorvane::SetPaintKoef(Single Value) { d->view.setPaintKoef(Value); }

void TKorvane::SetScale(Integer S)
{
  // The scale change is reported without a test, unlike the setters below, which stay quiet when
  // the view answers false.
  liveView().setScale(S);
  viewChanged(ViewChange::Scale);
}

void TKorvane::SetXWind(Single Value)
{
  if (d->view.setXWind(Value))
    viewChanged(ViewChange::Origin);
}

void TKorvane::SetYWind(Single Value)
{
  if (d->view.setYWind(Value))
    viewChanged(ViewChange::Origin);
}

void TKorvane::ViewXY(Single X, Single Y, Integer S)
{
  if (liveView().viewXY(X, Y, S))
    viewChanged(ViewChange::Scale);
}

void TKorvane::View(Single X1, Single Y1, Single X2, Single Y2)
{
  if (liveView().view(X1, Y1, X2, Y2))
    viewChanged(ViewChange::Scale);
}

TQelMapPoint TKorvane::CenterEkran() { return liveView().centerEkran(); }

Integer TKorvane::Mashtab() const { return d->header.Mashtab; }

void TKorvane::SetMashtab(Integer Value)
{
  // An equal value returns early, so the print settings' custom value is not overwritten by a
  // repeated call.
  if (Value == d->header.Mashtab)
    return;
  d->header.Mashtab = Value;
  d->output.settings.SetCustomMashtab(Value);
}

void TKorvane::TransKoordToMap(Single& X, Single& Y) const { d->view.toMap(X, Y); }
void TKorvane::TransKoordToMapObjectToEkran(Single& X, Single& Y) const { d->view.toDevice(X, Y); }

Integer TKorvane::TransKoordToMapArrayToEkran(Integer Count, const TQELMapPixel* Vertices, TPoint* Dest,
                                              Integer Capacity) const
{
  // The view takes the vertices before the count, the reverse of this method's order.
  return d->view.toDeviceArray(Vertices, Count, Dest, Capacity);
}

// Sets the rectangle without calling viewChanged, so no event or repaint follows from here.
void TKorvane::SetRectView(Single X1, Single Y1, Single X2, Single Y2) { d->view.setRectView(X1, Y1, X2, Y2); }
Integer TKorvane::OutCodeView(Single X, Single Y) const { return d->view.outCodeView(X, Y); }
Single TKorvane::GetMouseX() const
{
  // toMap converts a point, not a single coordinate, so both parts are passed and one is returned.
  Single x = Single(d->gesture.pointer.X), y = Single(d->gesture.pointer.Y);
  d->view.toMap(x, y);
  return x;
}

Single TKorvane::GetMouseY() const
{
  Single x = Single(d->gesture.pointer.X), y = Single(d->gesture.pointer.Y);
  d->view.toMap(x, y);
  return y;
}
TRect TKorvane::DestRect() const { return ClientRect(); }

void TKorvane::Resize()
{
  // The view learns the new size before the base class reacts to the resize.
  d->view.setClientSize(ClientWidth(), ClientHeight());
  TMyImage::Resize();
}

}  // namespace korvane
