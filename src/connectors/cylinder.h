// The connector of a step between dots of equal radius.
#ifndef ZERB_CONNECTORS_CYLINDER_H_
#define ZERB_CONNECTORS_CYLINDER_H_

#include <string_view>

#include "connectors/geometry.h"
#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// Cylinder of prev's radius (POV-Ray) or the language's cone from the two radii.
// Nothing for a step of length 0, nor for a POV-Ray cylinder of radius 0.
void write_cylinder_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                              const DotPoint& cur, const ConnectorGeometry& g);

// The same text with `povray_radius` as the POV-Ray cylinder's radius; the cone
// writer uses it for steps that have no tangent cone.
void write_cylinder_text(OutStream& out, const RunSettings& s, const DotPoint& prev,
                         const DotPoint& cur, const ConnectorGeometry& g,
                         double povray_radius);

// POV-Ray: the lines that turn a connector lying along +X from the origin onto the
// step and move it to prev, then the texture tail that closes the object.
void write_povray_placement_and_close(OutStream& out, const RunSettings& s,
                                      const DotPoint& prev, const ConnectorGeometry& g);

// Vivid or PolyRay: the language's cone primitive from the base circle to the apex
// circle (centres and radii). `polyray_opening` is the PolyRay text before the base.
void write_cone_primitive(OutStream& out, const RunSettings& s,
                          std::string_view polyray_opening, const DotPoint& base,
                          const DotPoint& apex);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CYLINDER_H_
