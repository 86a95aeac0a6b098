// The cone connector: the frustum of the cone that touches both dots' spheres,
// bounded by the two circles where it touches them.
#include "connectors/cone.h"

#include <cmath>
#include <initializer_list>

namespace zerb {

namespace {

// The turn of the connector's frame onto the step, as the POV-Ray rotate lines turn
// it: about Z by the elevation, then about Y by the heading. Its sines and cosines
// serve both end points.
struct FrameTurn {
  explicit FrameTurn(const ConnectorGeometry& g)
      : elevate(g.elevation != 0.0), head(g.heading != 0.0) {
    if (elevate) {
      const double e = g.elevation * deg_to_rad;
      cos_e = std::cos(e);
      sin_e = std::sin(e);
    }
    if (head) {
      const double h = (-g.heading) * deg_to_rad;
      cos_h = std::cos(h);
      sin_h = std::sin(h);
    }
  }

  void apply(DotPoint& p) const {
    if (elevate) {
      const double x = cos_e * p.x - sin_e * p.y;
      const double y = sin_e * p.x + cos_e * p.y;
      p.x = x;
      p.y = y;
    }
    if (head) {
      const double x = cos_h * p.x - sin_h * p.z;
      const double z = sin_h * p.x + cos_h * p.z;
      p.x = x;
      p.z = z;
    }
  }

  bool elevate, head;
  double cos_e = 1, sin_e = 0, cos_h = 1, sin_h = 0;
};

}  // namespace

TangentCone tangent_cone(const DotPoint& prev, const DotPoint& cur, double length) {
  TangentCone c;
  c.narrowing = prev.radius >= cur.radius;
  const double r1 = c.narrowing ? prev.radius : cur.radius;
  const double r2 = c.narrowing ? cur.radius : prev.radius;
  const double l = length;
  c.big_radius = r1;
  c.small_radius = r2;
  c.small_apex_distance = (r2 / (r1 - r2)) * l;
  c.big_apex_distance = l + c.small_apex_distance;
  c.big_offset = (r1 * r1) / c.big_apex_distance;
  // A smaller radius of 0 ends the cone in a point at that centre: 0 is the limit
  // of r2 * r2 / d2, which would be 0 / 0.
  c.small_offset = r2 == 0.0 ? 0.0 : (r2 * r2) / c.small_apex_distance;
  c.frustum_length = (l - c.big_offset) + c.small_offset;
  c.big_ring_radius = std::sqrt(r1 * r1 - c.big_offset * c.big_offset);
  c.small_ring_radius = std::sqrt(r2 * r2 - c.small_offset * c.small_offset);
  c.axial_scale = c.frustum_length / std::fabs(c.big_ring_radius - c.small_ring_radius);
  // One sphere holds the other or touches it from inside, or rounding took the
  // cone apart (rings of one size, a root of a negative): no cone touches both.
  c.degenerate = r1 - r2 >= l;
  const double quantities[] = {
      c.small_apex_distance, c.big_apex_distance, c.big_offset,        c.small_offset,
      c.frustum_length,      c.big_ring_radius,   c.small_ring_radius, c.axial_scale};
  for (double q : quantities) c.degenerate = c.degenerate || !std::isfinite(q);
  return c;
}

ConeEnds cone_end_circles(const DotPoint& prev, const ConnectorGeometry& g,
                          const TangentCone& c) {
  const double o1 = std::fabs(c.big_offset);
  const double o2 = std::fabs(c.small_offset);
  const double f = std::fabs(c.frustum_length);
  ConeEnds e;
  if (c.narrowing) {
    e.base = {o1, 0.0, 0.0, c.big_ring_radius};
    e.apex = {f + o1, 0.0, 0.0, c.small_ring_radius};
  } else {
    e.base = {-o2, 0.0, 0.0, c.small_ring_radius};
    e.apex = {f - o2, 0.0, 0.0, c.big_ring_radius};
  }
  const FrameTurn turn(g);
  turn.apply(e.base);
  turn.apply(e.apex);
  // Skipped at the origin, where adding zeros would turn -0 residues into 0.
  if (prev.x != 0.0 || prev.y != 0.0 || prev.z != 0.0) {
    for (DotPoint* q : {&e.base, &e.apex}) {
      q->x += prev.x;
      q->y += prev.y;
      q->z += prev.z;
    }
  }
  return e;
}

}  // namespace zerb
