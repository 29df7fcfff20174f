// streams: checked transfers and the file, memory and resource streams.
#include "platform/streams.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The library's own resources (resources/*.qrc). A static library's linker keeps only the
// objects something refers to, and nothing refers to the compiled resource data: this call
// does, and registers it before the first resource is read. Registering twice is harmless.
// Q_INIT_RESOURCE must stand outside any namespace.
static void initLibraryResources()
{
  Q_INIT_RESOURCE(iconlib);
}

namespace korvane {
namespace {

std::string displayPath(const QString& fileName)
{
  return QDir::toNativeSeparators(fileName).toStdString();
}

[[noreturn]] void raiseBadPosition(int64 position)
{
  throw EStreamError("Invalid stream position " + std::to_string(position));
}

// The position Seek asks for, checked: no negative positions, no arithmetic overflow.
int64 seekTarget(int64 offset, TSeekOrigin origin, int64 position, int64 size)
{
  int64 base = 0;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = position; break;
    case soEnd: base = size; break;
  }
  int64 target = 0;
  // From the end of a 10-byte stream, offset -4 gives 6, while -11 gives -1 and raises. The
  // message carries the offset, since target holds no usable value after an overflow. A target
  // past the end is accepted here.
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    raiseBadPosition(offset);
  return target;
}

}  // namespace

// ---- TStream -------------------------------------------------------------------------------

int64 TStream::remaining() const { return std::max<int64>(0, Size() - Position()); }

