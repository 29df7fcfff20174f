// Tests of the object property frame: what it shows of the map's current object, each edit
// posted at once as one undo step and repainted, the rules for locked objects and values
// outside its tables, the address checks and the link between frame and map.
#include "design/ui/korvaneproperty.h"

#include "control/korvane.h"
#include "icons/qelicon.h"
#include "icons/ui/qelviewicon.h"
#include "platform/dialogs.h"
#include "platform/spinedit.h"
#include "support/map_builder.h"
#include "support/test_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace korvane {
namespace {

using namespace korvane::testing;

TQELMapPen pen(TColor color, Byte style, Integer width, Integer flags) { return {color, style, width, flags}; }

struct FrameTest : ::testing::Test {
  FrameTest()
  {
    map.SetBounds(0, 0, 200, 150);
    map.SetKorvaneProperty(&frame);
  }
  ~FrameTest() override { map.SetKorvaneProperty(nullptr); }

  //! Loads the built map and makes object `at` the current one.
  void load(MapBuilder& m, Integer at)
  {
    m.LoadInto(map);
    map.SetUndoArmed(false);
    map.EditObject(at);
    frame.LoadProperty();
  }
  [[nodiscard]] TColor picture(Integer x, Integer y) { return map.Picture().Bitmap().Canvas().Pixels(x, y); }

