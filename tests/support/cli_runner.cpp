// Running the built korvane executable from a test.
#include "support/cli_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace korvane::fixtures {

// Finds the built executable and runs it as a child process, handing its exit code and decoded
// output to the calling test. Both RunKorvane overloads end in the one taking an environment map,
// which asks KorvaneCliPath for the program and reports a run that goes wrong as a gtest failure
// while still returning a result.
QString KorvaneCliPath()
{
  const QString given = qEnvironmentVariable("KORVANE_CLI");
  if (!given.isEmpty())
    return given;
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../apps/korvane/korvane"));
}

CliResult RunKorvane(const QStringList& args, int timeoutMs)
{
  return RunKorvane(args, {}, timeoutMs);
}

CliResult RunKorvane(const QStringList& args, const QMap<QString, QString>& environment, int timeoutMs)
{
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (auto it = environment.begin(); it != environment.end(); ++it)
    env.insert(it.key(), it.value());
  // Set after the caller's variables, so the map cannot override the platform, whereas a caller's
  // or the system's LSAN_OPTIONS is kept.
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Sanitizer builds: leaks inside the system's font libraries are not the tool's.
  if (!env.contains(QStringLiteral("LSAN_OPTIONS")))
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" KORVANE_SOURCE_DIR "/tests/support/lsan.supp"));
  p.setProcessEnvironment(env);
  p.start(KorvaneCliPath(), args);
  CliResult r;
  if (!p.waitForStarted() || !p.waitForFinished(timeoutMs)) {
    ADD_FAILURE() << "korvane did not run to its end";
    // Keeps status at -1 with both texts empty.
    return r;
  }
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "korvane crashed";
  r.status = p.exitCode();
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}  // namespace korvane::fixtures
