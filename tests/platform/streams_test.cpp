// Tests of the streams: checked transfers, little-endian fields, seeking, the file modes,
// memory streams and Qt resources.
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Builds the string from Memory() and Size(), not up to a terminator, so zero bytes take part in
// the comparison and the stream's position stays where it was.
std::string contentOf(const TCustomMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

// The marker for a file that cannot be opened keeps it apart from an empty file, which gives "".
std::string fileContent(const QString& path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return "<missing>";
  return f.readAll().toStdString();
}

// ASSERT_TRUE returns from this helper alone: a failure here marks the test as failed, but the
// calling test runs on.
void writeFile(const QString& path, const std::string& content)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content.data(), qint64(content.size()));
}

// Callers name Error, since it cannot be deduced. An exception of another type passes through and
// fails the test, so a match proves both type and text.
template <typename Error>
std::string messageOf(const std::function<void()>& action)
{
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(TStreamTest, LittleEndianFieldsHaveTheFileLayout)
{
  TMemoryStream m;
  m.writeLE<std::int32_t>(0x12345678);
  m.writeLE<std::int16_t>(-2);
  m.writeLE<Byte>(0xAB);
  m.writeLE<float>(1.0f);
  m.writeLE<double>(-2.5);
  m.writeLE<std::uint64_t>(0x0102030405060708ull);
  // The length has to be given because the literal holds zero bytes: 4 + 2 + 1 + 4 + 8 + 8 = 27.
  // Least significant byte first, 0x12345678 becomes 78 56 34 12 and -2, which is 0xFFFE, becomes
  // FE FF.
  EXPECT_EQ(contentOf(m), std::string("\x78\x56\x34\x12"
                                      "\xFE\xFF"
                                      "\xAB"
                                      "\x00\x00\x80\x3F"
                                      "\x00\x00\x00\x00\x00\x00\x04\xC0"
                                      "\x08\x07\x06\x05\x04\x03\x02\x01",
                                      27));
  // Writing left the position at 27. The fields carry no tags, so they must be read back in the
  // same order and with the same types.
  m.SetPosition(0);
  EXPECT_EQ(m.readLE<std::int32_t>(), 0x12345678);
  EXPECT_EQ(m.readLE<std::int16_t>(), -2);
  EXPECT_EQ(m.readLE<Byte>(), 0xAB);
  EXPECT_EQ(m.readLE<float>(), 1.0f);
  EXPECT_EQ(m.readLE<double>(), -2.5);
  EXPECT_EQ(m.readLE<std::uint64_t>(), 0x0102030405060708ull);
  EXPECT_EQ(m.remaining(), 0);
}

TEST(TStreamTest, ShortReadsRaiseAndPartialReadsReportTheirCount)
{
  TMemoryStream m(std::string_view("abc"));
  char buf[8] = {};
  // Four bytes asked of three: ReadBuffer raises, while Read below hands over what there is and
  // returns the count.
  EXPECT_EQ(messageOf<EReadError>([&] { m.ReadBuffer(buf, 4); }), "Stream read error");

  m.SetPosition(1);
  EXPECT_THROW((void)m.readLE<std::int32_t>(), EReadError);

  // Set again so that the result does not depend on where the refused read left the position; from
  // 1, two of the eight bytes asked for exist.
  m.SetPosition(1);
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  // At the end of the stream, and for a negative count, Read answers 0 without raising.
  EXPECT_EQ(m.Read(buf, 8), 0);
  EXPECT_EQ(m.Read(buf, -1), 0);
}

TEST(TStreamTest, ReadBytesChecksAHostileLengthBeforeAllocating)
{
  // One length byte and eleven characters make 12. Reading the 5 and then "hello" leaves the
  // position at 6, with six bytes to go.
  TMemoryStream m(std::string_view("\x05hello world", 12));
  EXPECT_EQ(m.readBytes(m.readLE<Byte>()), "hello");
  EXPECT_THROW((void)m.readBytes(1'000'000'000), EReadError);
  EXPECT_THROW((void)m.readBytes(-1), EReadError);
  EXPECT_EQ(m.Position(), 6);  // a refused read leaves the position
  EXPECT_EQ(m.readBytes(6), " world");
}

TEST(TStreamTest, SeekFollowsItsOriginAndRefusesNegativePositions)
{
  TMemoryStream m(std::string_view("0123456789"));
  struct Case {
    int64 offset;
    TSeekOrigin origin;
    int64 expected;
  };
  // The cases run in order on one stream, so the soCurrent ones build on the case before: 3, then
  // 3 + 2 = 5, then 5 - 1 = 4. From the end of ten bytes, -2 gives 8 and 5 gives 15, a position
  // past the end that is allowed.
  const Case cases[] = {
      {3, soBeginning, 3}, {2, soCurrent, 5}, {-1, soCurrent, 4}, {-2, soEnd, 8}, {5, soEnd, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m.Seek(c.offset, c.origin), c.expected);
    EXPECT_EQ(m.Position(), c.expected);
  }
  // At position 15 of 10 bytes the remainder is 0, not -5.
  EXPECT_EQ(m.remaining(), 0);
  EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(m.Seek(-11, soEnd), EStreamError);
  // Adding the size of 10 to INT64_MAX would overflow, so this offset must be refused and not wrap
  // round to a negative position.
  EXPECT_THROW(m.Seek(INT64_MAX, soEnd), EStreamError);
  EXPECT_EQ(m.Position(), 15);
}

TEST(TStreamTest, WritingPastTheEndFillsTheGapWithZeros)
{
  TMemoryStream m(std::string_view("ab"));
  // Two past the end of "ab" is position 4; writing there makes the size 5, with bytes 2 and 3
  // filled in as zeros.
  m.Seek(2, soEnd);
  m.writeBytes("z");
  EXPECT_EQ(contentOf(m), std::string("ab\0\0z", 5));
}

TEST(TStreamTest, CopyFromZeroCopiesTheWholeSourceFromItsStart)
{
  TMemoryStream source(std::string_view("0123456789"));
  // With the source at its end, a copy from the current position would give nothing; a count of 0
  // goes back to the start first.
  source.Seek(0, soEnd);
  TMemoryStream dest;
  EXPECT_EQ(dest.CopyFrom(source, 0), 10);
  EXPECT_EQ(contentOf(dest), "0123456789");

  // A count other than 0 copies from the source's current position: 4, 5 and 6, which leaves the
  // source at 7.
  source.SetPosition(4);
  TMemoryStream part;
  EXPECT_EQ(part.CopyFrom(source, 3), 3);
  EXPECT_EQ(contentOf(part), "456");
  EXPECT_THROW(part.CopyFrom(source, 4), EReadError);  // only 3 bytes left
}

TEST(TMemoryStreamTest, SetSizeKeepsThePositionInsideTheStream)
{
  TMemoryStream m(std::string_view("0123456789"));
  // Shrinking to 5 pulls position 8 back to the new end. Growing from 5 to 7 leaves position 2
  // alone and adds two zero bytes.
  m.SetPosition(8);
  m.SetSize(5);
  EXPECT_EQ(m.Position(), 5);
  EXPECT_EQ(contentOf(m), "01234");
  m.SetPosition(2);
  m.SetSize(7);
  EXPECT_EQ(m.Position(), 2);
  EXPECT_EQ(contentOf(m), std::string("01234\0\0", 7));
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST(TMemoryStreamTest, RefusesSizesBeyondItsLimitWithoutAllocating)
{
  TMemoryStream m;
  EXPECT_THROW(m.SetSize(TMemoryStream::kMaxSize + 1), EStreamError);
  EXPECT_THROW(m.SetSize(-1), EStreamError);
  // Seeking beyond the limit is accepted, as it needs no memory. The write that would have to grow
  // the stream that far raises, and the size stays 0.
  m.Seek(INT64_MAX / 2, soBeginning);
  EXPECT_THROW(m.writeBytes("x"), EStreamError);
  EXPECT_EQ(m.Size(), 0);
}

TEST(TMemoryStreamTest, LoadsAndSavesFilesAndStreams)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("data.bin");

  TMemoryStream m(std::string_view("\x00\x01payload\xFF", 10));
  m.SetPosition(3);  // saving writes everything whatever the position
  m.SaveToFile(path);
  EXPECT_EQ(fileContent(path), std::string("\x00\x01payload\xFF", 10));

  TMemoryStream loaded;
  // Longer than the ten bytes of the file, so a load that merely wrote over the old content would
  // leave a tail behind.
  loaded.writeBytes("old content that must go");
  loaded.LoadFromFile(path);
  EXPECT_EQ(contentOf(loaded), std::string("\x00\x01payload\xFF", 10));
  EXPECT_EQ(loaded.Position(), 0);

  TMemoryStream copy;
  // LoadFromStream takes the whole source even when the source stands at its end.
  loaded.Seek(0, soEnd);
  copy.LoadFromStream(loaded);
  EXPECT_EQ(copy.toByteArray(), loaded.toByteArray());

  TMemoryStream sink;
  copy.SaveToStream(sink);
  EXPECT_EQ(contentOf(sink), contentOf(copy));

  EXPECT_THROW(loaded.LoadFromFile(dir.filePath("missing.bin")), EFOpenError);
  EXPECT_EQ(loaded.Size(), 10);  // a failed load keeps the old content
  EXPECT_THROW(m.SaveToFile(dir.filePath("no/such/dir/x.bin")), EFCreateError);
}

TEST(TFileStreamTest, ModesCreateTruncateOrKeepTheContent)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("modes.dat");

  {
    // Each block closes its stream before the file is opened again or its content is checked on
    // disk.
    TFileStream f(path, fmCreate);
    f.writeBytes("HELLO WORLD");
    f.SetPosition(0);
    EXPECT_EQ(f.readBytes(5), "HELLO");  // fmCreate also reads back
  }
  {
    TFileStream f(path, fmOpenWrite);  // no truncation: the tail survives
    EXPECT_EQ(f.Size(), 11);
    f.writeBytes("J");
    char c = 0;
    EXPECT_EQ(f.Read(&c, 1), 0);  // write-only
  }
  EXPECT_EQ(fileContent(path), "JELLO WORLD");
  {
    TFileStream f(path, fmOpenReadWrite | fmShareDenyWrite);
    // 11 - 5 = 6, the start of "WORLD". Reading it moves the position back to 11, hence the second
    // Seek before the write, whose six characters replace five and extend the file to 12.
    f.Seek(-5, soEnd);
    EXPECT_EQ(f.readBytes(5), "WORLD");
    f.Seek(-5, soEnd);
    f.writeBytes("THERE!");
  }
  EXPECT_EQ(fileContent(path), "JELLO THERE!");
  {
    TFileStream f(path, fmOpenRead);
    EXPECT_EQ(f.readBytes(int(f.Size())), "JELLO THERE!");
    EXPECT_THROW(f.writeBytes("x"), EWriteError);
    EXPECT_THROW(f.SetSize(0), EStreamError);
  }
  {
    TFileStream f(path, fmCreate);  // an existing file is truncated
    EXPECT_EQ(f.Size(), 0);
  }
  EXPECT_EQ(fileContent(path), "");
}

TEST(TFileStreamTest, SetSizeCutsTheFile)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("cut.dat");
  writeFile(path, "0123456789");
  {
    TFileStream f(path, fmOpenReadWrite);
    // The position of 10 lies beyond the new end and must come back to 4 with the cut.
    f.Seek(0, soEnd);
    f.SetSize(4);
    EXPECT_EQ(f.Position(), 4);
    EXPECT_EQ(f.Size(), 4);
  }
  EXPECT_EQ(fileContent(path), "0123");
}

TEST(TFileStreamTest, FailuresNameTheFile)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString missing = dir.filePath("missing.map");
  // Messages show the path with the separators of the platform, so the expected text is converted
  // the same way.
  const std::string shown = QDir::toNativeSeparators(missing).toStdString();

  for (TFileMode mode : {fmOpenRead, fmOpenWrite, fmOpenReadWrite}) {
    const std::string message = messageOf<EFOpenError>([&] { TFileStream f(missing, mode); });
    const std::string prefix = "Cannot open file \"" + shown + "\". ";
    // rfind with position 0 can match at the very start and nowhere else, which makes this a test
    // for a prefix. The reason after it must be present, but its wording is left open.
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << "no reason given: " << message;
  }
  EXPECT_FALSE(QFile::exists(missing));  // opening for writing does not create

  const QString badDir = dir.filePath("no/such/dir/new.map");
  const std::string message = messageOf<EFCreateError>([&] { TFileStream f(badDir, fmCreate); });
  EXPECT_EQ(message.rfind("Cannot create file \"" + QDir::toNativeSeparators(badDir).toStdString() + "\". ", 0), 0u)
      << message;
}

