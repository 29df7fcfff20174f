// Tests of TMyImage: size and DestRect of a new control, copying the picture to the screen
// whole and in part, SetPicture, and the keys a focused control receives.
#include "view/myimage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace korvane {
namespace {

TColor pixelAt(const QImage& image, int x, int y) { return FromQRgb(image.pixel(x, y)); }

//! A control whose picture is 100 x 80 and blue.
class BlueImage : public TMyImage {
 public:
  BlueImage()
  {
    SetWidth(100);
    SetHeight(80);
    // The bitmap has its own size, separate from the control's, and needs it before the fill,
    // since an unsized bitmap has no pixels to paint.
    Picture().Bitmap().SetHeight(80);
    Picture().Bitmap().SetWidth(100);
    // GetCanvas draws into the picture, whereas GetEkranCanvas, used in the tests below, draws on
    // the screen side.
    GetCanvas().Brush.SetColor(clBlue);
    GetCanvas().FillRect(Rect(0, 0, 100, 80));
  }
};

TEST(TMyImageTest, NewControlIs305SquareWithAnUnsizedPicture)
{
  TMyImage image;
  EXPECT_EQ(image.Width(), 305);
  EXPECT_EQ(image.Height(), 305);
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 0, 0));
  // Checked after DestRect, so this also shows that asking for the rectangle does not create a
  // graphic.
  EXPECT_EQ(image.Picture().Graphic(), nullptr);
}

TEST(TMyImageTest, DestRectFollowsThePicture)
{
  BlueImage image;
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 100, 80));
}

TEST(TMyImageTest, PaintDrawsThePictureAtTheOrigin)
{
  BlueImage image;
  const QImage shown = image.grab().toImage();
  EXPECT_EQ(pixelAt(shown, 0, 0), clBlue);
  // The last pixel of a 100 x 80 picture, as the right and bottom edges of a Rect are exclusive.
  EXPECT_EQ(pixelAt(shown, 99, 79), clBlue);
}

TEST(TMyImageTest, AnEmptyPictureDrawsNothing)
{
  TMyImage image;
  image.SetWidth(20);
  image.SetHeight(20);
  (void)image.grab();
  // The red is put straight on the screen canvas. If painting an empty picture cleared or filled
  // anything, the second grab would lose it.
  image.GetEkranCanvas().Brush.SetColor(clRed);
  image.GetEkranCanvas().FillRect(Rect(0, 0, 20, 20));
  image.Invalidate();
  EXPECT_EQ(pixelAt(image.grab().toImage(), 10, 10), clRed);
}

TEST(TMyImageTest, PaintRectEkranCopiesExactlyThatRectangle)
{
  BlueImage image;
  (void)image.grab();
  TCanvas& screen = image.GetEkranCanvas();
  screen.Brush.SetColor(clWhite);
  // White hides the blue left by the first grab, so blue pixels seen later can only come from the
  // partial copy.
  screen.FillRect(Rect(0, 0, 100, 80));
  image.PaintRectEkran(Rect(10, 20, 30, 25));
  const QImage shown = image.grab().toImage();
  struct Probe {
    int x, y;
    TColor expected;
  };
  // Rect(10, 20, 30, 25) covers x 10 to 29 and y 20 to 24. The probes take two opposite corners
  // inside, their neighbours just outside, and a distant point that would be blue if the whole
  // picture had been repainted.
  for (const Probe& p : std::vector<Probe>{{10, 20, clBlue},
                                           {29, 24, clBlue},
                                           {9, 20, clWhite},
                                           {30, 24, clWhite},
                                           {10, 19, clWhite},
                                           {29, 25, clWhite},
                                           {60, 60, clWhite}})
    EXPECT_EQ(pixelAt(shown, p.x, p.y), p.expected) << p.x << "," << p.y;
}

TEST(TMyImageTest, SetPictureCopiesIntoTheControlsOwnPicture)
{
  TPicture source;
  source.Bitmap().SetSize(4, 3);
  TMyImage image;
  image.SetPicture(source);
  // Resizing the source afterwards must not show through: a shared bitmap would make DestRect 9 x
  // 9.
  source.Bitmap().SetSize(9, 9);
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 4, 3));
  // An empty picture empties the control's, whose canvas stays the same object.
  TCanvas* canvas = &image.GetCanvas();
  image.SetPicture(TPicture());
  EXPECT_EQ(image.DestRect(), Rect(0, 0, 0, 0));
  // Code that holds a reference to the canvas can go on using it after the picture is replaced.
  EXPECT_EQ(&image.GetCanvas(), canvas);
}

