// The pieces a solid is the union of, a dot's sphere and the hull of a step's two
// spheres, each with its exact signed distance.
#ifndef ZERB_SOLID_SOLID_PIECES_H_
#define ZERB_SOLID_SOLID_PIECES_H_

#include <cstdint>
#include <optional>

#include "common/vector3.h"
#include "input/dot.h"

namespace zerb {

// The convex hull of two spheres: the tangent cone with its two caps, a capsule where
// the radii are equal; a sphere alone has both ends at its centre.
struct SolidPiece {
  Vector3 a, b;        // the spheres' centres
  double ra = 0, rb = 0;
  uint32_t paint_a = 0, paint_b = 0;  // the dots' paint, as the mesh formats store it
  Vector3 axis;        // a to b, of length 1; unused for a sphere
  double length = 0;   // a to b; 0 for a sphere
  double sin_slope = 0, cos_slope = 1;  // of the side against the axis
};

// The distance of a point to a piece's surface, negative inside, the direction in
// which it grows fastest (length 1), and whether b's sphere is the nearer end.
struct PieceDistance {
  double distance = 0;
  Vector3 gradient;
  bool nearer_b = false;
};

SolidPiece sphere_piece(const DotPoint& d, uint32_t paint);
// The hull of the two dots' spheres, or nothing where one sphere holds the other
// (their spheres alone are the union) or the step has no length.
std::optional<SolidPiece> hull_piece(const DotPoint& a, uint32_t paint_a, const DotPoint& b,
                                     uint32_t paint_b);

PieceDistance piece_distance(const SolidPiece& piece, const Vector3& p);

// The smallest box that holds the piece.
void piece_bounds(const SolidPiece& piece, Vector3& low, Vector3& high);

}  // namespace zerb

#endif  // ZERB_SOLID_SOLID_PIECES_H_
