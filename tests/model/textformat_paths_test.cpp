// Tests of the text codec's short ways against its general ones: the writer's block hand-over
// (the library's streams are written on a thread of their own once the text outgrows a block,
// a host's stream on the caller's) and the reader's first try at the key the writer puts next.
#include "model/textformat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/sampletown.h"

using namespace korvane;

namespace {

std::string bytesOf(const TCustomMemoryStream& s)
{
  return std::string(reinterpret_cast<const char*>(s.Memory()), std::size_t(s.Size()));
}

//! A stream of the host's own: collects what is written; refuses the write numbered `failAt`.
class HostStream final : public TStream {
 public:
  explicit HostStream(int failAt = -1) : failAt_(failAt) {}
  Integer Read(void*, Integer) override { return 0; }
  Integer Write(const void* buffer, Integer count) override
  {
    if (++writes_ == failAt_)
      return 0;
    data.append(static_cast<const char*>(buffer), std::size_t(count));
    return count;
  }
  int64 Seek(int64, TSeekOrigin) override { return int64(data.size()); }
  [[nodiscard]] int64 Position() const override { return int64(data.size()); }
  [[nodiscard]] int64 Size() const override { return int64(data.size()); }
  void SetSize(int64) override {}

  std::string data;

 private:
  int failAt_;
  int writes_ = 0;
};

//! A town whose text takes several blocks, with a note longer than a block among them.
const MapFileContent& largeTown()
{
  static const MapFileContent town = [] {
    SampleTownOptions opt;
    opt.buildings = 9000;
    MapFileContent t = MakeSampleTown(opt);
    TQELMapObjectMem note;
    note.Tag = okZametka;
    TQELMapZametka z{5, 6, "LIB", "PIC", std::string(3u << 20, 'n') + "\rend"};
    DetailPutZametka(note, z, false);
    t.objects.AddObjectMem(std::move(note));
    return t;
  }();
  return town;
}

TEST(TextWriterBlocksTest, EveryStreamGetsTheSameBytesOverManyBlocks)
{
  const MapFileContent& town = largeTown();
  HostStream host;  // written on the calling thread
  ExportText(host, town.header, town.streets, town.objects);
  ASSERT_GT(host.data.size(), std::size_t(4u << 20));

  TMemoryStream memory;
  ExportText(memory, town.header, town.streets, town.objects);
  EXPECT_TRUE(bytesOf(memory) == host.data);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("town.txt"));
  {
    TFileStream file(path, fmCreate);
    ExportText(file, town.header, town.streets, town.objects);
  }
  ExportTextFile(dir.filePath(QStringLiteral("safe.txt")), town.header, town.streets, town.objects);
  for (const QString& p : {path, dir.filePath(QStringLiteral("safe.txt"))}) {
    TMemoryStream back;
    back.LoadFromFile(p);
    EXPECT_TRUE(bytesOf(back) == host.data) << p.toStdString();
  }
  // And the text reads back to the same records whichever way it was written.
  memory.SetPosition(0);
  const MapFileContent read = ImportText(memory, {});
  TMemoryStream again;
  ExportText(again, read.header, read.streets, read.objects);
  EXPECT_TRUE(bytesOf(again) == host.data);
}

TEST(TextWriterBlocksTest, AFailedWriteOfAnyBlockIsRaised)
{
  const MapFileContent& town = largeTown();
  for (const int failAt : {1, 2, 5}) {
    HostStream host(failAt);
    EXPECT_THROW(ExportText(host, town.header, town.streets, town.objects), EWriteError) << failAt;
  }
  // A file opened for reading refuses every write; the first block already goes to the thread.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("read-only.txt"));
  { TFileStream create(path, fmCreate); }
  TFileStream readOnly(path, fmOpenRead);
  EXPECT_THROW(ExportText(readOnly, town.header, town.streets, town.objects), EWriteError);
  EXPECT_EQ(readOnly.Size(), 0);
}

