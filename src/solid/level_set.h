// The calls of the level-set module, which alone links OpenVDB: the program loads it
// only for a run that makes a solid, so that every other run starts as light as ever.
#ifndef ZERB_SOLID_LEVEL_SET_H_
#define ZERB_SOLID_LEVEL_SET_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "solid/solid_pieces.h"

namespace zerb {

// The union's surface: points (x y z each), triangles (three point numbers each,
// counterclockwise seen from outside), and for each point the piece nearest it.
struct SolidMesh {
  std::vector<float> points;
  std::vector<uint32_t> triangles;
  std::vector<int32_t> nearest;
};

// Where the bytes of a level set's file go.
using ByteWriter = void (*)(void* to, const char* bytes, size_t n);

struct LevelSetCalls {
  int version;  // kLevelSetVersion, so that a module of another build is refused
  // The union of `pieces` at voxel size `voxel`, meshed with `adaptivity` (0 to 1),
  // its level set made on up to `cores` threads: the same mesh whatever their number.
  void (*mesh)(const std::vector<SolidPiece>& pieces, double voxel, double adaptivity,
               int cores, SolidMesh& out);
  // The same level set written as an OpenVDB file; returns its voxels in the band.
  uint64_t (*write_vdb)(const std::vector<SolidPiece>& pieces, double voxel, int cores,
                        ByteWriter write, void* to);
};

inline constexpr int kLevelSetVersion = 2;

// The module's calls, loaded on first use: from the program's own folder, else from
// where it is installed. Throws MeshTooLarge, whose text says what is amiss, where
// this build has no module or it cannot be loaded.
const LevelSetCalls& level_set_calls();

}  // namespace zerb

extern "C" const zerb::LevelSetCalls* zerb_level_set_calls();

#endif  // ZERB_SOLID_LEVEL_SET_H_