// The resource file is registered once before the first test of this fixture and unregistered
// after the last, so the tests share it and must not unregister it themselves.
class TResourceStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(KORVANE_TEST_DATA "/platform/test_resources.rcc")));
  }
  static void TearDownTestSuite()
  {
    // Must name the same file as the registration, or the resources stay registered.
    QResource::unregisterResource(QStringLiteral(KORVANE_TEST_DATA "/platform/test_resources.rcc"));
  }
};

TEST_F(TResourceStreamTest, ReadsPlainAndCompressedResources)
{
  TResourceStream plain("PLAIN", "KORVANETEST");
  EXPECT_EQ(plain.readBytes(int(plain.Size())), "Korvane resource\r\n");

  TResourceStream packed("PACKED", "KORVANETEST");
  // The size must be that of the unpacked content. An assertion, because substr(5994) below would
  // throw on a string shorter than that.
  ASSERT_EQ(packed.Size(), 6000);
  const std::string content = packed.readBytes(6000);
  EXPECT_EQ(content.substr(0, 6), "MAPMAP");
  EXPECT_EQ(content.substr(5994), "MAPMAP");
}

TEST_F(TResourceStreamTest, MissingResourceRaisesAndWritingIsRefused)
{
  // The message names the resource but not the type that was asked for.
  EXPECT_EQ(messageOf<EResNotFound>([] { TResourceStream r("ICON", "NOSUCHTYPE"); }),
            "Resource ICON not found");
  EXPECT_THROW(TResourceStream("plain", "KORVANETEST"), EResNotFound);  // names are case-sensitive
  EXPECT_THROW(TResourceStream("", "KORVANETEST"), EResNotFound);       // a folder is no resource

  TResourceStream r("PLAIN", "KORVANETEST");
  EXPECT_THROW(r.writeBytes("x"), EStreamError);
  EXPECT_THROW(r.SetSize(0), EStreamError);
}

