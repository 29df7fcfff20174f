// Tests of the edit buffer through the map control: appending, loading, posting (centres,
// addresses, empty objects), deleting, cloning, the object rectangle and size, the sharing
// of data between the buffer and the stored object, and bad positions.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "edit/editbuffer.h"
#include "edit_support.h"
#include "platform/dialogs.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using namespace edittest;
using fixtures::EveryKindMap;

// Checks the edit buffer by driving the map control and reading back the stored list, the header,
// the undo count and the scripted message boxes. EditObject or AppendObject fills the buffer, the
// Detail and Tek calls change it, and PostObject writes it to the list; changes to vertices reach
// the stored object at once, since the two share them, while record fields and the box wait for
// the post. The fixture loads EveryKindMap afresh for each test, and many tests name its objects
// by position, so reordering that map breaks them.
const QString kEmptyBuffer = QStringLiteral("Ошибка ! Нет объекта в буфере редактирования !");

class EditBufferTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    map.resize(400, 300);
    LoadContent(map, EveryKindMap());
  }
  //! Object 0, the polygon (10,10)-(20,20), with a pen of no width: its box is its vertices.
  void thinPolygon()
  {
    // No undo is armed, so this records no step, and object 0 stays loaded in the buffer;
    // SizeOfTheBuffer relies on both.
    map.EditObject(0);
    map.TekObject().Pen.Width = 0;
    map.PostObject();
  }
  //! Appends a polygon with the given vertices through the buffer.
  void appendPolygon(const std::vector<TQELMapPixel>& pts)
  {
    map.SetInstrument(iPolygon);
    map.AppendObject();
    for (std::size_t i = 0; i < pts.size(); ++i)
      map.DetailInsCoo(Integer(i), pts[i].X, pts[i].Y);
    map.PostObject();
  }

  // Declared before the map so that the map is destroyed first, while the scripted dialogs are
  // still in place.
  ScriptedModalUi ui;
  ScopedModalUi useUi{ui};
  TKorvane map;
};

TEST_F(EditBufferTest, AppendTakesTheKindOfTheInstrument)
{
  // Rectangles are stored as polygons, and iPick, iMeasure and iLinza also give a polygon rather
  // than an error or an empty buffer.
  const std::vector<std::pair<TInstrument, Byte>> table{
      {iPolygon, okPolygon}, {iRectangle, okPolygon}, {iLine, okLine},      {iPixel, okPixel},
      {iBezier, okBezier},   {iEllipse, okEllipse},   {iText, okText},      {iBitmap, okBitmap},
      {iZametka, okZametka}, {iPick, okPolygon},      {iMeasure, okPolygon}, {iLinza, okPolygon}};
  for (const auto& [instrument, kind] : table) {
    map.SetInstrument(instrument);
    map.AppendObject();
    EXPECT_EQ(map.TekObject().Tag, kind) << int(instrument);
    EXPECT_EQ(map.NomerEdit(), map.GetCount());
    EXPECT_EQ(map.TekObject().Kode, map.Header().LastCode);
    EXPECT_EQ(map.TekObject().Pen, map.TekPen());
    EXPECT_EQ(map.TekObject().Brush, map.TekBrush());
    EXPECT_TRUE(map.TekObjectActive());
  }
}

