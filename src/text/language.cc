// A step's connector.
#include "text/language.h"

#include "connectors/connector.h"

namespace zerb {

void SceneText::step(const DotPoint& prev, const DotPoint& cur, bool cylinders_only,
                     StepPlace place) {
  const ConnectorGeometry g = measure_step(prev, cur);
  if (!step_has_connector(g)) return;
  if (step_is_cylinder(prev, cur, cylinders_only)) {
    cylinder(prev, cur, g, place);
  } else {
    // The tangent cone is worked out only on this branch and may be degenerate; nothing here
    // checks that, so each language's cone() must handle it.
    cone(prev, cur, g, tangent_cone(prev, cur, g.length), place);
  }
}

}  // namespace zerb
