// Measures the step from one dot to the next: deltas, length and the two angles.
#ifndef ZERB_CONNECTORS_GEOMETRY_H_
#define ZERB_CONNECTORS_GEOMETRY_H_

#include <cmath>

#include "input/dot.h"

namespace zerb {

enum SignClass { SIGN_ZERO = 0, SIGN_POSITIVE = 1, SIGN_NEGATIVE = 2 };

// Radians to degrees, as the decimal literal the scene text has always used.
inline constexpr double RAD_TO_DEG = 57.2957795130824;
// Degrees to radians.
inline const double deg_to_rad = std::atan(1.0) / 45.0;

struct ConnectorGeometry {
  double dx = 0, dy = 0, dz = 0;              // cur minus prev, per axis
  double abs_dx = 0, abs_dy = 0, abs_dz = 0;
  double xz_length = 0;                       // length of the XZ projection
  int sign_dx = SIGN_ZERO, sign_dy = SIGN_ZERO, sign_dz = SIGN_ZERO;
  double length = 0;                          // length of the step
  double heading = 0;                         // degrees about Y
  double elevation = 0;                       // degrees about Z
};

void compute_deltas(const DotPoint& prev, const DotPoint& cur, ConnectorGeometry& g);
double vector_length(double a, double b, double c);
double elevation_angle(double rise, double run, int sign_dx, int sign_dy, int sign_dz);
double heading_angle(double dx, double dz, int sign_dx, int sign_dy, int sign_dz);

// The four measurements above, in their order.
ConnectorGeometry measure_step(const DotPoint& prev, const DotPoint& cur);

}  // namespace zerb

#endif  // ZERB_CONNECTORS_GEOMETRY_H_
