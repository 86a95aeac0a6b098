// The extents of a scene or group, the bound shapes derived from them, and the
// extents summary comment.
#ifndef ZERB_WRITERS_BOUNDS_H_
#define ZERB_WRITERS_BOUNDS_H_

#include <string_view>
#include "common/vector3.h"

#include "common/out_stream.h"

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

// A box and a sphere around the extents, enlarged by a fudge percentage.
struct BoundShape {
  Vector3 center;   // centre of the extents
  Vector3 box_min;  // enlarged box corners
  Vector3 box_max;
  double radius; // enlarged half-diagonal
};

BoundShape bound_shape(const SceneExtents& e, double fudge_percent);

// The comment block that lists the extents, as handed in, and their centre, under
// `title` (one whole line).
void write_extents_summary(OutStream& out, std::string_view title, const SceneExtents& e,
                           int precision);

}  // namespace zerb

#endif  // ZERB_WRITERS_BOUNDS_H_
