// Step geometry.
#include "connectors/geometry.h"

namespace zerb {

void compute_deltas(const DotPoint&, const DotPoint&, ConnectorGeometry&) {}
double vector_length(double, double, double) { return 0; }
double elevation_angle(double, double, int, int, int) { return 0; }
double heading_angle(double, double, int, int, int) { return 0; }
ConnectorGeometry measure_step(const DotPoint&, const DotPoint&) { return {}; }

}  // namespace zerb
