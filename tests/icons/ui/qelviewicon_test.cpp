// Tests of TQelViewIcon: cell layout, picking by real mouse and key events, scrolling through
// a library larger than the grid, the selection event, grids that hold no cell, the link to
// the collection in both destruction orders, and a picture of the built-in library.
#include "icons/ui/qelviewicon.h"

#include "icons/iconlib_builder.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include "support/golden.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using testing::libEntry;
using testing::libHeader;
using testing::smallBmp;

//! A library "LIB" of `count` icons named "P0", "P1" …, each a small coloured square.
void addLib(TQelIcon& icons, int count, const std::string& name = "Lib")
{
  std::string file = libHeader(1, name, count);
  for (int i = 0; i < count; ++i)
    file += libEntry("P" + std::to_string(i), 0x00FFFF00, 0, smallBmp(8, 8, QColor::fromHsv((i * 37) % 360, 200, 220)));
  TMemoryStream in(file);
  icons.AddLibFromStream(in);
}

struct Click {
  Integer column, row;
  AnsiString lib, pic;
  Integer position;
  friend bool operator==(const Click&, const Click&) = default;
};

//! A grid of the given client size showing library "LIB" of `icons`, recording its events.
struct GridFixture {
  GridFixture(TQelIcon& icons, int width, int height)
  {
    grid.resize(width, height);
    grid.SetQelIcon(&icons);
    grid.SetNameLib("lib");
    grid.OnClickThumbnail = [this](QObject*, Integer c, Integer r, const AnsiString& lib, const AnsiString& pic,
                                   Integer pos) { clicks.push_back({c, r, lib, pic, pos}); };
  }
  void key(int qtKey)
  {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &press);
  }
  void mouse(int x, int y, Qt::MouseButton button = Qt::LeftButton)
  {
    const QPointF local(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, local, grid.mapToGlobal(local), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, grid.mapToGlobal(local), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&grid, &release);
  }
  [[nodiscard]] QRgb pixel(int x, int y) const { return grid.Picture().Graphic()->image().pixel(x, y); }

  TQelViewIcon grid;
  std::vector<Click> clicks;
};

TEST(TQelViewIconTest, DefaultsLayFiveColumnsAndThreeRowsIn155By100)
{
  TQelIcon icons;
  addLib(icons, 62);
  GridFixture f(icons, 155, 100);
  EXPECT_EQ(f.grid.Columns(), 5);
  EXPECT_EQ(f.grid.Rows(), 3);
  EXPECT_EQ(f.grid.PicCount(), 62);
  EXPECT_EQ(f.grid.NameLib(), "LIB");
  EXPECT_EQ(f.grid.Color(), clBtnFace);
  EXPECT_EQ(f.grid.Options().ColorSelect(), clNavy);
  const TRect r = f.grid.GetRect(1, 2);
  EXPECT_EQ((std::vector<Integer>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<Integer>{31, 62, 61, 92}));
  // Raised: the white edge on the left and top, the dark one on the right and bottom.
  EXPECT_EQ(QColor(f.pixel(31, 70)), QColor(Qt::white));
  EXPECT_EQ(QColor(f.pixel(61, 70)), QColor(0x40, 0x40, 0x40));
  // Below the last whole row no cell is drawn: the background shows.
  EXPECT_EQ(QColor(f.pixel(154, 10)), QColor(0x40, 0x40, 0x40));  // the last column's right edge
  EXPECT_EQ(QColor(f.pixel(100, 95)), QColor(0xD4, 0xD0, 0xC8));
}

TEST(TQelViewIconTest, KeysMoveTheSelectionAndScrollTheLibrary)
{
  TQelIcon icons;
  addLib(icons, 62);
  GridFixture f(icons, 155, 100);
  f.grid.SetNomerSelect(12);
  ASSERT_EQ(f.grid.TopIndex(), 0);
  f.clicks.clear();

  f.key(Qt::Key_Down);  // row 3 is out of sight: it becomes the bottom row
  EXPECT_EQ(f.grid.NomerSelect(), 17);
  EXPECT_EQ(f.grid.TopIndex(), 5);
  EXPECT_EQ((std::pair(f.grid.XClick(), f.grid.YClick())), std::pair(2, 2));
  ASSERT_EQ(f.clicks.size(), 1u);
  EXPECT_EQ(f.clicks[0], (Click{2, 2, "LIB", "P17", 17}));

  f.grid.SetNomerSelect(5);
  f.key(Qt::Key_Up);  // above the top row: it becomes the top row
  EXPECT_EQ(f.grid.NomerSelect(), 0);
  EXPECT_EQ(f.grid.TopIndex(), 0);

  f.key(Qt::Key_End);
  EXPECT_EQ(f.grid.NomerSelect(), 61);
  EXPECT_EQ(f.grid.NamePic(), "P61");
  EXPECT_EQ(f.grid.TopIndex(), 50);  // rows 10 … 12 in sight
  EXPECT_EQ((std::pair(f.grid.XClick(), f.grid.YClick())), std::pair(1, 2));
  f.key(Qt::Key_Right);              // clamped to the last icon
  EXPECT_EQ(f.grid.NomerSelect(), 61);
  f.key(Qt::Key_Home);
  EXPECT_EQ(f.grid.NomerSelect(), 0);
  EXPECT_EQ(f.grid.TopIndex(), 0);

  f.clicks.clear();
  f.key(Qt::Key_Left);  // stays at 0 and still reports
  EXPECT_EQ(f.grid.NomerSelect(), 0);
  ASSERT_EQ(f.clicks.size(), 1u);
  EXPECT_EQ(f.clicks[0], (Click{0, 0, "LIB", "P0", 0}));
  f.key(Qt::Key_A);  // other keys are left alone
  EXPECT_EQ(f.clicks.size(), 1u);
}

