// A randomised model test of editing: thousands of recorded gestures (append, edit and
// post, delete, clone, move, resize, rotate, z-order moves) with undos and redos between
// them on a map of a few hundred objects. After every step the spatial index must hold
// exactly what an index built afresh holds and answer queries as a linear scan does; at
// the end, undoing everything must give the starting file byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "edit_support.h"

namespace korvane {
namespace {

using namespace korvane::testing;

using namespace edittest;

// Turns a seeded random generator into a starting map and a stream of editing gestures for the map
// control. startingMap() builds the file the control loads; step() then draws a number from 0 to
// 99 and runs one gesture, undo or redo, with gesture() and append() wrapping the longer call
// sequences. The test calls step() a thousand times per seed, compares the index with the list
// after each, and finally undoes everything. All draws come from one generator, so adding or
// moving a draw changes the rest of the run.
class EditModel {
 public:
  explicit EditModel(unsigned seed) : rng_(seed) {}

  MapFileContent startingMap()
  {
    MapFileContent m;
    m.streets = {{1, FromUtf8("САДОВАЯ")}, {2, FromUtf8("ЛЕСНАЯ")}};
    for (Integer i = 0; i < 300; ++i) {
      TQELMapObjectMem o;
      const Integer kode = i + 1;
      switch (i % 10) {
        case 7:
          o = TQELMapObjectMem(Text(coord(), coord(), Integer(pick(3600)), "Подпись").Kode(kode));
          break;
        case 8:
          o = TQELMapObjectMem(Note(coord(), coord(), "City", "Bus", FromUtf8("Заметка")).Kode(kode));
          break;
        case 9:
          // Gives groups at 9, 39, 69 and so on; 19 and 29 fall through and become polygons,
          // neither being divisible by 3. Members take codes from kode * 100, so the first group,
          // code 10, holds 1000 and 1001, clear of the top-level codes 1 to 300.
          if (i % 30 == 9) {
            o = TQELMapObjectMem(Group({polygon(kode * 100), TQELMapObjectMem(Text(coord(), coord(), 0, "Член").Kode(kode * 100 + 1))}).Kode(kode));
            break;
          }
          [[fallthrough]];
        default:
          o = i % 3 == 0 ? TQELMapObjectMem(Shape(okLine, points(2 + Integer(pick(3)))).Kode(kode)) : polygon(kode);
          break;
      }
      if (i % 4 == 0) {
        o.Adres = true;
        o.AdresData = MakeShared<TQELMapAdres>(TQELMapAdres{SmallInt(1 + i % 2), FromUtf8("1"), -1, {}});
      }
      m.objects.AddObjectMem(o);
    }
    m.header.Ver = kMapFileVersion;
    m.header.Count = m.objects.Count();
    m.header.LastCode = 1000000;
    // One past the highest street code above, since the next new street takes this number.
    m.header.LastCodeStreet = 3;
    m.header.Mashtab = 2000;
    m.header.Scale = 25;
    return m;
  }

  //! One gesture or one undo or redo.
  void step(TKorvane& map)
  {
    const Integer n = map.GetCount();
    // An empty map forces r to 0 and so an append, which keeps pick(0), a division by zero, and a
    // bad position i out of the other branches.
    const unsigned r = n == 0 ? 0 : pick(100);
    const Integer i = n == 0 ? 0 : Integer(pick(unsigned(n)));
    if (r < 12) {
      append(map);
    } else if (r < 30) {
      map.SetUndoArmed(true);
      // Recorded before any change, because DetailPutCoo writes to vertices the stored object
      // shares and a later record would hold the new shape.
      map.AddObjectUndo(i, uModify);
      map.EditObject(i);
      const TQELMapObjectMem& o = map.TekObject();
      if (IsVertexKind(o.Tag) && o.vertexCount() > 0) {
        map.DetailPutCoo(Integer(pick(unsigned(o.vertexCount()))), coord(), coord());
        if (pick(3) == 0)
          map.DetailInsCoo(0, coord(), coord());
      }
      // Half the pen width counts in the object's box, so this alone can move the object to other
      // index cells.
      map.TekObject().Pen.Width = Integer(pick(20));
      map.TekObject().Pen.Color = TColor(rng_());
      const unsigned a = pick(4);
      map.TekStreet1() = a == 0 ? AnsiString() : a == 1 ? FromUtf8("Садовая") : FromUtf8("Лесная");
      map.TekDom1() = std::to_string(pick(200));
      map.TekStreet2() = pick(4) == 0 ? FromUtf8("Лесная") : AnsiString();
      map.TekDom2() = "2";
      map.PostObject();
    } else if (r < 40) {
      map.SetUndoArmed(true);
      map.AddObjectUndo(i, uDelete);
      map.DeleteObject(i, pick(2) == 0);
    } else if (r < 47) {
      map.EditObject(i);
      map.SetUndoArmed(true);
      map.CloneObject();
    } else if (r < 56) {
      gesture(map, i, [&] { map.MoveObject(coord() / 20, coord() / 20); });
    } else if (r < 63) {
      gesture(map, i, [&] {
        if (pick(2) == 0) {
          // Factors run from 0.25 to 2 in quarter steps, so objects both shrink and grow.
          map.SetSizeObject(map.TekObject(), map.TekObject(), 0.25f + Single(pick(8)) / 4, 0.25f + Single(pick(8)) / 4);
        } else {
          Access::setPointer(map, coord(), coord());
          map.CustomResizeObject(map.TekObject(), map.TekObject(), Integer(pick(8)), pick(2) == 0);
        }
      });
    } else if (r < 70) {
      gesture(map, i, [&] { map.RotateObject(Single(Integer(pick(720)) - 360)); });
    } else if (r < 73) {
      // No undo is recorded here: SetTekObjectWidth adds its own step.
      map.EditObject(i);
      map.SetTekObjectWidth(1 + Single(pick(3000)));
    } else if (r < 76) {
      const bool front = pick(2) == 0;
      map.AddUndo(i, front ? uFront : uBack);
      Access::move(map, i, front ? n - 1 : 0);
    } else if (r < 89) {
      map.Undo();
    } else {
      map.Redo();
    }
  }