void TStream::ReadBuffer(void* buffer, Integer count)
{
  // A zero count succeeds without calling Read, so an empty buffer may be passed. A short read is
  // an error, and the position is not put back after it.
  if (count < 0 || (count != 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, Integer count)
{
  if (count < 0 || (count != 0 && Write(buffer, count) != count))
    throw EWriteError("Stream write error");
}

int64 TStream::CopyFrom(TStream& source, int64 count)
{
  // A count of zero or less means the whole source, rewound first; a positive count copies from
  // the source's current position. An empty source copies nothing and returns 0.
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr Integer kChunk = 64 * 1024;
  std::vector<Byte> chunk(std::size_t(std::min<int64>(count, kChunk)));
  int64 left = count;
  while (left > 0) {
    // 150000 bytes go over as 65536, 65536 and 18928. If a later chunk fails, the chunks already
    // written stay in this stream.
    const auto n = Integer(std::min<int64>(left, kChunk));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

std::string TStream::readBytes(Integer count)
{
  // Checked before the string is allocated, so an overlong count read from damaged data fails here
  // instead of first reserving that much memory.
  if (count < 0 || count > remaining())
    throw EReadError("Stream read error");
  std::string bytes(std::size_t(count), '\0');
  ReadBuffer(bytes.data(), count);
  return bytes;
}

void TStream::writeBytes(std::string_view bytes)
{
  // Without this check the narrowing to Integer below could turn a large size into a negative or
  // much smaller count.
  if (bytes.size() > std::size_t(INT32_MAX))
    throw EWriteError("Stream write error");
  WriteBuffer(bytes.data(), Integer(bytes.size()));
}

// ---- TFileStream -------------------------------------------------------------------------

TFileStream::TFileStream(const QString& fileName, TFileMode mode) : file_(fileName)
{
  QIODevice::OpenMode qtMode;
  // Every bit of fmCreate must be set; a mode that shares just some of them still opens an
  // existing file.
  const bool create = (mode & fmCreate) == fmCreate;
  if (create) {
    qtMode = QIODevice::ReadWrite | QIODevice::Truncate;
    readable_ = writable_ = true;
  } else {
    // QFile truncates a file opened write-only; opening read-write keeps the content.
    switch (mode & 0x0003) {
      case fmOpenWrite: writable_ = true; break;
      case fmOpenReadWrite: readable_ = writable_ = true; break;
      default: readable_ = true; break;
    }
    // Write-only access is also opened read-write, and readable_ staying false is what makes Read
    // refuse. ExistingOnly is needed because ReadWrite alone would create a missing file.
    qtMode = writable_ ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadOnly;
  }
  if (!file_.open(qtMode)) {
    if (create)
      throw EFCreateError("Cannot create file \"" + displayPath(fileName) + "\". " +
                          file_.errorString().toStdString());
    throw EFOpenError("Cannot open file \"" + displayPath(fileName) + "\". " +
                      file_.errorString().toStdString());
  }
}

Integer TFileStream::Read(void* buffer, Integer count)
{
  if (!readable_ || count <= 0)
    return 0;
  const qint64 n = file_.read(static_cast<char*>(buffer), count);
  // A device error is reported as 0 bytes, just like the end of the file; ReadBuffer turns either
  // into an EReadError.
  return n < 0 ? 0 : Integer(n);
}

Integer TFileStream::Write(const void* buffer, Integer count)
{
  if (!writable_ || count <= 0)
    return 0;
  const qint64 n = file_.write(static_cast<const char*>(buffer), count);
  return n < 0 ? 0 : Integer(n);
}

int64 TFileStream::Seek(int64 offset, TSeekOrigin origin)
{
  const int64 target = seekTarget(offset, origin, file_.pos(), file_.size());
  if (!file_.seek(target))
    raiseBadPosition(target);
  return target;
}

int64 TFileStream::Position() const { return file_.pos(); }

int64 TFileStream::Size() const { return file_.size(); }

void TFileStream::SetSize(int64 newSize)
{
  // The position survives a resize unless it falls outside: at 80, shrinking to 50 moves it to 50,
  // while growing leaves it at 80.
  const int64 position = file_.pos();
  if (newSize < 0 || !writable_ || !file_.resize(newSize))
    throw EStreamError("Cannot resize file \"" + displayPath(file_.fileName()) + "\" to " +
                       std::to_string(newSize) + " bytes");
  file_.seek(std::min(position, newSize));
}

// ---- TCustomMemoryStream -------------------------------------------------------------------

Integer TCustomMemoryStream::Read(void* buffer, Integer count)
{
  // Seek may leave the position beyond the end, where the subtraction below would give a negative
  // count.
  if (count <= 0 || position_ >= size_)
    return 0;
  const auto n = Integer(std::min<int64>(count, size_ - position_));
  std::memcpy(buffer, data_ + position_, std::size_t(n));
  position_ += n;
  return n;
}

int64 TCustomMemoryStream::Seek(int64 offset, TSeekOrigin origin)
{
  // seekTarget raises before the assignment, so a refused seek leaves the position unchanged.
  position_ = seekTarget(offset, origin, position_, size_);
  return position_;
}

QByteArray TCustomMemoryStream::toByteArray() const
{
  return QByteArray(reinterpret_cast<const char*>(data_), qsizetype(size_));
}

void TCustomMemoryStream::SaveToStream(TStream& dest) const
{
  // Takes the whole content whatever the current position, and does not move it.
  if (size_ > 0)
    dest.WriteBuffer(data_, Integer(size_));
}

bool CommitWhole(QSaveFile& file, qint64 expectedSize)
{
  // Flushing first lets the size include bytes still in Qt's buffer. Returning without commit
  // leaves the target file alone, because QSaveFile writes to a temporary file until then.
  if (!file.flush() || file.size() != expectedSize)
    return false;
  return file.commit();
}

bool WriteAll(QFileDevice& file, const char* data, qint64 size)
{
  // The system may take part of a write and refuse the rest only at the next call, which is
  // the one that sets the file's error and so gives the reason (no space left, quota).
  qint64 done = 0;
  while (done < size) {
    const qint64 n = file.write(data + done, size - done);
    // Zero counts as failure too, otherwise the loop would never end.
    if (n <= 0)
      return false;
    done += n;
  }
  return true;
}

bool WriteWholeAndCommit(QSaveFile& file, const char* data, qint64 size)
{
  return WriteAll(file, data, size) && CommitWhole(file, size);
}

void RaiseNotSaved(const QString& fileName, const QFileDevice& file)
{
  // When CommitWhole fails on the size comparison alone, the file has no error set and a general
  // reason is given.
  const QString reason = file.error() != QFileDevice::NoError
                             ? file.errorString()
                             : QStringLiteral("The file system took only part of it");
  throw EWriteError("Cannot save file \"" + displayPath(fileName) + "\": the file was not saved. " +
                    reason.toStdString() + ". An existing file of that name is left as it was.");
}

void TCustomMemoryStream::SaveToFile(const QString& fileName) const
{
  QSaveFile file(fileName);
  // Unbuffered, so that a refused write reports the system's reason at once.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw EFCreateError("Cannot create file \"" + displayPath(fileName) + "\". " +
                        file.errorString().toStdString());
  if (!WriteWholeAndCommit(file, reinterpret_cast<const char*>(data_), size_))
    RaiseNotSaved(fileName, file);
}

void TCustomMemoryStream::setPointer(const Byte* data, int64 size)
{
  // Only records where the bytes are: nothing is copied or freed, and position_ is left to the
  // caller.
  data_ = data;
  size_ = size;
}

// ---- TMemoryStream -------------------------------------------------------------------------

TMemoryStream::TMemoryStream(const QByteArray& bytes)
    : TMemoryStream(std::string_view(bytes.constData(), std::size_t(bytes.size())))
{
}

TMemoryStream::TMemoryStream(std::string_view bytes)
{
  resize(int64(bytes.size()));
  // For empty input resize allocates nothing and buffer_ stays null, so memcpy is skipped.
  if (!bytes.empty())
    std::memcpy(buffer_, bytes.data(), bytes.size());
}

TMemoryStream::~TMemoryStream() { std::free(buffer_); }

void TMemoryStream::grow(int64 size)
{
  if (size <= capacity_)
    return;
  // Doubling keeps a stream written piece by piece linear; realloc moves large room by
  // remapping its pages instead of copying them.
  const int64 wanted = std::clamp<int64>(std::max<int64>(size, capacity_ * 2), 256, kMaxSize);
  void* room = std::realloc(buffer_, std::size_t(wanted));
  // A failed realloc leaves the old block valid, and buffer_ still points to it, so the stream
  // keeps its content.
  if (!room)
    throw std::bad_alloc();
  buffer_ = static_cast<Byte*>(room);
  capacity_ = wanted;
  // The block may have moved, so the read pointer is renewed at once with the old size; the caller
  // sets the new size afterwards.
  setPointer(buffer_, Size());
}

void TMemoryStream::resize(int64 newSize)
{
  if (newSize < 0 || newSize > kMaxSize)
    throw EStreamError("Memory stream size " + std::to_string(newSize) + " out of range");
  const int64 old = Size();
  grow(newSize);
  if (newSize > old)
    std::memset(buffer_ + old, 0, std::size_t(newSize - old));  // new bytes read as zero
  // Shrinking changes the size but keeps the room for later writes; Clear gives it back.
  setPointer(buffer_, newSize);
}

Integer TMemoryStream::Write(const void* buffer, Integer count)
{
  if (count <= 0)
    return 0;
  // Written as a subtraction because position_ + count could overflow after a very distant Seek.
  if (count > kMaxSize - position_)
    throw EStreamError("Memory stream size out of range");
  const int64 end = position_ + count;
  if (end > Size()) {
    // Only a gap between the end and the position needs zeros; the rest is written now.
    const int64 old = Size();
    grow(end);
    // With 10 bytes stored and the position at 20, writing 5 bytes zeroes 10 to 19, fills 20 to 24
    // and makes the size 25.
    if (position_ > old)
      std::memset(buffer_ + old, 0, std::size_t(position_ - old));
    setPointer(buffer_, end);
  }
  std::memcpy(buffer_ + position_, buffer, std::size_t(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetSize(int64 newSize)
{
  // Resizing comes first, so a size out of range raises before the position is touched.
  resize(newSize);
  position_ = std::min(position_, newSize);
}

void TMemoryStream::Clear()
{
  std::free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  setPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
  source.SetPosition(0);
  const int64 size = source.Size();
  if (size > kMaxSize)
    throw EStreamError("Memory stream size " + std::to_string(size) + " out of range");
  // Read into new room first, so that a failed read leaves the content as it was.
  Byte* loaded = static_cast<Byte*>(std::malloc(std::size_t(std::max<int64>(size, 1))));
  // At least one byte is requested, because malloc(0) may return null and would look like a lack
  // of memory.
  if (!loaded)
    throw std::bad_alloc();
  try {
    source.ReadBuffer(loaded, Integer(size));
  } catch (...) {
    std::free(loaded);
    throw;
  }
  std::free(buffer_);
  buffer_ = loaded;
  // Must match what was allocated, since grow relies on it to decide whether the block is large
  // enough.
  capacity_ = std::max<int64>(size, 1);
  setPointer(buffer_, size);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
  // A file that cannot be opened raises here, before the present content is touched.
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

// ---- read-only memory and resources ------------------------------------------------------

TReadOnlyMemoryStream::TReadOnlyMemoryStream(QByteArray bytes) : bytes_(std::move(bytes))
{
  // The stream reads directly from bytes_, so that member must stay unmodified for as long as the
  // stream is used.
  setPointer(reinterpret_cast<const Byte*>(bytes_.constData()), bytes_.size());
}

Integer TReadOnlyMemoryStream::Write(const void*, Integer)
{
  // Raises even for a zero count, though WriteBuffer never gets here with one. Callers of
  // WriteBuffer see this EStreamError, not EWriteError.
  throw EStreamError("Can't write to a read-only stream");
}

void TReadOnlyMemoryStream::SetSize(int64)
{
  throw EStreamError("Can't resize a read-only stream");
}

namespace {

QByteArray resourceBytes(const QString& name, const QString& type)
{
  // A local static is initialised once, on the first request, even with several threads; the comma
  // expression supplies its value.
  static const bool registered = (initLibraryResources(), true);
  (void)registered;
  // The type is the folder: name "open" with type "icons" is looked up as ":/icons/open".
  const QString path = QStringLiteral(":/") + type + QLatin1Char('/') + name;
  const QResource resource(path);
  // A folder in the resource tree is also a valid QResource, so it has to be ruled out separately.
  if (!resource.isValid() || QFileInfo(path).isDir())
    throw EResNotFound("Resource " + name.toStdString() + " not found");
  // Gives the plain bytes whether or not the resource was stored compressed.
  return resource.uncompressedData();
}

}  // namespace

TResourceStream::TResourceStream(const QString& name, const QString& type)
    : TReadOnlyMemoryStream(resourceBytes(name, type))
{
}

}  // namespace korvane
