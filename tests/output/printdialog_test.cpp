// Tests of the print dialog, scripted through the modal seam: what it loads and saves, the
// controls that depend on the region and the scale choice, the live copy by the timer, the
// title, the texture from the clipboard, and how PrintSetup prints by the way it is closed.
#include "output/ui/printdialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "output/printdevice.h"
#include "output_fixtures.h"

namespace korvane {
namespace {

// Holds one scripted UI, settings object and dialog per test. Declaration order matters: ui must
// exist before use wraps it, and settings is destroyed after the dialog that keeps a pointer to
// it.
class PrintDialogTest : public ::testing::Test {
 protected:
  PrintDialogTest()
  {
    dialog.Settings = &settings;
  }
  //! Shows the dialog; script fills it in and answers how it is closed.
  TModalResult show(const std::function<TModalResult(TQelMapPrint&)>& script, QString& title)
  {
    // The answer is registered before ShowDialog, which needs it once the dialog goes modal. The
    // script gets the fixture's typed dialog instead of the QDialog passed in; capturing by
    // reference is enough because both calls finish inside this method.
    ui.answerModal([&](QDialog&) { return script(dialog); });
    return dialog.ShowDialog(title);
  }

  ScriptedModalUi ui;
  ScopedModalUi use{ui};
  tQelMapPrinterSettings settings;
  TQelMapPrint dialog;
};

TEST_F(PrintDialogTest, PrintingWithTheDefaultsKeepsTheBorderWidth)
{
  QString title = QStringLiteral("Город");
  const TModalResult r = show([](TQelMapPrint& d) {
    d.Button2->click();
    return d.result();
  }, title);
  EXPECT_EQ(r, mrOk);
  // 0.3 has no exact binary form, so the comparison allows a few units in the last place.
  EXPECT_FLOAT_EQ(settings.BorderWidth(), 0.3f);
  EXPECT_EQ(settings.LeftMargin(), 20);
  EXPECT_EQ(settings.BottomMargin(), 40);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
}

TEST_F(PrintDialogTest, TheRegionDecidesThePageControlsAndTheLayoutButton)
{
  QString title;
  show([](TQelMapPrint& d) {
    // isHidden reports a control's own hidden state, while isVisible would also be false whenever
    // its parent is not on screen.
    EXPECT_FALSE(d.Button4->isEnabled());
    EXPECT_TRUE(d.PageX->isHidden());
    EXPECT_TRUE(d.Label11->isHidden());
    EXPECT_TRUE(d.MashtabPrint->isHidden());
    d.OblastAll->setChecked(true);
    EXPECT_TRUE(d.Button4->isEnabled());
    EXPECT_FALSE(d.PageX->isHidden());
    EXPECT_FALSE(d.SpeedButton4->isHidden());
    // A nonzero page first, so that the 0 after the click proves a reset and not just the initial
    // value.
    d.PageX->setValue(3);
    d.SpeedButton4->click();
    EXPECT_EQ(d.PageX->value(), 0);
    return mrCancel;
  }, title);
}

TEST_F(PrintDialogTest, ACustomScaleIsTakenAtTheNextTick)
{
  QString title;
  show([](TQelMapPrint& d) {
    d.MashtabCustom->setChecked(true);
    EXPECT_FALSE(d.MashtabPrint->isHidden());
    d.MashtabPrint->setValue(2000);
    // Calls the timer handler directly, so the test does not wait for real time. The dialog is
    // then cancelled, so the settings below have to come from this tick and not from an OK.
    d.Timer1Timer();
    return mrCancel;
  }, title);
  EXPECT_EQ(settings.MashtabPrint(), S_Custom);
  EXPECT_EQ(settings.CustomMashtab(), 2000);
}

TEST_F(PrintDialogTest, CancellingKeepsWhatTheTimerCopiedAndTheTitle)
{
  QString title = QStringLiteral("Город");
  const TModalResult r = show([](TQelMapPrint& d) {
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("Город"));
    // The margin is expected to arrive as 35: the fraction is cut off, where rounding would give
    // 36.
    d.LeftMargin->setValue(35.7);
    d.Edit1->setText(QStringLiteral("Центр"));
    d.Timer1Timer();
    d.Button3->click();
    return d.result();
  }, title);
  EXPECT_EQ(r, mrCancel);
  EXPECT_EQ(settings.LeftMargin(), 35);
  // The title is passed by reference both ways: it filled Edit1 on entry and takes the edited text
  // back even after a cancel.
  EXPECT_EQ(title, QStringLiteral("Центр"));
}

TEST_F(PrintDialogTest, TheClipboardMustHoldAPicture)
{
  // The clipboard holds text rather than nothing, so the refusal must come from the kind of
  // content.
  QGuiApplication::clipboard()->setText(QStringLiteral("текст"));
  dialog.LoadParam();
  dialog.SpeedButton2Click();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, QStringLiteral("В буфере обмена нет картинки BITMAP !"));
  EXPECT_EQ(dialog.Texture().Graphic(), nullptr);

