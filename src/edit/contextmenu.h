// The map control's context menus as values: the table of built-in commands of the object
// menu with the flags that decide which of them show, the host command table that routes the
// items copied from the host's own popup menu back to the host's handlers, the two fixed
// menus (centre and vertex) and the vertex edits their commands perform.
//
//   ObjectMenuTable table;                           // the 11 entries, construction flags
//   table.SetPopUpMenuFlag(u"qelmapmenulock"_s, false);
//   table.prepareOpening(obj.Lock, obj.Tag, selected.size());
//   std::unique_ptr<TPopupMenu> menu = table.buildMenu(clickMenu);
//   HostCommandTable host;
//   AppendHostItems(*menu, hostMenu, clickMenu, host);   // "_QelMapPopUp", "_QelMapPopUp0" ...
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "model/mapobject.h"
#include "platform/menus.h"
#include "platform/rtl.h"

namespace korvane {

// ---- names of the commands (the item names ClickMenu dispatches on) ------------------------
inline const QString kMenuLock = QStringLiteral("qelMapMenuLock");
inline const QString kMenuGroup = QStringLiteral("Group");
inline const QString kMenuUnGroup = QStringLiteral("UnGroup");
inline const QString kMenuCloneObject = QStringLiteral("CloneObject");
inline const QString kMenuDeleteObject = QStringLiteral("DeleteObject");
inline const QString kMenuToFront = QStringLiteral("ToFront");
inline const QString kMenuToBack = QStringLiteral("ToBack");
inline const QString kMenuReinitCentre = QStringLiteral("ReinitCentre");
inline const QString kMenuReinitCentre1 = QStringLiteral("ReinitCentre1");
inline const QString kMenuInsertPixel = QStringLiteral("InsertPixel");
inline const QString kMenuDeletePixel = QStringLiteral("DeletePixel");
//! The separator before the host's items; the items are named this followed by their index.
inline const QString kHostItemPrefix = QStringLiteral("_QelMapPopUp");

//! One entry of the object menu's command table.
struct tqelMenuType {
  bool Flag = false;  //!< the item is shown
  QString Caption;    //!< "-" makes a separator
  QString Name;       //!< the item's name and the command key
};

//! The number of entries of the command table.
inline constexpr Integer kMenuEntryCount = 11;

//! The object menu's command table, in its construction order.
class ObjectMenuTable {
 public:
  //! The 11 entries with the flags they start with.
  ObjectMenuTable();

  [[nodiscard]] const std::vector<tqelMenuType>& entries() const { return entries_; }
  [[nodiscard]] const tqelMenuType& entry(Integer Index) const { return entries_.at(std::size_t(Index)); }

  //! Sets the flag of the first entry whose name equals Name ignoring letter case; answers
  //! whether there was one (an unknown name changes nothing).
  bool SetPopUpMenuFlag(const QString& Name, bool Value);

  //! The flags of an opening over an object: entries 1 .. 10 show unless the object is
  //! locked; with fewer than two objects selected an unlocked group offers "UnGroup" and
  //! nothing offers "Group", with two or more "Group" shows (also over a locked object) and
  //! "UnGroup" does not. Entry 0, the lock entry, keeps the flag it has.
  void prepareOpening(bool Locked, Byte Tag, std::size_t SelectedCount);

  //! A new object menu with one item per entry whose flag is set, in table order, each
  //! with the entry's caption and name and Click as its handler.
  [[nodiscard]] std::unique_ptr<TPopupMenu> buildMenu(const TNotifyEvent& Click) const;

 private:
  std::vector<tqelMenuType> entries_;
};

// ---- the host's items -------------------------------------------------------------------------
//! One entry of the host command table: the name given to the copied item and the host
//! item's handler.
struct tQelMapMenu {
  QString Name;
  TNotifyEvent OnClick;
};
using HostCommandTable = std::vector<tQelMapMenu>;

//! Empties Table; appends to Menu a separator named "_QelMapPopUp" without a handler and,
//! for every item i of Host (none: no items), an item with the same caption named
//! "_QelMapPopUp" followed by i, with Click as its handler and the host item's visibility,
//! enabled state and check mark; Table gets {that name, the host item's OnClick} for each.
void AppendHostItems(TPopupMenu& Menu, const TPopupMenu* Host, const TNotifyEvent& Click, HostCommandTable& Table);

//! The entry named Name, none when there is no such entry.
[[nodiscard]] const tQelMapMenu* FindHostCommand(const HostCommandTable& Table, const QString& Name);

// ---- the fixed menus ----------------------------------------------------------------------
//! The centre menu: "ReinitCentre".
[[nodiscard]] std::unique_ptr<TPopupMenu> BuildCentreMenu(const TNotifyEvent& Click);
//! The vertex menu: "InsertPixel", "DeletePixel".
[[nodiscard]] std::unique_ptr<TPopupMenu> BuildVertexMenu(const TNotifyEvent& Click);

// ---- vertex edits -------------------------------------------------------------------------
//! Whether the vertex menu's commands may edit an object of kind Tag: polygons, lines, point
//! marks and Bezier curves. An ellipse keeps its four corners, text, notes and groups have
//! no vertex list, and a bitmap's block is bytes, not vertices.
[[nodiscard]] bool VertexMenuEdits(Byte Tag);

//! What "DeletePixel" does at vertex V of an object of kind Tag with Count vertices.
struct PixelDeletion {
  enum class Kind : Byte {
    Nothing,      //!< no valid vertex, or a kind without editable vertices
    Object,       //!< too few vertices would be left: the whole object goes
    Vertices,     //!< Count vertices from First go
  } kind = Kind::Nothing;
  Integer first = 0;
  Integer count = 0;
  friend bool operator==(const PixelDeletion&, const PixelDeletion&) = default;
};

//! A Bezier curve (nodes at multiples of 3, two control points between nodes) of 6 or fewer
//! vertices goes as a whole; otherwise the node with its two control points: vertices 0 .. 2
//! for the first node, the three before and at V for the last one, V − 1 .. V + 1 between.
//! V must be a node: a control point gives Nothing, as removing three vertices around it
//! would shift every later node onto a control point. Any other kind: 2 or fewer vertices
//! delete the object, otherwise vertex V goes. V outside 0 .. Count − 1 gives Nothing.
[[nodiscard]] PixelDeletion PlanDeletePixel(Byte Tag, Integer Count, Integer V);

//! Removes the vertices of a Vertices plan from Obj (nothing for the other plans or under
//! the lock rule).
void ApplyPixelDeletion(TQELMapObjectMem& Obj, const PixelDeletion& Plan, bool mpLocked);

//! The distance a new vertex is put from vertex V: 10 pixels at Scale, in map units.
[[nodiscard]] Single InsertPixelOffset(Integer Scale);

//! "InsertPixel" at vertex V = (x, y), with d = InsertPixelOffset(Scale): a Bezier curve gets
//! a new node with its two control points, all at (x + d, y + d), inserted before V; any
//! other kind gets a copy of V inserted at V and the former V moved to (x + d, y + d), so a
//! new vertex follows V. Answers whether Obj changed (V outside the vertices, a kind without
//! editable vertices, or the lock rule change nothing).
bool InsertPixel(TQELMapObjectMem& Obj, Integer V, Integer Scale, bool mpLocked);

}  // namespace korvane
