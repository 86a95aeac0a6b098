// The page's mesh: the plain glTF binary, which the viewer reads as it is.
#include "web/page_mesh.h"

#include "mesh_formats/glb_format.h"

namespace zerb {

std::unique_ptr<MeshFormat> make_page_mesh(const RunSettings& s, OutStream& out) {
  return make_glb_format(s, out);
}

}  // namespace zerb
