// qeliconlist: TQelIconList, one icon library in memory: a string list of (name, icon record)
// pairs with the library header, read from and written to the icon library file.
//
// Icons stay encoded, as the BMP bytes of their source file, and are decoded one at a time
// into the library's shared bitmap when a picture is asked for:
//
//   TQelIconList lib;
//   lib.Load("town.lib");
//   if (TBitmap* pic = lib.GetBitmap("pharmacy"))    // names compare case-insensitively
//     canvas.Draw(x, y, *pic);                       // valid until the next GetBitmap
//   lib.AddIconFromFile("/icons/School.bmp");         // becomes "SCHOOL.BMP"
//   lib.Save("town.lib");
#pragma once

#include "platform/ansistring.h"
#include "platform/rtl.h"
#include "platform/streams.h"
#include "platform/stringlist.h"

#include <QString>

#include <array>
#include <memory>

namespace korvane {

class TBitmap;

//! One icon. The first four fields are the file's 40-byte icon record.
struct TIconRecordMem {
  AnsiString Name;                       //!< at most 30 characters in the file
  TColor TransparentColor = 0x00FFFF00;  //!< applied when EnableTransparent is set
  bool EnableTransparent = false;
  Integer Size = 0;                       //!< byte count of Stream; kept equal to it by the list
  std::unique_ptr<TMemoryStream> Stream;  //!< a complete BMP file image ("BM" …), owned
};

//! An icon library.
//!
//! The list is never sorted (its order is the file's) and compares names case-insensitively,
//! Cyrillic included; duplicates are allowed and every lookup by name takes the first match.
//! Each entry's object is the TIconRecordMem the list owns (Icon() gives it typed), so entries
//! are made only by AddIcon/InsertIcon and their file forms: AddObject, InsertObject,
//! PutObject and Assign raise EListError on this list. Assigning this list's names to another
//! string list is fine (`listBox.Assign(lib)`); the objects stay owned here.
//!
//! Position-based operations raise EListError "List index out of bounds (N)" for a position
//! outside 0 … Count - 1, except where noted.
class TQelIconList : public TStringList {
 public:
  //! An empty library: every header field zero.
  TQelIconList();
  //! Frees the shared bitmap, then every record and its stream.
  ~TQelIconList() override;

  // ---- file ----------------------------------------------------------------------------------
  //! Reads the file; one that cannot be opened raises EFOpenError and leaves the library as it was.
  void Load(const QString& fileName);
  //! Replaces the library with the one at the stream's position. A Version other than 1 leaves
  //! the library empty with the header as read. A stream that ends early, or an icon whose Size
  //! is negative or larger than what the stream still holds, raises EReadError naming the entry
  //! and the offset, and leaves the library (icons and header) as it was. Nothing larger than
  //! the stream is allocated.
  void LoadFromStream(TStream& stream);
  //! Writes the file through a temporary beside it, so a failed save keeps the old file.
  void Save(const QString& fileName);
  //! Stores the signature text, Version 1 and IconCount, then writes the library at the
  //! stream's position: header, then each record and its bytes unchanged, in list order.
  void SaveToStream(TStream& stream);

  // ---- adding and removing -------------------------------------------------------------------
  //! Appends the record, taking over its stream. The name is trimmed, upper-cased (Cyrillic too)
  //! and cut to 30 characters; Size is set to the stream's length (an absent stream is empty).
  //! Answers the new position.
  Integer AddIcon(TIconRecordMem record);
  //! As AddIcon, before position (0 … Count; Count appends).
  void InsertIcon(Integer position, TIconRecordMem record);
  //! Appends the whole file as an icon named after it ("School.bmp" gives "SCHOOL.BMP"), with
  //! transparent colour 0x00FFFF00, transparency off. The content is not checked. A file that
  //! cannot be read raises the file error and leaves the library as it was.
  Integer AddIconFromFile(const QString& fileName);
  void InsertIconFromFile(Integer position, const QString& fileName);
  //! Frees the record and its stream and removes the entry.
  void Delete(Integer index) override;
  //! Deletes the first entry of that name; nothing when there is none.
  void DelIcon(const AnsiString& name);
  //! Deletes every entry; the header fields other than IconCount stay.
  void Clear() override;

  // ---- access ----------------------------------------------------------------------------------
  //! Decodes the first icon of that name into the shared bitmap, with its transparency; nullptr
  //! when there is none. Undecodable data raises EInvalidGraphic naming the icon.
  [[nodiscard]] TBitmap* GetBitmap(const AnsiString& name);
  //! As above by position; nullptr outside 0 … Count - 1.
  [[nodiscard]] TBitmap* GetBitmap(Integer position);
  //! Position of the first icon of that name, -1 when there is none.
  [[nodiscard]] Integer GetPositionPic(const AnsiString& name) const { return IndexOf(name); }
  [[nodiscard]] AnsiString GetNameIcon(Integer position) const { return Strings(position); }
  //! The entry takes the name as given (no trimming, no change of case, any length); the
  //! record, which is what the file stores, takes its first 30 characters.
  void SetNameIcon(Integer position, const AnsiString& name);
  [[nodiscard]] TColor GetTransparentColor(Integer position) const;
  void SetTransparentColor(Integer position, TColor color);
  [[nodiscard]] bool GetEnableTransparent(Integer position) const;
  void SetEnableTransparent(Integer position, bool on);
  //! Sets both; nothing for a position past the last.
  void SetAttributesIcon(Integer position, TColor color, bool enableTransparent);
  //! Sets both on the first icon of that name; nothing when there is none.
  void SetAttributesIcon(const AnsiString& name, TColor color, bool enableTransparent);
  //! The record at a position (its stream holds the BMP bytes, at any position).
  [[nodiscard]] const TIconRecordMem& Icon(Integer position) const;

  // ---- header ----------------------------------------------------------------------------------
  [[nodiscard]] const AnsiString& GetNameLib() const { return nameLib_; }
  //! Keeps the first 30 characters.
  void SetNameLib(const AnsiString& name);
  [[nodiscard]] const AnsiString& Signature() const { return signature_; }
  [[nodiscard]] Integer Version() const { return version_; }
  [[nodiscard]] const std::array<Byte, 71>& Reserved() const { return reserved_; }
  //! Always equal to Count.
  [[nodiscard]] Integer IconCount() const { return iconCount_; }

  // Entries carry owned records: only the icon operations above may make them.
  void InsertObject(Integer index, const AnsiString& s, void* object) override;
  Integer AddObject(const AnsiString& s, void* object) override;
  void PutObject(Integer index, void* object) override;
  void Assign(const TStrings& source) override;

 private:
  [[nodiscard]] TIconRecordMem& record(Integer position) const;
  void insertRecord(Integer position, TIconRecordMem record);
  [[nodiscard]] TBitmap* decode(Integer position);
  [[nodiscard]] static TIconRecordMem recordFromFile(const QString& fileName);

  AnsiString signature_;
  Integer version_ = 0;
  AnsiString nameLib_;
  std::array<Byte, 71> reserved_{};
  Integer iconCount_ = 0;
  std::unique_ptr<TBitmap> bitmap_;  //!< the shared picture GetBitmap answers
};

}  // namespace korvane
