// Chooses the connector of a step.
#include "connectors/connector.h"

namespace zerb {

// Measures the step first, because both the early return and the tangent cone need its length.
StepShape shape_step(const DotPoint& prev, const DotPoint& cur, bool cylinders_only) {
  StepShape st;
  st.g = measure_step(prev, cur);
  if (!step_has_connector(st.g)) return st;
  // The comparison is exact: without cylinders_only, radii 1 and 1.0001 already take the cone
  // branch.
  if (cylinders_only || prev.radius == cur.radius) {
    st.kind = CONNECTOR_CYLINDER;
  } else {
    st.kind = CONNECTOR_CONE;
    st.cone = tangent_cone(prev, cur, st.g.length);
  }
  return st;
}

}  // namespace zerb
