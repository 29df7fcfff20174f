// Tests of `korvane iconlib`: the listing, extraction byte for byte, and refusal of icon names
// that would leave the target folder. The command is called in-process from the tool's
// command library.
#include "korvane/commands.h"

#include "icons/iconlib_builder.h"
#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Runs the icon library command in-process and checks its exit status, its two text outputs and
// the files it writes. The tests pass their arguments through run, which gathers the results into
// one CommandResult. Expected icon bytes come from the embedded library loaded directly, while the
// refusal test builds its own library file in a temporary folder.
struct CommandResult {
  int status = -1;
  QString out, err;
};

CommandResult run(const QStringList& args)
{
  CommandResult r;
  QTextStream out(&r.out), err(&r.err);
  r.status = RunIconlibCommand(args, out, err);
  out.flush();
  err.flush();
  return r;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file
// cannot pass for an empty icon.
QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(IconlibCommandTest, ListsTheBuiltinLibrary)
{
  const CommandResult r = run({"--builtin"});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  // One header line plus 62 icon lines. The header takes index 0, so icon 5 is at lines[6].
  ASSERT_EQ(lines.size(), 63);
  EXPECT_EQ(lines[0], "Library \"Default\", version 1, 62 icons");
  EXPECT_EQ(lines[6], "   5  \"5\"  2102 bytes  colour 0x00FFFF00  transparent on  32 x 32, 8 bits");
}

TEST(IconlibCommandTest, ExtractsEveryIconUnchanged)
{
  QTemporaryDir tmp;
  const QString dir = tmp.filePath("out/icons");
  const CommandResult r = run({"--builtin", "--extract", dir});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  TQelIconList lib;
  TResourceStream resource("ICON", "ICONLIB");
  lib.LoadFromStream(resource);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 62);
  for (Integer i = 0; i < lib.Count(); ++i) {
    const TIconRecordMem& icon = lib.Icon(i);
    EXPECT_EQ(fileBytes(QDir(dir).filePath(QString::number(i) + ".bmp")),
              QByteArray(reinterpret_cast<const char*>(icon.Stream->Memory()), qsizetype(icon.Stream->Size())))
        << i;
  }
}

TEST(IconlibCommandTest, RefusesNamesThatLeaveTheFolder)
{
  QTemporaryDir tmp;
  using testing::libEntry;
  // Nine entries but one file: the first seven names are refused, and "ok" and "Ok" both lead to
  // OK.bmp, so one of them is refused too, giving 7 + 1 = 8 messages.
  const char* names[] = {"../escape", "sub/dir", "back\\slash", "..", "c:drive", "a\x01z", "", "ok", "Ok"};
  std::string file = testing::libHeader(1, "Hostile", Integer(std::size(names)));
  for (const char* name : names)
    file += libEntry(name, 0, 0, "BM-data");
  const QString libPath = tmp.filePath("hostile.lib");
  {
    // Leaving this scope closes the file, so its buffered bytes are written before the command
    // reads it.
    QFile f(libPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file.data(), qint64(file.size()));
  }
  const QString dir = tmp.filePath("x");
  const CommandResult r = run({libPath, "--extract", dir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"OK.bmp"});
  // Looks at the parent folder, where "../escape" would have landed.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"hostile.lib"});
  EXPECT_EQ(r.err.count("not extracted"), 8) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("not a valid BMP")) << r.out.toStdString();
}

TEST(IconlibCommandTest, ReportsBadArgumentsAndFiles)
{
  // Status 2 stands for wrong arguments, 1 for a file that cannot be read.
  EXPECT_EQ(run({}).status, 2);
  EXPECT_EQ(run({"a.lib", "b.lib"}).status, 2);
  EXPECT_EQ(run({"--builtin", "--extract"}).status, 2);
  QTemporaryDir tmp;
  const CommandResult missing = run({tmp.filePath("missing.lib")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.contains("missing.lib")) << missing.err.toStdString();
}

}  // namespace
}  // namespace korvane
