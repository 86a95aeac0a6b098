// The connector of a step between dots of equal radius.
#ifndef ZERB_CONNECTORS_CYLINDER_H_
#define ZERB_CONNECTORS_CYLINDER_H_

#include "connectors/geometry.h"
#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// Cylinder of prev's radius (POV-Ray) or the language's cone from the two radii.
void write_cylinder_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                              const DotPoint& cur, const ConnectorGeometry& g);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CYLINDER_H_