//! Records the keys and characters its handlers receive.
class KeyProbe : public TMyImage {
 public:
  void KeyDown(Word& Key, TShiftState Shift) override
  {
    // Recorded before the base class runs, because Key is passed by reference and may be changed
    // there.
    keys.push_back(Key);
    TMyImage::KeyDown(Key, Shift);
  }
  void KeyPress(char& Key) override
  {
    chars.push_back(Key);
    TMyImage::KeyPress(Key);
  }
  std::vector<Word> keys;
  std::vector<char> chars;
};

TEST(TMyImageTest, FocusedControlReceivesArrowsKeysAndCharacters)
{
  struct Case {
    Qt::Key key;
    QString text;
    Word vk;
    int ch;  // -1: no character
  };
  const std::vector<Case> cases{
      {Qt::Key_Left, {}, VK_LEFT, -1},
      {Qt::Key_Up, {}, VK_UP, -1},
      {Qt::Key_Right, {}, VK_RIGHT, -1},
      {Qt::Key_Down, {}, VK_DOWN, -1},
      {Qt::Key_Delete, {}, VK_DELETE, -1},
      {Qt::Key_A, QStringLiteral("a"), Word('A'), 'a'},
      {Qt::Key_Return, QStringLiteral("\r"), VK_RETURN, '\r'},
      {Qt::Key_Escape, QStringLiteral("\x1b"), VK_ESCAPE, 0x1B},
      {Qt::Key_Tab, QStringLiteral("\t"), VK_TAB, '\t'},
      {Qt::Key(0x0416), QString::fromUtf8("ж"), 0, 0xE6},  // Qt's key of Ж; ж is 0xE6 in 1251
  };
  // In a form with a default button, so that a dialog's own key handling would have a
  // reason to take Return, Escape or Tab.
  QWidget form;
  // The layout hands both widgets to the form, which deletes them, so the raw pointers need no
  // cleanup.
  auto* layout = new QVBoxLayout(&form);
  auto* probe = new KeyProbe;
  auto* button = new QPushButton(QStringLiteral("OK"));
  button->setDefault(true);
  layout->addWidget(probe);
  layout->addWidget(button);
  form.show();
  // Focus is requested once the window is really shown; a hidden widget cannot hold it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  probe->SetFocus();
  for (const Case& c : cases) {
    probe->keys.clear();
    probe->chars.clear();
    // sendKeyEvent takes the text explicitly, which lets a case pair a key with a character
    // outside ASCII.
    QTest::sendKeyEvent(QTest::Press, probe, c.key, c.text, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, probe, c.key, c.text, Qt::NoModifier);
    // Tab is the critical case: ordinary focus handling would move on to the button.
    EXPECT_TRUE(probe->Focused()) << c.key;
    // The Cyrillic case has vk 0, which leaves its key code unchecked and tests the character
    // alone. For the others exactly one entry is expected, so the release must not count as a
    // second key down.
    if (c.vk != 0) {
      EXPECT_EQ(probe->keys, std::vector<Word>{c.vk}) << c.key;
    }
    if (c.ch >= 0)
      EXPECT_EQ(probe->chars, std::vector<char>{char(c.ch)}) << c.key;
    else
      EXPECT_TRUE(probe->chars.empty()) << c.key;
  }
}

TEST(TMyImageTest, KeyClickReachesTheHostsKeyEvents)
{
  TMyImage image;
  std::vector<Word> down, up;
  std::vector<char> typed;
  image.OnKeyDown = [&](QObject*, Word& key, TShiftState) { down.push_back(key); };
  image.OnKeyUp = [&](QObject*, Word& key, TShiftState) { up.push_back(key); };
  image.OnKeyPress = [&](QObject*, char& key) { typed.push_back(key); };
  image.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&image));
  image.SetFocus();
  QTest::keyClick(&image, Qt::Key_Right);
  // The key code is that of the upper-case letter while the character keeps its case: 'X' in down
  // and up, 'x' in typed. The arrow before it has no text and so adds nothing to typed.
  QTest::keyClick(&image, 'x');
  EXPECT_EQ(down, (std::vector<Word>{VK_RIGHT, Word('X')}));
  EXPECT_EQ(up, (std::vector<Word>{VK_RIGHT, Word('X')}));
  EXPECT_EQ(typed, std::vector<char>{'x'});
}

}  // namespace
}  // namespace korvane