// An object without vertices is dropped quietly: both events fire, but the count and LastCode
// stay, so no code is used up.
TEST_F(EditBufferTest, PickPostOfAnEmptyObjectStoresNothingYetFiresBothEvents)
{
  int before = 0, after = 0, appended = 0;
  map.OnBeforePostObject = [&](QObject*) { ++before; };
  map.OnAfterPostObject = [&](QObject*) { ++after; };
  map.OnAfterAppendObject = [&](QObject*) { ++appended; };
  const Integer count = map.GetCount();
  const Integer lastCode = map.Header().LastCode;
  map.SetInstrument(iPick);
  map.AppendObject();
  map.PostObject();
  EXPECT_EQ(appended, 1);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(map.GetCount(), count);
  EXPECT_EQ(map.Objects().Count(), count);
  EXPECT_EQ(map.Header().LastCode, lastCode);
  EXPECT_LE(map.MinX(), 0);
  EXPECT_LE(map.MinY(), 0);
  EXPECT_GE(map.MaxX(), 0);
  EXPECT_GE(map.MaxY(), 0);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(EditBufferTest, AnEmptyLabelIsNotStored)
{
  const Integer count = map.GetCount();
  map.SetInstrument(iText);
  map.AppendObject();
  map.DetailPutText(TQELMapText{5, 5, 0, 0, 10, {}});
  // Shows that the label has points, so it is the empty text that keeps it out of the list.
  ASSERT_GT(map.TekObject().Count, 0);
  map.PostObject();
  EXPECT_EQ(map.GetCount(), count);
}

TEST_F(EditBufferTest, PostOfAnEmptyBufferShowsTheErrorBoxOnly)
{
  int events = 0;
  map.OnBeforePostObject = [&](QObject*) { ++events; };
  map.OnAfterPostObject = [&](QObject*) { ++events; };
  const QByteArray bytes = SavedBytes(map);
  map.PostObject();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, kEmptyBuffer);
  EXPECT_EQ(ui.messages()[0].type, TMsgDlgType::mtError);
  EXPECT_EQ(ui.messages()[0].buttons, TMsgDlgButtons(mbOK));
  EXPECT_EQ(events, 0);
  EXPECT_EQ(SavedBytes(map), bytes);
}

TEST_F(EditBufferTest, ANewObjectIsCentredAndStoredAtTheEnd)
{
  const Integer count = map.GetCount();
  const Integer lastCode = map.Header().LastCode;
  appendPolygon({{100, 200}, {140, 200}, {140, 260}, {100, 260}});
  ASSERT_EQ(map.GetCount(), count + 1);
  EXPECT_EQ(map.NomerEdit(), count);
  EXPECT_EQ(map.Header().LastCode, lastCode + 1);
  const TQELMapObjectMem& o = map.Objects()[count];
  // The object takes the old LastCode and the header moves one on: LastCode is the next free code,
  // not the last one used.
  EXPECT_EQ(o.Kode, lastCode);
  // The middle of the box: (100 + 140) / 2 = 120 and (200 + 260) / 2 = 230.
  EXPECT_FLOAT_EQ(o.CentreX, 120);
  EXPECT_FLOAT_EQ(o.CentreY, 230);
  EXPECT_FLOAT_EQ(o.X2, 140);
  EXPECT_GE(map.MaxY(), 260);
  EXPECT_TRUE(IndexMismatch(map).empty());
}

TEST_F(EditBufferTest, ANewLabelIsCentredOnItsAnchor)
{
  map.SetInstrument(iText);
  map.AppendObject();
  map.DetailPutText(TQELMapText{70, 90, 0, 0, 10, "Label"});
  map.PostObject();
  const TQELMapObjectMem& o = map.Objects()[map.GetCount() - 1];
  // A label's centre is its anchor point rather than the middle of its box, which would depend on
  // the size of the text.
  EXPECT_FLOAT_EQ(o.CentreX, o.X);
  EXPECT_FLOAT_EQ(o.CentreY, o.Y);
  EXPECT_FLOAT_EQ(o.X, 70);
}

TEST_F(EditBufferTest, PostingAnExistingObjectKeepsItsCentreUntilReset)
{
  thinPolygon();  // the polygon (10,10)-(20,20) with its centre at (15, 15.5)
  // With vertex 2 at (40,40) the box becomes (10,10)-(40,40). Its middle, 25, becomes the centre
  // only after ResetObjectCentre, and reaches the list only with the second post.
  map.DetailPutCoo(2, 40, 40);
  map.PostObject();
  EXPECT_FLOAT_EQ(map.Objects()[0].CentreX, 15);
  EXPECT_FLOAT_EQ(map.Objects()[0].CentreY, 15.5f);
  EXPECT_FLOAT_EQ(map.Objects()[0].X2, 40);
  map.ResetObjectCentre(map.TekObject());
  map.PostObject();
  EXPECT_FLOAT_EQ(map.Objects()[0].CentreX, 25);
  EXPECT_FLOAT_EQ(map.Objects()[0].CentreY, 25);
}

