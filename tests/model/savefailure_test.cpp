// Saves that the system refuses part way (a full disk, a file size limit): the error names the
// file, says it was not saved and why, the previous file stays whole and nothing is left
// beside it.
#include "model/mapfile.h"
#include "model/textformat.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>

#include "support/map_builder.h"
#include "support/map_fixtures.h"

using namespace korvane;
using namespace korvane::testing;
using namespace korvane::fixtures;

namespace {

//! A map of some megabytes: far more than the limits below let through.
TQelMapList largeMap()
{
  TQelMapList objects;
  std::vector<TQELMapPixel> ring;
  for (int i = 0; i < 200; ++i)
    ring.push_back({Single(i), Single(i % 7)});
  for (int k = 0; k < 1000; ++k)
    objects.AddObjectMem(Polygon(ring).Kode(k + 1));
  return objects;
}

struct Save {
  const char* what;
  std::function<void(const QString&)> run;
};

std::vector<Save> saves(const TQelMapList& objects)
{
  TQelMapHeader header;
  header.Ver = 8;
  return {
      {"map", [&objects, header](const QString& p) { SaveMapFile(p, header, {}, objects); }},
      {"text export", [&objects, header](const QString& p) { ExportTextFile(p, header, {}, objects, {}); }},
      {"memory stream", [](const QString& p) {
         TMemoryStream s{std::string_view(std::string(3 << 20, 'x'))};
         s.SaveToFile(p);
       }},
  };
}

//! Runs each save onto `dir`/target over an older file; the save must fail with `reason`.
void expectRefusedSaves(const QString& dir, const std::string& reason)
{
  const TQelMapList objects = largeMap();
  const QString target = QDir(dir).filePath(QStringLiteral("target.map"));
  const QByteArray old("the previous file");
  for (const Save& save : saves(objects)) {
    SCOPED_TRACE(save.what);
    ASSERT_TRUE(WriteFileBytes(target, old));
    try {
      save.run(target);
      ADD_FAILURE() << "the save reports success";
    } catch (const EWriteError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"" + target.toStdString() + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("not saved"), std::string::npos) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target.map")});
  }
}

TEST(SaveFailureTest, FileSizeLimitIsReportedWithTheSystemsReason)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < (1 << 20))
    GTEST_SKIP() << "the file size limit is already low";
  // A write past the limit then fails with EFBIG instead of stopping the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit low = before;
  low.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  expectRefusedSaves(dir.path(), "File too large");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, oldHandler);
}

TEST(SaveFailureTest, FullDiskIsReportedWithTheSystemsReason)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString();
  // A file system of 64 KiB of its own; only root may mount one.
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  expectRefusedSaves(dir.path(), "No space left on device");
  umount2(path.c_str(), MNT_DETACH);
}

}  // namespace
