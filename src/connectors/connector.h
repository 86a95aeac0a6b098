// The connector of one step: a cylinder or a tangent cone from prev to cur.
#ifndef ZERB_CONNECTORS_CONNECTOR_H_
#define ZERB_CONNECTORS_CONNECTOR_H_

#include "connectors/geometry.h"
#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// A step of length 0 has no connector in any language.
inline bool step_has_connector(const ConnectorGeometry& g) { return g.length != 0.0; }

// The cylinder (equal radii, or /c1) or the cone for the step, in the run's language:
// exactly one connector text, or nothing when the step has no connector or when
// POV-Ray would draw a cylinder of radius 0.
void write_step_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                          const DotPoint& cur, const ConnectorGeometry& g);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CONNECTOR_H_