TEST_F(EditBufferTest, TheAddressTextsBecomeTheAddressRecord)
{
  struct Case {
    const char* street1;
    const char* dom1;
    const char* street2;
    const char* dom2;
    bool adres;
    const char* ulica;   // expected first street name
    const char* dom;
    // When true, the second street is checked against a fixed АРБАТ, so a new row with two streets
    // must use that name.
    bool second;
    const char* dom1Stored;
  };
  // A house number without a street gives no address. A second street alone moves to first place
  // with its number, trimmed from " 7 " to "7". Names are put in capitals, and a house number is
  // cut to six characters, 12345678 becoming 123456.
  const std::vector<Case> table{
      {"", "", "", "", false, "", "", false, ""},
      {"  ", "1", " ", "2", false, "", "", false, ""},
      {"", "", "Арбат", " 7 ", true, "АРБАТ", "7", false, ""},
      {"ленина", "12345678", "арбат", "3", true, "ЛЕНИНА", "123456", true, "3"},
  };
  // The rows run on one object, so each also checks that the previous row's address is replaced;
  // all four texts are set because EditObject loads the stored ones.
  for (const Case& c : table) {
    map.EditObject(0);
    map.TekStreet1() = FromUtf8(c.street1);
    map.TekDom1() = FromUtf8(c.dom1);
    map.TekStreet2() = FromUtf8(c.street2);
    map.TekDom2() = FromUtf8(c.dom2);
    map.PostObject();
    const TQELMapObjectMem& o = map.Objects()[0];
    SCOPED_TRACE(std::string(c.street1) + "|" + c.street2);
    EXPECT_EQ(o.Adres, c.adres);
    EXPECT_EQ(bool(o.AdresData), c.adres);
    if (!o.AdresData)
      continue;
    EXPECT_EQ(map.GetStreetName(o.AdresData->Ulica), FromUtf8(c.ulica));
    EXPECT_EQ(o.AdresData->Dom, FromUtf8(c.dom));
    if (c.second) {
      EXPECT_EQ(map.GetStreetName(o.AdresData->Ulica1), FromUtf8("АРБАТ"));
      EXPECT_EQ(o.AdresData->Dom1, FromUtf8(c.dom1Stored));
    } else {
      EXPECT_EQ(o.AdresData->Ulica1, -1);
      EXPECT_TRUE(o.AdresData->Dom1.empty());
    }
  }
}

TEST_F(EditBufferTest, ANewStreetNameGetsANewCodeWhenPosted)
{
  const Integer next = map.Header().LastCodeStreet;
  // The name must be missing from the fixture, or posting would reuse its code and the test would
  // prove nothing.
  ASSERT_LT(map.FindStreetKod(FromUtf8("САДОВАЯ")), 0);
  map.EditObject(0);
  map.TekStreet1() = FromUtf8("Садовая");
  map.TekDom1() = "5";
  map.PostObject();
  EXPECT_EQ(map.Objects()[0].AdresData->Ulica, next);
  EXPECT_EQ(map.FindStreetKod(FromUtf8("САДОВАЯ")), next);
  EXPECT_EQ(map.Header().LastCodeStreet, next + 1);
}

TEST_F(EditBufferTest, DetailChangesShowAtOnceRecordFieldsOnlyWhenPosted)
{
  map.EditObject(0);
  map.DetailPutCoo(0, -50, -60);
  EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).X, -50);  // the same vertices
  // Without this the posted box would reach half a pen further, to -51.5 with the width of 3,
  // instead of -50.
  map.TekObject().Pen.Width = 0;
  map.TekObject().Ploskost = 7;
  EXPECT_EQ(map.Objects()[0].Pen.Width, 3);
  EXPECT_EQ(map.Objects()[0].Ploskost, -3);
  EXPECT_FLOAT_EQ(map.Objects()[0].X, 10 - 1.5f);  // the stored box (with half the pen) waits
  map.PostObject();
  EXPECT_EQ(map.Objects()[0].Pen.Width, 0);
  EXPECT_EQ(map.Objects()[0].Ploskost, 7);
  EXPECT_FLOAT_EQ(map.Objects()[0].X, -50);
  EXPECT_TRUE(IndexMismatch(map).empty());
}

