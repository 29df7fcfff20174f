// cmd_interop: `korvane import-osm`, `korvane export` and `korvane import`, the OpenStreetMap
// import and the GIS interchange of the interop library, with a progress line on stderr.
#include "cli_common.h"
#include "commands.h"

#include <QFileInfo>

#include <cstdio>

#include "interop/gis.h"
#include "interop/osmimport.h"
#include "control/korvane.h"
#include "model/streets.h"
#include "model/mapfile.h"
#include "model/textformat.h"

namespace korvane {
namespace {

constexpr char kOsmUsage[] =
    "usage: korvane import-osm IN.osm|IN.osm.bz2|IN.osm.pbf OUT.map|OUT.txt "
    "[--bbox minlon,minlat,maxlon,maxlat]";
constexpr char kExportUsage[] = "usage: korvane export MAP OUT.gpkg|OUT.geojson|OUT.shp";
constexpr char kImportUsage[] = "usage: korvane import IN.gpkg|IN.geojson|IN.shp OUT.map|OUT.txt";

int usage(QTextStream& err, const char* text)
{
  err << text << "\n";
  return 2;
}

//! "label: NN %" redrawn in place on the error stream, which a pipe or a log takes as lines.
class ProgressLine {
 public:
  ProgressLine(QTextStream& err, QString label) : err_(err), label_(std::move(label)) {}
  void operator()(int position)
  {
    // A repeated position is skipped, so the stream is written and flushed only when the number
    // changes.
    if (position == last_)
      return;
    last_ = position;
    err_ << "\r" << label_ << ": " << position << " %";
    err_.flush();
  }
  void done()
  {
    // Ends the redrawn line only if one was drawn. Resetting last_ makes a second call add no
    // newline, which matters when an error comes after done() and fail() calls it again.
    if (last_ >= 0)
      err_ << "\n";
    err_.flush();
    last_ = -1;
  }

 private:
  QTextStream& err_;
  QString label_;
  int last_ = -1;
};

void writeMap(const QString& path, const MapFileContent& map)
{
  // Only the last suffix counts, in any case: MAP.TXT is written as text, a.txt.map as binary.
  if (QFileInfo(path).suffix().toLower() == QLatin1String("txt"))
    ExportTextFile(path, map.header, map.streets, map.objects, TextExportOptions{});
  else
    SaveMapFile(path, map.header, map.streets, map.objects);
}

int fail(QTextStream& err, ProgressLine& line, const std::exception& e)
{
  // The progress line is closed first, or the message would be appended to "label: 40 %".
  line.done();
  err << "korvane: " << QString::fromUtf8(e.what()).simplified() << "\n";
  err.flush();
  return 1;
}

}  // namespace

int RunImportOsmCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  QStringList files;
  OsmImportOptions options;
  ArgReader words(args);
  while (!words.atEnd()) {
    const QString w = words.next();
    if (w == QLatin1String("--bbox")) {
      const std::optional<QString> v = words.value();
      // A missing value and one that does not parse both leave the box empty, and both end in the
      // usage text. Without --bbox this check is not reached.
      options.bbox = v ? ParseOsmBoundingBox(*v) : std::nullopt;
      if (!options.bbox)
        return usage(err, kOsmUsage);
    } else if (!w.startsWith(QLatin1String("--"))) {
      files << w;
    } else {
      return usage(err, kOsmUsage);
    }
  }
  // Paths are collected in the order given, wherever the option stands: the first is read, the
  // second written.
  if (files.size() != 2)
    return usage(err, kOsmUsage);
  ProgressLine line(err, QStringLiteral("import-osm"));
  // The callback holds a reference to line, so it may be called only while line exists.
  options.progress = [&](int p) { line(p); };
  try {
    OsmImportReport report;
    const MapFileContent map = ImportOsm(files[0], options, &report);
    // The import has finished in memory by now. If it throws, writeMap is not reached and no
    // output is written.
    writeMap(files[1], map);
    // Closing the progress line before the report keeps the two apart when both streams go to one
    // terminal.
    line.done();
    out << files[1] << ": " << map.objects.Count() << " objects\n"
        << QString::fromStdString(report.summary());
    out.flush();
  } catch (const std::exception& e) {
    return fail(err, line, e);
  }
  return 0;
}

int RunExportCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  // The output name is checked before the map is read, so an unsupported format is refused without
  // loading anything.
  if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) || !IsGisFileName(args[1]))
    return usage(err, kExportUsage);
  TKorvane map;
  // Reading comes before the progress line exists. A read error is reported by ReadMapFileInto
  // itself and needs no fail().
  if (!ReadMapFileInto(map, args[0], err))
    return 1;
  ProgressLine line(err, QStringLiteral("export"));
  try {
    GisReport report;
    const std::vector<MapStreet> streets = map.Streets().records();
    ExportGis(args[1], map.Header(), streets, map.Objects(), [&](int p) { line(p); }, &report);
    line.done();
    out << args[1] << ":\n" << QString::fromStdString(report.summary());
    out.flush();
  } catch (const std::exception& e) {
    return fail(err, line, e);
  }
  return 0;
}

int RunImportCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  // The reverse of export: here the input must have a GIS name, while the output may have any
  // suffix, and writeMap picks text or binary.
  if (args.size() != 2 || !IsGisFileName(args[0]) || args[1].startsWith(QLatin1String("--")))
    return usage(err, kImportUsage);
  ProgressLine line(err, QStringLiteral("import"));
  try {
    GisReport report;
    // The report is filled through the pointer during the import and read only after the map has
    // been written, so a summary is printed only for a saved file.
    const MapFileContent map = ImportGis(args[0], [&](int p) { line(p); }, &report);
    writeMap(args[1], map);
    line.done();
    out << args[1] << ": " << map.objects.Count() << " objects\n"
        << QString::fromStdString(report.summary());
    out.flush();
  } catch (const std::exception& e) {
    return fail(err, line, e);
  }
  return 0;
}

}  // namespace korvane
