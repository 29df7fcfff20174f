// TKorvane text interchange format: ExportToText and ImportFromText over the codec of
// textformat.h. Numbers and dates are written in the form of the application's default
// locale (QLocale(), the system's unless the host sets another); the reader takes ".", ","
// and that locale's separator, so a file reads back under any locale.
#include <QLocale>

#include "control/korvane.h"
#include "control/korvane_files_p.h"
#include "control/korvane_p.h"
#include "model/textformat.h"

namespace korvane {

void TKorvane::ExportToText(const QString& FileName)
{
  ExportTextFile(FileName, currentHeader(), d->streets.records(), d->objects,
                 TextExportOptions::forLocale(QLocale()));
}

void TKorvane::ImportFromText(const QString& FileName)
{
  BeforeLoad();
  TextImportOptions options = TextImportOptions::forLocale(QLocale());
  // The boxes are the file's; the canvas and fonts measure text labels only for files read
  // with recomputeBoxes.
  SetMapReaderHooks(options, *this, FileName);

  // Parsed whole before the map changes: a file that cannot be opened or read leaves the
  // map as it was, rather than emptied or holding the objects read up to the bad line.
  MapFileContent content = ImportTextFile(FileName, options);
  d->progressCounter = content.objects.Count();
  takeMapContent(content);
  applyLoadedView(false);
  dataReplaced();
  pictureChanged();
  AfterLoad();
}

}  // namespace korvane