TEST_F(EditBufferTest, NothingTheListRefersToIsFreedByTheBuffer)
{
  map.EditObject(0);
  const auto detail = map.Objects()[0].Detail;
  map.AppendObject();  // the buffer lets go without freeing
  EXPECT_EQ(map.Objects()[0].Detail, detail);
  EXPECT_EQ(map.Objects()[0].vertexCount(), 4);
  // The other way round: a deleted object's data lives on in the buffer that shares it.
  map.EditObject(2);
  map.DeleteObject(2, true);
  // Deleting the object under edit switches the buffer off but leaves its vertices readable.
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_EQ(map.TekObject().vertexCount(), 2);
  EXPECT_FLOAT_EQ(map.TekObject().vertex(1).X, 6);
}

TEST_F(EditBufferTest, DeletingTheLastObjectMovesNomerEditAndKeepsTheExtentWhenAsked)
{
  const Integer count = map.GetCount();
  map.SelectedObjects() = {1, 2};
  map.SetSelectedObject(true);
  map.EditObject(count - 1);
  const MapExtent extent = map.Extent();
  // False keeps the extent as it was; the position under edit falls back to the new last object.
  map.DeleteObject(count - 1, false);
  EXPECT_EQ(map.GetCount(), count - 1);
  EXPECT_EQ(map.NomerEdit(), count - 2);
  EXPECT_FALSE(map.TekObjectActive());
  EXPECT_FALSE(map.SelectedObject());
  EXPECT_TRUE(map.SelectedObjects().empty());
  EXPECT_EQ(map.Extent(), extent);
  EXPECT_TRUE(IndexMismatch(map).empty());
}

TEST_F(EditBufferTest, CloneIsDrawnTwentyPixelsAwayAtAnyScale)
{
  // The offset is fixed on screen, so in map units it is 2000 / scale: 40 at 50, 20 at 100 and 5
  // at 400.
  for (Integer scale : {50, 100, 400}) {
    map.ViewXY(0, 0, scale);
    ASSERT_EQ(map.Scale(), scale);
    map.EditObject(0);
    const TQELMapPixel source = map.TekObject().vertex(0);
    const Integer count = map.GetCount();
    map.CloneObject();
    ASSERT_EQ(map.GetCount(), count + 1) << scale;
    EXPECT_EQ(map.NomerEdit(), count);
    const TQELMapPixel copy = map.Objects()[count].vertex(0);
    Single sx = source.X, sy = source.Y, cx = copy.X, cy = copy.Y;
    map.TransKoordToMapObjectToEkran(sx, sy);
    map.TransKoordToMapObjectToEkran(cx, cy);
    EXPECT_NEAR(cx - sx, 20, 1e-3) << scale;
    EXPECT_NEAR(cy - sy, 20, 1e-3) << scale;
    EXPECT_NEAR(copy.X - source.X, 2000.0 / scale, 1e-3);
    // A deep copy: moving the clone leaves the source alone; the address is carried.
    ASSERT_TRUE(map.Objects()[count].AdresData);
    EXPECT_NE(map.Objects()[count].AdresData, map.Objects()[0].AdresData);
    EXPECT_EQ(map.TekStreet1(), FromUtf8("ЛЕНИНА"));
    map.DetailPutCoo(0, 999, 999);
    EXPECT_FLOAT_EQ(map.Objects()[0].vertex(0).X, source.X);
  }
  EXPECT_TRUE(IndexMismatch(map).empty());
}

//! Every Kode in a record and its members.
void collectCodes(const TQELMapObjectMem& o, std::vector<Integer>& codes)
{
  // The record's own code goes first, so element 0 is the outermost object's and members follow at
  // any depth.
  codes.push_back(o.Kode);
  if (o.Tag == okGroup && o.Members)
    for (const TQELMapObjectMem& m : *o.Members)
      collectCodes(m, codes);
}

