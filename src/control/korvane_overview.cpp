// TKorvane overview window: the frame of this map's view in the overview.
#include "control/korvane.h"
#include "control/korvane_p.h"

namespace korvane {

void TKorvane::BorderSmallPreview()
{
}

}  // namespace korvane
