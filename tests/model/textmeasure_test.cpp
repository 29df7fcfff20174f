// The load measures each distinct text label once: the boxes it computes equal the boxes
// of measuring every object anew, for every object of sample towns.
#include "model/textmeasure.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/sampletown.h"
#include "platform/qtcanvas.h"
#include "platform/streams.h"

namespace korvane {
namespace {

// Corners equal bit for bit, members of groups included; the first difference is reported.
::testing::AssertionResult SameBoxes(const TQelMapList& got, const TQelMapList& want, const std::string& where)
{
  // Checked first because the loop below indexes both lists with one counter.
  if (got.Count() != want.Count())
    return ::testing::AssertionFailure() << where << ": " << got.Count() << " objects, expected " << want.Count();
  for (Integer i = 0; i < got.Count(); ++i) {
    const TQELMapObjectMem& a = got[i];
    const TQELMapObjectMem& b = want[i];
    const Single ga[8] = {a.X, a.Y, a.X1, a.Y1, a.X2, a.Y2, a.X3, a.Y3};
    const Single gb[8] = {b.X, b.Y, b.X1, b.Y1, b.X2, b.Y2, b.X3, b.Y3};
    // The negated equality makes a NaN corner count as a difference, even against another NaN. The
    // reported k follows the array order, so k = 5 is Y2.
    for (int k = 0; k < 8; ++k)
      if (!(ga[k] == gb[k]))
        return ::testing::AssertionFailure() << where << ": object " << i << " (kind " << int(a.Tag)
                                             << ") corner value " << k << " is " << ga[k] << ", expected " << gb[k];
    if (a.Members && b.Members) {
      // Each level extends the label, so a difference inside a group reads like "seed 7 group 3:
      // object 0".
      const auto r = SameBoxes(*a.Members, *b.Members, where + " group " + std::to_string(i));
      if (!r)
        return r;
    }
  }
  return ::testing::AssertionSuccess();
}

// Writes a generated town to memory and reads it back with a canvas set, then recomputes the box
// of a copy of each loaded object without a cache and compares the two lists.
TEST(TextExtentCacheTest, LoadedBoxesEqualMeasuringEveryObject)
{
  for (const std::uint32_t seed : {1u, 7u}) {
    SampleTownOptions opt;
    opt.buildings = 600;
    opt.seed = seed;
    const MapFileContent town = MakeSampleTown(opt);
    TMemoryStream written;
    WriteMapFile(written, town.header, town.streets, town.objects);
    // The length is passed explicitly, so zero bytes in the written map do not cut the string
    // short.
    const std::string bytes(reinterpret_cast<const char*>(written.Memory()), std::size_t(written.Size()));

    QImage image(64, 64, QImage::Format_RGB32);
    std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
    MapReadOptions o;
    o.canvas = canvas.get();
    TMemoryStream in(bytes);
    const MapFileContent loaded = ReadMapFile(in, o);

    // The old way: every record measured by itself on a fresh canvas.
    QImage image2(64, 64, QImage::Format_RGB32);
    std::unique_ptr<TCanvas> fresh = MakeImageCanvas(image2);
    TQelMapList want;
    Integer labels = 0;
    for (const TQELMapObjectMem& obj : loaded.objects) {
      TQELMapObjectMem copy = obj;
      // Copying a group record alone would leave it sharing its member list with the loaded one;
      // recomputing would then overwrite the very boxes under test.
      if (copy.Tag == okGroup && copy.Members)
        copy.Members = MakeShared<TQelMapList>(*copy.Members);  // deep: members get boxes
      // The comparison adds 1 for a text object and 0 for others; labels inside groups are not
      // counted.
      labels += copy.Tag == okText;
      RaschetMapObject(copy, fresh.get(), o.fonts);
      want.AddObjectMem(copy);
    }
    // Without enough labels the comparison could pass while hardly touching text measuring.
    ASSERT_GT(labels, 10);
    EXPECT_TRUE(SameBoxes(loaded.objects, want, "seed " + std::to_string(seed)));
  }
}

TEST(TextExtentCacheTest, RepeatedLabelsAreMeasuredOnceAndFacesAndSizesApart)
{
  QImage image(64, 64, QImage::Format_RGB32);
  std::unique_ptr<TCanvas> canvas = MakeImageCanvas(image);
  const TextMeasureFonts fonts;
  TextExtentCache cache;
  const auto label = [](const char* text, Integer size, Byte font) {
    TQELMapObjectMem o;
    o.Tag = okText;
    TQELMapText t;
    t.Text = text;
    t.Size = size;
    t.Font = font;
    DetailPutText(o, t, false);
    return o;
  };
  struct Case { const char* text; Integer size; Byte font; };
  // The second row repeats the first; each later row differs from it in just one of size, font or
  // text.
  const Case cases[] = {{"Lenina", 2, 0}, {"Lenina", 2, 0}, {"Lenina", 3, 0}, {"Lenina", 2, 1}, {"Mira", 2, 0}};
  for (const Case& c : cases) {
    TQELMapObjectMem cached = label(c.text, c.size, c.font);
    // Copied before either measurement, so both records start out identical.
    TQELMapObjectMem plain = cached;
    RaschetMapObject(cached, canvas.get(), fonts, cache);
    RaschetMapObject(plain, canvas.get(), fonts);
    EXPECT_EQ(cached.X2, plain.X2) << c.text << " " << c.size;
    EXPECT_EQ(cached.Y2, plain.Y2) << c.text << " " << c.size;
  }
  // Five rows with one repeat leave four entries. Three would mean that size, font or text is
  // missing from the key, five that the repeat was stored again.
  EXPECT_EQ(cache.size(), 4u);
}

}  // namespace
}  // namespace korvane
