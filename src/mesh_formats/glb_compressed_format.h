// The compressed glTF 2.0 binary (--glb --compress): quantized and meshoptimizer-packed.
#ifndef ZERB_MESH_FORMATS_GLB_COMPRESSED_FORMAT_H_
#define ZERB_MESH_FORMATS_GLB_COMPRESSED_FORMAT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "common/out_stream.h"
#include "common/settings.h"
#include "mesh_formats/mesh_format.h"

namespace zerb {

// True where this build holds meshoptimizer, which the compressed GLB is made with.
bool glb_compression_built_in();
// What a run that asks for --compress is told where it does not.
std::string glb_compression_missing_message();

// The vertices of one chunk at most: its indices are 16-bit, and 65535 is the
// primitive restart value, which a triangle list may not hold.
inline constexpr uint64_t kCompressedChunkVertices = 65535;

// Writes a compressed GLB into `out`. The mesh is cut into chunks of at most
// kCompressedChunkVertices vertices, each a mesh of its own under a child node of
// the object's node, whose translation and uniform scale take its 16-bit positions
// back (KHR_mesh_quantization); normals are 8-bit, colours 16-bit linear RGBA, and
// every stream is packed by meshoptimizer (EXT_meshopt_compression, with a fallback
// buffer that holds no bytes). Readers need both extensions.
//
// Each chunk is packed as it fills (on up to two threads of its own, unless
// `s.in_turn` or one core) and set aside in a temporary file; end() writes the whole
// file in order, on the caller's thread, so `out` never goes back and may be a pipe,
// a string or an in-memory stream: the writer of a page that embeds the GLB can give
// it one, feed it through make_meshing_sink like any mesh format, and take the bytes.
// Memory stays bounded: the vertices a triangle may still name, one chunk, and a
// few numbers a chunk for the JSON. Throws MeshTooLarge (kGlbTooLarge) once the file
// would pass `most_bytes`, std::system_error where no temporary file can be had, and
// std::logic_error in a build without meshoptimizer.
std::unique_ptr<MeshFormat> make_compressed_glb_format(const RunSettings& s, OutStream& out,
                                                       uint64_t most_bytes);
// The same at the bound of the format.
std::unique_ptr<MeshFormat> make_compressed_glb_format(const RunSettings& s, OutStream& out);

}  // namespace zerb

#endif  // ZERB_MESH_FORMATS_GLB_COMPRESSED_FORMAT_H_
