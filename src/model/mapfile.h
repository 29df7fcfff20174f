// mapfile: the binary map file codec — the 602-byte header, the street records and the object
// entries with groups nested in place — read into new structures and written field by field.
//
// The readers treat a file as hostile. Every count and size is checked against what the
// stream still holds before anything is allocated, group nesting is bounded, and a file that
// is cut short or malformed raises EReadError naming the source and the byte offset. A reader
// either returns the complete content or raises, so the map can parse into a fresh
// MapFileContent and swap it in only on success.
//
//   MapReadOptions opt;
//   opt.sourceName = path;
//   opt.progress = [&](int position) { Progress(position); };
//   TFileStream f(path, fmOpenRead);
//   MapFileContent content = ReadMapFile(f, opt);   // raises on bad input, map untouched
//   SaveMapFile(path, header, streets, objects);     // old file intact if the save fails
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include <QSaveFile>
#include <QString>

#include "model/korvane_types.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"
#include "platform/streams.h"

namespace korvane {

class TCanvas;

inline constexpr int kMapHeaderSize = 602;
inline constexpr int kStreetRecordSize = 43;
inline constexpr int kObjectRecordSize = 51;
//! The only version whose objects are read; the writer always writes it.
inline constexpr Integer kMapFileVersion = 8;
//! Deepest level of group members a file may hold (members of a top-level group are level 1).
inline constexpr int kMaxGroupDepth = 256;
inline constexpr int kMapSigLength = 40;         //!< Sig: ShortString[40]
inline constexpr int kMapNameLength = 255;       //!< Name, CreatedBy: ShortString[255]
inline constexpr int kMapStreetNameLength = 40;  //!< street record: ShortString[40]

//! The message box text the map shows when a merge meets a file of another version
//! (UTF-8; "\r" is the line break of the message box).
inline constexpr char kMergeVersionMessage[] =
    "Ошибка загрузки схемы!\rОбъединение возможно только для сохраненных в новом формате схем!";

//! The map header, as held in memory and stored in the first 602 bytes of the file.
struct TQelMapHeader {
  AnsiString Sig;            //!< signature text, not checked by the readers
  Integer Ver = 0;           //!< format version
  AnsiString Name;           //!< the map's name
  AnsiString CreatedBy;      //!< who made the map
  Integer SysCoord = 0;      //!< coordinate system code, carried
  Byte EdIzm = 0;            //!< unit of measure code, carried
  Integer Mashtab = 0;       //!< scale denominator
  double Data = 0;           //!< date of the map (days since 30 December 1899)
  Integer Count = 0;         //!< number of top-level objects
  Integer LastCode = 0;      //!< identifier the next new object gets
  Integer Scale = 0;         //!< view zoom in percent
  Single XWind = 0;          //!< view origin
  Single YWind = 0;
  Integer StreetCount = 0;   //!< street records that follow the header
  Integer LastCodeStreet = 0;//!< code the next new street gets

  using Bytes = std::array<Byte, kMapHeaderSize>;
  //! The 602 bytes as stored. Strings longer than their field are cut; the unused bytes of
  //! each string field are written as zeros.
  [[nodiscard]] Bytes encode() const;
  [[nodiscard]] static TQelMapHeader decode(std::span<const Byte, kMapHeaderSize> bytes);

  friend bool operator==(const TQelMapHeader&, const TQelMapHeader&) = default;
};

//! One street record: its 16-bit code and its name (at most 40 characters in the file).
struct MapStreet {
  SmallInt Code = 0;
  AnsiString Name;
  friend bool operator==(const MapStreet&, const MapStreet&) = default;
};

void EncodeStreetRecord(const MapStreet& street, std::span<Byte, kStreetRecordSize> out);
[[nodiscard]] MapStreet DecodeStreetRecord(std::span<const Byte, kStreetRecordSize> in);

//! The 51-byte object record: the record's fields without box corners and references.
//! The Adres and Extra bytes are written from the head's flags (as 1 or 0).
void EncodeObjectRecord(const TQELMapObject& head, std::span<Byte, kObjectRecordSize> out);
//! Decodes a record: box corners zero; Lock is any non-zero byte; Adres and Extra count as
//! set only when their byte is exactly 1.
[[nodiscard]] TQELMapObject DecodeObjectRecord(std::span<const Byte, kObjectRecordSize> in);

//! Everything a map file holds, parsed into new structures.
struct MapFileContent {
  TQelMapHeader header;          //!< as read (Ver, Count and StreetCount as stored)
  //! ReadMapFile: the street records in file order with later duplicates of a name (compared
  //! as AnsiCompareText compares, any letter case) dropped, so the first code wins and the
  //! list can go straight into the directory. ReadMergeFile: the file's records as they are.
  std::vector<MapStreet> streets;
  TQelMapList objects;           //!< top-level objects, boxes computed
  //! ReadMapFile and ImportText: the extent of the top-level boxes, widened as AllMinMax
  //! widens it from zeros, in list order, as the records were read; a map loaded from the
  //! content takes it as its own. Other producers leave it at zeros.
  MapExtent extent;
};

//! How a reader reports progress, measures text labels and names its source.
struct MapReadOptions {
  //! Named in error messages, e.g. the file name; an empty name reads as "stream".
  QString sourceName;
  //! Called after every 100th top-level entry with trunc(counter * 100 / Count) (100 when
  //! Count < 1), and once more at the end. Group members are not counted.
  std::function<void(int position)> progress;
  //! Text labels are measured on this surface with these faces; without a canvas their
  //! boxes stay zero (RaschetMapObject).
  TCanvas* canvas = nullptr;
  TextMeasureFonts fonts;
  //! A stream holding at least this many bytes is read with memory prepared ahead on a
  //! helper thread (PageSupply: the slab's next chunk and the record array's next pages).
  std::int64_t prepareAheadFrom = std::int64_t(4) << 20;
  //! ReadMapFile: how many threads decode the objects, the caller's included (at most 4).
  //! 0 (or less) chooses by the file's size: a map under 4 MB is read in file order on the
  //! calling thread, a larger one on up to 4 threads; 1 always reads in file order. The content, errors and
  //! progress are the same either way. Merges are read in file order.
  int decodeThreads = 0;
};

//! Reads a whole map from the stream's position. The header's Count 0 ends the file: no
//! streets or objects are read after it (the counter is then 100). Otherwise the street
//! records are read, and the objects only when Ver is 8. Two-point ellipses are converted to
//! four corners whatever their lock. Raises EReadError on a short or malformed stream.
[[nodiscard]] MapFileContent ReadMapFile(TStream& s, const MapReadOptions& options);

//! Raised by ReadMergeFile for a file whose version is not 8; the map then shows
//! kMergeVersionMessage and leaves itself unchanged.
class EMergeVersion : public Exception {
 public:
  EMergeVersion(const std::string& message, Integer version)
      : Exception(message), version_(version) {}
  [[nodiscard]] Integer version() const { return version_; }

