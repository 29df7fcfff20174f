// Tests of the menu item tree and of opening a popup menu through the modal seam.
#include "platform/menus.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dialogs.h"

namespace korvane {
namespace {

//! A menu of: Lock, separator, Group (hidden), Clone (disabled), Delete, a sub-menu "More"
//! holding "Centre". Every command counts its clicks by name.
class TPopupMenuTest : public ::testing::Test {
 protected:
  // Every item gets the same handler, even the separator and the sub-menu's parent, so a click
  // that should not happen would still be recorded in clicked.
  void SetUp() override
  {
    const auto count = [this](QObject* sender) {
      // The cast relies on Click passing the item itself as sender. Names are logged rather than
      // captions, so the tests can compare plain ASCII strings.
      clicked << static_cast<TMenuItem*>(sender)->Name();
    };
    menu.Items().addItem(QStringLiteral(u"Запрет редактирования"), QStringLiteral("qelMapMenuLock"), count);
    menu.Items().addItem(QStringLiteral("-"), QStringLiteral("qelMapMenuLine1"), count);
    // addItem returns the new item by reference, which lets the state be set in the same statement
    // and lets More take a child below.
    menu.Items().addItem(QStringLiteral(u"Группировать"), QStringLiteral("Group"), count).SetVisible(false);
    menu.Items().addItem(QStringLiteral(u"Копировать объект"), QStringLiteral("CloneObject"), count).SetEnabled(false);
    menu.Items().addItem(QStringLiteral(u"Удалить объект"), QStringLiteral("DeleteObject"), count);
    TMenuItem& more = menu.Items().addItem(QStringLiteral("More"), QStringLiteral("More"), count);
    more.addItem(QStringLiteral("Centre"), QStringLiteral("ReinitCentre"), count);
  }

