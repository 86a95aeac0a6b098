// The connector of a step between dots of different radius: a tangent cone.
#ifndef ZERB_CONNECTORS_CONE_H_
#define ZERB_CONNECTORS_CONE_H_

#include "connectors/geometry.h"
#include "input/dot.h"

namespace zerb {

// The cone that touches both spheres from outside, in the connector's own frame:
// prev's centre at the origin, cur's at (length, 0, 0).
struct TangentCone {
  bool narrowing = false;            // prev's sphere is the larger (or as large)
  double big_radius = 0;             // R1
  double small_radius = 0;           // R2
  double small_apex_distance = 0;    // d2: smaller centre to the apex
  double big_apex_distance = 0;      // d1: larger centre to the apex
  double big_offset = 0;             // o1: larger centre to its touching circle
  double small_offset = 0;           // o2: smaller centre to its touching circle
  double frustum_length = 0;         // F: between the two touching circles
  double big_ring_radius = 0;        // rho1
  double small_ring_radius = 0;      // rho2
  double axial_scale = 0;            // k: stretches a cone of slope 1 to this one
  bool degenerate = false;           // no such cone: one sphere holds the other,
                                     // or some quantity is not finite
};

TangentCone tangent_cone(const DotPoint& prev, const DotPoint& cur, double length);

// The two circles where the cone touches the spheres, centres in the scene and
// radii, found by turning the connector's frame as the POV-Ray text turns it.
// The base always lies on prev's side.
struct ConeEnds {
  DotPoint base, apex;
};
ConeEnds cone_end_circles(const DotPoint& prev, const ConnectorGeometry& g,
                          const TangentCone& c);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_CONE_H_
