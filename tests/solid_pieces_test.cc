// The pieces' distances against the hull as the union of the spheres between its
// ends, on each part of its surface: both caps, the side, inside and out.
#include "solid/solid_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zerb {
namespace {

// The least over t of |p - c(t)| - r(t), sampled finely: the hull's distance
// outside, and inside the depth in the deepest of its spheres.
double sampled_distance(const DotPoint& a, const DotPoint& b, const Vector3& p) {
  double d = HUGE_VAL;
  for (int i = 0; i <= 20000; ++i) {
    const double t = i / 20000.0;
    const Vector3 c{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    d = std::min(d, length(p - c) - (a.radius + t * (b.radius - a.radius)));
  }
  return d;
}

TEST(SolidPieces, HullDistancesOnEveryPartOfItsSurface) {
  const struct {
    const char* what;
    DotPoint a, b;
  } hulls[] = {
      {"capsule", {0, 0, 0, 1}, {4, 0, 0, 1}},
      {"narrowing cone", {0, 0, 0, 2}, {3, 1, 0, 0.5}},
      {"widening cone, slanted", {1, 1, 1, 0.3}, {-2, 3, 2, 1.5}},
      {"cone to a point", {0, 0, 0, 1}, {0, 0, 3, 0}},
  };
  const Vector3 points[] = {{-3, 0.5, 0}, {1, 2, 0.5}, {2, 0.2, -0.1}, {5, 1, 1},
                            {0.5, 0.1, 0}, {-1, 2, 2}, {0, 0, 4}, {0.3, -0.2, 1.5}};
  for (const auto& h : hulls) {
    const std::optional<SolidPiece> piece = hull_piece(h.a, 1, h.b, 2);
    ASSERT_TRUE(piece) << h.what;
    for (const Vector3& p : points) {
      const PieceDistance d = piece_distance(*piece, p);
      const double expected = sampled_distance(h.a, h.b, p);
      if (expected > -0.05) {
        EXPECT_NEAR(d.distance, expected, 1e-6) << h.what << " at " << p.x << " " << p.y << " " << p.z;
      } else {
        EXPECT_LT(d.distance, 0) << h.what;  // inside: the sign, and no deeper than a sphere
        EXPECT_GE(d.distance, expected - 1e-6) << h.what;
      }
      // The gradient points the way the distance grows fastest.
      const double step = 1e-5;
      const double ahead = piece_distance(*piece, p + step * d.gradient).distance;
      EXPECT_NEAR(ahead - d.distance, step, 1e-8) << h.what;
    }
  }
}

TEST(SolidPieces, NoHullWhereOneSphereHoldsTheOther) {
  EXPECT_FALSE(hull_piece({0, 0, 0, 2}, 0, {1, 0, 0, 0.5}, 0));
  EXPECT_FALSE(hull_piece({0, 0, 0, 1}, 0, {0, 0, 1, 2}, 0));
  EXPECT_FALSE(hull_piece({1, 1, 1, 1}, 0, {1, 1, 1, 1}, 0));
  EXPECT_TRUE(hull_piece({0, 0, 0, 1}, 0, {1.01, 0, 0, 0}, 0));
}

TEST(SolidPieces, ASphereAndItsNearerEnd) {
  const SolidPiece s = sphere_piece({1, 2, 3, 2}, 7);
  EXPECT_DOUBLE_EQ(piece_distance(s, {4, 2, 3}).distance, 1);
  EXPECT_DOUBLE_EQ(piece_distance(s, {1, 2, 3.5}).distance, -1.5);
  const SolidPiece h = *hull_piece({0, 0, 0, 1}, 1, {4, 0, 0, 1}, 2);
  EXPECT_FALSE(piece_distance(h, {1, 1.5, 0}).nearer_b);
  EXPECT_TRUE(piece_distance(h, {3, 1.5, 0}).nearer_b);
  EXPECT_TRUE(piece_distance(h, {6, 0, 0}).nearer_b);
}

}  // namespace
}  // namespace zerb
