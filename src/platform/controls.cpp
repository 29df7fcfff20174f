// controls: components and custom controls over QObject and QWidget.
#include "platform/controls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/ansistring.h"
#include "platform/graphics.h"
#include "platform/qtcanvas.h"

namespace korvane {

// ---- FreeNotifier ---------------------------------------------------------------------------
FreeNotifier::FreeNotifier(QObject* owner, Callback onRemoved)
    : owner_(owner), onRemoved_(std::move(onRemoved))
{
}

FreeNotifier::~FreeNotifier()
{
  for (auto& [other, connection] : connections_)
    QObject::disconnect(connection);
}

void FreeNotifier::watch(QObject* other)
{
  if (other == nullptr || other == owner_ || watching(other))
    return;
  connections_[other] = QObject::connect(other, &QObject::destroyed, owner_, [this, other] {
    connections_.erase(other);
    if (onRemoved_)
      onRemoved_(other);
  });
}

void FreeNotifier::unwatch(QObject* other)
{
  if (auto it = connections_.find(other); it != connections_.end()) {
    QObject::disconnect(it->second);
    connections_.erase(it);
  }
}

// ---- TComponent -----------------------------------------------------------------------------
TComponent::TComponent(QObject* Owner)
    : QObject(Owner), notifier_(this, [this](QObject* removed) { Notification(removed, TOperation::opRemove); })
{
}

TComponent::~TComponent() = default;

void TComponent::Notification(QObject* AComponent, TOperation Operation)
{
  (void)AComponent;
  (void)Operation;
}

// ---- TCustomControl: bounds ---------------------------------------------------------------------
TCustomControl::TCustomControl(QWidget* Owner)
    : QWidget(Owner),
      notifier_(this, [this](QObject* removed) { Notification(removed, TOperation::opRemove); })
{
  // The control covers its client area itself: Qt need not clear it before a paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // moves without a button arrive too
  setFocusPolicy(Qt::StrongFocus);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::Notification(QObject* AComponent, TOperation Operation)
{
  (void)AComponent;
  (void)Operation;
}

void TCustomControl::SetWidth(Integer Value)
{
  resize(std::max(0, Value), height());
  deliverPendingResize();
}

void TCustomControl::SetHeight(Integer Value)
{
  resize(width(), std::max(0, Value));
  deliverPendingResize();
}

void TCustomControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight)
{
  setGeometry(ALeft, ATop, std::max(0, AWidth), std::max(0, AHeight));
  deliverPendingResize();
}

void TCustomControl::deliverPendingResize()
{
  if (!testAttribute(Qt::WA_PendingResizeEvent))
    return;
  setAttribute(Qt::WA_PendingResizeEvent, false);
  QResizeEvent e(size(), lastSize_);
  QCoreApplication::sendEvent(this, &e);
}

void TCustomControl::SetBorderWidth(Integer Value)
{
  Value = std::max(0, Value);
  if (Value == borderWidth_)
    return;
  borderWidth_ = Value;
  Invalidate();
  Resize();  // the client area changed size
}

Integer TCustomControl::ClientWidth() const { return std::max(0, width() - 2 * borderWidth_); }
Integer TCustomControl::ClientHeight() const { return std::max(0, height() - 2 * borderWidth_); }

QPoint TCustomControl::clientPos(const QPointF& widgetPos) const
{
  const QPoint p = widgetPos.toPoint();
  return {p.x() - borderWidth_, p.y() - borderWidth_};
}

// ---- window canvas --------------------------------------------------------------------------
void TCustomControl::ensureSurface()
{
  // At a device pixel ratio above 1 the surface holds the physical pixels and is drawn on
  // in client (logical) coordinates; at ratio 1 both are the same.
  const QSize want(ClientWidth(), ClientHeight());
  const qreal ratio = devicePixelRatioF();
  if (canvas_ && surfaceSize_ == want && surface_.devicePixelRatio() == ratio)
    return;
  if (canvas_)
    canvas_->Flush();  // the engine lets go of the old image before it is replaced
  QImage next(ratio == 1 ? want : QSize(int(std::ceil(want.width() * ratio)), int(std::ceil(want.height() * ratio))),
              QImage::Format_RGB32);
  if (ratio != 1)
    next.setDevicePixelRatio(ratio);
  surfaceSize_ = want;
  if (!next.isNull()) {
    next.fill(ToQColor(clBtnFace));
    if (!surface_.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, surface_);
    }
  }
  surface_ = std::move(next);
  if (!canvas_) {
    canvas_ = std::make_unique<TCanvas>(std::make_unique<QtRasterEngine>(&surface_));
    canvas_->OnTouched = [this](const TRect& r) { touched(r); };
  }
}