  ScriptedModalUi ui;
  ScopedModalUi use{ui};
  TKorvane map;
  TKorvaneProperty frame;
};

TEST_F(FrameTest, PolygonShowsItsAttributesAndAddress)
{
  MapBuilder m;
  m.Street(1, "САДОВАЯ").Street(2, "ЛЕНИНА");
  m.Add(Box(10, 10, 60, 60).Kode(41).Plane(-16).Pen(pen(clRed, 1, 80, 1))
            .Brush({clBlue, 5}).Adres(1, "12А", 2, "3"));
  load(m, 0);

  EXPECT_TRUE(frame.Ready());
  EXPECT_EQ(frame.ID->text(), QStringLiteral("41"));
  EXPECT_FALSE(frame.Locked->isChecked());
  EXPECT_EQ(frame.Ploskost->value(), 0);  // layer -16
  EXPECT_EQ(frame.Ploskost1->AsInteger(), -16);
  EXPECT_EQ(frame.Shape1->Color(), clRed);
  EXPECT_EQ(frame.PenStyle->currentText(), QStringLiteral("psDash"));
  EXPECT_EQ(frame.PenCaps->currentText(), QStringLiteral("Square"));
  EXPECT_EQ(frame.QELSpinEdit1->AsInteger(), 80);
  EXPECT_EQ(frame.TrackBar1->value(), 50);  // the track bar stops at its end
  EXPECT_EQ(frame.Shape2->Color(), clBlue);
  EXPECT_EQ(frame.BrushStyle->currentText(), QStringLiteral("bsBDiagonal"));
  EXPECT_EQ(frame.STREET->currentText(), QStringLiteral(u"САДОВАЯ"));
  EXPECT_EQ(frame.House->text(), QStringLiteral(u"12А"));
  EXPECT_EQ(frame.STREET1->currentText(), QStringLiteral(u"ЛЕНИНА"));
  EXPECT_EQ(frame.House1->text(), QStringLiteral("3"));
  EXPECT_FALSE(frame.TabTextVisible());
  EXPECT_FALSE(frame.TabIconVisible());
  EXPECT_TRUE(frame.PenStyle->isEnabled());

  // Saving without touching the width keeps 80, though the track bar shows 50.
  frame.EditTextChange();
  EXPECT_EQ(map.Objects()[0].Pen.Width, 80);
  EXPECT_EQ(map.Objects()[0].Ploskost, -16);
}

TEST_F(FrameTest, LocatingAnObjectReloadsTheFrame)
{
  MapBuilder m;
  m.Add(Box(10, 10, 60, 60).Kode(41)).Add(Box(100, 10, 150, 60).Kode(42));
  load(m, 0);
  ASSERT_EQ(frame.ID->text(), QStringLiteral("41"));
  map.SetXWind(0);
  map.SetYWind(0);
  map.SetScale(100);
  // LocateObject is what the pick instrument's press calls.
  ASSERT_EQ(map.LocateObject(120, 30), 1);
  EXPECT_EQ(frame.ID->text(), QStringLiteral("42"));
}

TEST_F(FrameTest, TextLabelShowsItsPage)
{
  MapBuilder m;
  m.Add(Text(20, 20, 450, "Сквер", 14).Kode(5));
  load(m, 0);

  EXPECT_TRUE(frame.TabTextVisible());
  EXPECT_FALSE(frame.TabIconVisible());
  EXPECT_EQ(frame.FontName->count(), 2);
  EXPECT_EQ(frame.FontName->currentIndex(), 1);
  EXPECT_EQ(frame.FontSize->AsInteger(), 14);
  EXPECT_EQ(frame.AngleText->AsInteger(), 450);
  EXPECT_EQ(frame.AngleText1->value(), 450);
  EXPECT_EQ(frame.EditText->text(), QStringLiteral(u"Сквер"));

  // The paired controls follow each other; the angle goes into the label at once.
  frame.AngleText1->setValue(900);
  EXPECT_EQ(frame.AngleText->AsInteger(), 900);
  TQELMapText text;
  DetailGetText(map.Objects()[0], text);
  EXPECT_EQ(text.Angle, 900);
  frame.EditText->setText(QStringLiteral(u"Парк"));
  DetailGetText(map.Objects()[0], text);
  EXPECT_EQ(text.Text, FromUtf8("Парк"));
}

TEST_F(FrameTest, NoteShowsItsLibraryAndIcon)
{
  TQelIcon& icons = map.BuiltinIcons();
  const AnsiString lib = icons.GetNameLib(0);
  const AnsiString pic = icons.GetNamePic(lib, 3);
  MapBuilder m;
  m.Add(Note(30, 30, lib, pic, "заметка").Kode(9));
  load(m, 0);

  EXPECT_TRUE(frame.TabIconVisible());
  EXPECT_FALSE(frame.TabTextVisible());
  EXPECT_EQ(frame.NameLib->currentIndex(), 0);
  EXPECT_EQ(frame.ViewIcon->QelIcon(), &icons);
  EXPECT_EQ(frame.ViewIcon->NameLib(), AnsiUpperCase(lib));
  EXPECT_EQ(frame.ViewIcon->NomerSelect(), 3);

  // A library the collection does not have: no selection, the grid asked for it anyway.
  MapBuilder other;
  other.Add(Note(30, 30, "NOSUCH", "X").Kode(10));
  load(other, 0);
  EXPECT_EQ(frame.NameLib->currentIndex(), -1);
  EXPECT_EQ(frame.ViewIcon->NameLib(), AnsiString("NOSUCH"));
}

TEST_F(FrameTest, EachEditPostsAsOneUndoStepAndRepaintsTheObject)
{
  MapBuilder m;
  m.Add(Filled(20, 20, 80, 80, clRed).Kode(3));
  load(m, 0);
  map.SetRedrawNeeded(true);
  map.Risovan();
  ASSERT_EQ(picture(50, 50), clRed);
  const Integer steps = map.UndoCount();

  ui.answerColor(clYellow);
  frame.Shape1MouseDown(frame.Shape2);
  EXPECT_EQ(map.Objects()[0].Brush.Color, clYellow);
  EXPECT_EQ(picture(50, 50), clYellow);  // the object's rectangle was drawn again
  EXPECT_EQ(map.UndoCount(), steps + 1);

  frame.TrackBar1->setValue(7);
  EXPECT_EQ(frame.QELSpinEdit1->AsInteger(), 7);
  EXPECT_EQ(map.Objects()[0].Pen.Width, 7);
  EXPECT_EQ(map.UndoCount(), steps + 2);

  frame.Ploskost->setValue(32);  // one save per move
  EXPECT_EQ(frame.Ploskost1->AsInteger(), 16);
  EXPECT_EQ(map.Objects()[0].Ploskost, 16);
  EXPECT_EQ(map.UndoCount(), steps + 3);

  frame.PenCaps->setCurrentIndex(0);
  EXPECT_EQ(map.Objects()[0].Pen.Flags, -1);
  EXPECT_EQ(map.UndoCount(), steps + 4);

  // Each step takes back one edit; the frame follows the map (the buffer is then empty).
  map.Undo();
  EXPECT_EQ(map.Objects()[0].Pen.Flags, 0);
  EXPECT_EQ(map.Objects()[0].Ploskost, 16);
  map.Undo();
  EXPECT_EQ(map.Objects()[0].Ploskost, 0);
  EXPECT_EQ(map.Objects()[0].Pen.Width, 7);
  map.Undo();
  EXPECT_EQ(map.Objects()[0].Pen.Width, m.Objects()[0].Pen.Width);
  map.Undo();
  EXPECT_EQ(map.Objects()[0].Brush.Color, clRed);
  EXPECT_FALSE(frame.PenStyle->isEnabled());  // reloaded with an empty buffer
}

TEST_F(FrameTest, LockedObjectDisablesEverythingButLocked)
{
  MapBuilder m;
  m.Add(Text(20, 20, 0, "Т").Kode(1).Lock());
  load(m, 0);
  const std::vector<QWidget*> controls = {
      frame.ID, frame.Ploskost, frame.Ploskost1, frame.QELSpinEdit1, frame.TrackBar1, frame.Shape1,
      frame.PenStyle, frame.PenCaps, frame.Shape2, frame.BrushStyle, frame.STREET, frame.House,
      frame.STREET1, frame.House1, frame.Button1, frame.FontName, frame.FontSize, frame.AngleText,
      frame.AngleText1, frame.EditText, frame.NameLib, frame.ViewIcon};
  for (QWidget* w : controls)
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  EXPECT_TRUE(frame.Locked->isEnabled());
  EXPECT_TRUE(frame.Locked->isChecked());

  // Unticking saves the object unlocked and enables the controls.
  frame.Locked->click();
  EXPECT_FALSE(map.Objects()[0].Lock);
  for (QWidget* w : controls)
    EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();

  // An empty buffer disables them as well.
  map.Undo();
  EXPECT_TRUE(map.Objects()[0].Lock);
  EXPECT_FALSE(frame.EditText->isEnabled());
  EXPECT_TRUE(frame.Locked->isEnabled());
}

TEST_F(FrameTest, ValuesOutsideTheTablesLeaveThePreviousChoice)
{
  MapBuilder m;
  m.Add(Box(0, 0, 10, 10).Kode(1).Pen(pen(clBlack, 2, 1, 0)).Brush({clWhite, 7}));
  m.Add(Box(0, 0, 10, 10).Kode(2).Pen(pen(clBlack, 9, 1, 5)).Brush({clWhite, 200}));
  load(m, 0);
  ASSERT_EQ(frame.PenStyle->currentText(), QStringLiteral("psDot"));
  ASSERT_EQ(frame.BrushStyle->currentText(), QStringLiteral("bsDiagCross"));
  ASSERT_EQ(frame.PenCaps->currentText(), QStringLiteral("Standart"));

  map.EditObject(1);
  frame.LoadProperty();
  EXPECT_EQ(frame.PenStyle->currentText(), QStringLiteral("psDot"));
  EXPECT_EQ(frame.BrushStyle->currentText(), QStringLiteral("bsDiagCross"));
  EXPECT_EQ(frame.PenCaps->currentText(), QStringLiteral("Standart"));
  // The next save writes what the lists show.
  frame.EditTextChange();
  EXPECT_EQ(map.Objects()[1].Pen.Style, 2);
  EXPECT_EQ(map.Objects()[1].Brush.Style, 7);
  EXPECT_EQ(map.Objects()[1].Pen.Flags, 0);
}

TEST_F(FrameTest, TableLookupsAndOptimalColour)
{
  struct Row { int position; int pen; };
  for (const Row r : {Row{0, 5}, Row{1, 1}, Row{2, 3}, Row{3, 4}, Row{4, 2}, Row{5, 6}, Row{6, 0}}) {
    frame.SelectPenStyle(r.pen);
    EXPECT_EQ(frame.PenStyle->currentIndex(), r.position);
    EXPECT_EQ(frame.GetPenStyle(), r.pen);
  }
  for (int pos = 0; pos < 8; ++pos) {
    frame.SelectBrushStyle(ArrayBrushStyle[std::size_t(pos)]);
    EXPECT_EQ(frame.BrushStyle->currentIndex(), pos);
  }
  EXPECT_EQ(TKorvaneProperty::GetOptimalColor(0x0000FFFF), 0u);
  EXPECT_EQ(TKorvaneProperty::GetOptimalColor(0x00800000), 0xFFFFFFu);
}

TEST_F(FrameTest, AddressIsAppliedOnlyWhenSoundAndHouseNumbersAreCut)
{
  MapBuilder m;
  m.Street(1, "САДОВАЯ");
  m.Add(Box(0, 0, 10, 10).Kode(1).Adres(1, "5"));
  load(m, 0);

  // A street name the map's code page cannot hold is refused with a message.
  frame.STREET->setEditText(QStringLiteral(u"街道"));
  frame.Button1Click();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral(u"Название улицы")));
  EXPECT_EQ(map.GetStreetName(map.Objects()[0].AdresData->Ulica), FromUtf8("САДОВАЯ"));

  // A longer name than the directory holds is cut by the edit to what it can hold.
  frame.STREET->setEditText(QString(41, QChar(u'Ж')));
  EXPECT_EQ(frame.STREET->currentText().size(), 40);

  // A sound name is stored in capitals; an 8-character house number keeps its first 6.
  frame.STREET->setEditText(QStringLiteral(u"лесная"));
  frame.House->setMaxLength(32767);  // as a host might, or as text pasted around the limit
  frame.House->setText(QStringLiteral("12345678"));
  frame.Button1Click();
  EXPECT_EQ(ui.messages().size(), 1u);
  ASSERT_TRUE(map.Objects()[0].AdresData);
  EXPECT_EQ(map.GetStreetName(map.Objects()[0].AdresData->Ulica), FromUtf8("ЛЕСНАЯ"));
  EXPECT_EQ(map.Objects()[0].AdresData->Dom, AnsiString("123456"));
}

