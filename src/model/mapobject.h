// Map object record: the fixed record every map object has, its kinds, the small records
// that travel with it, and the detail-data operations on it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "model/sharedblock.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {

class TQelMapList;
class TCanvas;
//! Member lists are freed where the list is complete (maplist.cpp).
template <>
void DestroySharedBox<TQelMapList>(SharedCount* box);

//! Object kinds (the record's Tag).
enum TQelObjectKind : Byte {
  okPolygon = 0,
  okLine = 1,
  okPixel = 2,
  okText = 3,
  okBitmap = 4,
  okBezier = 5,
  okEllipse = 6,
  okZametka = 7,
  okGroup = 8,
};

//! Outline attributes (13 bytes on disk: Color, Style, Width, Flags).
struct TQELMapPen {
  TColor Color = 0;
  Byte Style = 0;      //!< TPenStyle ordinal
  Integer Width = 0;   //!< in map units
  Integer Flags = 0;   //!< -1 custom line, 0 round ends, 1 square ends
  friend bool operator==(const TQELMapPen&, const TQELMapPen&) = default;
};

//! Fill attributes (5 bytes on disk: Color, Style).
struct TQELMapBrush {
  TColor Color = 0;
  Byte Style = 0;  //!< TBrushStyle ordinal
  friend bool operator==(const TQELMapBrush&, const TQELMapBrush&) = default;
};

//! One vertex of a detail block.
struct TQELMapPixel {
  Single X = 0;
  Single Y = 0;
  friend bool operator==(const TQELMapPixel&, const TQELMapPixel&) = default;
};

//! A text label as passed around (the stored block's fields plus the text).
struct TQELMapText {
  Single X = 0;
  Single Y = 0;
  Integer Angle = 0;  //!< tenths of a degree, counter-clockwise on screen
  Byte Font = 0;      //!< 1 = FontSystem1, anything else FontSystem
  Integer Size = 0;   //!< font size in map units
  AnsiString Text;
  friend bool operator==(const TQELMapText&, const TQELMapText&) = default;
};

//! A note with its icon reference.
struct TQELMapZametka {
  Single X = 0;
  Single Y = 0;
  AnsiString NameLib;  //!< at most 30 characters
  AnsiString NamePic;  //!< at most 30 characters
  AnsiString Text;
  friend bool operator==(const TQELMapZametka&, const TQELMapZametka&) = default;
};

//! A house number as the address record holds it: at most 6 characters (1251), kept in
//! place. Text given to it is cut to 6 characters, as the stored record cuts it. Reads as an
//! AnsiString wherever one is wanted.
class HouseNumber {
 public:
  static constexpr std::size_t kCapacity = 6;

  HouseNumber() = default;
  HouseNumber(std::string_view s) { assign(s); }                                // NOLINT(google-explicit-constructor)
  HouseNumber(const AnsiString& s) { assign(s); }                               // NOLINT(google-explicit-constructor)
  HouseNumber(const char* s) { assign(s ? std::string_view(s) : std::string_view()); }  // NOLINT(google-explicit-constructor)

  //! Sets the number from its stored form held in one little-endian word: the length byte
  //! lowest, then the 6 characters; the highest byte is ignored. The word is taken apart in
  //! registers and the number written with plain stores (no bytes stored and read again).
  void setStored(std::uint64_t bits)
  {
    const auto length = static_cast<unsigned>(std::min<std::uint64_t>(bits & 0xFF, kCapacity));
    const std::uint64_t chars = (bits & ((std::uint64_t(1) << (8 * (length + 1))) - 1)) >> 8;
    length_ = static_cast<Byte>(length);
    const auto low = static_cast<std::uint32_t>(chars);
    const auto high = static_cast<std::uint16_t>(chars >> 32);
    std::memcpy(chars_, &low, sizeof low);
    std::memcpy(chars_ + sizeof low, &high, sizeof high);
  }

  [[nodiscard]] std::size_t size() const { return length_; }
  [[nodiscard]] std::size_t length() const { return length_; }
  [[nodiscard]] bool empty() const { return length_ == 0; }
  [[nodiscard]] const char* data() const { return chars_; }
  [[nodiscard]] const char* begin() const { return chars_; }
  [[nodiscard]] const char* end() const { return chars_ + length_; }
  [[nodiscard]] char operator[](std::size_t i) const { return chars_[i]; }
  [[nodiscard]] char front() const { return chars_[0]; }
  [[nodiscard]] char back() const { return chars_[length_ - 1]; }
  [[nodiscard]] std::string_view view() const { return {chars_, length_}; }
  [[nodiscard]] AnsiString str() const { return AnsiString(view()); }
  operator AnsiString() const { return str(); }  // NOLINT(google-explicit-constructor)
  void clear() { assign({}); }

