// Tests of the control classes: the window canvas (drawing outside Paint, invalidation, XOR),
// bounds and resize notices, mouse handlers and their order, the wheel, cursors and
// removal notices.
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

//! Fills its client area white in Paint, counts paints and logs the handlers it sees.
class Probe : public TCustomControl {
 public:
  // The fixed 60 by 40 size is what the pixel and border numbers in the tests below are worked out
  // from.
  Probe()
  {
    SetWidth(60);
    SetHeight(40);
  }
  void Paint() override
  {
    // The count tells a run of Paint from a mere copy of the surface, which the image alone could
    // not show.
    ++paints;
    Canvas().Brush.SetColor(clWhite);
    Canvas().Brush.SetStyle(TBrushStyle::bsSolid);
    // Only the client area turns white, so a border keeps another colour and can be told apart.
    Canvas().FillRect(ClientRect());
  }
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override
  {
    // An entry holds button, shift state and position, so "down 1 16 10,5" is button 1 with state
    // 16 at (10, 5). It is logged before the base call, so the log shows the order in which
    // handlers were entered.
    log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                  std::to_string(y));
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, Integer x, Integer y) override
  {
    log.push_back("up " + std::to_string(int(b)));
    TCustomControl::MouseUp(b, s, x, y);
  }
  void Click() override
  {
    log.push_back("click");
    TCustomControl::Click();
  }
  void DblClick() override
  {
    log.push_back("dblclick");
    TCustomControl::DblClick();
  }
  void Resize() override
  {
    ++resizes;
    TCustomControl::Resize();
  }

  int paints = 0;
  int resizes = 0;
  std::vector<std::string> log;
};

// Converts to TColor so that pixels compare directly with the cl constants. Positions count from
// the widget's corner, border included, not from the client area.
TColor pixelAt(const QImage& image, int x, int y) { return FromQRgb(image.pixel(x, y)); }

TEST(TCustomControlTest, DrawingOutsidePaintShowsAtTheNextPaint)
{
  Probe c;
  (void)c.grab();  // the first paint runs Paint
  // The surface must already be painted white here; a first Paint coming later would wipe out the
  // red drawn next.
  ASSERT_EQ(c.paints, 1);
  c.Canvas().Brush.SetColor(clRed);
  // The right and bottom edges are exclusive: this covers x 5 to 14 and y 5 to 9, so (14, 9) is
  // red and (15, 9) stays white.
  c.Canvas().FillRect(Rect(5, 5, 15, 10));
  const QImage shown = c.grab().toImage();
  EXPECT_EQ(c.paints, 1);  // a plain paint only copies the surface
  EXPECT_EQ(pixelAt(shown, 5, 5), clRed);
  EXPECT_EQ(pixelAt(shown, 14, 9), clRed);
  EXPECT_EQ(pixelAt(shown, 15, 9), clWhite);
  EXPECT_EQ(pixelAt(shown, 4, 5), clWhite);
}

TEST(TCustomControlTest, InvalidateRunsPaintAgain)
{
  Probe c;
  (void)c.grab();
  c.Canvas().Brush.SetColor(clRed);
  c.Canvas().FillRect(Rect(0, 0, 10, 10));
  // Without this call the next grab would copy the surface with its red square. Pixel (2, 2) lies
  // inside that square, so white there proves that Paint filled it again.
  c.Invalidate();
  const QImage shown = c.grab().toImage();
  EXPECT_EQ(c.paints, 2);
  EXPECT_EQ(pixelAt(shown, 2, 2), clWhite);
}

TEST(TCustomControlTest, XorDrawnTwiceRestoresTheWindow)
{
  Probe c;
  (void)c.grab();
  c.Canvas().Brush.SetColor(clBlue);
  // Blue covers x 0 to 29 and the rest stays white, so the line and the rectangle below both cross
  // two background colours.
  c.Canvas().FillRect(Rect(0, 0, 30, 40));
  const QImage before = c.grab().toImage();
  TCanvas& canvas = c.Canvas();
  // XOR with the same value twice cancels out: under a white pen, blue 0000FF becomes FFFF00 and
  // then 0000FF again.
  canvas.Pen.SetMode(TPenMode::pmXor);
  canvas.Pen.SetColor(clWhite);
  canvas.MoveTo(2, 3);
  canvas.LineTo(55, 30);
  canvas.Rectangle(10, 10, 40, 30);
  const QImage during = c.grab().toImage();
  // Without this check the test would also pass if the XOR drawing left no mark at all.
  EXPECT_NE(during, before);
  // The line starts at the pen position, so it must be set again to hit the same pixels as the
  // first time.
  canvas.MoveTo(2, 3);
  canvas.LineTo(55, 30);
  canvas.Rectangle(10, 10, 40, 30);
  EXPECT_EQ(c.grab().toImage(), before);
}

