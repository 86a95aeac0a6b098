// The calls of the level-set module, which alone links OpenVDB: the program loads it
// only for a run that makes a solid, so that every other run starts as light as ever.
#ifndef ZERB_SOLID_LEVEL_SET_H_
#define ZERB_SOLID_LEVEL_SET_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/vector3.h"
#include "solid/solid_pieces.h"

namespace zerb {

// A point of the union's surface, with the normal and paint of the piece nearest it.
struct SolidVertex {
  Vector3 point, normal;
  uint32_t paint = 0;
};

// Where the surface goes as it is made: each vertex once, numbered from 0 in the
// order given, and triangles of those numbers, counterclockwise seen from outside.
// With `corners_each`, each triangle comes after three vertices of its own instead
// (for a format that holds only the vertices given lately).
struct SolidWriter {
  void* to;
  bool corners_each;
  void (*vertex)(void* to, const SolidVertex& v);
  void (*triangle)(void* to, uint64_t a, uint64_t b, uint64_t c);
};

// How the surface is made: the voxel size; `adaptivity` (0 to 1); up to `cores`
// threads, the same surface whatever their number; the space worked in cubes of
// `tile_voxels` voxels a side (a multiple of 8), so that memory stays bounded.
struct SolidPlan {
  double voxel = 1;
  double adaptivity = 0;
  int cores = 1;
  int tile_voxels = 96;
};

// Where the bytes of a level set's file go.
using ByteWriter = void (*)(void* to, const char* bytes, size_t n);

struct LevelSetCalls {
  int version;  // kLevelSetVersion, so that a module of another build is refused
  // The union of `pieces` meshed into `out`, tile by tile; returns the triangles.
  uint64_t (*mesh)(const std::vector<SolidPiece>& pieces, const SolidPlan& plan,
                   const SolidWriter& out);
  // The level set as one OpenVDB file; returns its voxels in the band.
  uint64_t (*write_vdb)(const std::vector<SolidPiece>& pieces, double voxel, int cores,
                        ByteWriter write, void* to);
};

inline constexpr int kLevelSetVersion = 3;

// The module's calls, loaded on first use: from the program's own folder, else from
// where it is installed. Throws MeshTooLarge, whose text says what is amiss, where
// this build has no module or it cannot be loaded.
const LevelSetCalls& level_set_calls();

}  // namespace zerb

extern "C" const zerb::LevelSetCalls* zerb_level_set_calls();

#endif  // ZERB_SOLID_LEVEL_SET_H_
