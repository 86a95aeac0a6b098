// Bound shapes and the extents summary.
#include "writers/bounds.h"

#include <cmath>
#include "writers/number.h"

namespace zerb {

// The box grows about its centre, each face moved out by its half extent times the
// factor: scaling about the origin would pull in a face near the origin and clip the
// object.
BoundShape bound_shape(const SceneExtents& e, double fudge_percent) {
  const double f = std::fabs(fudge_percent / 100.0);
  const double hx = std::fabs((e.max_x - e.min_x) / 2.0);
  const double hy = std::fabs((e.max_y - e.min_y) / 2.0);
  const double hz = std::fabs((e.max_z - e.min_z) / 2.0);
  const double r0 = std::sqrt(hx * hx + hy * hy + hz * hz);
  BoundShape b;
  b.center = {(e.max_x + e.min_x) / 2.0, (e.max_y + e.min_y) / 2.0,
              (e.max_z + e.min_z) / 2.0};
  b.box_min = {e.min_x - hx * f, e.min_y - hy * f, e.min_z - hz * f};
  b.box_max = {e.max_x + hx * f, e.max_y + hy * f, e.max_z + hz * f};
  b.radius = r0 + r0 * f;
  return b;
}

namespace {

void write_summary_line(OutStream& out, std::string_view label, double v, int precision) {
  out.write(label);
  write_number(out, v, precision);
}

}  // namespace

void write_extents_summary(OutStream& out, std::string_view title, const SceneExtents& e,
                           int precision) {
  const Vector3 center = bound_shape(e, 0.0).center;
  out.write("   //---->>\n");
  out.write(title);
  write_summary_line(out, "   //    Max x: ", e.max_x, precision);
  write_summary_line(out, "\n   //        y: ", e.max_y, precision);
  write_summary_line(out, "\n   //        z: ", e.max_z, precision);
  write_summary_line(out, "\n   //    Min x: ", e.min_x, precision);
  write_summary_line(out, "\n   //        y: ", e.min_y, precision);
  write_summary_line(out, "\n   //        z: ", e.min_z, precision);
  write_summary_line(out, "\n   //    Ctr x: ", center.x, precision);
  write_summary_line(out, "\n   //        y: ", center.y, precision);
  write_summary_line(out, "\n   //        z: ", center.z, precision);
  out.write("\n   //---->>\n");
}

}  // namespace zerb