TEST(TCustomControlTest, ResizeIsReportedAtOnceEvenWhenHidden)
{
  Probe c;
  // Sizing in the constructor may already have been counted, so the checks are relative to this
  // value.
  const int before = c.resizes;
  // The probe is never shown. Qt holds back the resize event of a hidden widget until it is shown,
  // so the count can't depend on that event.
  c.SetWidth(80);
  EXPECT_EQ(c.resizes, before + 1);
  // Position, width and height all change in one call, yet it must count as a single resize.
  c.SetBounds(3, 4, 90, 50);
  EXPECT_EQ(c.resizes, before + 2);
  EXPECT_EQ(c.Width(), 90);
  EXPECT_EQ(c.Height(), 50);
  EXPECT_EQ(c.Left(), 3);
  EXPECT_EQ(c.ClientRect(), Rect(0, 0, 90, 50));
  // The width is 90 here, so the first call is a real change and only the second is a repeat;
  // together they add one.
  c.SetWidth(80);  // the same size reports nothing
  c.SetWidth(80);
  EXPECT_EQ(c.resizes, before + 3);
}

TEST(TCustomControlTest, TheBorderShrinksTheClientArea)
{
  Probe c;
  // The border is taken off both sides: 60 - 2 * 5 = 50 and 40 - 2 * 5 = 30. The client origin
  // stays (0, 0).
  c.SetBorderWidth(5);
  EXPECT_EQ(c.ClientRect(), Rect(0, 0, 50, 30));
  c.Invalidate();
  const QImage shown = c.grab().toImage();
  EXPECT_EQ(pixelAt(shown, 5, 5), clWhite);  // client (0, 0)
  EXPECT_NE(pixelAt(shown, 2, 2), clWhite);  // border
  // The client area ends at widget pixel (54, 34), so this point is in the bottom right part of
  // the border.
  EXPECT_NE(pixelAt(shown, 57, 37), clWhite);
}

TEST(TCustomControlTest, MouseHandlersSeeClientCoordinatesInTheClassicOrder)
{
  Probe c;
  // With a border of 2, the widget point (12, 7) used below reaches the handlers as client (10,
  // 5).
  c.SetBorderWidth(2);
  c.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
  QTest::mouseClick(&c, Qt::LeftButton, Qt::ShiftModifier, QPoint(12, 7));
  // Click comes before MouseUp, so code in MouseUp runs after the click has been handled. State 9
  // is 1 for Shift plus 8 for the left button.
  const std::vector<std::string> click{"down 0 9 10,5", "click", "up 0"};  // ssShift | ssLeft
  EXPECT_EQ(c.log, click);

  c.log.clear();
  QTest::mouseClick(&c, Qt::RightButton, Qt::NoModifier, QPoint(12, 7));
  EXPECT_EQ(c.log, (std::vector<std::string>{"down 1 16 10,5", "up 1"}));  // no Click for the right button

  c.log.clear();
  QTest::mouseDClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(12, 7));
  // Stops the test before the log is indexed; entries after the first two are not checked.
  // DblClick has to come before its MouseDown.
  ASSERT_GE(c.log.size(), 2u);
  EXPECT_EQ(c.log[0], "dblclick");
  EXPECT_EQ(c.log[1], "down 0 72 10,5");  // ssLeft | ssDouble
}

