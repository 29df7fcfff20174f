// TKorvane context menu: the object menu built afresh at each opening from the command table
// (src/edit/contextmenu) with the host's PopupMenu items appended, the centre and vertex
// menus, and ClickMenu, the one handler of all their items.
#include <QContextMenuEvent>

#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

namespace {

//! Where a client pixel of the map lies on the screen.
QPoint screenPoint(const QWidget& map, TPoint px) { return map.mapToGlobal(QPoint(px.X, px.Y)); }

}  // namespace

// ---- construction -------------------------------------------------------------------------
void TKorvane::createMenus()
{
  ContextMenuState& m = d->menus;
  const TNotifyEvent click = [this](QObject* Sender) { ClickMenu(Sender); };
  m.click = click;
  m.centreMenu = BuildCentreMenu(click);
  m.vertexMenu = BuildVertexMenu(click);
  InitPopUpMenu();
  // The host's menu appears only inside the object menu: Qt shows no context menu over the
  // map, nor passes the request on to the widgets around it.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void TKorvane::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// ---- the published operations ---------------------------------------------------------------
TPopupMenu* TKorvane::PopupMenu() const { return d->menus.popupMenu; }

void TKorvane::SetPopupMenu(TPopupMenu* Value) { d->menus.popupMenu = Value; }

void TKorvane::SetPopUpMenuFlag(const QString& Name, bool Value)
{
  (void)d->menus.table.SetPopUpMenuFlag(Name, Value);
}

void TKorvane::InitPopUpMenu()
{
  ContextMenuState& m = d->menus;
  m.objectMenu = m.table.buildMenu(m.click);
}

void TKorvane::AppendMenu()
{
  ContextMenuState& m = d->menus;
  m.hostCommands.clear();
  InitPopUpMenu();
  AppendHostItems(*m.objectMenu, m.popupMenu, m.click, m.hostCommands);
}

TPopupMenu& TKorvane::ObjectMenu() const { return *d->menus.objectMenu; }

TPopupMenu& TKorvane::CentreMenu() { return *d->menus.centreMenu; }

TPopupMenu& TKorvane::VertexMenu() { return *d->menus.vertexMenu; }

// ---- opening --------------------------------------------------------------------------------
void TKorvane::openObjectMenu(TPoint px)
{
  ContextMenuState& m = d->menus;
  const TQELMapObjectMem& o = d->edit.TekObject;
  m.table.prepareOpening(o.Lock, o.Tag, d->selection.objects.size());
  InitPopUpMenu();
  if (m.popupMenu)
    AppendMenu();
  // Found by name: the host may have hidden the lock entry, and then the first item is
  // another command.
  if (TMenuItem* lock = m.objectMenu->Items().findByName(kMenuLock))
    lock->SetChecked(o.Lock);
  const QPoint at = screenPoint(*this, px);
  // A command may rebuild the object menu while it is open (a host handler calling
  // AppendMenu): Popup touches nothing of its menu once the picked item has run.
  m.objectMenu->Popup(at.x(), at.y());
}

void TKorvane::openCentreMenu(TPoint px)
{
  const QPoint at = screenPoint(*this, px);
  d->menus.centreMenu->Popup(at.x(), at.y());
}

void TKorvane::openVertexMenu(TPoint px)
{
  const QPoint at = screenPoint(*this, px);
  d->menus.vertexMenu->Popup(at.x(), at.y());
}

// ---- the commands ------------------------------------------------------------------------
bool TKorvane::menuBufferHoldsStored() const
{
  const EditBuffer& e = d->edit;
  return e.TekObjectActive && e.NomerEdit >= 0 && e.NomerEdit < d->objects.Count();
}

bool TKorvane::menuBufferLockRefuses() const { return d->edit.TekObject.Lock && d->options.mpLocked(); }

TRect TKorvane::menuBufferRect()
{
  TRect r;
  GetTekObjectRect(d->edit.TekObject, r);
  return r;
}

void TKorvane::menuVertexDone(const TRect& R)
{
  d->instruments.tools->pick.forgetVertex();
  d->instruments.pressed = false;
  if (R.Right <= R.Left || R.Bottom <= R.Top)
    return;
  RisovanRect(R);
  PaintRectangle(R);
}

void TKorvane::ClickMenu(QObject* Sender)
{
  // The name is read first: a command may free the menu the item belongs to.
  const QString name = Sender ? Sender->objectName() : QString();
  auto* item = qobject_cast<TMenuItem*>(Sender);
  EditBuffer& e = d->edit;

  if (name == kMenuReinitCentre || name == kMenuReinitCentre1) {
    if (!menuBufferHoldsStored() || menuBufferLockRefuses())
      return;
    ResetObjectCentre(e.TekObject);
    PostObject();
    Repaint();
  } else if (name == kMenuGroup) {
    GroupObjects(d->selection.objects);
    d->selection.objects.clear();
    pictureChanged();
  } else if (name == kMenuUnGroup) {
    if (!menuBufferHoldsStored())
      return;
    const TRect r = menuBufferRect();
    UngroupObject();
    RisovanRect(r);
    Repaint();
  } else if (name == kMenuDeletePixel) {
    menuDeletePixel();
  } else if (name == kMenuInsertPixel) {
    menuInsertPixel();
  } else if (name == kMenuLock) {
    menuLock(item);
  } else if (name == kMenuCloneObject) {
    if (!menuBufferHoldsStored())
      return;
    // One step for the copy: posting it would record one of its own while a press has the
    // journal armed, and the step below would then undo nothing.
    const Integer before = d->objects.Count();
    d->undo.disarm();
    CloneObject();
    if (d->objects.Count() > before) {
      d->undo.arm();
      AddObjectUndo(d->objects.Count() - 1, uAppend);
    }
    d->selection.selectedObject = false;
    d->settings.redrawNeeded = true;
    propertyFrameReload();
    refreshWindow();
  } else if (name == kMenuToFront || name == kMenuToBack) {
    // ToFront and ToBack refuse a locked object under mpLocked: no step is recorded for a
    // move that does not happen, as undoing it would move another object.
    if (!menuBufferHoldsStored() || menuBufferLockRefuses())
      return;
    const bool front = name == kMenuToFront;
    d->undo.arm();
    AddObjectUndo(e.NomerEdit, front ? uFront : uBack);
    const TRect r = menuBufferRect();
    if (front)
      ToFront(e.NomerEdit);
    else
      ToBack(e.NomerEdit);
    d->instruments.pressed = false;
    d->settings.redrawNeeded = true;
    RisovanRect(r);
    PaintRectangle(r);
  } else if (name == kMenuDeleteObject) {
    if (!menuBufferHoldsStored() || menuBufferLockRefuses())
      return;
    d->undo.arm();
    AddObjectUndo(e.NomerEdit, uDelete);
    const TRect r = menuBufferRect();
    DeleteObject(e.NomerEdit, true);
    d->selection.selectedObject = false;
    d->settings.redrawNeeded = true;
    propertyFrameReload();
    RisovanRect(r);
    PaintRectangle(r);
  } else {
    // An item copied from the host's menu.
    d->instruments.pressed = false;
    d->selection.selectedObject = false;
    Risovan();
    Repaint();
    // A copy: the handler may append the menu again, which rebuilds the table.
    const tQelMapMenu* entry = FindHostCommand(d->menus.hostCommands, name);
    const TNotifyEvent handler = entry ? entry->OnClick : TNotifyEvent{};
    if (handler)
      handler(this);
  }
}

void TKorvane::menuDeletePixel()
{
  EditBuffer& e = d->edit;
  if (!menuBufferHoldsStored()) {
    menuVertexDone({});
    return;
  }
  const TRect r = menuBufferRect();
  const PixelDeletion plan = menuBufferLockRefuses() ? PixelDeletion{}
                                                     : PlanDeletePixel(e.TekObject.Tag, e.TekObject.vertexCount(),
                                                                       d->instruments.tools->pick.vertexIndex());
  switch (plan.kind) {
    case PixelDeletion::Kind::Nothing:
      break;
    case PixelDeletion::Kind::Object:
      // The object leaves the list: a step is recorded, or the positions of every older
      // step would name the wrong objects.
      d->undo.arm();
      AddObjectUndo(e.NomerEdit, uDelete);
      DeleteObject(e.NomerEdit, true);
      e.TekObjectActive = false;
      break;
    case PixelDeletion::Kind::Vertices:
      ApplyPixelDeletion(e.TekObject, plan, d->options.mpLocked());
      PostObject();
      break;
  }
  menuVertexDone(r);
}

void TKorvane::menuInsertPixel()
{
  EditBuffer& e = d->edit;
  if (!menuBufferHoldsStored()) {
    menuVertexDone({});
    return;
  }
  const TRect r = menuBufferRect();
  // InsertPixel itself refuses a locked object under mpLocked.
  if (InsertPixel(e.TekObject, d->instruments.tools->pick.vertexIndex(), Scale(), d->options.mpLocked()))
    PostObject();
  menuVertexDone(r);
}

void TKorvane::menuLock(TMenuItem* Item)
{
  if (!menuBufferHoldsStored())
    return;
  EditBuffer& e = d->edit;
  const std::vector<Integer>& selected = d->selection.objects;
  if (selected.size() < 2) {
    e.TekObject.Lock = !e.TekObject.Lock;
    if (Item)
      Item->SetChecked(e.TekObject.Lock);
    PostObject();
  } else {
    const bool lock = !e.TekObject.Lock;
    MapStore store = d->store();
    bool reload = false;
    for (Integer i : std::vector<Integer>(selected)) {
      if (i < 0 || i >= store.count())
        continue;
      TQELMapObjectMem rec = d->objects[i];
      rec.Lock = lock;
      store.replaceAt(i, rec);
      reload = reload || i == e.NomerEdit;
    }
    if (reload)
      EditObject(e.NomerEdit);
    dataChanged(DataChange::Objects);
  }
  propertyFrameReload();
  const TRect r = menuBufferRect();
  RisovanRect(r);
  PaintRectangle(r);
}

}  // namespace korvane
