// Chooses the connector of a step.
#include "connectors/connector.h"

#include "connectors/cone.h"
#include "connectors/cylinder.h"

namespace zerb {

void write_step_connector(OutStream& out, const RunSettings& s, const DotPoint& prev,
                          const DotPoint& cur, const ConnectorGeometry& g) {
  if (!step_has_connector(g)) return;
  if (s.cylinders_only || prev.radius == cur.radius) {
    write_cylinder_connector(out, s, prev, cur, g);
  } else {
    write_cone_connector(out, s, prev, cur, g);
  }
}

}  // namespace zerb
