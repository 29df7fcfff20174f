// libFuzzer entry point for editing: the input is decoded as a sequence of edit-buffer,
// transform, undo and redo operations (bad positions, inconsistent undo steps and locked
// objects included) on a small map. After every step the spatial index must hold exactly
// the cells of each object's box and the header's count the list's; any crash, sanitizer
// report or disagreement is a finding. Not part of the normal build: see tools/fuzz.sh.
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/dialogs.h"
#include "platform/rtl.h"

using namespace korvane;

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  //! A coordinate of the small map's neighbourhood, now and then far outside it.
  Single coord()
  {
    const std::uint8_t b = byte();
    if (b == 255)
      return Single(std::int16_t(byte() << 8 | byte())) * 100;
    return Single(b) * 20 - 2000;
  }
  //! Mostly a position of the list, sometimes one just outside it or negative.
  Integer position(Integer count)
  {
    const std::uint8_t b = byte();
    if (b >= 250)
      return b == 255 ? -1 : count + (b - 250);
    return count > 0 ? Integer(b) % count : 0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void check(bool ok)
{
  if (!ok)
    std::abort();
}

//! The index holds each object once in every cell of its cell rectangle and nothing else.
void checkIndex(const TKorvane& map)
{
  const TQelMapList& objects = map.Objects();
  check(map.GetCount() == objects.Count());
  const TQelMapIndex& index = map.MapIndex();
  if (!index.Active())
    return;
  long long entries = 0;
  for (Integer c = 0; c < index.Columns(); ++c)
    for (Integer r = 0; r < index.Rows(); ++r)
      for (Integer i : index.Kletka(c, r)) {
        check(i >= 0 && i < objects.Count());
        ++entries;
      }
  long long expected = 0;
  for (Integer i = 0; i < objects.Count(); ++i) {
    TRect cells{0, 0, -1, -1};
    index.GetRect(i, cells);
    for (Integer c = cells.Left; c <= cells.Right; ++c)
      for (Integer r = cells.Top; r <= cells.Bottom; ++r) {
        int times = 0;
        for (Integer v : index.Kletka(c, r))
          times += v == i;
        check(times == 1);
        ++expected;
      }
  }
  check(entries == expected);
}

TKorvane* theMap = nullptr;

void appendShape(TKorvane& map, TInstrument instrument, Input& in)
{
  map.SetInstrument(instrument);
  map.SetUndoArmed(true);
  map.AppendObject();
  if (instrument == iText) {
    map.DetailPutText(TQELMapText{in.coord(), in.coord(), Integer(in.byte()) * 10, 0, 1 + in.byte() % 40,
                                  in.byte() % 4 == 0 ? AnsiString() : AnsiString("Label")});
  } else if (instrument == iZametka) {
    map.DetailPutZametka(TQELMapZametka{in.coord(), in.coord(), "Default", "", "Note"});
  } else {
    const int n = in.byte() % 6;
    for (int i = 0; i < n; ++i)
      map.DetailInsCoo(map.TekObject().Count, in.coord(), in.coord());
  }
  map.PostObject();
}

void startMap(TKorvane& map)
{
  map.MapClear();
  map.Options().SetmpLocked(false);
  map.Options().SetUndoLevels(20);
  for (int i = 0; i < 12; ++i) {
    map.SetInstrument(i % 4 == 3 ? iLine : iPolygon);
    map.AppendObject();
    const Single x = Single(i % 4) * 300, y = Single(i / 4) * 300;
    map.DetailInsCoo(0, x, y);
    map.DetailInsCoo(1, x + 200, y);
    map.DetailInsCoo(2, x + 200, y + 150);
    if (i % 3 == 0) {
      map.TekStreet1() = "MAIN";
      map.TekDom1() = "1";
    }
    map.PostObject();
  }
  map.ClearUndo();
}

void step(TKorvane& map, Input& in)
{
  const Integer n = map.GetCount();
  const std::uint8_t op = in.byte() % 22;
  switch (op) {
    case 0: appendShape(map, iPolygon, in); break;
    case 1: appendShape(map, iText, in); break;
    case 2: appendShape(map, iZametka, in); break;
    case 3: {  // edit and post
      const Integer i = in.position(n);
      map.SetUndoArmed(true);
      map.AddObjectUndo(i, uModify);
      map.EditObject(i);
      map.DetailPutCoo(in.byte() % 8, in.coord(), in.coord());
      map.TekObject().Pen.Width = in.byte() % 30;
      map.TekStreet1() = in.byte() % 2 ? AnsiString("SIDE") : AnsiString();
      map.TekStreet2() = in.byte() % 2 ? AnsiString("MAIN") : AnsiString();
      map.PostObject();
      break;
    }
    case 4: {
      const Integer i = in.position(n);
      map.SetUndoArmed(true);
      map.AddObjectUndo(i, uDelete);
      map.DeleteObject(i, in.byte() % 2);
      break;
    }
    case 5:
      map.EditObject(in.position(n));
      map.SetUndoArmed(true);
      map.CloneObject();
      break;
    case 6:
    case 7:
    case 8: {  // a transform gesture on a loaded object
      const Integer i = in.position(n);
      map.SetUndoArmed(true);
      map.AddObjectUndo(i, uModify);
      map.EditObject(i);
      if (op == 6)
        map.MoveObject(in.coord() / 10, in.coord() / 10);
      else if (op == 7)
        map.SetSizeObject(map.TekObject(), map.TekObject(), Single(in.byte()) / 32, Single(in.byte()) / 32);
      else
        map.RotateObject(Single(in.byte()) * 3 - 360);
      map.PostObject();
      break;
    }
    case 9:
      map.CustomResizeObject(map.TekObject(), map.TekObject(), in.byte() % 9, in.byte() % 2);
      map.PostObject();  // an empty buffer only shows the message box
      break;
    case 10:
      map.EditObject(in.position(n));
      if (in.byte() % 2)
        map.SetTekObjectWidth(Single(in.byte()) * 10);
      else
        map.SetTekObjectHeight(Single(in.byte()) * 10);
      break;
    case 11:
    case 12:
    case 13:
      map.Undo();
      break;
    case 14:
    case 15:
      map.Redo();
      break;
    case 16: {  // a step that no operation follows: undoing it must stay within the list
      std::vector<Integer> positions(in.byte() % 4);
      for (Integer& p : positions)
        p = in.position(n);
      map.AddUndo(positions, TUndoOperation(in.byte() % kUndoOperationCount));
      break;
    }
    case 17:
      map.Options().SetUndoLevels(in.byte() % 25);
      break;
    case 18:  // lock the buffered object, or switch the lock mode
      if (in.byte() % 2) {
        map.Options().SetmpLocked(!map.Options().mpLocked());
      } else if (map.TekObjectActive()) {
        map.TekObject().Lock = !map.TekObject().Lock;
        map.PostObject();
      }
      break;
    case 19:
      map.SetNomerEdit(in.position(n));
      break;
    case 20:
      map.SetUseIndex(!map.UseIndex());
      break;
    case 21:
      map.FreeUndo(in.byte() % 25 - 2);
      break;
  }
}

}  // namespace

//! Leaks of the system's font library (measuring labels), not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\nleak:libdbus\nleak:libglib\n"; }

//! The built-in icon library is a resource of the (static) library. Declared here, out of
//! the C-linkage entry points, so that the resource function keeps its C++ name.
static void initResources() { Q_INIT_RESOURCE(iconlib); }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  initResources();
  theMap = new TKorvane;
  theMap->resize(320, 240);
  theMap->SetIndexSize(8000);  // 16 x 16 cells: the check after every step visits them all
  theMap->DisablePaint();  // the picture is not what is checked: rebuilds only cost time
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  ScriptedModalUi ui;  // message boxes answer at once
  ScopedModalUi use(ui);
  TKorvane& map = *theMap;
  startMap(map);
  Input in(data, size);
  map.SetUseIndex(in.byte() % 4 != 0);
  checkIndex(map);
  for (int steps = 0; !in.done() && steps < 200; ++steps) {
    try {
      step(map, in);
    } catch (const EListError&) {
      // A position outside the list is reported by the list, as documented.
    }
    checkIndex(map);
  }
  while (map.CanUndo()) {
    map.Undo();
    checkIndex(map);
  }
  return 0;
}