TEST(TQelViewIconTest, ClickBeyondTheLastIconSelectsAnEmptyCell)
{
  TQelIcon icons;
  addLib(icons, 10);
  GridFixture f(icons, 4 * 31, 3 * 31);
  ASSERT_EQ(f.grid.Columns(), 4);
  f.mouse(3 * 31 + 5, 2 * 31 + 5);
  EXPECT_EQ(f.grid.NomerSelect(), 11);
  EXPECT_EQ(f.grid.NamePic(), "");
  ASSERT_EQ(f.clicks.size(), 1u);
  EXPECT_EQ(f.clicks[0], (Click{3, 2, "LIB", "", 11}));

  f.mouse(31 + 30, 5, Qt::RightButton);  // the gap after a cell belongs to it; any button
  EXPECT_EQ(f.grid.NomerSelect(), 1);
  EXPECT_EQ(f.grid.NamePic(), "P1");
  EXPECT_EQ(f.clicks.size(), 2u);
}

TEST(TQelViewIconTest, MovingTheSelectionInSightRedrawsOnlyTwoCells)
{
  TQelIcon icons;
  addLib(icons, 62);
  GridFixture f(icons, 155, 100);
  // A mark inside a third cell survives the move; the new selection gets its colour.
  TCanvas& canvas = f.grid.GetCanvas();
  canvas.SetPixels(4 * 31 + 15, 2 * 31 + 3, clLime);
  f.grid.SetNomerSelect(6);
  EXPECT_EQ(QColor(f.pixel(4 * 31 + 15, 2 * 31 + 3)), QColor(Qt::green));
  EXPECT_EQ(QColor(f.pixel(31 + 3, 31 + 3)), QColor(0, 0, 0x80));  // ColorSelect around the icon
  EXPECT_NE(QColor(f.pixel(3, 3)), QColor(0, 0, 0x80));           // the old cell is plain again
}

TEST(TQelViewIconTest, NamePicSelectsByNameOnlyWhenItChanges)
{
  TQelIcon icons;
  addLib(icons, 20);
  GridFixture f(icons, 155, 100);
  f.grid.SetNamePic("p7");
  EXPECT_EQ(f.grid.NomerSelect(), 7);
  EXPECT_EQ(f.grid.NamePic(), "P7");  // the library's own spelling after the move
  const std::size_t events = f.clicks.size();
  f.grid.SetNamePic("P7");  // the current name: nothing
  EXPECT_EQ(f.clicks.size(), events);
  f.grid.SetNamePic("NOSUCH");  // stored, the selection stays
  EXPECT_EQ(f.grid.NamePic(), "NOSUCH");
  EXPECT_EQ(f.grid.NomerSelect(), 7);
}

TEST(TQelViewIconTest, OptionsRedrawOnlyWhenChanged)
{
  TQelIcon icons;
  addLib(icons, 20);
  GridFixture f(icons, 155, 100);
  f.grid.GetCanvas().SetPixels(150, 90, clLime);
  f.grid.Options().SetXSizeThumbnail(30);  // unchanged
  EXPECT_EQ(QColor(f.pixel(150, 90)), QColor(Qt::green));
  f.grid.Options().SetXSizeThumbnail(20);
  EXPECT_NE(QColor(f.pixel(150, 90)), QColor(Qt::green));
  EXPECT_EQ(f.grid.Columns(), 7);  // 155 div 21
}

