// controls: the component classes the map components derive from. TComponent is a QObject
// (Owner = Qt parent, Name = objectName); TCustomControl is a QWidget with a window canvas
// that may be drawn on at any time and with Qt's input events turned into overridable
// handlers in the classic style (MouseDown(Button, Shift, X, Y), KeyDown(Key, Shift) ...).
//
// The window canvas is an image of the client size. Drawing on Canvas() changes the image and
// schedules a repaint of the rectangle drawn; Qt's paint event only copies the image to the
// screen, calling Paint() first when the whole surface was invalidated (shown, resized,
// Invalidate, Repaint). So overlays drawn in XOR outside Paint, and CopyRect from the
// window, behave exactly as on a classic window:
//
//   class Gauge : public TCustomControl {
//     void Paint() override { Canvas().FillRect(ClientRect()); }
//     void MouseMove(TShiftState s, Integer x, Integer y) override {
//       Canvas().Pen.SetMode(TPenMode::pmXor);
//       Canvas().MoveTo(x, 0);  Canvas().LineTo(x, ClientHeight());   // shows at once
//       TCustomControl::MouseMove(s, x, y);                            // fires OnMouseMove
//     }
//   };
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QImage>
#include <QObject>
#include <QWidget>

#include "platform/canvas.h"
#include "platform/cursors.h"
#include "platform/keys.h"
#include "platform/rtl.h"

namespace korvane {

//! What a removal notice reports (only removal is ever sent here).
enum class TOperation : Byte { opInsert = 0, opRemove };

using TMouseEvent =
    std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = std::function<void(QObject* Sender, Word& Key, TShiftState Shift)>;
//! Key is the typed character as a Windows-1251 byte.
using TKeyPressEvent = std::function<void(QObject* Sender, char& Key)>;
//! WheelDelta: 120 per notch, positive away from the user; MousePos in screen coordinates.
using TMouseWheelEvent = std::function<void(QObject* Sender, TShiftState Shift, Integer WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(QObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

//! Removal notices: calls back when a watched object is destroyed. The callback runs from
//! the watched object's QObject destructor, so it may compare the pointer but not use it.
class FreeNotifier {
 public:
  using Callback = std::function<void(QObject* removed)>;
  FreeNotifier(QObject* owner, Callback onRemoved);
  ~FreeNotifier();
  FreeNotifier(const FreeNotifier&) = delete;
  FreeNotifier& operator=(const FreeNotifier&) = delete;

  //! Watches other (nothing for nullptr, the owner itself, or an object already watched).
  void watch(QObject* other);
  void unwatch(QObject* other);
  [[nodiscard]] bool watching(QObject* other) const { return connections_.count(other) != 0; }

 private:
  QObject* owner_;
  Callback onRemoved_;
  std::map<QObject*, QMetaObject::Connection> connections_;
};

//! A non-visual component.
class TComponent : public QObject {
  Q_OBJECT

 public:
  explicit TComponent(QObject* Owner = nullptr);
  ~TComponent() override;

  [[nodiscard]] QObject* Owner() const { return parent(); }
  [[nodiscard]] QString Name() const { return objectName(); }
  void SetName(const QString& Name) { setObjectName(Name); }

  //! Asks for Notification(AComponent, opRemove) when AComponent is destroyed.
  void FreeNotification(QObject* AComponent) { notifier_.watch(AComponent); }
  void RemoveFreeNotification(QObject* AComponent) { notifier_.unwatch(AComponent); }

 protected:
  //! Called when a component this one watches is destroyed; drop every reference to it.
  virtual void Notification(QObject* AComponent, TOperation Operation);

 private:
  FreeNotifier notifier_;
};

//! A control that draws itself on its window canvas.
class TCustomControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)

 public:
  explicit TCustomControl(QWidget* Owner = nullptr);
  ~TCustomControl() override;

  // ---- component ----
  [[nodiscard]] QObject* Owner() const { return parent(); }
  [[nodiscard]] QString Name() const { return objectName(); }
  void SetName(const QString& Name) { setObjectName(Name); }
  void FreeNotification(QObject* AComponent) { notifier_.watch(AComponent); }
  void RemoveFreeNotification(QObject* AComponent) { notifier_.unwatch(AComponent); }

  // ---- bounds (a size change is reported through Resize at once, shown or not) ----
  [[nodiscard]] Integer Left() const { return x(); }
  [[nodiscard]] Integer Top() const { return y(); }
  [[nodiscard]] Integer Width() const { return width(); }
  [[nodiscard]] Integer Height() const { return height(); }
  void SetWidth(Integer Value);
  void SetHeight(Integer Value);
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  //! The client area lies inside a border of BorderWidth pixels on every side.
  [[nodiscard]] Integer BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Integer Value);
  [[nodiscard]] Integer ClientWidth() const;
  [[nodiscard]] Integer ClientHeight() const;
  //! (0, 0, ClientWidth, ClientHeight): client coordinates, as the canvas and the mouse use.
  [[nodiscard]] TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

  // ---- window canvas and repainting ----
  //! The window surface, client coordinates; drawing shows at the next paint.
  [[nodiscard]] TCanvas& Canvas();
  //! Marks the whole window for Paint at the next paint event.
  void Invalidate();
  //! Invalidate, then paint now (when shown).
  void Repaint();
  //! Paints what is pending now (when shown).
  void Update();

  // ---- cursor and focus ----
  [[nodiscard]] TCursor Cursor() const { return cursor_; }
  //! Shows the screen cursor table's cursor for Value over the control.
  void SetCursor(TCursor Value);
  [[nodiscard]] bool Focused() const { return hasFocus(); }
  void SetFocus() { setFocus(Qt::OtherFocusReason); }

  // ---- events (assigned by the host; fired by the default handlers below) ----
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnResize;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

  // ---- handlers: Qt's events arrive here; overrides call the base to fire the event ----
  //! Draws the whole client area on Canvas(); the default draws nothing.
  virtual void Paint() {}
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  //! A left press and release inside the control (before MouseUp).
  virtual void Click();
  //! A left double click (before the MouseDown with ssDouble).
  virtual void DblClick();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void Resize();
  //! OnMouseWheel; when that leaves the wheel unhandled, DoMouseWheelDown or Up. Answers
  //! whether it was handled (an unhandled wheel goes on to the parent).
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

 protected:
  //! Called when a component this control watches is destroyed.
  virtual void Notification(QObject* AComponent, TOperation Operation);

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  //! Gives the surface the client size, keeping the pixels that still fit.
  void ensureSurface();
  void touched(const TRect& r);
  //! A hidden widget defers its resize event until shown; deliver it now instead.
  void deliverPendingResize();
  [[nodiscard]] QPoint clientPos(const QPointF& widgetPos) const;

  QImage surface_;
  QSize surfaceSize_;  //!< in client pixels; surface_ holds it times its pixel ratio
  std::unique_ptr<TCanvas> canvas_;  //!< paints on surface_; declared after it
  bool invalid_ = true;
  bool inPaintEvent_ = false;
  TRect paintTouched_;  //!< drawn during Paint, client coordinates
  bool clicked_ = false;
  Integer borderWidth_ = 0;
  TCursor cursor_ = crDefault;
  QSize lastSize_;  //!< the size last reported through Resize (none yet: invalid)
  FreeNotifier notifier_;
};

}  // namespace korvane
