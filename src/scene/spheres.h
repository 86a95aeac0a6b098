// The sphere of one dot in each scene language.
#ifndef ZERB_SCENE_SPHERES_H_
#define ZERB_SCENE_SPHERES_H_

#include "input/dot.h"
#include "run/settings.h"
#include "writers/out_stream.h"

namespace zerb {

// POV-Ray draws a shape scaled by 0 at unit size, so a dot of radius 0 gets no
// POV-Ray sphere at all; its extents still count.
inline bool povray_sphere_shown(const DotPoint& d) { return d.radius != 0.0; }

// POV-Ray: the sphere body at indent 9, a primitive under /s or the scaled and
// moved quadric `Dot`; wrapped in an object with its texture unless spheres_only.
void write_povray_sphere(OutStream& out, const RunSettings& s, const DotPoint& d);

// Vivid: "sphere { center x z y radius r }", y and z exchanged.
void write_vivid_sphere(OutStream& out, const RunSettings& s, const DotPoint& d);

// PolyRay: "object { sphere < x y z >, r }", with the texture and transform names
// for output type 1.
void write_polyray_sphere(OutStream& out, const RunSettings& s, const DotPoint& d);

// The sphere of a dot after the first, in the run's language; in a PolyRay type 2
// union it carries the "+  " operator.
void write_dot_sphere(OutStream& out, const RunSettings& s, const DotPoint& d);

}  // namespace zerb

#endif  // ZERB_SCENE_SPHERES_H_