// Grids that hold no whole cell: every path that divides by Columns or the cell pitch.
TEST(TQelViewIconTest, GridWithoutCellsNeverDivides)
{
  struct Case {
    const char* name;
    int width, height, xSize, step;
  };
  for (const Case& c : {Case{"narrow", 20, 100, 30, 1}, Case{"flat", 155, 10, 30, 1},
                        Case{"zero pitch", 155, 100, 0, 0}, Case{"negative pitch", 155, 100, -5, 1}}) {
    SCOPED_TRACE(c.name);
    TQelIcon icons;
    addLib(icons, 30);
    GridFixture f(icons, c.width, c.height);
    f.grid.Options().SetXSizeThumbnail(c.xSize);
    f.grid.Options().SetStepThumbnail(c.step);
    EXPECT_TRUE(f.grid.Columns() == 0 || f.grid.Rows() == 0);
    for (int key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_End, Qt::Key_Up, Qt::Key_Home})
      f.key(key);
    f.mouse(5, 5);
    f.grid.SetNomerSelect(12);
    EXPECT_EQ(f.grid.NomerSelect(), 12);
    EXPECT_EQ(f.grid.TopIndex(), 0);
    // Growing the grid shows cells again.
    f.grid.Options().SetXSizeThumbnail(30);
    f.grid.Options().SetStepThumbnail(1);
    f.grid.resize(155, 100);
    f.grid.Risovan();
    EXPECT_EQ(f.grid.Columns(), 5);
  }
}

TEST(TQelViewIconTest, EmptyOrUnknownLibrarySelectsNothingBelowZero)
{
  TQelIcon icons;
  addLib(icons, 5);
  GridFixture f(icons, 155, 100);
  f.grid.SetNameLib("nosuch");
  EXPECT_EQ(f.grid.PicCount(), 0);
  f.grid.SetNomerSelect(3);
  EXPECT_EQ(f.grid.NomerSelect(), 0);
  EXPECT_EQ(f.grid.XClick(), 0);
  EXPECT_EQ(f.grid.NamePic(), "");
}

TEST(TQelViewIconTest, WithoutCollectionInputChangesNothing)
{
  TQelViewIcon grid;
  grid.resize(155, 100);
  grid.Risovan();
  grid.SetNameLib("x");
  grid.SetNomerSelect(4);
  grid.GetClickRect(40, 40);
  EXPECT_EQ(grid.NomerSelect(), 0);
  EXPECT_EQ(grid.XClick(), 0);
  EXPECT_EQ(grid.PicCount(), 0);
}

TEST(TQelViewIconTest, CollectionGoingFirstDetachesTheGrid)
{
  auto icons = std::make_unique<TQelIcon>();
  addLib(*icons, 10);
  GridFixture f(*icons, 155, 100);
  TQelViewIcon second;
  second.SetQelIcon(icons.get());
  second.SetQelIcon(icons.get());  // linked once only
  EXPECT_EQ(icons->LinkCount(), 2);
  icons.reset();
  EXPECT_EQ(f.grid.QelIcon(), nullptr);
  EXPECT_EQ(second.QelIcon(), nullptr);
  // Drawing, keys and clicks after the collection went away touch nothing of it.
  f.grid.Risovan();
  f.key(Qt::Key_Down);
  f.mouse(40, 40);
}

TEST(TQelViewIconTest, GridGoingFirstUnlinksItself)
{
  TQelIcon icons;
  addLib(icons, 10);
  {
    GridFixture f(icons, 155, 100);
    EXPECT_EQ(icons.LinkCount(), 1);
  }
  EXPECT_EQ(icons.LinkCount(), 0);
  addLib(icons, 3, "other");  // RefreshLink reaches no grid that is gone
  auto grid = std::make_unique<TQelViewIcon>();
  grid->SetQelIcon(&icons);
  grid->SetQelIcon(nullptr);
  EXPECT_EQ(icons.LinkCount(), 0);
}

TEST(TQelViewIconTest, NewLibraryInTheCollectionRedrawsTheGrid)
{
  TQelIcon icons;
  GridFixture f(icons, 155, 100);  // "LIB" is not there yet: empty cells
  const QRgb empty = f.pixel(15, 15);
  addLib(icons, 4);                // RefreshLink: Risovan shows the icons
  EXPECT_NE(f.pixel(15, 15), empty);
}

TEST(TQelViewIconTest, BuiltinLibraryPicture)
{
  TQelIcon icons;
  icons.LoadBuiltin();
  TQelViewIcon grid;
  grid.resize(8 * 31, 8 * 31);
  grid.SetQelIcon(&icons);
  grid.SetNameLib("Default");
  grid.SetNomerSelect(9);
  ASSERT_EQ(grid.PicCount(), 62);
  testing::ExpectMatchesGolden(grid.Picture().Graphic()->image(), "qelviewicon_builtin");
}

}  // namespace
}  // namespace korvane
