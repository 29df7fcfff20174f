// Umbrella header of the Korvane map components.
#pragma once

#include "platform/rtl.h"
#include "platform/controls.h"
#include "platform/cursors.h"
#include "platform/keys.h"
#include "model/categories.h"
#include "model/options.h"
#include "model/korvane_types.h"
#include "model/korvane.h"
#include "view/myimage.h"
