// streams: byte streams in the VCL manner (file, growable memory, read-only memory, Qt
// resource) with checked whole-buffer transfers and little-endian field helpers.
//
// Readers of files treat input as hostile: ReadBuffer, readLE and readBytes raise EReadError
// rather than return short data, and readBytes checks the length against what the stream
// still holds before it allocates anything.
//
//   TFileStream f(path, fmOpenRead);
//   const auto version = f.readLE<std::int32_t>();
//   const std::string name = f.readBytes(f.readLE<Byte>());
#pragma once

#include "platform/rtl.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class QSaveFile;
class QFileDevice;

#include <bit>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvane {

using int64 = std::int64_t;

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

//! Integral and floating types that travel little-endian through a stream.
template <typename T>
concept StreamScalar = (std::integral<T> && !std::same_as<T, bool>) ||
                       (std::floating_point<T> && (sizeof(T) == 4 || sizeof(T) == 8));

//! A positioned sequence of bytes. Positions are never negative; seeking before the start
//! raises EStreamError. Seeking past the end is allowed: reads there return nothing and a
//! write extends the stream (the gap reads as zero bytes).
class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  //! Reads up to count bytes at the position; answers how many were read (0 for count <= 0).
  virtual Integer Read(void* buffer, Integer count) = 0;
  //! Writes up to count bytes at the position; answers how many were written.
  virtual Integer Write(const void* buffer, Integer count) = 0;
  //! Moves the position; answers the new position.
  virtual int64 Seek(int64 offset, TSeekOrigin origin) = 0;
  [[nodiscard]] virtual int64 Position() const = 0;
  [[nodiscard]] virtual int64 Size() const = 0;
  //! Cuts or extends the stream; the position stays unless it would lie past the new end.
  virtual void SetSize(int64 newSize) = 0;

  void SetPosition(int64 position) { Seek(position, soBeginning); }
  //! Bytes between the position and the end (0 when the position lies past the end).
  [[nodiscard]] int64 remaining() const;

  //! Reads exactly count bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* buffer, Integer count);
  //! Writes exactly count bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, Integer count);
  //! Copies count bytes from source's position; count <= 0 copies all of source from its
  //! start. Answers the number of bytes copied.
  int64 CopyFrom(TStream& source, int64 count);

  template <StreamScalar T>
  [[nodiscard]] T readLE();
  template <StreamScalar T>
  void writeLE(T value);
  //! Reads exactly count bytes into a string; raises EReadError when count is negative or
  //! more than the stream still holds, before allocating.
  [[nodiscard]] std::string readBytes(Integer count);
  void writeBytes(std::string_view bytes);
};

// ---- files -------------------------------------------------------------------------------
//! Open modes. fmCreate creates or truncates (and allows reading back); the fmOpen* modes need
//! an existing file and never truncate it. Share flags are accepted and have no effect.
using TFileMode = Word;
inline constexpr TFileMode fmOpenRead = 0x0000;
inline constexpr TFileMode fmOpenWrite = 0x0001;
inline constexpr TFileMode fmOpenReadWrite = 0x0002;
inline constexpr TFileMode fmShareCompat = 0x0000;
inline constexpr TFileMode fmShareExclusive = 0x0010;
inline constexpr TFileMode fmShareDenyWrite = 0x0020;
inline constexpr TFileMode fmShareDenyRead = 0x0030;
inline constexpr TFileMode fmShareDenyNone = 0x0040;
inline constexpr TFileMode fmCreate = 0xFF00;

//! A file on disk. Failing to open raises EFOpenError `Cannot open file "PATH". <reason>`;
//! failing to create raises EFCreateError `Cannot create file "PATH". <reason>`.
class TFileStream final : public TStream {
 public:
  TFileStream(const QString& fileName, TFileMode mode);
  ~TFileStream() override = default;

  Integer Read(void* buffer, Integer count) override;
  Integer Write(const void* buffer, Integer count) override;
  int64 Seek(int64 offset, TSeekOrigin origin) override;
  [[nodiscard]] int64 Position() const override;
  [[nodiscard]] int64 Size() const override;
  void SetSize(int64 newSize) override;

  [[nodiscard]] QString FileName() const { return file_.fileName(); }

 private:
  QFile file_;
  bool readable_ = false;
  bool writable_ = false;
};