  QImage picture(8, 6, QImage::Format_RGB32);
  picture.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(picture);
  dialog.SpeedButton2Click();
  ASSERT_NE(dialog.Texture().Graphic(), nullptr);
  EXPECT_EQ(dialog.Texture().Width(), 8);
  // The texture reaches the settings through SaveParam; width is checked in the dialog and height
  // in the settings, so both sides are seen.
  dialog.SaveParam();
  EXPECT_EQ(settings.PaperTexture().Height(), 6);
  dialog.SpeedButton3Click();  // "Очистить"
  dialog.SaveParam();
  EXPECT_EQ(settings.PaperTexture().Graphic(), nullptr);
  // The clipboard is shared by the whole process, so the picture must not remain for later tests.
  QGuiApplication::clipboard()->clear();
}

TEST(PrintSetup, TheWayOutDecidesWhatPrints)
{
  const struct {
    const char* button;
    bool printed;
    bool layout;
  } cases[] = {{"Button2", true, false}, {"Button4", true, true}, {"Button3", false, false}};
  for (const auto& c : cases) {
    // Map, printer and UI are new for each case, so output logged by one button cannot satisfy the
    // next.
    TKorvane map;
    map.SetBounds(0, 0, 400, 300);
    map.SetNameMap(UnicodeToAnsi(QStringLiteral("Город")));
    TKorvaneTestAccess::add(map, output_fixtures::Filled(10, 10, 300, 200, clRed));
    RecordingPrintDevice printer;
    map.SetPrintDevice(&printer);
    map.PrinterSettings().SetPrintRegion(AllMap);
    ScriptedModalUi ui;
    const ScopedModalUi use(ui);
    QString title;
    ui.answerModal([&](QDialog& d) {
      auto& dialog = static_cast<TQelMapPrint&>(d);
      title = dialog.Edit1->text();
      // The lookup goes by object name, so the dialog's buttons must carry the names listed in the
      // table.
      d.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
      return d.result();
    });
    map.Print();
    EXPECT_EQ(title, QStringLiteral("Город"));
    EXPECT_EQ(!printer.log().empty(), c.printed) << c.button;
    const bool layout = !printer.lines("text font=Liberation Sans").empty() &&
                        [&] {
                          for (const std::string& t : printer.lines("text "))
                            if (t.find("Макет распечатки") != std::string::npos)
                              return true;
                          return false;
                        }();
    EXPECT_EQ(layout, c.layout) << c.button;
  }
}

TEST(PrintSetup, ThePreviewIsTheFirstPageAsItPrints)
{
  TKorvane map;
  map.SetBounds(0, 0, 400, 300);
  // The square is centred on (200, 150), the middle of the 400 x 300 view.
  TKorvaneTestAccess::add(map, output_fixtures::Filled(150, 100, 250, 200, clRed));
  RecordingPrintDevice printer(4960, 7016, 600);
  map.SetPrintDevice(&printer);
  ScriptedModalUi ui;
  const ScopedModalUi use(ui);
  QImage page;
  ui.answerModal([&](QDialog& d) {
    auto& dialog = static_cast<TQelMapPrint&>(d);
    // A fatal ASSERT is not possible here, because it expands to a plain return and this lambda
    // returns a value; hence the check is repeated as an if.
    EXPECT_TRUE(bool(dialog.PagePreview));
    if (dialog.PagePreview)
      page = dialog.PagePreview(*dialog.Settings);
    return mrCancel;
  });
  map.PrintSetup();
  ASSERT_FALSE(page.isNull());
  // The page is scaled from 600 to 96 dots per inch: 4960 * 96 / 600 is 793 in integer arithmetic.
  EXPECT_EQ(page.width(), 4960 * 96 / 600);
  // The red square around the view centre lies in the middle of the printable area.
  EXPECT_EQ(page.pixel(page.width() / 2, page.height() * 3 / 7) & 0xFFFFFF, 0xFF0000u);
  EXPECT_TRUE(printer.log().empty()) << "the preview does not print";
  EXPECT_FALSE(map.Printing());
}

}  // namespace
}  // namespace korvane
