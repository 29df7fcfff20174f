// cmd_convert: `korvane convert IN OUT`, a map file into another format (chosen by OUT).
#include "cli_common.h"
#include "commands.h"

#include <QFileInfo>

#include "control/korvane.h"

namespace korvane {
namespace {

constexpr char kUsage[] = "usage: korvane convert IN OUT   (OUT: .txt text format, .png picture, else binary map)";

//! Rendering into a picture belongs to the render command. Once that is part of the tool,
//! this is where the map goes to it: return RunRenderTo(map, out, options) with the
//! command's default options. Until then the tool says that it cannot.
//! The map as `korvane render` draws it with its defaults: 1024 x 768, the stored view.
int convertToPicture(TKorvane& map, const QString& out, QTextStream& err)
{
  return RunRenderTo(map, out, RenderOptions{}, err);
}

}  // namespace

int RunConvertCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  (void)out;
  if (args.size() != 2 || args[0].isEmpty() || args[1].isEmpty()) {
    err << kUsage << "\n";
    return 2;
  }
  const QString& in = args[0];
  const QString& target = args[1];
  TKorvane map;
  if (!ReadMapFileInto(map, in, err))
    return 1;

  const QString suffix = QFileInfo(target).suffix().toLower();
  if (suffix == QLatin1String("png"))
    return convertToPicture(map, target, err);
  try {
    // Both writers replace OUT only once it is complete, so IN may also be OUT.
    if (suffix == QLatin1String("txt")) {
      map.ExportToText(target);
    } else {
      map.SetFileName(target);
      map.Save();
    }
  } catch (const std::exception& e) {
    ReportFileError(err, target, e);
    return 1;
  }
  return 0;
}

}  // namespace korvane
