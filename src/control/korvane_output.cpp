// TKorvane printing and export: the printer settings, the printer, the print job and the
// print dialog, and the export of the visible fragment as a metafile, SVG or PDF. The page
// arithmetic lives in PrintEngine and the export in FragmentExport; the map answers them
// through OutputHost with copies of its view, so the screen view is never changed.
#include "control/korvane.h"
#include "control/korvane_p.h"
#include "output/fragmentexport.h"
#include "output/ui/printdialog.h"

#include <QImage>
#include <QLineEdit>

namespace korvane {

// Bridges the map control to the print engine and the fragment exporter. Each job builds a
// short-lived host around the map, and the engine calls back through it for a view, the extent,
// the paint settings and the drawing, which runs on the map's own renderer. The settings, title
// and device sit in d->output, shared by the dialog and the print jobs, while the preview works on
// copies of its settings and state. Hosts are locals of the calling method, since they hold a
// plain reference to the map.
struct TKorvane::OutputHost final : PrintHost, FragmentHost {
  explicit OutputHost(TKorvane& map) : map_(map) {}

  MapView printView() override { return map_.liveView(); }
  MapExtent recomputeExtent() override
  {
    map_.AllMinMax();
    return map_.d->extent;
  }
  Integer mapMashtab() const override { return map_.d->header.Mashtab; }
  AnsiString fontSystem() const override { return map_.d->options.FontSystem(); }
  PaintSettings paintSettings() const override { return map_.renderSettings().paint; }
  void prepareAll(MapView& View, DrawLists& Lists, Single X1, Single Y1, Single X2, Single Y2) override
  {
    map_.d->renderer.prepare(View, Lists, true, X1, Y1, X2, Y2, true, map_.renderSettings().prepare);
  }
  void paintLists(const MapView& View, const DrawLists& Lists, TCanvas& Canvas, const PaintSettings& Paint) override
  {
    // A named local, so that it lives until paintLists returns; an unnamed temporary would be gone
    // before the drawing starts.
    const IconCacheScope icons(map_.d->icons);
    map_.d->renderer.paintLists(View, Lists, Canvas, Paint);
  }
  AnsiString fragmentName() const override { return map_.d->header.Name; }

