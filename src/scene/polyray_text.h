// The scene text of PolyRay: output type 1, a flat list of objects that each name
// texture and transform, and type 2, one union of them.
#ifndef ZERB_SCENE_POLYRAY_TEXT_H_
#define ZERB_SCENE_POLYRAY_TEXT_H_

#include <cstdint>

#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// Just before a connector; writes only in a PolyRay type 2 union. `closing` marks
// the connector back to the first dot, `first_connector` the first connector of
// the scene.
void write_connector_prefix(OutStream& out, const RunSettings& s, int64_t dot_counter,
                            bool closing, bool first_connector);

}  // namespace zerb

#endif  // ZERB_SCENE_POLYRAY_TEXT_H_
