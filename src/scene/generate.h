// The generation pass: streams the checked dot file into the scene file.
#ifndef ZERB_SCENE_GENERATE_H_
#define ZERB_SCENE_GENERATE_H_

#include <cstdint>

#include "input/line_reader.h"
#include "run/run_context.h"
#include "writers/out_stream.h"

namespace zerb {

// Reads `reader` from its start in reads of `line_size` - 1 bytes and writes the
// whole scene to `scene`; progress and summary go to ctx.console.
void generate_scene(RunContext& ctx, LineReader& reader, int64_t line_size, OutStream& scene);

}  // namespace zerb

#endif  // ZERB_SCENE_GENERATE_H_
