// The glTF 2.0 binary (.glb) writer, whose file is at most 4 GB: its header holds
// the length in 32 bits.
#ifndef ZERB_MESH_FORMATS_GLB_FORMAT_H_
#define ZERB_MESH_FORMATS_GLB_FORMAT_H_

#include <cstdint>
#include <memory>

#include "common/out_stream.h"
#include "common/settings.h"
#include "mesh_formats/mesh_format.h"

namespace zerb {

inline constexpr uint64_t kMostGlbBytes = UINT32_MAX;

// What a run that would write more says, and what to do.
inline constexpr const char* kGlbTooLarge =
    "the mesh is larger than the 4 GB a GLB file holds: make it smaller with fewer --sides "
    "or with --simplify, or write --ply";

// Writes a GLB file into `out`. A mesh of more than `most_bytes` throws MeshTooLarge
// (kGlbTooLarge) as soon as the vertices and triangles so far pass them, long
// before its end where the mesh is large.
std::unique_ptr<MeshFormat> make_glb_format(const RunSettings& s, OutStream& out,
                                            uint64_t most_bytes);
// The same at the bound of the format.
std::unique_ptr<MeshFormat> make_glb_format(const RunSettings& s, OutStream& out);

}  // namespace zerb

#endif  // ZERB_MESH_FORMATS_GLB_FORMAT_H_