TEST(TCustomControlTest, HandlersFireTheHostsEvents)
{
  Probe c;
  std::vector<std::string> seen;
  c.OnMouseDown = [&](QObject* s, TMouseButton, TShiftState, Integer x, Integer y) {
    EXPECT_EQ(s, &c);
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  c.OnMouseMove = [&](QObject*, TShiftState, Integer x, Integer) { seen.push_back("move " + std::to_string(x)); };
  c.OnMouseUp = [&](QObject*, TMouseButton, TShiftState, Integer, Integer) { seen.push_back("up"); };
  c.OnClick = [&](QObject*) { seen.push_back("click"); };
  c.OnMouseEnter = [&](QObject*) { seen.push_back("enter"); };
  c.OnMouseLeave = [&](QObject*) { seen.push_back("leave"); };
  // The handlers are called directly, with no window or Qt event involved, so only the step from
  // handler to event is tested.
  c.MouseDown(TMouseButton::mbLeft, 0, 3, 4);
  c.MouseMove(0, 9, 4);
  c.MouseUp(TMouseButton::mbLeft, 0, 9, 4);
  c.Click();
  c.MouseEnter();
  c.MouseLeave();
  EXPECT_EQ(seen, (std::vector<std::string>{"down 3,4", "move 9", "up", "click", "enter", "leave"}));
}

TEST(TCustomControlTest, AnUnhandledWheelGoesToTheDirectionEvent)
{
  // wheelHandles is what OnMouseWheel answers, expected is the trail of events, and handled is the
  // result wanted from DoMouseWheel.
  struct Case {
    bool wheelHandles;
    Integer delta;
    const char* expected;
    bool handled;
  };
  // The sign of delta picks the direction. The 240 row expects one "up", so a larger delta still
  // gives one event per call.
  const std::vector<Case> cases{
      {true, -120, "wheel", true},
      {false, -120, "wheel down", true},
      {false, 240, "wheel up", true},
  };
  for (const Case& k : cases) {
    TCustomControl c;
    std::string seen;
    c.OnMouseWheel = [&](QObject*, TShiftState, Integer, TPoint, bool& handled) {
      seen += "wheel";
      // True ends the matter here and leaves just "wheel" in the trail; false passes the turn on
      // to the direction event.
      handled = k.wheelHandles;
    };
    c.OnMouseWheelDown = [&](QObject*, TShiftState, TPoint, bool& handled) {
      seen += " down";
      handled = true;
    };
    c.OnMouseWheelUp = [&](QObject*, TShiftState, TPoint, bool& handled) {
      seen += " up";
      handled = true;
    };
    EXPECT_EQ(c.DoMouseWheel(0, k.delta, {0, 0}), k.handled);
    EXPECT_EQ(seen, k.expected);
  }
  TCustomControl bare;
  EXPECT_FALSE(bare.DoMouseWheel(0, 120, {0, 0}));  // goes on to the parent
}

TEST(TCustomControlTest, TabStaysWithTheFocusedControl)
{
  QWidget form;
  // Adding the widgets to this layout makes them children of the form, which deletes them; hence
  // no delete below.
  auto* layout = new QVBoxLayout(&form);
  auto* control = new Probe;
  // Gives Tab somewhere to go; with no second focusable widget, the focus would stay put anyway.
  auto* edit = new QLineEdit;
  layout->addWidget(control);
  layout->addWidget(edit);
  std::vector<Word> keys;
  control->OnKeyDown = [&](QObject*, Word& key, TShiftState) { keys.push_back(key); };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  control->SetFocus();
  ASSERT_TRUE(control->Focused());
  // Qt normally uses Tab to move the focus, so the control has to claim the key before OnKeyDown
  // can see it.
  QTest::keyClick(control, Qt::Key_Tab);
  QTest::keyClick(control, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(control->Focused());
  EXPECT_FALSE(edit->hasFocus());
  // Shift+Tab arrives as the Shift key, then Tab with ssShift.
  EXPECT_EQ(keys, (std::vector<Word>{VK_TAB, VK_SHIFT, VK_TAB}));
}

TEST(TCustomControlTest, CursorsComeFromTheScreenTable)
{
  TCustomControl c;
  c.SetCursor(crCross);
  EXPECT_EQ(c.Cursor(), crCross);
  EXPECT_EQ(c.cursor().shape(), Qt::CrossCursor);
  // The number is put in the table before the control selects it, and the control then shows the
  // shape stored there.
  Screen()->SetCursors(1003, QCursor(Qt::PointingHandCursor));
  c.SetCursor(1003);
  EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(Screen()->Cursors(999).shape(), Qt::ArrowCursor);  // unknown: the default
  EXPECT_EQ(Screen()->Cursors(crHourGlass).shape(), Qt::WaitCursor);
}

//! Remembers the components it was told are gone.
class Watcher : public TComponent {
 public:
  using TComponent::TComponent;
  // Holds addresses of objects being destroyed, so entries may be compared but not dereferenced.
  std::vector<QObject*> removed;

 protected:
  void Notification(QObject* AComponent, TOperation Operation) override
  {
    // Other operations are left out, as the test compares the whole list exactly.
    if (Operation == TOperation::opRemove)
      removed.push_back(AComponent);
  }
};

TEST(TComponentTest, RemovalNoticesReachTheWatcher)
{
  // Declared before the watcher, so it outlives the component that names it as owner.
  QObject owner;
  Watcher watcher(&owner);
  EXPECT_EQ(watcher.Owner(), &owner);
  watcher.SetName("watcher");
  EXPECT_EQ(watcher.Name(), QStringLiteral("watcher"));

  auto* watched = new TComponent;
  auto* forgotten = new TComponent;
  watcher.FreeNotification(watched);
  watcher.FreeNotification(watched);  // once only
  watcher.FreeNotification(forgotten);
  watcher.RemoveFreeNotification(forgotten);
  // Taken while the object is alive; after the delete it serves only as an address to compare.
  QObject* const watchedAddress = watched;
  delete watched;
  delete forgotten;
  // One entry covers both rules: the double registration is reported once and the withdrawn one
  // not at all.
  EXPECT_EQ(watcher.removed, std::vector<QObject*>{watchedAddress});
}

TEST(TComponentTest, AWatcherDestroyedFirstHearsNothingLater)
{
  auto watched = std::make_unique<TComponent>();
  {
    // The inner block ends the watcher's life while the watched component is still alive, which is
    // the order under test.
    Watcher watcher;
    watcher.FreeNotification(watched.get());
  }
  watched.reset();  // no call into the destroyed watcher (ASan would see it)
  SUCCEED();
}

}  // namespace
}  // namespace korvane
