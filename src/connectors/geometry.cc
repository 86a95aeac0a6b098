// Measures the step between two dots: the deltas, the length and the two angles.
#include "connectors/geometry.h"

#include <cmath>

namespace zerb {

namespace {

int sign_class(double v) {
  if (v < 0.0) return SIGN_NEGATIVE;
  if (v == 0.0) return SIGN_ZERO;  // negative zero too
  return SIGN_POSITIVE;
}

}  // namespace

void compute_deltas(const DotPoint& prev, const DotPoint& cur, ConnectorGeometry& g) {
  g.dx = cur.x - prev.x;
  g.dy = cur.y - prev.y;
  g.dz = cur.z - prev.z;
  g.abs_dx = std::fabs(g.dx);
  g.abs_dy = std::fabs(g.dy);
  g.abs_dz = std::fabs(g.dz);
  g.xz_length = std::sqrt(g.abs_dx * g.abs_dx + g.abs_dz * g.abs_dz);
  g.sign_dx = sign_class(g.dx);
  g.sign_dy = sign_class(g.dy);
  g.sign_dz = sign_class(g.dz);
}

double vector_length(double a, double b, double c) {
  return std::sqrt((a * a + b * b) + c * c);
}

double elevation_angle(double rise, double run, int sign_dx, int sign_dy, int sign_dz) {
  // Computed even for a zero run: when both squares of the run underflow while
  // rise is not zero, no row below matches and this is the answer (+-90).
  const double candidate = std::atan2(rise, run) * RAD_TO_DEG;
  if (sign_dx == SIGN_NEGATIVE && sign_dy == SIGN_ZERO) return 0.0;
  if (sign_dx == SIGN_POSITIVE && sign_dy == SIGN_ZERO) return 0.0;
  if (sign_dx == SIGN_ZERO && sign_dy == SIGN_NEGATIVE && sign_dz == SIGN_ZERO) return -90.0;
  if (sign_dx == SIGN_ZERO && sign_dy == SIGN_POSITIVE && sign_dz == SIGN_ZERO) return 90.0;
  if (sign_dx == SIGN_ZERO && sign_dy == SIGN_ZERO) return 0.0;
  return candidate;
}

double heading_angle(double dx, double dz, int sign_dx, int /*sign_dy*/, int sign_dz) {
  double candidate = 0.0;
  if (dx != 0.0) candidate = std::atan2(dz, dx) * -RAD_TO_DEG;
  if (sign_dx == SIGN_POSITIVE && sign_dz == SIGN_ZERO) return 0.0;
  if (sign_dx == SIGN_ZERO && sign_dz == SIGN_NEGATIVE) return 90.0;
  if (sign_dx == SIGN_ZERO && sign_dz == SIGN_POSITIVE) return -90.0;
  if (sign_dx == SIGN_ZERO && sign_dz == SIGN_ZERO) return 0.0;
  return candidate;
}

ConnectorGeometry measure_step(const DotPoint& prev, const DotPoint& cur) {
  ConnectorGeometry g;
  compute_deltas(prev, cur, g);
  g.length = vector_length(g.abs_dx, g.abs_dy, g.abs_dz);
  g.elevation = elevation_angle(g.dy, g.xz_length, g.sign_dx, g.sign_dy, g.sign_dz);
  g.heading = heading_angle(g.dx, g.dz, g.sign_dx, g.sign_dy, g.sign_dz);
  return g;
}

}  // namespace zerb
