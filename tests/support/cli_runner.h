// Running the built korvane executable from a test, as a user would.
//
// The executable is <build>/apps/korvane/korvane, found from the test's own folder
// (<build>/tests); the environment variable KORVANE_CLI names another one. Building the
// whole tree (or the korvane_cli target) before running the tests keeps it current.
//
//   ASSERT_TRUE(QFileInfo(KorvaneCliPath()).isExecutable());
//   const CliResult r = RunKorvane({"info", "--json", file});
//   ASSERT_EQ(r.status, 0) << r.err.toStdString();
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace korvane::fixtures {

//! KORVANE_CLI when set, else the korvane executable of this build tree.
[[nodiscard]] QString KorvaneCliPath();

//! What one run of the tool gave: its exit code (-1 when it did not finish) and its output.
struct CliResult {
  int status = -1;
  QString out;
  QString err;
};

//! Runs the tool with args to its end (offscreen, with the leak suppressions of the font
//! libraries unless LSAN_OPTIONS is set). A crash, or no end within timeoutMs, fails the
//! calling test.
CliResult RunKorvane(const QStringList& args, int timeoutMs = 180000);
//! As RunKorvane, with these variables set in the tool's environment (e.g. LC_ALL).
CliResult RunKorvane(const QStringList& args, const QMap<QString, QString>& environment,
                     int timeoutMs = 180000);

}  // namespace korvane::fixtures
