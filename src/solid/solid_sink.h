// The sinks of --solid and --vdb: the union of the shapes as a level set, meshed into
// a mesh format or written as it is.
#ifndef ZERB_SOLID_SOLID_SINK_H_
#define ZERB_SOLID_SOLID_SINK_H_

#include <memory>
#include <string>
#include <string_view>

#include "common/out_stream.h"
#include "common/report.h"
#include "common/settings.h"
#include "mesh_formats/mesh_format.h"
#include "pass/shape_sink.h"

namespace zerb {

// True where this build holds OpenVDB, which the level set is made with.
bool solid_built_in();
// What a run that asks for `option` ("--solid") is told where it does not.
std::string solid_missing_message(std::string_view option);

// The shapes' union meshed as one closed surface into `format`; its voxel size and
// triangles, and any dot thinner than a voxel, are diagnosed on `report`. `s` and
// `report` outlive it. Throws MeshTooLarge for a level set beyond the memory allowed.
std::unique_ptr<ShapeSink> make_solid_sink(const RunSettings& s, const RunReport& report,
                                           std::unique_ptr<MeshFormat> format);

// The shapes' union as an OpenVDB level set, written to `out`.
std::unique_ptr<ShapeSink> make_vdb_sink(const RunSettings& s, const RunReport& report,
                                         OutStream& out);

}  // namespace zerb

#endif  // ZERB_SOLID_SOLID_SINK_H_
