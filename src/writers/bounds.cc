// Bounding block and extents summary.
#include "writers/bounds.h"

namespace zerb {

void write_bounds(OutStream&, const RunSettings&, int, const SceneExtents&, double) {}

}  // namespace zerb
