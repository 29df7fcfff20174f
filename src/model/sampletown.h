// Sample town: a deterministic generator of a complete city map (streets with Cyrillic names,
// addressed buildings in blocks, parks with ponds and trees, rivers, districts, labels and
// notes) for the quick start, the tests, the demo editor and the benchmarks.
//
// The town is a grid of blocks between streets. Most blocks hold a ring of buildings along
// their four streets, numbered as Russian towns number houses: odd numbers on one side of a
// street, even on the other, rising away from the town's north-west corner; corner houses
// may carry a second address on the cross street. Some blocks are parks, every fortieth row
// of blocks (at least one) is a river with bridges, and groups of 8 × 8 blocks form districts.
// Brick and concrete houses prevail in the centre, wooden ones towards the edge.
//
// Everything derives from the seed through a PRNG of our own (splitmix64) and arithmetic
// that IEEE rounds exactly (no library sine or cosine; label widths are estimated from their
// length, not measured), so the same options give the same map bytes on every machine. Only the box corners depend on the fonts installed, since text
// labels are measured on a real canvas; the boxes are never stored in map files.
//
//   SampleTownOptions opt;
//   opt.buildings = 4000;                       // about 4,950 objects
//   MapFileContent town = MakeSampleTown(opt);
//   SaveMapFile(path, town.header, town.streets, town.objects);
//
// Text labels are measured with Qt fonts, so a QGuiApplication must exist.
#pragma once

#include <cstdint>

#include "model/mapfile.h"

namespace korvane {

struct SampleTownOptions {
  //! Number of buildings (polygons of categories 13 and 14); values below 1 count as 1. The
  //! whole town holds about 1.24 times as many objects, group members included (4000
  //! buildings give about 4,950 objects, 800,000 about 983,000).
  int buildings = 4000;
  //! Any seed gives a complete town; different seeds give different towns.
  std::uint32_t seed = 1;
};

//! Street centre lines are this far apart; every block lies between four of them.
inline constexpr int kSampleBlockPitchX = 180;
inline constexpr int kSampleBlockPitchY = 160;
//! The town's north-west street crossing.
inline constexpr int kSampleOriginX = 1000;
inline constexpr int kSampleOriginY = 1000;

//! The whole town: header (Ver 8, Count = top-level objects, LastCode = the next free Kode,
//! Scale 100, the view origin on the town centre for a 1024 × 768 window, StreetCount and
//! LastCodeStreet from the street directory), the street directory in directory order, and
//! the objects with their boxes computed (text labels measured with "Arial Cyr" and
//! "Times New Roman Cyr") and each CentreX/CentreY on the centre of its box.
[[nodiscard]] MapFileContent MakeSampleTown(const SampleTownOptions& options);

}  // namespace korvane
