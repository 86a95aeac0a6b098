// The mesh a page embeds: the one place that chooses its writer.
#ifndef ZERB_WEB_PAGE_MESH_H_
#define ZERB_WEB_PAGE_MESH_H_

#include <memory>

#include "common/out_stream.h"
#include "common/settings.h"
#include "mesh_formats/mesh_format.h"

namespace zerb {

// The writer of the page's mesh, a glTF binary, into `out`; both outlive it.
std::unique_ptr<MeshFormat> make_page_mesh(const RunSettings& s, OutStream& out);

}  // namespace zerb

#endif  // ZERB_WEB_PAGE_MESH_H_
