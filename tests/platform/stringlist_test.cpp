// Tests of the string lists: sorted Cyrillic lookup, duplicates, index and order errors,
// change notices, text and files.
#include "platform/stringlist.h"

#include "platform/streams.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Copies the items by index, so that one expectation can compare the whole list, order and count
// included.
std::vector<AnsiString> itemsOf(const TStrings& list)
{
  std::vector<AnsiString> items;
  for (Integer i = 0; i < list.Count(); ++i)
    items.push_back(list[i]);
  return items;
}

// Converts the expected names with the same FromUtf8 that fill() uses, so both sides of a
// comparison hold the same bytes.
std::vector<AnsiString> cp1251(std::initializer_list<const char*> utf8)
{
  std::vector<AnsiString> items;
  for (const char* s : utf8)
    items.push_back(FromUtf8(s));
  return items;
}

// Goes through Add, so a sorted list puts each name in its place and applies its duplicate rule on
// the way.
void fill(TStrings& list, std::initializer_list<const char*> utf8)
{
  for (const char* s : utf8)
    list.Add(FromUtf8(s));
}

// Catches EListError alone; another exception escapes and fails the test.
std::string listErrorOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const EListError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(TStringListTest, SortedListFindsCyrillicNamesWhateverTheirCase)
{
  TStringList streets;
  streets.SetSorted(true);
  fill(streets, {"УЛИЦА ЛЕНИНА", "ПРОСПЕКТ МИРА", "Abbey Road", "ЁЛОЧНАЯ", "ЕЛОВАЯ", "ЖУКОВА"});
  // In Windows-1251 Ё has the code A8, below А at C0, so comparing bytes would put ЁЛОЧНАЯ before
  // ЕЛОВАЯ. The list keeps it between Е and Ж.
  EXPECT_EQ(itemsOf(streets),
            cp1251({"Abbey Road", "ЕЛОВАЯ", "ЁЛОЧНАЯ", "ЖУКОВА", "ПРОСПЕКТ МИРА", "УЛИЦА ЛЕНИНА"}));

  Integer index = -1;
  EXPECT_TRUE(streets.Find(FromUtf8("улица Ленина"), index));
  EXPECT_EQ(index, 5);
  EXPECT_TRUE(streets.Find(FromUtf8("ёлочная"), index));
  EXPECT_EQ(index, 2);
  // A name that is the beginning of another sorts before it, so the place for it is that of УЛИЦА
  // ЛЕНИНА. ЯБЛОЧНАЯ below goes after the last item, which makes the index equal to Count.
  EXPECT_FALSE(streets.Find(FromUtf8("улица"), index));
  EXPECT_EQ(index, 5);  // where it would go
  EXPECT_FALSE(streets.Find(FromUtf8("ЯБЛОЧНАЯ"), index));
  EXPECT_EQ(index, 6);
  // IndexOf compares whole names as Find does, but answers -1 for a missing one and gives no place
  // for it.
  EXPECT_EQ(streets.IndexOf(FromUtf8("проспект мира")), 4);
  EXPECT_EQ(streets.IndexOf(FromUtf8("проспект")), -1);
}

TEST(TStringListTest, UnsortedListSearchesLinearlyWithTheSameComparison)
{
  TStringList list;
  fill(list, {"ЖУКОВА", "улица Ленина", "ЖУКОВА"});
  EXPECT_EQ(list.IndexOf(FromUtf8("УЛИЦА ЛЕНИНА")), 1);
  // Items 0 and 2 are equal; the search from the front gives the first.
  EXPECT_EQ(list.IndexOf(FromUtf8("жукова")), 0);
  // Takes effect on the next search: the stored "улица Ленина" no longer matches its upper-case
  // form.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(FromUtf8("УЛИЦА ЛЕНИНА")), -1);
}

