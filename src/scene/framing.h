// The text that gives a scene its shape: its opening with the first dot, the union
// operators of PolyRay type 2, the ends and starts of groups, and its closing.
#ifndef ZERB_SCENE_FRAMING_H_
#define ZERB_SCENE_FRAMING_H_

#include <cstdint>

#include "input/dot.h"
#include "run/settings.h"
#include "writers/bounds.h"
#include "writers/out_stream.h"

namespace zerb {

// After the banner and declarations: the frame of the scene and its first group,
// and the sphere of `first`. `has_blank_lines` asks for the outer POV-Ray composite.
void write_scene_opening(OutStream& out, const RunSettings& s, const DotPoint& first,
                         bool has_blank_lines);

// Just before a connector; writes only in a PolyRay type 2 union. `closing` marks
// the connector back to the first dot, `first_connector` the first connector of
// the scene.
void write_connector_prefix(OutStream& out, const RunSettings& s, int64_t dot_counter,
                            bool closing, bool first_connector);

// At a chain break, POV-Ray only: ends the group bounded by `group`.
void write_group_close(OutStream& out, const RunSettings& s, const SceneExtents& group);

// At a chain break: starts the next group; under multiple_composites `cur` is the
// first dot of the new chain and gets its sphere.
void write_group_open(OutStream& out, const RunSettings& s, const DotPoint& cur);

// Ends the last group and the scene, with their bounds.
void write_scene_closing(OutStream& out, const RunSettings& s, const SceneExtents& group,
                         const SceneExtents& scene, bool has_blank_lines);

}  // namespace zerb

#endif  // ZERB_SCENE_FRAMING_H_