//! Replaces the target of an open QSaveFile with what was written, provided the file on disk
//! holds all `expectedSize` bytes; otherwise leaves the target untouched and answers false.
//! A buffered write that the system took only in part (full disk, file size limit) still
//! looks done to QFileDevice, and QSaveFile would then commit the cut-short file: flushing
//! first and checking the size on disk catches it. Every save of the library ends here.
[[nodiscard]] bool CommitWhole(QSaveFile& file, qint64 expectedSize);
//! Writes all `size` bytes, calling again after a write the system took only in part, so that
//! a refusal sets the file's error with the system's reason; false when a write fails.
[[nodiscard]] bool WriteAll(QFileDevice& file, const char* data, qint64 size);
//! Writes the whole of data into an open QSaveFile (WriteAll), then CommitWhole.
[[nodiscard]] bool WriteWholeAndCommit(QSaveFile& file, const char* data, qint64 size);
//! Raises EWriteError for a save that failed: names the file, says it was not saved and
//! gives the system's reason (the file's error, or "The file system took only part of it."),
//! adding that an existing file of that name is left as it was.
[[noreturn]] void RaiseNotSaved(const QString& fileName, const QFileDevice& file);

// ---- memory ------------------------------------------------------------------------------
//! Reading and seeking over a block of memory held by a subclass.
class TCustomMemoryStream : public TStream {
 public:
  Integer Read(void* buffer, Integer count) override;
  int64 Seek(int64 offset, TSeekOrigin origin) override;
  [[nodiscard]] int64 Position() const override { return position_; }
  [[nodiscard]] int64 Size() const override { return size_; }

  [[nodiscard]] const Byte* Memory() const { return data_; }
  //! A copy of the whole content.
  [[nodiscard]] QByteArray toByteArray() const;
  //! Writes the whole content (whatever the position) to dest.
  void SaveToStream(TStream& dest) const;
  //! Writes the whole content to a file, replacing it only once everything is written.
  void SaveToFile(const QString& fileName) const;

 protected:
  void setPointer(const Byte* data, int64 size);
  int64 position_ = 0;

 private:
  const Byte* data_ = nullptr;
  int64 size_ = 0;
};

//! Growable memory, up to 2 GiB - 1 (larger sizes raise EStreamError, never allocate).
//! Writes at the end grow the room geometrically, and large room is moved rather than copied
//! when it grows (realloc), so writing a stream of n bytes in pieces costs O(n).
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  //! Starts with a copy of bytes, at position 0.
  explicit TMemoryStream(const QByteArray& bytes);
  explicit TMemoryStream(std::string_view bytes);

  Integer Write(const void* buffer, Integer count) override;
  void SetSize(int64 newSize) override;

  using TCustomMemoryStream::Memory;
  [[nodiscard]] Byte* Memory() { return buffer_; }
  void Clear();
  //! Replaces the content with all of source (read from its start); position 0 afterwards.
  void LoadFromStream(TStream& source);
  void LoadFromFile(const QString& fileName);

  static constexpr int64 kMaxSize = 0x7FFFFFFF;

 private:
  void resize(int64 newSize);
  //! Room for at least `size` bytes, kept content; new room is not initialised.
  void grow(int64 size);
  Byte* buffer_ = nullptr;  //!< malloc'd room of capacity_ bytes, the first Size() in use
  int64 capacity_ = 0;
};

//! Read-only stream over a QByteArray (shared, not copied). Writing raises EStreamError.
class TReadOnlyMemoryStream : public TCustomMemoryStream {
 public:
  explicit TReadOnlyMemoryStream(QByteArray bytes);

  Integer Write(const void* buffer, Integer count) override;
  void SetSize(int64 newSize) override;

 private:
  QByteArray bytes_;
};

//! A Qt resource at ":/<type>/<name>", read-only. A missing resource raises EResNotFound
//! "Resource <name> not found". Resource paths are case-sensitive.
class TResourceStream final : public TReadOnlyMemoryStream {
 public:
  TResourceStream(const QString& name, const QString& type);
};

// ---- template definitions ------------------------------------------------------------------

template <StreamScalar T>
T TStream::readLE()
{
  using Bits = std::make_unsigned_t<
      std::conditional_t<std::integral<T>, T, std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
  Byte bytes[sizeof(T)];
  ReadBuffer(bytes, Integer(sizeof(T)));
  Bits bits = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bits = Bits(bits | Bits(Bits(bytes[i]) << (8 * i)));
  return std::bit_cast<T>(bits);
}

template <StreamScalar T>
void TStream::writeLE(T value)
{
  using Bits = std::make_unsigned_t<
      std::conditional_t<std::integral<T>, T, std::conditional_t<sizeof(T) == 4, std::int32_t, std::int64_t>>>;
  const auto bits = std::bit_cast<Bits>(value);
  Byte bytes[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = Byte(bits >> (8 * i));
  WriteBuffer(bytes, Integer(sizeof(T)));
}

}  // namespace korvane