  // Declaration order matters: members are destroyed in reverse, so the scoped use ends while ui
  // still exists.
  ScriptedModalUi ui;
  ScopedModalUi use{ui};
  TPopupMenu menu;
  QStringList clicked;
};

TEST_F(TPopupMenuTest, ShowsVisibleItemsAtThePointAndClicksThePick)
{
  // The answer has to be queued before Popup, which returns only once the pick has been handled;
  // the checks below read the results straight after it.
  ui.answerPopupByName(QStringLiteral("DeleteObject"));
  menu.Popup(120, 340);

  ASSERT_EQ(ui.popups().size(), 1u);
  EXPECT_EQ(ui.popups()[0].pos, QPoint(120, 340));
  EXPECT_EQ(menu.PopupPoint(), QPoint(120, 340));
  // Five of the six top-level items are listed: hidden Group is left out, disabled Clone stays in,
  // and Centre is absent because it sits inside More.
  EXPECT_EQ(ui.popups()[0].captions,
            (QStringList{QStringLiteral(u"Запрет редактирования"), QStringLiteral("-"),
                         QStringLiteral(u"Копировать объект"), QStringLiteral(u"Удалить объект"),
                         QStringLiteral("More")}));
  EXPECT_EQ(clicked, QStringList{QStringLiteral("DeleteObject")});
}

TEST_F(TPopupMenuTest, ItemsInsideSubMenusCanBePicked)
{
  ui.answerPopupByCaption(QStringLiteral("Centre"));
  menu.Popup(0, 0);
  EXPECT_EQ(clicked, QStringList{QStringLiteral("ReinitCentre")});
}

TEST_F(TPopupMenuTest, DisabledItemsSeparatorsSubMenusAndClosingClickNothing)
{
  // Each Popup takes one answer, in the order queued: a disabled item, a separator, a sub-menu's
  // parent and a hidden item.
  for (const char* name : {"CloneObject", "qelMapMenuLine1", "More", "Group"})
    ui.answerPopupByName(QString::fromLatin1(name));
  for (int i = 0; i < 5; ++i)  // the fifth has no answer: closed without a pick
    menu.Popup(0, 0);
  // All five menus did open, so the empty click list comes from refused picks and not from menus
  // that were never shown.
  EXPECT_EQ(ui.popups().size(), 5u);
  EXPECT_TRUE(clicked.isEmpty()) << clicked.join(',').toStdString();
}

TEST_F(TPopupMenuTest, OnPopupRunsFirstAndMayChangeTheItems)
{
  menu.OnPopup = [this](QObject* sender) {
    EXPECT_EQ(sender, &menu);
    menu.Items().Items(2).SetVisible(true);  // Group
  };
  ui.answerPopupByName(QStringLiteral("Group"));
  menu.Popup(0, 0);
  // Group is hidden by SetUp, so finding its caption here proves the list was gathered after
  // OnPopup ran.
  EXPECT_TRUE(ui.popups().at(0).captions.contains(QStringLiteral(u"Группировать")));
  EXPECT_EQ(clicked, QStringList{QStringLiteral("Group")});
}

TEST_F(TPopupMenuTest, MenuWithoutVisibleItemsIsNotShown)
{
  // Only direct items are hidden. Centre keeps its own visible flag, but under a hidden parent it
  // does not make the menu worth showing.
  for (Integer i = 0; i < menu.Items().Count(); ++i)
    menu.Items().Items(i).SetVisible(false);
  bool popupFired = false;
  menu.OnPopup = [&](QObject*) { popupFired = true; };
  menu.Popup(0, 0);
  // OnPopup fires even with nothing visible, since the handler may itself reveal items, as in the
  // test above.
  EXPECT_TRUE(popupFired);
  EXPECT_TRUE(ui.popups().empty());
}

//! A seam that runs a callback when a menu opens, to act while it is open.
class CallbackPopupUi final : public ModalUi {
 public:
  // Must be set before a menu opens: calling an empty std::function throws std::bad_function_call.
  std::function<TMenuItem*(TPopupMenu&)> onPopup;
  TModalResult message(const MessageRequest&) override { return mrCancel; }
  QStringList chooseFiles(const FileDialogRequest&) override { return {}; }
  std::optional<TColor> chooseColor(const ColorDialogRequest&) override { return std::nullopt; }
  std::optional<FontChoice> chooseFont(const FontChoice&) override { return std::nullopt; }
  TMenuItem* popup(TPopupMenu& menu, QPoint) override { return onPopup(menu); }
  TModalResult showModal(QDialog&) override { return mrCancel; }
};

TEST(TPopupMenuSafetyTest, PickOfAnotherMenuOrOfAMenuFreedWhileOpenIsIgnored)
{
  CallbackPopupUi ui;
  ScopedModalUi use(ui);
  int clicks = 0;
  TPopupMenu other;
  // Both menus count into the same clicks, and this item is enabled, so only its belonging to
  // another menu can stop the click.
  TMenuItem& foreign = other.Items().addItem(QStringLiteral("x"), {}, [&](QObject*) { ++clicks; });

  TPopupMenu menu;
  menu.Items().addItem(QStringLiteral("y"), {}, [&](QObject*) { ++clicks; });
  ui.onPopup = [&](TPopupMenu&) { return &foreign; };
  menu.Popup(0, 0);
  EXPECT_EQ(clicks, 0);

  // Held by a raw pointer because the callback deletes it in the middle of Popup; nothing may
  // delete or use it afterwards.
  auto* doomed = new TPopupMenu;
  doomed->Items().addItem(QStringLiteral("z"), {}, [&](QObject*) { ++clicks; });
  ui.onPopup = [&](TPopupMenu& m) {
    // The address is taken while the menu lives and dangles once it is deleted, so Popup has to
    // notice that the menu is gone before touching the returned item or its own members.
    TMenuItem* item = &m.Items().Items(0);
    delete doomed;
    return item;
  };
  doomed->Popup(0, 0);
  EXPECT_EQ(clicks, 0);
}

TEST(TMenuItemTest, TreeKeepsOrderParentsAndIndexes)
{
  TMenuItem root(QStringLiteral("root"));
  TMenuItem& a = root.addItem(QStringLiteral("a"));
  TMenuItem& c = root.addItem(QStringLiteral("c"));
  // Inserting at 1 puts b between a and c and moves c from index 1 to 2.
  TMenuItem& b = root.Insert(1, std::make_unique<TMenuItem>(QStringLiteral("b")));

  ASSERT_EQ(root.Count(), 3);
  EXPECT_EQ(&root.Items(1), &b);
  EXPECT_EQ(b.Parent(), &root);
  EXPECT_EQ(c.MenuIndex(), 2);
  EXPECT_EQ(root.MenuIndex(), -1);

  // Remove hands ownership to the caller, so a stays a valid reference for as long as taken holds
  // it.
  std::unique_ptr<TMenuItem> taken = root.Remove(&a);
  ASSERT_EQ(taken.get(), &a);
  EXPECT_EQ(taken->Parent(), nullptr);
  EXPECT_EQ(root.Remove(taken.get()), nullptr);  // no longer one of root's
  // The list is now b, c. Deleting index 0 destroys b, whose reference must not be used again, and
  // c moves to 0.
  root.Delete(0);
  EXPECT_EQ(root.Count(), 1);
  EXPECT_EQ(&root.Items(0), &c);
  root.Clear();
  EXPECT_EQ(root.Count(), 0);
}

TEST(TMenuItemTest, BadIndexesAndMissingItemsRaiseListErrors)
{
  TMenuItem root(QStringLiteral("File"));
  root.addItem(QStringLiteral("a"));
  EXPECT_THROW((void)root.Items(1), EListError);
  EXPECT_THROW((void)root.Items(-1), EListError);
  EXPECT_THROW(root.Delete(5), EListError);
  EXPECT_THROW(root.Insert(3, std::make_unique<TMenuItem>()), EListError);
  EXPECT_THROW(root.Add(nullptr), EListError);
  // EXPECT_THROW gives no access to the exception, so the message is checked in a hand-written
  // catch.
  try {
    (void)root.Items(7);
    FAIL() << "no exception";
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "Menu index out of range (7) in menu item \"File\"");
  }
}

TEST(TMenuItemTest, ClickFiresOnlyWhenEnabledAndSurvivesItsOwnRemoval)
{
  TMenuItem root;
  QObject* sender = nullptr;
  int clicks = 0;
  TMenuItem& item = root.addItem(QStringLiteral("x"), QStringLiteral("x"), [&](QObject* s) {
    sender = s;
    ++clicks;
    root.Clear();  // the handler rebuilds the menu and so frees its own item
  });
  // The disabled click comes first because the enabled one destroys the item.
  item.SetEnabled(false);
  item.Click();
  EXPECT_EQ(clicks, 0);
  item.SetEnabled(true);
  // Saved beforehand because item dangles after the click; the pointer is only compared, never
  // followed.
  TMenuItem* address = &item;
  item.Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, address);
  EXPECT_EQ(root.Count(), 0);
}