//! The key lines of one polygon as the writer writes them.
const std::vector<std::string> kWriterLines = {
    "KODE=17",        "X=1.5",           "Y=2",           "X1=3",           "Y1=4",
    "X2=5",           "Y2=6",            "X3=7",          "Y3=8",           "PLOSKOST=-3",
    "TYP=9",          "LOCK=TRUE",       "TAG=0",         "COUNT=2",        "PEN.COLOR=255",
    "PEN.STYLE=2",    "PEN.WIDTH=3",     "PEN.FLAGS=1",   "BRUSH.COLOR=65280", "BRUSH.STYLE=4",
    "ADRES=TRUE",     "ULICA=12",        "DOM=7a"};

std::string section(const std::vector<std::string>& keyLines)
{
  std::string s = "[START_OBJECT]\n";
  for (const std::string& l : keyLines)
    s += l + "\n";
  return s + "[COORD+]\n1;2\n3;4\n[COORD-]\n[END_OBJECT]\n";
}

//! The records a text gives, as the writer writes them back.
std::string readBack(const std::string& text)
{
  TMemoryStream in{std::string_view(text)};
  const MapFileContent c = ImportText(in, {});
  TMemoryStream out;
  ExportText(out, c.header, c.streets, c.objects);
  return bytesOf(out);
}

TEST(TextReaderKeysTest, KeysInAnyOrderCaseOrCompanyReadAsInTheWritersOrder)
{
  const std::string expected = readBack(section(kWriterLines));
  ASSERT_NE(expected.find("KODE=17\nX=1.5\n"), std::string::npos);
  ASSERT_NE(expected.find("DOM=7a\n"), std::string::npos);

  auto reversed = kWriterLines;
  std::reverse(reversed.begin(), reversed.end());
  auto lower = kWriterLines;
  for (std::string& l : lower)
    for (std::size_t i = 0; i < l.find('='); ++i)
      l[i] = char(std::tolower(static_cast<unsigned char>(l[i])));
  auto company = kWriterLines;  // unknown keys, comments, blanks and look-alikes between
  for (std::size_t i = company.size(); i > 0; --i)
    company.insert(company.begin() + std::ptrdiff_t(i),
                   i % 3 == 0 ? "KODEX=99" : i % 3 == 1 ? "; X=99" : "X 1=99");
  auto blanks = kWriterLines;  // blanks after "=" and at the end
  for (std::string& l : blanks)
    l.insert(l.find('=') + 1, "  "), l += " \t";
  auto repeated = kWriterLines;  // every key twice, the second one counts
  for (std::size_t i = 0; i < kWriterLines.size(); ++i) {
    const std::string& l = kWriterLines[i];
    const bool text = l.rfind("LOCK", 0) == 0 || l.rfind("ADRES", 0) == 0 || l.rfind("DOM", 0) == 0;
    repeated.insert(repeated.begin() + std::ptrdiff_t(2 * i), l.substr(0, l.find('=') + 1) + (text ? "x" : "0"));
  }
  auto skipped = kWriterLines;  // keys missing from the writer's order, then given late
  std::rotate(skipped.begin() + 2, skipped.begin() + 9, skipped.end());

  const struct {
    const char* name;
    const std::vector<std::string>* lines;
  } cases[] = {{"reversed", &reversed}, {"lower case", &lower},  {"in company", &company},
               {"blanks", &blanks},     {"repeated", &repeated}, {"skipped", &skipped}};
  for (const auto& c : cases) {
    const std::string text = section(*c.lines);
    EXPECT_EQ(readBack(text), expected) << c.name;
    // Without the final line break, the last lines lie within a word of the end of the text.
    std::string tight = text.substr(0, text.find("[COORD+]"));
    tight += "[COORD+]\n1;2\n3;4\n[COORD-]\n[END_OBJECT]";
    EXPECT_EQ(readBack(tight), expected) << c.name << ", no final line break";
  }
}

}  // namespace
