// The scene text of PolyRay: output type 1, a flat list of objects that each name
// texture and transform, and type 2, one union of them.
#ifndef ZERB_TEXT_POLYRAY_TEXT_H_
#define ZERB_TEXT_POLYRAY_TEXT_H_

#include <cstdint>

#include "common/settings.h"
#include "common/out_stream.h"
#include "text/language.h"

namespace zerb {

// Just before a connector of a step at `place`; writes only in a PolyRay type 2
// union. `first_connector` marks the first connector of the scene.
void write_connector_prefix(OutStream& out, const RunSettings& s, StepPlace place,
                            bool first_connector);

}  // namespace zerb

#endif  // ZERB_TEXT_POLYRAY_TEXT_H_
