// missingicon: the picture a map draws for a note whose icon it cannot find.
#pragma once

#include "platform/bitmap.h"

namespace korvane {

//! Side of the missing-icon bitmap, pixels.
inline constexpr Integer kMissingIconSize = 32;

//! A 32 x 32 red square framed white on its edge and black one pixel inside, reading "Error!"
//! in yellow "Arial" 8 at (3, 4). The map makes it once and answers it from GetIcon whenever a
//! library or an icon is not found, so such a note stays visible and plainly marked.
[[nodiscard]] TBitmap MakeMissingIconBitmap();

}  // namespace korvane
