// iconpicture: an icon record from a picture file, as the icon editor adds it. A BMP file is
// checked and kept byte for byte; a PNG file is converted to the library's 8-bit BMP form,
// its transparent pixels becoming the icon's transparent colour.
//
//   TIconRecordMem icon = IconRecordFromPicture("/tmp/bus.png");   // or raises
//   lib.AddIcon(std::move(icon));
#pragma once

#include <QString>

#include "icons/qeliconlist.h"
#include "platform/rtl.h"

namespace korvane {

//! The colour a converted PNG's transparent pixels get (aqua), kept exact by the palette.
inline constexpr TColor kPictureTransparentColor = 0x00FFFF00;
//! The largest width or height of a PNG picture taken as an icon.
inline constexpr int kMaxPictureSide = 1024;

//! The record for fileName, named after the file (with its extension). Raises EFOpenError
//! when the file cannot be opened, EInvalidGraphic (naming the file and what is wrong) when
//! it is not a valid BMP or PNG picture or cannot be converted.
[[nodiscard]] TIconRecordMem IconRecordFromPicture(const QString& fileName);

}  // namespace korvane
