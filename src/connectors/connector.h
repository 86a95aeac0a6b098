// What joins one step: nothing, a cylinder or the tangent cone, the same in every
// scene language.
#ifndef ZERB_CONNECTORS_CONNECTOR_H_
#define ZERB_CONNECTORS_CONNECTOR_H_

#include "connectors/cone.h"
#include "connectors/geometry.h"
#include "input/dot.h"

namespace zerb {

enum ConnectorKind { CONNECTOR_NONE = 0, CONNECTOR_CYLINDER = 1, CONNECTOR_CONE = 2 };

// A measured step and the shape of its connector.
struct StepShape {
  ConnectorGeometry g;
  ConnectorKind kind = CONNECTOR_NONE;  // none for a step of length 0
  TangentCone cone;                     // only for CONNECTOR_CONE; may be degenerate
};

// A step of length 0 has no connector in any language.
inline bool step_has_connector(const ConnectorGeometry& g) { return g.length != 0.0; }

// Measures the step from prev to cur once; a cylinder joins equal radii (and every
// step under `cylinders_only`), the tangent cone different ones.
StepShape shape_step(const DotPoint& prev, const DotPoint& cur, bool cylinders_only);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CONNECTOR_H_