 private:
  Integer version_;
};

//! The map's street code for a name, adding the street when it is new; -1 for "".
using StreetCodeLookup = std::function<SmallInt(const AnsiString& streetName)>;

//! Reads a map to be merged into the current one. Differs from ReadMapFile in that:
//! - a version other than 8 raises EMergeVersion (before anything else is read);
//! - every object is shifted by (DX, DY) after the two-point ellipse conversion and before
//!   its box: vertex kinds every vertex, text labels and notes their anchor; a group's
//!   members are shifted as entries of their own and bitmaps keep their bytes; CentreX,
//!   CentreY and Kode stay as stored;
//! - with mapVer5 (the map's own header Ver is 5) a text label's Angle is multiplied by 10;
//! - address street codes (Ulica, Ulica1) are translated: the name the file's street list
//!   gives the code (its first record with that code, "" when none) is passed to
//!   streetCode. The lookups run only after the whole file has parsed, in entry order (a
//!   record's address before its members'), so a bad file adds no street to the map.
//! Progress positions are relative to the file's own Count.
[[nodiscard]] MapFileContent ReadMergeFile(TStream& s, Single DX, Single DY,
                                           const StreetCodeLookup& streetCode, bool mapVer5,
                                           const MapReadOptions& options);

//! Writes the map: the header with Ver 8, Count = top-level objects and StreetCount = the
//! streets given (in directory order), the street records, then every entry recursively.
//! Records are written consistently with what they hold, so that the file reads back:
//! Adres/Extra bytes follow the attached records, a group's Count is its member count, a
//! two-point ellipse is written with four corners, a negative Count is written as 0, and a
//! detail block shorter than its Count is padded with zeros. A group nesting deeper than
//! kMaxGroupDepth raises EWriteError, as no reader would accept it.
void WriteMapFile(TStream& s, const TQelMapHeader& header, std::span<const MapStreet> streets,
                  const TQelMapList& objects);

//! The 602 header bytes as given (no field changed), at the stream's position.
void WriteHeaderOnly(TStream& s, const TQelMapHeader& header);
//! The header at the stream's position; a stream holding fewer than 602 bytes raises.
[[nodiscard]] TQelMapHeader ReadHeaderOnly(TStream& s, const QString& sourceName = {});

//! A write-only stream over QSaveFile: the bytes go to a temporary file beside `fileName`,
//! which commit() renames over it. Destroyed without commit() (a failed save), the
//! temporary file is removed and the target is left as it was.
class SafeFileStream final : public TStream {
 public:
  //! Raises EFCreateError `Cannot create file "PATH". <reason>`.
  explicit SafeFileStream(const QString& fileName);
  ~SafeFileStream() override = default;

  Integer Read(void* buffer, Integer count) override;  //!< nothing can be read: answers 0
  Integer Write(const void* buffer, Integer count) override;
  int64 Seek(int64 offset, TSeekOrigin origin) override;
  [[nodiscard]] int64 Position() const override;
  [[nodiscard]] int64 Size() const override;
  void SetSize(int64 newSize) override;

  //! Replaces the target with what was written; raises EWriteError when that fails,
  //! including when the file system took fewer bytes than were written (a full disk, a
  //! file size limit): QSaveFile alone would commit such a cut-short file.
  void commit();

 private:
  QSaveFile file_;
  int64 size_ = 0;  //!< the size the written bytes give the file
};

//! Save: WriteMapFile into a SafeFileStream on `path`, committed only when complete.
void SaveMapFile(const QString& path, const TQelMapHeader& header,
                 std::span<const MapStreet> streets, const TQelMapList& objects);
//! Load: ReadMapFile on `path` opened read-only; the path names the source in errors
//! unless options give a name.
[[nodiscard]] MapFileContent LoadMapFile(const QString& path, const MapReadOptions& options);
//! LoadHeader: the first 602 bytes of `path`.
[[nodiscard]] TQelMapHeader LoadMapHeader(const QString& path);
//! SaveHeader: overwrites the first 602 bytes of the existing file `path`, not truncating it.
void SaveMapHeader(const QString& path, const TQelMapHeader& header);
//! SaveMapHeader with Ver, Count and StreetCount taken from the file, as they describe the
//! records that follow its header (a file shorter than a header gets an empty map's), so
//! that a header of another map cannot make the file unreadable.
void SaveMapHeaderOverFile(const QString& path, TQelMapHeader header);

}  // namespace korvane
