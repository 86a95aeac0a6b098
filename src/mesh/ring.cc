// Rings, frames and turns for the tube mesher.
#include "mesh/ring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zerb {

MeshAccuracy::MeshAccuracy(int n) : sides(n) {
  const double half_step = std::numbers::pi / n;
  tolerance = 1.0 - std::cos(half_step);
  vertex_scale = 1.0 + tolerance;
  deepest = 1.0 - tolerance;
  this->half_step = half_step;
  half_step_cos = std::cos(half_step);
  half_step_sin = std::sin(half_step);
  lone_merge_cos = deepest / vertex_scale;
  merge_cos = 2.0;  // none yet: found below
  double fails = lone_merge_cos, fit = 1.0;
  for (int i = 0; i < 60; ++i) {
    const double w = 0.5 * (fails + fit);
    (corners_fit(w, w) ? fit : fails) = w;
  }
  merge_cos = fit;
  // The deepest point of a face between rings of a sphere is its circumcentre; a
  // face of a ring edge (2 pi / N at most) by the step between rings has a
  // circumradius of half its diagonal, which must stay within the angle whose
  // chord dips `deepest` below the vertices.
  const double widest = std::acos(deepest / vertex_scale);
  step_angle = 0.98 * 2.0 * std::sqrt(widest * widest - half_step * half_step);
  cos_k.resize(n);
  sin_k.resize(n);
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * std::numbers::pi * k / n;
    cos_k[k] = std::cos(t);
    sin_k[k] = std::sin(t);
  }
}

bool MeshAccuracy::corners_fit(double wa, double wb) const {
  return std::min(wa, wb) >= merge_cos || corners_margin(wa, wb) >= 0.0;
}

double MeshAccuracy::corners_margin(double wa, double wb) const {
  // Seen along a connector, a ring its vertices were moved onto is tilted by an
  // angle of cosine w: it comes nearer the axis by that cosine, and its edges across
  // the tilt widen by its inverse. The chord's dip, on top, must stay within the
  // vertex scale, with a hundredth of the tolerance to spare for what this leaves
  // out.
  const double widen = half_step * (1.0 / std::min(wa, wb) - 1.0);
  const double chord_cos = half_step_cos * (1.0 - 0.5 * widen * widen) - half_step_sin * widen;
  return vertex_scale * 0.5 * (wa + wb) * chord_cos - (deepest + 0.01 * tolerance);
}

Vector3 Turn::apply(const Vector3& v) const {
  return cos * v + sin * cross(axis, v) + ((1.0 - cos) * dot(axis, v)) * axis;
}

Turn Turn::half() const {
  // The angle is 0 to pi, so its half has a sine of 0 or more.
  return {axis, std::sqrt(0.5 * (1.0 + cos)), std::copysign(std::sqrt(0.5 * (1.0 - cos)), sin)};
}

Turn Turn::part(double t) const { return part(t, angle()); }

Turn Turn::part(double t, double angle) const {
  const double a = t * angle;
  return {axis, std::cos(a), std::sin(a)};
}

double Turn::angle() const { return std::atan2(sin, cos); }

Turn turn_between(const Vector3& from, const Vector3& to, const Vector3& fallback) {
  const Vector3 c = cross(from, to);
  const double s = length(c);
  const double co = dot(from, to);
  const double h = std::sqrt(s * s + co * co);
  // Below this the axis of the cross product is rounding noise.
  if (s < 1e-12) return {fallback, co / h, s / h};
  return {(1.0 / s) * c, co / h, s / h};
}

Frame start_frame(const Vector3& axis) {
  // Across the coordinate axis the step runs least along.
  const double ax = std::fabs(axis.x), ay = std::fabs(axis.y), az = std::fabs(axis.z);
  Vector3 e{0.0, 0.0, 1.0};
  if (ax <= ay && ax <= az) {
    e = {1.0, 0.0, 0.0};
  } else if (ay <= az) {
    e = {0.0, 1.0, 0.0};
  }
  const Vector3 f1 = normalized(cross(e, axis));
  return {f1, cross(axis, f1)};
}

Frame carry(const Frame& frame, const Turn& turn, const Vector3& axis) {
  // Made square to the axis again, so that no rounding builds up along a chain.
  const Vector3 t = turn.apply(frame.f1);
  const Vector3 f1 = normalized(t - dot(t, axis) * axis);
  return {f1, cross(axis, f1)};
}

Frame spun(const Frame& frame, const Vector3& axis, double angle) {
  const Vector3 f1 = std::cos(angle) * frame.f1 + std::sin(angle) * frame.f2;
  return {f1, cross(axis, f1)};
}

Frame shift(const Frame& frame, const Vector3& axis, const MeshAccuracy& m, int steps) {
  const int k = ((steps % m.sides) + m.sides) % m.sides;
  const Vector3 f1 = m.cos_k[k] * frame.f1 + m.sin_k[k] * frame.f2;
  return {f1, cross(axis, f1)};
}

Ring Latitude::ring() const { return ring_at(sin_lat, cos_lat); }

Ring Latitude::ring_at(double s, double c) const {
  return {centre, radius, s * axis, c * frame.f1, c * frame.f2, paint};
}

double Latitude::latitude() const { return std::atan2(sin_lat, cos_lat); }

Ring turned(const Ring& ring, const Turn& turn) {
  return {ring.centre, ring.radius, turn.apply(ring.a), turn.apply(ring.b1), turn.apply(ring.b2),
          ring.paint};
}

}  // namespace zerb
