// menus: the item tree and opening a popup menu.
#include "platform/menus.h"

#include <QPointer>

#include <algorithm>

#include "platform/dialogs.h"

namespace korvane {
namespace {

// Shared by Items and Insert, whose valid ranges differ: Insert also accepts Count.
[[noreturn]] void raiseMenuIndex(Integer index, const TMenuItem& where)
{
  throw EListError("Menu index out of range (" + std::to_string(index) + ") in menu item \"" +
                   where.Caption().toStdString() + "\"");
}

// Looks at direct sub-items only. A visible separator or disabled item counts too, so a menu of
// nothing else still opens.
bool hasVisibleItem(const TMenuItem& item)
{
  for (Integer i = 0; i < item.Count(); ++i)
    if (item.Items(i).Visible())
      return true;
  return false;
}

// An item the user can really have picked: it and every item above it up to the menu's root
// are visible and enabled, and it is a command, not a separator or a sub-menu.
bool pickable(const TMenuItem& root, const TMenuItem& item)
{
  if (item.IsLine() || item.Count() > 0)
    return false;
  // The walk stops before the root, whose own visible and enabled flags therefore play no part.
  for (const TMenuItem* p = &item; p != &root; p = p->Parent()) {
    // Reaching null means the item does not lie below `root`; this must be tested before the flags
    // are read.
    if (p == nullptr || !p->Visible() || !p->Enabled())
      return false;
  }
  return true;
}

}  // namespace

// ---- TMenuItem ---------------------------------------------------------------------------

TMenuItem::TMenuItem(const QString& caption, const QString& name, TNotifyEvent onClick)
    : OnClick(std::move(onClick)), caption_(caption)
{
  setObjectName(name);
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::Click()
{
  if (!enabled_ || !OnClick)
    return;
  // A copy, because the handler may rebuild the menu and free this very item.
  const TNotifyEvent handler = OnClick;
  // Nothing of this item may be touched after this call, since the handler may have freed it.
  handler(this);
}

TMenuItem& TMenuItem::Items(Integer index) const
{
  if (index < 0 || index >= Count())
    raiseMenuIndex(index, *this);
  return *items_[std::size_t(index)];
}

Integer TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

Integer TMenuItem::IndexOf(const TMenuItem* item) const
{
  // Compares addresses without looking into `item`, so null or an item from elsewhere simply gives
  // -1.
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [item](const std::unique_ptr<TMenuItem>& p) { return p.get() == item; });
  return it == items_.end() ? -1 : Integer(it - items_.begin());
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) { return Insert(Count(), std::move(item)); }

TMenuItem& TMenuItem::Insert(Integer index, std::unique_ptr<TMenuItem> item)
{
  // Every check comes before the first change, so a throw leaves the tree as it was. The refused
  // item is freed with the parameter that owns it.
  if (!item)
    throw EListError("Menu item to insert into \"" + caption_.toStdString() + "\" is missing");
  if (item->parent_ != nullptr)
    throw EListError("Menu item \"" + item->caption_.toStdString() + "\" is inserted twice");
  if (index < 0 || index > Count())
    raiseMenuIndex(index, *this);
  // A root has no parent and so passes the test above, yet it may be an ancestor of this item.
  // Linking it here would make a ring of items owning each other, and the upward walks would never
  // end.
  for (const TMenuItem* p = this; p != nullptr; p = p->parent_)
    if (p == item.get())
      throw EListError("Menu item \"" + item->caption_.toStdString() + "\" cannot hold itself");
  item->parent_ = this;
  // Taken before the move empties `item`. The reference stays good when the vector grows, because
  // only the pointers move.
  TMenuItem& added = *item;
  items_.insert(items_.begin() + index, std::move(item));
  return added;
}

void TMenuItem::Delete(Integer index)
{
  // Remove unlinks the item first, so that its destruction sees a consistent tree.
  const std::unique_ptr<TMenuItem> gone = Remove(&Items(index));
}

// Searches direct sub-items only; an item deeper in the tree gives null and changes nothing.
std::unique_ptr<TMenuItem> TMenuItem::Remove(TMenuItem* item)
{
  const Integer index = IndexOf(item);
  if (index < 0)
    return nullptr;
  std::unique_ptr<TMenuItem> taken = std::move(items_[std::size_t(index)]);
  // The move left a null slot, which has to go because the other methods dereference each entry.
  // Later items shift down by one MenuIndex.
  items_.erase(items_.begin() + index);
  taken->parent_ = nullptr;
  return taken;
}

void TMenuItem::Clear()
{
  std::vector<std::unique_ptr<TMenuItem>> gone;
  // The list is emptied before any item dies, and the items are freed when `gone` leaves scope,
  // with their parent links already cleared.
  gone.swap(items_);
  for (auto& item : gone)
    item->parent_ = nullptr;
}

TMenuItem& TMenuItem::addItem(const QString& caption, const QString& name, TNotifyEvent onClick)
{
  return Add(std::make_unique<TMenuItem>(caption, name, std::move(onClick)));
}

TMenuItem* TMenuItem::Find(const QString& caption) const
{
  // Marks are stripped on both sides, so "&Open" and "open" find the same item.
  const QString wanted = StripHotkey(caption);
  for (const auto& item : items_)
    if (StripHotkey(item->caption_).compare(wanted, Qt::CaseInsensitive) == 0)
      return item.get();
  return nullptr;
}

TMenuItem* TMenuItem::findByName(const QString& name)
{
  if (objectName() == name)
    return this;
  for (const auto& item : items_)
    if (TMenuItem* hit = item->findByName(name))
      return hit;
  return nullptr;
}

bool TMenuItem::contains(const TMenuItem* item) const
{
  // Climbs from `item` through its parents, so the cost is its depth, not the size of the tree.
  // Null gives false.
  for (const TMenuItem* p = item; p != nullptr; p = p->parent_)
    if (p == this)
      return true;
  return false;
}

QString StripHotkey(const QString& caption)
{
  QString r;
  r.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&')) {
      // Of a double mark the second is kept and stepped over: "A && &B" becomes "A & B". A lone
      // mark at the end is dropped.
      if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
        r += caption[++i];
      continue;
    }
    r += caption[i];
  }
  return r;
}

// ---- TPopupMenu --------------------------------------------------------------------------

TPopupMenu::TPopupMenu(QObject* owner) : QObject(owner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(Integer X, Integer Y)
{
  // Stored first, so an OnPopup handler can already read PopupPoint.
  popupPoint_ = QPoint(X, Y);
  // Becomes null if the menu is destroyed, which the handler or the code run while the menu is
  // open may do; members may be read only after testing it.
  QPointer<TPopupMenu> alive(this);
  if (OnPopup) {
    const TNotifyEvent handler = OnPopup;
    handler(this);
    if (!alive)
      return;
  }
  // Tested after OnPopup, because the handler may add, show or hide items.
  if (!hasVisibleItem(items_))
    return;
  TMenuItem* picked = CurrentModalUi().popup(*this, popupPoint_);
  // The menu may have gone while it was open; and a pick must be one of its own commands.
  if (!alive || picked == nullptr || picked == &items_ || !items_.contains(picked) ||
      !pickable(items_, *picked))
    return;
  // Must stay last: the handler it runs may free this menu.
  picked->Click();
}

}  // namespace korvane
