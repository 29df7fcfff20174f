// Tests of MapIcons: the pictures kept while a rebuild or a search runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QImage>

#include "icons/iconcache.h"
#include "icons/qelicon.h"

namespace korvane {
namespace {

TEST(MapIconsTest, KeptPicturesAnswerAgainAfterTheCacheStartsOver)
{
  MapIcons icons;
  icons.builtin = std::make_unique<TQelIcon>();
  icons.builtin->LoadBuiltin();
  const IconCacheScope scope(icons);

  struct Case {
    const char* name;
    int others;  //!< missing names asked for between the two lookups
  };
  // Past a few thousand names the cache is emptied and filled anew; a lookup must then
  // not answer a picture from before (freed with the old cache).
  for (const Case& c : {Case{"kept", 10}, Case{"cache emptied", 5000}, Case{"emptied twice", 9000}}) {
    SCOPED_TRACE(c.name);
    const TBitmap& first = icons.lookup(std::string_view("Default"), std::string_view("3"));
    ASSERT_NE(&first, &icons.missing);
    const QImage expected = first.image().copy();
    for (int i = 0; i < c.others; ++i)
      EXPECT_EQ(&icons.lookup(std::string_view("Nowhere"), std::string_view(std::to_string(i))), &icons.missing);
    const TBitmap& again = icons.lookup(std::string_view("Default"), std::string_view("3"));
    EXPECT_EQ(again.image(), expected);
    EXPECT_NE(&icons.lookup(std::string_view("Default"), std::string_view("4")), &again);
  }
}

TEST(MapIconsTest, AnotherCollectionAnswersItsOwnPictures)
{
  MapIcons icons;
  icons.builtin = std::make_unique<TQelIcon>();
  icons.builtin->LoadBuiltin();
  TQelIcon empty;
  const IconCacheScope scope(icons);
  EXPECT_NE(&icons.lookup(std::string_view("Default"), std::string_view("3")), &icons.missing);
  icons.external = &empty;  // linked to a collection without that library
  EXPECT_EQ(&icons.lookup(std::string_view("Default"), std::string_view("3")), &icons.missing);
  icons.external = nullptr;
  EXPECT_NE(&icons.lookup(std::string_view("Default"), std::string_view("3")), &icons.missing);
}

}  // namespace
}  // namespace korvane