TEST_F(EditBufferTest, CloneOfAGroupCopiesEveryMemberWithFreshCodes)
{
  map.EditObject(8);  // a polygon and a group of a label and a note: 5 records in all
  const Integer lastCode = map.Header().LastCode;
  map.CloneObject();
  std::vector<Integer> copyCodes, sourceCodes;
  // The clone lands at the end of the list, which is 9 only while the fixture has nine objects.
  collectCodes(map.Objects()[9], copyCodes);
  collectCodes(map.Objects()[8], sourceCodes);
  ASSERT_EQ(copyCodes.size(), 5u);
  // One more than the codes handed out.
  EXPECT_EQ(map.Header().LastCode, lastCode + 6);
  EXPECT_EQ(copyCodes[0], lastCode);
  const std::set<Integer> all(copyCodes.begin(), copyCodes.end());
  EXPECT_EQ(all.size(), copyCodes.size());
  for (Integer c : copyCodes) {
    EXPECT_GE(c, lastCode);
    EXPECT_LT(c, lastCode + 6);
  }
  EXPECT_NE(map.Objects()[9].Members, map.Objects()[8].Members);
}

TEST_F(EditBufferTest, CloneOfAnEmptyBufferShowsTheErrorBox)
{
  const Integer count = map.GetCount();
  map.CloneObject();
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].text, kEmptyBuffer);
  EXPECT_EQ(map.GetCount(), count);
}

TEST_F(EditBufferTest, ObjectRectangleIsClippedAtTheTopLeft)
{
  map.ViewXY(200, 150, 100);
  map.SetXWind(0);
  map.SetYWind(0);
  TRect r;
  map.GetTekObjectRect(map.Objects()[2], r);  // point marks at (5, 5)-(6, 6)
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Top, 0);
  EXPECT_GT(r.Right, 6);
  EXPECT_LE(r.Right, map.ClientWidth());
}

TEST_F(EditBufferTest, SizeOfTheBuffer)
{
  EXPECT_EQ(map.GetTekObjectWidth(), -1);
  EXPECT_EQ(map.GetTekObjectHeight(), -1);
  map.SetTekObjectHeight(5);  // inactive: nothing
  EXPECT_EQ(map.UndoCount(), 0);
  thinPolygon();
  // The pen is thin, so the width is 20 - 10 = 10; with the fixture's pen of 3 it would be 13.
  EXPECT_FLOAT_EQ(map.GetTekObjectWidth(), 10);
  EXPECT_FLOAT_EQ(map.GetTekObjectHeight(), 10);
  map.SetTekObjectHeight(30);
  EXPECT_FLOAT_EQ(map.Objects()[0].Y2 - map.Objects()[0].Y, 30);
  EXPECT_FLOAT_EQ(map.Objects()[0].X2 - map.Objects()[0].X, 10);
  map.SetTekObjectWidth(5);
  EXPECT_FLOAT_EQ(map.Objects()[0].X2 - map.Objects()[0].X, 5);
  // One step for each of the two effective calls; the earlier call on the inactive buffer and the
  // plain post add none.
  EXPECT_EQ(map.UndoCount(), 2);
  EXPECT_TRUE(IndexMismatch(map).empty());
}

TEST_F(EditBufferTest, ScalingAnObjectOfNoHeightDoesNothing)
{
  map.SetInstrument(iLine);
  map.AppendObject();
  // Both vertices have Y 50, so the height is 0 and the factor for a height of 10 would divide by
  // zero; the call must change nothing and record nothing, while the width can still be scaled.
  map.DetailInsCoo(0, 0, 50);
  map.DetailInsCoo(1, 30, 50);
  map.PostObject();
  const QByteArray bytes = SavedBytes(map);
  map.SetTekObjectHeight(10);
  EXPECT_EQ(SavedBytes(map), bytes);
  EXPECT_EQ(map.UndoCount(), 0);
  for (Integer i = 0; i < map.TekObject().vertexCount(); ++i)
    EXPECT_TRUE(std::isfinite(map.TekObject().vertex(i).Y));
  map.SetTekObjectWidth(60);
  EXPECT_FLOAT_EQ(map.GetTekObjectWidth(), 60);
}