TEST(TReadOnlyMemoryStreamTest, ReadsAByteArrayWithoutCopying)
{
  const QByteArray bytes("\x01\x00\x00\x00rest", 8);
  TReadOnlyMemoryStream s(bytes);
  // Equal pointers prove that the stream reads the array's own buffer; the array is declared first
  // and so outlives the stream.
  EXPECT_EQ(s.Memory(), reinterpret_cast<const Byte*>(bytes.constData()));
  EXPECT_EQ(s.readLE<std::int32_t>(), 1);
  EXPECT_EQ(s.readBytes(4), "rest");
  EXPECT_THROW(s.writeBytes("x"), EStreamError);
}

TEST(TMemoryStreamTest, SaveCutShortByTheFileSystemKeepsThePreviousFile)
{
  QTemporaryDir dir;
  const QString file = dir.filePath("data.bin");
  TMemoryStream previous(std::string(100, 'a'));
  previous.SaveToFile(file);

  // The file system refuses to grow any file beyond 1000 bytes while the larger save runs.
  TMemoryStream larger(std::string(5000, 'b'));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Growing a file past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
  // lets the write fail with an error that the stream can report.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Starting from the old values keeps the hard limit, so the soft one can be raised again
  // afterwards without privileges.
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool raised = false;
  try {
    larger.SaveToFile(file);
  } catch (const EWriteError&) {
    raised = true;
  }
  // The limit holds for the whole process, so it is put back before the checks; the outcome waits
  // in the flag.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_TRUE(raised);
  QFile check(file);
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  // A save writing straight into the file would have left up to 1000 bytes of 'b' here.
  EXPECT_EQ(check.readAll(), QByteArray(100, 'a'));
}

}  // namespace
}  // namespace korvane
