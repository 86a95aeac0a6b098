// Connector writer.
#include "connectors/cylinder.h"

namespace zerb {

void write_cylinder_connector(OutStream&, const RunSettings&, const DotPoint&, const DotPoint&,
                          const ConnectorGeometry&) {}

}  // namespace zerb