TEST_F(EditBufferTest, PositionsOutsideTheListAreRefusedOrRaiseTheListError)
{
  const QByteArray bytes = SavedBytes(map);
  const Integer count = map.GetCount();
  map.EditObject(1);
  // Covers negative positions and those from count on, the first one past the end. EditObject,
  // AddUndo, the list form of AddObjectUndo and UndoStep raise EListError; SetNomerEdit,
  // DeleteObject, the single form of AddObjectUndo and FreeUndo ignore the position. Either way
  // the buffer, the undo list and the map stay as they were.
  for (Integer bad : {-1, count, count + 5, -1000}) {
    EXPECT_THROW(map.EditObject(bad), EListError) << bad;
    EXPECT_EQ(map.NomerEdit(), 1);
    EXPECT_TRUE(map.TekObjectActive());
    map.SetNomerEdit(bad);
    EXPECT_EQ(map.NomerEdit(), 1);
    map.DeleteObject(bad, true);
    EXPECT_THROW(map.AddUndo(bad, uModify), EListError);
    // Position 0 is valid, so the undo count of 0 at the end also shows that a list with one bad
    // entry leaves no partial step.
    EXPECT_THROW(map.AddUndo(std::vector<Integer>{0, bad}, uGroup), EListError);
    map.SetUndoArmed(true);
    map.AddObjectUndo(bad, uModify);
    // A refused call must not use up the arming, or the next real change would go unrecorded.
    EXPECT_TRUE(map.UndoArmed());
    EXPECT_THROW(map.AddObjectUndo(std::vector<Integer>{bad}, uDelete), EListError);
    map.SetUndoArmed(false);
    map.FreeUndo(bad);
    EXPECT_THROW((void)map.UndoStep(bad), EListError);
  }
  EXPECT_EQ(map.UndoCount(), 0);
  EXPECT_EQ(SavedBytes(map), bytes);
  EXPECT_TRUE(IndexMismatch(map).empty());
}

TEST_F(EditBufferTest, LockedObjectsAreNotDeletedWhileLockedMode)
{
  // A lock counts only while mpLocked is on: it blocks both deletion and vertex changes, and the
  // same delete works once the option is off.
  map.Options().SetmpLocked(true);
  ASSERT_TRUE(map.Objects()[1].Lock);
  const Integer count = map.GetCount();
  map.DeleteObject(1, true);
  EXPECT_EQ(map.GetCount(), count);
  // Its vertices stay as they are too.
  map.EditObject(1);
  map.DetailPutCoo(0, 77, 77);
  EXPECT_FLOAT_EQ(map.Objects()[1].vertex(0).X, 0);
  map.Options().SetmpLocked(false);
  map.DeleteObject(1, true);
  EXPECT_EQ(map.GetCount(), count - 1);
}

TEST_F(EditBufferTest, NavigationLoadsThroughTheBuffer)
{
  map.MapFirst();
  EXPECT_EQ(map.NomerEdit(), 0);
  EXPECT_TRUE(map.MapNext());
  EXPECT_EQ(map.NomerEdit(), 1);
  EXPECT_EQ(map.TekStreet2(), FromUtf8("АРБАТ"));
  EXPECT_EQ(map.TekDom2(), "7/1");
  map.MapLast();
  EXPECT_EQ(map.NomerEdit(), map.GetCount() - 1);
  EXPECT_FALSE(map.MapNext());
  EXPECT_TRUE(map.MapEof());
  map.SetNomerEdit(3);
  EXPECT_EQ(map.TekText().Text, FromUtf8("Главная площадь"));
  EXPECT_TRUE(map.MapPrior());
  EXPECT_EQ(map.NomerEdit(), 2);
  // Object 2 has no text, so the label text loaded from object 3 must be gone from the buffer.
  EXPECT_TRUE(map.TekText().Text.empty());
}

}  // namespace
}  // namespace korvane
