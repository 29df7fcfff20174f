// qeliconlist: reading, writing, editing and decoding of one icon library.
#include "icons/qeliconlist.h"

#include "icons/iconlib_format.h"
#include "platform/bitmap.h"

#include <QFileInfo>

#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

static_assert(iconlib::kReservedSize == 71);

//! The name an icon is stored under: no surrounding blanks, upper case, at most 30 characters.
AnsiString normalisedName(const AnsiString& name)
{
  return AnsiUpperCase(Trim(name)).substr(0, iconlib::kIconNameCapacity);
}

std::string quotedName(const AnsiString& name)
{
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string&&.
  std::string out(1, '"');
  out += AnsiToUtf8(name);
  out += '"';
  return out;
}

[[noreturn]] void raiseEntryError(Integer entry, Integer total, int64 offset, const std::string& what)
{
  throw EReadError("Icon library: entry " + std::to_string(entry) + " of " + std::to_string(total) +
                   " at offset " + std::to_string(offset) + ": " + what);
}

}  // namespace

TQelIconList::TQelIconList() : bitmap_(std::make_unique<TBitmap>()) {}

TQelIconList::~TQelIconList()
{
  bitmap_.reset();
  Clear();
}

// ---- file ------------------------------------------------------------------------------------

void TQelIconList::Load(const QString& fileName)
{
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TQelIconList::LoadFromStream(TStream& stream)
{
  // Everything is read into new records first and taken over only once the whole library
  // has been read, so a stream that is cut short or malformed leaves the library as it was.
  const int64 headerAt = stream.Position();
  iconlib::HeaderDisk header{};
  if (stream.remaining() < iconlib::kHeaderSize)
    throw EReadError("Icon library: the header ends early at offset " + std::to_string(headerAt) +
                     " (" + std::to_string(stream.remaining()) + " of " +
                     std::to_string(iconlib::kHeaderSize) + " bytes)");
  stream.ReadBuffer(&header, iconlib::kHeaderSize);
  const Integer version = iconlib::getI32(header.version);
  const Integer count = iconlib::getI32(header.iconCount);

  std::vector<TIconRecordMem> icons;
  // A Version other than 1 is no error: the library is empty, with the header as read.
  if (version == iconlib::kVersion) {
    // A negative count would read as an empty library, and saving it would lose the icons.
    if (count < 0)
      throw EReadError("Icon library: the header at offset " + std::to_string(headerAt) +
                       " gives a negative icon count (" + std::to_string(count) + ")");
    // The count comes from the file: nothing is reserved for it, and each entry is checked
    // against what the stream still holds before its bytes are allocated.
    for (Integer i = 0; i < count; ++i) {
      const int64 at = stream.Position();
      if (stream.remaining() < iconlib::kIconRecordSize)
        raiseEntryError(i, count, at, "the icon record ends early (" + std::to_string(stream.remaining()) +
                                          " of " + std::to_string(iconlib::kIconRecordSize) + " bytes)");
      iconlib::IconRecordDisk disk{};
      stream.ReadBuffer(&disk, iconlib::kIconRecordSize);

      TIconRecordMem icon;
      icon.Name = ReadShortString(disk.name.data(), iconlib::kIconNameCapacity);
      icon.TransparentColor = iconlib::getU32(disk.transparentColor);
      icon.EnableTransparent = disk.enableTransparent != 0;
      icon.Size = iconlib::getI32(disk.size);
      if (icon.Size < 0)
        raiseEntryError(i, count, at, "icon " + quotedName(icon.Name) + " has a negative size (" +
                                          std::to_string(icon.Size) + ")");
      if (icon.Size > stream.remaining())
        raiseEntryError(i, count, at, "icon " + quotedName(icon.Name) + " claims " +
                                          std::to_string(icon.Size) + " bytes but only " +
                                          std::to_string(stream.remaining()) + " follow");
      icon.Stream = std::make_unique<TMemoryStream>();
      icon.Stream->SetSize(icon.Size);
      stream.ReadBuffer(icon.Stream->Memory(), icon.Size);
      icon.Stream->SetPosition(0);
      icons.push_back(std::move(icon));
    }
  }

  Clear();
  signature_ = ReadShortString(header.signature.data(), iconlib::kSignatureCapacity);
  version_ = version;
  nameLib_ = ReadShortString(header.nameLib.data(), iconlib::kNameLibCapacity);
  reserved_ = header.reserved;
  iconCount_ = 0;  // equal to Count from here on, whatever the header said
  touchRevision();
  for (TIconRecordMem& icon : icons)
    AddIcon(std::move(icon));  // names are normalised on every load
}

void TQelIconList::Save(const QString& fileName)
{
  // Written whole in memory first; SaveToFile replaces the file only after every byte is out.
  TMemoryStream buffer;
  SaveToStream(buffer);
  buffer.SaveToFile(fileName);
}

void TQelIconList::SaveToStream(TStream& stream)
{
  signature_ = iconlib::kSignatureText;
  version_ = iconlib::kVersion;
  iconCount_ = Count();

  iconlib::HeaderDisk header{};
  WriteShortString(header.signature.data(), iconlib::kSignatureCapacity, signature_);
  iconlib::putI32(header.version, version_);
  WriteShortString(header.nameLib.data(), iconlib::kNameLibCapacity, nameLib_);
  header.reserved = reserved_;
  iconlib::putI32(header.iconCount, iconCount_);
  stream.WriteBuffer(&header, iconlib::kHeaderSize);

  for (Integer i = 0; i < Count(); ++i) {
    const TIconRecordMem& icon = record(i);
    iconlib::IconRecordDisk disk{};
    WriteShortString(disk.name.data(), iconlib::kIconNameCapacity, icon.Name);
    iconlib::putU32(disk.transparentColor, icon.TransparentColor);
    disk.enableTransparent = icon.EnableTransparent ? 1 : 0;
    // The count written is the stream's own length, so record and data always agree.
    const auto size = Integer(icon.Stream->Size());
    iconlib::putI32(disk.size, size);
    stream.WriteBuffer(&disk, iconlib::kIconRecordSize);
    stream.WriteBuffer(icon.Stream->Memory(), size);
  }
}

// ---- adding and removing -----------------------------------------------------------------------

Integer TQelIconList::AddIcon(TIconRecordMem record)
{
  const Integer position = Count();
  insertRecord(position, std::move(record));
  return position;
}

void TQelIconList::InsertIcon(Integer position, TIconRecordMem record)
{
  insertRecord(position, std::move(record));
}

Integer TQelIconList::AddIconFromFile(const QString& fileName)
{
  return AddIcon(recordFromFile(fileName));
}

void TQelIconList::InsertIconFromFile(Integer position, const QString& fileName)
{
  InsertIcon(position, recordFromFile(fileName));
}

TIconRecordMem TQelIconList::recordFromFile(const QString& fileName)
{
  TIconRecordMem icon;
  icon.Name = UnicodeToAnsi(QFileInfo(fileName).fileName()).substr(0, iconlib::kIconNameCapacity);
  icon.Stream = std::make_unique<TMemoryStream>();
  icon.Stream->LoadFromFile(fileName);
  icon.Size = Integer(icon.Stream->Size());
  return icon;
}

void TQelIconList::insertRecord(Integer position, TIconRecordMem record)
{
  if (position < 0 || position > Count())
    RaiseListIndexError(position);
  auto owned = std::make_unique<TIconRecordMem>(std::move(record));
  owned->Name = normalisedName(owned->Name);
  if (!owned->Stream)
    owned->Stream = std::make_unique<TMemoryStream>();
  owned->Size = Integer(owned->Stream->Size());
  TStringList::InsertObject(position, owned->Name, owned.get());
  owned.release();  // the entry owns it now
  iconCount_ = Count();
}

void TQelIconList::Delete(Integer index)
{
  TIconRecordMem* icon = &record(index);
  TStringList::Delete(index);  // the entry goes first, so a failing change notice frees nothing
  delete icon;
  iconCount_ = Count();
}

void TQelIconList::DelIcon(const AnsiString& name)
{
  const Integer position = IndexOf(name);
  if (position >= 0)
    Delete(position);
}

void TQelIconList::Clear()
{
  std::vector<TIconRecordMem*> icons;
  icons.reserve(std::size_t(Count()));
  for (Integer i = 0; i < Count(); ++i)
    icons.push_back(static_cast<TIconRecordMem*>(TStringList::Objects(i)));
  TStringList::Clear();  // entries first, as in Delete
  for (TIconRecordMem* icon : icons)
    delete icon;
  iconCount_ = 0;
}

// ---- access ----------------------------------------------------------------------------------------

TBitmap* TQelIconList::GetBitmap(const AnsiString& name)
{
  const Integer position = IndexOf(name);
  return position < 0 ? nullptr : decode(position);
}

TBitmap* TQelIconList::GetBitmap(Integer position)
{
  return position < 0 || position >= Count() ? nullptr : decode(position);
}

TBitmap* TQelIconList::decode(Integer position)
{
  const TIconRecordMem& icon = record(position);
  icon.Stream->SetPosition(0);
  try {
    bitmap_->LoadFromStream(*icon.Stream);
  } catch (const EInvalidGraphic& e) {
    throw EInvalidGraphic("Icon " + quotedName(icon.Name) + " (position " + std::to_string(position) +
                          ") of library " + quotedName(nameLib_) + ": " + e.what());
  } catch (const EReadError& e) {
    // Data shorter than a BMP file header is not a picture either.
    throw EInvalidGraphic("Icon " + quotedName(icon.Name) + " (position " + std::to_string(position) +
                          ") of library " + quotedName(nameLib_) + ": Bitmap image is not valid: " + e.what());
  }
  bitmap_->SetTransparentColor(icon.TransparentColor);
  bitmap_->SetTransparent(icon.EnableTransparent);
  return bitmap_.get();
}

void TQelIconList::SetNameIcon(Integer position, const AnsiString& name)
{
  TIconRecordMem& icon = record(position);
  Put(position, name);
  touchRevision();
  icon.Name = name.substr(0, iconlib::kIconNameCapacity);
}

TColor TQelIconList::GetTransparentColor(Integer position) const { return record(position).TransparentColor; }

void TQelIconList::SetTransparentColor(Integer position, TColor color)
{
  record(position).TransparentColor = color;
  touchRevision();
}

bool TQelIconList::GetEnableTransparent(Integer position) const { return record(position).EnableTransparent; }

void TQelIconList::SetEnableTransparent(Integer position, bool on)
{
  record(position).EnableTransparent = on;
  touchRevision();
}

void TQelIconList::SetAttributesIcon(Integer position, TColor color, bool enableTransparent)
{
  if (position > Count() - 1)
    return;
  TIconRecordMem& icon = record(position);
  icon.TransparentColor = color;
  icon.EnableTransparent = enableTransparent;
  touchRevision();
}

void TQelIconList::SetAttributesIcon(const AnsiString& name, TColor color, bool enableTransparent)
{
  const Integer position = IndexOf(name);
  if (position >= 0)
    SetAttributesIcon(position, color, enableTransparent);
}

const TIconRecordMem& TQelIconList::Icon(Integer position) const { return record(position); }

TIconRecordMem& TQelIconList::record(Integer position) const
{
  return *static_cast<TIconRecordMem*>(TStringList::Objects(position));  // checks the position
}

// ---- header ------------------------------------------------------------------------------------------

void TQelIconList::SetNameLib(const AnsiString& name)
{
  nameLib_ = name.substr(0, iconlib::kNameLibCapacity);
  touchRevision();
}

// ---- entries that would carry foreign objects ------------------------------------------------------

void TQelIconList::InsertObject(Integer, const AnsiString&, void*)
{
  throw EListError("Icon library: entries are added with AddIcon or InsertIcon");
}

Integer TQelIconList::AddObject(const AnsiString&, void*)
{
  throw EListError("Icon library: entries are added with AddIcon or InsertIcon");
}

void TQelIconList::PutObject(Integer, void*)
{
  throw EListError("Icon library: an entry's icon record cannot be replaced");
}

void TQelIconList::Assign(const TStrings&)
{
  throw EListError("Icon library: icons cannot be assigned from a string list");
}

}  // namespace korvane
