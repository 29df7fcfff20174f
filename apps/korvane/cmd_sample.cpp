// cmd_sample: `korvane sample OUT [--buildings N] [--seed S]`, the generated sample town as a
// binary map or, for OUT ending in .txt, as the text format in its locale-free form.
#include "cli_common.h"
#include "commands.h"

#include <QFileInfo>

#include "interop/osmimport.h"
#include "model/mapfile.h"
#include "model/sampletown.h"
#include "model/textformat.h"

namespace korvane {
namespace {

constexpr char kUsage[] = "usage: korvane sample OUT [--buildings N] [--seed S] [--osm]";
//! Where the town lies when written as OpenStreetMap data.
constexpr double kOsmLon0 = 30.31, kOsmLat0 = 59.93;

//! Objects of the list, group members included.
long long allObjects(const TQelMapList& list)
{
  long long n = 0;
  for (const TQELMapObjectMem& o : list) {
    ++n;
    if (o.Tag == okGroup && o.Members)
      n += allObjects(*o.Members);
  }
  return n;
}

int usage(QTextStream& err)
{
  err << kUsage << "\n";
  return 2;
}

}  // namespace

int RunSampleCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  QString path;
  SampleTownOptions options;
  bool osm = false;
  ArgReader words(args);
  while (!words.atEnd()) {
    const QString w = words.next();
    if (w == QLatin1String("--buildings")) {
      // A generous bound: ten million buildings is a town of a few gigabytes.
      const std::optional<QString> v = words.value();
      const std::optional<long long> n = v ? ParseInteger(*v, 1, 10'000'000) : std::nullopt;
      if (!n)
        return usage(err);
      options.buildings = int(*n);
    } else if (w == QLatin1String("--seed")) {
      const std::optional<QString> v = words.value();
      const std::optional<long long> n = v ? ParseInteger(*v, 0, 0xFFFFFFFFLL) : std::nullopt;
      if (!n)
        return usage(err);
      options.seed = std::uint32_t(*n);
    } else if (w == QLatin1String("--osm")) {
      osm = true;
    } else if (path.isEmpty() && !w.startsWith(QLatin1String("--"))) {
      path = w;
    } else {
      return usage(err);
    }
  }
  if (path.isEmpty())
    return usage(err);

  try {
    const MapFileContent town = MakeSampleTown(options);
    // The town is the same on every machine, so its text is too: "." fractions and
    // dd.MM.yyyy dates whatever the locale (every reader takes them).
    if (osm)
      WriteMapAsOsm(path, town, kOsmLon0, kOsmLat0);
    else if (QFileInfo(path).suffix().toLower() == QLatin1String("txt"))
      ExportTextFile(path, town.header, town.streets, town.objects, TextExportOptions{});
    else
      SaveMapFile(path, town.header, town.streets, town.objects);
    out << path << ": " << town.objects.Count() << " top-level objects, "
        << allObjects(town.objects) << " with group members, " << town.streets.size()
        << " streets\n";
    out.flush();
  } catch (const std::exception& e) {
    ReportFileError(err, path, e);
    return 1;
  }
  return 0;
}

}  // namespace korvane
