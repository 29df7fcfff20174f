// The point type of map operations.
#pragma once

#include "platform/rtl.h"

namespace korvane {

//! A map point passed to and from map operations.
struct TQelMapPoint {
  Single X = 0;
  Single Y = 0;
  friend bool operator==(const TQelMapPoint&, const TQelMapPoint&) = default;
};

}  // namespace korvane
