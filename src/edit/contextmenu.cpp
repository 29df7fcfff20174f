// The context menus' command tables, the menus built from them and the vertex edits.
#include "edit/contextmenu.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr Integer kFirstFlagged = 1;  // entries from here on follow the object at each opening
// These are positions in the table the constructor builds. Inserting or moving entries there means
// adjusting these constants, and kMenuEntryCount when the number changes.
constexpr Integer kGroupEntry = 2;
constexpr Integer kUnGroupEntry = 3;

}  // namespace

// ---- the object menu's table ----------------------------------------------------------------

ObjectMenuTable::ObjectMenuTable()
    : entries_{
          {true, QStringLiteral("Запрет редактирования"), kMenuLock},
          {true, QStringLiteral("-"), QStringLiteral("qelMapMenuLine1")},
          {false, QStringLiteral("Группировать"), kMenuGroup},
          {false, QStringLiteral("Разгруппировать"), kMenuUnGroup},
          {true, QStringLiteral("Копировать объект"), kMenuCloneObject},
          {true, QStringLiteral("Удалить объект"), kMenuDeleteObject},
          {true, QStringLiteral("-"), QStringLiteral("qelMapMenuLine2")},
          {true, QStringLiteral("На передний план"), kMenuToFront},
          {true, QStringLiteral("На задний план"), kMenuToBack},
          {true, QStringLiteral("-"), QStringLiteral("qelMapMenuLine3")},
          {true, QStringLiteral("Реинициализировать локальный центр объекта"), kMenuReinitCentre1},
      }
{
}

bool ObjectMenuTable::SetPopUpMenuFlag(const QString& Name, bool Value)
{
  for (tqelMenuType& e : entries_)
    if (e.Name.compare(Name, Qt::CaseInsensitive) == 0) {
      // For entries 1 to 10 the value lasts only until the next prepareOpening, which rewrites
      // their flags; only the lock entry keeps it.
      e.Flag = Value;
      return true;
    }
  return false;
}

void ObjectMenuTable::prepareOpening(bool Locked, Byte Tag, std::size_t SelectedCount)
{
  // Separators are covered too, so a locked object's menu shows no stray lines.
  for (Integer i = kFirstFlagged; i < kMenuEntryCount; ++i)
    entries_[std::size_t(i)].Flag = !Locked;
  tqelMenuType& group = entries_[std::size_t(kGroupEntry)];
  tqelMenuType& ungroup = entries_[std::size_t(kUnGroupEntry)];
  // The two grouping entries are decided after the loop because they override the general rule:
  // two selected objects show "Group" even when the loop has just cleared it for a locked object.
  if (SelectedCount < 2) {
    group.Flag = false;
    ungroup.Flag = Tag == okGroup && !Locked;
  } else {
    group.Flag = true;
    ungroup.Flag = false;
  }
}

// The menu is a snapshot of the flags: changing them afterwards does not affect a menu already
// built. The caller owns the result.
std::unique_ptr<TPopupMenu> ObjectMenuTable::buildMenu(const TNotifyEvent& Click) const
{
  auto menu = std::make_unique<TPopupMenu>();
  for (const tqelMenuType& e : entries_)
    if (e.Flag)
      menu->Items().addItem(e.Caption, e.Name, Click);
  return menu;
}

// ---- the host's items ------------------------------------------------------------------------

void AppendHostItems(TPopupMenu& Menu, const TPopupMenu* Host, const TNotifyEvent& Click, HostCommandTable& Table)
{
  // Clearing comes before the null test, so handlers from an earlier opening cannot remain when
  // there is no host menu.
  Table.clear();
  Menu.Items().addItem(QStringLiteral("-"), kHostItemPrefix);
  if (Host == nullptr)
    return;
  const TMenuItem& items = Host->Items();
  Table.reserve(std::size_t(items.Count()));
  for (Integer i = 0; i < items.Count(); ++i) {
    const TMenuItem& item = items.Items(i);
    // The number is the item's position in the host menu, so the third item becomes
    // "_QelMapPopUp2".
    const QString name = kHostItemPrefix + QString::number(i);
    TMenuItem& copy = Menu.Items().addItem(item.Caption(), name, Click);
    // A host item the host hides, disables or checks looks and behaves so in the copy.
    copy.SetVisible(item.Visible());
    copy.SetEnabled(item.Enabled());
    copy.SetChecked(item.Checked());
    // The copy itself carries Click; the host's own handler is kept here under the same name,
    // where FindHostCommand can look it up.
    Table.push_back({name, item.OnClick});
  }
}

