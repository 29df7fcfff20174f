// cursors: the screen cursor table over QCursor.
#include "platform/cursors.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvane {

Qt::CursorShape StandardCursorShape(TCursor id)
{
  switch (id) {
    case crDefault: return Qt::ArrowCursor;
    case crNone: return Qt::BlankCursor;
    case crArrow: return Qt::ArrowCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragCopyCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crSQLWait: return Qt::BusyCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

QCursor TScreen::Cursors(TCursor id) const
{
  if (auto it = registered_.find(id); it != registered_.end())
    return it->second;
  return QCursor(StandardCursorShape(id));
}

namespace {
// Cursor images are pixmaps, which must go before the application does; the screen itself
// lives until the program ends.
void dropRegisteredCursors()
{
  Screen()->ClearCursors();
}
}  // namespace

TScreen::~TScreen()
{
  // An application kept in a static made before the screen ends after it: its end must
  // not reach the screen then. The cursors go with the screen, the application still there.
  if (cleanupRegistered_ && QCoreApplication::instance() != nullptr)
    qRemovePostRoutine(dropRegisteredCursors);
}

void TScreen::SetCursors(TCursor id, const QCursor& cursor)
{
  // The routine clears the program's screen: only that one registers it.
  if (!cleanupRegistered_ && this == Screen() && QCoreApplication::instance() != nullptr) {
    qAddPostRoutine(dropRegisteredCursors);
    cleanupRegistered_ = true;
  }
  registered_[id] = cursor;
}

void TScreen::ClearCursors()
{
  registered_.clear();
  cleanupRegistered_ = false;
}

void TScreen::SetCursor(TCursor id)
{
  cursor_ = id;
  if (qGuiApp == nullptr)
    return;
  // One override at a time: a new number replaces the previous override rather than
  // stacking on it, so a single crDefault always ends the wait.
  if (overriding_) {
    QGuiApplication::restoreOverrideCursor();
    overriding_ = false;
  }
  if (id != crDefault) {
    QGuiApplication::setOverrideCursor(Cursors(id));
    overriding_ = true;
  }
}

TScreen* Screen()
{
  static TScreen screen;
  return &screen;
}

}  // namespace korvane
