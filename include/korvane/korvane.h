// Umbrella header of the Korvane map components.
#pragma once

#include "platform/rtl.h"
