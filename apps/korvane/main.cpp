// korvane: the headless command-line tool over the map components. It runs without a
// display (the offscreen platform unless the caller chose one) and never waits for a user:
// message boxes are answered at once and Qt's own diagnostics stay off stderr, which holds
// only the tool's one-line errors and usage texts.
//
//   korvane info [--json] FILE
//   korvane convert IN OUT
//   korvane find FILE --street NAME --house H [--nearest] [--category N]
//   korvane sample OUT [--buildings N] [--seed S]
//   korvane render MAP OUT.png|OUT.jpg|OUT.wmf|OUT.svg|OUT.pdf [--size WxH] [--scale S --origin X,Y | --fit]
//   korvane print MAP OUT.pdf [--whole] [--page C:R] [--layout] [--scale current|1|N]
//   korvane iconlib FILE|--builtin [--extract DIR]
//   korvane import-osm IN.osm|IN.osm.bz2|IN.osm.pbf OUT.map|OUT.txt [--bbox minlon,minlat,maxlon,maxlat]
//   korvane export MAP OUT.gpkg|OUT.geojson|OUT.shp
//   korvane import IN.gpkg|IN.geojson|IN.shp OUT.map|OUT.txt
#include "commands.h"

#include <QApplication>

#include <cstdio>
#include <exception>

#include "platform/dialogs.h"

namespace korvane {
namespace {

constexpr char kUsage[] =
    "usage: korvane COMMAND ...\n"
    "  korvane info [--json] FILE\n"
    "  korvane convert IN OUT        (OUT: .txt text format, .png/.jpg picture, else binary map)\n"
    "  korvane find FILE --street NAME --house H [--nearest] [--category N]\n"
    "  korvane sample OUT [--buildings N] [--seed S] [--osm]\n"
    "  korvane render MAP OUT.png|.jpg|.wmf|.svg|.pdf [--size WxH] [--scale S --origin X,Y | --fit]\n"
    "  korvane print MAP OUT.pdf [--whole] [--page C:R] [--layout] [--scale current|1|N]\n"
    "  korvane iconlib FILE|--builtin [--extract DIR]\n"
    "  korvane import-osm IN.osm|IN.osm.bz2|IN.osm.pbf OUT.map|OUT.txt [--bbox minlon,minlat,maxlon,maxlat]\n"
    "  korvane export MAP OUT.gpkg|OUT.geojson|OUT.shp\n"
    "  korvane import IN.gpkg|IN.geojson|IN.shp OUT.map|OUT.txt\n"
    "FILE and IN may be binary map files or text files of the interchange format.\n"
    "korvane COMMAND --help (or korvane help COMMAND) shows the command's usage.\n";

//! Qt's warnings (fonts, runtime folders) are not the tool's output; KORVANE_QT_DEBUG=1
//! lets them through.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
  if (type == QtFatalMsg || qEnvironmentVariableIsSet("KORVANE_QT_DEBUG"))
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int RunKorvaneTool(const QStringList& args, QTextStream& out, QTextStream& err)
{
  if (args.isEmpty()) {
    err << kUsage;
    return 2;
  }
  const QString command = args.first();
  const QStringList rest = args.mid(1);
  // "korvane COMMAND --help" and "korvane help COMMAND": the command's usage, which every
  // command prints for missing arguments, goes to out with 0.
  auto isHelp = [](const QString& w) {
    return w == QLatin1String("help") || w == QLatin1String("--help") || w == QLatin1String("-h");
  };
  const bool helpWord = isHelp(command) && rest.size() == 1 && !isHelp(rest.first());
  if (helpWord || (!isHelp(command) &&
                   (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))))) {
    const QString asked = helpWord ? rest.first() : command;
    QString usage, ignored;
    QTextStream usageStream(&usage), ignoredStream(&ignored);
    const int status = RunKorvaneTool({asked}, ignoredStream, usageStream);
    usageStream.flush();
    if (status != 2 || !usage.startsWith(QStringLiteral("usage: korvane %1 ").arg(asked))) {
      err << kUsage;
      return 2;
    }
    out << usage;
    return 0;
  }
  if (command == QLatin1String("info"))
    return RunInfoCommand(rest, out, err);
  if (command == QLatin1String("convert"))
    return RunConvertCommand(rest, out, err);
  if (command == QLatin1String("find"))
    return RunFindCommand(rest, out, err);
  if (command == QLatin1String("sample"))
    return RunSampleCommand(rest, out, err);
  if (command == QLatin1String("render"))
    return RunRenderCommand(rest, out, err);
  if (command == QLatin1String("print"))
    return RunPrintCommand(rest, out, err);
  if (command == QLatin1String("iconlib"))
    return RunIconlibCommand(rest, out, err);
  if (command == QLatin1String("import-osm"))
    return RunImportOsmCommand(rest, out, err);
  if (command == QLatin1String("export"))
    return RunExportCommand(rest, out, err);
  if (command == QLatin1String("import"))
    return RunImportCommand(rest, out, err);
  if (command == QLatin1String("help") || command == QLatin1String("--help") ||
      command == QLatin1String("-h")) {
    out << kUsage;
    return 0;
  }
  err << kUsage;
  return 2;
}

}  // namespace korvane

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(korvane::quietMessages);
  QApplication app(argc, argv);  // the map is a widget, even when never shown
  korvane::ScriptedModalUi answers;
  korvane::ScopedModalUi noDialogs(answers);

  QTextStream out(stdout);
  QTextStream err(stderr);
  int status = 2;
  try {
    status = korvane::RunKorvaneTool(app.arguments().mid(1), out, err);
  } catch (const std::exception& e) {
    // Every command reports its own errors; this is the last guard against a crash.
    err << "korvane: " << QString::fromUtf8(e.what()).simplified() << "\n";
    status = 1;
  }
  out.flush();
  err.flush();
  return status;
}
