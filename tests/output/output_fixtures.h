// Fixtures of the output tests: filled boxes, put into a map through the tests' access.
#pragma once

#include "control/korvane.h"
#include "support/test_access.h"
#include "support/map_builder.h"

namespace korvane::output_fixtures {

//! A filled polygon of one colour with an outline of the same colour.
inline TQELMapObjectMem Filled(Single x1, Single y1, Single x2, Single y2, TColor color)
{
  return testing::Box(x1, y1, x2, y2).Fill(color);
}

}  // namespace korvane::output_fixtures