 private:
  unsigned pick(unsigned n) { return unsigned(rng_() % n); }
  // Whole numbers from -15000 to 15000. The cast to Integer comes before the subtraction, since an
  // unsigned 0 - 15000 would wrap.
  Single coord() { return Single(Integer(pick(30001)) - 15000); }
  std::vector<TQELMapPixel> points(Integer k)
  {
    std::vector<TQELMapPixel> v;
    const Single x = coord(), y = coord();
    for (Integer j = 0; j < k; ++j)
      v.push_back({x + Single(pick(800)), y + Single(pick(800))});
    return v;
  }
  TQELMapObjectMem polygon(Integer kode) { return TQELMapObjectMem(Shape(okPolygon, points(3 + Integer(pick(3)))).Kode(kode)); }

  template <class F>
  void gesture(TKorvane& map, Integer i, F&& change)
  {
    map.SetUndoArmed(true);
    map.AddObjectUndo(i, uModify);
    map.EditObject(i);
    change();
    map.PostObject();
  }

  void append(TKorvane& map)
  {
    const unsigned kind = pick(4);
    map.SetInstrument(kind == 0 ? iText : kind == 1 ? iZametka : kind == 2 ? iLine : iPolygon);
    map.SetUndoArmed(true);
    map.AppendObject();
    if (kind == 0) {
      map.DetailPutText(TQELMapText{coord(), coord(), 0, 0, Integer(5 + pick(40)), "Новая"});
    } else if (kind == 1) {
      map.DetailPutZametka(TQELMapZametka{coord(), coord(), "Default", "", "Текст"});
    } else {
      // Inserting at Count appends, which keeps the points in order; a polygon made here may have
      // just two vertices.
      for (const TQELMapPixel& p : points(2 + Integer(pick(4))))
        map.DetailInsCoo(map.TekObject().Count, p.X, p.Y);
    }
    map.PostObject();
  }

  std::mt19937 rng_;
};

TEST(EditModelTest, RandomGesturesKeepTheIndexAndUndoBackToTheStart)
{
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE(seed);
    EditModel model(seed);
    TKorvane map;
    map.resize(320, 240);
    // Far above the 1000 steps, so no old step is dropped and undo can reach the starting map.
    map.Options().SetUndoLevels(1000000);
    map.SetIndexSize(4000);
    LoadContent(map, model.startingMap());
    map.SetUseIndex(true);
    const QByteArray start = SavedBytes(map);
    const Integer startCode = Access::lastCode(map);
    for (int s = 0; s < 1000; ++s) {
      model.step(map);
      ASSERT_EQ(IndexMismatch(map), "") << "step " << s;
      // The index must also answer in ascending list order, as its result is compared with the
      // scan unsorted.
      ASSERT_EQ(QueryMismatch(map, -6000, -4000, 2000, 9000), "") << "step " << s;
      ASSERT_LE(map.NomerEdit(), map.GetCount()) << "step " << s;
    }
    while (map.CanUndo())
      map.Undo();
    EXPECT_EQ(IndexMismatch(map), "");
    EXPECT_EQ(SavedBytesWithLastCode(map, startCode), start);
  }
}

}  // namespace
}  // namespace korvane
