// Connector writer.
#include "connectors/cone.h"

namespace zerb {

void write_cone_connector(OutStream&, const RunSettings&, const DotPoint&, const DotPoint&,
                          const ConnectorGeometry&) {}

}  // namespace zerb