// The match is case-sensitive, unlike SetPopUpMenuFlag. The pointer refers into Table, so it must
// not be used after AppendHostItems refills that table.
const tQelMapMenu* FindHostCommand(const HostCommandTable& Table, const QString& Name)
{
  const auto it = std::find_if(Table.begin(), Table.end(), [&](const tQelMapMenu& e) { return e.Name == Name; });
  return it == Table.end() ? nullptr : &*it;
}

// ---- the fixed menus ---------------------------------------------------------------------------

std::unique_ptr<TPopupMenu> BuildCentreMenu(const TNotifyEvent& Click)
{
  auto menu = std::make_unique<TPopupMenu>();
  // The caption is the same as in the object menu, but the name differs from kMenuReinitCentre1,
  // so a handler can tell the two commands apart.
  menu->Items().addItem(QStringLiteral("Реинициализировать локальный центр объекта"), kMenuReinitCentre, Click);
  return menu;
}

std::unique_ptr<TPopupMenu> BuildVertexMenu(const TNotifyEvent& Click)
{
  auto menu = std::make_unique<TPopupMenu>();
  menu->Items().addItem(QStringLiteral("Добавить узловую точку"), kMenuInsertPixel, Click);
  menu->Items().addItem(QStringLiteral("Удалить узловую точку"), kMenuDeletePixel, Click);
  return menu;
}

// ---- vertex edits ------------------------------------------------------------------------------

bool VertexMenuEdits(Byte Tag) { return Tag == okPolygon || Tag == okLine || Tag == okPixel || Tag == okBezier; }

PixelDeletion PlanDeletePixel(Byte Tag, Integer Count, Integer V)
{
  using Kind = PixelDeletion::Kind;
  if (!VertexMenuEdits(Tag) || V < 0 || V >= Count)
    return {};
  if (Tag == okBezier) {
    if (V % 3 != 0)
      return {};
    // Two nodes with their control points take 4 vertices and three nodes take 7, so 7 is the
    // smallest curve that can lose three vertices and still have a segment.
    if (Count <= 6)
      return {Kind::Object, 0, 0};
    if (V == 0)
      return {Kind::Vertices, 0, 3};
    // With 7 vertices and V = 6, vertices 4 to 6 go and 0 to 3 remain, ending on a node.
    if (V + 1 >= Count)
      return {Kind::Vertices, V - 2, 3};
    // With 10 vertices and V = 3, vertices 2 to 4 go; the former 5 becomes 2 and the former node 6
    // becomes 3, so nodes stay at multiples of 3.
    return {Kind::Vertices, V - 1, 3};
  }
  if (Count <= 2)
    return {Kind::Object, 0, 0};
  return {Kind::Vertices, V, 1};
}

void ApplyPixelDeletion(TQELMapObjectMem& Obj, const PixelDeletion& Plan, bool mpLocked)
{
  // An Object plan is left to the caller, since deleting the whole object cannot be done on the
  // record alone.
  if (Plan.kind != PixelDeletion::Kind::Vertices || (Obj.Lock && mpLocked))
    return;
  // The index stays at Plan.first because each deletion moves the following vertices down by one.
  // The plan must have been made for Obj's current vertex count.
  for (Integer i = 0; i < Plan.count; ++i)
    DetailDelCoo(Obj, Plan.first, mpLocked);
}

// Scale is raised to at least 1 to avoid dividing by zero: Scale 100 gives 10 map units, while 0
// gives 1000.
Single InsertPixelOffset(Integer Scale) { return Single(1000) / Single(std::max(Scale, 1)); }

bool InsertPixel(TQELMapObjectMem& Obj, Integer V, Integer Scale, bool mpLocked)
{
  if (!VertexMenuEdits(Obj.Tag) || V < 0 || V >= Obj.vertexCount() || (Obj.Lock && mpLocked))
    return false;
  // The position is taken before any insertion, since afterwards index V holds a new vertex.
  const TQELMapPixel p = Obj.vertex(V);
  const Single d = InsertPixelOffset(Scale);
  if (Obj.Tag == okBezier) {
    // Inserting exactly three shifts the later vertices by three, so nodes among them stay at
    // multiples of 3.
    for (int i = 0; i < 3; ++i)
      DetailInsCoo(Obj, V, p.X + d, p.Y + d, mpLocked);
  } else {
    // After the insertion the former V sits at V + 1 and is the one moved: with V = 1 at (5, 5)
    // and d = 10, vertex 1 is (5, 5) and vertex 2 is (15, 15).
    DetailInsCoo(Obj, V, p.X, p.Y, mpLocked);
    DetailPutCoo(Obj, V + 1, p.X + d, p.Y + d, mpLocked);
  }
  return true;
}

}  // namespace korvane
