// qelicon: TQelIcon, the icon collection: any number of icon libraries, pictures by library
// name and icon name (or position), and the controls linked to it.
//
// A map owns a collection with the built-in library and may draw with a host's one instead:
//
//   TQelIcon builtin(map);
//   builtin.LoadBuiltin();                              // library "Default", icons "0" … "61"
//   TBitmap* pic = builtin.GetBitmap(" default ", "5"); // the sixth icon, or nullptr
//
// Library names compare in ANSI upper case (Windows-1251, Cyrillic included), the first
// matching library always wins, and only the two GetBitmap forms trim blanks from the names.
#pragma once

#include "icons/qeliconlist.h"
#include "platform/ansistring.h"
#include "platform/rtl.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

class TBitmap;
class TQelIcon;
class TStream;

//! What a collection needs of a control linked to it: thumbnail grids and maps.
//!
//! A control calls AddQelViewIcon with itself when it takes a collection and DelQelViewIcon
//! when it lets it go, at the latest in its destructor: the collection keeps plain pointers.
class TQelIconLink {
 public:
  //! Thumbnail grids answer true; RefreshLink asks only them to lay out again.
  [[nodiscard]] virtual bool IsThumbnailGrid() const = 0;
  //! The collection's set of libraries changed: lay out and repaint the cells (a grid's Risovan).
  virtual void RefreshFromCollection() {}
  //! The collection is being destroyed: let it go as the control's own setter does (a grid sets
  //! QelIcon to none, a map sets QelMapIcon to none), which calls DelQelViewIcon.
  virtual void DetachFromCollection(TQelIcon* collection) = 0;

 protected:
  TQelIconLink() = default;
  TQelIconLink(const TQelIconLink&) = default;
  TQelIconLink& operator=(const TQelIconLink&) = default;
  ~TQelIconLink() = default;
};

//! An icon collection. Owner is the Qt parent, Name the objectName.
class TQelIcon : public QObject {
  Q_OBJECT

 public:
  //! An empty collection: no libraries, no links.
  explicit TQelIcon(QObject* Owner = nullptr);
  //! Detaches every link (each one's DetachFromCollection), then frees every library.
  ~TQelIcon() override;

  // ---- libraries -----------------------------------------------------------------------------
  [[nodiscard]] Integer LibCount() const { return Integer(libs_.size()); }
  //! The library at a position; raises EListError outside 0 … LibCount - 1.
  [[nodiscard]] TQelIconList* Libs(Integer position) const;

  //! Appends an empty library of that name (cut to 30 characters), then RefreshLink.
  void AddEmptyLib(const AnsiString& NameLib);
  //! Appends a library read from the file, then RefreshLink. On an error nothing is added.
  void AddLibFromFile(const QString& FileName);
  //! Appends a library read from the stream's position, then RefreshLink. On an error nothing
  //! is added.
  void AddLibFromStream(TStream& Stream);
  //! Appends the package's built-in library (resource "ICON" of type "ICONLIB"): an empty
  //! library "Default" read from the resource, which names it "Default" again.
  void LoadBuiltin();
  //! Frees the library at a position; nothing for a negative or too large one. Linked grids are
  //! not refreshed.
  void SubLib(Integer Pos);
  //! SubLib at GetLibPos(NameLib), when there is one.
  void SubLib(const AnsiString& NameLib);
  //! Frees every library, then RefreshLink.
  void Clear();

  //! The library's name; the empty string outside 0 … LibCount - 1.
  [[nodiscard]] AnsiString GetNameLib(Integer Pos) const;
  //! Renames the library (cut to 30 characters); nothing outside 0 … LibCount - 1.
  void SetNameLib(Integer Pos, const AnsiString& NameLib);
  //! Position of the first library of that name (not trimmed), -1 when none.
  [[nodiscard]] Integer GetLibPos(const AnsiString& NameLib) const;
  //! Number of icons of the first library of that name (not trimmed), 0 when none.
  [[nodiscard]] Integer GetLibCount(const AnsiString& NameLib) const;

  // ---- pictures ------------------------------------------------------------------------------
  //! Trims and upper-cases both names and asks the first matching library; nullptr when no
  //! library matches or that library lacks the icon (a later library of the same name is never
  //! asked). The bitmap is the library's shared one: valid until its next GetBitmap, never freed
  //! by the caller. Undecodable data raises EInvalidGraphic.
  [[nodiscard]] TBitmap* GetBitmap(const AnsiString& NameLib, const AnsiString& NamePic);
  //! As above by icon position (the library name trimmed and upper-cased).
  [[nodiscard]] TBitmap* GetBitmap(const AnsiString& NameLib, Integer Pos);
  //! Name of the icon at Pos of the first matching library; "" when none matches or Pos is
  //! outside its icons.
  [[nodiscard]] AnsiString GetNamePic(const AnsiString& NameLib, Integer Pos) const;
  //! Position of the icon in the first matching library, -1 when none matches.
  [[nodiscard]] Integer GetPositionPic(const AnsiString& NameLib, const AnsiString& NamePic) const;

  // ---- links -----------------------------------------------------------------------------------
  [[nodiscard]] Integer LinkCount() const { return Integer(links_.size()); }
  //! The link at a position; raises EListError outside 0 … LinkCount - 1.
  [[nodiscard]] TQelIconLink* Links(Integer position) const;
  //! Appends the control unless it is linked already (or the collection is being destroyed).
  void AddQelViewIcon(TQelIconLink* link);
  //! Removes the control's entry; nothing when it is not linked.
  void DelQelViewIcon(TQelIconLink* link);
  //! Asks every linked thumbnail grid to lay out and repaint; maps are not asked.
  void RefreshLink();

  //! Changes whenever a library is added, removed or renamed, or an icon of one is added,
  //! removed, renamed, moved or given other attributes: a reader may keep pictures it decoded
  //! until the value differs.
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> Revision() const;

 private:
  [[nodiscard]] TQelIconList* findLib(const AnsiString& upperName) const;
  void appendLib(std::unique_ptr<TQelIconList> lib);

  std::vector<std::unique_ptr<TQelIconList>> libs_;
  std::vector<TQelIconLink*> links_;  //!< not owned
  bool destroying_ = false;
  std::uint64_t revision_ = 0;  //!< grows with each change of the set of libraries
};

}  // namespace korvane
