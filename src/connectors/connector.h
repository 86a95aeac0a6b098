// Which connector joins a step, the same in every scene language.
#ifndef ZERB_CONNECTORS_CONNECTOR_H_
#define ZERB_CONNECTORS_CONNECTOR_H_

#include "connectors/geometry.h"
#include "input/dot.h"

namespace zerb {

// A step of length 0 has no connector in any language.
inline bool step_has_connector(const ConnectorGeometry& g) { return g.length != 0.0; }

// A cylinder joins equal radii, and every step under cylinders_only; the tangent
// cone joins different ones.
inline bool step_is_cylinder(const DotPoint& prev, const DotPoint& cur, bool cylinders_only) {
  return cylinders_only || prev.radius == cur.radius;
}

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CONNECTOR_H_
