// Map fixtures for the file tests of the map control and the korvane tool: a small map that
// holds every object kind and every optional record (made with the map builder), its
// bytes, and field-by-field comparisons of maps.
//
//   MapFileContent rich = EveryKindMap();
//   QByteArray bytes = MapFileBytes(rich);
//   TMemoryStream in(bytes);  map.LoadFromStream(in);
//   ExpectSameMap(map, other);                  // header, streets, every object, deep
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "control/korvane.h"
#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "support/map_builder.h"

namespace korvane::fixtures {

//! Streets (Cyrillic names, in directory order) and a header with every field set.
//! Objects: a polygon with one address and reserved bytes, a locked line with two addresses
//! and an extension record, point marks, a text label, a bitmap, a Bezier curve, an
//! ellipse, a note, and a group holding a polygon and a group of a label and a note.
//! Streets 1 .. 3 are used by the addresses.
[[nodiscard]] MapFileContent EveryKindMap();

//! The content written as a binary map file.
[[nodiscard]] QByteArray MapFileBytes(const MapFileContent& content);
//! The objects written as a binary map file under an empty header, without streets: the
//! bytes by which two lists are compared.
[[nodiscard]] QByteArray ObjectsFileBytes(const TQelMapList& objects);

//! Writes bytes to path; false when that fails.
[[nodiscard]] bool WriteFileBytes(const QString& path, const QByteArray& bytes);
//! The whole file, or an empty array.
[[nodiscard]] QByteArray ReadFileBytes(const QString& path);

//! What a text file keeps of the objects: no second address, centre, reserved bytes,
//! extension record or bitmap bytes, and a note's line breaks as single carriage returns
//! (deep copies; the source is not changed).
[[nodiscard]] TQelMapList TextCarried(const TQelMapList& objects);

// ---- comparing ---------------------------------------------------------------------------------
//! Every field of the two records (box corners too when withBox), their detail bytes,
//! address and extension records, and group members recursively; gtest failures name the
//! path of the record (e.g. "object 8 / member 1").
void ExpectSameObject(const TQELMapObjectMem& a, const TQELMapObjectMem& b, bool withBox,
                      const std::string& where);
void ExpectSameList(const TQelMapList& a, const TQelMapList& b, bool withBox, const std::string& where);

//! Everything a map holds: header, street directory (names and codes in order), objects
//! (with boxes), extent, view (Scale, XWind, YWind), index state, selection and counters.
void ExpectSameMap(const TKorvane& a, const TKorvane& b);

}  // namespace korvane::fixtures
