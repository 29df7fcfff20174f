// Hit testing: may an object's box be visible in RectView (TestObject), and which objects
// lie under a map point (HitTester::FindObject), with the shape tests they rest on.
//
// Everything is in map units. A line or curve is hit within half its pen width (a map-unit
// width; 0 counts as 1); a polygon, text label or ellipse inside its outline; a note inside
// its icon's rectangle at the current scale; a group through any of its members, and then
// the group itself is the answer.
//
//   HitTester hits(objects, index, view, host);
//   if (hits.FindObject(x, y)) {
//     const Integer top = hits.Found().back();   // the top-most object under (x, y)
//   }
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/graphics.h"
#include "platform/rtl.h"

namespace korvane {

class MapView;
class TBitmap;
class TQelMapIndex;
class TQelMapList;

//! True when the box of object Index of List may be visible in the view's RectView: one of
//! its diagonals, (X, Y)-(X2, Y2) or (X1, Y1)-(X3, Y3), is not wholly beyond one side. An
//! index outside the list gives false.
[[nodiscard]] bool TestObject(const MapView& View, const TQelMapList& List, Integer Index);

//! True when the box (X, Y)-(X2, Y2) of Obj spans more than Limit pixels in one direction at
//! the view's zoom (the device factor is not applied): the rule that leaves out objects too
//! small to be seen, for the prepared lists and for group members alike.
[[nodiscard]] bool LargerThanPixels(const MapView& View, const TQELMapObjectMem& Obj, double Limit);

//! Even-odd test of (X, Y) against the polygon Points (closed implicitly), casting a ray
//! toward growing x. A vertex at the ray's height counts once, for the edge that ends there
//! with its larger y; a point exactly on a left or right edge is inside. No points: false.
[[nodiscard]] bool InObject(Single X, Single Y, std::span<const TQelMapPoint> Points);

//! True when (X, Y) lies within the segment's box widened by Width / 2 and within Width / 2
//! of its line, the distance truncated to whole map units first (so 1.9 from a line of width
//! 2 is a hit). A Width of 0 counts as 1. A segment whose ends coincide tests the distance
//! to that point.
[[nodiscard]] bool TestLine(Single X, Single Y, Single X1, Single Y1, Single X2, Single Y2, Single Width);

//! What the map control supplies to hit testing.
class HitTestHost {
 public:
  virtual ~HitTestHost() = default;
  //! The picture of a note (never missing: the missing-icon bitmap when nothing matches).
  [[nodiscard]] virtual const TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString& NamePic) = 0;
  //! The pixel size of that picture, as GetIcon's Width and Height. Hosts that keep decoded
  //! pictures answer it from the names as they are stored, without copying them.
  [[nodiscard]] virtual TSize GetIconSize(std::string_view NameLib, std::string_view NamePic);
  //! A number that changes whenever an answer of GetIconSize may have changed (another
  //! collection, an edited one). 0 means the host cannot tell: every search asks again.
  [[nodiscard]] virtual std::uint64_t IconSizesRevision() { return 0; }
  //! Options.mpEdit: without it objects of category 0 cannot be hit.
  [[nodiscard]] virtual bool mpEdit() const = 0;
  //! Filter, and the filter bit of a category (GetFilterMassiv).
  [[nodiscard]] virtual bool Filter() const = 0;
  [[nodiscard]] virtual bool GetFilterMassiv(Integer Category) const = 0;
  //! OnFilteredObject: called for every hit while the filter is on, with the category's
  //! bit as Visible, which the handler may change either way.
  [[nodiscard]] virtual bool FilteredObjectAssigned() const { return false; }
  virtual void FilteredObjectEvent(const TQELMapObjectMem& /*Obj*/, bool& /*Visible*/) {}
  //! UseIndex: candidates come from the spatial index instead of a walk of the list.
  [[nodiscard]] virtual bool UseIndex() const = 0;
  //! OnAfterFind, fired at the end of every FindObject with its result.
  virtual void AfterFind(bool /*Value*/) {}
};

class HitTester {
 public:
  //! Tests the objects of `Objects` (the map's list, indexed by `Index`) at the view's
  //! scale; all four must outlive the tester.
  HitTester(const TQelMapList& Objects, TQelMapIndex& Index, const MapView& View, HitTestHost& Host);

  //! Index when the point hits object Index of List, -1 when not (also for an index outside
  //! the list, and for category 0 while mpEdit is off). A group answers its own Index.
  [[nodiscard]] Integer TestPointFromObject(Single X, Single Y, const TQelMapList& List, Integer Index);

  //! Fills Found with the objects of the map under (X, Y) that pass the filter, in drawing
  //! order (by plane, then by list position: the top-most last), fires OnAfterFind and
  //! answers whether anything was hit.
  bool FindObject(Single X, Single Y);

  //! With the index in use, FindObject takes its candidates from the index's R-tree (true,
  //! the default) or from the grid's GetObjects (false); both give the same Found.
  void SetFastCandidates(bool Value) { fast_ = Value; }

  //! The hits of the last FindObject; emptied at the start of each.
  [[nodiscard]] const std::vector<Integer>& Found() const { return found_; }

 private:
  [[nodiscard]] bool hitsPolygon(Single X, Single Y, const TQELMapObjectMem& Obj);
  [[nodiscard]] bool hitsLine(Single X, Single Y, const TQELMapObjectMem& Obj) const;
  [[nodiscard]] bool hitsBezier(Single X, Single Y, const TQELMapObjectMem& Obj);
  [[nodiscard]] bool hitsEllipse(Single X, Single Y, const TQELMapObjectMem& Obj);
  [[nodiscard]] bool hitsNote(Single X, Single Y, const TQELMapObjectMem& Obj);
  [[nodiscard]] bool hitsSampled(Single X, Single Y, Single Width) const;
  //! Copies the object's vertices into outline_ (as map points) and answers it.
  const std::vector<TQelMapPoint>& loadOutline(const TQELMapObjectMem& Obj);
  [[nodiscard]] bool passesFilter(const TQELMapObjectMem& Obj);
  void test(Single X, Single Y, Integer candidate);
  //! The largest pixel size of the icon of any note the index holds, kept while neither the
  //! index's note names nor the host's pictures change.
  [[nodiscard]] TSize largestIcon();

  const TQelMapList& objects_;
  TQelMapIndex& index_;
  const MapView& view_;
  HitTestHost& host_;
  std::vector<Integer> found_;
  std::vector<Integer> candidates_;    //!< the index's answer, copied: a handler may ask again
  std::vector<Integer> notes_;         //!< the notes that may be hit (fast path)
  bool fast_ = true;
  TSize largestIcon_{};                //!< see largestIcon
  std::uint64_t largestNames_ = 0;     //!< the index's name revision it was taken at
  std::uint64_t largestIcons_ = 0;     //!< the host's picture revision it was taken at
  const TQelMapIndex* largestOf_ = nullptr;
  std::vector<TQelMapPoint> outline_;  //!< polygon vertices under test, reused
  std::vector<TQelMapPoint> curve_;    //!< sampled curve or ellipse (BezierPoints), reused
};

}  // namespace korvane
