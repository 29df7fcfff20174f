// cmd_iconlib: `korvane iconlib`, listing an icon library and extracting its icons.
#include "commands.h"

#include "icons/iconlib_format.h"
#include "icons/qelicon.h"
#include "icons/qeliconlist.h"
#include "platform/ansistring.h"
#include "platform/bmpcodec.h"
#include "platform/rtl.h"
#include "platform/streams.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>

namespace korvane {
namespace {

constexpr char kUsage[] = "usage: korvane iconlib FILE|--builtin [--extract DIR]";

//! Why an icon name may not become a file name in the target folder, or an empty string.
//! Names come from the file, so anything that could reach outside the folder is refused.
QString unsafeReason(const QString& name)
{
  if (name.isEmpty())
    return "the name is empty";
  if (name.contains('/') || name.contains('\\'))
    return "the name contains a path separator";
  if (name.contains(".."))
    return "the name contains \"..\"";
  if (name.contains(':'))
    return "the name contains ':'";
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      return "the name contains a control character";
  return {};
}

QString hexColour(TColor c) { return "0x" + QString("%1").arg(c, 8, 16, QChar('0')).toUpper(); }

//! Width x height and depth from the BMP headers, or why the data is not a BMP.
QString pictureSummary(const TIconRecordMem& icon)
{
  try {
    const BmpInfo info = ReadBmpInfo(icon.Stream->Memory(), std::size_t(icon.Stream->Size()));
    return QString("%1 x %2, %3 bits").arg(info.width).arg(info.height).arg(info.bitsPerPixel);
  } catch (const EInvalidGraphic& e) {
    return QString("not a valid BMP: %1").arg(QString::fromUtf8(e.what()));
  }
}

bool writeIcon(const QString& path, const TIconRecordMem& icon, QTextStream& err)
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    err << "korvane iconlib: cannot create " << path << ": " << file.errorString() << "\n";
    return false;
  }
  const auto size = icon.Stream->Size();
  if (!WriteWholeAndCommit(file, reinterpret_cast<const char*>(icon.Stream->Memory()), size)) {
    err << "korvane iconlib: cannot write " << path << ": " << file.errorString() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int RunIconlibCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  QString source;
  bool builtin = false;
  QString extractDir;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--builtin" && !builtin && source.isEmpty()) {
      builtin = true;
    } else if (a == "--extract" && i + 1 < args.size() && extractDir.isEmpty()) {
      extractDir = args[++i];
    } else if (!a.startsWith("--") && source.isEmpty() && !builtin) {
      source = a;
    } else {
      err << kUsage << "\n";
      return 2;
    }
  }
  if (source.isEmpty() && !builtin) {
    err << kUsage << "\n";
    return 2;
  }

  TQelIconList lib;
  try {
    if (builtin) {
      TResourceStream resource("ICON", "ICONLIB");
      lib.LoadFromStream(resource);
    } else {
      lib.Load(source);
    }
  } catch (const std::exception& e) {
    err << "korvane iconlib: " << QString::fromUtf8(e.what()) << "\n";
    return 1;
  }
  // The library reads any other version as an empty library; here that would pass a map
  // or any other file off as a library without icons.
  if (lib.Version() != iconlib::kVersion) {
    err << "korvane iconlib: " << (builtin ? QStringLiteral("the built-in library") : source)
        << ": not a Korvane icon library: its format version " << lib.Version() << " is not "
        << iconlib::kVersion << "\n";
    return 1;
  }

  out << "Library \"" << AnsiToUnicode(lib.GetNameLib()) << "\", version " << lib.Version() << ", "
      << lib.Count() << (lib.Count() == 1 ? " icon" : " icons") << "\n";
  for (Integer i = 0; i < lib.Count(); ++i) {
    const TIconRecordMem& icon = lib.Icon(i);
    out << qSetFieldWidth(4) << i << qSetFieldWidth(0) << "  \"" << AnsiToUnicode(lib.GetNameIcon(i)) << "\"  "
        << icon.Size << " bytes  colour " << hexColour(icon.TransparentColor) << "  transparent "
        << (icon.EnableTransparent ? "on" : "off") << "  " << pictureSummary(icon) << "\n";
  }
  if (extractDir.isEmpty())
    return 0;

  const QDir dir(extractDir);
  if (!QDir().mkpath(extractDir)) {
    err << "korvane iconlib: cannot create the folder " << extractDir << "\n";
    return 1;
  }
  int status = 0;
  int written = 0;
  QSet<QString> used;  // case-folded: on a case-insensitive disk A.bmp and a.bmp are one file
  for (Integer i = 0; i < lib.Count(); ++i) {
    const QString name = AnsiToUnicode(lib.GetNameIcon(i));
    const QString reason = unsafeReason(name);
    if (!reason.isEmpty()) {
      err << "korvane iconlib: icon " << i << " \"" << name << "\" not extracted: " << reason << "\n";
      status = 1;
      continue;
    }
    const QString fileName = name + ".bmp";
    if (used.contains(fileName.toCaseFolded())) {
      err << "korvane iconlib: icon " << i << " \"" << name << "\" not extracted: an icon of that name was written already\n";
      status = 1;
      continue;
    }
    used.insert(fileName.toCaseFolded());
    if (writeIcon(dir.filePath(fileName), lib.Icon(i), err))
      ++written;
    else
      status = 1;
  }
  out << "extracted " << written << " of " << lib.Count() << " icons to " << QDir::toNativeSeparators(extractDir) << "\n";
  return status;
}

}  // namespace korvane
