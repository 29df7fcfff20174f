// menus: popup menus and their items — a tree of captions with names, check marks and click
// handlers, shown through the modal seam of platform/dialogs.h.
//
//   TPopupMenu menu;
//   menu.Items().addItem(u"Удалить объект"_s, u"DeleteObject"_s, [&](QObject* s) { … });
//   menu.Items().addItem(u"-"_s);                    // a separator
//   menu.Popup(globalPos.x(), globalPos.y());       // the picked item's OnClick runs
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

#include "platform/rtl.h"

namespace korvane {

//! One menu entry. It owns its sub-items; the caption "-" makes a separator. The item's
//! Name is its objectName.
class TMenuItem : public QObject {
  Q_OBJECT

 public:
  explicit TMenuItem(const QString& caption = {}, const QString& name = {}, TNotifyEvent onClick = {});
  ~TMenuItem() override;

  [[nodiscard]] QString Caption() const { return caption_; }
  void SetCaption(const QString& value) { caption_ = value; }
  [[nodiscard]] QString Name() const { return objectName(); }
  void SetName(const QString& value) { setObjectName(value); }
  [[nodiscard]] bool Checked() const { return checked_; }
  void SetChecked(bool value) { checked_ = value; }
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  //! The default item of a menu is shown in bold.
  [[nodiscard]] bool Default() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  [[nodiscard]] Integer Tag() const { return tag_; }
  void SetTag(Integer value) { tag_ = value; }

  //! Fired by Click with this item as Sender.
  TNotifyEvent OnClick;

  //! A separator line.
  [[nodiscard]] bool IsLine() const { return caption_ == QLatin1String("-"); }
  //! Runs OnClick when the item is enabled; a disabled item ignores the click.
  void Click();

  // ---- sub-items ---------------------------------------------------------------------
  [[nodiscard]] Integer Count() const { return Integer(items_.size()); }
  //! Raises EListError for an index outside 0 … Count − 1.
  [[nodiscard]] TMenuItem& Items(Integer index) const;
  [[nodiscard]] TMenuItem* Parent() const { return parent_; }
  //! Position among the parent's items, −1 for an item without a parent.
  [[nodiscard]] Integer MenuIndex() const;
  [[nodiscard]] Integer IndexOf(const TMenuItem* item) const;

  //! Appends the item, taking it over; answers it.
  TMenuItem& Add(std::unique_ptr<TMenuItem> item);
  //! Inserts before `index` (Count appends). An item that already has a parent, a null item,
  //! or a bad index raise EListError.
  TMenuItem& Insert(Integer index, std::unique_ptr<TMenuItem> item);
  //! Removes and frees the item at index.
  void Delete(Integer index);
  //! Removes the item without freeing it: the caller takes it over. Nothing when it is not
  //! one of this item's sub-items.
  [[nodiscard]] std::unique_ptr<TMenuItem> Remove(TMenuItem* item);
  //! Frees every sub-item.
  void Clear();

  //! A new item appended with the given caption, name and handler.
  TMenuItem& addItem(const QString& caption, const QString& name = {}, TNotifyEvent onClick = {});
  //! The first sub-item whose caption, without its '&' hotkey marks, equals `caption`
  //! ignoring case; direct sub-items only.
  [[nodiscard]] TMenuItem* Find(const QString& caption) const;
  //! The first item at any depth (this one first) whose Name is `name`.
  [[nodiscard]] TMenuItem* findByName(const QString& name);
  //! Whether `item` is this item or lies anywhere below it.
  [[nodiscard]] bool contains(const TMenuItem* item) const;

 private:
  QString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  Integer tag_ = 0;
  TMenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> items_;
};

//! Caption without the '&' marks that underline a hotkey ("&&" stands for one '&').
[[nodiscard]] QString StripHotkey(const QString& caption);

//! A context menu: a root item whose sub-items are the menu's entries.
class TPopupMenu : public QObject {
  Q_OBJECT

 public:
  explicit TPopupMenu(QObject* owner = nullptr);
  ~TPopupMenu() override;

  [[nodiscard]] TMenuItem& Items() { return items_; }
  [[nodiscard]] const TMenuItem& Items() const { return items_; }
  [[nodiscard]] QString Name() const { return objectName(); }
  void SetName(const QString& value) { setObjectName(value); }
  //! Whether the control that carries this menu opens it on a right click by itself.
  [[nodiscard]] bool AutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  //! The screen point of the latest Popup.
  [[nodiscard]] QPoint PopupPoint() const { return popupPoint_; }

  //! Fired by Popup before the menu shows, with this menu as Sender; it may change the items.
  TNotifyEvent OnPopup;

  //! Opens the menu at screen point (X, Y) and waits for the user. When an enabled, visible
  //! item of this menu that is not a separator is picked, its Click runs. A menu without
  //! visible items is not shown.
  void Popup(Integer X, Integer Y);

 private:
  TMenuItem items_;
  QPoint popupPoint_;
  bool autoPopup_ = true;
};

}  // namespace korvane
