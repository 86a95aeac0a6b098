// The page's mesh: the compressed glTF binary where the build has meshoptimizer, else
// the plain one, the same mesh at four to six times the size, which the viewer reads too.
#include "web/page_mesh.h"

#include "mesh_formats/glb_compressed_format.h"
#include "mesh_formats/glb_format.h"

namespace zerb {

std::unique_ptr<MeshFormat> make_page_mesh(const RunSettings& s, OutStream& out) {
  if (glb_compression_built_in()) return make_compressed_glb_format(s, out);
  return make_glb_format(s, out);
}

}  // namespace zerb