TEST(TStringListTest, DuplicatesDecideWhatASortedAddDoes)
{
  struct Case {
    TDuplicates mode;
    Integer countAfter;
    bool raises;
  };
  // Two different names go in, then "мира", which equals МИРА when case is ignored. Ignoring keeps
  // 2 items, accepting makes 3, and the error leaves 2.
  const Case cases[] = {{dupIgnore, 2, false}, {dupAccept, 3, false}, {dupError, 2, true}};
  for (const Case& c : cases) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.mode);
    list.AddObject(FromUtf8("МИРА"), IntToObject(1));
    list.Add(FromUtf8("ЛЕНИНА"));
    if (c.raises) {
      EXPECT_EQ(listErrorOf([&] { list.Add(FromUtf8("мира")); }), "String list does not allow duplicates");
    } else {
      // ЛЕНИНА is at 0 and МИРА at 1. Ignoring returns the place of the existing item; accepting
      // inserts the new one in front of its equal, so both answer 1.
      EXPECT_EQ(list.Add(FromUtf8("мира")), 1) << "mode " << c.mode;
    }
    EXPECT_EQ(list.Count(), c.countAfter) << "mode " << c.mode;
    EXPECT_EQ(list.IndexOf(FromUtf8("Мира")), 1) << "mode " << c.mode;  // the first occurrence
  }

  TStringList ignoring;
  // No mode is set here, so this also shows that a list ignores duplicates by default.
  ignoring.SetSorted(true);
  ignoring.AddObject("B", IntToObject(2));
  EXPECT_EQ(ignoring.AddObject("b", IntToObject(3)), 0);
  EXPECT_EQ(ObjectToInt(ignoring.Objects(0)), 2);  // the existing item stays untouched

  TStringList unsorted;  // only sorted lists check duplicates
  unsorted.SetDuplicates(dupError);
  unsorted.Add("x");
  EXPECT_EQ(unsorted.Add("x"), 1);
}

TEST(TStringListTest, CaseSensitiveListKeepsCaseVariantsLowerFirst)
{
  TStringList list;
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  // Six names give five items: the second "a" is an exact duplicate and is dropped, while "A" and
  // "Ё" count as different from their lower-case forms.
  fill(list, {"b", "A", "ё", "a", "Ё", "a"});
  EXPECT_EQ(itemsOf(list), cp1251({"a", "A", "b", "ё", "Ё"}));
  Integer index = -1;
  EXPECT_TRUE(list.Find("A", index));
  EXPECT_EQ(index, 1);

  list.SetCaseSensitive(false);  // re-sorted by the new comparison; existing items stay
  EXPECT_EQ(list.Count(), 5);
  // Both forms of ё now compare equal, and which of them Find reports is left open. Add must
  // answer with that same index and insert nothing.
  EXPECT_TRUE(list.Find(FromUtf8("Ё"), index));
  EXPECT_EQ(list.Add(FromUtf8("Ё")), index);
  EXPECT_EQ(list.Count(), 5);
}

TEST(TStringListTest, PositionsOutsideTheListRaiseTheIndexError)
{
  TStringList list;
  fill(list, {"a", "b"});
  struct Case {
    const char* what;
    std::function<void()> action;
    const char* message;
  };
  // The message carries the index that is out of range, whichever argument it came in: 2 for both
  // Exchange(0,2) and Move(2,0). With two items, Insert accepts 0 to 2, one more than the others,
  // so its first bad index is 3.
  const Case cases[] = {
      {"Strings(-1)", [&] { (void)list.Strings(-1); }, "List index out of bounds (-1)"},
      {"Strings(2)", [&] { (void)list.Strings(2); }, "List index out of bounds (2)"},
      {"Objects(2)", [&] { (void)list.Objects(2); }, "List index out of bounds (2)"},
      {"Put(5)", [&] { list.Put(5, "x"); }, "List index out of bounds (5)"},
      {"PutObject(-3)", [&] { list.PutObject(-3, nullptr); }, "List index out of bounds (-3)"},
      {"Delete(2)", [&] { list.Delete(2); }, "List index out of bounds (2)"},
      {"Insert(3)", [&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
      {"Exchange(0,2)", [&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
      {"Move(2,0)", [&] { list.Move(2, 0); }, "List index out of bounds (2)"},
      {"Move(0,2)", [&] { list.Move(0, 2); }, "List index out of bounds (2)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listErrorOf(c.action), c.message) << c.what;
  // The cases share one list, so this shows that no refused call changed it halfway.
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "b"}));
  list.Insert(2, "c");  // inserting at Count appends
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "b", "c"}));
}

