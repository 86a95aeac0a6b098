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

// The same text with `povray_radius` as the POV-Ray cylinder's radius; the cone
// writer uses it for steps that have no tangent cone.
void write_cylinder_text(OutStream& out, const RunSettings& s, const DotPoint& prev,
                         const DotPoint& cur, const ConnectorGeometry& g,
                         double povray_radius);

// POV-Ray: the rotate and translate lines that turn a connector lying along +X from
// the origin onto the step and move it to prev.
void write_povray_placement(OutStream& out, int precision, const DotPoint& prev,
                            const ConnectorGeometry& g);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CYLINDER_H_
