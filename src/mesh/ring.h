// The rings a tube is made of: the circle of N sides, how closely a mesh of N sides
// must follow the surface, frames carried from step to step, and circles of
// latitude on a dot's sphere.
#ifndef ZERB_MESH_RING_H_
#define ZERB_MESH_RING_H_

#include <cstdint>
#include <vector>

#include "common/vector3.h"

namespace zerb {

// The fixed numbers of a mesh of `sides` vertices a ring. Every vertex lies
// `vertex_scale` times its sphere's radius from the sphere's centre, just outside
// the surface by the tolerance, so that the chords and faces between vertices may
// dip inside it by as much: the error is split both ways, and the volume is off by
// far less than an inscribed mesh's.
struct MeshAccuracy {
  explicit MeshAccuracy(int sides);

  int sides;
  double tolerance;       // 1 - cos(pi / N): the largest error over the local radius
  double vertex_scale;    // 1 + tolerance
  double deepest;         // 1 - tolerance: the least distance of a face from its
                          // sphere's centre, over the radius
  // A vertex moved along the sphere by an angle of cosine w (its weight; 1 for one
  // where it should be) may serve the rings of two connectors. Whether an edge or
  // face between corners of weights wa and wb stays within the bound:
  bool corners_fit(double wa, double wb) const;
  double corners_margin(double wa, double wb) const;  // at least 0 where they fit
  double merge_cos;       // the least weight that fits with any other as large
  double lone_merge_cos;  // the least weight whose vertex alone stays within it
  double step_angle;      // the widest angle between two rings on a sphere
  double half_step, half_step_cos, half_step_sin;  // pi / N
  std::vector<double> cos_k, sin_k;  // the unit circle: cos and sin of 2 pi k / N
};

// Two unit vectors across a ring's axis; f1 x f2 is the axis.
struct Frame {
  Vector3 f1, f2;
};

// A turn about a unit axis, by the angle of cosine `cos` and sine `sin` (0 to pi).
struct Turn {
  Vector3 axis{1.0, 0.0, 0.0};
  double cos = 1.0, sin = 0.0;

  Vector3 apply(const Vector3& v) const;
  Turn inverse() const { return {axis, cos, -sin}; }
  Turn half() const;
  Turn part(double t) const;  // by t times the angle
  Turn part(double t, double angle) const;  // the same, the angle known
  double angle() const;
};

// The least turn taking unit `from` onto unit `to`; about `fallback` (a unit vector
// across `from`) where they are parallel or opposite.
Turn turn_between(const Vector3& from, const Vector3& to, const Vector3& fallback);

// A frame across `axis`, the same for the same axis.
Frame start_frame(const Vector3& axis);
// `frame` turned with its axis onto `axis`: the frame a tube carries round a bend
// without twisting.
Frame carry(const Frame& frame, const Turn& turn, const Vector3& axis);
// `frame` turned about its `axis` by `angle` radians.
Frame spun(const Frame& frame, const Vector3& axis, double angle);
// `frame` turned about its `axis` by `steps` vertex places.
Frame shift(const Frame& frame, const Vector3& axis, const MeshAccuracy& m, int steps);

// A ring of N vertices on a dot's sphere: vertex k lies in the direction
// a + cos_k b1 + sin_k b2 (a unit vector) from the centre.
struct Ring {
  Vector3 centre;
  double radius = 0.0;
  Vector3 a, b1, b2;
  uint32_t paint = 0;

  Vector3 direction(const MeshAccuracy& m, int k) const {
    return a + m.cos_k[k] * b1 + m.sin_k[k] * b2;
  }
};

// A circle of latitude on a dot's sphere, measured from the equator across `axis`:
// its vertices lie at centre + radius (sin_lat axis + cos_lat e_k), e_k the frame's
// k-th direction.
struct Latitude {
  Vector3 centre;
  double radius = 0.0;
  Vector3 axis;
  Frame frame;
  double sin_lat = 0.0, cos_lat = 1.0;
  uint32_t paint = 0;

  Ring ring() const;
  Ring ring_at(double sin_lat_at, double cos_lat_at) const;  // another latitude
  double latitude() const;                                    // in radians
};

// `ring` turned about its centre.
Ring turned(const Ring& ring, const Turn& turn);

}  // namespace zerb

#endif  // ZERB_MESH_RING_H_