TEST(TStringListTest, SortedListRefusesOperationsThatBreakTheOrder)
{
  TStringList list;
  list.SetSorted(true);
  fill(list, {"b", "a"});
  // The refusal depends on the list being sorted, not on the result: the last comparison calls all
  // items equal and would move nothing, yet it is refused too.
  const std::function<void()> actions[] = {
      [&] { list.Insert(0, "c"); },
      [&] { list.Put(0, "z"); },
      [&] { list.Exchange(0, 1); },
      [&] { list.Move(0, 1); },
      [&] { list.CustomSort([](const TStringItem&, const TStringItem&) { return 0; }); },
  };
  for (const auto& action : actions)
    EXPECT_EQ(listErrorOf(action), "Operation not allowed on sorted list");
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "b"}));
  list.PutObject(0, IntToObject(9));  // objects do not affect the order
  EXPECT_EQ(ObjectToInt(list.Objects(0)), 9);
}

TEST(TStringListTest, ObjectsTravelWithTheirStrings)
{
  TStringList list;
  list.AddObject("c", IntToObject(3));
  list.AddObject("a", IntToObject(1));
  list.AddObject("d", IntToObject(4));
  list.AddObject("b", IntToObject(2));

  // The target index counts after the item has been taken out: without c the list is a, d, b, and
  // place 2 there lies before b.
  list.Move(0, 2);  // c goes between d and b
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "d", "c", "b"}));
  list.Move(3, 0);
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"b", "a", "d", "c"}));
  list.Exchange(0, 3);
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"c", "a", "d", "b"}));

  // Switching sorting on orders the items already present. The objects were numbered by letter, so
  // each must now be one more than its index.
  list.SetSorted(true);
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "b", "c", "d"}));
  for (Integer i = 0; i < list.Count(); ++i)
    EXPECT_EQ(ObjectToInt(list.Objects(i)), i + 1);
  EXPECT_EQ(list.IndexOfObject(IntToObject(3)), 2);
  EXPECT_EQ(list.IndexOfObject(IntToObject(7)), -1);

  TStringList copy;
  // Must vanish, since Assign replaces the content and does not append to it.
  copy.Add("old");
  copy.Assign(list);
  EXPECT_EQ(itemsOf(copy), itemsOf(list));
  EXPECT_EQ(ObjectToInt(copy.Objects(3)), 4);
  EXPECT_FALSE(copy.Sorted());  // Assign copies items, not the list's settings
}

TEST(TStringListTest, CustomSortIsStable)
{
  // Long enough that an unstable sort would reorder equal keys.
  TStringList list;
  std::vector<AnsiString> expected[2];
  for (int i = 0; i < 40; ++i) {
    const AnsiString name = "item" + IntToStr(i);
    // The key is 0 for multiples of 3, which gives 14 items, and 1 for the other 26. Each group is
    // collected in the order of adding, the order a stable sort has to keep.
    const int key = (i * 7) % 3 == 0 ? 0 : 1;
    list.AddObject(name, IntToObject(key));
    expected[key].push_back(name);
  }
  // Returns a negative, zero or positive number, as the comparison for a sort must; zero leaves
  // the order of equal keys to the sort.
  list.CustomSort([](const TStringItem& a, const TStringItem& b) {
    return int(ObjectToInt(a.Object) - ObjectToInt(b.Object));
  });
  expected[0].insert(expected[0].end(), expected[1].begin(), expected[1].end());
  EXPECT_EQ(itemsOf(list), expected[0]);
}

TEST(TStringListTest, AssigningIntoASortedListSortsAndDropsDuplicates)
{
  TStringList source;
  fill(source, {"Мира", "Ленина", "МИРА", "Арбат"});
  TStringList target;
  target.SetSorted(true);
  // МИРА arrives after Мира and equals it, so the earlier spelling stays and four names become
  // three.
  target.Assign(source);
  EXPECT_EQ(itemsOf(target), cp1251({"Арбат", "Ленина", "Мира"}));

  // A loop that asked for the growing Count on each pass would never end here; four items must
  // become exactly eight.
  source.AddStrings(source);  // adding a list to itself doubles it once
  EXPECT_EQ(source.Count(), 8);
}