  friend bool operator==(const HouseNumber& a, const HouseNumber& b) { return a.view() == b.view(); }
  friend bool operator==(const HouseNumber& a, const AnsiString& b) { return a.view() == b; }
  friend bool operator==(const HouseNumber& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const HouseNumber& a, std::string_view b) { return a.view() == b; }
  friend auto operator<=>(const HouseNumber& a, const HouseNumber& b) { return a.view() <=> b.view(); }
  friend AnsiString operator+(const HouseNumber& a, std::string_view b) { return a.str().append(b); }
  friend AnsiString operator+(const HouseNumber& a, const char* b) { return a.str().append(b); }
  friend AnsiString operator+(const HouseNumber& a, const AnsiString& b) { return a.str().append(b); }
  friend AnsiString operator+(std::string_view a, const HouseNumber& b) { return AnsiString(a).append(b.view()); }
  friend AnsiString operator+(const char* a, const HouseNumber& b) { return AnsiString(a).append(b.view()); }
  friend AnsiString operator+(const AnsiString& a, const HouseNumber& b) { return AnsiString(a).append(b.view()); }

 private:
  void assign(std::string_view s)
  {
    length_ = static_cast<Byte>(std::min(s.size(), kCapacity));
    for (std::size_t i = 0; i < kCapacity; ++i)
      chars_[i] = i < length_ ? s[i] : '\0';
  }

  Byte length_ = 0;
  char chars_[kCapacity] = {};
};

std::ostream& operator<<(std::ostream& os, const HouseNumber& h);

//! The address record (18 bytes on disk; 20 in memory).
struct TQELMapAdres {
  SmallInt Ulica = 0;   //!< street code
  HouseNumber Dom;      //!< house number, at most 6 characters
  SmallInt Ulica1 = -1; //!< second street code, -1 for none
  HouseNumber Dom1;     //!< second house number, at most 6 characters
  friend bool operator==(const TQELMapAdres&, const TQELMapAdres&) = default;
};

inline constexpr int kVertexRecordSize = 8;  //!< one vertex in a detail block: X, Y
inline constexpr int kAdresRecordSize = 18;
inline constexpr int kExtraRecordSize = 51;
inline constexpr int kTextBlockHeader = 21;  //!< bytes before the characters
inline constexpr int kTextBlockExtra = 22;   //!< Count = length + 22
inline constexpr int kNoteBlockHeader = 74;
inline constexpr int kNoteBlockExtra = 75;   //!< Count = length + 75
inline constexpr int kShortNameLength = 30;  //!< NameLib / NamePic capacity

using ExtraRecord = std::array<Byte, kExtraRecordSize>;

//! The record without its references (what the list operations take with separate detail).
//! The fields are laid out widest first, so that the record has no gaps between them; files
//! are read and written field by field, never from this layout.
struct TQELMapObject {
  Integer Kode = 0;
  Single X = 0, Y = 0, X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
  Single CentreX = 0, CentreY = 0;
  Integer Ploskost = 0;
  Integer Typ = 0;
  Integer Count = 0;
  TQELMapPen Pen;
  TQELMapBrush Brush;
  std::array<Byte, 5> Reserved{};  //!< reserved word and byte, carried unchanged
  bool Lock = false;
  Byte Tag = 0;
  bool Adres = false;
  bool Extra = false;
};

//! One map object with its detail data, address and extension record. Copies share the
//! referenced data (as a byte copy of the record would); CopyObject of the list makes deep
//! copies. Exactly one of Detail (kinds 0..7) and Members (kind 8) may be set. Each reference
//! is one pointer to one counted allocation (sharedblock.h).
struct TQELMapObjectMem : TQELMapObject {
  DetailPtr Detail;                          //!< kinds 0..7: Count*8 or Count bytes
  SharedRef<TQelMapList> Members;            //!< kind 8: the member list
  SharedRef<TQELMapAdres> AdresData;         //!< set exactly when Adres
  SharedRef<ExtraRecord> ExtraData;          //!< set exactly when Extra

