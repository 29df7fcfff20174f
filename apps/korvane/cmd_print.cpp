// cmd_print: `korvane print MAP OUT.pdf [--whole] [--page C:R] [--layout] [--scale current|1|N]`,
// the map printed by its own printing engine into a PDF file: the printer settings the map
// holds, changed only by the options given, on A4 at 300 dpi.
#include "cli_common.h"
#include "commands.h"

#include <optional>

#include "control/korvane.h"
#include "output/printdevice.h"
#include "output/printengine.h"

namespace korvane {
namespace {

// RunKorvaneTool shows this text as help only if it starts with "usage: korvane print " and the
// command returned 2, so the prefix and usage()'s status must stay in step.
constexpr char kUsage[] =
    "usage: korvane print MAP OUT.pdf [--whole] [--page C:R] [--layout] [--scale current|1|N]";

int usage(QTextStream& err)
{
  err << kUsage << "\n";
  return 2;
}

//! "C:R", both from 1.
std::optional<std::pair<int, int>> parsePage(const QString& text)
{
  // "2:3" gives two parts and goes on; "2" and "2:3:4" are refused by the count.
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2)
    return std::nullopt;
  const std::optional<long long> c = ParseInteger(parts[0], 1, 1000000);
  const std::optional<long long> r = ParseInteger(parts[1], 1, 1000000);
  if (!c || !r)
    return std::nullopt;
  // The upper bound of 1000000 above keeps both casts to int lossless.
  return std::pair{int(*c), int(*r)};
}

}  // namespace

int RunPrintCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  QString mapPath, outPath;
  bool whole = false, layout = false;
  std::optional<std::pair<int, int>> page;
  std::optional<tScalePrint> scale;
  // Read only when scale is S_Custom: after "--scale 500 --scale 1" it still holds 500 but is
  // ignored.
  long long custom = 0;
  ArgReader words(args);
  while (!words.atEnd()) {
    const QString w = words.next();
    if (w == QLatin1String("--whole")) {
      whole = true;
    } else if (w == QLatin1String("--layout")) {
      layout = true;
    } else if (w == QLatin1String("--page")) {
      const std::optional<QString> v = words.value();
      // A missing value and a malformed one both become nullopt, so one check covers them.
      page = v ? parsePage(*v) : std::nullopt;
      if (!page)
        return usage(err);
    } else if (w == QLatin1String("--scale")) {
      const std::optional<QString> v = words.value();
      if (!v)
        return usage(err);
      if (*v == QLatin1String("current")) {
        scale = S_Current;
      } else if (*v == QLatin1String("1")) {
        // "1" has to be matched before the number branch, which accepts it too and would make it
        // S_Custom.
        scale = S_x1;
      } else if (const std::optional<long long> n = ParseInteger(*v, 1, 100000000)) {
        scale = S_Custom;
        custom = *n;
      } else {
        return usage(err);
      }
    } else if (w.startsWith(QLatin1String("--"))) {
      return usage(err);
    } else if (mapPath.isEmpty()) {
      mapPath = w;
    } else if (outPath.isEmpty()) {
      outPath = w;
    } else {
      return usage(err);
    }
  }
  // Pages and the layout sheet belong to a whole-map print.
  if (mapPath.isEmpty() || outPath.isEmpty() || ((page || layout) && !whole))
    return usage(err);

  TKorvane map;
  map.SetBorderWidth(0);
  // Without --whole, this window size decides how much of the map around the stored view gets
  // printed.
  map.SetBounds(0, 0, 1024, 768);
  if (!ReadMapFileInto(map, mapPath, err))
    return 1;
  map.SetPrintTitle(map.NameMap());  // as Print titles the pages
  tQelMapPrinterSettings& s = map.PrinterSettings();
  // Set in both cases, so the region stored in the map never counts; page and scale stay as stored
  // unless given.
  s.SetPrintRegion(whole ? AllMap : CurrentEkran);
  if (page) {
    s.SetPageX(page->first);
    s.SetPageY(page->second);
  }
  if (scale) {
    if (*scale == S_Custom)
      s.SetCustomMashtab(Integer(custom));
    s.SetMashtabPrint(*scale);
  }
  try {
    const auto pdf = QtPrintDevice::pdfFile(outPath, 300);
    map.SetPrintDevice(pdf.get());
    map.SystemPrint(layout ? 1 : 0);
    // pdf still owns the device and is destroyed at the end of this block, before map, so the
    // borrowed pointer is taken back first.
    map.SetPrintDevice(nullptr);
  } catch (const std::exception& e) {
    ReportFileError(err, outPath, e);
    return 1;
  }
  // The layout sheet counts as one page without asking the printing state.
  const Integer pages = layout ? 1 : map.PrintingState().PagesPrinted;
  // An engine run that prints nothing need not throw, so a --page beyond the map's pages is caught
  // here by its zero count.
  if (pages == 0) {
    ReportFileError(err, outPath, QStringLiteral("no page to print (the page asked for is not on the map)"));
    return 1;
  }
  out << outPath << ": " << pages << (pages == 1 ? " page" : " pages") << "\n";
  return 0;
}

}  // namespace korvane
