// The shape sink of the mesh formats: the shapes meshed as tubes, straight into the
// format's writer.
#ifndef ZERB_MESH_FORMATS_MESHING_SINK_H_
#define ZERB_MESH_FORMATS_MESHING_SINK_H_

#include <memory>

#include "common/settings.h"
#include "mesh_formats/mesh_format.h"
#include "pass/shape_sink.h"

namespace zerb {

// A sink that meshes the shapes with the run's settings `s`, which outlive it, on
// threads where the run allows them, into `format`. Throws what the mesher throws
// for settings it cannot mesh by.
std::unique_ptr<ShapeSink> make_meshing_sink(const RunSettings& s,
                                             std::unique_ptr<MeshFormat> format);

}  // namespace zerb

#endif  // ZERB_MESH_FORMATS_MESHING_SINK_H_