TCanvas& TCustomControl::Canvas()
{
  ensureSurface();
  return *canvas_;
}

void TCustomControl::touched(const TRect& r)
{
  if (inPaintEvent_) {
    // The paint event blits its region afterwards; a scheduled update from inside it would
    // only ask for the same paint again.
    UnionRect(paintTouched_, paintTouched_, r);
    return;
  }
  update(r.Left + borderWidth_, r.Top + borderWidth_, r.Width(), r.Height());
}

void TCustomControl::Invalidate()
{
  invalid_ = true;
  update();
}

void TCustomControl::Repaint()
{
  invalid_ = true;
  if (isVisible())
    repaint();
  else
    update();
}

void TCustomControl::Update()
{
  if (isVisible())
    repaint();
}

void TCustomControl::SetCursor(TCursor Value)
{
  cursor_ = Value;
  QWidget::setCursor(Screen()->Cursors(Value));
}

// ---- Qt events --------------------------------------------------------------------------------
bool TCustomControl::event(QEvent* e)
{
  // The control wants the arrows, every key and the characters (dialog code 133): Tab and
  // Backtab go to the key handlers instead of moving the focus to the next widget.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

void TCustomControl::paintEvent(QPaintEvent* e)
{
  ensureSurface();
  if (invalid_) {
    invalid_ = false;
    inPaintEvent_ = true;
    paintTouched_ = {};
    try {
      Paint();
    } catch (const std::exception& ex) {
      // An exception must not cross Qt's event dispatch; the paint is simply incomplete.
      qWarning("Paint: %s", ex.what());
    }
    inPaintEvent_ = false;
  }
  canvas_->Flush();

  QPainter p(this);
  if (borderWidth_ > 0) {
    const QRegion border = QRegion(rect()) - QRegion(borderWidth_, borderWidth_, ClientWidth(), ClientHeight());
    for (const QRect& r : border)
      p.fillRect(r, palette().window());
  }
  const QRect area = e->rect().translated(-borderWidth_, -borderWidth_).intersected(QRect(QPoint(0, 0), surfaceSize_));
  const qreal ratio = surface_.devicePixelRatio();
  if (!area.isEmpty() && ratio == 1)
    p.drawImage(area.topLeft() + QPoint(borderWidth_, borderWidth_), surface_, area);
  else if (!area.isEmpty())
    p.drawImage(QRectF(area.translated(borderWidth_, borderWidth_)), surface_,
                QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));

  if (!IsRectEmpty(paintTouched_)) {
    const QRect drawn(paintTouched_.Left + borderWidth_, paintTouched_.Top + borderWidth_,
                      paintTouched_.Width(), paintTouched_.Height());
    if (!e->region().contains(drawn))
      update(drawn);
    paintTouched_ = {};
  }
}

void TCustomControl::resizeEvent(QResizeEvent* e)
{
  // Qt repeats the notice without a change (grabbing a widget never shown sends one each
  // time); only a real change invalidates the surface and reaches Resize.
  if (e->size() == lastSize_)
    return;
  lastSize_ = e->size();
  ensureSurface();
  invalid_ = true;
  Resize();
}

void TCustomControl::showEvent(QShowEvent* e)
{
  invalid_ = true;
  QWidget::showEvent(e);
}

