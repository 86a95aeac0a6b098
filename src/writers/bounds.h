// The bounding block of a POV-Ray group and the extents summary of any scene.
#ifndef ZERB_WRITERS_BOUNDS_H_
#define ZERB_WRITERS_BOUNDS_H_

#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// The bounds of the spheres' surfaces, always in this order.
struct SceneExtents {
  double max_x = 0.0;
  double min_x = 0.0;
  double max_y = 0.0;
  double min_y = 0.0;
  double max_z = 0.0;
  double min_z = 0.0;
};

// Writes, from the run's settings `s`, the POV-Ray bounding block at `nest_level`
// (0 or 1) enlarged by `fudge_percent`, then the extents summary when asked.
void write_bounds(OutStream& out, const RunSettings& s, int nest_level,
                  const SceneExtents& e, double fudge_percent);

}  // namespace zerb

#endif  // ZERB_WRITERS_BOUNDS_H_
