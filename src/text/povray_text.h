// The scene text of POV-Ray 1.0: composites of quadric or primitive spheres and of
// transformed unit cylinders and cones, each group with its bounds.
#ifndef ZERB_TEXT_POVRAY_TEXT_H_
#define ZERB_TEXT_POVRAY_TEXT_H_

#include "common/settings.h"
#include "writers/bounds.h"
#include "common/out_stream.h"

namespace zerb {

// The bounding block at `nest_level` (0 or 1) enlarged by `fudge_percent`, then the
// extents summary when the run asks for it.
void write_povray_bounds(OutStream& out, const RunSettings& s, int nest_level,
                         const SceneExtents& e, double fudge_percent);

}  // namespace zerb

#endif  // ZERB_TEXT_POVRAY_TEXT_H_
