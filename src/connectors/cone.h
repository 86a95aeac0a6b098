// The connector of a step between dots of different radius: a tangent cone.
#ifndef ZERB_CONNECTORS_CONE_H_
#define ZERB_CONNECTORS_CONE_H_

#include "connectors/geometry.h"
#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// The piece of the cone that touches both spheres.
void write_cone_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                          const DotPoint& cur, const ConnectorGeometry& g);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CONE_H_
