// cmd_convert: `korvane convert IN OUT`, a map file into another format (chosen by OUT).
#include "cli_common.h"
#include "commands.h"

#include <QFileInfo>

#include <algorithm>

#include "control/korvane.h"
#include "model/maplist.h"

namespace korvane {
namespace {

constexpr char kUsage[] =
    "usage: korvane convert IN OUT   (OUT: .txt text format, .png or .jpg picture, else binary map)";

//! What a map holds that the text format has no line for, counted over every object,
//! group members included.
struct TextDropped {
  long long secondAddresses = 0;  //!< Ulica1 / Dom1 of an address record
  long long centres = 0;          //!< CentreX, CentreY other than zero
  long long extensions = 0;       //!< extension records
  long long bitmaps = 0;          //!< the bytes of bitmap objects
  long long reserved = 0;         //!< records with reserved bytes other than zero

  void count(const TQelMapList& list)
  {
    for (const TQELMapObjectMem& o : list) {
      if (o.AdresData && (o.AdresData->Ulica1 != -1 || !o.AdresData->Dom1.empty()))
        ++secondAddresses;
      if (o.CentreX != 0 || o.CentreY != 0)
        ++centres;
      if (o.ExtraData)
        ++extensions;
      if (o.Tag == okBitmap && o.Count > 0)
        ++bitmaps;
      if (std::any_of(o.Reserved.begin(), o.Reserved.end(), [](Byte b) { return b != 0; }))
        ++reserved;
      if (o.Tag == okGroup && o.Members)
        count(*o.Members);
    }
  }

  //! "532 second addresses and 4947 object centres", or empty when nothing is dropped.
  [[nodiscard]] QString summary() const
  {
    QStringList parts;
    auto add = [&](long long n, const char* one, const char* many) {
      if (n > 0)
        parts << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    add(secondAddresses, "second address", "second addresses");
    add(centres, "object centre", "object centres");
    add(extensions, "extension record", "extension records");
    add(bitmaps, "bitmap picture", "bitmap pictures");
    add(reserved, "record with reserved bytes", "records with reserved bytes");
    if (parts.size() < 2)
      return parts.join(QString());
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  }
};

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

  // A picture as `korvane render` draws it with its defaults: 1024 x 768, the stored view.
  if (PictureFormatOf(target) != PictureFormat::None)
    return RunRenderTo(map, target, RenderOptions{}, err);
  const bool text = QFileInfo(target).suffix().toLower() == QLatin1String("txt");
  try {
    // Both writers replace OUT only once it is complete, so IN may also be OUT. The text is
    // written in the form that reads back the same under every locale.
    if (text) {
      map.ExportToText(target, TKorvane::TTextForm::Portable);
    } else {
      map.SetFileName(target);
      map.Save();
    }
  } catch (const std::exception& e) {
    ReportFileError(err, target, e);
    return 1;
  }
  if (text) {
    TextDropped dropped;
    dropped.count(map.Objects());
    const QString lost = dropped.summary();
    if (!lost.isEmpty()) {
      err << "korvane: warning: " << target << ": the text format does not carry " << lost
          << "; they are left out\n";
      err.flush();
    }
  }
  return 0;
}

}  // namespace korvane
