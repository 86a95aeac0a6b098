// Tests of the step measurement: deltas, sign classes, length and the two angles.
#include "connectors/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zerb {
namespace {

struct StepCase {
  const char* name;
  DotPoint prev, cur;
  double length, xz_length;
  int sign_dx, sign_dy, sign_dz;
  double elevation, heading;
};

// The angles are compared to the last bit: they reach the scene text through the
// rotate lines and the turned cone end points.
TEST(Geometry, Steps) {
  const StepCase cases[] = {
      {"+x", {0, 0, 0, 1}, {2, 0, 0, 1}, 2, 2, 1, 0, 0, 0, 0},
      {"-x", {0, 0, 0, 1}, {-2, 0, 0, 1}, 2, 2, 2, 0, 0, 0, -180.00000000000026},
      {"up", {1, 1, 1, 1}, {1, 4, 1, 1}, 3, 0, 0, 1, 0, 90, 0},
      {"down", {1, 4, 1, 1}, {1, 1, 1, 1}, 3, 0, 0, 2, 0, -90, 0},
      {"+z", {0, 0, 0, 1}, {0, 0, 3, 1}, 3, 3, 0, 0, 1, 0, -90},
      {"-z", {0, 0, 0, 1}, {0, 0, -3, 1}, 3, 3, 0, 0, 2, 0, 90},
      {"x and z", {0, 0, 0, 1}, {1, 0, 1, 1}, std::sqrt(2.0), std::sqrt(2.0), 1, 0, 1, 0,
       -45.000000000000064},
      {"x and y", {0, 0, 0, 1}, {1, 1, 0, 1}, std::sqrt(2.0), 1, 1, 1, 0, 45.000000000000064,
       0},
      {"-x and z", {0, 0, 0, 1}, {-1, 0, 1, 1}, std::sqrt(2.0), std::sqrt(2.0), 2, 0, 1, 0,
       -135.00000000000017},
      {"4 3 0", {0, 0, 0, 1}, {4, 3, 0, 1}, 5, 4, 1, 1, 0, 36.86989764584407, 0},
      {"one place", {1, 2, 3, 1}, {1.0, 2, 3, 1}, 0, 0, 0, 0, 0, 0, 0},
      // A difference of -0 is zero; against a negative dx it turns the heading the
      // other way round.
      {"-x, dz -0", {0, 0, 0, 1}, {-2, 0, -0.0, 1}, 2, 2, 2, 0, 0, 0, 180.00000000000026},
      {"-x, dy -0", {0, 0, 0, 1}, {-2, -0.0, 0, 1}, 2, 2, 2, 0, 0, 0, -180.00000000000026},
      {"up, dx -0", {0, 0, 0, 1}, {-0.0, 5, 0, 1}, 5, 0, 0, 1, 0, 90, 0},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ConnectorGeometry g = measure_step(c.prev, c.cur);
    EXPECT_EQ(g.length, c.length);
    EXPECT_EQ(g.xz_length, c.xz_length);
    EXPECT_EQ(g.sign_dx, c.sign_dx);
    EXPECT_EQ(g.sign_dy, c.sign_dy);
    EXPECT_EQ(g.sign_dz, c.sign_dz);
    EXPECT_EQ(g.elevation, c.elevation);
    EXPECT_EQ(g.heading, c.heading);
    // The fixed angles are never negative zero, which would be written "-0".
    EXPECT_EQ(std::signbit(g.elevation), std::signbit(c.elevation));
    EXPECT_EQ(std::signbit(g.heading), std::signbit(c.heading));
    EXPECT_EQ(g.dx, c.cur.x - c.prev.x);
    EXPECT_EQ(g.abs_dy, std::fabs(c.cur.y - c.prev.y));
  }
}

// When both squares of the run underflow, no row of the table fits a step that
// still rises or falls: it is as good as vertical.
TEST(Geometry, ElevationWhenTheRunUnderflows) {
  const ConnectorGeometry up = measure_step({0, 0, 0, 1}, {1e-170, 1, -1e-170, 1});
  EXPECT_EQ(up.xz_length, 0.0);
  EXPECT_NEAR(up.elevation, 90.0, 1e-12);
  const ConnectorGeometry down = measure_step({0, 0, 0, 1}, {-1e-170, -1, 0, 1});
  EXPECT_NEAR(down.elevation, -90.0, 1e-12);
}

// The decimal literal, not 180/pi: every angle in the scene depends on it.
TEST(Geometry, Constants) {
  EXPECT_EQ(RAD_TO_DEG, 57.2957795130824);
  EXPECT_NE(RAD_TO_DEG, 57.29577951308232);
  EXPECT_EQ(deg_to_rad, std::atan(1.0) / 45.0);
}

}  // namespace
}  // namespace zerb