TEST_F(FrameTest, SpinEditsBoundWhatIsEntered)
{
  MapBuilder m;
  m.Add(Box(0, 0, 10, 10).Kode(1));
  load(m, 0);
  frame.QELSpinEdit1->SetValue(250000);
  EXPECT_EQ(map.Objects()[0].Pen.Width, 100000);
  frame.Ploskost1->SetValue(-40);
  EXPECT_EQ(map.Objects()[0].Ploskost, -16);
  EXPECT_EQ(frame.House->maxLength(), 6);
  EXPECT_EQ(frame.EditText->maxLength(), 70);
}

TEST_F(FrameTest, LinkFollowsBothSides)
{
  EXPECT_EQ(map.KorvaneProperty(), &frame);
  EXPECT_EQ(frame.Link(), &map);
  {
    TKorvane second;
    second.SetKorvaneProperty(&frame);  // leaves the first map
    EXPECT_EQ(map.KorvaneProperty(), nullptr);
    EXPECT_EQ(frame.Link(), &second);
  }
  EXPECT_EQ(frame.Link(), nullptr);  // the map's destructor unlinked it
  frame.LoadProperty();              // nothing without a link
  frame.SaveProperty();
  {
    auto other = std::make_unique<TKorvaneProperty>();
    map.SetKorvaneProperty(other.get());
    other.reset();
    EXPECT_EQ(map.KorvaneProperty(), nullptr);
  }
}

}  // namespace
}  // namespace korvane