TEST(TMenuItemTest, FindIgnoresHotkeysAndCaseAndFindByNameSearchesDeep)
{
  TMenuItem root;
  TMenuItem& remove = root.addItem(QStringLiteral(u"&Удалить объект"), QStringLiteral("DeleteObject"));
  TMenuItem& sub = root.addItem(QStringLiteral("More"));
  TMenuItem& deep = sub.addItem(QStringLiteral("Deep"), QStringLiteral("InsertPixel"));

  // The query lacks the & and swaps the case of Cyrillic letters, so folding ASCII alone would not
  // match.
  EXPECT_EQ(root.Find(QStringLiteral(u"удалить ОБЪЕКТ")), &remove);
  EXPECT_EQ(root.Find(QStringLiteral("Deep")), nullptr);  // direct items only
  EXPECT_EQ(root.findByName(QStringLiteral("InsertPixel")), &deep);
  EXPECT_EQ(root.findByName(QStringLiteral("nothing")), nullptr);
  EXPECT_TRUE(root.contains(&deep));
  // contains looks only downwards: remove is a sibling of sub, not one of its descendants.
  EXPECT_FALSE(sub.contains(&remove));
}

TEST(StripHotkeyTest, DropsSingleMarksAndKeepsDoubledOnes)
{
  // A single & vanishes wherever it stands, even at the end with no letter to mark, while a pair
  // leaves one: "A&&B" gives "A&B".
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("&File"), QStringLiteral("File")},
      {QStringLiteral("Save &As"), QStringLiteral("Save As")},
      {QStringLiteral("A&&B"), QStringLiteral("A&B")},
      {QStringLiteral("end&"), QStringLiteral("end")},
      {QStringLiteral("-"), QStringLiteral("-")},
  };
  for (const auto& [caption, expected] : cases)
    EXPECT_EQ(StripHotkey(caption), expected) << caption.toStdString();
}

}  // namespace
}  // namespace korvane