TEST(TStringListTest, ChangeNoticesWaitForTheOutermostEndUpdate)
{
  TStringList list;
  int changing = 0;
  int changed = 0;
  list.OnChanging = [&](TStringList&) { ++changing; };
  list.OnChange = [&](TStringList& sender) {
    EXPECT_EQ(&sender, &list);
    // The count is already back at 0 when the notice comes, so a handler sees the list outside any
    // batch.
    EXPECT_EQ(sender.UpdateCount(), 0);
    ++changed;
  };

  list.Add("a");
  list.Add("b");
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);

  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("c");
  list.Delete(0);
  list.EndUpdate();
  list.Add("d");
  // Adding c, deleting a and adding d count as one change: a single OnChanging so far, and
  // OnChange still held back because the inner EndUpdate left one level open.
  EXPECT_EQ(changing, 3);
  EXPECT_EQ(changed, 2);
  list.EndUpdate();
  EXPECT_EQ(changed, 3);

  list.BeginUpdate();  // a batch without changes says nothing
  list.EndUpdate();
  list.EndUpdate();    // an unmatched EndUpdate is ignored
  EXPECT_EQ(changed, 3);

  // The list holds b, c, d, already in order, but sorting it still sends both notices. Setting the
  // duplicate mode sends none, so with the first Clear the counts go from 3 to 5.
  list.SetSorted(true);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add("b"), EListError);  // a refused change says nothing
  list.Clear();
  list.Clear();  // clearing an empty list changes nothing
  EXPECT_EQ(changing, 5);  // SetSorted's sort and the first Clear
  EXPECT_EQ(changed, 5);
}

TEST(TStringListTest, TextSplitsAtAnyLineBreakAndJoinsWithTheListsOwn)
{
  TStringList list;
  // A carriage return followed by a line feed is one break, and either alone is one as well. Two
  // breaks in a row enclose an empty item.
  list.SetText("a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"a", "b", "c", "d", "", "e"}));
  // Text ends the last item with a break too, although the text that was set had none after "e".
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  list.SetLineBreak("\n");
  EXPECT_EQ(list.Text(), "a\nb\nc\nd\n\ne\n");

  // A break at the end closes the last line and does not start an empty one. Empty text gives no
  // items, not one empty item.
  list.SetText("only\r\n");
  EXPECT_EQ(itemsOf(list), (std::vector<AnsiString>{"only"}));
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  // A zero byte is ordinary content: 3 + 1 + 6 characters and the line feed make 11, and the item
  // keeps the first 10.
  list.SetText(std::string("nul\0inside\n", 11));
  EXPECT_EQ(list[0], std::string("nul\0inside", 10));
}

TEST(TStringListTest, FilesHoldLinesOfWindows1251Bytes)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("streets.txt");

  TStringList list;
  fill(list, {"УЛИЦА ЛЕНИНА", "Ёлочная"});
  list.SaveToFile(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Opened without text mode, so the line ends are compared as stored: a carriage return and line
  // feed after each line, the last included.
  EXPECT_EQ(file.readAll().toStdString(), FromUtf8("УЛИЦА ЛЕНИНА\r\nЁлочная\r\n"));
  file.close();

  TStringList loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(itemsOf(loaded), itemsOf(list));

  TMemoryStream stream(std::string_view("skip|one\ntwo"));
  stream.SetPosition(5);  // loading reads from the stream's position
  loaded.LoadFromStream(stream);
  EXPECT_EQ(itemsOf(loaded), (std::vector<AnsiString>{"one", "two"}));

  // The two lines loaded before must survive, so the file has to be opened before the old items
  // are cleared.
  EXPECT_THROW(loaded.LoadFromFile(dir.filePath("missing.txt")), EFOpenError);
  EXPECT_EQ(loaded.Count(), 2);
}

}  // namespace
}  // namespace korvane
