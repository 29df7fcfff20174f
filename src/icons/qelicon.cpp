// qelicon: the icon collection's libraries, look-ups and links.
#include "icons/qelicon.h"

#include "platform/bitmap.h"
#include "platform/streams.h"

#include <algorithm>
#include <utility>

namespace korvane {
namespace {

constexpr int kNameLibCapacity = 30;

}  // namespace

TQelIcon::TQelIcon(QObject* Owner) : QObject(Owner) {}

TQelIcon::~TQelIcon()
{
  // Each detach is expected to call DelQelViewIcon. A control that does not is dropped here
  // all the same, and none may link again meanwhile, so the loop ends whatever the links do.
  destroying_ = true;
  while (!links_.empty()) {
    TQelIconLink* link = links_.front();
    link->DetachFromCollection(this);
    // After a detach that unlinked itself the front is already the next link, or the list is
    // empty; comparing keeps that next link from being dropped before its own detach.
    if (!links_.empty() && links_.front() == link)
      links_.erase(links_.begin());
  }
  // The links are gone by now and none can be added, so the RefreshLink inside Clear reaches no
  // control.
  Clear();
}

// ---- libraries -------------------------------------------------------------------------------

TQelIconList* TQelIcon::Libs(Integer position) const
{
  if (position < 0 || position >= LibCount())
    RaiseListIndexError(position);
  return libs_[std::size_t(position)].get();
}

// Takes ownership of a finished library. The revision moves before the refresh, so a grid that
// compares Revision while repainting already sees the new value.
void TQelIcon::appendLib(std::unique_ptr<TQelIconList> lib)
{
  libs_.push_back(std::move(lib));
  ++revision_;
  RefreshLink();
}

void TQelIcon::AddEmptyLib(const AnsiString& NameLib)
{
  auto lib = std::make_unique<TQelIconList>();
  lib->SetNameLib(NameLib);
  appendLib(std::move(lib));
}

void TQelIcon::AddLibFromFile(const QString& FileName)
{
  auto lib = std::make_unique<TQelIconList>();
  lib->Load(FileName);  // a failure leaves the collection as it was
  appendLib(std::move(lib));
}

void TQelIcon::AddLibFromStream(TStream& Stream)
{
  auto lib = std::make_unique<TQelIconList>();
  // A failed load throws before appendLib, and the unique_ptr frees the half-made library.
  lib->LoadFromStream(Stream);
  appendLib(std::move(lib));
}

void TQelIcon::LoadBuiltin()
{
  TResourceStream resource("ICON", "ICONLIB");
  auto lib = std::make_unique<TQelIconList>();
  lib->SetNameLib("Default");
  lib->LoadFromStream(resource);
  appendLib(std::move(lib));
}

// Later libraries move down one position. The removed library's shared bitmap goes with it, so a
// pointer got from GetBitmap must not be used afterwards.
void TQelIcon::SubLib(Integer Pos)
{
  if (Pos < 0 || Pos >= LibCount())
    return;
  libs_.erase(libs_.begin() + Pos);
  ++revision_;
}

void TQelIcon::SubLib(const AnsiString& NameLib)
{
  // An unknown name gives -1, which the positional form ignores; of several libraries with the
  // same name only the first goes.
  SubLib(GetLibPos(NameLib));
}

void TQelIcon::Clear()
{
  libs_.clear();
  ++revision_;
  RefreshLink();
}

AnsiString TQelIcon::GetNameLib(Integer Pos) const
{
  if (Pos < 0 || Pos >= LibCount())
    return {};
  return libs_[std::size_t(Pos)]->GetNameLib();
}

void TQelIcon::SetNameLib(Integer Pos, const AnsiString& NameLib)
{
  if (Pos < 0 || Pos >= LibCount())
    return;
  // revision_ is left alone here: the library counts its own rename, which moves the second half
  // of Revision.
  libs_[std::size_t(Pos)]->SetNameLib(NameLib.substr(0, kNameLibCapacity));
}

Integer TQelIcon::GetLibPos(const AnsiString& NameLib) const
{
  const AnsiString wanted = AnsiUpperCase(NameLib);
  for (std::size_t i = 0; i < libs_.size(); ++i)
    if (AnsiUpperCase(libs_[i]->GetNameLib()) == wanted)
      return Integer(i);
  return -1;
}

// The argument must already be in upper case, since only the library's side is converted here; a
// name passed as "Default" would match nothing.
TQelIconList* TQelIcon::findLib(const AnsiString& upperName) const
{
  for (const auto& lib : libs_)
    if (AnsiUpperCase(lib->GetNameLib()) == upperName)
      return lib.get();
  return nullptr;
}

Integer TQelIcon::GetLibCount(const AnsiString& NameLib) const
{
  const TQelIconList* lib = findLib(AnsiUpperCase(NameLib));
  // 0 stands both for a library without icons and for no such library; GetLibPos tells the two
  // apart.
  return lib ? lib->Count() : 0;
}

// ---- pictures ------------------------------------------------------------------------------------

TBitmap* TQelIcon::GetBitmap(const AnsiString& NameLib, const AnsiString& NamePic)
{
  // Both names are normalised here because the library stores added icons under trimmed,
  // upper-case names. " default " finds "Default" here, while GetLibPos, which does not trim,
  // answers -1 for it.
  TQelIconList* lib = findLib(AnsiUpperCase(Trim(NameLib)));
  return lib ? lib->GetBitmap(AnsiUpperCase(Trim(NamePic))) : nullptr;
}

TBitmap* TQelIcon::GetBitmap(const AnsiString& NameLib, Integer Pos)
{
  TQelIconList* lib = findLib(AnsiUpperCase(Trim(NameLib)));
  return lib ? lib->GetBitmap(Pos) : nullptr;
}

AnsiString TQelIcon::GetNamePic(const AnsiString& NameLib, Integer Pos) const
{
  const TQelIconList* lib = findLib(AnsiUpperCase(NameLib));
  // With 62 icons, positions 0 to 61 get past this check; -1 and 62 give the empty name.
  if (!lib || Pos < 0 || Pos >= lib->Count())
    return {};
  return lib->GetNameIcon(Pos);
}

Integer TQelIcon::GetPositionPic(const AnsiString& NameLib, const AnsiString& NamePic) const
{
  const TQelIconList* lib = findLib(AnsiUpperCase(NameLib));
  return lib ? lib->GetPositionPic(NamePic) : -1;
}

// ---- links -----------------------------------------------------------------------------------------

TQelIconLink* TQelIcon::Links(Integer position) const
{
  if (position < 0 || position >= LinkCount())
    RaiseListIndexError(position);
  return links_[std::size_t(position)];
}

// A control is held at most once, so one DelQelViewIcon is enough to let go of its pointer. The
// refusal during destruction keeps the destructor's loop finite.
void TQelIcon::AddQelViewIcon(TQelIconLink* link)
{
  if (!link || destroying_ || std::find(links_.begin(), links_.end(), link) != links_.end())
    return;
  links_.push_back(link);
}

// The remaining links keep their order and close the gap, which the destructor's test of the front
// entry builds on.
void TQelIcon::DelQelViewIcon(TQelIconLink* link)
{
  const auto it = std::find(links_.begin(), links_.end(), link);
  if (it != links_.end())
    links_.erase(it);
}

std::pair<std::uint64_t, std::uint64_t> TQelIcon::Revision() const
{
  // Library revisions only grow and the set of libraries is counted on its own, so the sum
  // moves with every change of one of them.
  std::uint64_t libs = 0;
  for (const auto& lib : libs_)
    libs += lib->Revision();
  // The two counts are kept apart because the sum alone can repeat: replacing a library at
  // revision 5 by another at 5 leaves the sum unchanged, but the removal and the addition raise
  // revision_ by 2.
  return {revision_, libs};
}

// Controls linked while the pass runs are not in the copy, so this pass does not refresh them.
void TQelIcon::RefreshLink()
{
  // A copy: a grid's repaint may link or unlink controls.
  const std::vector<TQelIconLink*> links = links_;
  for (TQelIconLink* link : links)
    if (link->IsThumbnailGrid() && std::find(links_.begin(), links_.end(), link) != links_.end())
      link->RefreshFromCollection();
}

}  // namespace korvane
