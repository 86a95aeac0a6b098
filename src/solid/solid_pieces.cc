// The exact signed distance of a sphere and of the hull of two spheres: in the plane
// through the axis, the side is the line tangent to both circles.
#include "solid/solid_pieces.h"

#include <algorithm>
#include <cmath>

namespace zerb {

namespace {

Vector3 centre(const DotPoint& d) { return {d.x, d.y, d.z}; }

// A direction of length 1 along `v`, or any where `v` is 0.
Vector3 direction_of(const Vector3& v, const Vector3& fallback) {
  const double n = length(v);
  return n > 0 ? (1.0 / n) * v : fallback;
}

// Any direction at right angles to `axis`.
Vector3 across(const Vector3& axis) {
  const Vector3 other = std::abs(axis.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  return normalized(cross(axis, other));
}

PieceDistance sphere_distance(const Vector3& c, double r, const Vector3& p, bool is_b) {
  const Vector3 q = p - c;
  return {.distance = length(q) - r, .gradient = direction_of(q, {1, 0, 0}), .nearer_b = is_b};
}

}  // namespace

SolidPiece sphere_piece(const DotPoint& d, uint32_t paint) {
  return {.a = centre(d), .b = centre(d), .ra = d.radius, .rb = d.radius,
          .paint_a = paint, .paint_b = paint, .axis = {}};
}

std::optional<SolidPiece> hull_piece(const DotPoint& a, uint32_t paint_a, const DotPoint& b,
                                     uint32_t paint_b) {
  const Vector3 ab = centre(b) - centre(a);
  const double l = length(ab);
  // Where one sphere holds the other, the hull is the larger sphere, already drawn.
  if (!(l > std::abs(a.radius - b.radius)) || !std::isfinite(l)) return std::nullopt;
  const double s = (a.radius - b.radius) / l;
  return SolidPiece{.a = centre(a), .b = centre(b), .ra = a.radius, .rb = b.radius,
                    .paint_a = paint_a, .paint_b = paint_b, .axis = (1.0 / l) * ab,
                    .length = l, .sin_slope = s, .cos_slope = std::sqrt(1 - s * s)};
}

PieceDistance piece_distance(const SolidPiece& piece, const Vector3& p) {
  if (piece.length == 0) return sphere_distance(piece.a, piece.ra, p, false);
  const Vector3 q = p - piece.a;
  const double x = dot(q, piece.axis);
  const Vector3 radial = q - x * piece.axis;
  const double y = length(radial);
  const double s = piece.sin_slope, c = piece.cos_slope;
  // Along the side, from where it touches a's sphere to where it touches b's.
  const double t = x * c - y * s;
  if (t <= 0) return sphere_distance(piece.a, piece.ra, p, false);
  if (t >= piece.length * c) return sphere_distance(piece.b, piece.rb, p, true);
  const Vector3 out = direction_of(radial, across(piece.axis));
  const double to_a = length(q) - piece.ra, to_b = length(p - piece.b) - piece.rb;
  return {.distance = x * s + y * c - piece.ra,
          .gradient = s * piece.axis + c * out,
          .nearer_b = to_b < to_a};
}

void piece_bounds(const SolidPiece& piece, Vector3& low, Vector3& high) {
  low = {std::min(piece.a.x - piece.ra, piece.b.x - piece.rb),
         std::min(piece.a.y - piece.ra, piece.b.y - piece.rb),
         std::min(piece.a.z - piece.ra, piece.b.z - piece.rb)};
  high = {std::max(piece.a.x + piece.ra, piece.b.x + piece.rb),
          std::max(piece.a.y + piece.ra, piece.b.y + piece.rb),
          std::max(piece.a.z + piece.ra, piece.b.z + piece.rb)};
}

}  // namespace zerb
