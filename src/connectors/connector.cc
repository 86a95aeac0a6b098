// Chooses the connector of a step.
#include "connectors/connector.h"

namespace zerb {

void write_step_connector(OutStream&, const RunSettings&, const DotPoint&, const DotPoint&,
                          const ConnectorGeometry&) {}

}  // namespace zerb
