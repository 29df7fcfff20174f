// MapStore's changes at many positions: whatever the order of the positions, the list, the
// index and the records handed back are those of the one-at-a-time calls.
#include <gtest/gtest.h>

#include <vector>

#include "edit/mapstore.h"
#include "support/map_builder.h"

namespace korvane {
namespace {

using namespace korvane::testing;

//! Twelve squares in a row, codes 0 .. 11, with an active index.
struct Row {
  TQelMapList objects;
  TQelMapIndex index{objects};
  TQelMapHeader header;
  MapStore store{objects, index, header};

  Row()
  {
    for (Integer i = 0; i < 12; ++i) {
      const Single x = Single(i) * 50;
      objects.AddObjectMem(TQELMapObjectMem(Shape(okPolygon, {{x, 0}, {x + 20, 0}, {x + 20, 20}}).Kode(i)));
    }
    index.SetActive(true);
  }
  [[nodiscard]] std::vector<Integer> codes() const
  {
    std::vector<Integer> out;
    for (const TQELMapObjectMem& o : objects)
      out.push_back(o.Kode);
    return out;
  }
  //! The positions the index answers over the whole row.
  [[nodiscard]] std::vector<Integer> indexed() const
  {
    std::vector<Integer> out;
    index.Candidates(-100, -100, 1000, 100, out);
    return out;
  }
};

TEST(MapStoreTest, ManyPositionsInAnyOrderEndAsOneAtATime)
{
  const std::vector<std::vector<Integer>> sets{{2, 5, 9}, {9, 2, 5}, {0, 11}, {6, 0, 9}, {3}};
  for (const auto& positions : sets) {
    SCOPED_TRACE(::testing::PrintToString(positions));
    Row many, one;
    const std::vector<TQELMapObjectMem> taken = many.store.removeMany(positions);
    std::vector<Integer> takenCodes;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
      takenCodes.insert(takenCodes.begin(), one.objects[*it].Kode);
      one.store.removeAt(*it);
    }
    EXPECT_EQ(many.codes(), one.codes());
    EXPECT_EQ(many.indexed(), one.indexed());
    ASSERT_EQ(taken.size(), positions.size());
    for (std::size_t i = 0; i < taken.size(); ++i)
      EXPECT_EQ(taken[i].Kode, takenCodes[i]) << i;

    // And back, in the same order, as insertAt of each in turn.
    many.store.insertMany(positions, taken);
    for (std::size_t i = 0; i < positions.size(); ++i)
      one.store.insertAt(positions[i], taken[i]);
    EXPECT_EQ(many.codes(), one.codes());
    EXPECT_EQ(many.indexed(), one.indexed());
  }
}

TEST(MapStoreTest, AscendingPositionsOutsideTheListChangeNothing)
{
  Row row;
  const std::vector<Integer> before = row.codes();
  EXPECT_THROW((void)row.store.removeMany(std::vector<Integer>{3, 12}), EListError);
  EXPECT_THROW((void)row.store.removeMany(std::vector<Integer>{-1, 3}), EListError);
  EXPECT_EQ(row.codes(), before);
  EXPECT_EQ(row.indexed().size(), 12u);
}

}  // namespace
}  // namespace korvane
