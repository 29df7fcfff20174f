// TKorvane binary map file: Load, LoadFromStream, MergeFromStream, Save, SaveToStream,
// LoadHeader and SaveHeader, over the codec of mapfile.h.
//
// Every reader parses into a fresh MapFileContent while the map stays as it is, and the map
// takes the result only once the whole input has been read. So a file that cannot be
// opened, or is malformed or cut short, raises with the map exactly as it was: objects,
// streets, header, extent, view and index alike. OnBeforeLoad has then fired, OnAfterLoad
// has not.
#include <utility>

#include "control/korvane.h"
#include "control/korvane_files_p.h"
#include "control/korvane_p.h"
#include "model/mapfile.h"
#include "platform/dialogs.h"
#include "platform/streams.h"

namespace korvane {

namespace {

//! Top-level records of a replaced map from which they are released on a helper thread.
constexpr Integer kReleaseInBackgroundFrom = 16384;

}  // namespace

// ---- shared by loading and the text import ------------------------------------------------

void TKorvane::takeMapContent(MapFileContent& Content)
{
  // The index keeps a reference to the list object, so the records are swapped into it;
  // the replaced ones leave with Content. The index is off while the list changes and
  // re-indexes when switched back on.
  const bool indexed = d->index.Active();
  d->index.SetActive(false);
  std::swap(d->objects, Content.objects);

  d->streets.clear();
  for (const MapStreet& street : Content.streets)
    d->streets.addStreet(street.Name, street.Code);

  d->header = Content.header;
  // Count is the number of top-level objects wherever the map is used (navigation, saving,
  // searches); a file's stored count may say otherwise (a version without objects, a text
  // file's COUNT line), so it is taken from the list.
  d->header.Count = d->objects.Count();

  // The reader widened the extent as it read the records, as AllMinMax would.
  d->extent = Content.extent;
  d->index.SetActive(indexed);
  d->selection.selectedObject = false;
  // The buffered object belongs to the replaced map: posting it here would overwrite an
  // unrelated object of the new one.
  d->edit.TekObjectActive = false;
  // So do the undo steps: their positions name objects of the replaced map.
  ClearUndo();
  // The replaced records go on a helper thread when they are many; copies of them kept on
  // this thread (the edit buffer, the drawing lists) keep what they share.
  if (Content.objects.Count() >= kReleaseInBackgroundFrom)
    ReleaseInBackground(std::move(Content.objects));
}

void TKorvane::applyLoadedView(bool FitWholeMap)
{
  MapView& view = liveView();
  view.restoreState(d->header.Scale, d->header.XWind, d->header.YWind);
  if (FitWholeMap && view.view(d->extent.MinX, d->extent.MinY, d->extent.MaxX, d->extent.MaxY)) {
    viewChanged(ViewChange::Scale);
    return;
  }
  // SetScale at the stored scale would only recentre on the centre the stored origin
  // gives; taking the origin as stored spares it the rounding of that round trip, so a map
  // saved again keeps its view bytes.
  view.centerEkran();  // ViewWidth and ViewHeight at the stored scale
  viewChanged(ViewChange::Scale);
}

// ---- loading --------------------------------------------------------------------------------

void TKorvane::Load()
{
  TFileStream in(d->fileName, fmOpenRead);
  loadFromStream(in, d->fileName);
}

void TKorvane::LoadFromStream(TStream& Stream)
{
  loadFromStream(Stream, {});
}

void TKorvane::loadFromStream(TStream& Stream, const QString& SourceName)
{
  const LockRuleOff unlocked(d->options);
  BeforeLoad();
  MapFileContent content = ReadMapFile(Stream, MapReaderOptions(*this, SourceName));
  // A header without objects ends the file; the counter then stands at 100.
  d->progressCounter = content.header.Count == 0 ? 100 : content.objects.Count();
  takeMapContent(content);
  applyLoadedView(d->options.mpAllMapAfterLoad());
  d->settings.redrawNeeded = true;
  d->output.settings.SetCustomMashtab(d->header.Mashtab);  // the map's own scale for S_Custom
  dataReplaced();
  AfterLoad();
}

void TKorvane::MergeFromStream(Single DX, Single DY, TStream& Stream)
{
  BeforeLoad();
  // Street codes of the file become this map's codes for the same names; unknown names are
  // added. The codec asks only after the whole file has parsed, so a bad file adds nothing.
  const StreetCodeLookup streetCode = [this](const AnsiString& name) {
    return SmallInt(GetStreetKod(name));
  };
  MapFileContent content;
  try {
    content = ReadMergeFile(Stream, DX, DY, streetCode, d->header.Ver == 5,
                            MapReaderOptions(*this, {}));
  } catch (const EMergeVersion&) {
    MessageDlg(QString::fromUtf8(kMergeVersionMessage), TMsgDlgType::mtError, mbOK);
    AfterLoad();
    return;
  }
  d->progressCounter = content.header.Count == 0 ? 100 : content.objects.Count();

  // Appended positions follow every existing one, so entering them one by one leaves the
  // index as a full re-index would.
  const Integer first = d->objects.Count();
  for (TQELMapObjectMem& obj : content.objects)
    d->objects.AddObjectMem(std::move(obj));  // the parsed list is not used again
  for (Integer i = first; i < d->objects.Count(); ++i)
    d->index.AddObject(i);  // nothing while the index is off
  AllMinMax();
  d->header.Count = d->objects.Count();  // grows by the file's top-level count

  AfterLoad();
  dataReplaced();
  pictureChanged();
}

// ---- saving ---------------------------------------------------------------------------------

void TKorvane::Save()
{
  SafeFileStream out(d->fileName);
  BeforeSave();
  WriteMapFile(out, currentHeader(), d->streets.records(), d->objects);
  // OnAfterSave reports a file that is in place: only after the temporary file replaced it.
  out.commit();
  AfterSave();
}

void TKorvane::SaveToStream(TStream& Stream)
{
  BeforeSave();
  WriteMapFile(Stream, currentHeader(), d->streets.records(), d->objects);
  AfterSave();
}

// ---- the header alone -----------------------------------------------------------------------

void TKorvane::LoadHeader()
{
  TQelMapHeader header = LoadMapHeader(d->fileName);
  header.Count = d->header.Count;  // the list is not read, so its count stays
  d->header = header;
  liveView().restoreState(header.Scale, header.XWind, header.YWind);
  dataChanged();
}

void TKorvane::SaveHeader()
{
  SaveMapHeaderOverFile(d->fileName, currentHeader());
}

}  // namespace korvane
