// textformat: the text interchange format codec — key lines in bracketed sections for the
// header, the street directory and every object — read into new structures and written
// from the map's own.
//
// The reader treats a file as hostile and either returns the complete content or raises
// ETextFormatError naming the line and the text it could not read, so the map parses into
// a fresh MapFileContent and swaps it in only on success. Nothing is allocated from a count
// alone: vertices grow as their lines arrive, the room made for the header's COUNT is cut to
// what the file's size can hold, lines are bounded by kMaxTextLineLength and group nesting
// by kMaxGroupDepth.
//
// A memory stream is read in place; any other stream in large blocks. Numbers take short
// paths for their common forms (textnumbers.h) that give exactly the general conversions'
// answers.
//
// Numbers are read with ".", "," or the locale's separator, so a file written under one
// locale reads under any other; they are written with the separator given.
//
// Groups. A plain object section with TAG=8 carries no members and adds nothing. Our writer
// keeps groups whole: the group's section holds the extra key MEMBERS=<n> and an empty
// coordinate block, and its n members follow it as object sections of their own, depth
// first (the order of the binary file); a member group carries its own MEMBERS. The reader
// rebuilds a group from such a section. A reader that knows nothing of MEMBERS ignores it
// and gets the members as top-level objects, so nothing is lost there either.
//
//   TextImportOptions opt = TextImportOptions::forLocale(QLocale::system());
//   opt.progress = [&](int position) { Progress(position); };
//   MapFileContent content = ImportTextFile(path, opt);    // raises on bad input
//   ExportTextFile(path, header, streets, objects, TextExportOptions::forLocale(QLocale::system()));
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>

#include <QLocale>
#include <QString>

#include "model/mapfile.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"
#include "platform/streams.h"

namespace korvane {

class TCanvas;

//! Longest line the reader accepts (bytes, line break excluded). A text label or a note is
//! one line, so this also bounds their texts.
inline constexpr int kMaxTextLineLength = 1 << 24;

//! A text file that cannot be read: a bad value, a section or block cut short, a line too
//! long. line() is 1-based; text() is the line (or the part of it) that could not be read.
class ETextFormatError : public EConvertError {
 public:
  ETextFormatError(const std::string& message, int64 line, AnsiString text)
      : EConvertError(message), line_(line), text_(std::move(text))
  {
  }
  [[nodiscard]] int64 line() const { return line_; }
  [[nodiscard]] const AnsiString& text() const { return text_; }

 private:
  int64 line_;
  AnsiString text_;
};

//! How the writer spells numbers, dates and line ends.
struct TextExportOptions {
  char decimalSeparator = '.';
  //! A QDate format of numbers only (see forLocale).
  QString dateFormat = QStringLiteral("dd.MM.yyyy");
  //! "\n", or "\r\n" for files meant for Windows programs.
  std::string lineBreak = "\n";

  //! The locale's decimal separator and short date format, the latter with four-digit years
  //! and month numbers (a two-digit year or a month name would not read back everywhere).
  [[nodiscard]] static TextExportOptions forLocale(const QLocale& locale);
};

//! How the reader reads numbers and dates, reports progress and names its source.
struct TextImportOptions {
  //! Named in error messages, e.g. the file name; an empty name reads as "text".
  QString sourceName;
  //! Accepted besides "." and ",".
  char decimalSeparator = '.';
  //! Tried first for DATA; then d.M.yyyy, yyyy-M-d, d/M/yyyy, M/d/yyyy, yyyy/M/d and their
  //! two-digit-year forms (years within 50 of the current one).
  QString dateFormat = QStringLiteral("dd.MM.yyyy");
  //! Called with trunc(counter * 100 / header Count), at most 100 (100 when Count < 1),
  //! whenever the counter of top-level lines and sections reaches a multiple of 100.
  std::function<void(int position)> progress;
  //! The format carries every object's box and the reader keeps it as it stands. Set this
  //! for files from programs that do not write boxes: each top-level object's box is then
  //! recomputed (RaschetMapObject, text labels measured on `canvas` with `fonts`).
  bool recomputeBoxes = false;
  TCanvas* canvas = nullptr;
  TextMeasureFonts fonts;

  [[nodiscard]] static TextImportOptions forLocale(const QLocale& locale);
};

//! Writes the map: the header section (COUNT = top-level objects, STREETCOUNT = the streets
//! given, every other field as held), the street section in the order given (directory
//! order), then one object section per object in list order, group members after their
//! group (see above). Texts that must stay on one line have CR and LF written as blanks; a
//! note's line breaks (CR LF, CR or LF) are each written as one character of code 1. A
//! coordinate that is not a finite number is written as 0. A group nesting deeper than
//! kMaxGroupDepth raises EWriteError, as no reader would accept it.
void ExportText(TStream& s, const TQelMapHeader& header, std::span<const MapStreet> streets,
                const TQelMapList& objects, const TextExportOptions& options = {});

//! Reads a whole text file from the stream's position. The header starts zero with Scale
//! 100; Count and the boxes are the file's. Streets whose name the list already holds (any
//! letter case) keep their first code. Lines end with LF or CR LF. Raises ETextFormatError
//! on bad input; the caller's map is then untouched.
[[nodiscard]] MapFileContent ImportText(TStream& s, const TextImportOptions& options = {});

//! ExportToText: ExportText into a temporary file beside `path`, which replaces the target
//! only once complete, so a failed export leaves the old file as it was.
void ExportTextFile(const QString& path, const TQelMapHeader& header,
                    std::span<const MapStreet> streets, const TQelMapList& objects,
                    const TextExportOptions& options = {});
//! ImportFromText: ImportText on `path` opened read-only (EFOpenError when it cannot be);
//! the path names the source in errors unless options give a name.
[[nodiscard]] MapFileContent ImportTextFile(const QString& path,
                                            const TextImportOptions& options = {});

}  // namespace korvane