void TCustomControl::mousePressEvent(QMouseEvent* e)
{
  TMouseButton button{};
  if (!MouseButtonFrom(e->button(), button)) {
    QWidget::mousePressEvent(e);
    return;
  }
  if (button == TMouseButton::mbLeft)
    clicked_ = true;
  const QPoint p = clientPos(e->position());
  MouseDown(button, ShiftStateFrom(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* e)
{
  TMouseButton button{};
  if (!MouseButtonFrom(e->button(), button)) {
    QWidget::mouseDoubleClickEvent(e);
    return;
  }
  // The second press of a double click: DblClick first (left button only), then the press
  // marked ssDouble. It does not start a Click of its own.
  if (button == TMouseButton::mbLeft)
    DblClick();
  const QPoint p = clientPos(e->position());
  MouseDown(button, TShiftState(ShiftStateFrom(e->modifiers(), e->buttons()) | ssDouble), p.x(), p.y());
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* e)
{
  TMouseButton button{};
  if (!MouseButtonFrom(e->button(), button)) {
    QWidget::mouseReleaseEvent(e);
    return;
  }
  const QPoint p = clientPos(e->position());
  if (button == TMouseButton::mbLeft && clicked_) {
    clicked_ = false;
    if (PtInRect(ClientRect(), {p.x(), p.y()}))
      Click();
  }
  MouseUp(button, ShiftStateFrom(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::mouseMoveEvent(QMouseEvent* e)
{
  const QPoint p = clientPos(e->position());
  MouseMove(ShiftStateFrom(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TCustomControl::wheelEvent(QWheelEvent* e)
{
  const int delta = e->angleDelta().y();
  if (delta == 0) {
    e->ignore();
    return;
  }
  const QPoint g = e->globalPosition().toPoint();
  if (DoMouseWheel(ShiftStateFrom(e->modifiers(), e->buttons()), delta, {g.x(), g.y()}))
    e->accept();
  else
    e->ignore();
}

namespace {
// The character a key typed, as a Windows-1251 byte; false when it typed none or one the
// code page cannot hold. Keys whose text a platform may leave empty get their classic
// control characters.
bool typedCharacter(const QKeyEvent& k, char& ch)
{
  QString text = k.text();
  if (text.isEmpty()) {
    switch (k.key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: text = QStringLiteral("\r"); break;
      case Qt::Key_Escape: text = QStringLiteral("\x1b"); break;
      case Qt::Key_Backspace: text = QStringLiteral("\b"); break;
      case Qt::Key_Tab: text = QStringLiteral("\t"); break;
      default:
        if ((k.modifiers() & Qt::ControlModifier) && k.key() >= Qt::Key_A && k.key() <= Qt::Key_Z)
          text = QChar(char16_t(k.key() - Qt::Key_A + 1));
        break;
    }
  }
  if (text.size() != 1)
    return false;
  const AnsiString a = UnicodeToAnsi(text);
  if (a.size() != 1 || (a[0] == '?' && text[0] != QLatin1Char('?')))
    return false;
  ch = a[0];
  return true;
}
}  // namespace

void TCustomControl::keyPressEvent(QKeyEvent* e)
{
  Word key = QtKeyToVirtualKey(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  const TShiftState shift = ShiftStateFrom(e->modifiers());
  if (key != 0)
    KeyDown(key, shift);
  char ch = 0;
  if (typedCharacter(*e, ch))
    KeyPress(ch);
  e->accept();
}

void TCustomControl::keyReleaseEvent(QKeyEvent* e)
{
  if (e->isAutoRepeat()) {  // a held key repeats its press only, as on the classic platform
    e->accept();
    return;
  }
  Word key = QtKeyToVirtualKey(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
  if (key != 0)
    KeyUp(key, ShiftStateFrom(e->modifiers()));
  e->accept();
}

void TCustomControl::enterEvent(QEnterEvent* e)
{
  QWidget::enterEvent(e);
  MouseEnter();
}

void TCustomControl::leaveEvent(QEvent* e)
{
  QWidget::leaveEvent(e);
  MouseLeave();
}

// ---- default handlers: fire the events ---------------------------------------------------------
void TCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  if (OnMouseDown)
    OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomControl::MouseMove(TShiftState Shift, Integer X, Integer Y)
{
  if (OnMouseMove)
    OnMouseMove(this, Shift, X, Y);
}

void TCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y)
{
  if (OnMouseUp)
    OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomControl::Click()
{
  if (OnClick)
    OnClick(this);
}

void TCustomControl::DblClick()
{
  if (OnDblClick)
    OnDblClick(this);
}

void TCustomControl::KeyDown(Word& Key, TShiftState Shift)
{
  if (OnKeyDown)
    OnKeyDown(this, Key, Shift);
}

void TCustomControl::KeyUp(Word& Key, TShiftState Shift)
{
  if (OnKeyUp)
    OnKeyUp(this, Key, Shift);
}

void TCustomControl::KeyPress(char& Key)
{
  if (OnKeyPress)
    OnKeyPress(this, Key);
}

void TCustomControl::MouseEnter()
{
  if (OnMouseEnter)
    OnMouseEnter(this);
}

void TCustomControl::MouseLeave()
{
  if (OnMouseLeave)
    OnMouseLeave(this);
}

void TCustomControl::Resize()
{
  if (OnResize)
    OnResize(this);
}

bool TCustomControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos)
{
  bool handled = false;
  if (OnMouseWheel)
    OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled)
    handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return handled;
}

bool TCustomControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos)
{
  bool handled = false;
  if (OnMouseWheelDown)
    OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TCustomControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos)
{
  bool handled = false;
  if (OnMouseWheelUp)
    OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

}  // namespace korvane