 private:
  TKorvane& map_;
};

tQelMapPrinterSettings& TKorvane::PrinterSettings() { return d->output.settings; }
void TKorvane::SetPrinterSettings(const tQelMapPrinterSettings& Value) { d->output.settings = Value; }

PrintDevice& TKorvane::Printer()
{
  // A device set by SetPrintDevice wins. Otherwise one system printer is made on first use and
  // kept, so the dialog and the job that follows it work on the same printer.
  if (d->output.device != nullptr)
    return *d->output.device;
  if (!d->output.system)
    d->output.system = std::make_unique<QtPrintDevice>();
  return *d->output.system;
}

// Null brings the system printer back. The caller must keep the device alive for as long as it is
// set here.
void TKorvane::SetPrintDevice(PrintDevice* Device) { d->output.device = Device; }
const PrintState& TKorvane::PrintingState() const { return d->output.state; }
bool TKorvane::Printing() const { return d->output.state.Printing; }
AnsiString TKorvane::PrintTitle() const { return d->output.state.PrintTitle; }
void TKorvane::SetPrintTitle(const AnsiString& Value) { d->output.state.PrintTitle = Value; }

void TKorvane::Print()
{
  d->output.state.PrintTitle = d->header.Name;
  if (d->output.settings.ShowDialogPrint())
    PrintSetup();
  else
    SystemPrint(0);
}

void TKorvane::PrintSetup()
{
  TQelMapPrint dialog(this);
  d->output.state.PrintTitle = d->header.Name;
  // The dialog gets the live settings by pointer, so whatever it writes there is in force for the
  // SystemPrint calls below.
  dialog.Settings = &d->output.settings;
  // Only a QtPrintDevice has a Qt printer to hand over; with another kind of device SetPrinter is
  // not called.
  if (auto* qt = dynamic_cast<QtPrintDevice*>(&Printer()))
    dialog.SetPrinter(&qt->printer());
  dialog.PagePreview = [this, &dialog](const tQelMapPrinterSettings& Settings) { return pagePreview(Settings, dialog); };
  if (!d->output.settings.ShowDialogPrint())
    return;
  QString title = AnsiToUnicode(d->output.state.PrintTitle);
  const TModalResult result = dialog.ShowDialog(title);
  // Read back before the result is tested, so the title ShowDialog leaves is kept even when
  // nothing is printed.
  d->output.state.PrintTitle = UnicodeToAnsi(title);
  if (result == mrOk)
    SystemPrint(0);
  else if (result == mrYes)
    SystemPrint(1);
}

QImage TKorvane::pagePreview(const tQelMapPrinterSettings& Settings, const TQelMapPrint& Dialog)
{
  // The first page at a low resolution on a sheet of the printer's size; the map's printing
  // state is not touched.
  constexpr int kPreviewDpi = 96;
  PrintDevice& printer = Printer();
  const int dpi = printer.ResolutionX();
  // Guards the division by dpi below and a sheet without area; the caller then gets a null image.
  if (dpi <= 0 || printer.PageWidth() <= 0 || printer.PageHeight() <= 0)
    return {};
  // Multiplied before dividing, as 96 / 600 alone would be 0 in integers. At 600 dpi a page of
  // 4960 x 7016 dots becomes a sheet of 793 x 1122 pixels.
  ImagePrintDevice sheet(printer.PageWidth() * kPreviewDpi / dpi, printer.PageHeight() * kPreviewDpi / dpi, kPreviewDpi);
  tQelMapPrinterSettings shown = Settings;
  // One zero is enough to reset both values, so 0 and 3 become 1 and 1, on the copy only.
  if (shown.PrintRegion() == AllMap && (shown.PageX() == 0 || shown.PageY() == 0)) {
    shown.SetPageX(1);
    shown.SetPageY(1);
  }
  PrintState state;
  // Taken from the edit field, so the preview shows the title as typed so far and not the stored
  // one.
  state.PrintTitle = UnicodeToAnsi(Dialog.Edit1->text());
  OutputHost host(*this);
  try {
    PrintEngine(host).systemPrint(sheet, shown, state, 0);
  } catch (const std::exception&) {
    return {};  // nothing to show for settings that cannot print
  }
  return sheet.page();
}

void TKorvane::SystemPrint(Integer Mode)
{
  OutputHost host(*this);
  // Unlike the preview, a real job gets the live state, which is what Printing() and
  // PrintingState() read.
  PrintEngine(host).systemPrint(Printer(), d->output.settings, d->output.state, Mode);
}

void TKorvane::PrintRegion(TCanvas& Canvas, Single X1, Single Y1, Single X2, Single Y2)
{
  OutputHost host(*this);
  PrintEngine(host).printRegion(Canvas, d->output.settings, d->output.state, X1, Y1, X2, Y2);
}

void TKorvane::Scalebar(TCanvas& Canvas, Integer X, Integer Y, Integer SegmentWidth, Integer BarHeight,
                        Integer SegmentCount, Integer SegmentValue, const QString& UnitText)
{
  OutputHost host(*this);
  PrintEngine(host).scalebar(Canvas, d->output.settings, d->output.state, X, Y, SegmentWidth, BarHeight, SegmentCount,
                             SegmentValue, UnitText);
}

void TKorvane::InitPrinterVariable() { PrintEngine::initPrinterVariable(Printer(), d->output.settings, d->output.state); }

void TKorvane::ExportToMetafile(const QString& FileName)
{
  OutputHost host(*this);
  ExportFragment(host, FragmentFormat::Wmf, FileName);
}

void TKorvane::ExportToSvg(const QString& FileName)
{
  OutputHost host(*this);
  ExportFragment(host, FragmentFormat::Svg, FileName);
}

void TKorvane::ExportToPdf(const QString& FileName)
{
  OutputHost host(*this);
  ExportFragment(host, FragmentFormat::Pdf, FileName);
}

}  // namespace korvane
