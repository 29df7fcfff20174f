// MapBuilder: assembles a map's content from imported features — vertex objects, addresses
// through the street directory, text labels measured as the loader measures them, notes — and
// hands it over as a MapFileContent ready to be saved or loaded.
//
//   MapBuilder b;
//   TQELMapObjectMem& house = b.addVertexObject(okPolygon, 13, 0, pen, brush, ring);
//   b.setAddress(house, FromUtf8("Садовая улица"), "12");
//   b.addLabelAlong(1, 5, 0x303030, 8, name, {x0, y0}, {x1, y1});
//   MapFileContent content = b.finish(header);
//
// Text labels are measured with Qt fonts, so a QGuiApplication must exist.
#pragma once

#include <memory>
#include <span>
#include <unordered_set>

#include "model/mapfile.h"
#include "model/streets.h"

namespace korvane {

class TBitmap;

//! Most vertices one imported object may have (a detail block of 2 MiB). Real buildings and
//! streets have a few dozen; a feature with more is skipped and counted, which also bounds
//! the memory one feature of a hostile file can take.
inline constexpr std::size_t kMaxImportVertices = 1u << 18;

class MapBuilder {
 public:
  MapBuilder();
  ~MapBuilder();
  MapBuilder(const MapBuilder&) = delete;
  MapBuilder& operator=(const MapBuilder&) = delete;

  //! Appends an object of a vertex kind with the next Kode, box and centre computed.
  TQELMapObjectMem& addVertexObject(Byte tag, Integer typ, Integer plane, const TQELMapPen& pen,
                                    const TQELMapBrush& brush, std::span<const TQELMapPixel> vertices);
  //! Appends obj as it is, except for its box and centre, which are computed. A Kode of 0 or
  //! one already used is replaced by the next free one.
  TQELMapObjectMem& add(TQELMapObjectMem obj);
  //! Gives obj the address (street, house) and, when street2 is not blank, the second one.
  //! A blank first street leaves obj without address.
  void setAddress(TQELMapObjectMem& obj, const AnsiString& street, const AnsiString& house,
                  const AnsiString& street2 = {}, const AnsiString& house2 = {});
  //! Adds a street with its own code, as a file gives it (see StreetDirectory::addStreet);
  //! later new streets get codes above every code added so.
  void addStreet(const AnsiString& name, Integer code);
  //! The street's code, adding it to the directory when new (−1 for a blank name).
  Integer streetCode(const AnsiString& name);

  //! A text label of `size` map units centred on the segment a → b and turned with it, kept
  //! upright (its angle within −90° … 90°).
  TQELMapObjectMem& addLabelAlong(Integer typ, Integer plane, TColor color, Integer size,
                                  const AnsiString& text, TQELMapPixel a, TQELMapPixel b);
  TQELMapObjectMem& addText(Integer typ, Integer plane, TColor color, const TQELMapText& text);
  //! A note showing picture `icon` of the built-in library "Default".
  TQELMapObjectMem& addNote(Integer typ, Integer plane, int icon, TQELMapPixel at, const AnsiString& text);

  [[nodiscard]] const TQelMapList& objects() const { return objects_; }
  [[nodiscard]] StreetDirectory& streets() { return streets_; }

  //! The content: `header` with Ver, Count, LastCode, StreetCount and LastCodeStreet set, the
  //! streets in directory order and the objects. The view origin and Scale are set to show
  //! the whole map in a 1024 × 768 window when the header's Scale is 0. The builder is
  //! empty afterwards.
  [[nodiscard]] MapFileContent finish(TQelMapHeader header);

 private:
  void place(TQELMapObjectMem& obj);

  TQelMapList objects_;
  StreetDirectory streets_;
  Integer lastCodeStreet_ = 1;
  Integer nextKode_ = 1;
  std::unordered_set<Integer> usedKodes_;
  std::unique_ptr<TBitmap> measure_;
  TextMeasureFonts fonts_;
};

}  // namespace korvane
