// cli_common: text or binary detection, reading a map file, errors on one line.
#include "cli_common.h"

#include <QFile>
#include <QRegularExpression>

#include "control/korvane.h"
#include "platform/rtl.h"

namespace korvane {

bool IsTextMapFile(const QString& path)
{
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  // Blank lines may come first; a text file gets this far within a few bytes, a binary map
  // never gets past its first ones (a length byte and the signature).
  constexpr qint64 kLook = 64 * 1024;
  const QByteArray head = f.read(kLook);
  qsizetype at = 0;
  while (at < head.size()) {
    qsizetype end = head.indexOf('\n', at);
    if (end < 0)
      end = head.size();
    QByteArray line = head.mid(at, end - at);
    if (line.endsWith('\r'))
      line.chop(1);
    if (!line.trimmed().isEmpty())
      return line == "[HEADER+]";
    at = end + 1;
  }
  return false;
}

bool ReadMapFileInto(TKorvane& map, const QString& path, QTextStream& err)
{
  try {
    if (IsTextMapFile(path)) {
      map.ImportFromText(path);
    } else {
      map.SetFileName(path);
      map.Load();
    }
    return true;
  } catch (const std::exception& e) {
    ReportFileError(err, path, e);
    return false;
  }
}

void ReportFileError(QTextStream& err, const QString& file, const QString& reason)
{
  QString line = reason.simplified();
  if (line.isEmpty())
    line = QStringLiteral("unknown error");
  err << "korvane: " << file << ": " << line << "\n";
  err.flush();
}

void ReportFileError(QTextStream& err, const QString& file, const std::exception& e)
{
  QString reason = QString::fromUtf8(e.what());
  // The readers name their source first (`Map "PATH", offset 612: ...`, "PATH, line 3: ..."), and
  // the file streams say `Cannot open file "PATH". why`: the report names the file once.
  for (const QString& named : {file + QStringLiteral(", "), QStringLiteral("Map \"%1\", ").arg(file)}) {
    if (reason.startsWith(named)) {
      reason = reason.mid(named.size());
      break;
    }
  }
  // The binary reader puts the byte offset first ("offset 41: not a Korvane map file: ..."):
  // the sentence comes first, the offset after it.
  static const QRegularExpression atOffset(QStringLiteral(R"(^offset (\d+): (.*)$)"),
                                           QRegularExpression::DotMatchesEverythingOption);
  if (const QRegularExpressionMatch m = atOffset.match(reason); m.hasMatch())
    reason = QStringLiteral("%1 (at byte %2)").arg(m.captured(2), m.captured(1));
  static const QRegularExpression fileStream(QStringLiteral(R"(^Cannot (open|create|save) file "[^"]*"\.\s*(.*)$)"));
  const QRegularExpressionMatch m = fileStream.match(reason);
  if (m.hasMatch())
    reason = QStringLiteral("cannot %1 the file: %2").arg(m.captured(1), m.captured(2));
  if (dynamic_cast<const std::bad_alloc*>(&e))
    reason = QStringLiteral("out of memory");
  ReportFileError(err, file, reason);
}

std::optional<long long> ParseInteger(const QString& text, long long min, long long max)
{
  bool ok = false;
  const long long v = text.toLongLong(&ok, 10);
  if (!ok || v < min || v > max)
    return std::nullopt;
  return v;
}

}  // namespace korvane