  [[nodiscard]] bool hasDetail() const { return Tag == okGroup ? bool(Members) : bool(Detail); }
  //! Vertices that can be read: Count, or fewer when the block is shorter (a copy whose
  //! shared block was shortened through another copy). 0 without a block.
  [[nodiscard]] Integer vertexCount() const;
  //! Vertex i of a vertex kind. Outside 0 .. vertexCount()-1 the result is (0, 0) and
  //! nothing is read.
  [[nodiscard]] TQELMapPixel vertex(Integer i) const;
  //! Overwrites vertex i in the block; outside 0 .. vertexCount()-1 nothing is written.
  void setVertex(Integer i, TQELMapPixel p);
};

[[nodiscard]] inline bool IsVertexKind(Byte tag)
{
  return tag == okPolygon || tag == okLine || tag == okPixel || tag == okBezier || tag == okEllipse;
}

//! Bytes of the object's detail block (for a group: its member count).
[[nodiscard]] Integer GetSizeDetail(const TQELMapObjectMem& Obj);

//! Moves a non-group object's detail data by (DX, DY) in place: every vertex up to
//! vertexCount() of a vertex kind, the anchor of a text label or note (when the block holds
//! it). Bitmaps, groups and unknown kinds keep their bytes; the record's fields stay.
void ShiftDetail(TQELMapObjectMem& Obj, Single DX, Single DY);

//! The 18-byte address record as stored: Ulica @0 (16-bit), Dom @2 (ShortString[6]),
//! Ulica1 @9, Dom1 @11. Longer house numbers are cut to 6 characters.
void EncodeAdres(const TQELMapAdres& adres, std::span<Byte, kAdresRecordSize> out);
[[nodiscard]] TQELMapAdres DecodeAdres(std::span<const Byte, kAdresRecordSize> in);
//! As DecodeAdres, into `out` where it lives (a reader's shared box): the fields are built
//! from wide loads of the stored bytes, with no temporary record.
void DecodeAdresInto(const Byte* in, TQELMapAdres& out);

// Detail operations. Each changing one does nothing while both Obj.Lock and mpLocked hold,
// and refuses a group (kind 8). They change the block Obj refers to in place, so copies
// of the record that share the block see the change; only a block that has to be created
// or dropped changes Obj's own reference. Indices outside the vertices are handled safely:
// DetailGetCoo leaves X, Y as they are, DetailPutCoo with Index < 0 and DetailDelCoo outside
// 0 .. Count-1 do nothing, DetailInsCoo puts the vertex at the nearest valid position.
void DetailGetCoo(const TQELMapObjectMem& Obj, Integer Index, Single& X, Single& Y);
void DetailPutCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y, bool mpLocked);
void DetailInsCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y, bool mpLocked);
void DetailDelCoo(TQELMapObjectMem& Obj, Integer Index, bool mpLocked);
void DetailGetText(const TQELMapObjectMem& Obj, TQELMapText& Text);
void DetailPutText(TQELMapObjectMem& Obj, const TQELMapText& Text, bool mpLocked);
void DetailGetZametka(const TQELMapObjectMem& Obj, TQELMapZametka& Zametka);
//! A note's point and icon names read in place: views into the record's detail block, valid
//! while the block lives unchanged. A block too short for a note reads as the empty note
//! (point 0, 0, no names), as DetailGetZametka answers it.
struct NoteView {
  Single X = 0;
  Single Y = 0;
  std::string_view NameLib;
  std::string_view NamePic;
};
[[nodiscard]] NoteView DetailNoteView(const TQELMapObjectMem& Obj);
void DetailPutZametka(TQELMapObjectMem& Obj, const TQELMapZametka& Zametka, bool mpLocked);

//! Fonts a text label is measured with: the map options' FontSystem and FontSystem1.
struct TextMeasureFonts {
  AnsiString FontSystem = "Arial Cyr";
  AnsiString FontSystem1 = "Times New Roman Cyr";
};

//! Recomputes the box corners X..Y3. Text labels are measured on `canvas` with the face of
//! `fonts`; without a canvas a text label's box is left unchanged.
void RaschetMapObject(TQELMapObjectMem& Obj, TCanvas* canvas, const TextMeasureFonts& fonts);

}  // namespace korvane
